// Analyzer settings: exact bytes per type group on the recording session, the
// legacy receivers' read-backs, the ACP operations and the USB analyzer's driver calls.
#include "tqdevlib/analyzer.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ops_recording.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/status.h"

using opstest::Lines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The fixture takes ses, log() and reply() from opstest::Recording, and every test below uses
// them.
class Ana : public opstest::Recording {};

// One table row holds the setter under test, a label for failure messages, the device type, the
// on/off flag and the exact writes the session must record. An empty expect means the type writes
// nothing but still returns 0.
struct FlagCase {
  int (*op)(int, int, int);
  const char* name;
  int type, flag;
  Lines expect;
};

TEST_F(Ana, SweepAndDisplay) {
  // Each row pairs a type with the command text of its group. Type 60 uses its own short commands,
  // and types such as 30 and 63 record nothing for the sweep.
  const FlagCase cases[] = {
      {tqAna_SetSweep, "sweep", 31, 1, {"W INIT:CONT ON\n"}},
      {tqAna_SetSweep, "sweep", 58, 0, {"W INIT:CONT OFF\n"}},
      {tqAna_SetSweep, "sweep", 44, 0, {"W INIT:CONT OFF\n"}},
      {tqAna_SetSweep, "sweep", 60, 1, {"W SN\n"}},
      {tqAna_SetSweep, "sweep", 60, 0, {"W SI\n"}},
      {tqAna_SetSweep, "sweep", 30, 0, {}},
      {tqAna_SetSweep, "sweep", 63, 0, {}},
      {tqAna_SetDispl, "displ", 34, 1, {"W SYST:DISP:UPD ON\n"}},
      {tqAna_SetDispl, "displ", 57, 0, {"W SYST:DISP:UPD OFF\n"}},
      {tqAna_SetDispl, "displ", 58, 0, {}},
      {tqAna_SetDispl, "displ", 60, 0, {}},
      {tqAna_SetAcpRel, "acprel", 45, 1, {"W POW:ACH:MODE REL\n"}},
      {tqAna_SetAcpRel, "acprel", 58, 0, {"W POW:ACH:MODE ABS\n"}},
      {tqAna_SetAcpRel, "acprel", 60, 0, {}},
  };
  for (const auto& c : cases) {
    // Clearing the log before each row limits it to that row's traffic, so an empty expect really
    // shows that nothing was written.
    visa::rec::clearLog();
    EXPECT_EQ(c.op(ses, c.type, c.flag), 0);
    EXPECT_EQ(log(), c.expect) << c.name << " type " << c.type;
  }
}

// Same layout as FlagCase, except the setting is a double value.
struct ValCase {
  int (*op)(int, int, double);
  const char* name;
  int type;
  double v;
  Lines expect;
};

