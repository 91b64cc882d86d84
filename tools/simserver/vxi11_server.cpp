// The VXI-11 core channel (program 0x0607AF, version 1) over TCP, on simulated
// instruments. Device names: "inst0", "inst1", ... select the instrument of the
// bench entry TCPIP::<host>[::<device>]::INSTR; "gpib<b>,<pad>[,<sad>]" reaches
// GPIB<b>::<pad>[::<sad>]::INSTR.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "listeners.h"
#include "rpc.h"
#include "sim/bench_text.h"

namespace simserver {

namespace {

// The ONC RPC program number of the core channel, the same one the port mapper lists.
constexpr std::uint32_t kCoreProg = 0x0607AF;
// Given as maxRecvSize in every create_link reply and used as the bound on device_write data.
constexpr std::uint32_t kMaxRecv = 1u << 20;       // largest device_write data we take
// The record limit is the data limit plus 4096 bytes for the RPC header and the other write
// arguments.
constexpr std::size_t kMaxRecord = (1u << 20) + 4096;
// Larger read requests are cut to this size.
constexpr std::uint32_t kMaxRead = 1u << 20;       // largest device_read reply
// With this cap, a client's io time-out holds the connection's thread for at most two minutes.
constexpr std::uint32_t kMaxWaitMs = 120000;       // longest time-out we sit out

enum : std::int32_t {
  kErrNone = 0, kErrNotAccessible = 3, kErrInvalidLink = 4, kErrNotSupported = 8, kErrIoTimeout = 15, kErrIo = 17
};
// END on a write marks the end of a message; TermChr on a read asks the read to stop at the term
// character.
constexpr std::int32_t kFlagEnd = 8, kFlagTermChr = 128;
// Bits of a device_read reply's reason; END and the term character can be set together.
constexpr std::int32_t kReasonReqCnt = 1, kReasonChr = 2, kReasonEnd = 4;

// The state of one link: its channel, the canonical key used in log lines, and the counting of its
// replies.
struct Link {
  std::unique_ptr<sim::Channel> ch;
  std::string key;
  ReplyLog replies;
};

bool isLoopbackLiteral(const std::string& host) {
  unsigned a, b, c, d;
  char tail;
  return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 &&
         c < 256 && d < 256;
}

std::string upper(std::string s) {
  // The cast to unsigned char keeps toupper() defined for bytes above 127.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Host and device name of a canonical TCPIP::...::INSTR key.
bool splitTcpipKey(const std::string& key, std::string& host, std::string& device) {
  // The prefix, the suffix and a size of at least 14 make the middle substring well defined.
  // "TCPIP::H::INST1::INSTR" gives host "H" and device "INST1"; "TCPIP::H::INSTR" gives host "H"
  // and device "INST0".
  if (key.rfind("TCPIP::", 0) != 0 || key.size() < 14 || key.compare(key.size() - 7, 7, "::INSTR") != 0) return false;
  std::string mid = key.substr(7, key.size() - 14);
  std::size_t sep = mid.find("::");
  host = mid.substr(0, sep);
  device = sep == std::string::npos ? "INST0" : mid.substr(sep + 2);
  return true;
}

}  // namespace

// Maps a create_link device name, as reached at the local address addr, to a bench key, or empty
// when none matches. The candidates are tried in this order: a GPIB name, the exact TCPIP key for
// addr, the localhost form of that key, and then any non-loopback host with the same device. The
// caller holds benchMutex.
std::string linkTarget(Server& s, const std::string& addr, const std::string& device) {
  std::string dev = upper(device);
  sim::Bench& bench = s.bench();
  // gpib0,20[,5]
  if (dev.rfind("GPIB", 0) == 0) {
    unsigned board = 0, pad = 0, sad = 0;
    char tail;
    // "GPIB0,20" converts 2 items and "GPIB0,20,5" converts 3; "GPIB0" (1 item) or "GPIB0,20,5x"
    // (4 items) leaves rsrc empty and falls through to the TCPIP lookup.
    int n = std::sscanf(dev.c_str() + 4, "%u,%u,%u%c", &board, &pad, &sad, &tail);
    std::string rsrc;
    if (n == 2) rsrc = "GPIB" + std::to_string(board) + "::" + std::to_string(pad) + "::INSTR";
    if (n == 3) rsrc = "GPIB" + std::to_string(board) + "::" + std::to_string(pad) + "::" + std::to_string(sad) + "::INSTR";
    // A GPIB name that parses ends the search here, found or not.
    if (!rsrc.empty()) {
      std::string key = sim::canonicalAddress(rsrc);
      return sim::lookupInstrument(bench, key) ? key : std::string();
    }
  }
  std::string key = sim::canonicalAddress("TCPIP::" + addr + "::" + dev + "::INSTR");
  // An empty canonical key counts as no match.
  if (!key.empty() && bench.find(key)) return key;
  if (addr == "127.0.0.1") {
    key = sim::canonicalAddress("TCPIP::localhost::" + dev + "::INSTR");
    if (!key.empty() && bench.find(key)) return key;
  }
  // Hosts that are not loopback addresses are all served on 127.0.0.1.
  if (addr == "127.0.0.1") {
    // The first entry in the order bench.addresses() gives wins.
    for (const std::string& a : bench.addresses()) {
      std::string host, d;
      if (splitTcpipKey(a, host, d) && d == dev && host != "LOCALHOST" && !isLoopbackLiteral(host)) return a;
    }
  }
  return {};
}

// Serves one core-channel connection: one record in, one record out, per call. Links live in a map
// local to this connection, so they are destroyed when it ends. A record result other than Ok, a
// failed write or a drop ends the connection; a call that drops gets no reply.
void serveVxi11(Server& s, int fd, const std::string&) {
  const std::string local = localAddr(fd);
  std::map<std::int32_t, Link> links;
  std::string rec;
  std::string data;
  RecordReader reader(fd);
  for (;;) {
    // A record larger than kMaxRecord ends the connection.
    if (reader.next(rec, kMaxRecord, s.stopFlag()) != RecordResult::Ok) break;
    RpcCall call;
    ParseResult pr = parseCall(rec, call);
    // Messages that are not calls get no reply.
    if (pr == ParseResult::NotACall) continue;
    if (pr == ParseResult::RpcMismatch) {
      if (!writeRecord(fd, rpcMismatchReply(call.xid))) break;
      continue;
    }
    if (call.prog != kCoreProg) {
      if (!writeRecord(fd, acceptedReply(call.xid, AcceptStat::ProgUnavail))) break;
      continue;
    }
    if (call.vers != 1) {
      if (!writeRecord(fd, acceptedReply(call.xid, AcceptStat::ProgMismatch, {}, 1, 1))) break;
      continue;
    }
    XdrIn& in = call.args;
    XdrOut out;
    // A status other than Success sends no results, so whatever out holds is then ignored.
    AcceptStat stat = AcceptStat::Success;
    bool drop = false;
    auto linkOf = [&](std::int32_t lid) -> Link* {
      auto it = links.find(lid);
      return it == links.end() ? nullptr : &it->second;
    };
    // Sits out a time-out the way an instrument that does not answer would; false
    // when the server stops meanwhile: the link then goes, as no answer will come.
    auto timeOut = [&](std::uint32_t ioTimeout) {
      return s.waitMs(std::min(ioTimeout, kMaxWaitMs));
    };
    switch (call.proc) {
      case 0:  // null procedure
        break;
      case 10: {  // create_link
        // Arguments are read in order even when unused, because XDR fields can only be reached one
        // after another.
        in.i32();  // client id
        in.u32();  // lock device
        in.u32();  // lock time-out
        std::string device(in.opaque(256));
        if (!in.ok()) {
          stat = AcceptStat::GarbageArgs;
          break;
        }
        std::string key;
        bool refused = false;
        std::unique_ptr<sim::Channel> ch;
        {
          std::lock_guard lk(s.benchMutex());
          // Lookup and open share one lock, so the bench cannot change between them.
          key = linkTarget(s, local, device);
          if (!key.empty()) {
            sim::IoResult r = sim::Channel::open(s.bench(), s.faults(), key, ch);
            refused = r != sim::IoResult::Ok;
          }
        }
        // A failed link still gets a complete create_link reply: error 3, link id 0, abort port 0,
        // and maxRecvSize.
        if (key.empty() || refused) {
          s.log(key.empty() ? "?" : key, refused ? "REFUSED" : "NOLINK", device);
          out.i32(kErrNotAccessible);
          out.i32(0);
          out.u32(0);
          out.u32(kMaxRecv);
          break;
        }
        // Link ids come from the server-wide counter, so they are unique across connections; the
        // id of a link on another connection is not in this map and gets kErrInvalidLink.
        std::int32_t lid = s.nextLinkId();
        s.log(key, "LINK", device);
        links[lid] = Link{std::move(ch), key, {}};
        out.i32(kErrNone);
        out.i32(lid);
        out.u32(0);  // no abort channel
        out.u32(kMaxRecv);
        break;
      }
      case 11: {  // device_write
        std::int32_t lid = in.i32();
        in.u32();  // io time-out
        in.u32();  // lock time-out
        std::int32_t flags = in.i32();
        // bytes views rec, so it stays valid only until the next record is read.
        std::string_view bytes = in.opaque(kMaxRecv);
        if (!in.ok()) {
          stat = AcceptStat::GarbageArgs;
          break;
        }
        Link* l = linkOf(lid);
        if (!l) {
          out.i32(kErrInvalidLink);
          out.u32(0);
          break;
        }
        sim::IoResult r;
        {
          std::lock_guard lk(s.benchMutex());
          r = l->ch->write(bytes, (flags & kFlagEnd) != 0);
        }
        // A write closes any reply still being counted, so its count is logged before the W line.
        l->replies.flush(s, l->key);
        s.log(l->key, "W", bytes);
        if (r == sim::IoResult::ConnLost) {
          s.log(l->key, "DROP");
          drop = true;
          break;
        }
        out.i32(kErrNone);
        // The reply reports every byte as written.
        out.u32(static_cast<std::uint32_t>(bytes.size()));
        break;
      }
      case 12: {  // device_read
        std::int32_t lid = in.i32();
        std::uint32_t req = in.u32();
        std::uint32_t ioTimeout = in.u32();
        in.u32();  // lock time-out
        std::int32_t flags = in.i32();
        // Only the low 8 bits of the term character are used.
        int term = static_cast<int>(in.u32() & 0xFF);
        if (!in.ok()) {
          stat = AcceptStat::GarbageArgs;
          break;
        }
        Link* l = linkOf(lid);
        if (!l) {
          out.i32(kErrInvalidLink);
          out.i32(0);
          out.opaque({});
          break;
        }
        // data is reused from call to call; resize sets its size to the capped request.
        req = std::min(req, kMaxRead);
        data.resize(req);
        sim::Channel::ReadOut ro;
        sim::IoResult r = sim::IoResult::Ok;
        // With a request of 0 the channel is not read and r stays Ok.
        if (req > 0) {
          std::lock_guard lk(s.benchMutex());
          // -1 when TermChr is clear, so the read does not stop at a character.
          r = l->ch->read(data.data(), req, (flags & kFlagTermChr) ? term : -1, ioTimeout, ro);
        }
        if (r == sim::IoResult::ConnLost) {
          s.log(l->key, "DROP");
          drop = true;
          break;
        }
        // Any result other than Ok or ConnLost counts as a time-out: the server waits out the
        // client's io time-out, capped at kMaxWaitMs, before it answers error 15.
        if (r != sim::IoResult::Ok) {
          s.log(l->key, "TIMEOUT");
          if (!timeOut(ioTimeout)) {
            drop = true;
            break;
          }
          out.i32(kErrIoTimeout);
          out.i32(0);
          out.opaque({});
          break;
        }
        // delayMs holds the reply back for that long before it is sent; a stop during the wait
        // drops the connection.
        if (ro.delayMs > 0 && !s.waitMs(static_cast<std::uint32_t>(ro.delayMs))) {
          drop = true;
          break;
        }
        // A 10-byte request that gets 10 bytes with no END or term character gives reason 1; END
        // together with the term character gives 6.
        std::int32_t reason = (ro.end ? kReasonEnd : 0) | (ro.termChar ? kReasonChr : 0);
        if (reason == 0 && ro.got == req) reason = kReasonReqCnt;
        std::string_view got(data.data(), ro.got);
        l->replies.piece(s, l->key, got, ro.end || ro.termChar);
        out.i32(kErrNone);
        out.i32(reason);
        out.opaque(got);
        break;
      }
      // The five procedures share one argument layout: lid, flags, lock time-out, io time-out.
      case 13:    // device_readstb
      case 14:    // device_trigger
      case 15:    // device_clear
      case 16:    // device_remote
      case 17: {  // device_local
        std::int32_t lid = in.i32();
        in.i32();  // flags
        in.u32();  // lock time-out
        std::uint32_t ioTimeout = in.u32();
        if (!in.ok()) {
          stat = AcceptStat::GarbageArgs;
          break;
        }
        Link* l = linkOf(lid);
        if (!l) {
          out.i32(kErrInvalidLink);
          // device_readstb carries its status word even with an error, so its reply keeps the same
          // shape.
          if (call.proc == 13) out.u32(0);
          break;
        }
        sim::IoResult r = sim::IoResult::Ok;
        std::uint8_t stb = 0;
        // device_trigger calls nothing on the channel, so r stays Ok and "TRIGGER" is logged.
        const char* what = "TRIGGER";
        {
          std::lock_guard lk(s.benchMutex());
          switch (call.proc) {
            case 13: r = l->ch->readStb(stb); what = "STB"; break;
            case 15: r = l->ch->clear(); what = "CLEAR"; break;
            case 16: r = l->ch->remote(); what = "REMOTE"; break;
            case 17: r = l->ch->local(); what = "LOCAL"; break;
            default: break;
          }
        }
        s.log(l->key, what, call.proc == 13 ? std::to_string(stb) : std::string());
        if (r == sim::IoResult::ConnLost) {
          s.log(l->key, "DROP");
          drop = true;
          break;
        }
        std::int32_t err = kErrNone;
        if (r == sim::IoResult::Timeout) {
          if (!timeOut(ioTimeout)) {
            drop = true;
            break;
          }
          err = kErrIoTimeout;
        }
        out.i32(err);
        if (call.proc == 13) out.u32(stb);
        break;
      }
      // Locking is accepted without effect, and the lid is not checked.
      case 18:  // device_lock: lid, flags, lock time-out
        in.i32();
        in.i32();
        in.u32();
        if (!in.ok()) stat = AcceptStat::GarbageArgs;
        else out.i32(kErrNone);
        break;
      case 19: {  // device_unlock
        std::int32_t lid = in.i32();
        if (!in.ok()) stat = AcceptStat::GarbageArgs;
        else out.i32(linkOf(lid) ? kErrNone : kErrInvalidLink);
        break;
      }
      // The arguments are not read; the call is simply accepted.
      case 20:  // device_enable_srq
        out.i32(kErrNone);
        break;
      case 22:  // device_docmd
        out.i32(kErrNotSupported);
        out.opaque({});
        break;
      case 23: {  // destroy_link
        std::int32_t lid = in.i32();
        if (!in.ok()) {
          stat = AcceptStat::GarbageArgs;
          break;
        }
        auto it = links.find(lid);
        if (it == links.end()) {
          out.i32(kErrInvalidLink);
          break;
        }
        it->second.replies.flush(s, it->second.key);
        s.log(it->second.key, "UNLINK");
        {
          // The channel is destroyed under benchMutex because the bench is shared by all threads.
          std::lock_guard lk(s.benchMutex());
          links.erase(it);
        }
        out.i32(kErrNone);
        break;
      }
      // No interrupt channel is offered, in line with the 0 abort port given by create_link.
      case 25:  // create_intr_chan
      case 26:  // destroy_intr_chan
        out.i32(kErrNotSupported);
        break;
      default:
        stat = AcceptStat::ProcUnavail;
        break;
    }
    if (drop) break;
    if (!writeRecord(fd, acceptedReply(call.xid, stat, out.bytes()))) break;
  }
  // Counts of unfinished replies are logged first, then the channels are destroyed under
  // benchMutex.
  for (auto& [lid, l] : links) l.replies.flush(s, l.key);
  std::lock_guard lk(s.benchMutex());
  links.clear();
}

// Polls every 100 ms so that stop is seen. Each accepted connection runs serve on its own spawned
// thread, which closes the fd when serve returns. TCP_NODELAY sends small replies at once instead
// of holding them back, and arg is copied into each thread.
void acceptLoop(Server& s, int listenFd, void (*serve)(Server&, int, const std::string&), std::string arg) {
  while (!s.stopping()) {
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and the loop polls again.
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    s.spawn([&s, fd, serve, arg] {
      serve(s, fd, arg);
      ::close(fd);
    });
  }
}

}  // namespace simserver
