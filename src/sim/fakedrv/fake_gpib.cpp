// Fake libgpib.so.0: the public C interface of linux-gpib on the simulated bench.
// A device descriptor from ibdev(board, pad, sad, ...) reaches the bench instrument
// at "GPIB<board>::<pad>[::<sad - 0x60>]::INSTR". As with the real library, ibdev
// does not look for the device; talking to an address where nothing listens fails
// with ENOL. Reads never wait: when no reply can come they end with TIMO at once.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <chrono>

#include "fake_common.h"

namespace {

// Status bits (ibsta).
constexpr int ERR = 1 << 15, TIMO = 1 << 14, END = 1 << 13, CMPL = 1 << 8;
// Error codes (iberr).
constexpr int EDVR = 0, ENOL = 2, EARG = 4, EABO = 6, ESTB = 15;
// End-of-string mode bits (ibeos).
constexpr int REOS = 0x400, BIN = 0x1000;

// Time-out codes TNONE .. T1000s in milliseconds (TNONE: never).
constexpr std::uint32_t kTimeoutMs[] = {0xFFFFFFFFu, 1, 1, 1, 1, 1, 3, 10, 30, 100, 300,
                                        1000, 3000, 10000, 30000, 100000, 300000, 1000000};

// One descriptor's settings. device() copies them out under gMu so that bridge calls run without
// the lock. tmo indexes kTimeoutMs (11 is 1000 ms). The low byte of eos is the read terminator,
// used only when REOS is set.
struct Device {
  std::string rsrc;
  std::uint32_t id = 0;  // bridge channel, 0 when nothing listens there
  int tmo = 11;
  int eot = 1;
  int eos = 0;
};

// gMu guards gDevices and gNextUd. Descriptors count up from 32, and a closed one is not handed
// out again.
std::mutex gMu;
std::map<int, Device> gDevices;
int gNextUd = 32;

// These per-thread copies back the Thread* getters, while the exported globals below hold the last
// result of any thread.
thread_local int tIbsta = 0, tIberr = 0;
thread_local long tIbcnt = 0;

}  // namespace

extern "C" {
__attribute__((visibility("default"))) volatile int ibsta = 0;
__attribute__((visibility("default"))) volatile int iberr = 0;
__attribute__((visibility("default"))) volatile int ibcnt = 0;
__attribute__((visibility("default"))) volatile long ibcntl = 0;
}

namespace {

// iberr changes only when ERR is set, so after a success it keeps the previous error code. ibcnt
// is cnt cut to int, and ibcntl keeps the full value. sta is returned so callers can write return
// finish(...).
int finish(int sta, int err, long cnt) {
  if (sta & ERR) {
    tIberr = err;
    iberr = err;
  }
  tIbsta = sta;
  tIbcnt = cnt;
  ibsta = sta;
  ibcnt = static_cast<int>(cnt);
  ibcntl = cnt;
  return sta;
}

int fail(int err) { return finish(ERR, err, 0); }

const TqSimBridge& br() { return fakedrv::bridge(); }

}  // namespace

TQFAKE_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
  // Board 0..15, pad 0..30, time-out index 0..17, and sad either 0 or 0x60..0x7e. On failure the
  // result is -1, not ibsta.
  if (board < 0 || board > 15 || pad < 0 || pad > 30 || tmo < 0 || tmo > 17 ||
      (sad != 0 && (sad < 0x60 || sad > 0x7e))) {
    fail(EARG);
    return -1;
  }
  Device d;
  d.rsrc = "GPIB" + std::to_string(board) + "::" + std::to_string(pad);
  // The secondary address is stored as sad minus 0x60, so ibdev(0, 5, 0x62, ...) gives
  // "GPIB0::5::2::INSTR".
  if (sad != 0) d.rsrc += "::" + std::to_string(sad - 0x60);
  d.rsrc += "::INSTR";
  d.tmo = tmo;
  d.eot = eot;
  d.eos = eos;
  fakedrv::callLog().add(fakedrv::line("ibdev", fakedrv::num(board), fakedrv::num(pad), fakedrv::num(sad),
                                       fakedrv::num(tmo), fakedrv::num(eot), fakedrv::num(eos)));
  std::uint32_t id = 0;
  // An open that fails is not an error here. The descriptor is still made with id 0, and its later
  // I/O fails with ENOL.
  if (br().open(d.rsrc.c_str(), &id) == 0) d.id = id;
  std::lock_guard lk(gMu);
  int ud = gNextUd++;
  gDevices[ud] = d;
  finish(CMPL, 0, 0);
  return ud;
}

