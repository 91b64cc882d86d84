// The measurement state, the power reading and meter zeroing: exact bytes per type,
// the chains and ignored steps, the waits, the dBm formulas and the failed readings.
#include "tqdevlib/power.h"

#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ops_recording.h"
#include "tqdevlib/drvlib.h"

using opstest::Lines;
using opstest::waits;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each reading type whose level arrives as a number in a reply text, with the text
// around the level.
struct LevelReply {
  // The reading type whose reply carries the level.
  int type;
  std::string before, after;  // the level's text goes between them
  // A nonzero value here is queued with pushStb before the reply, matching the status bit that
  // type 60 (0x80) or type 65 (0x10) waits for.
  visa::ViUInt16 stb;         // served first where the reading polls the status byte
};
const LevelReply kLevelReplies[] = {
    {45, "", "\n", 0},       {41, "", "\n", 0},     {35, "MA 1,", "\n", 0},
    {59, "0,", "\n", 0},     {60, "1000000000,", "\n", 0x80},
    {63, "", "\n", 0},       {65, "", "\n", 0x10},  {66, "", "\n", 0},
    {67, "", "\n", 0},       {68, "", "\n", 0},
};

// Adds device and settings builders on top of the recording session.
class Pwr : public opstest::Recording {
 protected:
  // Only the session, type and Tgn fields are set. Tests that need Res, Pid or another session set
  // those themselves.
  DevRec an(int type, int tgn = 0) {
    DevRec d;
    d.Ses = ses;
    d.Typ = type;
    d.Tgn = tgn;
    return d;
  }
  // An Rbw of 0 shows up in the expected logs as automatic resolution bandwidth.
  KaSet ka(int fast = 1) {
    KaSet k;
    k.Rlv = -10.0;
    k.Rbw = 0.0;
    k.Vbw = 3000.0;
    k.Swt = 0.01;
    k.Fst = fast;
    return k;
  }
  // kr is default-constructed. Only the legacy-receiver test assigns it.
  KrSet kr;
  // One reading of c's type whose reply holds level in the place of the level.
  int readLevel(const LevelReply& c, const std::string& level, double& dBm) {
    if (c.stb) visa::rec::pushStb(c.stb);
    reply(c.before + level + c.after);
    // A wait of 0 keeps the waits list out of these readings, and the fixed 1e9 frequency keeps
    // each reply in a known format.
    return tqAna_GetPower(ses, c.type, 1e9, dBm, 0, 1, 0.01, 1);
  }
};

// ---- fixed-frequency state ----

struct StateCase {
  int type, tgn, fast;
  Lines expect;
};

