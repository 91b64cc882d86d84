// The VISA operations: each looks up its session and sends the call to the
// recording session, the system VISA library or the session's own backend.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "attributes.h"
#include "backends.h"
#include "deadline.h"
#include "formatted_io.h"
#include "recording_state.h"
#include "session.h"
#include "status_desc.h"
#include "sys/clock.h"
#include "visa/recording.h"

namespace visa {

using detail::Deadline;
using detail::Mode;
using detail::Session;
using detail::SessionPtr;
using detail::table;

namespace {

// Set while the system VISA library that was asked for cannot be loaded: calls on
// unknown sessions then report the missing library rather than a bad session.
std::atomic<bool> gLibraryMissing{false};

constexpr std::size_t kMaxMessage = 1u << 20;    // longest reply gathered for a scan
constexpr std::size_t kDropChunk = 1u << 16;     // read size while dropping a refused reply
constexpr std::size_t kMaxDiscard = 64u << 20;   // most bytes dropped in one operation
constexpr ViUInt32 kDefaultConnectMs = 2000;

ViStatus noSession() { return gLibraryMissing ? VI_ERROR_LIBRARY_NFOUND : VI_ERROR_INV_OBJECT; }

// Logs a call when recording is on and the session (if known) is a recording one.
// Returns the scripted failure when one applies; a warning is returned by the
// caller after the call has done its work.
struct RecCheck {
  bool logged = false;
  std::optional<ViStatus> status;
  bool fails() const { return status && *status < VI_SUCCESS; }
};

RecCheck recLog(const SessionPtr& s, ViSession vi, std::string line) {
  RecCheck r;
  if (!rec::active()) return r;
  if (s && s->mode != Mode::recording) return r;
  r.logged = true;
  r.status = rec::detail::logCall(vi, std::move(line));
  return r;
}

ViStatus finish(const RecCheck& r, ViStatus st) {
  if (st == VI_SUCCESS && r.status && *r.status > VI_SUCCESS) return *r.status;
  return st;
}

// Pending bytes of a recording session's last raw reply.
struct RecPending {
  std::mutex mu;
  std::unordered_map<ViSession, std::string> bytes;
};
RecPending& recPending() {
  static RecPending p;
  return p;
}

std::optional<std::string> recNextMessage(ViSession vi) {
  {
    RecPending& p = recPending();
    std::lock_guard lock(p.mu);
    auto it = p.bytes.find(vi);
    if (it != p.bytes.end()) {
      std::string m = std::move(it->second);
      p.bytes.erase(it);
      return m;
    }
  }
  return rec::detail::takeReply();
}

ViStatus rawWrite(Session& s, const ViByte* buf, std::size_t count, std::size_t& written,
                  const Deadline& d) {
  written = 0;
  if (s.mode == Mode::system) {
    ViUInt32 n = 0;
    const ViStatus st = s.api->write(s.sysHandle, buf, static_cast<ViUInt32>(count), &n);
    written = n;
    return st;
  }
  return s.backend->write(buf, count, written, d.within(s.io));
}

ViStatus rawRead(Session& s, ViByte* buf, std::size_t count, std::size_t& got, const Deadline& d) {
  got = 0;
  if (s.mode == Mode::system) {
    ViUInt32 n = 0;
    const ViStatus st = s.api->read(s.sysHandle, buf, static_cast<ViUInt32>(count), &n);
    got = n;
    return st;
  }
  return s.backend->read(buf, count, got, d.within(s.io));
}

// Statuses that say the session's line is gone: nothing can be recovered on it.
bool lineGone(ViStatus st) {
  return st == VI_ERROR_CONN_LOST || st == VI_ERROR_INV_OBJECT || st == VI_ERROR_LIBRARY_NFOUND;
}

// A write, read, status-byte query or query that failed may leave a reply behind:
// the rest of a cut one, or one the instrument sends after the call gave up (a
// command that it accepted late). It is dropped before the session's next command
// (unless the line is gone).
ViStatus failedIo(Session& s, ViStatus st) {
  if (st < VI_SUCCESS && !lineGone(st) && s.mode != Mode::recording) s.leftovers = true;
  return st;
}

// Runs before a command is written (never before a read: reading again after a
// time-out may still take a slow reply), before that command's own deadline starts
// (how long it takes is the backend's bound, or the system library's viClear).
// It is tried once: when it fails, this command is not sent and fails, and the
// next one goes ahead.
ViStatus dropLeftovers(Session& s) {
  if (!s.leftovers) return VI_SUCCESS;
  s.leftovers = false;
  if (s.mode == Mode::system) return s.api->clear ? s.api->clear(s.sysHandle) : VI_SUCCESS;
  if (s.mode != Mode::builtin || !s.backend) return VI_SUCCESS;
  return s.backend->discardInput(s.io);
}

ViStatus dropLeftovers(const SessionPtr& s) {
  return s && !s->isRm ? dropLeftovers(*s) : VI_SUCCESS;
}

// Gathers one message: until END or the termination character, within the
// deadline. A message that has not ended when the deadline passes is a time-out.
// One longer than kMaxMessage is refused: the rest of it is read and dropped up to
// its end (within the deadline), and the read fails.
ViStatus readMessage(Session& s, std::string& msg, const Deadline& d) {
  msg.clear();
  const std::size_t chunk = std::clamp<std::size_t>(s.rdBufSize, 256, 65536);
  std::string buf(chunk, '\0');
  for (;;) {
    std::size_t got = 0;
    const ViStatus st = rawRead(s, reinterpret_cast<ViByte*>(buf.data()), chunk, got, d);
    if (st < VI_SUCCESS) return failedIo(s, st);
    msg.append(buf.data(), got);
    if (st != VI_SUCCESS_MAX_CNT) return VI_SUCCESS;
    if (msg.size() >= kMaxMessage) break;
    if (d.expired()) return failedIo(s, VI_ERROR_TMO);
  }
  msg.clear();
  std::string sink(kDropChunk, '\0');
  for (std::size_t dropped = 0;; ) {
    std::size_t got = 0;
    const ViStatus st = rawRead(s, reinterpret_cast<ViByte*>(sink.data()), sink.size(), got, d);
    if (st < VI_SUCCESS) return failedIo(s, st);
    if (st != VI_SUCCESS_MAX_CNT) return VI_ERROR_IO;  // ended, but too long to take
    dropped += got;
    if (d.expired() || dropped > kMaxDiscard) return failedIo(s, VI_ERROR_TMO);
  }
}

ViStatus writeAll(Session& s, const std::string& bytes, const Deadline& d) {
  if (bytes.empty()) return VI_SUCCESS;
  std::size_t written = 0;
  return failedIo(s, rawWrite(s, reinterpret_cast<const ViByte*>(bytes.data()), bytes.size(), written, d));
}

// query: the deadline of the viQueryf this write belongs to (which dropped the
// leftovers before it started), or null for a write of its own. A write that
// fails marks the session for recovery; a format refused before anything was
// sent does not.
ViStatus vprintfOn(ViSession vi, const SessionPtr& s, ViConstString fmt, va_list* ap,
                   const Deadline* query = nullptr) {
  std::string bytes;
  const ViStatus fst = fmt::formatWrite(fmt, ap, bytes);
  if (fst != VI_SUCCESS) return fst;
  RecCheck r = recLog(s, vi, "W " + bytes);
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (s->mode == Mode::recording) return finish(r, VI_SUCCESS);
  if (!query) {
    if (const ViStatus st = dropLeftovers(*s); st < VI_SUCCESS) return finish(r, st);
  }
  const Deadline own(s->io.timeoutMs);
  return finish(r, writeAll(*s, bytes, query ? *query : own));
}

// query: as for vprintfOn. A read of its own drops nothing first: reading again
// after a time-out may still take a slow reply.
ViStatus vscanfOn(ViSession vi, const SessionPtr& s, ViConstString fmt, va_list* ap,
                  const Deadline* query = nullptr) {
  RecCheck r = recLog(s, vi, "R");
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  std::string msg;
  if (s->mode == Mode::recording) {
    auto m = recNextMessage(vi);
    if (!m) return VI_ERROR_TMO;
    msg = std::move(*m);
  } else {
    const Deadline own(s->io.timeoutMs);
    const ViStatus st = readMessage(*s, msg, query ? *query : own);
    if (st < VI_SUCCESS) return st;
  }
  return finish(r, fmt::scanRead(msg, fmt, ap));
}

// One deadline for the command and its reply; the recovery a failure before
// asked for runs first. A reply that fails, be it its read or its scan, marks the
// session for recovery (the command went out, so s is an instrument session).
ViStatus vqueryfOn(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list* ap) {
  const SessionPtr s = table().find(vi);
  if (const ViStatus st = dropLeftovers(s); st < VI_SUCCESS) return st;
  const Deadline d(s ? s->io.timeoutMs : 0);
  ViStatus st = vprintfOn(vi, s, writeFmt, ap, &d);
  if (st >= VI_SUCCESS) st = failedIo(*s, vscanfOn(vi, s, readFmt, ap, &d));
  return st;
}

}  // namespace

ViStatus viOpenDefaultRM(ViSession* rm) {
  if (rm) *rm = VI_NULL;
  auto s = std::make_shared<Session>();
  s->isRm = true;
  if (rec::active()) {
    const auto fail = rec::detail::logCall(VI_NULL, "RM");
    if (fail && *fail < VI_SUCCESS) return *fail;
    if (!rm) return VI_ERROR_USER_BUF;
    s->mode = Mode::recording;
    *rm = table().add(std::move(s));
    return fail ? *fail : VI_SUCCESS;
  }
  if (!rm) return VI_ERROR_USER_BUF;
  if (detail::simulationRequested()) {
    s->simulated = true;
  } else if (const sys::Choice choice = sys::currentChoice(); !choice.disabled) {
    if (const sys::Api* api = sys::load(choice.name)) {
      ViSession sysRm = 0;
      const ViStatus st = api->openDefaultRM(&sysRm);
      if (st < VI_SUCCESS) return st;
      gLibraryMissing = false;
      s->mode = Mode::system;
      s->api = api;
      s->sysHandle = sysRm;
      *rm = table().add(std::move(s));
      return st;
    }
    if (choice.requested) {
      gLibraryMissing = true;
      return VI_ERROR_LIBRARY_NFOUND;
    }
  }
  gLibraryMissing = false;
  *rm = table().add(std::move(s));
  return VI_SUCCESS;
}

ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViSession* vi) {
  if (vi) *vi = VI_NULL;
  SessionPtr rms = table().find(rm);
  const std::string nameText =
      name ? std::string(name, ::strnlen(name, 4 * VI_FIND_BUFLEN)) : std::string("(null)");

  if (rec::active() && (!rms || rms->mode == Mode::recording)) {
    Resource r;
    const ViStatus parsed = parseResource(name, r);
    auto s = std::make_shared<Session>();
    s->mode = Mode::recording;
    s->rm = rm;
    s->rsrc = r;
    s->rsrcName = nameText;
    const bool ok = rms && rms->isRm && parsed == VI_SUCCESS && vi && mode <= VI_LOAD_CONFIG;
    const ViSession handle = ok ? table().add(s) : VI_NULL;
    const auto fail = rec::detail::logCall(
        handle, "OPEN " + nameText + " " + std::to_string(mode) + " " + std::to_string(timeout));
    if (!rms || !rms->isRm) return VI_ERROR_INV_OBJECT;
    if (parsed != VI_SUCCESS) return parsed;
    if (!vi) return VI_ERROR_USER_BUF;
    if (mode > VI_LOAD_CONFIG) return VI_ERROR_INV_ACC_MODE;
    if (fail && *fail < VI_SUCCESS) {
      table().remove(handle);
      return *fail;
    }
    *vi = handle;
    return fail ? *fail : VI_SUCCESS;
  }

  if (!rms) return noSession();
  if (!rms->isRm) return VI_ERROR_INV_OBJECT;
  if (!vi) return VI_ERROR_USER_BUF;
  if (mode != VI_NO_LOCK && mode != 1 && mode != 2 && mode != VI_LOAD_CONFIG)
    return VI_ERROR_INV_ACC_MODE;

  auto s = std::make_shared<Session>();
  s->rm = rm;
  s->mode = rms->mode;
  s->simulated = rms->simulated;
  s->api = rms->api;
  s->rsrcName = nameText;

  if (rms->mode == Mode::system) {
    // The system library judges the name itself (it may know more interfaces).
    if (!name) return VI_ERROR_INV_RSRC_NAME;
    parseResource(name, s->rsrc);
    ViSession sysVi = 0;
    const ViStatus st = s->api->open(rms->sysHandle, name, mode, timeout, &sysVi);
    if (st < VI_SUCCESS) return st;
    s->sysHandle = sysVi;
    ViUInt32 tmo = 0;
    if (s->api->getAttribute(sysVi, VI_ATTR_TMO_VALUE, &tmo) >= VI_SUCCESS) s->io.timeoutMs = tmo;
    *vi = table().add(std::move(s));
    return st;
  }

  const ViStatus parsed = parseResource(name, s->rsrc);
  if (parsed != VI_SUCCESS) return parsed;
  if (s->rsrc.kind == RsrcKind::tcpipSocket) s->io.termCharEnabled = false;
  ViStatus st = VI_SUCCESS;
  if (rms->simulated) {
    st = detail::openSimulated(nameText, s->backend);
  } else {
    const ViUInt32 connectMs = timeout > 0 ? std::min<ViUInt32>(timeout, 60000) : kDefaultConnectMs;
    switch (s->rsrc.kind) {
      case RsrcKind::gpib: st = detail::openGpib(s->rsrc, s->backend); break;
      case RsrcKind::asrl: st = detail::openSerial(s->rsrc, s->backend); break;
      case RsrcKind::tcpipInstr: st = detail::openVxi11(s->rsrc, connectMs, s->backend); break;
      case RsrcKind::tcpipSocket: st = detail::openSocket(s->rsrc, connectMs, s->backend); break;
      case RsrcKind::tqib: st = VI_ERROR_NSUP_MECH; break;  // only a vendor VISA speaks it
    }
  }
  if (st < VI_SUCCESS) return st;
  if (!s->backend) return VI_ERROR_RSRC_NFOUND;
  *vi = table().add(std::move(s));
  return st;
}

