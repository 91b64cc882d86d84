// Generator operations: exact bytes per type group on the recording session, the
// range checks, the correction tables and the USB generator's driver calls.
#include "tqdevlib/generator.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ops_recording.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/status.h"

using opstest::Lines;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Each test gets a fresh recording session in ses, an empty log, an empty waits list and a clock
// at 0, so the expectations below see only that test's traffic.
class Gen : public opstest::Recording {};

// One case: the generator type, the on flag passed to tqGen_SetRfOn, and the exact recorded lines,
// where "W " marks a write and "R" a read.
struct OnCase {
  int type;
  int on;
  Lines expect;
};

// Types 0, 29, 45 and 70 still return 0 but send nothing. Type 1's commands carry no newline. Only
// type 2 asks *OPC? and reads, so only type 2 needs a queued acknowledgement.
TEST_F(Gen, SetRfOnSendsEachGroupsCommand) {
  const OnCase cases[] = {
      {3, 1, {"W :OUTP ON\n"}},
      {8, 1, {"W :OUTP ON\n"}},
      {24, 0, {"W :OUTP OFF\n"}},
      {7, 1, {"W OUTP1 ON\n"}},
      {27, 0, {"W OUTP1 OFF\n"}},
      {22, 1, {"W :OUTP2 ON\n"}},
      {25, 0, {"W :OUTP2 OFF\n"}},
      {9, 1, {"W LEV:ON\n"}},
      {11, 0, {"W LEV:OFF\n"}},
      {12, 1, {"W L:ON\n"}},
      {26, 1, {"W L:ON\n"}},
      {1, 1, {"W INIT:RFG"}},
      {1, 0, {"W ABORT:RFG"}},
      {2, 1, {"W SOUR:GPRF:STAT ON;*OPC?\n", "R"}},
      {0, 1, {}},
      {29, 1, {}},
      {45, 1, {}},
      {70, 1, {}},
  };
  // The log is cleared per case, so each comparison covers one call only.
  for (const auto& c : cases) {
    visa::rec::clearLog();
    // Replies are queued only for type 2. For any other type the reply would be left unread and
    // would feed a later case's read.
    if (c.type == 2) reply("1\n");
    EXPECT_EQ(tqGen_SetRfOn(ses, c.type, c.on), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << "type " << c.type << " on " << c.on;
  }
}

// One setting case: the type, the value sent, and the recorded lines.
struct ValCase {
  int type;
  double v;
  Lines expect;
};

// Most types print the level with two decimals and round it, so 5.126 is sent as 5.13. Types 31
// and 56 print six decimals with a dBm suffix. Type 46 sends the negated level as an attenuation,
// so -20.0 becomes 20.000000. Types 45 and 29 send nothing.
TEST_F(Gen, SetRfLvlQueriesCompletion) {
  const ValCase cases[] = {
      {3, -10.5, {"W POW -10.50;*OPC?\n", "R"}},
      {27, 5.126, {"W POW 5.13;*OPC?\n", "R"}},
      {22, -10.5, {"W SOUR2:POW -10.50;*OPC?\n", "R"}},
      {9, -10.5, {"W L -10.50;*OPC?\n", "R"}},
      {26, 0.0, {"W L 0.00;*OPC?\n", "R"}},
      {1, -10.5, {"W SOUR:RFG:LEV -10.50;*OPC?\n", "R"}},
      {2, -10.5, {"W SOUR:GPRF:GEN:RFS:LEV -10.50;*OPC?\n", "R"}},
      {31, -10.5, {"W SOUR:POW -10.500000dBm;*OPC?\n", "R"}},
      {56, 0.0, {"W SOUR:POW 0.000000dBm;*OPC?\n", "R"}},
      {46, -20.0, {"W SOUR:TG:ATT 20.000000;*OPC?\n", "R"}},
      {45, -10.0, {}},
      {29, -10.0, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    // An acknowledgement is queued for every case, including 45 and 29, which read nothing and log
    // nothing.
    reply("1\n");
    EXPECT_EQ(tqGen_SetRfLvl(ses, c.type, c.v), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << "type " << c.type;
  }
}

// An acknowledgement of 500 digits plus a newline still counts as a completed setting, both for
// the level and for the frequency.
TEST_F(Gen, SetRfLvlAcknowledgementIsBounded) {
  reply(std::string(500, '1') + "\n");
  EXPECT_EQ(tqGen_SetRfLvl(ses, 3, 1.0), 0);
  reply(std::string(500, '1') + "\n");
  EXPECT_EQ(tqGen_SetRfFrq(ses, 3, 1e6), 0);
}

// One read-back case: the reply served, the expected lines, and the value the call must store.
struct GetCase {
  int type;
  std::string reply;
  Lines expect;
  double value;
};

// Type 9 answers with a word before the number ("L -7.25"), and only the number is stored.
TEST_F(Gen, GetRfLvlReadsBack) {
  const GetCase cases[] = {
      {3, "-10.5\n", {"W POW?\n", "R"}, -10.5},
      {25, "3.25\n", {"W SOUR2:POW?\n", "R"}, 3.25},
      {9, "L -7.25\n", {"W L?\n", "R"}, -7.25},
      {1, "-1\n", {"W SOUR:RFG:LEV?\n", "R"}, -1.0},
      {2, "-2\n", {"W SOUR:GPRF:GEN:RFS:LEV?\n", "R"}, -2.0},
      {38, "-3\n", {"W SOUR:POW?\n", "R"}, -3.0},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    reply(c.reply);
    // v starts at 99 so that a call which returned 0 without storing would show up.
    double v = 99.0;
    EXPECT_EQ(tqGen_GetRfLvl(ses, c.type, v), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << c.type;
    EXPECT_DOUBLE_EQ(v, c.value) << c.type;
  }
}

TEST_F(Gen, GetRfLvlWithoutReadBackLeavesVariable) {
  double v = 42.0;
  EXPECT_EQ(tqGen_GetRfLvl(ses, 46, v), 0);
  EXPECT_EQ(v, 42.0);
  EXPECT_THAT(log(), IsEmpty());
}

// An unparsable reply gives a nonzero status. The second call has no queued reply, so the
// recording session's time-out status comes back unchanged.
TEST_F(Gen, GetRfLvlGarbageFails) {
  reply("garbage\n");
  double v = 1.0;
  EXPECT_NE(tqGen_GetRfLvl(ses, 3, v), 0);
  // No reply at all: the read times out.
  EXPECT_EQ(tqGen_GetRfLvl(ses, 3, v), visa::VI_ERROR_TMO);
}

// The read-backs of bad (as a level, as a legacy generator's worded level, as a
// frequency) fail with TQ_ERROR_NOT_FINITE and leave the caller's value; the range
// checks refuse it, also for the value 0 that an unconverted overflow would have
// matched and for the very number the instrument answers.
void expectNoValue(int ses, const std::string& bad) {
  // The check near the end proves that none of the failed read-backs wrote into v.
  double v = 99.0;
  // Types 3 and 1 answer with a bare number.
  for (const int type : {3, 1}) {
    visa::rec::pushReply(bad + "\n");
    EXPECT_EQ(tqGen_GetRfLvl(ses, type, v), TQ_ERROR_NOT_FINITE) << type;
  }
  // Type 9 is served the worded form, with the bad number after "LEV ".
  visa::rec::pushReply("LEV " + bad + "\n");
  EXPECT_EQ(tqGen_GetRfLvl(ses, 9, v), TQ_ERROR_NOT_FINITE);
  visa::rec::pushReply(bad + "\n");
  EXPECT_EQ(tqGen_GetRfFrq(ses, 3, v), TQ_ERROR_NOT_FINITE);
  EXPECT_EQ(v, 99.0);
  // The level check is tried at 0.0 and also at strtod's value of the bad text when that value is
  // finite. For "9.91E37" that is 9.91e37 itself. For "1E400" or the 400 digits strtod gives
  // infinity, and for "NAN" it gives NaN, so only 0.0 is tried for those.
  std::vector<double> sets{0.0};
  if (const double echo = std::strtod(bad.c_str(), nullptr); std::isfinite(echo)) sets.push_back(echo);
  for (const double set : sets) {
    // Each check needs two replies: the set command's *OPC? acknowledgement and then the bad
    // read-back. The check must return -1 either way.
    visa::rec::pushReply("1\n");
    visa::rec::pushReply(bad + "\n");
    EXPECT_EQ(tqGen_ChkLvl(ses, 3, set), -1) << set;
  }
  visa::rec::pushReply("1\n");
  visa::rec::pushReply(bad + "\n");
  EXPECT_EQ(tqGen_ChkFrq(ses, 3, 0.0), -1);
}

// Numbers that no double holds: an overflow, NAN, INF.
TEST_F(Gen, NonFiniteReadBacksFail) {
  // A 1 followed by 399 zeros is 10^399, far beyond the largest double of about 1.8e308.
  const std::string digits400 = "1" + std::string(399, '0');
  for (const std::string& bad : {std::string("1E400"), std::string("-1E400"), digits400,
                                 std::string("NAN"), std::string("INF")}) {
    // The trace is cut to 8 characters so that the 400-digit case keeps failure messages short.
    SCOPED_TRACE(bad.substr(0, 8));
    expectNoValue(ses, bad);
  }
}

// SCPI's stand-ins for "no result" (9.91E37 not a number, +-9.9E37 the infinities,
// in any notation). A number below them is a value.
TEST_F(Gen, ScpiNoResultReadBacksFail) {
  // Each spelling is run through every read-back and range check in expectNoValue.
  for (const char* bad : {"9.91E37", "9.91E+37", "9.9E37", "+9.9E+37", "-9.9E37", "-9.90E+037"}) {
    SCOPED_TRACE(bad);
    expectNoValue(ses, bad);
  }
  // The values just below that threshold still arrive: -12.5 and 1e30 are stored and return 0.
  double v = 99.0;
  reply("-12.5\n");
  EXPECT_EQ(tqGen_GetRfLvl(ses, 3, v), 0);
  EXPECT_EQ(v, -12.5);
  reply("1E30\n");
  EXPECT_EQ(tqGen_GetRfLvl(ses, 3, v), 0);
  EXPECT_EQ(v, 1e30);
}

// Types 3 and 20 print one decimal and ask *OPC?. Types 22, 9 and 1 ask nothing, so nothing is
// read. Type 1 prints six decimals, while type 2 prints six decimals and asks *OPC?. Types 46 and
// 0 send nothing.
TEST_F(Gen, SetRfFrqSendsHz) {
  const ValCase cases[] = {
      {3, 1234567.8, {"W FREQ 1234567.8;*OPC?\n", "R"}},
      {20, 1e9, {"W FREQ 1000000000.0;*OPC?\n", "R"}},
      {22, 1234567.8, {"W SOUR2:FREQ 1234567.8\n"}},
      {9, 1234567.8, {"W RF 1234567.8\n"}},
      {1, 1234567.8, {"W SOUR:RFG:FREQ 1234567.800000\n"}},
      {2, 1234567.8, {"W SOUR:GPRF:GEN:RFS:FREQ 1234567.800000;*OPC?\n", "R"}},
      {46, 1e6, {}},
      {0, 1e6, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    // The acknowledgement is queued even for cases with no *OPC?, where it is left unread.
    reply("1\n");
    EXPECT_EQ(tqGen_SetRfFrq(ses, c.type, c.v), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << "type " << c.type;
  }
}

// Type 13 answers "RF 12345", and the word before the number is skipped.
TEST_F(Gen, GetRfFrqReadsBack) {
  const GetCase cases[] = {
      {4, "1000000000\n", {"W FREQ?\n", "R"}, 1e9},
      {22, "2e9\n", {"W SOUR2:FREQ?\n", "R"}, 2e9},
      {13, "RF 12345\n", {"W RF?\n", "R"}, 12345.0},
      {1, "5\n", {"W SOUR:RFG:FREQ?\n", "R"}, 5.0},
      {2, "6\n", {"W SOUR:GPRF:GEN:RFS:FREQ?\n", "R"}, 6.0},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    reply(c.reply);
    double v = 0.0;
    EXPECT_EQ(tqGen_GetRfFrq(ses, c.type, v), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << c.type;
    EXPECT_DOUBLE_EQ(v, c.value) << c.type;
  }
}

// The back field holds the reply to the query that follows the setting. An empty text queues
// nothing, so that read times out.
struct ChkCase {
  const char* what;
  double value;
  const char* set;   // the setting command
  std::string back;  // reply to the read-back; empty: none (time-out)
  int expect;
};

// The check sets, reads back and compares whole decibels. -10.4 and -9.6 both round to -10, so
// they match. -10.6 rounds to -11 against -10, so they do not. A clipped 30 read back as 20 fails.
TEST_F(Gen, ChkLvlComparesWholeDecibels) {
  const ChkCase cases[] = {
      {"same", -10.4, "W POW -10.40;*OPC?\n", "-10.4\n", 0},
      {"clipped", 30.0, "W POW 30.00;*OPC?\n", "20\n", -1},
      {"rounds equal", -10.4, "W POW -10.40;*OPC?\n", "-9.6\n", 0},
      {"rounds apart", -10.6, "W POW -10.60;*OPC?\n", "-10.4\n", -1},
      {"no read-back reply", -10.0, "W POW -10.00;*OPC?\n", "", -1},
      {"garbage read-back", -10.0, "W POW -10.00;*OPC?\n", "xyz\n", -1},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    reply("1\n");
    // The acknowledgement is always queued first, so the read-back gets the second reply.
    if (!c.back.empty()) reply(c.back);
    EXPECT_EQ(tqGen_ChkLvl(ses, 3, c.value), c.expect) << c.what;
    // All four lines appear in every case, so a failed read-back still comes after the full set
    // and query.
    EXPECT_EQ(log(), (Lines{c.set, "R", "W POW?\n", "R"})) << c.what;
  }
}

// When the set write fails, the check returns -1 without sending the query.
TEST_F(Gen, ChkLvlSetFailureIsMinusOne) {
  visa::rec::failOn("W POW", visa::VI_ERROR_TMO);
  EXPECT_EQ(tqGen_ChkLvl(ses, 3, 0.0), -1);
  EXPECT_THAT(log(), ElementsAre("W POW 0.00;*OPC?\n"));
}

// 10e9 against a read-back of 9999000000 differs by 1 MHz, so the result is -1. A read-back of
// 10000000000.3 is the same whole hertz, so the result is 0.
TEST_F(Gen, ChkFrqComparesWholeHertz) {
  reply("1\n");
  reply("9999000000\n");
  EXPECT_EQ(tqGen_ChkFrq(ses, 3, 10e9), -1);
  reply("1\n");
  reply("10000000000.3\n");
  EXPECT_EQ(tqGen_ChkFrq(ses, 3, 10e9), 0);
  EXPECT_EQ(log(), (Lines{"W FREQ 10000000000.0;*OPC?\n", "R", "W FREQ?\n", "R",
                          "W FREQ 10000000000.0;*OPC?\n", "R", "W FREQ?\n", "R"}));
}

// Session 0 makes both checks return 0 and send nothing, even for 100 dBm and 1e12 Hz.
TEST_F(Gen, ChecksWithSessionZeroSendNothing) {
  EXPECT_EQ(tqGen_ChkLvl(0, 3, 100.0), 0);
  EXPECT_EQ(tqGen_ChkFrq(0, 3, 1e12), 0);
  EXPECT_THAT(log(), IsEmpty());
}

// Type 46 has no read-back, so the check passes when the set succeeds and returns -1 when the set
// write fails.
TEST_F(Gen, ChkLvlWithoutReadBackTrustsTheSetting) {
  reply("1\n");
  EXPECT_EQ(tqGen_ChkLvl(ses, 46, -20.0), 0);
  EXPECT_THAT(log(), ElementsAre("W SOUR:TG:ATT 20.000000;*OPC?\n", "R"));
  visa::rec::clearLog();
  visa::rec::failOn("W SOUR:TG:ATT", visa::VI_ERROR_IO);
  EXPECT_EQ(tqGen_ChkLvl(ses, 46, -20.0), -1);
}

// The three operations with the signature (session, type, on) share one table. tqGen_SetAtten
// takes a double and is checked afterwards.
TEST_F(Gen, IQModIFInputAndAttenuator) {
  struct Case {
    int (*op)(int, int, int);
    int type, on;
    Lines expect;
  };
  const Case cases[] = {
      {tqGen_SetIQMod, 5, 1, {"W IQ:STAT ON\n"}},
      {tqGen_SetIQMod, 14, 0, {"W IQ:OFF\n"}},
      {tqGen_SetIQMod, 15, 1, {"W :DM:IQ:STAT ON;:DM:IQ:PRAM OFF\n"}},
      {tqGen_SetIQMod, 22, 0, {"W :DM:IQ:STAT OFF;:DM:IQ:PRAM OFF\n"}},
      {tqGen_SetIQMod, 3, 1, {}},
      {tqGen_SetIFIOn, 19, 1, {"W INP:IF:STAT ON\n"}},
      {tqGen_SetIFIOn, 20, 1, {}},
      {tqGen_UCorSta, 3, 1, {"W CORR ON\n"}},
      {tqGen_UCorSta, 25, 0, {"W SOUR2:CORR OFF\n"}},
      {tqGen_UCorSta, 9, 1, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    EXPECT_EQ(c.op(ses, c.type, c.on), 0);
    EXPECT_EQ(log(), c.expect) << c.type;
  }
  visa::rec::clearLog();
  EXPECT_EQ(tqGen_SetAtten(ses, 19, 10.0), 0);
  EXPECT_EQ(tqGen_SetAtten(ses, 2, 3.456), 0);
  EXPECT_EQ(tqGen_SetAtten(ses, 3, 3.0), 0);
  // Type 3 sends no attenuation. Type 19 prints six decimals. Type 2 prints two, so 3.456 is sent
  // as 3.46.
  EXPECT_THAT(log(), ElementsAre("W OUTP1:ATT 10.000000\n", "W SOUR:GPRF:GEN:RFS:EATT 3.46\n"));
}

// The catalogue's quotes are dropped, and each comma-separated name is deleted once, in catalogue
// order.
TEST_F(Gen, UCorDelDeletesEachTableOnceInOrder) {
  reply("\"UCOR0,UCOR1,UCOR2\"\n");
  EXPECT_EQ(tqGen_UCorDel(ses, 3), 0);
  EXPECT_THAT(log(), ElementsAre("W CORR:CSET:CAT?\n", "R", "W :CORR:CSET:DEL 'UCOR0'\n",
                                 "W :CORR:CSET:DEL 'UCOR1'\n", "W :CORR:CSET:DEL 'UCOR2'\n"));
}

// Type 22 queries the SOUR2 catalogue but deletes with the same unprefixed command. A failed first
// delete neither stops the second nor changes the 0 result.
TEST_F(Gen, UCorDelSecondPathIgnoresDeleteFailures) {
  reply("UCOR0,UCOR1\n");
  visa::rec::failOn("W :CORR:CSET:DEL 'UCOR0'", visa::VI_ERROR_IO);
  EXPECT_EQ(tqGen_UCorDel(ses, 22), 0);
  EXPECT_THAT(log(), ElementsAre("W SOUR2:CORR:CSET:CAT?\n", "R", "W :CORR:CSET:DEL 'UCOR0'\n",
                                 "W :CORR:CSET:DEL 'UCOR1'\n"));
}

// When the catalogue query times out, its status is returned and no delete is sent. Type 9 has no
// tables, returns 0 and sends nothing.
TEST_F(Gen, UCorDelCatalogueFailureDeletesNothing) {
  EXPECT_EQ(tqGen_UCorDel(ses, 3), visa::VI_ERROR_TMO);
  EXPECT_THAT(log(), ElementsAre("W CORR:CSET:CAT?\n", "R"));
  visa::rec::clearLog();
  EXPECT_EQ(tqGen_UCorDel(ses, 9), 0);
  EXPECT_THAT(log(), IsEmpty());
}

// Forty "UCORn," entries make 240 characters, of which only the first 100 are used. writes() has
// no "W " prefix, and w[0] is the catalogue query. w[16] is entry 15, whose digit is 15 % 10 = 5.
TEST_F(Gen, UCorDelLongCatalogueStaysWithinItsHundredCharacters) {
  std::string cat;
  for (int i = 0; i < 40; ++i) cat += "UCOR" + std::to_string(i % 10) + ",";
  reply(cat + "\n");
  EXPECT_EQ(tqGen_UCorDel(ses, 3), 0);
  const auto w = visa::rec::writes();
  // Entries start every 6 characters: 0, 6, ... 96; the last is cut at 100.
  ASSERT_EQ(w.size(), 1u + 17u);
  EXPECT_EQ(w[1], ":CORR:CSET:DEL 'UCOR0'\n");
  EXPECT_EQ(w[16], ":CORR:CSET:DEL 'UCOR5'\n");
  EXPECT_EQ(w[17], ":CORR:CSET:DEL 'UCOR'\n");
}

// One point gives no separator. The frequency is printed in MHz with six decimals, and the level
// is negated, so 3.0 becomes -3.00dB. The table-select write has no newline.
TEST_F(Gen, UCorSetOnePointHasNoComma) {
  const double f[] = {1000.0};
  const double l[] = {3.0};
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f, l, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W SOUR1:CORR:CSET 'UCOR0'",
                                 "W SOUR1:CORR:CSET:DATA:FREQ 1000.000000MHz\n",
                                 "W SOUR1:CORR:CSET:DATA:POW -3.00dB\n"));
}

// Points are joined by ", ", and each level is negated, so -0.5 becomes 0.50dB.
TEST_F(Gen, UCorSetSecondPathLists) {
  const double f[] = {100.0, 200.5, 300.25};
  const double l[] = {1.0, 2.5, -0.5};
  EXPECT_EQ(tqGen_UCorSet(ses, 25, f, l, 3), 0);
  EXPECT_THAT(log(),
              ElementsAre("W SOUR2:CORR:CSET 'UCOR0'",
                          "W SOUR2:CORR:CSET:DATA:FREQ 100.000000MHz, 200.500000MHz, 300.250000MHz\n",
                          "W SOUR2:CORR:CSET:DATA:POW -1.00dB, -2.50dB, 0.50dB\n"));
}

// A failed frequency-list write is ignored: the result is 0 and all three writes happen. A failed
// first write is returned, and nothing after it is sent.
TEST_F(Gen, UCorSetListFailuresAreIgnoredFirstStepIsNot) {
  const double f[] = {1.0};
  const double l[] = {1.0};
  visa::rec::failOn("W SOUR1:CORR:CSET:DATA:FREQ", visa::VI_ERROR_IO);
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f, l, 1), 0);
  EXPECT_EQ(log().size(), 3u);
  visa::rec::clearLog();
  visa::rec::failOn("W SOUR1:CORR:CSET 'UCOR0'", visa::VI_ERROR_TMO);
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f, l, 1), visa::VI_ERROR_TMO);
  EXPECT_EQ(log().size(), 1u);
}

// A count of 0 or below, a null array or a count of 300 is refused with VI_ERROR_INV_PARAMETER
// before anything is sent.
TEST_F(Gen, UCorSetRefusesEmptyAndOversizedTables) {
  std::vector<double> f(300, 6000.123456), l(300, 1.0);
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f.data(), l.data(), 0), visa::VI_ERROR_INV_PARAMETER);
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f.data(), l.data(), -1), visa::VI_ERROR_INV_PARAMETER);
  EXPECT_EQ(tqGen_UCorSet(ses, 3, nullptr, l.data(), 1), visa::VI_ERROR_INV_PARAMETER);
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f.data(), l.data(), 300), visa::VI_ERROR_INV_PARAMETER);
  EXPECT_THAT(log(), IsEmpty());
  // About 190 points fit the 3200-character command text.
  EXPECT_EQ(tqGen_UCorSet(ses, 3, f.data(), l.data(), 190), 0);
  const auto w = visa::rec::writes();
  ASSERT_EQ(w.size(), 3u);
  // Each "6000.123456MHz, " point takes 16 characters. At 190 points the frequency line stays
  // within 3201 bytes including its newline.
  EXPECT_LE(w[1].size(), 3201u);
  EXPECT_TRUE(w[1].ends_with("MHz, 6000.123456MHz\n")) << w[1];
  EXPECT_TRUE(w[2].ends_with("dB, -1.00dB\n")) << w[2];
  // Types without correction tables: nothing, 0, whatever the count.
  visa::rec::clearLog();
  // For type 9 even a count of 0 returns 0, so the type is checked before the count.
  EXPECT_EQ(tqGen_UCorSet(ses, 9, f.data(), l.data(), 0), 0);
  EXPECT_THAT(log(), IsEmpty());
}