// Type 46 with Tgn 1 writes "INST NAN" without *OPC?. Type 0 with Tgn 1 writes only "INST SAN",
// and with Tgn 0 nothing. Type 44 with fast 0 appends two trailing commands. Types 5, 59 and 70
// send nothing.
TEST_F(Pwr, SetFreCfgAnalyzersAndReceivers) {
  const StateCase cases[] = {
      {45, 0, 1, {"W INST SAN;*OPC?\n", "W DET RMS\n", "W UNIT:POW DBM\n",
                  "W DISP:WIND1:TRAC:Y:RLEV -10.000\n", "W FREQ:SPAN 0.0\n", "W BAND:RES:AUTO ON\n",
                  "W BAND:VID 3000.0\n", "W SWE:TIME 0.010000\n"}},
      {46, 1, 1, {"W INST NAN\n", "W DET RMS\n", "W UNIT:POW DBM\n",
                  "W DISP:WIND1:TRAC:Y:RLEV -10.000\n", "W FREQ:SPAN 0.0\n", "W BAND:RES:AUTO ON\n",
                  "W BAND:VID 3000.0\n", "W SWE:TIME 0.010000\n"}},
      {58, 1, 1, {"W INST SAN;*OPC?\n", "W INST NET\n", "W DET RMS\n", "W UNIT:POW DBM\n",
                  "W DISP:TRAC:Y:RLEV -10.000\n", "W FREQ:SPAN 0.0\n", "W BAND:RES:AUTO ON\n",
                  "W BAND:VID 3000.0\n", "W SWE:TIME 0.010000\n"}},
      {60, 0, 1, {"W AUNITS DBM\n", "W RL -10.000\n", "W SP 0.0\n", "W BA\n", "W VB 3000.0\n",
                  "W SW 0.010000\n"}},
      {30, 0, 1, {"W DET RMS\n", "W UNIT:POW DBM\n", "W LE:RE -10.000000\n", "W SP Z\n",
                  "W B:V 3000.000000\n", "W SW:T 0.010000\n"}},
      {44, 0, 0, {"W DET RMS\n", "W UNIT:POW DBM\n", "W DISP:WIND1:TRAC:Y:RLEV -10.000\n",
                  "W FREQ:SPAN 0.0\n", "W BAND:RES:AUTO ON\n", "W BAND:VID 3000.0\n",
                  "W SWE:TIME 0.010000\n", "W INP:GAIN:STAT ON\n", "W DET SAMP\n"}},
      {54, 0, 0, {"W INST SAN;*OPC?\n", "W DET RMS\n", "W UNIT:POW DBM\n",
                  "W DISP:WIND1:TRAC:Y:RLEV -10.000\n", "W FREQ:SPAN 0.0\n", "W BAND:RES:AUTO ON\n",
                  "W BAND:VID 3000.0\n", "W SWE:TIME 0.010000\n"}},
      {63, 0, 1, {"W SENS:AVER:COUN:AUTO OFF\n", "W SENS:RANG:AUTO ON\n", "W INIT:CONT OFF\n"}},
      {65, 0, 1, {"W :TRG:SOUR EXT\n", "W :SENS1:FUNC:OFF:ALL1\n", "W :SENS1 \"POW:REFL\"\n",
                  "W :UNIT1:POW:REFL RL;*WAI\n"}},
      {66, 0, 1, {"W INP:NSEL 1\n", "W AMPL:RANG:AUTO ON\n", "W CALC:FILT:AUTO ON\n",
                  "W AMPL:ATT 0.0\n", "W POW:UNIT DBM\n", "W AMPL:UNIT DBM\n"}},
      {67, 0, 1, {"W C1, W8, N1, Q3, U1, KF1, X3\n"}},
      {69, 0, 1, {"W C1, W8, N1, Q3, U1, KF1, X3\n"}},
      {68, 0, 1, {"W C1, N1, Q3, U1, KF1, X3\n"}},
      {0, 1, 1, {"W INST SAN\n"}},
      {0, 0, 1, {}},
      {5, 1, 1, {}},
      {59, 1, 1, {}},
      {70, 1, 1, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    // Every case returns 0, including the types that send nothing.
    EXPECT_EQ(tqAna_SetFreCfg(an(c.type, c.tgn), ka(c.fast), kr), 0) << c.type;
    EXPECT_EQ(log(), c.expect) << "type " << c.type;
  }
}

// The failed reference-level write ends the common chain, but the two trailing commands of fast 0
// still go out, and the failure's status is returned.
TEST_F(Pwr, SetFreCfgSlowCommandsFollowEvenAFailure) {
  visa::rec::failOn("W DISP:WIND1", visa::VI_ERROR_TMO);
  EXPECT_EQ(tqAna_SetFreCfg(an(44), ka(0), kr), visa::VI_ERROR_TMO);
  EXPECT_THAT(log(), ElementsAre("W DET RMS\n", "W UNIT:POW DBM\n", "W DISP:WIND1:TRAC:Y:RLEV -10.000\n",
                                 "W INP:GAIN:STAT ON\n", "W DET SAMP\n"));
}

// The two failing INST writes of type 31 with Tgn 1 are not checked: all 9 writes happen and the
// result is 0. A failing detector write is returned at once.
TEST_F(Pwr, SetFreCfgFirstStepsAreNotTestedTheUnitStepIs) {
  visa::rec::failOn("W INST", visa::VI_ERROR_IO, 2);
  EXPECT_EQ(tqAna_SetFreCfg(an(31, 1), ka(), kr), 0);
  EXPECT_EQ(log().size(), 9u);
  visa::rec::clearLog();
  visa::rec::failOn("W DET RMS", visa::VI_ERROR_IO);
  EXPECT_EQ(tqAna_SetFreCfg(an(47), ka(), kr), visa::VI_ERROR_IO);
  EXPECT_THAT(log(), ElementsAre("W DET RMS\n"));
}

// With manual attenuation the receiver reads back both attenuation and IF bandwidth. The replies
// 12 and 10000 are stored into kr.Att and kr.Ibw.
TEST_F(Pwr, SetFreCfgLegacyReceiverWritesReadBacksIntoKr) {
  kr = {10, 9000, 1, 0, 1};
  reply("12\n");
  reply("10000\n");
  EXPECT_EQ(tqAna_SetFreCfg(an(36), ka(), kr), 0);
  EXPECT_THAT(log(), ElementsAre("W H OF\n", "W A 10\n", "W A?\n", "R", "W B:I 9000H\n", "W B:I?\n",
                                 "R", "W SPE 25,ON\n", "W DET P\n"));
  EXPECT_EQ(kr.Att, 12);
  EXPECT_EQ(kr.Ibw, 10000);

  visa::rec::clearLog();
  // With automatic attenuation there is no "A?" query, so only the bandwidth reply is needed.
  kr = {10, 9000, 1, 1, 0};  // automatic attenuation, dBuV
  reply("9000\n");
  EXPECT_EQ(tqAna_SetFreCfg(an(33), ka(), kr), 0);
  EXPECT_THAT(log(), ElementsAre("W H OF\n", "W A:A ON\n", "W B:I 9000H\n", "W B:I?\n", "R",
                                 "W SPE 20,OFF\n", "W DET PEAK\n"));

  visa::rec::clearLog();
  // Type 39 sends only the first command and the speed setting.
  EXPECT_EQ(tqAna_SetFreCfg(an(39), ka(), kr), 0);
  EXPECT_THAT(log(), ElementsAre("W H OF\n", "W SPE 20,OFF\n"));
}

// ---- driver fakes: every call noted with its arguments ----

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}
std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}
void note(std::string s) { calls().push_back(std::move(s)); }
std::string h(TqDrvHandle v) { return std::to_string(v); }