ViStatus viClose(ViObject vi) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, s && s->isRm ? "CLOSE RM" : "CLOSE");
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  const std::vector<SessionPtr> removed = table().remove(vi);
  ViStatus st = VI_SUCCESS;
  if (s->mode == Mode::system && s->api) st = s->api->close(s->sysHandle);
  if (s->mode == Mode::recording) {
    RecPending& p = recPending();
    std::lock_guard lock(p.mu);
    for (const auto& gone : removed) p.bytes.erase(gone->handle);
  }
  return finish(r, st);
}

ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "SET " + rec::detail::attrName(attr) + " " + std::to_string(value));
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->mode == Mode::system) {
    if (attr == VI_ATTR_USER_DATA) {
      s->userData = value;
      return VI_SUCCESS;
    }
    const ViStatus st = s->api->setAttribute(s->sysHandle, attr, value);
    // Kept here too: a formatted read in pieces keeps to it as a whole.
    if (attr == VI_ATTR_TMO_VALUE && st >= VI_SUCCESS) s->io.timeoutMs = static_cast<ViUInt32>(value);
    return st;
  }
  return finish(r, detail::setSessionAttribute(*s, attr, value));
}

ViStatus viGetAttribute(ViObject vi, ViAttr attr, void* attrValue) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "GET " + rec::detail::attrName(attr));
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (!attrValue) return VI_ERROR_USER_BUF;
  if (s->mode == Mode::system && attr != VI_ATTR_USER_DATA && attr != VI_ATTR_RM_SESSION)
    return s->api->getAttribute(s->sysHandle, attr, attrValue);
  return finish(r, detail::getSessionAttribute(*s, attr, attrValue));
}

ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "SETBUF " + std::to_string(mask) + " " + std::to_string(size));
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  constexpr ViUInt16 known = VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF;
  if (mask == 0 || (mask & ~known)) return VI_ERROR_INV_MASK;
  if (s->mode == Mode::system)
    return s->api->setBuf ? s->api->setBuf(s->sysHandle, mask, size) : VI_ERROR_NSUP_OPER;
  if (mask & VI_READ_BUF) s->rdBufSize = size;
  if (mask & VI_WRITE_BUF) s->wrBufSize = size;
  return finish(r, VI_SUCCESS);
}