// ---- the USB generator through its driver entry points ----

std::vector<std::string>& calls() {
  // This log is shared by all driver fakes and is cleared in Kg28::SetUp.
  static std::vector<std::string> c;
  return c;
}
// note writes the name and then each argument after a space: floating-point values with three
// decimals, integers through long long.
template <class... A>
void note(const char* name, A... a) {
  std::string s = name;
  ((s += ' ', s += [](auto v) {
      char b[64];
      if constexpr (std::is_floating_point_v<decltype(v)>) std::snprintf(b, sizeof b, "%.3f", v);
      else std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
      return std::string(b);
    }(a)), ...);
  calls().push_back(s);
}

TqDrvStatus fRfOn(TqDrvHandle h, TqDrvBool on) { note("RfOn", h, on); return 0; }
TqDrvStatus fSLev(TqDrvHandle h, double v) { note("SLev", h, v); return 0; }
// The level getter reports -7.5 dBm. The frequency getter below reports 1e9 Hz.
TqDrvStatus fGLev(TqDrvHandle h, double* v) { note("GLev", h); *v = -7.5; return 0; }
TqDrvStatus fSFrq(TqDrvHandle h, double v) { note("SFrq", h, v); return 0; }
TqDrvStatus fGFrq(TqDrvHandle h, double* v) { note("GFrq", h); *v = 1e9; return 0; }
// The vector call returns -5, so the test can see the driver's status passed through unchanged.
TqDrvStatus fVect(TqDrvHandle h, TqDrvBool on) { note("Vect", h, on); return -5; }