std::vector<double> g_sweep;
// INT32_MIN marks that kaData should report the number of values actually in g_sweep.
constexpr std::int32_t kOwnCount = INT32_MIN;
std::int32_t g_count = kOwnCount;  // count reported, or the values' own count
// 1 mW, which the power-sensor test converts to 0 dBm.
double g_watts = 0.001;

TqDrvStatus kaRLev(TqDrvHandle v, double l) { note("RLev " + h(v) + " " + num(l)); return 0; }
TqDrvStatus kaFreq(TqDrvHandle v, std::int32_t m, double s, double c) {
  note("Freq " + h(v) + " " + std::to_string(m) + " " + num(s) + " " + num(c));
  return 0;
}
// The sweep-time and bandwidth fakes return -3 and -4. The USB-analyzer test still expects 0, so
// these statuses are ignored.
TqDrvStatus kaCSwT(TqDrvHandle v, double t) { note("CSwT " + h(v) + " " + num(t)); return -3; }
TqDrvStatus kaBwid(TqDrvHandle v, std::int32_t r, std::int32_t w) {
  note("Bwid " + h(v) + " " + std::to_string(r) + " " + std::to_string(w));
  return -4;
}
TqDrvStatus kaTrig(TqDrvHandle v) { note("Trig " + h(v)); return 0; }
TqDrvStatus kaData(TqDrvHandle v, double* a, std::int32_t* n) {
  note("Data " + h(v));
  // At most 250 values are copied, the size of the array the reader passes.
  const std::size_t k = std::min<std::size_t>(g_sweep.size(), 250);
  for (std::size_t i = 0; i < k; ++i) a[i] = g_sweep[i];
  *n = g_count != kOwnCount ? g_count : static_cast<std::int32_t>(g_sweep.size());
  return 0;
}
TqDrvStatus kmAver(TqDrvHandle v, std::int32_t c, std::int32_t r) {
  note("Aver " + h(v) + " " + std::to_string(c) + " " + std::to_string(r));
  return 0;
}
TqDrvStatus kmARng(TqDrvHandle v, std::int32_t c, TqDrvBool on) {
  note("ARng " + h(v) + " " + std::to_string(c) + " " + std::to_string(on));
  return 0;
}
TqDrvStatus kmFreq(TqDrvHandle v, std::int32_t c, double f) {
  note("KmFreq " + h(v) + " " + std::to_string(c) + " " + num(f));
  return 0;
}
TqDrvStatus kmMeas(TqDrvHandle v, std::int32_t c, std::uint32_t t, double* w) {
  note("Meas " + h(v) + " " + std::to_string(c) + " " + std::to_string(t));
  *w = g_watts;
  return 0;
}
// Zeroing returns 7, which tqMtr_SetZero must pass through.
TqDrvStatus kmZero(TqDrvHandle v) { note("Zero " + h(v)); return 7; }

class Drv : public Pwr {
 protected:
  // Besides swapping the eleven driver entries, SetUp resets the sweep data, count and watts so
  // that no test inherits another's fake values.
  void SetUp() override {
    Pwr::SetUp();
    saved_ = {pKaRLev, pKaFreq, pKaCSwT, pKaBwid, pKaTrig, pKaData, pKmAver, pKmARng, pKmFreq,
              pKmMeas, pKmZero};
    pKaRLev = kaRLev; pKaFreq = kaFreq; pKaCSwT = kaCSwT; pKaBwid = kaBwid; pKaTrig = kaTrig;
    pKaData = kaData; pKmAver = kmAver; pKmARng = kmARng; pKmFreq = kmFreq; pKmMeas = kmMeas;
    pKmZero = kmZero;
    calls().clear();
    g_sweep.clear();
    g_count = kOwnCount;
    g_watts = 0.001;
  }
  void TearDown() override {
    pKaRLev = saved_.a; pKaFreq = saved_.b; pKaCSwT = saved_.c; pKaBwid = saved_.d;
    pKaTrig = saved_.e; pKaData = saved_.f; pKmAver = saved_.g; pKmARng = saved_.i;
    pKmFreq = saved_.j; pKmMeas = saved_.k; pKmZero = saved_.l;
    Pwr::TearDown();
  }
  struct {
    TqKa61ConfRefLevel a; TqKa61ConfSpanCenterFrq b; TqKa61ConfSweepTime c;
    TqKa61ConfigureBandwidth d; TqKa61ActSendTrg e; TqKa61ReadCompleteSweepData f;
    TqKm64AvgConfigureAvgAuto g; TqKm64RangeSetAutoEnabled i;
    TqKm64ChanSetCorrectionFrequency j; TqKm64MeassReadMeasurement k; TqKm64ChansZero l;
  } saved_{};
};

// RbwI and VbwI reach the bandwidth call as indexes 3 and 5. The sweep-time call gets 0.000 even
// though Swt is 0.01. Span and centre are both 0 in mode 1.
TEST_F(Drv, SetFreCfgUsbAnalyzerIgnoresSweepTimeAndBandwidth) {
  KaSet k = ka();
  k.RbwI = 3;
  k.VbwI = 5;
  DevRec d = an(62);
  d.Ses = 11;
  EXPECT_EQ(tqAna_SetFreCfg(d, k, kr), 0);
  EXPECT_THAT(calls(), ElementsAre("RLev 11 -10.000", "Freq 11 1 0.000 0.000", "CSwT 11 0.000",
                                   "Bwid 11 3 5"));
}