namespace {
// Copy of the device under the lock; false (and EDVR) for an unknown descriptor.
bool device(int ud, Device& out) {
  std::lock_guard lk(gMu);
  auto it = gDevices.find(ud);
  if (it == gDevices.end()) return false;
  out = it->second;
  return true;
}
}  // namespace

TQFAKE_EXPORT int ibwrt(int ud, const void* data, long count) {
  Device d;
  if (!device(ud, d)) return fail(EDVR);
  // The descriptor is checked before the arguments, so an unknown ud reports EDVR even when count
  // is bad. The log line holds the data as count raw bytes.
  if (count < 0 || (count > 0 && data == nullptr)) return fail(EARG);
  fakedrv::callLog().add(fakedrv::line("ibwrt", fakedrv::num(ud),
                                       std::string(static_cast<const char*>(data), static_cast<std::size_t>(count))));
  if (d.id == 0) return fail(ENOL);
  int r = br().write(d.id, static_cast<const char*>(data), static_cast<std::size_t>(count), d.eot);
  // Bridge result 2 (connection lost) maps to ENOL. Any other nonzero result, such as a time-out
  // or a refusal, maps to TIMO with EABO.
  if (r == 2) return fail(ENOL);
  if (r != 0) return finish(ERR | TIMO, EABO, 0);
  return finish(CMPL, 0, count);
}

TQFAKE_EXPORT int ibrd(int ud, void* buffer, long count) {
  Device d;
  if (!device(ud, d)) return fail(EDVR);
  if (count < 0 || (count > 0 && buffer == nullptr)) return fail(EARG);
  fakedrv::callLog().add(fakedrv::line("ibrd", fakedrv::num(ud), fakedrv::num(count)));
  if (d.id == 0) return fail(ENOL);
  char* out = static_cast<char*>(buffer);
  long got = 0;
  // With REOS set the read stops at the low byte of eos, so eos = REOS | 0x0A gives term 10.
  // Without it, -1 means no terminator.
  int term = (d.eos & REOS) ? (d.eos & 0xFF) : -1;
  // Index 0 (TNONE) gives 0xFFFFFFFF, index 11 gives 1000 ms.
  std::uint32_t tmoMs = kTimeoutMs[d.tmo];
  // The bridge may hand back fewer bytes than asked, so each pass asks for the rest. The loop ends
  // with CMPL|END at END, or with plain CMPL once count bytes are in. A count of 0 returns CMPL
  // without asking the bridge.
  while (got < count) {
    std::size_t n = 0;
    int end = 0, delayMs = 0;
    int r = br().read(d.id, out + got, static_cast<std::size_t>(count - got), term, tmoMs, &n, &end, &delayMs);
    // On failure ibcnt still reports the bytes already received.
    if (r != 0) return finish(ERR | TIMO, EABO, got);
    // The delay comes after the bytes are already in the caller's buffer, holding back only the
    // return.
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    got += static_cast<long>(n);
    if (end) return finish(CMPL | END, 0, got);
  }
  return finish(CMPL, 0, got);
}

TQFAKE_EXPORT int ibrsp(int ud, char* result) {
  Device d;
  if (!device(ud, d)) return fail(EDVR);
  fakedrv::callLog().add(fakedrv::line("ibrsp", fakedrv::num(ud)));
  if (d.id == 0) return fail(ENOL);
  std::uint8_t stb = 0;
  int r = br().readStb(d.id, &stb);
  if (r == 2) return fail(ENOL);
  if (r != 0) return finish(ERR | TIMO, ESTB, 0);
  // A null result still reads the status byte, and ibcnt reports 1 either way.
  if (result) *result = static_cast<char>(stb);
  return finish(CMPL, 0, 1);
}

