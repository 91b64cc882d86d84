// Generator models: each group answers its dialect, clips at its limits and puts
// its output state on the bench.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "case_name.h"
#include "sim/bench.h"
#include "sim/models.h"

namespace {

using sim::Bench;
using sim::Role;

// Sends one command line and returns the reply without its line feed ("" when none).
std::string ask(sim::Instrument& i, const std::string& cmd) {
  i.receive(cmd + "\n");
  std::string r;
  if (!i.nextReply(r)) return "";
  // Only one trailing line feed is removed.
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

struct Exchange {
  const char* send;
  // Replies are compared exactly, so the number formats, such as "-10.40" or "1500000000.000", are
  // part of each dialect.
  const char* reply;  // "" when none is expected
};

// After its steps, each case gives the bench state it expects for Gen1.
struct DialectCase {
  int type;
  std::vector<Exchange> steps;
  bool rfOn;
  double levelDbm;
  double freqHz;
};

void PrintTo(const DialectCase& c, std::ostream* os) { *os << "type " << c.type; }

class GeneratorDialect : public testing::TestWithParam<DialectCase> {};

TEST_P(GeneratorDialect, AnswersAndPutsOutWhatWasSet) {
  const auto& c = GetParam();
  // Each case gets a fresh bench, so nothing set by an earlier case carries over.
  Bench bench;
  auto& g = bench.add("GPIB0::5::INSTR", c.type, Role::Gen1);
  for (const auto& s : c.steps) EXPECT_EQ(ask(g, s.send), s.reply) << "type " << c.type << ": " << s.send;
  // The message indexes [0] only when the check fails, which is when the list is not empty.
  EXPECT_TRUE(sim::unknownCommands(&g).empty()) << "type " << c.type << ": " << sim::unknownCommands(&g)[0];
  const auto st = bench.gen(Role::Gen1);
  EXPECT_EQ(st.rfOn, c.rfOn) << c.type;
  EXPECT_DOUBLE_EQ(st.levelDbm, c.levelDbm) << c.type;
  EXPECT_DOUBLE_EQ(st.freqHz, c.freqHz) << c.type;
}

// Where a case sets no level or frequency, it expects -30 dBm and 1 GHz, as types 5, 14 and 19
// show. The *RST test also reads POW? as -30.00.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorDialect,
    testing::Values(
        DialectCase{3,
                    {{":OUTP ON", ""},
                     {"POW -10.40;*OPC?", "1"},
                     {"POW?", "-10.40"},
                     {"FREQ 1500000000.0;*OPC?", "1"},
                     {"FREQ?", "1500000000.000"},
                     {"ROSC:SOUR EXT", ""}},
                    true, -10.4, 1.5e9},
        DialectCase{7, {{"OUTP1 ON", ""}, {"POW 5.00;*OPC?", "1"}, {"FREQ 1e8;*OPC?", "1"}}, true, 5, 1e8},
        DialectCase{5, {{":OUTP OFF", ""}, {"IQ:STAT ON", ""}}, false, -30, 1e9},
        DialectCase{15, {{":DM:IQ:STAT ON;:DM:IQ:PRAM OFF", ""}, {"POW -20.00;*OPC?", "1"}}, false, -20, 1e9},
        DialectCase{19, {{"INP:IF:STAT ON", ""}, {"OUTP1:ATT 10.000000", ""}, {"OUTP1 ON", ""}}, true, -30, 1e9},
        DialectCase{22,
                    {{":OUTP2 ON", ""},
                     {"SOUR2:POW -5.00;*OPC?", "1"},
                     {"SOUR2:POW?", "-5.00"},
                     {"SOUR2:FREQ 2000000000.0", ""},
                     {"SOUR2:FREQ?", "2000000000.000"},
                     {"ROSC:SOUR2 INT", ""}},
                    true, -5, 2e9},
        DialectCase{9,
                    {{"LEV:ON", ""}, {"L -7.50;*OPC?", "1"}, {"L?", "L -7.50"}, {"RF 300000000.0", ""}, {"RF?", "RF 300000000.0"}},
                    true, -7.5, 3e8},
        DialectCase{26, {{"L:ON", ""}, {"L:OFF", ""}, {"L 0.00;*OPC?", "1"}, {"*IDN?", "TQSIM,KG26,GPIB0::5::INSTR,1.00"}},
                    false, 0, 1e9},
        DialectCase{14, {{"IQ:ON", ""}, {"L:ON", ""}}, true, -30, 1e9},
        DialectCase{1,
                    {{"*IDN?", "TQSIM,KT1,GPIB0::5::INSTR,1.00"},
                     {"SYST:REM:ADDR:SEC? 3", "\"RF_NSig\""},
                     {"SYST:REM:ADDR:SEC? 4", "\"\""},
                     {"SYST:GTRM:COMP OFF", ""},
                     {"*RST;*OPC?", "1"},
                     {"OUTP RF2", ""},
                     {"INIT:RFG", ""},
                     {"SOUR:RFG:LEV -12.00;*OPC?", "1"},
                     {"SOUR:RFG:LEV?", "-12.00"},
                     {"SOUR:RFG:FREQ 900000000.000000", ""},
                     {"SOUR:RFG:FREQ?", "900000000.000"}},
                    true, -12, 9e8},
        DialectCase{2,
                    {{"*CLS", ""},
                     {"SOUR:GPRF:GEN:STAT OFF", ""},
                     {"SOUR:GPRF:GEN:LIST OFF", ""},
                     {"SOUR:GPRF:GEN:BBM CW", ""},
                     {"ROUT:GPRF:GEN2:SCEN:SAL RF3C, TX2", ""},
                     {"SOUR:GPRF:GEN2:STAT ON;*OPC?", "1"},
                     {"SOUR:GPRF:GEN:RFS:LEV -3.00;*OPC?", "1"},
                     {"SOUR:GPRF:GEN:RFS:LEV?", "-3.00"},
                     {"SOUR:GPRF:GEN:RFS:FREQ 800000000.000000;*OPC?", "1"},
                     {"SOUR:GPRF:GEN:RFS:FREQ?", "800000000.000"},
                     {"SOUR:GPRF:GEN:RFS:EATT 3.00", ""}},
                    true, -3, 8e8}),
    tqtest::Printed());

struct UnknownCase {
  int type;
  const char* send;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << "type " << c.type << " " << c.send; }

class GeneratorRefuses : public testing::TestWithParam<UnknownCase> {};

TEST_P(GeneratorRefuses, CommandsOfAnotherDialect) {
  const auto& c = GetParam();
  Bench bench;
  auto& g = bench.add("GPIB0::5::INSTR", c.type, Role::Gen1);
  EXPECT_EQ(ask(g, c.send), "");
  ASSERT_EQ(sim::unknownCommands(&g).size(), 1u) << c.type << " " << c.send;
  // One unknown command leaves a single SCPI -113 entry in the error queue. The first query
  // removes it, so the second reads "No error".
  EXPECT_EQ(ask(g, "SYST:ERR?"), "-113,\"Undefined header\"");
  EXPECT_EQ(ask(g, "SYST:ERR?"), "0,\"No error\"");
}

INSTANTIATE_TEST_SUITE_P(Table, GeneratorRefuses,
                         testing::Values(UnknownCase{22, "POW -10.00"}, UnknownCase{3, "SOUR2:POW -10"},
                                         UnknownCase{3, "L -10"}, UnknownCase{9, "L:ON"}, UnknownCase{12, "LEV:ON"},
                                         UnknownCase{3, "IQ:STAT ON"}, UnknownCase{2, "ROUT:GPRF:GEN1:SCEN:SAL RF3C, TX1"},
                                         UnknownCase{1, "OUTP RF4"}, UnknownCase{3, "POW abc"}),
    tqtest::Printed());

struct LimitCase {
  int type;
  const char* setLevel;
  const char* getLevel;
  const char* expectLevel;
  const char* setFreq;
  const char* getFreq;
  const char* expectFreq;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << "type " << c.type; }

class GeneratorLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(GeneratorLimits, ClipWhatLiesOutside) {
  const auto& c = GetParam();
  Bench bench;
  // Gen2 is used here because the test reads levels back from the instrument, not from the bench.
  auto& g = bench.add("GPIB0::5::INSTR", c.type, Role::Gen2);
  ask(g, c.setLevel);
  EXPECT_EQ(ask(g, c.getLevel), c.expectLevel) << c.type;
  ask(g, c.setFreq);
  EXPECT_EQ(ask(g, c.getFreq), c.expectFreq) << c.type;
}

// Worked examples for type 3: 30 dBm clips to 20, -150 dBm to -130, 10 GHz to 6 GHz, and 1 kHz to
// 9 kHz.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorLimits,
    testing::Values(
        LimitCase{3, "POW 30.00;*OPC?", "POW?", "20.00", "FREQ 10000000000.0;*OPC?", "FREQ?", "6000000000.000"},
        LimitCase{3, "POW -150.00;*OPC?", "POW?", "-130.00", "FREQ 1000.0;*OPC?", "FREQ?", "9000.000"},
        LimitCase{25, "SOUR2:POW 19.00;*OPC?", "SOUR2:POW?", "18.00", "SOUR2:FREQ 50000.0", "SOUR2:FREQ?", "100000.000"},
        LimitCase{11, "L 15.00;*OPC?", "L?", "L 13.00", "RF 3000000000.0", "RF?", "RF 2080000000.0"},
        LimitCase{1, "SOUR:RFG:LEV 25;*OPC?", "SOUR:RFG:LEV?", "20.00", "SOUR:RFG:FREQ 7e9", "SOUR:RFG:FREQ?", "6000000000.000"},
        LimitCase{2, "SOUR:GPRF:GEN:RFS:LEV -200;*OPC?", "SOUR:GPRF:GEN:RFS:LEV?", "-130.00",
                  "SOUR:GPRF:GEN:RFS:FREQ 1;*OPC?", "SOUR:GPRF:GEN:RFS:FREQ?", "9000.000"}),
    [](const testing::TestParamInfo<LimitCase>& p) {
      // The set command goes into the name, so the two type-3 rows get different test names.
      return tqtest::caseName("type " + std::to_string(p.param.type) + " " + p.param.setLevel);
    });