// Averaging is always configured with Res 3. Only Pid 12 of those tried also turns on auto range;
// 22, 25, 35 and 112 make one call.
TEST_F(Drv, SetFreCfgPowerSensorAutoRangeByModel) {
  DevRec d = an(64);
  d.Ses = 12;
  d.Res = 3;
  d.Pid = 22;
  EXPECT_EQ(tqAna_SetFreCfg(d, ka(), kr), 0);
  EXPECT_THAT(calls(), ElementsAre("Aver 12 1 3"));
  calls().clear();
  d.Pid = 12;
  EXPECT_EQ(tqAna_SetFreCfg(d, ka(), kr), 0);
  EXPECT_THAT(calls(), ElementsAre("Aver 12 1 3", "ARng 12 1 1"));
  for (int pid : {25, 35, 112}) {
    calls().clear();
    d.Pid = pid;
    EXPECT_EQ(tqAna_SetFreCfg(d, ka(), kr), 0);
    EXPECT_EQ(calls().size(), 1u) << pid;
  }
}

// The signed samples are averaged, and the mean is squared over 50 ohms. For the mean 1.0: 1/50 W
// = 20 mW, which is 13.0103 dBm. For 0.5: 5 mW, which is 6.9897 dBm. A lone -1.0 gives the same as
// 1.0.
TEST_F(Drv, UsbAnalyzerMeanVoltageToDbm) {
  struct Case { std::vector<double> v; double dBm; };
  const Case cases[] = {
      {{0.5, 1.5}, 13.0103},
      {std::vector<double>(250, 0.5), 6.9897},
      {{-1.0}, 13.0103},
  };
  for (const auto& c : cases) {
    g_sweep = c.v;
    calls().clear();
    waits().clear();
    double dBm = 5.0;
    // The centre frequency reaches the driver as whole 10 Hz in mode 2. The single wait is 0.26 s
    // for a requested 0.2.
    EXPECT_EQ(tqAna_GetPower(13, 61, 1000000007.9, dBm, 0.2, 1, 0.0, 1), 0);
    EXPECT_THAT(dBm, DoubleNear(c.dBm, 1e-4));
    EXPECT_THAT(calls(), ElementsAre("Freq 13 2 0.000 1000000000.000", "Trig 13", "Data 13"));
    ASSERT_EQ(waits().size(), 1u);
    EXPECT_DOUBLE_EQ(waits()[0], 0.26);
  }
}

// No samples, samples averaging to zero, or a negative count all give TQ_ERROR_NO_LEVEL with dBm
// set to 0.0.
TEST_F(Drv, UsbAnalyzerWithoutLevelIsAnError) {
  double dBm = 5.0;
  g_sweep = {};
  EXPECT_EQ(tqAna_GetPower(13, 62, 1e6, dBm, 0, 1, 0, 1), TQ_ERROR_NO_LEVEL);
  EXPECT_EQ(dBm, 0.0);
  g_sweep = {1.0, -1.0};
  EXPECT_EQ(tqAna_GetPower(13, 62, 1e6, dBm, 0, 1, 0, 1), TQ_ERROR_NO_LEVEL);
  EXPECT_EQ(dBm, 0.0);
  g_sweep = {0.5, 1.5};
  g_count = -7;
  EXPECT_EQ(tqAna_GetPower(13, 62, 1e6, dBm, 0, 1, 0, 1), TQ_ERROR_NO_LEVEL);
  // A count above 250 is cut to the 250 values the array holds.
  g_sweep = std::vector<double>(250, 0.5);
  g_count = 100000;
  EXPECT_EQ(tqAna_GetPower(13, 62, 1e6, dBm, 0, 1, 0, 1), 0);
  EXPECT_THAT(dBm, DoubleNear(6.9897, 1e-4));
}

// The watts' magnitude is converted, so -1 mW gives 0 dBm, 2 mW gives 3.0103 and 1 nW gives -60.
// Zero watts is TQ_ERROR_NO_LEVEL. The measurement call gets channel 1 and 20000, and the wait is
// exactly the one requested.
TEST_F(Drv, PowerSensorWattsToDbm) {
  struct Case { double w; int st; double dBm; };
  const Case cases[] = {
      {0.001, 0, 0.0}, {-0.001, 0, 0.0}, {0.002, 0, 3.0103}, {1e-9, 0, -60.0},
      {0.0, TQ_ERROR_NO_LEVEL, 0.0},
  };
  for (const auto& c : cases) {
    g_watts = c.w;
    calls().clear();
    waits().clear();
    double dBm = 9.0;
    EXPECT_EQ(tqAna_GetPower(14, 64, 2.5e9, dBm, 0.1, 1, 0, 1), c.st) << c.w;
    EXPECT_THAT(dBm, DoubleNear(c.dBm, 1e-4)) << c.w;
    EXPECT_THAT(calls(), ElementsAre("KmFreq 14 1 2500000000.000", "Meas 14 1 20000"));
    EXPECT_THAT(waits(), ElementsAre(0.1));
  }
}

