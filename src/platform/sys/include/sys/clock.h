// Monotonic time in milliseconds and a blocking delay.
#pragma once

#include <cstdint>

namespace tq {

// Milliseconds since an arbitrary fixed point; never goes backwards.
std::int64_t monoMs();
// Seconds as a double since the same point (the platform's Timer()).
double timerSeconds();
// Sleeps for the given number of seconds (negative or NaN: no sleep).
void Delay(double seconds);

}  // namespace tq