TEST(GeneratorLimitsTable, DocumentedPerGroup) {
  EXPECT_DOUBLE_EQ(sim::genLimits(3).maxDbm, 20);
  EXPECT_DOUBLE_EQ(sim::genLimits(22).maxDbm, 18);
  EXPECT_DOUBLE_EQ(sim::genLimits(26).maxHz, 2.08e9);
  EXPECT_DOUBLE_EQ(sim::genLimits(28).minHz, 9e3);
  EXPECT_EQ(sim::modelGroup(17), "scpi-gen");
  EXPECT_EQ(sim::modelGroup(25), "path2-gen");
  EXPECT_EQ(sim::modelGroup(10), "legacy-gen");
  // Type 29 gets an empty group name.
  EXPECT_EQ(sim::modelGroup(29), "");
}

TEST(GeneratorReset, ReturnsToPowerOnState) {
  Bench bench;
  auto& g = bench.add("TCPIP::G::INSTR", 4, Role::Gen1);
  ask(g, ":OUTP ON");
  ask(g, "POW 3;*OPC?");
  EXPECT_TRUE(bench.gen(Role::Gen1).rfOn);
  // *RST turns RF off on the bench and sets the level back to -30.00.
  ask(g, "*RST");
  EXPECT_FALSE(bench.gen(Role::Gen1).rfOn);
  EXPECT_EQ(ask(g, "POW?"), "-30.00");
}

