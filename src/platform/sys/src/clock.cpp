/*
 * Reads std::chrono::steady_clock both as whole milliseconds and as fractional seconds from the
 * same epoch, and sleeps the current thread for a number of seconds.
 */
#include "sys/clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace tq {

std::int64_t monoMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double timerSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Delay(double seconds) {
  // The negated comparison also rejects NaN, so zero, negative, NaN and infinite delays return at
  // once.
  if (!(seconds > 0) || std::isinf(seconds)) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace tq
