// Frequencies of the USB generator and analyzers, which take whole multiples of
// 10 Hz.
#pragma once

#include <cmath>

namespace tq {

// The whole 10 Hz of the intended frequency, towards zero. Frequencies reach the
// drivers through floating point (1.009 MHz times 10^6 is 1008999.99...), so the
// value is first rounded to the nearest microhertz: the 10 Hz it stands for is not
// lost to the last bits, while a real fraction (7.9 Hz) is still cut.
inline double whole10Hz(double hz) { return std::trunc(std::round(hz * 1e6) / 1e7) * 10.0; }

}  // namespace tq
