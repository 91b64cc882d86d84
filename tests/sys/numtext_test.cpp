// The fixed-point formatter against snprintf, and the number scanner against
// strtod.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "sys/numtext.h"

namespace {

// The text is taken from buf up to what fmtFixed returns, with no terminating zero needed. The
// DBL_MAX cases at precision 12 produce the longest output buf must hold.
std::string fast(double v, int prec) {
  char buf[tq::kFixedMax];
  return std::string(buf, tq::fmtFixed(buf, v, prec));
}

std::string ref(double v, int prec) {
  char buf[512];
  // 512 bytes hold the longest %.12f output, -DBL_MAX: a sign, 309 integer digits, a point and 12
  // decimals.
  std::snprintf(buf, sizeof buf, "%.*f", prec, v);
  return buf;
}

void expectSame(double v) {
  // An ASSERT inside this helper only leaves the helper, so the calling test goes on to its next
  // value.
  for (int prec : {0, 1, 3, 6, 9, 12}) ASSERT_EQ(fast(v, prec), ref(v, prec)) << "prec " << prec << " v " << v;
}

// xorshift64 with a fixed nonzero seed, so every run draws the same values; a zero state would
// stay zero.
struct Rng {
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  std::uint64_t next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  }
  // The top 53 bits divided by 2^53 give a uniform double in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

}  // namespace

TEST(NumFmt, ChosenValues) {
  const double inf = std::numeric_limits<double>::infinity();
  // Covers signed zeros, ties at precision 0 (0.5, 1.5, 2.5), exact integers near 2^53 and 2^64,
  // the largest and smallest doubles, the smallest subnormal, and infinities and NaNs of both
  // signs.
  for (double v : {0.0, -0.0, 1.0, -1.0, 100.0, -10.123, -10.1235, 0.0005, 0.0015, 2.675, 1e-7,
                   -1e-7, 0.5, 1.5, 2.5, -0.5, 999.9995, 999999.9999995, 9007199254740991.0,
                   9007199254740992.0, 1e15, 1e16, 1e17, 1.8446744073709552e19, 1e20, 1e22, 1e300,
                   -1e300, DBL_MAX, -DBL_MAX, DBL_MIN, 4.9e-324, -4.9e-324, inf, -inf,
                   std::nan(""), -std::nan("")})
    expectSame(v);
}

TEST(NumFmt, ExactTiesRoundHalfToEven) {
  // Odd multiples of 1/16 are exact ties at three decimals, of 1/128 at six.
  for (int j = -2000; j <= 2000; ++j) {
    expectSame((2 * j + 1) / 16.0);
    expectSame((2 * j + 1) / 128.0);
    expectSame((2 * j + 1) / 2.0);
  }
  // 0.0625 lies exactly between 0.062 and 0.063 and goes to the even 2. 0.1875 lies between 0.187
  // and 0.188 and goes to the even 8.
  EXPECT_EQ(fast(0.0625, 3), "0.062");
  EXPECT_EQ(fast(0.1875, 3), "0.188");
  EXPECT_EQ(fast(-0.0625, 3), "-0.062");
}

TEST(NumFmt, MeasurementLikeValues) {
  Rng rng;
  for (int k = 0; k < 300000; ++k) {
    const double level = -200 + 220 * rng.unit();
    const double freq = 1e5 * rng.unit();
    const double hz = freq * 1000000;
    ASSERT_EQ(fast(level, 3), ref(level, 3));
    ASSERT_EQ(fast(freq, 6), ref(freq, 6));
    ASSERT_EQ(fast(hz, 6), ref(hz, 6));
    // Values close to a rounding boundary of the third decimal.
    const double near = std::round(level * 2000) / 2000;
    ASSERT_EQ(fast(near, 3), ref(near, 3));
    ASSERT_EQ(fast(std::nextafter(near, 1e9), 3), ref(std::nextafter(near, 1e9), 3));
    ASSERT_EQ(fast(std::nextafter(near, -1e9), 3), ref(std::nextafter(near, -1e9), 3));
  }
}

TEST(NumFmt, AnyBitPattern) {
  Rng rng;
  for (int k = 0; k < 200000; ++k) {
    std::uint64_t bits = rng.next();
    double v;
    // memcpy reinterprets the 64 random bits, so NaNs, infinities, subnormals and huge values all
    // turn up.
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_EQ(fast(v, 3), ref(v, 3));
    ASSERT_EQ(fast(v, 6), ref(v, 6));
  }
}

