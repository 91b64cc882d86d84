// The value rules by kind.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "case_name.h"
#include "ini/ini.h"

// Holds one parseInt case: the text, whether it is accepted, and the value expected when it is.
struct IntCase {
  const char* text;
  bool accepted;
  int value;
};

// gtest finds this PrintTo by argument-dependent lookup and shows the case by its text in failure
// messages.
inline void PrintTo(const IntCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class IniIntValue : public ::testing::TestWithParam<IntCase> {};

// 4242 is a sentinel. A rejected text must leave it unchanged, so parseInt writes only on success.
TEST_P(IniIntValue, Strict) {
  int v = 4242;
  EXPECT_EQ(tq::ini::parseInt(GetParam().text, v), GetParam().accepted) << GetParam().text;
  EXPECT_EQ(v, GetParam().accepted ? GetParam().value : 4242);
}

// -2147483647 - 1 is written this way because 2147483648 is not an int literal. Accepted are an
// optional sign and surrounding blanks across the full 32-bit range. One past either end,
// fractions, hex, inner spaces, trailing text, exponents, empty text and a bare sign are rejected.
INSTANTIATE_TEST_SUITE_P(
    Values, IniIntValue,
    ::testing::Values(IntCase{"0", true, 0}, IntCase{"200", true, 200}, IntCase{"-7", true, -7},
                      IntCase{"+7", true, 7}, IntCase{" \t12 ", true, 12},
                      IntCase{"2147483647", true, 2147483647},
                      IntCase{"-2147483648", true, -2147483647 - 1},
                      IntCase{"2147483648", false, 0}, IntCase{"-2147483649", false, 0},
                      IntCase{"99999999999999999999", false, 0}, IntCase{"12.5", false, 0},
                      IntCase{"0x10", false, 0}, IntCase{"1 2", false, 0},
                      IntCase{"", false, 0}, IntCase{"-", false, 0}, IntCase{"+-1", false, 0},
                      IntCase{"12abc", false, 0}, IntCase{"1e3", false, 0}),
    tqtest::Printed());

struct DblCase {
  const char* text;
  bool accepted;
  double value;
};

inline void PrintTo(const DblCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class IniDoubleValue : public ::testing::TestWithParam<DblCase> {};

// Here the value is checked even when the text is rejected. parseDouble always stores the leading
// number ("12abc" gives 12, "1,5" gives 1), or 0 when there is none.
TEST_P(IniDoubleValue, LeadingNumberOrInf) {
  double v = 4242;
  EXPECT_EQ(tq::ini::parseDouble(GetParam().text, v), GetParam().accepted) << GetParam().text;
  EXPECT_EQ(v, GetParam().value) << GetParam().text;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Only "inf" in any case, with an optional sign, is accepted as infinity; "infinity" and "nan" are
// not. Overflow gives ±inf and underflow gives 0, and both count as accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, IniDoubleValue,
    ::testing::Values(DblCase{"100", true, 100}, DblCase{"-90", true, -90},
                      DblCase{"0.1", true, 0.1}, DblCase{".5", true, 0.5},
                      DblCase{"5.", true, 5}, DblCase{"+1e3", true, 1000},
                      DblCase{"1E-2", true, 0.01}, DblCase{"Inf", true, kInf},
                      DblCase{"+INF", true, kInf}, DblCase{"-inf", true, -kInf},
                      DblCase{"12abc", false, 12}, DblCase{"abc", false, 0},
                      DblCase{"1e", false, 1}, DblCase{"1e+", false, 1},
                      DblCase{"0x10", false, 0}, DblCase{".", false, 0},
                      DblCase{"-", false, 0}, DblCase{"nan", false, 0},
                      DblCase{"infinity", false, 0}, DblCase{"1,5", false, 1},
                      DblCase{"1e999", true, kInf}, DblCase{"-1e999", true, -kInf},
                      DblCase{"1e-999", true, 0}, DblCase{"", false, 0}),
    tqtest::Printed());

TEST(IniValues, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because the next setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  // A decimal-comma locale, when the machine has one; the test holds either way.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  double v = 0;
  EXPECT_TRUE(tq::ini::parseDouble("0.25", v));
  EXPECT_EQ(v, 0.25);
  EXPECT_EQ(tq::ini::formatDouble(0.25), "0.25");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// A lone backslash at the end is kept. A \x with fewer than two hex digits just drops the
// backslash. \x00 gives a real NUL, and hex digits may be of either case.
TEST(IniValues, UnescapeEdges) {
  EXPECT_EQ(tq::ini::unescapeText("end\\"), "end\\");
  EXPECT_EQ(tq::ini::unescapeText("\\x4"), "x4");
  EXPECT_EQ(tq::ini::unescapeText("\\x00z"), std::string("\0z", 2));
  EXPECT_EQ(tq::ini::unescapeText("\\xfF"), "\xff");
}
