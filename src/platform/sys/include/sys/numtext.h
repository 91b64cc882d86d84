// Numbers as text, independent of the process locale: the decimal point is always
// '.', whatever LC_NUMERIC holds. Every layer that writes or reads a number (the
// VISA layer's formatted I/O, the instrument library's reply parsing, the INI
// dialect, the data files, the panels' texts) goes through these.
#pragma once

#include <cstddef>
#include <string>

namespace tq {

// Longest text fmtFixed writes (a magnitude near 1e308 with 17 decimals).
inline constexpr std::size_t kFixedMax = 330;

// printf's "%.<prec>f" in the C locale ("%lf" is prec 6, "%0.3lf" prec 3): writes v
// at p (room for kFixedMax bytes) and returns the end; prec 0..17.
char* fmtFixed(char* p, double v, int prec);

// printf's "%.<prec>f", "%.<prec>e" and "%.<prec>g" in the C locale, appended to
// out; any precision from 0 (for "g", 0 counts as 1, as in printf). Infinities and
// NaNs are spelt as printf spells them: "inf", "-inf", "nan", "-nan".
void appendFixed(std::string& out, double v, int prec);
void appendExp(std::string& out, double v, int prec);
void appendGeneral(std::string& out, double v, int prec);

// Parses a number the way scanf's "%lf" does after skipping blanks, from p to
// end: optional sign, decimal or hexadecimal digits, exponent, inf, nan. A number
// too large for a double gives an infinity and one too small zero, as strtod does.
// Returns the end of what was used, or nullptr when no number starts at p.
const char* scanDouble(const char* p, const char* end, double& v);

}  // namespace tq