TEST(GeneratorSession, LocalRemoteAndInterruptedQuery) {
  Bench bench;
  auto& g = bench.add("TCPIP::G::INSTR", 3, Role::Gen1);
  // The POW? reply stays queued and unread, and the instrument is now remote.
  g.receive("POW?\n");
  EXPECT_TRUE(g.remote());
  EXPECT_EQ(ask(g, "&GTL"), "");  // the unread answer is dropped by the next command
  EXPECT_FALSE(g.remote());
  EXPECT_EQ(g.pendingReplies(), 0u);
  EXPECT_EQ(ask(g, "*OPC?"), "1");
  // This *OPC? reply is left unread, so the status byte shows 0x10, the IEEE 488.2
  // message-available bit.
  g.receive("*OPC?\n");
  EXPECT_EQ(g.statusByte() & 0x10, 0x10);
}

TEST(UserCorrection, TablesAreListedDeletedAndApplied) {
  Bench bench;
  auto& g = bench.add("GPIB0::5::INSTR", 3, Role::Gen1);
  EXPECT_EQ(ask(g, "CORR:CSET:CAT?"), "");
  g.receive("SOUR1:CORR:CSET 'UCOR0'");
  // Worked example: 150 MHz lies midway between 100 and 200 MHz, so once correction is on, table
  // UCOR0 gives midway between -2 and -4 dB, which is -3.
  ask(g, "SOUR1:CORR:CSET:DATA:FREQ 100.000000MHz, 200.000000MHz");
  ask(g, "SOUR1:CORR:CSET:DATA:POW -2.00dB, -4.00dB");
  // Selecting a name that is not there creates a second table. The catalog lists both,
  // comma-separated.
  g.receive("SOUR1:CORR:CSET 'UCOR1'");
  EXPECT_EQ(ask(g, "CORR:CSET:CAT?"), "UCOR0,UCOR1");
  // UCOR0 is selected again, so it is the table that correction uses.
  g.receive("SOUR1:CORR:CSET 'UCOR0'");
  ask(g, ":OUTP ON");
  ask(g, "POW 0.00;*OPC?");
  ask(g, "FREQ 150000000.0;*OPC?");
  EXPECT_DOUBLE_EQ(bench.gen(Role::Gen1).levelDbm, 0);
  ask(g, "CORR ON");
  // Correction changes only the level put on the bench, while POW? keeps reporting the set level.
  EXPECT_DOUBLE_EQ(bench.gen(Role::Gen1).levelDbm, -3);
  EXPECT_EQ(ask(g, "POW?"), "0.00");  // the set level, not the corrected one
  ask(g, ":CORR:CSET:DEL 'UCOR1'");
  EXPECT_EQ(ask(g, "CORR:CSET:CAT?"), "UCOR0");
  EXPECT_TRUE(sim::unknownCommands(&g).empty());
  // A path-2 type uses the SOUR2 prefix for the same correction commands.
  auto& p2 = bench.add("GPIB0::6::INSTR", 25, Role::Gen2);
  p2.receive("SOUR2:CORR:CSET 'UCOR0'");
  ask(p2, "SOUR2:CORR:CSET:DATA:FREQ 100.000000MHz");
  ask(p2, "SOUR2:CORR ON");
  EXPECT_EQ(ask(p2, "SOUR2:CORR:CSET:CAT?"), "UCOR0");
  EXPECT_TRUE(sim::unknownCommands(&p2).empty());
}

