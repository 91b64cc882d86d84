// Fixed-point number text exactly as printf's "%.<prec>f" gives it in the C
// locale ("%lf" is prec 6, "%0.3lf" prec 3), only faster.
#pragma once

#include <cstddef>

namespace tq {

// Longest text fmtFixed writes (a magnitude near 1e308 with 9 decimals).
inline constexpr std::size_t kFixedMax = 330;

// Writes v at p (room for kFixedMax bytes) and returns the end; prec 0..17.
char* fmtFixed(char* p, double v, int prec);

// Parses a number the way scanf's "%lf" does after skipping blanks, from p to
// end: optional sign, decimal or hexadecimal digits, exponent, inf, nan.
// Returns the end of what was used, or nullptr when no number starts at p.
const char* scanDouble(const char* p, const char* end, double& v);

}  // namespace tq
