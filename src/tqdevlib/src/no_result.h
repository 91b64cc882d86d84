// Whether a number an instrument or a driver returned is a result at all.
#pragma once

#include <cmath>

namespace tq {

// SCPI instruments answer a query that has no valid result (an overload, no
// measurement yet) with a stand-in number: 9.91E37 for "not a number" and +9.9E37
// or -9.9E37 for the infinities. Those, an overflowed reply (an infinity), NAN and
// INF are no value; every number of smaller magnitude is taken as it came.
inline bool isNoResult(double v) {
  constexpr double kScpiInfinity = 9.9e37;
  return !std::isfinite(v) || std::fabs(v) >= kScpiInfinity;
}

}  // namespace tq