// The driver's status 7 is returned as is. A null zeroing or measurement entry gives kDrvNoEntry,
// and the failed reading leaves dBm at 0.0.
TEST_F(Drv, SensorZeroingAndMissingEntryPoint) {
  EXPECT_EQ(tqMtr_SetZero(15, 64), 7);
  EXPECT_THAT(calls(), ElementsAre("Zero 15"));
  pKmZero = nullptr;
  EXPECT_EQ(tqMtr_SetZero(15, 64), kDrvNoEntry);
  pKmMeas = nullptr;
  double dBm = 1.0;
  EXPECT_EQ(tqAna_GetPower(15, 64, 1e6, dBm, 0, 1, 0, 1), kDrvNoEntry);
  EXPECT_EQ(dBm, 0.0);
}

// ---- readings on the recording session ----

TEST_F(Pwr, ScpiAnalyzerFastMarkerAtSweepTime) {
  reply("-23.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 45, 1e9, dBm, 0.05, 1, 0.01, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W FREQ:CENT 1000000000.0;*WAI\n", "W INIT;*WAI\n",
                                 "W CALC:MARK:X 0.0100\n", "W CALC:MARK:Y?\n", "R"));
  EXPECT_EQ(dBm, -23.5);
  EXPECT_THAT(waits(), ElementsAre(0.05));
}

// With the sixth argument at 0 the peak marker is read. With the eighth at 0 the RMS summary is
// read.
TEST_F(Pwr, ScpiAnalyzerPeakAndRms) {
  reply("-1\n");
  reply("-2\n");
  double a = 0, b = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 31, 2e6, a, 0, 0, 0.5, 1), 0);
  EXPECT_EQ(tqAna_GetPower(ses, 58, 2e6, b, 0, 1, 0.5, 0), 0);
  EXPECT_THAT(log(), ElementsAre("W FREQ:CENT 2000000.0;*WAI\n", "W INIT;*WAI\n",
                                 "W CALC:MARK:MAX;Y?\n", "R", "W FREQ:CENT 2000000.0;*WAI\n",
                                 "W INIT;*WAI\n", "W CALC:MARK:FUNC:SUMM:RMS:RES?\n", "R"));
  EXPECT_EQ(a, -1.0);
  EXPECT_EQ(b, -2.0);
}

// A failed tuning write stops the reading before any wait and sets dBm to 0.0. So do garbage, no
// reply at all (a time-out) and a bare newline.
TEST_F(Pwr, ScpiAnalyzerFailuresAreNeverAZeroReading) {
  double dBm = 5;
  visa::rec::failOn("W FREQ:CENT", visa::VI_ERROR_TMO);
  EXPECT_EQ(tqAna_GetPower(ses, 45, 1e9, dBm, 0.05, 1, 0.01, 1), visa::VI_ERROR_TMO);
  EXPECT_THAT(log(), ElementsAre("W FREQ:CENT 1000000000.0;*WAI\n"));
  EXPECT_THAT(waits(), IsEmpty());
  EXPECT_EQ(dBm, 0.0);
  for (const char* bad : {"garbage\n", "", "\n"}) {
    if (*bad) reply(bad);
    dBm = 5;
    EXPECT_NE(tqAna_GetPower(ses, 45, 1e9, dBm, 0, 1, 0.01, 1), 0) << bad;
    EXPECT_EQ(dBm, 0.0);
  }
}

// The status byte is polled until bit 0x80 is set, here on the second read. Only then are PS and
// the level query sent.
TEST_F(Pwr, Ka60CompletesOnStatusByte) {
  visa::rec::pushStb(0);
  visa::rec::pushStb(0x80);
  reply("1000000000,-33.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 60, 1e9, dBm, 0.02, 1, 0, 1), 0);
  const Lines l = log();
  const Lines head(l.begin(), l.begin() + 7);
  EXPECT_THAT(head, ElementsAre("W CF 1000000000.0;*WAI\n", "W SI\n", "W OPR8\n", "W *CLS\n",
                                "W MLN ON\n", "W SI\n", "STB"));
  const Lines tail(l.end() - 4, l.end());
  EXPECT_THAT(tail, ElementsAre("STB", "W PS\n", "W MFL?", "R"));
  EXPECT_EQ(dBm, -33.5);
}

// With no status byte queued, the poll runs until the fake clock passes the time-out. Every clock
// read advances it by 1 ms, so the poll ends without PS.
TEST_F(Pwr, Ka60PollEndsAtTheTimeOut) {
  double dBm = 5;
  EXPECT_EQ(tqAna_GetPower(ses, 60, 1e9, dBm, 0, 1, 0, 1), visa::VI_ERROR_TMO);
  EXPECT_EQ(dBm, 0.0);
  for (const auto& line : log()) EXPECT_NE(line, "W PS\n");
  // A status-byte read that fails does not end the poll; the last status is kept.
  visa::rec::clearLog();
  // The first two status reads fail and are passed over. The third returns 0x80, and the reading
  // completes.
  visa::rec::failOn("STB", visa::VI_ERROR_IO, 2);
  visa::rec::pushStb(0x80);
  reply("1,-2\n");
  EXPECT_EQ(tqAna_GetPower(ses, 60, 1e9, dBm, 0, 1, 0, 1), 0);
  EXPECT_EQ(dBm, -2.0);
}

// A 1000-character reply with no number gives VI_ERROR_INV_FMT, not a level.
TEST_F(Pwr, Ka60GarbageLevelFails) {
  visa::rec::pushStb(0x80);
  reply(std::string(1000, 'x'));
  double dBm = 5;
  EXPECT_EQ(tqAna_GetPower(ses, 60, 1e9, dBm, 0, 1, 0, 1), visa::VI_ERROR_INV_FMT);
  EXPECT_EQ(dBm, 0.0);
}

// Type 39 still takes its 0.3 s wait after the failed tuning write, and then returns that write's
// status.
TEST_F(Pwr, LegacyReceiverWaitsEvenAfterAFailedTuning) {
  reply("-40.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 41, 1e6, dBm, 0.3, 1, 0, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W FR 1000000.000000;*WAI\n", "W LE?;*WAI\n", "R"));
  EXPECT_EQ(dBm, -40.5);
  visa::rec::clearLog();
  waits().clear();
  visa::rec::failOn("W FR", visa::VI_ERROR_IO);
  EXPECT_EQ(tqAna_GetPower(ses, 39, 1e6, dBm, 0.3, 1, 0, 1), visa::VI_ERROR_IO);
  EXPECT_THAT(log(), ElementsAre("W FR 1000000.000000;*WAI\n"));
  EXPECT_THAT(waits(), ElementsAre(0.3));
}

