/*
 * Checks the formatted I/O of a visa session: the exact bytes viPrintf sends, how viScanf turns a
 * reply into numbers, words and byte blocks, and which formats and destinations it refuses. Each
 * test runs on the RecSession fixture. As the tests use it, rec::pushReply queues the reply the
 * next read receives, rec::writes lists the bytes of each write, and rec::log lists writes and
 * reads in order. A read with no reply queued times out, and in the refusals checked here the
 * destination keeps its earlier value.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>

#include "rec_fixture.h"

using namespace visa;

namespace {

using Formatted = RecSession;

struct PrintCase {
  std::string sent;
  std::string expected;
};

// Nothing is added to a command, so "*CLS" goes out without a newline. %0.1lf rounds 1234.56 to
// 1234.6, %x and %X give ff and AB for 255 and 171, and %% sends one percent sign.
TEST_F(Formatted, PrintfSendsExactlyTheFormattedBytes) {
  ASSERT_EQ(viPrintf(vi, "*RST\n"), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "*CLS"), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "FREQ %0.1lf\n", 1234.56), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "POW %0.2lf;*OPC?\n", -10.0), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "SYST:REM:ADDR:SEC? %d\n", 7), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "%s %ld\n", "CNT", 123456789L), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "FREQ %lf\n", 1.5), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "F %0.6e\n", 1.5e9), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "F %e %le %g\n", 2.0, 3.0, 0.25), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "X %x %X 100%%\n", 255u, 171u), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "ROUT:GPRF:GEN%d:SCEN:SAL %s, TX%d\n", 1, "RF1C", 1), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "%f", 0.5), VI_SUCCESS);
  const std::vector<std::string> expected = {
      "*RST\n", "*CLS", "FREQ 1234.6\n", "POW -10.00;*OPC?\n", "SYST:REM:ADDR:SEC? 7\n",
      "CNT 123456789\n", "FREQ 1.500000\n", "F 1.500000e+09\n", "F 2.000000e+00 3.000000e+00 0.25\n",
      "X ff AB 100%\n", "ROUT:GPRF:GEN1:SCEN:SAL RF1C, TX1\n", "0.500000"};
  EXPECT_EQ(rec::writes(), expected);
}

TEST_F(Formatted, NumbersUseAPointWhateverTheLocale) {
  // Passing a null locale only queries the setting. The result is copied because a later setlocale
  // call may overwrite the returned string.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // The de_DE locale writes decimals with a comma. When it is not installed, C.UTF-8 is used
  // instead, and the test then checks the point under that locale only.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "C.UTF-8");
  ASSERT_EQ(viPrintf(vi, "L %0.2lf\n", -3.25), VI_SUCCESS);
  rec::pushReply("1.5\n");
  double v = 0;
  EXPECT_EQ(viScanf(vi, "%lf", &v), VI_SUCCESS);
  // The old locale is restored before the checks so later tests do not run under the changed one.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(rec::writes().back(), "L -3.25\n");
  EXPECT_DOUBLE_EQ(v, 1.5);
}

// Flags, widths and precisions of the floating-point conversions give C's printf
// text (in the C locale), also from '*' arguments.
TEST_F(Formatted, RealConversionsPadAsPrintfDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  // Padding follows C. %010.3f of -3.25 puts the zeros after the sign, giving -00003.250, and
  // %+08.1f of 7.0 gives +00007.0.
  ASSERT_EQ(viPrintf(vi, "[%+.2f][% e][%10.3f][%-10.3f][%010.3f][%+08.1f]", 1.5, 2.0, -3.25, 3.25, -3.25, 7.0),
            VI_SUCCESS);
  // %05f of minus infinity pads with spaces to " -inf", since zero padding does not apply to
  // infinities. %.0f of 2.5 gives 2, rounding the tie to even, and %g drops trailing zeros, so
  // 100000.0 prints as 100000.
  ASSERT_EQ(viPrintf(vi, "[%G][%E][%F][%05f][%-6f][%.0g][%.0f][%g]", 1e-10, 12345.678, inf, -inf, inf, 0.5,
                     2.5, 100000.0),
            VI_SUCCESS);
  // A negative width from '*' (-8) left-justifies, and "1.000000" already fills 8 places. A
  // negative precision from '*' counts as none, so 0.25 prints with six digits. 1.005 is stored
  // slightly below 1.005 and so gives 1.00, and %#.0f keeps the point in "3.".
  ASSERT_EQ(viPrintf(vi, "[%*.*f][%*f][%.*f][%#.0f][%a]", 8, 2, 1.005, -8, 1.0, -1, 0.25, 3.0, 1.0),
            VI_SUCCESS);
  EXPECT_EQ(rec::writes(),
            (std::vector<std::string>{
                "[+1.50][ 2.000000e+00][    -3.250][3.250     ][-00003.250][+00007.0]",
                "[1E-10][1.234568E+04][INF][ -inf][inf   ][0.5][2][100000]",
                "[    1.00][1.000000][0.250000][3.][0x1p+0]"}));
}

// A number too large for a double is read as an infinity, as C's scanf reads it,
// never as an unconverted 0; NaN and infinity texts are read as what they say.
TEST_F(Formatted, OverflowingNumberIsReadAsInfinity) {
  const double inf = std::numeric_limits<double>::infinity();
  // A 1 followed by 400 zeros, far above the largest double.
  const std::string digits400 = "1" + std::string(400, '0') + "\n";
  struct Case {
    std::string reply;
    double expected;
  };
  for (const Case& c : {Case{"1E400\n", inf}, Case{"-1E400\n", -inf}, Case{digits400, inf},
                        Case{"INF\n", inf}, Case{"1E-400\n", 0.0}}) {
    rec::pushReply(c.reply);
    double v = 5.0;
    EXPECT_EQ(viScanf(vi, "%lf", &v), VI_SUCCESS) << c.reply;
    EXPECT_EQ(v, c.expected) << c.reply;
  }
  // NaN never compares equal, so it is checked with std::isnan instead of in the table.
  rec::pushReply("NAN\n");
  double v = 5.0;
  EXPECT_EQ(viScanf(vi, "%lf", &v), VI_SUCCESS);
  EXPECT_TRUE(std::isnan(v));
}

TEST_F(Formatted, NumericReads) {
  struct Case {
    const char* reply;
    double expected;
  };
  // Leading spaces are skipped, a reply without a newline still converts, and "-0.001,extra" stops
  // at the comma.
  for (const Case& c : {Case{"-12.5\n", -12.5}, Case{"+1.000000E+03\n", 1000.0}, Case{"  7\n", 7.0},
                        Case{"9.91E37", 9.91e37}, Case{"-0.001,extra", -0.001}}) {
    rec::pushReply(c.reply);
    double v = 0;
    EXPECT_EQ(viScanf(vi, "%lf", &v), VI_SUCCESS) << c.reply;
    EXPECT_DOUBLE_EQ(v, c.expected) << c.reply;
  }
  rec::pushReply("42\n");
  int i = 0;
  EXPECT_EQ(viScanf(vi, "%d", &i), VI_SUCCESS);
  EXPECT_EQ(i, 42);
  rec::pushReply("-77\n");
  long l = 0;
  EXPECT_EQ(viScanf(vi, "%ld", &l), VI_SUCCESS);
  EXPECT_EQ(l, -77);
  rec::pushReply("2.5e-3\n");
  double e = 0;
  EXPECT_EQ(viScanf(vi, "%le", &e), VI_SUCCESS);
  EXPECT_DOUBLE_EQ(e, 2.5e-3);
  rec::pushReply("0.5\n");
  float f = 0;
  EXPECT_EQ(viScanf(vi, "%f", &f), VI_SUCCESS);
  EXPECT_FLOAT_EQ(f, 0.5f);
}

TEST_F(Formatted, GarbageForANumberIsAnError) {
  // An empty reply, a bare newline, a doubled sign and a word before the number all fail, and v
  // stays 123.0.
  for (const char* reply : {"garbage\n", "\n", "", "--1", "abc 1.0"}) {
    rec::pushReply(reply);
    double v = 123.0;
    EXPECT_EQ(viScanf(vi, "%lf", &v), VI_ERROR_INV_FMT) << reply;
    EXPECT_DOUBLE_EQ(v, 123.0);
  }
  rec::pushReply("x");
  int i = 5;
  EXPECT_EQ(viScanf(vi, "%d", &i), VI_ERROR_INV_FMT);
  EXPECT_EQ(i, 5);
}

TEST_F(Formatted, TwoNumbersSeparatedByAComma) {
  rec::pushReply("1.25,-30.5\n");
  double a = 0, b = 0;
  EXPECT_EQ(viScanf(vi, "%lf,%lf", &a, &b), VI_SUCCESS);
  EXPECT_DOUBLE_EQ(a, 1.25);
  EXPECT_DOUBLE_EQ(b, -30.5);
  rec::pushReply("1.25\n");
  // With the comma and the second number missing, the whole call fails.
  EXPECT_EQ(viScanf(vi, "%lf,%lf", &a, &b), VI_ERROR_INV_FMT);
}

TEST_F(Formatted, LeadingWordThenNumber) {
  rec::pushReply("LEVEL -10.5\n");
  char word[50];
  double v = 0;
  // %49s stops at the space, so the word and the number are taken in one call.
  EXPECT_EQ(viScanf(vi, "%49s%lf", word, &v), VI_SUCCESS);
  EXPECT_STREQ(word, "LEVEL");
  EXPECT_DOUBLE_EQ(v, -10.5);
}

TEST_F(Formatted, PlainPercentSIsRefusedInReads) {
  rec::pushReply("word\n");
  char buf[8] = "keep";
  // An unbounded %s could write past the buffer, so it is refused and the buffer is left as it
  // was.
  EXPECT_EQ(viScanf(vi, "%s", buf), VI_ERROR_INV_FMT);
  EXPECT_STREQ(buf, "keep");
}

TEST_F(Formatted, PercentNcKeepsEveryByteAndIsBounded) {
  rec::pushReply("VANTRELL,KT9,123,1.0\n");
  char msg[101];
  // %100c takes up to 100 bytes, newline included, and adds a terminator, so msg needs 101 bytes.
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", msg), VI_SUCCESS);
  EXPECT_STREQ(msg, "VANTRELL,KT9,123,1.0\n");

  // A 200-byte reply into %100c: 100 bytes and the terminator, nothing beyond.
  rec::pushReply(std::string(200, 'A'));
  char big[102];
  // The '#' fill shows that byte 101 is never written.
  std::memset(big, '#', sizeof big);
  ASSERT_EQ(viScanf(vi, "%100c", big), VI_SUCCESS);
  EXPECT_EQ(std::strlen(big), 100u);
  EXPECT_EQ(big[100], '\0');
  EXPECT_EQ(big[101], '#');
  // The rest of that reply was dropped: the next read gets the next reply.
  rec::pushReply("next\n");
  char nxt[11];
  ASSERT_EQ(viScanf(vi, "%10c", nxt), VI_SUCCESS);
  EXPECT_STREQ(nxt, "next\n");
}

TEST_F(Formatted, BoundedStringForms) {
  rec::pushReply("\"RF_NSig\"\n");
  char reply[50];
  ASSERT_EQ(viScanf(vi, "%49s", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "\"RF_NSig\"");

  // %#s with a 50-byte buffer: at most 49 characters, count written back.
  rec::pushReply(std::string(120, 'z') + "\n");
  char buf[51];
  std::memset(buf, '#', sizeof buf);
  ViUInt32 size = 50;
  // %#s reads its limit from the ViUInt32 passed before the buffer. A limit of 50 leaves room for
  // 49 characters and the terminator, and 49 is written back as the count.
  ASSERT_EQ(viScanf(vi, "%#s", &size, buf), VI_SUCCESS);
  EXPECT_EQ(size, 49u);
  EXPECT_EQ(std::strlen(buf), 49u);
  EXPECT_EQ(buf[50], '#');

  // %Ns with a word longer than N: cut to N characters.
  rec::pushReply("ABCDEFGHIJ 5\n");
  char four[5];
  int n = 0;
  // After %4s takes "ABCD", the rest of the word, "EFGHIJ", is passed over, so %d reads the 5.
  ASSERT_EQ(viScanf(vi, "%4s%d", four, &n), VI_SUCCESS);
  EXPECT_STREQ(four, "ABCD");
  EXPECT_EQ(n, 5);
}

TEST_F(Formatted, LiteralTextMustMatch) {
  rec::pushReply("V=3.5\n");
  double v = 0;
  EXPECT_EQ(viScanf(vi, "V=%lf", &v), VI_SUCCESS);
  EXPECT_DOUBLE_EQ(v, 3.5);
  rec::pushReply("W=3.5\n");
  // The reply must start with the literal "V=", so "W=" fails the whole read.
  EXPECT_EQ(viScanf(vi, "V=%lf", &v), VI_ERROR_INV_FMT);
}

TEST_F(Formatted, QueryWritesThenReadsAndLogsBoth) {
  rec::pushReply("1\n");
  int opc = 0;
  ASSERT_EQ(viQueryf(vi, "SOUR:GPRF:GEN%d:STAT ON;*OPC?\n", "%d", 2, &opc), VI_SUCCESS);
  EXPECT_EQ(opc, 1);
  // The log holds the write as "W " followed by its bytes, and the read as "R".
  const std::vector<std::string> expected = {"W SOUR:GPRF:GEN2:STAT ON;*OPC?\n", "R"};
  EXPECT_EQ(rec::log(), expected);
}

TEST_F(Formatted, ReadWithoutReplyTimesOut) {
  double v = 0;
  // Both viScanf and the read half of viQueryf give VI_ERROR_TMO when no reply is queued.
  EXPECT_EQ(viScanf(vi, "%lf", &v), VI_ERROR_TMO);
  char msg[101];
  EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%100c", msg), VI_ERROR_TMO);
}

TEST_F(Formatted, NullDestinationsAreRefused) {
  // Queues a reply each time so the failure comes from the null destination and not from a
  // timeout.
  const auto refused = [this](const char* fmt, auto* nullDest) {
    rec::pushReply("12\n");
    EXPECT_EQ(viScanf(vi, fmt, nullDest), VI_ERROR_INV_FMT) << fmt;
  };
  refused("%lf", static_cast<double*>(nullptr));
  refused("%f", static_cast<float*>(nullptr));
  refused("%d", static_cast<int*>(nullptr));
  refused("%ld", static_cast<long*>(nullptr));
  refused("%hd", static_cast<short*>(nullptr));
  refused("%x", static_cast<int*>(nullptr));
  refused("%100c", static_cast<char*>(nullptr));
  refused("%9s", static_cast<char*>(nullptr));
  rec::pushReply("1.5\n");
  EXPECT_EQ(viQueryf(vi, "FREQ?\n", "%lf", static_cast<double*>(nullptr)), VI_ERROR_INV_FMT);
}

TEST_F(Formatted, BadFormatsAreRefused) {
  // A null format is refused for both writing and reading.
  EXPECT_EQ(viPrintf(vi, nullptr), VI_ERROR_INV_FMT);
  rec::pushReply("1\n");
  EXPECT_EQ(viScanf(vi, nullptr), VI_ERROR_INV_FMT);
  rec::pushReply("abc\n");
  char b[8];
  // A scanset is recognised but not supported, hence VI_ERROR_NSUP_FMT rather than
  // VI_ERROR_INV_FMT.
  EXPECT_EQ(viScanf(vi, "%[a-z]", b), VI_ERROR_NSUP_FMT);
}

}  // namespace