TEST(NumFmt, SmallAndMidMagnitudes) {
  Rng rng;
  for (int k = 0; k < 200000; ++k) {
    // A value in [-0.5, 0.5) is scaled by 2^e with e from -60 to 59, so magnitudes run from far
    // below 0.0005 up to near 2^58.
    const double v = std::ldexp(rng.unit() - 0.5, static_cast<int>(rng.next() % 120) - 60);
    ASSERT_EQ(fast(v, 3), ref(v, 3));
    ASSERT_EQ(fast(v, 6), ref(v, 6));
  }
}

TEST(NumScan, ReadsWhatScanfReads) {
  struct Case {
    const char* text;
    double value;
    std::size_t used;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{"100.000000", 100, 10}, Case{"-10.123 ", -10.123, 7},
                        Case{"+5", 5, 2}, Case{"1e3x", 1000, 3}, Case{".5", 0.5, 2},
                        Case{"5.", 5, 2}, Case{"inf", inf, 3}, Case{"-Infinity", -inf, 9},
                        Case{"0x10", 16, 4}, Case{"0x1p4", 16, 5}, Case{"1e999", inf, 5},
                        Case{"-1e-999", -0.0, 7}, Case{"12abc", 12, 2}}) {
    double v = 0;
    const char* end = c.text + std::strlen(c.text);
    const char* e = tq::scanDouble(c.text, end, v);
    ASSERT_NE(e, nullptr) << c.text;
    // Comparing with -0.0 also passes for +0.0, so the sign of the underflowed case is not
    // checked.
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(e - c.text), c.used) << c.text;
  }
  double v = 0;
  const char* nan = "nan";
  ASSERT_NE(tq::scanDouble(nan, nan + 3, v), nullptr);
  // NaN never equals itself, so isnan is used instead.
  EXPECT_TRUE(std::isnan(v));
  for (const char* bad : {"abc", "-", "+", "", "+-1", ".", "e5"}) {
    double w = 7;
    EXPECT_EQ(tq::scanDouble(bad, bad + std::strlen(bad), w), nullptr) << bad;
    // A failed scan returns nullptr and leaves the output untouched.
    EXPECT_EQ(w, 7) << bad;
  }
}

TEST(NumScan, RoundTripsFormattedText) {
  Rng rng;
  for (int k = 0; k < 100000; ++k) {
    const double v = -200 + 220 * rng.unit();
    const std::string t = fast(v, 3);
    double back = 0;
    ASSERT_NE(tq::scanDouble(t.data(), t.data() + t.size(), back), nullptr);
    // Compared with strtod on the same text rather than with v, since three decimals cannot give v
    // back.
    ASSERT_EQ(back, std::strtod(t.c_str(), nullptr));
  }
}

TEST(NumScan, PlainDecimalsMatchStrtod) {
  Rng rng;
  for (int k = 0; k < 200000; ++k) {
    // Random digit strings: up to 20 integer and 25 fraction digits, leading zeros.
    std::string t;
    if (rng.next() & 1) t += '-';
    const int ni = static_cast<int>(rng.next() % 21), nf = static_cast<int>(rng.next() % 26);
    // && binds before ?:, so the first digit is 0 whenever the random low two bits are not both
    // zero, three times in four, which produces leading zeros.
    for (int i = 0; i < ni; ++i) t += static_cast<char>('0' + (i == 0 && (rng.next() & 3) ? 0 : rng.next() % 10));
    // The point is added only with fraction digits or when there is no integer digit, and in that
    // case one fraction digit is forced, so a bare point never appears. The trailing space checks
    // where the scan stops.
    if (nf || !ni) t += '.';
    for (int i = 0; i < nf || (!ni && i < 1); ++i) t += static_cast<char>('0' + rng.next() % 10);
    t += ' ';
    double v = 0;
    const char* e = tq::scanDouble(t.data(), t.data() + t.size(), v);
    ASSERT_NE(e, nullptr) << t;
    EXPECT_EQ(*e, ' ') << t;
    // Exact equality: up to 45 digits must round to the same double that strtod gives.
    ASSERT_EQ(v, std::strtod(t.c_str(), nullptr)) << t;
  }
}