ViStatus viFlush(ViSession vi, ViUInt16 mask) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "FLUSH " + std::to_string(mask));
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (mask == 0) return VI_ERROR_INV_MASK;
  if (s->mode == Mode::system)
    return s->api->flush ? s->api->flush(s->sysHandle, mask) : VI_ERROR_NSUP_OPER;
  // Formatted writes leave at once and a scan drops what it did not use, so the
  // formatted buffers are always empty here.
  return finish(r, VI_SUCCESS);
}

ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* retCount) {
  if (retCount) *retCount = 0;
  SessionPtr s = table().find(vi);
  const std::string bytes = buf ? std::string(reinterpret_cast<const char*>(buf), count) : std::string();
  RecCheck r = recLog(s, vi, "W " + bytes);
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (!buf && count > 0) return VI_ERROR_USER_BUF;
  if (s->mode == Mode::recording) {
    if (retCount) *retCount = count;
    return finish(r, VI_SUCCESS);
  }
  if (const ViStatus st = dropLeftovers(*s); st < VI_SUCCESS) return finish(r, st);
  const Deadline d(s->io.timeoutMs);
  std::size_t written = 0;
  const ViStatus st = failedIo(*s, rawWrite(*s, buf, count, written, d));
  if (retCount) *retCount = static_cast<ViUInt32>(written);
  return finish(r, st);
}

ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* retCount) {
  if (retCount) *retCount = 0;
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "R");
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (!buf && count > 0) return VI_ERROR_USER_BUF;
  if (s->mode == Mode::recording) {
    auto m = recNextMessage(vi);
    if (!m) return VI_ERROR_TMO;
    const std::size_t n = std::min<std::size_t>(count, m->size());
    if (n) std::memcpy(buf, m->data(), n);
    if (retCount) *retCount = static_cast<ViUInt32>(n);
    if (n < m->size()) {
      RecPending& p = recPending();
      std::lock_guard lock(p.mu);
      p.bytes[vi] = m->substr(n);
      return VI_SUCCESS_MAX_CNT;
    }
    return finish(r, VI_SUCCESS);
  }
  // Nothing is dropped first: reading again after a time-out may take a slow reply.
  const Deadline d(s->io.timeoutMs);
  std::size_t got = 0;
  const ViStatus st = failedIo(*s, rawRead(*s, buf, count, got, d));
  if (retCount) *retCount = static_cast<ViUInt32>(got);
  return finish(r, st);
}