// The rows pin the number format of each group as well as its command. RLEV uses three decimals
// (-10.000), type 30 uses six (-20.000000), types 39 and 43 add a trailing H to frequencies, and
// the type 59 rows have no line feed. For RBW, VBW and sweep time, 0.0 on types 52, 45 and 60
// writes the automatic setting instead of a number. Type 59 writes 0.000000 as given, and type 35
// writes nothing for a zero sweep time but SW:T for 0.05.
TEST_F(Ana, ValueSettingsPerGroup) {
  const ValCase cases[] = {
      {tqAna_SetRefLv, "reflv", 31, -10.0, {"W DISP:WIND1:TRAC:Y:RLEV -10.000\n"}},
      {tqAna_SetRefLv, "reflv", 57, 5.5, {"W DISP:WIND1:TRAC:Y:RLEV 5.500\n"}},
      {tqAna_SetRefLv, "reflv", 58, 5.5, {"W DISP:TRAC:Y:RLEV 5.500\n"}},
      {tqAna_SetRefLv, "reflv", 60, -20.0, {"W RL -20.000\n"}},
      {tqAna_SetRefLv, "reflv", 30, -20.0, {"W LE:RE -20.000000\n"}},
      {tqAna_SetRefLv, "reflv", 32, -20.0, {}},
      {tqAna_SetRefLv, "reflv", 59, -20.0, {}},
      {tqAna_SetRbw, "rbw", 52, 0.0, {"W BAND:RES:AUTO ON\n"}},
      {tqAna_SetRbw, "rbw", 52, 3000.0, {"W BAND:RES 3000.0\n"}},
      {tqAna_SetRbw, "rbw", 60, 0.0, {"W BA\n"}},
      {tqAna_SetRbw, "rbw", 60, 1000.0, {"W RB 1000.0\n"}},
      {tqAna_SetRbw, "rbw", 30, 0.0, {}},
      {tqAna_SetRbw, "rbw", 35, 9000.0, {"W B:R 9000.000000\n"}},
      {tqAna_SetRbw, "rbw", 59, 0.0, {"W CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 0.000000"}},
      {tqAna_SetRbw, "rbw", 59, 1e5, {"W CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 100000.000000"}},
      {tqAna_SetRbw, "rbw", 32, 1e5, {}},
      {tqAna_SetVbw, "vbw", 45, 0.0, {"W BAND:VID:AUTO ON\n"}},
      {tqAna_SetVbw, "vbw", 45, 300.0, {"W BAND:VID 300.0\n"}},
      {tqAna_SetVbw, "vbw", 60, 0.0, {"W VA\n"}},
      {tqAna_SetVbw, "vbw", 60, 300.0, {"W VB 300.0\n"}},
      {tqAna_SetVbw, "vbw", 30, 300.0, {"W B:V 300.000000\n"}},
      {tqAna_SetVbw, "vbw", 35, 0.0, {}},
      {tqAna_SetVbw, "vbw", 59, 300.0, {}},
      {tqAna_SetSwt, "swt", 52, 0.0, {"W SWE:TIME:AUTO ON\n"}},
      {tqAna_SetSwt, "swt", 52, 0.05, {"W SWE:TIME 0.050000\n"}},
      {tqAna_SetSwt, "swt", 60, 0.0, {"W AS\n"}},
      {tqAna_SetSwt, "swt", 60, 0.05, {"W SW 0.050000\n"}},
      {tqAna_SetSwt, "swt", 35, 0.0, {}},
      {tqAna_SetSwt, "swt", 35, 0.05, {"W SW:T 0.050000\n"}},
      {tqAna_SetSwt, "swt", 59, 1.0, {}},
      {tqAna_SetSwt, "swt", 33, 1.0, {}},
      {tqAna_SetFrq, "frq", 40, 1e9, {"W FREQ:CENT 1000000000.0\n"}},
      {tqAna_SetFrq, "frq", 60, 1e9, {"W CF 1000000000.0\n"}},
      {tqAna_SetFrq, "frq", 35, 1e9, {"W F:C 1000000000.0\n"}},
      {tqAna_SetFrq, "frq", 39, 1e9, {"W FR 1000000000.0H\n"}},
      {tqAna_SetFrq, "frq", 43, 1e6, {"W FR 1000000.0H\n"}},
      {tqAna_SetFrq, "frq", 59, 1e6, {"W CONF:GPRF:MEAS:RFS:FREQ 1000000.000000"}},
      {tqAna_SetFrq, "frq", 63, 1e6, {}},
      {tqAna_SetSpn, "spn", 46, 0.0, {"W FREQ:SPAN 0.0\n"}},
      {tqAna_SetSpn, "spn", 46, 1e6, {"W FREQ:SPAN 1000000.0\n"}},
      {tqAna_SetSpn, "spn", 60, 0.0, {"W SP 0.0\n"}},
      {tqAna_SetSpn, "spn", 30, 0.0, {"W SP Z\n"}},
      {tqAna_SetSpn, "spn", 35, 2e6, {"W SP 2000000.0\n"}},
      {tqAna_SetSpn, "spn", 32, 0.0, {}},
      {tqAna_SetSpn, "spn", 59, 0.0, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    EXPECT_EQ(c.op(ses, c.type, c.v), 0);
    // The value is printed too, because one type appears in several rows with different values.
    EXPECT_EQ(log(), c.expect) << c.name << " type " << c.type << " value " << c.v;
  }
}

TEST_F(Ana, GetSwtQueriesWithoutLineFeed) {
  reply("0.01\n");
  double s = 0.0;
  EXPECT_EQ(tqAna_GetSwt(ses, 45, s), 0);
  EXPECT_DOUBLE_EQ(s, 0.01);
  reply("0.5\n");
  EXPECT_EQ(tqAna_GetSwt(ses, 60, s), 0);
  EXPECT_DOUBLE_EQ(s, 0.5);
  // The queries carry no line feed, unlike the setters, and each one is followed by a single read
  // whose reply is parsed into s.
  EXPECT_THAT(log(), ElementsAre("W SWE:TIME?", "R", "W SW?", "R"));
  visa::rec::clearLog();
  s = 7.0;
  // These types make no traffic, return 0 and leave s at 7.0.
  for (int t : {30, 32, 59, 63, 64, 69}) EXPECT_EQ(tqAna_GetSwt(ses, t, s), 0);
  EXPECT_EQ(s, 7.0);
  EXPECT_THAT(log(), IsEmpty());
}

// att and aut are passed by reference. attAfter is the value att must hold after the call, and it
// differs from att only when the type reads the setting back.
struct AttCase {
  int type, att, aut;
  std::string reply;  // read-back reply, empty: none expected
  Lines expect;
  int attAfter;
};

// Type 32 writes A 10, queries A? and stores the reply, so att goes from 10 to 12. Types 30 and 35
// write A 20 whether aut is 1 or 0, and types 39 and 61 record nothing on the session.
TEST_F(Ana, AttenuationPerGroup) {
  const AttCase cases[] = {
      {45, 10, 1, "", {"W INP:ATT:AUTO ON\n"}, 10},
      {45, 10, 0, "", {"W INP:ATT 10\n"}, 10},
      {60, 10, 1, "", {"W AA\n"}, 10},
      {60, 10, 0, "", {"W AT 10.000"}, 10},
      {32, 10, 0, "12\n", {"W A 10\n", "W A?\n", "R"}, 12},
      {43, 10, 1, "", {"W A:A ON\n"}, 10},
      {30, 20, 1, "", {"W A 20\n"}, 20},
      {35, 20, 0, "", {"W A 20\n"}, 20},
      {59, 15, 1, "", {"W CONF:GPRF:MEAS0:RFS:EATT 15.000000"}, 15},
      {39, 10, 0, "", {}, 10},
      {61, 10, 0, "", {}, 10},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    // The reply is queued before the call because the read-back consumes it during tqAna_SetAtten.
    if (!c.reply.empty()) reply(c.reply);
    int att = c.att, aut = c.aut;
    EXPECT_EQ(tqAna_SetAtten(ses, c.type, att, aut), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << "type " << c.type;
    EXPECT_EQ(att, c.attAfter) << c.type;
  }
}

TEST_F(Ana, LegacyReadBackOnlyAfterSuccessfulSetting) {
  // failOn makes the matching write fail with the given status. The log then holds only that
  // write: no query follows a failed setting, and the call returns the failure status.
  visa::rec::failOn("W A 10", visa::VI_ERROR_TMO);
  int att = 10, aut = 0;
  EXPECT_EQ(tqAna_SetAtten(ses, 36, att, aut), visa::VI_ERROR_TMO);
  EXPECT_THAT(log(), ElementsAre("W A 10\n"));
  visa::rec::clearLog();
  visa::rec::failOn("W B:I", visa::VI_ERROR_IO);
  int ibw = 9000;
  EXPECT_EQ(tqAna_SetIfBw(ses, 36, ibw), visa::VI_ERROR_IO);
  // A failed setting leaves ibw at the value passed in.
  EXPECT_EQ(ibw, 9000);
  EXPECT_THAT(log(), ElementsAre("W B:I 9000H\n"));
}

TEST_F(Ana, IfBandwidthReadsBackTheReceiversValue) {
  // Type 33 writes the bandwidth with an H suffix, queries B:I? and replaces ibw with the reply,
  // so 9000 becomes 10000.
  reply("10000\n");
  int ibw = 9000;
  EXPECT_EQ(tqAna_SetIfBw(ses, 33, ibw), 0);
  EXPECT_EQ(ibw, 10000);
  EXPECT_THAT(log(), ElementsAre("W B:I 9000H\n", "W B:I?\n", "R"));
  visa::rec::clearLog();
  // These types neither write nor read anything for the IF bandwidth, yet they return 0.
  for (int t : {39, 30, 45, 60}) EXPECT_EQ(tqAna_SetIfBw(ses, t, ibw), 0);
  EXPECT_THAT(log(), IsEmpty());
}

// The detector index selects the text by position: 0, 1 and 2 give A, P and Q for type 32, while
// types 33 and 41 spell index 1 as PEAK. Types 39 and 45 record nothing.
TEST_F(Ana, DetectorTextsByPosition) {
  struct Case { int type, det; Lines expect; };
  const Case cases[] = {
      {32, 0, {"W DET A\n"}},  {32, 1, {"W DET P\n"}},    {32, 2, {"W DET Q\n"}},
      {36, 1, {"W DET P\n"}},  {37, 1, {"W DET P\n"}},    {42, 1, {"W DET P\n"}},
      {33, 1, {"W DET PEAK\n"}}, {41, 1, {"W DET PEAK\n"}}, {43, 2, {"W DET Q\n"}},
      {39, 1, {}},             {45, 1, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    EXPECT_EQ(tqAna_SetDet(ses, c.type, c.det), 0);
    EXPECT_EQ(log(), c.expect) << c.type << " " << c.det;
  }
  visa::rec::clearLog();
  // Indices outside the table, 3 and -1, fail with VI_ERROR_INV_PARAMETER before anything is
  // written.
  EXPECT_EQ(tqAna_SetDet(ses, 32, 3), visa::VI_ERROR_INV_PARAMETER);
  EXPECT_EQ(tqAna_SetDet(ses, 33, -1), visa::VI_ERROR_INV_PARAMETER);
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(Ana, ChannelBandwidthAndSpacing) {
  // Both types are called, but only one write is expected, so type 60 records nothing here. Type
  // 50 sends all three settings joined by semicolons in a single command.
  EXPECT_EQ(tqAna_SetCbwSpc(ses, 50, 3.84e6, 5e6), 0);
  EXPECT_EQ(tqAna_SetCbwSpc(ses, 60, 3.84e6, 5e6), 0);
  EXPECT_THAT(log(), ElementsAre("W POW:ACH:BWID 3840000.0;POW:ACH:SPAC:CHAN 5000000.0;"
                                 "POW:ACH:BWID:ACH 3840000.0\n"));
}

TEST_F(Ana, GetNprSingleSweepAndThreeResults) {
  // The three comma-separated numbers fill a, b and c in order. The log shows the call switching
  // to single sweep, running one sweep with *WAI, clearing status before the query, and restoring
  // continuous sweep after the read.
  reply("-30.5,-40.25,-41\n");
  double a = 1, b = 1, c = 1;
  EXPECT_EQ(tqAna_GetNpr(ses, 44, a, b, c), 0);
  EXPECT_THAT(log(), ElementsAre("W INIT:CONT OFF\n", "W INIT;*WAI\n",
                                 "W *CLS;:CALC1:MARK1:FUNC:POW:RES? ACP\n", "R",
                                 "W INIT:CONT ON\n"));
  EXPECT_DOUBLE_EQ(a, -30.5);
  EXPECT_DOUBLE_EQ(b, -40.25);
  EXPECT_DOUBLE_EQ(c, -41.0);
}

// A result that no double holds fails the reading and is written nowhere.
TEST_F(Ana, NonFiniteSweepTimeAndAcpResultsFail) {
  // A 400-digit integer, 1 followed by 399 zeros, is as far out of double range as 1E400.
  const std::string digits400 = "1" + std::string(399, '0');
  for (const std::string& bad : {std::string("1E400"), digits400, std::string("NAN"), std::string("-INF")}) {
    reply(bad + "\n");
    double s = 0.25;
    EXPECT_EQ(tqAna_GetSwt(ses, 45, s), TQ_ERROR_NOT_FINITE) << bad.substr(0, 8);
    // On failure s keeps its previous value of 0.25.
    EXPECT_EQ(s, 0.25);
    double a = 1, b = 1, c = 1;
    reply("-30.5," + bad + ",-41\n");
    // Only nonzero is required here, because a bad value inside the list may fail with either the
    // finiteness code or a format code.
    EXPECT_NE(tqAna_GetNpr(ses, 44, a, b, c), 0) << bad.substr(0, 8);
    EXPECT_EQ(a, 1.0);
    // a stays at 1.0, so nothing from a partly bad reply is stored. b and c still come back 0.0,
    // since they are cleared whatever the outcome.
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);
  }
  double a = 1, b = 1, c = 1;
  // A bad value in the last position is caught too, and a stays untouched.
  reply("-30.5,-40.25,NAN\n");
  EXPECT_EQ(tqAna_GetNpr(ses, 44, a, b, c), TQ_ERROR_NOT_FINITE);
  EXPECT_EQ(a, 1.0);
}

// SCPI's stand-ins for "no result" as the sweep time or an ACP result fail likewise.
TEST_F(Ana, ScpiNoResultSweepTimeAndAcpResultsFail) {
  // The value is rejected with and without the exponent sign, and in its negative form.
  for (const std::string& bad : {std::string("9.91E37"), std::string("9.9E+37"), std::string("-9.9E37")}) {
    reply(bad + "\n");
    double s = 0.25;
    EXPECT_EQ(tqAna_GetSwt(ses, 45, s), TQ_ERROR_NOT_FINITE) << bad;
    EXPECT_EQ(s, 0.25);
    double a = 1, b = 1, c = 1;
    reply("-30.5," + bad + ",-41\n");
    EXPECT_EQ(tqAna_GetNpr(ses, 44, a, b, c), TQ_ERROR_NOT_FINITE) << bad;
    EXPECT_EQ(a, 1.0);
  }
}

TEST_F(Ana, GetNprOtherTypesOnlyClearTwoResults) {
  // These types make no session traffic for GetNpr and return 0, but they still clear b and c to
  // 0.0.
  for (int t : {31, 45, 60, 30}) {
    double a = 1, b = 1, c = 1;
    EXPECT_EQ(tqAna_GetNpr(ses, t, a, b, c), 0);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);
  }
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(Ana, GetNprFailureLeavesSingleSweepAndResults) {
  double a = 1, b = 1, c = 1;
  // With no reply queued the read times out. The log ends at that read, so continuous sweep is not
  // switched back on after a failure.
  EXPECT_EQ(tqAna_GetNpr(ses, 46, a, b, c), visa::VI_ERROR_TMO);  // no reply
  EXPECT_THAT(log(), ElementsAre("W INIT:CONT OFF\n", "W INIT;*WAI\n",
                                 "W *CLS;:CALC1:MARK1:FUNC:POW:RES? ACP\n", "R"));
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 0.0);
  // Garbage and an endless reply: no overrun, a format error, results untouched.
  reply("no numbers here\n");
  EXPECT_EQ(tqAna_GetNpr(ses, 46, a, b, c), visa::VI_ERROR_INV_FMT);
  EXPECT_EQ(a, 1.0);
  // A 5000-character reply of digits with no separator or line feed.
  reply(std::string(5000, '7'));
  EXPECT_EQ(tqAna_GetNpr(ses, 46, a, b, c), visa::VI_ERROR_INV_FMT);
  EXPECT_EQ(a, 1.0);
}

TEST_F(Ana, AcpConfigurationChainEndsWithLocal) {
  // For type 50 the log shows the full chain: detector, ACP selection and mode, automatic
  // attenuation and bandwidths, a 1 s sweep time, the record's Rlv as reference level, and finally
  // &GTL.
  DevRec d;
  d.Ses = ses;
  d.Typ = 50;
  d.Rlv = -5.0;
  d.Rsc = "TCPIP::10.0.0.1::INSTR";
  EXPECT_EQ(tqAna_SetAcpCfg(d), 0);
  EXPECT_THAT(log(), ElementsAre("W SENS:DET1:FUNC RMS\n", "W :CALC1:MARK1:FUNC:POW:SEL ACP\n",
                                 "W :SENS1:POW:ACH:ACP 1\n",
                                 "W :CALC1:MARK1:FUNC:POW:RES:PHZ OFF;*WAI\n",
                                 "W POW:ACH:MODE REL\n", "W INP:ATT:AUTO ON\n",
                                 "W BAND:RES:AUTO ON\n", "W BAND:VID:AUTO ON\n",
                                 "W SWE:TIME 1.000000\n", "W DISP:WIND1:TRAC:Y:RLEV -5.000\n",
                                 "W &GTL\n"));
  visa::rec::clearLog();
  // Failing the third write stops the chain there. The log holds the two earlier writes plus the
  // failed one, and the call returns the write's status.
  visa::rec::failOn("W :SENS1:POW", visa::VI_ERROR_IO);
  EXPECT_EQ(tqAna_SetAcpCfg(d), visa::VI_ERROR_IO);
  EXPECT_EQ(log().size(), 3u);
  visa::rec::clearLog();
  // These types run no ACP chain and return 0 without writing anything.
  for (int t : {45, 46, 48, 54, 58, 60}) {
    d.Typ = t;
    EXPECT_EQ(tqAna_SetAcpCfg(d), 0);
  }
  EXPECT_THAT(log(), IsEmpty());
}

// ---- the USB analyzers through their driver entry points ----

std::vector<std::string>& calls() {
  // A function-local static, so the driver functions below and the test read and write one shared
  // call list.
  static std::vector<std::string> c;
  return c;
}
void note(const std::string& s) { calls().push_back(s); }
// Formats doubles with three decimals so they compare as fixed text; for example, -12.0 becomes
// -12.000.
std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

// Each f* function has the signature of one driver entry point. It appends its name, the handle
// and its arguments to calls(), then returns 0.
TqDrvStatus fCSwp(TqDrvHandle h, std::int32_t single, std::int32_t r) {
  note("CSwp " + std::to_string(h) + " " + std::to_string(single) + " " + std::to_string(r));
  return 0;
}
TqDrvStatus fRLev(TqDrvHandle h, double v) { note("RLev " + std::to_string(h) + " " + num(v)); return 0; }
TqDrvStatus fCSwT(TqDrvHandle h, double v) { note("CSwT " + std::to_string(h) + " " + num(v)); return 0; }
// It also writes 0.25 through the pointer, and tqAna_GetSwt must pass that value on to its caller.
TqDrvStatus fGSwT(TqDrvHandle h, double* v) { note("GSwT " + std::to_string(h)); *v = 0.25; return 0; }
TqDrvStatus fFreq(TqDrvHandle h, std::int32_t m, double s, double c) {
  note("Freq " + std::to_string(h) + " " + std::to_string(m) + " " + num(s) + " " + num(c));
  return 0;
}

TEST_F(Ana, UsbAnalyzerDriverCalls) {
  // The entry-point pointers are globals. Saving them here and restoring them at the end hands
  // later tests their original values.
  const auto saved = std::make_tuple(pKaCSwp, pKaRLev, pKaCSwT, pKaGSwT, pKaFreq);
  pKaCSwp = fCSwp; pKaRLev = fRLev; pKaCSwT = fCSwT; pKaGSwT = fGSwT; pKaFreq = fFreq;
  calls().clear();
  double s = 0;
  // Types 61 and 62 go through the driver, not the session. SetSweep with 1 arrives as CSwp 0 and
  // with 0 as CSwp 1. SetFrq sends mode 2 with the value last, and SetSpn 0.0 sends mode 1.
  // SetAtten and SetRbw make no driver call, so nine operations give seven calls.
  EXPECT_EQ(tqAna_SetSweep(4, 61, 1), 0);
  EXPECT_EQ(tqAna_SetSweep(4, 62, 0), 0);
  EXPECT_EQ(tqAna_SetRefLv(4, 61, -12.0), 0);
  EXPECT_EQ(tqAna_SetSwt(4, 61, 0.0), 0);
  EXPECT_EQ(tqAna_GetSwt(4, 61, s), 0);
  EXPECT_EQ(tqAna_SetFrq(4, 61, 1234567.0), 0);
  EXPECT_EQ(tqAna_SetSpn(4, 62, 0.0), 0);
  int att = 10, aut = 0;
  EXPECT_EQ(tqAna_SetAtten(4, 61, att, aut), 0);
  EXPECT_EQ(tqAna_SetRbw(4, 61, 1000.0), 0);
  EXPECT_EQ(s, 0.25);
  EXPECT_THAT(calls(), ElementsAre("CSwp 4 0 0", "CSwp 4 1 0", "RLev 4 -12.000", "CSwT 4 0.000",
                                   "GSwT 4", "Freq 4 2 0.000 1234567.000",
                                   "Freq 4 1 0.000 0.000"));
  // The session log stays empty, because driver types send nothing over the session.
  EXPECT_THAT(log(), IsEmpty());
  // A null entry point makes the operation return kDrvNoEntry instead of calling through the
  // pointer.
  pKaCSwp = nullptr;
  EXPECT_EQ(tqAna_SetSweep(4, 61, 1), kDrvNoEntry);
  std::tie(pKaCSwp, pKaRLev, pKaCSwT, pKaGSwT, pKaFreq) = saved;
}

}  // namespace
