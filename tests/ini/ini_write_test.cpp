// The written text form, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "case_name.h"
#include "ini/ini.h"

using tq::ini::Ini;

// Integers and doubles are written bare and text in quotes, each as "key = value". Every section,
// the last one too, ends with a blank line.
TEST(IniWrite, SectionsItemsAndLineEnds) {
  Ini ini;
  ini.putInt("Position", "x", 300);
  ini.putInt("Position", "y", -2);
  ini.putDouble("Sweep", "Gen1 Start Freq", 100);
  ini.putDouble("Sweep", "Gen1 Start Level", -90);
  ini.putDouble("Sweep", "Step", 0.1);
  ini.putString("Gen1", "IP Address", "192.168.0.0");
  ini.putString("Gen1", "Empty", "");
  EXPECT_EQ(ini.toText(),
            "[Position]\r\nx = 300\r\ny = -2\r\n\r\n"
            "[Sweep]\r\nGen1 Start Freq = 100\r\nGen1 Start Level = -90\r\nStep = 0.1\r\n\r\n"
            "[Gen1]\r\nIP Address = \"192.168.0.0\"\r\nEmpty = \"\"\r\n\r\n");
}

// Sections appear in the order of their first put, and later items join a section that already
// exists.
TEST(IniWrite, SectionOrderIsOrderOfFirstItem) {
  Ini ini;
  ini.putInt("B", "k", 1);
  ini.putInt("A", "k", 2);
  ini.putInt("B", "j", 3);
  EXPECT_EQ(ini.toText(), "[B]\r\nk = 1\r\nj = 3\r\n\r\n[A]\r\nk = 2\r\n\r\n");
}

// Section and key match without regard to case. The value is replaced in place, and the first
// spelling ("S", "Key") is kept.
TEST(IniWrite, PutReplacesAnExistingItem) {
  Ini ini;
  ini.putInt("S", "Key", 1);
  ini.putInt("s", "KEY", 2);
  EXPECT_EQ(ini.toText(), "[S]\r\nKey = 2\r\n\r\n");
}

struct FormCase {
  double v;
  const char* text;
};

inline void PrintTo(const FormCase& c, std::ostream* os) { *os << c.text; }

class IniDoubleForm : public ::testing::TestWithParam<FormCase> {};

// The listed text is also checked against snprintf itself. %g switches to exponent form when the
// exponent is below -4 or at least the precision, 16. So 1e16 and 1e-05 use an exponent, while
// 1e15 and 0.0001 do not.
TEST_P(IniDoubleForm, IsPercentPoint16g) {
  char ref[64];
  std::snprintf(ref, sizeof ref, "%.16g", GetParam().v);
  EXPECT_EQ(tq::ini::formatDouble(GetParam().v), GetParam().text);
  EXPECT_EQ(tq::ini::formatDouble(GetParam().v), ref);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniDoubleForm,
    ::testing::Values(FormCase{100, "100"}, FormCase{-90, "-90"}, FormCase{0.1, "0.1"},
                      FormCase{0, "0"}, FormCase{-0.0, "-0"}, FormCase{1e16, "1e+16"},
                      FormCase{1e15, "1000000000000000"}, FormCase{1.0 / 3, "0.3333333333333333"},
                      FormCase{1e-5, "1e-05"}, FormCase{0.0001, "0.0001"},
                      FormCase{123456789.125, "123456789.125"},
                      FormCase{std::numeric_limits<double>::infinity(), "inf"},
                      FormCase{-std::numeric_limits<double>::infinity(), "-inf"}),
    tqtest::Printed());

// A fixed seed makes xorshift give the same 20000 bit patterns on every run. Read as doubles, they
// cover subnormals, extreme exponents and infinities. NaNs are skipped.
TEST(IniWrite, Percent16gMatchesPrintfOnManyValues) {
  std::uint64_t x = 88172645463325252ULL;
  for (int k = 0; k < 20000; ++k) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    double v;
    std::memcpy(&v, &x, sizeof v);
    if (std::isnan(v)) continue;
    char ref[64];
    std::snprintf(ref, sizeof ref, "%.16g", v);
    ASSERT_EQ(tq::ini::formatDouble(v), ref);
  }
}