TEST(Kg28, ClipsAndPublishes) {
  Bench bench;
  // Logging is switched on before the instrument is added, and the test reads that instrument's
  // commandLog at the end.
  bench.keepLogs(true);
  auto* g = sim::asKg28(&bench.add("USB::KG28", 28, Role::Gen1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->init(true), 0);
  EXPECT_EQ(g->setRfOutputState(true), 0);
  // The call succeeds, but 25 dBm is clipped to 20, as the read-back shows.
  EXPECT_EQ(g->setRfLevel(25), 0);
  double v = 0;
  EXPECT_EQ(g->getRfLevel(v), 0);
  EXPECT_DOUBLE_EQ(v, 20);
  EXPECT_EQ(g->setCwFreq(123456780), 0);
  EXPECT_EQ(g->getCwFreq(v), 0);
  EXPECT_DOUBLE_EQ(v, 123456780);
  // 7 GHz is clipped to 6 GHz, while 123456780 Hz passes unchanged.
  EXPECT_EQ(g->setCwFreq(7e9), 0);
  EXPECT_EQ(g->getCwFreq(v), 0);
  EXPECT_DOUBLE_EQ(v, 6e9);
  EXPECT_EQ(g->configureRefOsc(1, 1, 2), 0);
  // A second argument of 1 is accepted, and 5 is refused.
  EXPECT_NE(g->configureRefOsc(1, 5, 2), 0);
  EXPECT_EQ(g->setVectorState(false), 0);
  const auto st = bench.gen(Role::Gen1);
  EXPECT_TRUE(st.rfOn);
  EXPECT_DOUBLE_EQ(st.levelDbm, 20);
  auto log = bench.find("USB::KG28")->commandLog();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "init 1");
  // The log keeps the requested 25 dBm with six decimals, not the clipped 20. Entry 1 between
  // these is the output-state call.
  EXPECT_EQ(log[2], "setRFLevel 25.000000");
  // asKm64 on the generator returns null, because the instrument is not that model.
  EXPECT_EQ(sim::asKm64(bench.find("USB::KG28")), nullptr);
}

}  // namespace