// The fixture points the six global driver entries at the fakes and puts the saved originals back
// in TearDown, so later tests get the real entries again.
class Kg28 : public opstest::Recording {
 protected:
  void SetUp() override {
    opstest::Recording::SetUp();
    // The aggregate fills a to f in their declared order, which TearDown relies on when it puts
    // them back.
    saved_ = {pKgRfOn, pKgSLev, pKgGLev, pKgSFrq, pKgGFrq, pKgVect};
    pKgRfOn = fRfOn; pKgSLev = fSLev; pKgGLev = fGLev;
    pKgSFrq = fSFrq; pKgGFrq = fGFrq; pKgVect = fVect;
    calls().clear();
  }
  void TearDown() override {
    pKgRfOn = saved_.a; pKgSLev = saved_.b; pKgGLev = saved_.c;
    pKgSFrq = saved_.d; pKgGFrq = saved_.e; pKgVect = saved_.f;
    opstest::Recording::TearDown();
  }
  struct {
    TqKg28SetRFOutputState a; TqKg28SetRFLevel b; TqKg28GetRFLevel c;
    TqKg28SetCWFreq d; TqKg28GetCWFreq e; TqKg28SetVectorState f;
  } saved_{};
};

// Session number 9 becomes the driver handle. An on value of 5 reaches the driver as 1.
// Frequencies go down to whole 10 Hz, so 1234567.9 becomes 1234560. Nothing goes to the VISA log.
TEST_F(Kg28, DriverCallsWithTheirArguments) {
  double lv = 0, fq = 0;
  EXPECT_EQ(tqGen_SetRfOn(9, 28, 5), 0);
  EXPECT_EQ(tqGen_SetRfOn(9, 28, 0), 0);
  EXPECT_EQ(tqGen_SetRfLvl(9, 28, -12.5), 0);
  EXPECT_EQ(tqGen_GetRfLvl(9, 28, lv), 0);
  EXPECT_EQ(tqGen_SetRfFrq(9, 28, 1234567.9), 0);
  EXPECT_EQ(tqGen_SetRfFrq(9, 28, 1000000007.9), 0);
  EXPECT_EQ(tqGen_GetRfFrq(9, 28, fq), 0);
  EXPECT_EQ(tqGen_SetIQMod(9, 28, 1), -5);
  EXPECT_EQ(lv, -7.5);
  EXPECT_EQ(fq, 1e9);
  EXPECT_THAT(calls(), ElementsAre("RfOn 9 1", "RfOn 9 0", "SLev 9 -12.500", "GLev 9",
                                   "SFrq 9 1234560.000", "SFrq 9 1000000000.000", "GFrq 9",
                                   "Vect 9 1"));
  EXPECT_THAT(log(), IsEmpty());
}

