// Power meter models: each dialect's set-up, reading and zeroing.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <stdexcept>
#include <string>

#include "case_name.h"
#include "sim/bench.h"
#include "sim/models.h"

namespace {

using sim::Bench;
using sim::Role;

// Sends one command line and returns its first queued reply without its final line feed. It
// returns "" when nothing was queued, so an accepted command without an answer and an unanswered
// query look the same here.
std::string ask(sim::Instrument& i, const std::string& cmd) {
  i.receive(cmd + "\n");
  std::string r;
  if (!i.nextReply(r)) return "";
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// Every test starts with generator 1 on at -4 dBm and 500 MHz into a 6 dB attenuator, so each
// meter is expected to read -4 - 6 = -10 dBm.
class MeterTest : public testing::Test {
 protected:
  void SetUp() override {
    bench.keepLogs(true);
    bench.configure("dut attenuator att=6");
    bench.setGen(Role::Gen1, {true, -4, 500e6});
  }
  Bench bench;
};

struct MeterCase {
  int type;
  std::vector<std::string> setup;
  // Only the last reply is parsed; the earlier entries set the frequency or trigger, and their
  // replies are overwritten.
  std::vector<std::string> read;  // the last one answers the level
};

// Gives each table row a short printed form in failure messages.
void PrintTo(const MeterCase& c, std::ostream* os) { *os << "type " << c.type; }

class MeterDialect : public MeterTest, public testing::WithParamInterface<MeterCase> {};

TEST_P(MeterDialect, ReadsTheDutOutput) {
  const auto& c = GetParam();
  // Type 68 is only accepted on a serial resource (see Km68IsReachedOverASerialLineOnly), so it
  // gets an ASRL address.
  auto& m = bench.add(c.type == 68 ? "ASRL1::INSTR" : "GPIB0::13::INSTR", c.type, Role::Analyzer);
  // A set-up command must queue no reply.
  for (const auto& s : c.setup) EXPECT_EQ(ask(m, s), "") << c.type << " " << s;
  std::string r;
  for (const auto& s : c.read) r = ask(m, s);
  EXPECT_NEAR(std::stod(r), -10, 1e-3) << c.type;
  // Any command the model did not recognise during set-up or reading fails the case, and the first
  // one is shown.
  const auto unknown = sim::unknownCommands(&m);
  EXPECT_TRUE(unknown.empty()) << c.type << ": " << (unknown.empty() ? "" : unknown[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeterDialect,
    testing::Values(
        MeterCase{63, {"SENS:AVER:COUN:AUTO OFF", "SENS:RANG:AUTO ON", "INIT:CONT OFF"},
                  {"FREQ 500000000.000000", "TRIG:IMM", "READ1?"}},
        MeterCase{65, {":TRG:SOUR EXT", ":SENS1:FUNC:OFF:ALL1", ":SENS1 \"POW:REFL\"", ":UNIT1:POW:REFL RL;*WAI"},
                  {":TRIG;*OPC?", ":SENS1:DATA?"}},
        MeterCase{66,
                  {"INP:NSEL 1", "AMPL:RANG:AUTO ON", "CALC:FILT:AUTO ON", "AMPL:ATT 0.0", "POW:UNIT DBM", "AMPL:UNIT DBM"},
                  {"INP:NSEL 1", "SENS:CORR:FREF 5.000000e+02 MHZ", "MEAS?"}},
        MeterCase{67, {"W4", "C1, W8, N1, Q3, U1, KF1, X3"}, {"DF 500000000.000000"}},
        MeterCase{69, {"W4", "C1, W8, N1, Q3, U1, KF1, X3"}, {"DF 500000000.000000"}},
        MeterCase{68, {"W3", "C1, N1, Q3, U1, KF1, X3"}, {"DF 500000000.000000, ZM"}}),
    tqtest::Printed());

TEST_F(MeterTest, Km65SignalsItsAnswerInTheStatusByte) {
  auto& m = bench.add("GPIB0::13::INSTR", 65, Role::Analyzer);
  m.receive(":TRIG;*OPC?\n");
  // Bit 0x10 of the status byte is set while the *OPC? answer waits unread.
  EXPECT_EQ(m.statusByte() & 0x10, 0x10);
  // The level comes back here, not the pending "1", and the bit clears afterwards.
  EXPECT_NEAR(std::stod(ask(m, ":SENS1:DATA?")), -10, 1e-3);  // the unread "1" is gone
  EXPECT_EQ(m.statusByte() & 0x10, 0);
}

TEST_F(MeterTest, Km68IsReachedOverASerialLineOnly) {
  EXPECT_THROW(bench.add("GPIB0::13::INSTR", 68, Role::Analyzer), std::invalid_argument);
  EXPECT_THROW(bench.add("TCPIP::KM68::INSTR", 68, Role::Analyzer), std::invalid_argument);
  // The resource name is matched without regard to case.
  EXPECT_NO_THROW(bench.add("asrl2::instr", 68, Role::Analyzer));
}

TEST_F(MeterTest, LegacyMetersIdentifyWithZv) {
  for (int t : {67, 68, 69}) {
    auto& m = bench.add("ASRL1::INSTR", t, Role::Analyzer);
    const std::string id = ask(m, "ZV");
    EXPECT_NE(id.find("KM" + std::to_string(t)), std::string::npos) << id;
    EXPECT_LE(id.size(), 100u);
  }
}

TEST_F(MeterTest, ZeroingCommandsAreTaken) {
  auto& m63 = bench.add("GPIB0::13::INSTR", 63, Role::Analyzer);
  ask(m63, "CAL:ZERO:AUTO ONCE");
  auto& m67 = bench.add("GPIB0::14::INSTR", 67, Role::Analyzer);
  for (const char* c : {"O1", "N0, U1", "G1"}) ask(m67, c);
  auto& m68 = bench.add("ASRL1::INSTR", 68, Role::Analyzer);
  ask(m68, "O1");
  // KM68 does not know G1, so exactly one unknown command is expected for m68 and none for the
  // others.
  ask(m68, "G1");  // KM67/KM69 only
  EXPECT_TRUE(sim::unknownCommands(&m63).empty());
  EXPECT_TRUE(sim::unknownCommands(&m67).empty());
  EXPECT_EQ(sim::unknownCommands(&m68).size(), 1u);
}

TEST_F(MeterTest, Km66ZeroResultDependsOnTheSignal) {
  auto& m = bench.add("GPIB0::13::INSTR", 66, Role::Analyzer);
  // Zeroing answers "1" while the attenuated signal is present. Once generator 1 is off it answers
  // "0".
  EXPECT_EQ(ask(m, ":INP:NSEL 1;:CORR:ZERO:INIT?"), "1");  // -10 dBm present: refused
  bench.setGen(Role::Gen1, {false, -4, 500e6});
  EXPECT_EQ(ask(m, ":INP:NSEL 1;:CORR:ZERO:INIT?"), "0");
}

TEST_F(MeterTest, Km64ReadsWattsAndZeroes) {
  auto* s = sim::asKm64(&bench.add("USB::KM64", 64, Role::Analyzer));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->init(true), 0);
  EXPECT_LE(s->driverRevision().size(), 58u);
  EXPECT_EQ(s->configureAvgAuto(1, 3), 0);
  // Averaging count 3 is accepted and 5 is rejected with a nonzero code.
  EXPECT_NE(s->configureAvgAuto(1, 5), 0);
  EXPECT_EQ(s->setAutoRange(1, true), 0);
  EXPECT_EQ(s->setCorrectionFrequency(1, 500e6), 0);
  double w = 0;
  EXPECT_EQ(s->readMeasurement(1, 20000, w), 0);
  // Converts the reading from watts to dBm: 1e-4 W gives 10 * log10(0.1) = -10.
  EXPECT_NEAR(10 * std::log10(std::fabs(w) * 1000), -10, 1e-9);
  EXPECT_NE(s->zero(), 0);  // signal present
  EXPECT_FALSE(s->zeroed());
  bench.setGen(Role::Gen1, {false, -4, 500e6});
  EXPECT_EQ(s->zero(), 0);
  EXPECT_TRUE(s->zeroed());
  // The expected indices follow the call order above: init is 0, the two averaging calls are 1 and
  // 2, auto range is 3 and the correction frequency is 4.
  const auto log = bench.find("USB::KM64")->commandLog();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[1], "configureAvgAuto 1,3");
  EXPECT_EQ(log[4], "setCorrectionFrequency 1,500000000.000000");
}

}  // namespace
