// Exact fixed-point formatting without printf. A double is m * 2^e exactly;
// for the magnitudes of measured data, m * 10^prec fits a 128-bit integer, so
// the decimal result is that product shifted right by -e and rounded half to
// even on the exact remainder - the same result printf gives. Anything else
// (very large magnitudes, infinities, NaNs) goes to std::to_chars, which is
// defined to give printf's text.
#include "quanrel/numfmt.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace tq {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t kPow10[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL};

constexpr char kDigits2[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* fallback(char* p, double v, int prec) {
  auto res = std::to_chars(p, p + kFixedMax, v, std::chars_format::fixed, prec);
  return res.ptr;
}

}  // namespace

char* fmtFixed(char* p, double v, int prec) {
  if (prec < 0 || prec > 9) return fallback(p, v, prec);
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool neg = bits >> 63;
  const int bexp = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((1ULL << 52) - 1);
  if (bexp == 0x7ff) return fallback(p, v, prec);
  int e;
  if (bexp == 0) {
    e = -1074;
  } else {
    m |= 1ULL << 52;
    e = bexp - 1075;
  }
  if (e > 11) return fallback(p, v, prec);
  u128 q;
  const u128 n = static_cast<u128>(m) * kPow10[prec];
  if (e >= 0) {
    q = n << e;
  } else {
    const int sh = -e;
    if (sh >= 128) {
      q = 0;  // below half a unit of the last decimal: rounds to zero
    } else {
      q = n >> sh;
      const u128 rem = n - (q << sh);
      const u128 half = static_cast<u128>(1) << (sh - 1);
      if (rem > half || (rem == half && (q & 1))) ++q;
    }
  }
  if (q >> 64) return fallback(p, v, prec);
  std::uint64_t x = static_cast<std::uint64_t>(q);

  // Digits of x, at least prec + 1 of them, right to left.
  char tmp[32];
  char* end = tmp + sizeof tmp;
  char* d = end;
  while (x >= 100) {
    const auto two = static_cast<unsigned>(x % 100);
    x /= 100;
    d -= 2;
    std::memcpy(d, kDigits2 + 2 * two, 2);
  }
  if (x >= 10) {
    d -= 2;
    std::memcpy(d, kDigits2 + 2 * x, 2);
  } else {
    *--d = static_cast<char>('0' + x);
  }
  while (end - d < prec + 1) *--d = '0';

  if (neg) *p++ = '-';
  const auto len = static_cast<std::size_t>(end - d);
  const std::size_t intLen = len - static_cast<std::size_t>(prec);
  std::memcpy(p, d, intLen);
  p += intLen;
  if (prec > 0) {
    *p++ = '.';
    std::memcpy(p, d + intLen, static_cast<std::size_t>(prec));
    p += prec;
  }
  return p;
}

const char* scanDouble(const char* p, const char* end, double& v) {
  const char* s = p;
  bool neg = false;
  if (s < end && (*s == '+' || *s == '-')) neg = *s++ == '-';
  if (s >= end) return nullptr;
  double x = 0;
  std::from_chars_result res{};
  const bool hex = end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
                   std::isxdigit(static_cast<unsigned char>(s[2]));
  if (hex) {
    res = std::from_chars(s + 2, end, x, std::chars_format::hex);
  } else {
    if (*s == '+' || *s == '-') return nullptr;  // from_chars would take a second sign
    res = std::from_chars(s, end, x, std::chars_format::general);
  }
  if (res.ec == std::errc::invalid_argument) {
    if (hex) {  // "0x" without a usable hex number: scanf takes the 0
      v = neg ? -0.0 : 0.0;
      return s + 1;
    }
    return nullptr;
  }
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity and underflow zero, as strtod does.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    std::string tok(s, res.ptr);
    x = c ? strtod_l(tok.c_str(), nullptr, c) : std::strtod(tok.c_str(), nullptr);
  }
  v = neg ? -x : x;
  return res.ptr;
}

}  // namespace tq