// The getter reports -7.5. A set of -7.6 lands on the same whole decibel, but 0.0 does not. The
// 1e9 read-back matches 1e9 + 0.3 but not 1e9 + 3, so the comparison uses the requested value
// rather than the 10 Hz one sent.
TEST_F(Kg28, RangeChecksThroughTheDriver) {
  EXPECT_EQ(tqGen_ChkLvl(9, 28, -7.6), 0);
  EXPECT_EQ(tqGen_ChkLvl(9, 28, 0.0), -1);
  EXPECT_EQ(tqGen_ChkFrq(9, 28, 1e9 + 0.3), 0);
  EXPECT_EQ(tqGen_ChkFrq(9, 28, 1e9 + 3.0), -1);
}

TEST_F(Kg28, NonFiniteDriverReadBackFails) {
  // A lambda with no captures converts to the driver's plain function-pointer type.
  pKgGLev = [](TqDrvHandle, double* v) -> TqDrvStatus {
    *v = std::nan("");
    return 0;
  };
  double v = 3.0;
  EXPECT_EQ(tqGen_GetRfLvl(9, 28, v), TQ_ERROR_NOT_FINITE);
  EXPECT_EQ(v, 3.0);
  EXPECT_EQ(tqGen_ChkLvl(9, 28, 3.0), -1);
  // The stand-in for "no result" is no level through the driver either.
  pKgGLev = [](TqDrvHandle, double* level) -> TqDrvStatus {
    *level = 9.91e37;
    return 0;
  };
  EXPECT_EQ(tqGen_GetRfLvl(9, 28, v), TQ_ERROR_NOT_FINITE);
  EXPECT_EQ(v, 3.0);
}