TEST(IniWrite, IntegersArePercentLd) {
  EXPECT_EQ(tq::ini::formatInt(0), "0");
  // -2147483647L - 1 is the 32-bit minimum, written this way because 2147483648 is not a valid
  // literal.
  EXPECT_EQ(tq::ini::formatInt(-2147483647L - 1), "-2147483648");
  EXPECT_EQ(tq::ini::formatInt(115200), "115200");
}

TEST(IniWrite, TextEscapes) {
  // Quote, backslash, tab, newline and carriage return get letter escapes. Other bytes below 0x20,
  // and 0x7f, become \x with two lowercase hex digits.
  EXPECT_EQ(tq::ini::escapeText("a\"b\\c\td\ne\rf"), "a\\\"b\\\\c\\td\\ne\\rf");
  EXPECT_EQ(tq::ini::escapeText(std::string("\x01\x1f\x7f", 3)), "\\x01\\x1f\\x7f");
  EXPECT_EQ(tq::ini::escapeText(std::string(1, '\0')), "\\x00");
  EXPECT_EQ(tq::ini::escapeText("\xe4\xb5\x80"), "\xe4\xb5\x80");  // 0x80 and up as they are
  EXPECT_EQ(tq::ini::escapeText("C:\\VXIPNP\\WinNT"), "C:\\\\VXIPNP\\\\WinNT");
}

TEST(IniWrite, LongTextSplitsIntoLineItems) {
  // 50 backslashes escape to 100 characters: 80 + 20; the first chunk ends
  // exactly between escape pairs, a 41-backslash text splits inside a pair.
  Ini ini;
  ini.putString("Ana", "VXI Path", std::string(50, '\\'));
  EXPECT_EQ(ini.toText(), "[Ana]\r\nVXI Path Line0001 = \"" + std::string(80, '\\') +
                              "\"\r\nVXI Path Line0002 = \"" + std::string(20, '\\') +
                              "\"\r\n\r\n");
  Ini odd;
  // The split is purely by count: chunk one is "a" plus 79 backslashes, and chunk two is the 80th
  // backslash alone. A reader must join the chunks before resolving escapes for that pair to be
  // whole again.
  odd.putString("S", "K", std::string("a").append(40, '\\'));  // escaped: 81 characters
  EXPECT_EQ(odd.toText(), "[S]\r\nK Line0001 = \"a" + std::string(79, '\\') +
                              "\"\r\nK Line0002 = \"\\\"\r\n\r\n");
}

TEST(IniWrite, EightyCharactersStayOneItem) {
  Ini ini;
  // Splitting starts only above 80 escaped characters, so exactly 80 stays one item without a Line
  // suffix.
  ini.putString("S", "K", std::string(80, 'a'));
  EXPECT_EQ(ini.toText(), "[S]\r\nK = \"" + std::string(80, 'a') + "\"\r\n\r\n");
}

TEST(IniWrite, ManyChunksAreNumberedWithFourDigits) {
  Ini ini;
  // 801 characters make ten full chunks of 80 and one more with a single "z". The numbers are
  // zero-padded to four digits, so that last chunk is Line0011.
  ini.putString("S", "K", std::string(80 * 10 + 1, 'z'));
  const std::string t = ini.toText();
  EXPECT_NE(t.find("K Line0010 = \""), std::string::npos);
  EXPECT_NE(t.find("K Line0011 = \"z\"\r\n"), std::string::npos);
  // Read back as the one text.
  std::string back;
  EXPECT_EQ(Ini::parse(t).getString("S", "K", back), tq::ini::kTaken);
  EXPECT_EQ(back, std::string(801, 'z'));
}
