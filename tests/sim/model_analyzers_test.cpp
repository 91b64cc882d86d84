// Analyzer models: SCPI analyzers, compact and legacy receivers, KA60, KT2 as
// analyzer and the USB analyzers read what generator 1 puts through the DUT.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdio>
#include <string>

#include "case_name.h"
#include "sim/bench.h"
#include "sim/models.h"

namespace {

using sim::Bench;
using sim::Role;

// ask returns the first queued reply without its trailing line feed, or "" when nothing is queued.
// A reply that is really empty looks the same as no reply.
std::string ask(sim::Instrument& i, const std::string& cmd) {
  i.receive(cmd + "\n");
  std::string r;
  if (!i.nextReply(r)) return "";
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// std::stod throws on text that is not a number, such as the "" of a missing reply, and the test
// fails on the exception.
double num(const std::string& s) { return std::stod(s); }

class AnalyzerTest : public testing::Test {
 protected:
  // Every test starts with a band-pass DUT and generator 1 on at -10 dBm and 1030 MHz, unless the
  // test sets these again itself.
  void SetUp() override {
    bench.configure("dut bandpass f0=1000 bw=100 il=2 order=3");
    bench.setGen(Role::Gen1, {true, -10, 1030e6});
  }
  // This is the level the bench model predicts at 1030 MHz for -10 dBm in. The read-outs are
  // compared with it to within 0.0005.
  double expected() { return bench.expected(1030e6, -10); }
  Bench bench;
};

// Each SCPI analyzer gets the whole fixed-frequency sequence and reads the model.
class ScpiAnalyzer : public AnalyzerTest, public testing::WithParamInterface<int> {};

TEST_P(ScpiAnalyzer, SetsUpAndReadsTheModel) {
  const int t = GetParam();
  auto& a = bench.add("TCPIP::ANA::INSTR", t, Role::Analyzer);
  // Type 58 gets the RLEV form without WIND1, because the refusal table shows 58 rejecting the
  // WIND1 form.
  std::vector<std::string> seq = {"DET RMS", "UNIT:POW DBM",
                                  t == 58 ? "DISP:TRAC:Y:RLEV 0.000" : "DISP:WIND1:TRAC:Y:RLEV 0.000",
                                  "FREQ:SPAN 0.0", "BAND:RES 100000.0", "BAND:VID:AUTO ON", "SWE:TIME 0.020000",
                                  "INIT:CONT OFF", "INP:ATT:AUTO ON", "INP:ATT 10"};
  // These skips match the refusal table: 58 rejects the display update command, and 48 and 58
  // reject ROSC:SOUR.
  if (t != 58) seq.push_back("SYST:DISP:UPD OFF");
  if (t != 48 && t != 58) seq.push_back("ROSC:SOUR INT");
  // Each command in the sequence is a setting, so none may produce a reply.
  for (const auto& c : seq) EXPECT_EQ(ask(a, c), "") << t << " " << c;
  // Only the types with other modes select the spectrum mode.
  const bool hasModes = t == 31 || t == 34 || t == 38 || t == 40 || t == 45 || t == 54 || t == 58;
  // Even when INST SAN is refused, the *OPC? after ";" still runs and answers "1".
  EXPECT_EQ(ask(a, "INST SAN;*OPC?"), "1") << t;  // refused or not, "*OPC?" answers
  EXPECT_EQ(ask(a, "FREQ:CENT 1030000000.0;*WAI"), "");
  EXPECT_EQ(ask(a, "INIT;*WAI"), "");
  // The sweep time set in the sequence must read back unchanged.
  EXPECT_NEAR(num(ask(a, "SWE:TIME?")), 0.02, 1e-12);
  // The RMS summary, the marker at X 0.0200 and the marker at maximum must all give the same
  // predicted level.
  EXPECT_NEAR(num(ask(a, "CALC:MARK:FUNC:SUMM:RMS:RES?")), expected(), 0.0005);
  EXPECT_EQ(ask(a, "CALC:MARK:X 0.0200"), "");
  EXPECT_NEAR(num(ask(a, "CALC:MARK:Y?")), expected(), 0.0005);
  EXPECT_NEAR(num(ask(a, "CALC:MARK:MAX;Y?")), expected(), 0.0005);
  // The types without modes must refuse exactly INST SAN, which shows that every other command in
  // the sequence is accepted by all 19 types.
  const auto unknown = sim::unknownCommands(&a);
  const std::vector<std::string> refused = {"INST SAN"};
  EXPECT_EQ(unknown, hasModes ? std::vector<std::string>() : refused) << t;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ScpiAnalyzer,
                         testing::Values(31, 34, 38, 40, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58),
    [](const testing::TestParamInfo<int>& p) { return "type" + std::to_string(p.param); });

struct Refused {
  int type;
  const char* cmd;
};

// gtest uses this when it prints a parameter in a failure message.
void PrintTo(const Refused& c, std::ostream* os) { *os << "type " << c.type << " " << c.cmd; }

class ScpiAnalyzerRefuses : public AnalyzerTest, public testing::WithParamInterface<Refused> {};

TEST_P(ScpiAnalyzerRefuses, WhatItsTypeDoesNotKnow) {
  auto& a = bench.add("TCPIP::ANA::INSTR", GetParam().type, Role::Analyzer);
  ask(a, GetParam().cmd);
  // A single unknown command must leave exactly one entry in the list.
  EXPECT_EQ(sim::unknownCommands(&a).size(), 1u) << GetParam().type << " " << GetParam().cmd;
}

INSTANTIATE_TEST_SUITE_P(Table, ScpiAnalyzerRefuses,
                         testing::Values(Refused{58, "SYST:DISP:UPD OFF"}, Refused{58, "DISP:WIND1:TRAC:Y:RLEV 0.000"},
                                         Refused{48, "ROSC:SOUR EXT"}, Refused{58, "ROSC:SOUR EXT"},
                                         Refused{45, "INP:GAIN:STAT ON"}, Refused{46, "INST NET"},
                                         Refused{45, "INST NAN"}, Refused{45, "SOUR:POW -20.000000dBm"},
                                         Refused{31, "SOUR:TG:ATT 20.000000"}, Refused{45, "INIT:CONT MAYBE"}),
    tqtest::Printed());

// The analyzer is tuned 20 MHz away from the 1030 MHz carrier with a 10 kHz RBW, so it must read
// the bench floor exactly.
TEST_F(AnalyzerTest, MistunedAnalyzerSeesTheFloor) {
  auto& a = bench.add("TCPIP::ANA::INSTR", 45, Role::Analyzer);
  ask(a, "BAND:RES 10000.0");
  ask(a, "FREQ:CENT 1050000000.0");
  EXPECT_DOUBLE_EQ(num(ask(a, "CALC:MARK:FUNC:SUMM:RMS:RES?")), bench.floorDbm());
}

TEST_F(AnalyzerTest, TrackingGeneratorIsTheSourceInNetworkMode) {
  // Generator 1 is switched off, so in network mode the analyzer's tracking generator is the only
  // source.
  bench.setGen(Role::Gen1, {false, 0, 1e9});
  auto& a = bench.add("TCPIP::ANA::INSTR", 31, Role::Analyzer);
  ask(a, "INST NET");
  EXPECT_EQ(ask(a, "SOUR:POW -20.000000dBm;*OPC?"), "1");
  // The level is echoed with two decimals.
  EXPECT_EQ(ask(a, "SOUR:POW?"), "-20.00");
  ask(a, "FREQ:CENT 980000000.0;*WAI");
  EXPECT_NEAR(num(ask(a, "CALC:MARK:FUNC:SUMM:RMS:RES?")), bench.expected(980e6, -20), 0.0005);
  // Back in spectrum mode there is no tracking source, and generator 1 is still off, so only the
  // floor is left.
  ask(a, "INST SAN;*OPC?");
  EXPECT_DOUBLE_EQ(num(ask(a, "CALC:MARK:FUNC:SUMM:RMS:RES?")), bench.floorDbm());
  // type 46 sets its tracking generator as an attenuation
  auto& b46 = bench.add("TCPIP::ANA46::INSTR", 46, Role::Analyzer);
  // Type 46 enters its tracking mode with INST NAN; the refusal table shows it rejecting INST NET.
  ask(b46, "INST NAN");
  EXPECT_EQ(ask(b46, "SOUR:TG:ATT 15.000000;*OPC?"), "1");
  ask(b46, "FREQ:CENT 1000000000.0");
  // An attenuation of 15 gives -15 dBm into the DUT, which the model predicts at 1 GHz.
  EXPECT_NEAR(num(ask(b46, "CALC:MARK:Y?")), bench.expected(1e9, -15), 0.0005);
  // Type 46 has no SOUR:POW query, so no reply comes back.
  EXPECT_EQ(ask(b46, "SOUR:POW?"), "");
}

TEST_F(AnalyzerTest, AdjacentChannelPowerResult) {
  // A through DUT passes the -10 dBm carrier at 1 GHz straight to the analyzer.
  bench.configure("dut through");
  bench.setGen(Role::Gen1, {true, -10, 1e9});
  auto& a = bench.add("TCPIP::ANA::INSTR", 44, Role::Analyzer);
  for (const char* c : {"SENS:DET1:FUNC RMS", ":CALC1:MARK1:FUNC:POW:SEL ACP", ":SENS1:POW:ACH:ACP 1",
                        ":CALC1:MARK1:FUNC:POW:RES:PHZ OFF;*WAI", "POW:ACH:MODE REL",
                        "POW:ACH:BWID 3840000.0;POW:ACH:SPAC:CHAN 5000000.0;POW:ACH:BWID:ACH 3840000.0",
                        "FREQ:CENT 1000000000.0"})
    EXPECT_EQ(ask(a, c), "") << c;
  const std::string r = ask(a, "*CLS;:CALC1:MARK1:FUNC:POW:RES? ACP");
  double ch = 0, lo = 0, up = 0;
  char s1 = 0, s2 = 0;
  // Each %c swallows one separator character of any kind, and all 5 fields must be read.
  ASSERT_EQ(std::sscanf(r.c_str(), "%lf%c%lf%c%lf", &ch, &s1, &lo, &s2, &up), 5) << r;
  EXPECT_NEAR(ch, -10, 0.0005);
  // In relative mode the adjacent channels are given relative to the -10 dBm channel, so the floor
  // alone reads as floor - (-10) = floor + 10.
  EXPECT_NEAR(lo, bench.floorDbm() + 10, 0.0005);
  EXPECT_NEAR(up, bench.floorDbm() + 10, 0.0005);
  EXPECT_LT(r.size(), 128u);
  // gtest evaluates the streamed message only when the check fails, which is when the list has a
  // first element.
  EXPECT_TRUE(sim::unknownCommands(&a).empty()) << sim::unknownCommands(&a)[0];
}

TEST_F(AnalyzerTest, CompactReceiverAnswersMarkerWordNumberAndLevel) {
  for (int t : {30, 35}) {
    auto& a = bench.add("GPIB0::9::INSTR", t, Role::Analyzer);
    for (const char* c : {"TER E", "DET RMS", "UNIT:POW DBM", "LE:RE 0.000000", "SP Z", "B:R 100000.000000",
                          "B:V 300000.000000", "SW:T 0.010000", "A 10", "REFE I", "F:C 1030000000.000000;*WAI"})
      EXPECT_EQ(ask(a, c), "") << t << " " << c;
    const std::string r = ask(a, "MA:PE;MA?;*WAI");
    char word[16] = {};
    float f = 0;
    char sep = 0;
    double lvl = 0;
    // The reply is a word, a frequency, one separator and the level. %15s stops at whitespace and
    // fits word together with its terminator.
    ASSERT_EQ(std::sscanf(r.c_str(), "%15s%f%c%lf", word, &f, &sep, &lvl), 4) << r;
    EXPECT_NEAR(lvl, expected(), 0.0005) << t;
    EXPECT_TRUE(sim::unknownCommands(&a).empty()) << t;
  }
}

struct LegacyCase {
  int type;
  const char* spe;      // the type's "SPE" line in dBm
  const char* peakDet;  // the type's peak detector text
  bool full;            // knows attenuation, IF bandwidth and detector
};

void PrintTo(const LegacyCase& c, std::ostream* os) { *os << "type " << c.type; }

class LegacyReceiver : public AnalyzerTest, public testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyReceiver, ReadsBackItsOwnValues) {
  const auto& c = GetParam();
  auto& a = bench.add("GPIB0::9::INSTR", c.type, Role::Analyzer);
  EXPECT_EQ(ask(a, "H OF"), "");
  if (c.full) {
    // Attenuation is not stored as given: 15 reads back as 20, and 95 as 70.
    ask(a, "A 15");
    EXPECT_EQ(ask(a, "A?"), "20");
    ask(a, "A 95");
    EXPECT_EQ(ask(a, "A?"), "70");
    ask(a, "A:A ON");
    // The model reads "B:I 10000H" back as 120000, but "B:I 9000H" as 9000.
    ask(a, "B:I 10000H");
    EXPECT_EQ(ask(a, "B:I?"), "120000");
    ask(a, "B:I 9000H");
    EXPECT_EQ(ask(a, "B:I?"), "9000");
    ask(a, std::string("DET ") + c.peakDet);
  }
  // Worked example of the unit switch: "SPE 20,ON" reads in dBm, and replacing ON with OFF gives
  // "SPE 20,OFF". The level then reads 107 higher, the dBm to dBµV offset used here.
  ask(a, c.spe);
  ask(a, "FR 1030000000.000000;*WAI");
  EXPECT_NEAR(num(ask(a, "LE?;*WAI")), expected(), 0.0005);
  std::string dbuv = c.spe;
  dbuv.replace(dbuv.find("ON"), 2, "OFF");
  ask(a, dbuv);
  EXPECT_NEAR(num(ask(a, "LE?;*WAI")), expected() + 107, 0.0005);
  // A frequency given with the H suffix must be accepted as well.
  ask(a, "FR 1000000000.0H");
  EXPECT_TRUE(sim::unknownCommands(&a).empty()) << c.type << ": " << sim::unknownCommands(&a)[0];
  // The types without the full command set must refuse both the attenuation and the detector
  // command, which makes two unknowns.
  if (!c.full) {
    ask(a, "A 10");
    ask(a, "DET A");
    EXPECT_EQ(sim::unknownCommands(&a).size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LegacyReceiver,
                         testing::Values(LegacyCase{32, "SPE 20,ON", "P", true}, LegacyCase{33, "SPE 20,ON", "PEAK", true},
                                         LegacyCase{36, "SPE 25,ON", "P", true}, LegacyCase{37, "SPE 20,ON", "P", true},
                                         LegacyCase{39, "SPE 20,ON", "P", false}, LegacyCase{41, "SPE 20,ON", "PEAK", true},
                                         LegacyCase{42, "SPE 25,ON", "P", true}, LegacyCase{43, "SPE 20,ON", "PEAK", true}),
    tqtest::Printed());

TEST_F(AnalyzerTest, Ka60CompletesItsSweepInTheStatusByte) {
  auto& a = bench.add("GPIB0::9::INSTR", 60, Role::Analyzer);
  for (const char* c : {"AUNITS DBM", "RL 0.000", "SP 0.0", "BA", "VB 1000.0", "AS", "RFE"}) EXPECT_EQ(ask(a, c), "") << c;
  a.receive("AT 10.000");  // sent without a line feed
  EXPECT_NEAR(num(ask(a, "SW?")), 0.01, 1e-12);
  ask(a, "CF 1030000000.0;*WAI");
  ask(a, "SI");
  ask(a, "OPR8");
  ask(a, "*CLS");
  // Bit 0x80 of the status byte stays clear after *CLS. It is set only by the SI that follows MLN
  // ON.
  EXPECT_EQ(a.statusByte() & 0x80, 0);
  ask(a, "MLN ON");
  ask(a, "SI");
  EXPECT_EQ(a.statusByte() & 0x80, 0x80);
  ask(a, "PS");
  // MFL? goes out with no line feed, and its reply is read raw instead of through ask.
  a.receive("MFL?");
  std::string r;
  ASSERT_TRUE(a.nextReply(r));
  double f = 0, lvl = 0;
  // The reply is the frequency and the level, joined by one comma.
  ASSERT_EQ(std::sscanf(r.c_str(), "%lf,%lf", &f, &lvl), 2) << r;
  EXPECT_DOUBLE_EQ(f, 1030e6);
  EXPECT_NEAR(lvl, expected(), 0.0005);
  EXPECT_EQ(r.find(' '), std::string::npos);  // read with "%s": no blank in it
  EXPECT_TRUE(sim::unknownCommands(&a).empty()) << sim::unknownCommands(&a)[0];
}

TEST_F(AnalyzerTest, Kt2AsAnalyzerRoutesAndReads) {
  auto& a = bench.add("TCPIP::KT2::INSTR", 59, Role::Analyzer);
  EXPECT_EQ(ask(a, "*CLS"), "");
  EXPECT_EQ(ask(a, "ROUT:GPRF:MEAS:SCEN:SAL RF3C, RX2"), "");
  a.receive("CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 100000.000000");
  a.receive("CONF:GPRF:MEAS:RFS:FREQ 1030000000.000000;*WAI");
  const std::string r = ask(a, "READ:GPRF:MEAS:POW:RMS:CURR?");
  int rel = -1;
  char sep = 0;
  double lvl = 0;
  // The reply is an integer, one separator, then the level.
  ASSERT_EQ(std::sscanf(r.c_str(), "%d%c%lf", &rel, &sep, &lvl), 3) << r;
  EXPECT_NEAR(lvl, expected(), 0.0005);
  // RX2 was accepted above, but RX1 is refused, which leaves exactly one unknown.
  ask(a, "ROUT:GPRF:MEAS:SCEN:SAL RF3C, RX1");  // wrong path for the connector
  EXPECT_EQ(sim::unknownCommands(&a).size(), 1u);
}

TEST_F(AnalyzerTest, UsbAnalyzerGivesVoltagesAcrossFiftyOhm) {
  for (int t : {61, 62}) {
    // asKa61 returns the USB analyzer interface of the instrument; the test asserts it is not
    // null.
    auto* a = sim::asKa61(&bench.add("USB::KA61", t, Role::Analyzer));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->init(false), 0);
    EXPECT_EQ(a->confRefLevel(0), 0);
    EXPECT_EQ(a->confSpanCenter(1, 0.0, 0.0), 0);
    EXPECT_EQ(a->confSweepTime(0.0), 0);
    EXPECT_EQ(a->configureBandwidth(12, 1), 0);
    // Bandwidth index 12 is accepted and 17 is refused. This agrees with rbwForIndex(17) returning
    // 0.
    EXPECT_NE(a->configureBandwidth(17, 1), 0);
    EXPECT_EQ(a->confSpanCenter(2, 0.0, 1030e6), 0);
    // A first argument of 1 or 2 is accepted, and 3 is refused.
    EXPECT_NE(a->confSpanCenter(3, 0.0, 1030e6), 0);
    EXPECT_EQ(a->sendTrigger(), 0);
    double v[sim::Ka61Api::kPoints + 1];
    // The extra slot holds the sentinel 12345. If it is still there after the read, no more than
    // kPoints values were written.
    v[sim::Ka61Api::kPoints] = 12345;
    std::int32_t n = 0;
    EXPECT_EQ(a->readCompleteSweepData(v, n), 0);
    ASSERT_EQ(n, 250);
    EXPECT_DOUBLE_EQ(v[250], 12345);  // never more than 250 values
    double m = 0;
    // The mean of the 250 voltages goes through the same V² / 50 · 1000 conversion to dBm as in
    // the driver test.
    for (int i = 0; i < n; ++i) m += v[i] / n;
    EXPECT_NEAR(10 * std::log10(m * m / 50 * 1000), expected(), 1e-6);
    double swt = 0;
    EXPECT_EQ(a->getSweepTime(swt), 0);
    EXPECT_GT(swt, 0);
    EXPECT_EQ(a->confReferenceOsc(true), 0);
  }
  // The bandwidth table runs from 200 Hz at index 1 to 1 MHz at index 16, and index 17 gives 0.
  EXPECT_DOUBLE_EQ(sim::Ka61Api::rbwForIndex(1), 200);
  EXPECT_DOUBLE_EQ(sim::Ka61Api::rbwForIndex(16), 1e6);
  EXPECT_DOUBLE_EQ(sim::Ka61Api::rbwForIndex(17), 0);
}

}  // namespace