// Frequencies reach the driver through floating point: 1.009 MHz times 10^6 is
// 1008999.99..., whose whole 10 Hz are 1009000 Hz, not 1008990.
TEST_F(Kg28, WholeTenHertzOfTheIntendedFrequency) {
  // 0.00003 MHz reaches the driver as 30 Hz, and 1234.56789 MHz as 1234567890 Hz.
  const double mhz[] = {1.009, 0.00003, 4.05, 1234.56789};
  for (double f : mhz) EXPECT_EQ(tqGen_SetRfFrq(9, 28, f * 1e6), 0);
  EXPECT_THAT(calls(), ElementsAre("SFrq 9 1009000.000", "SFrq 9 30.000", "SFrq 9 4050000.000",
                                   "SFrq 9 1234567890.000"));
}

// A null entry gives kDrvNoEntry, leaves the caller's value alone, and makes the level check
// return -1.
TEST_F(Kg28, MissingEntryPointIsAnErrorNotACrash) {
  pKgRfOn = nullptr;
  pKgGLev = nullptr;
  EXPECT_EQ(tqGen_SetRfOn(9, 28, 1), kDrvNoEntry);
  double v = 3.0;
  EXPECT_EQ(tqGen_GetRfLvl(9, 28, v), kDrvNoEntry);
  EXPECT_EQ(v, 3.0);
  EXPECT_EQ(tqGen_ChkLvl(9, 28, 3.0), -1);
}

}  // namespace