// The compact receiver's level is the number after the comma, so "LEVEL 12.5,-30.25" gives -30.25.
// A reply of 400 A's overruns the reply text and fails as well.
TEST_F(Pwr, CompactReceiverParsesWordNumberSeparatorLevel) {
  reply("LEVEL 12.5,-30.25\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 35, 1e6, dBm, 0.1, 1, 0, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W F:C 1000000.000000;*WAI\n", "W MA:PE;MA?;*WAI\n", "R"));
  EXPECT_EQ(dBm, -30.25);
  reply("nonsense\n");
  EXPECT_EQ(tqAna_GetPower(ses, 30, 1e6, dBm, 0.1, 1, 0, 1), visa::VI_ERROR_INV_FMT);
  EXPECT_EQ(dBm, 0.0);
  reply(std::string(400, 'A') + " 1,2\n");  // longer than the reply text
  EXPECT_NE(tqAna_GetPower(ses, 30, 1e6, dBm, 0.1, 1, 0, 1), 0);
  EXPECT_EQ(dBm, 0.0);
}

// Type 59's tuning command has no newline, and its reading takes no wait despite the 0.5 argument.
TEST_F(Pwr, Kt2AnalyzerParsesItsReply) {
  reply("0,-12.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 59, 1e9, dBm, 0.5, 1, 0, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W CONF:GPRF:MEAS:RFS:FREQ 1000000000.000000;*WAI",
                                 "W READ:GPRF:MEAS:POW:RMS:CURR?\n", "R"));
  EXPECT_EQ(dBm, -12.5);
  EXPECT_THAT(waits(), IsEmpty());
  reply("INV\n");
  EXPECT_EQ(tqAna_GetPower(ses, 59, 1e9, dBm, 0.5, 1, 0, 1), visa::VI_ERROR_INV_FMT);
  visa::rec::failOn("W CONF", visa::VI_ERROR_TMO);
  EXPECT_EQ(tqAna_GetPower(ses, 59, 1e9, dBm, 0.5, 1, 0, 1), visa::VI_ERROR_TMO);
  EXPECT_EQ(dBm, 0.0);
}