ViStatus viClear(ViSession vi) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "CLEAR");
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (s->mode == Mode::recording) return finish(r, VI_SUCCESS);
  if (s->mode == Mode::system) {
    // The library's clear is the recovery itself: whatever it returns, the next
    // command goes ahead without another one.
    s->leftovers = false;
    return s->api->clear ? s->api->clear(s->sysHandle) : VI_ERROR_NSUP_OPER;
  }
  // A backend's clear empties what has come so far (on a socket or a serial line
  // no more): what a failure before still sends is dropped before the next
  // command all the same.
  return finish(r, s->backend->clear(s->io));
}

ViStatus viReadSTB(ViSession vi, ViUInt16* status) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "STB");
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (!status) return VI_ERROR_USER_BUF;
  if (s->mode == Mode::recording) {
    *status = rec::detail::takeStb();
    return finish(r, VI_SUCCESS);
  }
  // On a line without a serial poll (a socket, a serial line) the status byte is
  // a query ("*STB?"): like any command it must not meet a reply left behind, and
  // when it fails its own reply may still come. A serial poll reads no message:
  // it needs no recovery before it and leaves none behind, so that a poll that
  // fails once while waiting for an instrument does not clear it.
  const bool byQuery = s->rsrc.kind == RsrcKind::tcpipSocket || s->rsrc.kind == RsrcKind::asrl;
  if (byQuery) {
    if (const ViStatus st = dropLeftovers(*s); st < VI_SUCCESS) return finish(r, st);
  }
  ViUInt16 stb = 0;
  ViStatus st = VI_ERROR_NSUP_OPER;
  if (s->mode == Mode::system) {
    if (s->api->readSTB) st = s->api->readSTB(s->sysHandle, &stb);
  } else {
    st = s->backend->readStb(stb, s->io);
  }
  if (byQuery) failedIo(*s, st);
  if (st >= VI_SUCCESS) *status = stb;
  return finish(r, st);
}

ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode) {
  SessionPtr s = table().find(vi);
  RecCheck r = recLog(s, vi, "REN " + std::to_string(mode));
  if (r.fails()) return *r.status;
  if (!s) return noSession();
  if (s->isRm) return VI_ERROR_NSUP_OPER;
  if (mode > VI_GPIB_REN_ADDRESS_GTL) return VI_ERROR_INV_MODE;
  if (s->mode == Mode::recording) return finish(r, VI_SUCCESS);
  if (s->mode == Mode::system)
    return s->api->gpibControlREN ? s->api->gpibControlREN(s->sysHandle, mode) : VI_ERROR_NSUP_OPER;
  return finish(r, s->backend->gpibControlRen(mode, s->io));
}

ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[256]) {
  if (!desc) return VI_ERROR_USER_BUF;
  SessionPtr s = table().find(vi);
  if (s && s->mode == Mode::system && s->api->statusDesc) {
    const ViStatus st = s->api->statusDesc(s->sysHandle, status, desc);
    desc[255] = '\0';
    return st;
  }
  const ViStatus st = detail::describeStatus(status, desc);
  // A refused system library: say which one and why (a missing operation).
  if (status == VI_ERROR_LIBRARY_NFOUND) {
    const std::string why = sys::refusal();
    if (!why.empty()) {
      const std::size_t used = ::strnlen(desc, 255);
      std::snprintf(desc + used, 256 - used, " (%s)", why.c_str());
    }
  }
  return st;
}

ViStatus viVPrintf(ViSession vi, ViConstString fmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  const ViStatus st = vprintfOn(vi, table().find(vi), fmt, &ap);
  va_end(ap);
  return st;
}

ViStatus viPrintf(ViSession vi, ViConstString fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const ViStatus st = vprintfOn(vi, table().find(vi), fmt, &ap);
  va_end(ap);
  return st;
}

ViStatus viVScanf(ViSession vi, ViConstString fmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  const ViStatus st = vscanfOn(vi, table().find(vi), fmt, &ap);
  va_end(ap);
  return st;
}

ViStatus viScanf(ViSession vi, ViConstString fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const ViStatus st = vscanfOn(vi, table().find(vi), fmt, &ap);
  va_end(ap);
  return st;
}

ViStatus viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  const ViStatus st = vqueryfOn(vi, writeFmt, readFmt, &ap);
  va_end(ap);
  return st;
}

ViStatus viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...) {
  va_list ap;
  va_start(ap, readFmt);
  const ViStatus st = vqueryfOn(vi, writeFmt, readFmt, &ap);
  va_end(ap);
  return st;
}

}  // namespace visa
