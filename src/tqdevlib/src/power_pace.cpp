// The waits of the power reading and meter zeroing, the clock that bounds the
// status-byte polls (both replaceable by tests) and the application's wait hook.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "tqdevlib/power.h"

namespace tq {
namespace {

void realWait(double seconds) {
  if (!(seconds > 0.0)) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::int64_t realNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Pace g_pace{realWait, realNowMs};
WaitHook g_hook = nullptr;

// Whole milliseconds of a wait, rounded up; nothing for no positive number. Far
// beyond any dwell the panels allow, so that the sum with the clock cannot overflow.
std::int64_t waitMs(double seconds) {
  constexpr double kMaxMs = 1e12;
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::int64_t>(std::ceil(std::min(seconds * 1000.0, kMaxMs)));
}

}  // namespace

void setPace(const Pace& pace) {
  g_pace.wait = pace.wait ? pace.wait : realWait;
  g_pace.nowMs = pace.nowMs ? pace.nowMs : realNowMs;
}

void setWaitHook(WaitHook hook) { g_hook = hook; }

int paceWait(double seconds) {
  if (g_hook == nullptr) {
    g_pace.wait(seconds);
    return 0;
  }
  const std::int64_t end = g_pace.nowMs() + waitMs(seconds);
  for (;;) {
    if (g_hook() != 0) return TQ_ERROR_WAIT_STOPPED;
    const std::int64_t left = end - g_pace.nowMs();
    if (left <= 0) return 0;
    g_pace.wait(static_cast<double>(std::min(left, kWaitSliceMs)) / 1000.0);
  }
}

int paceYield() {
  if (g_hook != nullptr && g_hook() != 0) return TQ_ERROR_WAIT_STOPPED;
  return 0;
}

std::int64_t paceNowMs() { return g_pace.nowMs(); }

}  // namespace tq