TQFAKE_EXPORT int ibclr(int ud) {
  Device d;
  if (!device(ud, d)) return fail(EDVR);
  fakedrv::callLog().add(fakedrv::line("ibclr", fakedrv::num(ud)));
  if (d.id == 0) return fail(ENOL);
  int r = br().clear(d.id);
  if (r == 2) return fail(ENOL);
  if (r != 0) return finish(ERR | TIMO, EABO, 0);
  return finish(CMPL, 0, 0);
}

TQFAKE_EXPORT int ibloc(int ud) {
  Device d;
  if (!device(ud, d)) return fail(EDVR);
  fakedrv::callLog().add(fakedrv::line("ibloc", fakedrv::num(ud)));
  if (d.id == 0) return fail(ENOL);
  // Every nonzero bridge result maps to ENOL here, with no TIMO case.
  if (br().local(d.id) != 0) return fail(ENOL);
  return finish(CMPL, 0, 0);
}

TQFAKE_EXPORT int ibonl(int ud, int online) {
  // The call is logged before the lookup, so calls with an unknown descriptor appear in the log
  // too, unlike the other calls.
  fakedrv::callLog().add(fakedrv::line("ibonl", fakedrv::num(ud), fakedrv::num(online)));
  std::uint32_t id = 0;
  {
    std::lock_guard lk(gMu);
    auto it = gDevices.find(ud);
    if (it == gDevices.end()) return fail(EDVR);
    // Going online only confirms the descriptor. Going offline removes it under the lock and
    // closes the bridge channel after the lock is released.
    if (online) return finish(CMPL, 0, 0);
    id = it->second.id;
    gDevices.erase(it);
  }
  if (id) br().close(id);
  return finish(CMPL, 0, 0);
}

// ibtmo, ibeos and ibeot write no log line. The lookup comes first, so an unknown ud gives EDVR
// before any range check.
TQFAKE_EXPORT int ibtmo(int ud, int tmo) {
  std::lock_guard lk(gMu);
  auto it = gDevices.find(ud);
  if (it == gDevices.end()) return fail(EDVR);
  if (tmo < 0 || tmo > 17) return fail(EARG);
  it->second.tmo = tmo;
  return finish(CMPL, 0, 0);
}

TQFAKE_EXPORT int ibeos(int ud, int eos) {
  std::lock_guard lk(gMu);
  auto it = gDevices.find(ud);
  if (it == gDevices.end()) return fail(EDVR);
  // Only the low byte, REOS, 0x800 and BIN may be set, so for example 0x2000 is refused with EARG.
  if (eos & ~(0xFF | REOS | 0x800 | BIN)) return fail(EARG);
  it->second.eos = eos;
  return finish(CMPL, 0, 0);
}

TQFAKE_EXPORT int ibeot(int ud, int eot) {
  std::lock_guard lk(gMu);
  auto it = gDevices.find(ud);
  if (it == gDevices.end()) return fail(EDVR);
  it->second.eot = eot;
  return finish(CMPL, 0, 0);
}

// Listener check: *found is 1 when an instrument answers at that address.
TQFAKE_EXPORT int ibln(int board, int pad, int sad, short* found) {
  if (board < 0 || board > 15 || pad < 0 || pad > 30 || found == nullptr) return fail(EARG);
  std::string rsrc = "GPIB" + std::to_string(board) + "::" + std::to_string(pad);
  // Unlike ibdev, a sad outside 0x60..0x7e is ignored instead of refused, and only the primary
  // address is probed.
  if (sad >= 0x60 && sad <= 0x7e) rsrc += "::" + std::to_string(sad - 0x60);
  rsrc += "::INSTR";
  std::uint32_t id = 0;
  *found = br().open(rsrc.c_str(), &id) == 0 ? 1 : 0;
  if (*found) br().close(id);
  return finish(CMPL, 0, 0);
}

// These report the last result of a call made on the calling thread.
TQFAKE_EXPORT int ThreadIbsta(void) { return tIbsta; }
TQFAKE_EXPORT int ThreadIberr(void) { return tIberr; }
TQFAKE_EXPORT int ThreadIbcnt(void) { return static_cast<int>(tIbcnt); }
TQFAKE_EXPORT long ThreadIbcntl(void) { return tIbcnt; }

TQFAKE_LOG_EXPORTS(gpib)
