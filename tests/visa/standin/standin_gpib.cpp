// A stand-in for linux-gpib's C library with one message-based instrument behind
// every address: "*IDN?" -> "STANDIN,GPIB,0,1\n", "ECHO <text>" -> "<text>\n",
// replies queued until read or cleared (ibclr). Reads never wait: with nothing to
// send they end with a time-out at once. Test hooks make a write or a serial
// poll misbehave.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Status bits (ibsta) and error codes (iberr) of the library's public API.
constexpr int ERR = 0x8000, TIMO = 0x4000, END = 0x2000, CMPL = 0x100;
constexpr int EABO = 6;

std::mutex gMu;
std::deque<std::string> gReplies;
std::string gLastWrite;
int gClears = 0;
bool gFailNextWrite = false;
bool gFailNextPoll = false;
int gSta = 0, gErr = 0;
long gCnt = 0;

int finish(int sta, int err, long cnt) {
  gSta = sta;
  if (sta & ERR) gErr = err;
  gCnt = cnt;
  return sta;
}

}  // namespace

STANDIN_EXPORT int ibdev(int, int, int, int, int, int) {
  std::lock_guard lock(gMu);
  finish(CMPL, 0, 0);
  return 1;
}

STANDIN_EXPORT int ibwrt(int, const void* data, long count) {
  std::lock_guard lock(gMu);
  std::string m(static_cast<const char*>(data), static_cast<std::size_t>(count));
  gLastWrite = m;
  while (!m.empty() && m.back() == '\n') m.pop_back();
  if (m == "*IDN?") gReplies.push_back("STANDIN,GPIB,0,1\n");
  if (m.rfind("ECHO ", 0) == 0) gReplies.push_back(m.substr(5) + "\n");
  // The instrument takes the message only after the board gave up on it: the
  // write reports a time-out, and the reply comes all the same.
  if (gFailNextWrite) {
    gFailNextWrite = false;
    return finish(ERR | TIMO, EABO, 0);
  }
  return finish(CMPL, 0, count);
}

STANDIN_EXPORT int ibrd(int, void* buf, long count) {
  std::lock_guard lock(gMu);
  if (gReplies.empty()) return finish(ERR | TIMO, EABO, 0);
  std::string& r = gReplies.front();
  const std::size_t n = std::min(r.size(), static_cast<std::size_t>(count));
  std::memcpy(buf, r.data(), n);
  r.erase(0, n);
  if (!r.empty()) return finish(CMPL, 0, static_cast<long>(n));
  gReplies.pop_front();
  return finish(CMPL | END, 0, static_cast<long>(n));
}

STANDIN_EXPORT int ibclr(int) {
  std::lock_guard lock(gMu);
  ++gClears;
  gReplies.clear();
  return finish(CMPL, 0, 0);
}

STANDIN_EXPORT int ibrsp(int, char* spr) {
  std::lock_guard lock(gMu);
  if (gFailNextPoll) {
    gFailNextPoll = false;
    return finish(ERR | TIMO, EABO, 0);
  }
  *spr = gReplies.empty() ? 0 : 0x10;
  return finish(CMPL, 0, 1);
}

STANDIN_EXPORT int ibloc(int) { return finish(CMPL, 0, 0); }
STANDIN_EXPORT int ibonl(int, int) { return finish(CMPL, 0, 0); }
STANDIN_EXPORT int ibtmo(int, int) { return finish(CMPL, 0, 0); }
STANDIN_EXPORT int ibeos(int, int) { return finish(CMPL, 0, 0); }
STANDIN_EXPORT int ibeot(int, int) { return finish(CMPL, 0, 0); }
STANDIN_EXPORT int ThreadIbsta() { return gSta; }
STANDIN_EXPORT int ThreadIberr() { return gErr; }
STANDIN_EXPORT long ThreadIbcntl() { return gCnt; }

// Test hooks.
STANDIN_EXPORT void standin_gpib_fail_next_write() {
  std::lock_guard lock(gMu);
  gFailNextWrite = true;
}
STANDIN_EXPORT void standin_gpib_fail_next_poll() {
  std::lock_guard lock(gMu);
  gFailNextPoll = true;
}
STANDIN_EXPORT int standin_gpib_clears() {
  std::lock_guard lock(gMu);
  return gClears;
}
STANDIN_EXPORT const char* standin_gpib_last_write() {
  std::lock_guard lock(gMu);
  return gLastWrite.c_str();
}