// A failed trigger write does not fail the reading. The wait is 0.03 s whatever the 9.0 argument.
// A missing reply times out, and a worded reply fails.
TEST_F(Pwr, Km63IgnoresItsCommandsButNotAMissingNumber) {
  reply("-5.5\n");
  double dBm = 0;
  visa::rec::failOn("W TRIG:IMM", visa::VI_ERROR_IO);
  EXPECT_EQ(tqAna_GetPower(ses, 63, 1e9, dBm, 9.0, 1, 0, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W FREQ 1000000000.000000\n", "W TRIG:IMM\n", "W READ1?\n", "R"));
  EXPECT_THAT(waits(), ElementsAre(0.03));
  EXPECT_EQ(dBm, -5.5);
  EXPECT_EQ(tqAna_GetPower(ses, 63, 1e9, dBm, 9.0, 1, 0, 1), visa::VI_ERROR_TMO);
  EXPECT_EQ(dBm, 0.0);
  reply("OVERLOAD\n");
  EXPECT_NE(tqAna_GetPower(ses, 63, 1e9, dBm, 9.0, 1, 0, 1), 0);
}

// Two status reads, with a 0.1 s wait after each one that lacks bit 0x10. The data query is sent
// after the read that shows it.
TEST_F(Pwr, Km65WaitsForMessageAvailable) {
  visa::rec::pushStb(0);
  visa::rec::pushStb(0x10);
  reply("-7.25\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 65, 1e9, dBm, 9.0, 1, 0, 1), 0);
  const Lines l = log();
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l.front(), "W :TRIG;*OPC?\n");
  const Lines tail(l.end() - 3, l.end());
  EXPECT_THAT(tail, ElementsAre("STB", "W :SENS1:DATA?\n", "R"));
  EXPECT_THAT(waits(), ElementsAre(0.1, 0.1));
  EXPECT_EQ(dBm, -7.25);
}

// All four setup writes fail, yet the result is 0. A failed trigger still goes on to polling and
// reading.
TEST_F(Pwr, Km65StatusesAreIgnored) {
  visa::rec::failOn("W :", visa::VI_ERROR_IO, 4);
  EXPECT_EQ(tqAna_SetFreCfg(an(65), ka(), kr), 0);
  EXPECT_EQ(log().size(), 4u);
  visa::rec::clearLog();
  visa::rec::failOn("W :TRIG", visa::VI_ERROR_IO);
  visa::rec::pushStb(0x10);
  reply("-3\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 65, 1e9, dBm, 0, 1, 0, 1), 0);
  EXPECT_EQ(dBm, -3.0);
  EXPECT_THAT(log(), ElementsAre("W :TRIG;*OPC?\n", "STB", "W :SENS1:DATA?\n", "R"));
}

// With the bit never set, the poll times out without asking for data, and it takes at most 1000
// waits.
TEST_F(Pwr, Km65PollEndsAtTheTimeOut) {
  double dBm = 5;
  EXPECT_EQ(tqAna_GetPower(ses, 65, 1e9, dBm, 0, 1, 0, 1), visa::VI_ERROR_TMO);
  EXPECT_EQ(dBm, 0.0);
  for (const auto& line : log()) EXPECT_NE(line, "W :SENS1:DATA?\n");
  EXPECT_LE(waits().size(), 1000u);
}

// The frequency is sent in MHz in exponent form, so 1e9 Hz becomes 1.000000e+03 MHZ. A failed
// measure write, or a reply of dashes, sets dBm to 0.0.
TEST_F(Pwr, Km66ReadsAfterMeasure) {
  reply("-20.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 66, 1e9, dBm, 0.2, 1, 0, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W INP:NSEL 1\n", "W SENS:CORR:FREF 1.000000e+03 MHZ\n",
                                 "W MEAS?\n", "R"));
  EXPECT_EQ(dBm, -20.5);
  visa::rec::failOn("W MEAS?", visa::VI_ERROR_IO);
  EXPECT_EQ(tqAna_GetPower(ses, 66, 1e9, dBm, 0.2, 1, 0, 1), visa::VI_ERROR_IO);
  reply("---\n");
  EXPECT_EQ(tqAna_GetPower(ses, 66, 1e9, dBm, 0.2, 1, 0, 1), visa::VI_ERROR_INV_FMT);
  EXPECT_EQ(dBm, 0.0);
}

// Type 68 appends ", ZM" to the tuning command. Each type takes its own wait after tuning.
TEST_F(Pwr, LegacyMetersTuneThenRead) {
  reply("-1.5\n");
  reply("-2.5\n");
  double a = 0, b = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 67, 1e9, a, 0.2, 1, 0, 1), 0);
  EXPECT_EQ(tqAna_GetPower(ses, 68, 1e9, b, 0.3, 1, 0, 1), 0);
  EXPECT_THAT(log(), ElementsAre("W DF 1000000000.000000\n", "R", "W DF 1000000000.000000, ZM\n", "R"));
  EXPECT_EQ(a, -1.5);
  EXPECT_EQ(b, -2.5);
  EXPECT_THAT(waits(), ElementsAre(0.2, 0.3));
  // KM67/KM69 skip the wait after a failed tuning, KM68 does not.
  waits().clear();
  // The tuning write fails twice. Type 69 returns without waiting, while type 68 still waits 0.3
  // s.
  visa::rec::failOn("W DF", visa::VI_ERROR_IO, 2);
  EXPECT_EQ(tqAna_GetPower(ses, 69, 1e9, a, 0.2, 1, 0, 1), visa::VI_ERROR_IO);
  EXPECT_EQ(tqAna_GetPower(ses, 68, 1e9, b, 0.3, 1, 0, 1), visa::VI_ERROR_IO);
  EXPECT_THAT(waits(), ElementsAre(0.3));
}

// Numbers that no double holds (an overflow, or the texts NAN and INF) in the place
// of each reading type's level: a failed reading with a nonzero status and 0.0 left,
// never a level of 0 dBm or NaN dBm reported as a success. (Where the reply is read
// into its 100-character text, 400 digits arrive cut, which fails as well.)
TEST_F(Pwr, NonFiniteLevelsAreFailedReadings) {
  const std::string digits400 = "1" + std::string(399, '0');
  for (const LevelReply& c : kLevelReplies) {
    for (const std::string& level : {std::string("1E400"), std::string("-1E400"), digits400,
                                     std::string("NAN"), std::string("INF"), std::string("-INF")}) {
      double dBm = 5;
      EXPECT_NE(readLevel(c, level, dBm), 0) << c.type << " " << level.substr(0, 8);
      EXPECT_EQ(dBm, 0.0) << c.type << " " << level.substr(0, 8);
    }
  }
  // The status names what was wrong with the number.
  reply("1E400\n");
  double dBm = 5;
  EXPECT_EQ(tqAna_GetPower(ses, 45, 1e9, dBm, 0, 1, 0.01, 1), TQ_ERROR_NOT_FINITE);
  reply("MA -12.5,NAN\n");
  EXPECT_EQ(tqAna_GetPower(ses, 35, 1e9, dBm, 0, 1, 0.01, 1), TQ_ERROR_NOT_FINITE);
}

