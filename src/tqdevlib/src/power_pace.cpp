// The waits of the power reading and meter zeroing, and the clock that bounds the
// status-byte polls; both replaceable by tests.
#include <chrono>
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

}  // namespace

void setPace(const Pace& pace) {
  g_pace.wait = pace.wait ? pace.wait : realWait;
  g_pace.nowMs = pace.nowMs ? pace.nowMs : realNowMs;
}

void paceWait(double seconds) { g_pace.wait(seconds); }
std::int64_t paceNowMs() { return g_pace.nowMs(); }

}  // namespace tq
