// Locale-free number text. Fixed-point formatting without printf: a double is
// m * 2^e exactly; for the magnitudes of measured data, m * 10^prec fits a 128-bit
// integer, so the decimal result is that product shifted right by -e and rounded
// half to even on the exact remainder - the same result printf gives. Anything else
// (very large magnitudes, infinities, NaNs, the exponent and general forms) goes to
// std::to_chars, which is defined to give the C locale's printf text.
#include "sys/numtext.h"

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

// Decimal digits of x at p; returns the end.
inline char* putUnsigned(char* p, std::uint64_t x) {
  int n = 1;
  for (std::uint64_t t = x; t >= 10; t /= 10) ++n;
  char* e = p + n;
  char* d = e;
  while (x >= 100) {
    const auto two = static_cast<unsigned>(x % 100);
    x /= 100;
    d -= 2;
    std::memcpy(d, kDigits2 + 2 * two, 2);
  }
  if (x >= 10) {
    std::memcpy(d - 2, kDigits2 + 2 * x, 2);
  } else {
    d[-1] = static_cast<char>('0' + x);
  }
  return e;
}

// Exactly `count` digits of x (x < 10^count), leading zeros kept.
inline char* putFraction(char* p, std::uint64_t x, int count) {
  char* d = p + count;
  for (int k = count; k >= 2; k -= 2) {
    const auto two = static_cast<unsigned>(x % 100);
    x /= 100;
    d -= 2;
    std::memcpy(d, kDigits2 + 2 * two, 2);
  }
  if (count & 1) d[-1] = static_cast<char>('0' + x);
  return p + count;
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
  std::uint64_t q;
  if (e >= 0) {
    const u128 n = (static_cast<u128>(m) * kPow10[prec]) << e;
    if (n >> 64) return fallback(p, v, prec);
    q = static_cast<std::uint64_t>(n);
  } else if (prec <= 3 && -e < 64) {
    // m < 2^53 and 10^3 < 2^10: the product fits 64 bits.
    const int sh = -e;
    const std::uint64_t n = m * kPow10[prec];
    q = n >> sh;
    const std::uint64_t rem = n & ((1ULL << sh) - 1);
    const std::uint64_t half = 1ULL << (sh - 1);
    q += (rem > half) | ((rem == half) & (q & 1));
  } else {
    const int sh = -e;
    const u128 n = static_cast<u128>(m) * kPow10[prec];
    if (sh >= 128) {
      q = 0;  // below half a unit of the last decimal: rounds to zero
    } else {
      const u128 qq = n >> sh;
      const u128 rem = n - (qq << sh);
      const u128 half = static_cast<u128>(1) << (sh - 1);
      if (qq >> 64) return fallback(p, v, prec);
      q = static_cast<std::uint64_t>(qq);
      q += (rem > half) | ((rem == half) & (q & 1));
    }
  }
  if (neg) *p++ = '-';
  const std::uint64_t unit = kPow10[prec];
  p = putUnsigned(p, q / unit);
  if (prec > 0) {
    *p++ = '.';
    p = putFraction(p, q % unit, prec);
  }
  return p;
}

namespace {

// to_chars into out with room for any double at prec digits.
void appendChars(std::string& out, double v, std::chars_format f, int prec) {
  const std::size_t at = out.size();
  out.resize(at + kFixedMax + static_cast<std::size_t>(prec));
  const auto res = std::to_chars(out.data() + at, out.data() + out.size(), v, f, prec);
  out.resize(static_cast<std::size_t>(res.ptr - out.data()));
}

}  // namespace

void appendFixed(std::string& out, double v, int prec) {
  if (prec < 0) prec = 6;
  if (prec > 17) return appendChars(out, v, std::chars_format::fixed, prec);
  char buf[kFixedMax];
  out.append(buf, fmtFixed(buf, v, prec));
}

void appendExp(std::string& out, double v, int prec) {
  appendChars(out, v, std::chars_format::scientific, prec < 0 ? 6 : prec);
}

void appendGeneral(std::string& out, double v, int prec) {
  appendChars(out, v, std::chars_format::general, prec < 0 ? 6 : prec == 0 ? 1 : prec);
}

namespace {

constexpr double kExact10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool endsNumber(const char* q, const char* end) {
  if (q == end) return true;
  const char c = *q;
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

// Plain "digits[.digits]" followed by white space or the end, with at most 15
// significant digits: an exact integer divided by an exact power of ten gives
// the correctly rounded value, as strtod would. nullptr when not that form.
const char* scanPlain(const char* s, const char* end, double& x) {
  std::uint64_t mant = 0;
  int digits = 0, frac = 0;
  const char* q = s;
  while (q < end && *q == '0') ++q;  // leading zeros are not significant
  bool any = q != s;
  for (; q < end && *q >= '0' && *q <= '9'; ++q, any = true) {
    if (++digits > 15) return nullptr;
    mant = mant * 10 + static_cast<unsigned>(*q - '0');
  }
  if (q < end && *q == '.') {
    ++q;
    for (; q < end && *q >= '0' && *q <= '9'; ++q, any = true) {
      if (digits || *q != '0') ++digits;
      if (digits > 15 || ++frac > 22) return nullptr;
      mant = mant * 10 + static_cast<unsigned>(*q - '0');
    }
  }
  if (!any || !endsNumber(q, end)) return nullptr;
  x = static_cast<double>(mant) / kExact10[frac];
  return q;
}

}  // namespace

const char* scanDouble(const char* p, const char* end, double& v) {
  const char* s = p;
  bool neg = false;
  if (s < end && (*s == '+' || *s == '-')) neg = *s++ == '-';
  if (s >= end) return nullptr;
  {
    double x = 0;
    if (const char* q = scanPlain(s, end, x)) {
      v = neg ? -x : x;
      return q;
    }
  }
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