// SCPI's stand-ins for "no result" (an overload, no measurement yet): 9.91E37 for
// not a number, +9.9E37 and -9.9E37 for the infinities, in any notation, in the
// place of each reading type's level: TQ_ERROR_NOT_FINITE and 0.0 left, never a
// level of 9.91E37 dBm. Numbers below them, however large, are levels.
TEST_F(Pwr, ScpiNoResultNumbersAreFailedReadings) {
  for (const LevelReply& c : kLevelReplies) {
    // 99.1e36 is 9.91E37 in other digits, and 1E38 is above it. Both fail.
    for (const char* level : {"9.91E37", "9.91E+37", "9.910000E+037", "+9.9E37", "9.9E+37", "-9.9E37",
                              "-9.90E+37", "99.1e36", "1E38"}) {
      double dBm = 5;
      EXPECT_EQ(readLevel(c, level, dBm), TQ_ERROR_NOT_FINITE) << c.type << " " << level;
      EXPECT_EQ(dBm, 0.0) << c.type << " " << level;
    }
    // -9.8E37 is still a level, so the refused magnitudes start between 9.8E37 and 9.9E37.
    for (const auto& [text, value] : {std::pair<const char*, double>{"-47.25", -47.25}, {"1E30", 1e30},
                                      {"-9.8E37", -9.8e37}}) {
      double dBm = 5;
      EXPECT_EQ(readLevel(c, text, dBm), 0) << c.type << " " << text;
      EXPECT_EQ(dBm, value) << c.type << " " << text;
    }
  }
}

TEST_F(Pwr, NonAnalyzerTypesReadNothing) {
  // Negative and out-of-table types such as -1 and 200 behave like the other non-analyzer types.
  for (int t : {0, 1, 5, 28, 29, 70, -1, 200}) {
    double dBm = 3;
    EXPECT_EQ(tqAna_GetPower(ses, t, 1e9, dBm, 1.0, 1, 0, 1), 0) << t;
    EXPECT_EQ(dBm, 0.0);
  }
  EXPECT_THAT(log(), IsEmpty());
  EXPECT_THAT(waits(), IsEmpty());
}

// ---- meter zeroing ----

TEST_F(Pwr, MeterZeroingPerType) {
  struct Case { int type; std::string reply; int st; Lines expect; std::vector<double> w; };
  const Case cases[] = {
      {63, "", 0, {"W CAL:ZERO:AUTO ONCE\n"}, {}},
      {65, "", 0, {}, {}},
      {66, "0\n", 0, {"W :INP:NSEL 1;:CORR:ZERO:INIT?\n", "R"}, {}},
      {66, "1\n", -1, {"W :INP:NSEL 1;:CORR:ZERO:INIT?\n", "R"}, {}},
      {66, "", visa::VI_ERROR_TMO, {"W :INP:NSEL 1;:CORR:ZERO:INIT?\n", "R"}, {}},
      {67, "", 0, {"W O1\n", "W N0, U1\n", "W G1\n"}, {6.0}},
      {69, "", 0, {"W O1\n", "W N0, U1\n", "W G1\n"}, {6.0}},
      {68, "", 0, {"W O1\n"}, {6.0}},
      {45, "", 0, {}, {}},
      {0, "", 0, {}, {}},
  };
  for (const auto& c : cases) {
    visa::rec::clearLog();
    waits().clear();
    if (!c.reply.empty()) reply(c.reply);
    EXPECT_EQ(tqMtr_SetZero(ses, c.type), c.st) << c.type;
    EXPECT_EQ(log(), c.expect) << c.type;
    EXPECT_EQ(waits(), c.w) << c.type;
  }
}

TEST_F(Pwr, MeterZeroingFailures) {
  visa::rec::failOn("W CAL:ZERO", visa::VI_ERROR_IO);
  EXPECT_EQ(tqMtr_SetZero(ses, 63), visa::VI_ERROR_IO);
  // Two failures of the first write hit both type 67 and type 68. Neither takes its 6 s wait.
  visa::rec::failOn("W O1", visa::VI_ERROR_TMO, 2);
  EXPECT_EQ(tqMtr_SetZero(ses, 67), visa::VI_ERROR_TMO);
  EXPECT_EQ(tqMtr_SetZero(ses, 68), visa::VI_ERROR_TMO);
  EXPECT_THAT(waits(), IsEmpty());
  // Type 69 fails on its second write, after its first write went out.
  visa::rec::failOn("W N0", visa::VI_ERROR_IO);
  EXPECT_EQ(tqMtr_SetZero(ses, 69), visa::VI_ERROR_IO);
  EXPECT_THAT(visa::rec::writes(), ::testing::Contains("O1\n"));
}

}  // namespace
