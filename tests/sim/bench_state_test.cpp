// The shared bench: configuration lines, generator state reaching the analyzer
// through the device under test, mixer tuning, tracking generator, noise, addresses.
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

// Each test gets a fresh Bench. The gen1 and gen2 helpers take MHz and store Hz, so gen1(true,
// -10, 1000) sets generator 1 on at -10 dBm and 1e9 Hz.
class BenchTest : public testing::Test {
 protected:
  void gen1(bool on, double dbm, double mhz) { bench.setGen(Role::Gen1, {on, dbm, mhz * 1e6}); }
  void gen2(bool on, double dbm, double mhz) { bench.setGen(Role::Gen2, {on, dbm, mhz * 1e6}); }
  Bench bench;
};

// At every frequency in the list, the reading at the tuned frequency and the total power both
// match the bench's own expected() for the same input.
TEST_F(BenchTest, ReadingFollowsGenerator1ThroughTheBandpass) {
  bench.configure("dut bandpass f0=1000 bw=100 il=2 order=3");
  for (double mhz : {800.0, 950.0, 1000.0, 1030.0, 1200.0}) {
    gen1(true, -10, mhz);
    EXPECT_NEAR(bench.powerAt(mhz * 1e6), bench.expected(mhz * 1e6, -10), 1e-9) << mhz;
    EXPECT_NEAR(bench.totalPower(), bench.expected(mhz * 1e6, -10), 1e-9) << mhz;
  }
  gen1(true, -10, 1000);
  // At the centre only the insertion loss applies: -10 dBm less 2 dB gives -12.
  EXPECT_NEAR(bench.powerAt(1e9), -12, 1e-9);
}

// The floor is -110 dBm. With the RF off, both readings sit at the floor; with it on, the 0 dBm
// tone is read only within the tuning tolerance or within the resolution bandwidth passed as the
// second argument.
TEST_F(BenchTest, NothingArrivesWhenTheRfIsOffOrTheAnalyzerIsTunedElsewhere) {
  bench.configure("floor dbm=-110");
  gen1(false, 0, 1000);
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9), -110);
  EXPECT_DOUBLE_EQ(bench.totalPower(), -110);
  gen1(true, 0, 1000);
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9), 0);
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9 + 999), 0);        // within the 1 kHz tolerance
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9 + 2000), -110);    // outside it
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9 + 40e3, 100e3), 0);  // within half the RBW
  // a level below the floor reads as the floor
  bench.configure("dut attenuator att=200");
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9), -110);
  EXPECT_DOUBLE_EQ(bench.expected(1e9, 0), -110);
}

// One row of the mixer table: the DUT line, whether generator 2 (the LO) is on, the RF, LO and
// tuned frequencies in MHz, and whether the IF is seen.
struct MixerCase {
  const char* dut;
  bool loOn;
  double rfMHz, loMHz, tunedMHz;
  bool seen;
};

void PrintTo(const MixerCase& c, std::ostream* os) {
  *os << c.dut << (c.loOn ? "" : " LO off") << " tuned " << c.tunedMHz;
}

class BenchMixer : public BenchTest, public testing::WithParamInterface<MixerCase> {};

// The RF is -10 dBm and the LO is on at 7 dBm. A seen IF reads -17 dBm, which is the RF level less
// the 7 dB loss, with no LO level in it. An unseen one reads the floor, at a 10 kHz resolution
// bandwidth.
TEST_P(BenchMixer, AnalyzerSeesTheIfOnlyWhenTunedToIt) {
  const auto& c = GetParam();
  bench.configure(c.dut);
  gen1(true, -10, c.rfMHz);
  gen2(c.loOn, 7, c.loMHz);
  const double p = bench.powerAt(c.tunedMHz * 1e6, 10e3);
  if (c.seen)
    EXPECT_NEAR(p, -17, 1e-9);
  else
    EXPECT_DOUBLE_EQ(p, bench.floorDbm());
}

// USB gives RF + LO (100 + 50 = 150), and the LO frequency itself is not seen. LSB gives |LO - RF|
// (900 or 1000). With the LO off, the IF appears only when the line fixes lo=100. k=2 gives 100 +
// 2·50 = 250. The last two rows are 4 kHz and 6 kHz off, against a half RBW of 5 kHz.
INSTANTIATE_TEST_SUITE_P(
    Table, BenchMixer,
    testing::Values(MixerCase{"dut mixer loss=7 sideband=usb", true, 100, 50, 150, true},
                    MixerCase{"dut mixer loss=7 sideband=usb", true, 100, 50, 50, false},
                    MixerCase{"dut mixer loss=7 sideband=lsb", true, 1000, 2000, 1000, true},
                    MixerCase{"dut mixer loss=7 sideband=lsb", true, 1000, 100, 900, true},
                    MixerCase{"dut mixer loss=7 sideband=lsb", true, 1000, 100, 1100, false},
                    MixerCase{"dut mixer loss=7 sideband=lsb", false, 1000, 100, 900, false},
                    MixerCase{"dut mixer loss=7 sideband=lsb lo=100", false, 1000, 0, 900, true},
                    MixerCase{"dut mixer loss=7 k=2 sideband=usb", true, 100, 50, 250, true},
                    MixerCase{"dut mixer loss=7 sideband=usb", true, 100, 50, 150.004, true},   // within RBW/2
                    MixerCase{"dut mixer loss=7 sideband=usb", true, 100, 50, 150.006, false}),
    tqtest::Printed());

// With generator 1 off and tracking on at -20 dBm, each tuned frequency reads the bandpass
// response to -20 dBm there. With tracking off, nothing arrives.
TEST_F(BenchTest, TrackingGeneratorFollowsTheAnalyzerTuning) {
  bench.configure("dut bandpass f0=1000 bw=100 il=1 order=2");
  gen1(false, 0, 1000);
  bench.setTracking(true, -20);
  for (double mhz : {900.0, 1000.0, 1080.0}) EXPECT_NEAR(bench.powerAt(mhz * 1e6), bench.expected(mhz * 1e6, -20), 1e-9);
  bench.setTracking(false, -20);
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9), bench.floorDbm());
}

// The generator is set before the noise line, so the noise applies to a -30 dBm tone. Configuring
// the same seed again replays the same 50 readings exactly. Their mean offset stays under 0.3 dB,
// and a mean square above 0.05 dB² shows that the noise is there. "noise off" gives back the exact
// level.
TEST_F(BenchTest, NoiseIsReproducibleWithItsSeed) {
  gen1(true, -30, 1000);
  bench.configure("noise sigma=0.5 seed=7");
  std::vector<double> a;
  for (int i = 0; i < 50; ++i) a.push_back(bench.powerAt(1e9));
  bench.configure("noise sigma=0.5 seed=7");
  double sum = 0, sq = 0;
  for (int i = 0; i < 50; ++i) {
    const double p = bench.powerAt(1e9);
    EXPECT_DOUBLE_EQ(p, a[static_cast<std::size_t>(i)]);
    sum += p + 30;
    sq += (p + 30) * (p + 30);
  }
  EXPECT_LT(std::fabs(sum / 50), 0.3);
  EXPECT_GT(sq / 50, 0.05);
  bench.configure("noise off");
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9), -30);
}

// Each call takes one line. Text from '#' on is ignored, and a comment-only line is accepted.
// Widening the tolerance to 5 kHz lets a 4 kHz offset read the full 0 dBm. A reset restores zero
// latency and a through DUT.
TEST_F(BenchTest, ConfigureTakesItsLinesAndKeepsTheLatency) {
  bench.configure("latency us=250");
  EXPECT_EQ(bench.latencyUs(), 250);
  bench.configure("  # a comment only");
  bench.configure("tolerance hz=5000  # trailing comment");
  gen1(true, 0, 1000);
  EXPECT_DOUBLE_EQ(bench.powerAt(1e9 + 4000), 0);
  bench.configure("dut amplifier gain=20 p1db=10");
  EXPECT_EQ(bench.dut().kind, sim::Dut::Kind::Amplifier);
  bench.reset();
  EXPECT_EQ(bench.latencyUs(), 0);
  EXPECT_EQ(bench.dut().kind, sim::Dut::Kind::Through);
}

class BenchConfigureError : public BenchTest, public testing::WithParamInterface<const char*> {};

// configure must throw std::invalid_argument for each listed line: missing values, negative or
// non-numeric values, unknown keys or units, instrument lines, and unknown words.
TEST_P(BenchConfigureError, IsRefused) { EXPECT_THROW(bench.configure(GetParam()), std::invalid_argument) << GetParam(); }

INSTANTIATE_TEST_SUITE_P(Table, BenchConfigureError,
                         testing::Values("dut", "dut wire", "noise sigma=-1", "noise sigma=x", "noise level=3",
                                         "latency", "latency us=-5", "latency ms=3", "floor", "tolerance hz=-1",
                                         "instrument GPIB0::1::INSTR", "bogus"),
    tqtest::Printed());

// Addresses are matched regardless of case. typeAt gives -1 for an address with no instrument.
// share keeps a handle past reset: the bench no longer finds the analyzer, yet the shared one
// still takes a query and queues its reply.
TEST_F(BenchTest, InstrumentsAreFoundByAddressAndType) {
  auto& g = bench.add("TCPIP::SIM-GEN1::INSTR", 3, Role::Gen1);
  bench.add("GPIB0::20::INSTR", 45, Role::Analyzer);
  EXPECT_EQ(bench.find("TCPIP::SIM-GEN1::INSTR"), &g);
  EXPECT_EQ(bench.find("tcpip::sim-gen1::instr"), &g);
  EXPECT_EQ(bench.find("GPIB0::21::INSTR"), nullptr);
  EXPECT_EQ(bench.findType(3), &g);
  EXPECT_EQ(bench.findType(64), nullptr);
  EXPECT_EQ(bench.typeAt("GPIB0::20::INSTR"), 45);
  EXPECT_EQ(bench.typeAt("GPIB0::1::INSTR"), -1);
  auto kept = bench.share("GPIB0::20::INSTR");
  bench.reset();
  EXPECT_EQ(bench.find("GPIB0::20::INSTR"), nullptr);
  ASSERT_TRUE(kept);
  kept->receive("*IDN?\n");  // still alive while shared
  EXPECT_EQ(kept->pendingReplies(), 1u);
}

TEST_F(BenchTest, TypesWithoutAModelAreRefused) {
  // Types 0, 29, 70, negatives and anything above 70 are refused. Every other type from 1 to 69 is
  // accepted; 68 is given a serial address, types below 30 are added as generator 1 and the rest
  // as analyzers.
  for (int t : {0, 29, 70, -1, 71, 1000}) EXPECT_THROW(bench.add("GPIB0::1::INSTR", t, Role::Gen1), std::invalid_argument) << t;
  for (int t = 1; t <= 69; ++t) {
    if (t == 29) continue;
    EXPECT_NO_THROW(bench.add(t == 68 ? "ASRL1::INSTR" : "GPIB0::1::INSTR", t, t < 30 ? Role::Gen1 : Role::Analyzer)) << t;
  }
}

// A type 1 instrument at GPIB0::7 is also found at its function group address with ::3. A TCPIP
// address gains INST3 before ::INSTR, and a serial address has no group address, which is the
// empty string.
TEST_F(BenchTest, Kt1FunctionGroupIsServedBesideTheTester) {
  auto& t = bench.add("GPIB0::7::INSTR", 1, Role::Gen1);
  EXPECT_EQ(bench.find("GPIB0::7::3::INSTR"), &t);
  EXPECT_EQ(sim::kt1GroupAddress("TCPIP::KT1::INSTR"), "TCPIP::KT1::INST3::INSTR");
  EXPECT_EQ(sim::kt1GroupAddress("ASRL1::INSTR"), "");
}

TEST(ProcessBench, IsOneInstance) { EXPECT_EQ(&sim::processBench(), &sim::processBench()); }

}  // namespace

namespace {

// Each device under test between an SCPI generator and an SCPI analyzer: the
// analyzer's reading equals the model's response within 0.001 dB.
struct ChainCase {
  const char* dut;
  double levelDbm;
  double mhz;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.dut << " " << c.levelDbm << " dBm " << c.mhz << " MHz"; }

class BenchChain : public testing::TestWithParam<ChainCase> {};

// Sends one command with its newline and returns the next reply. The return value of nextReply is
// not checked, and callers also send commands through here whose reply they ignore.
std::string askLine(sim::Instrument& i, const std::string& cmd) {
  i.receive(cmd + "\n");
  std::string r;
  i.nextReply(r);
  return r;
}

// Drives the chain as the program does: output on, level and frequency each confirmed with *OPC?,
// the analyzer centred on the same frequency, a sweep started with *WAI, then the RMS summary
// marker read. std::to_string writes six decimals, so 100 MHz is sent as 100000000.000000.
TEST_P(BenchChain, AnalyzerReadsTheModelResponse) {
  const auto& c = GetParam();
  Bench bench;
  bench.configure(std::string("dut ") + c.dut);
  auto& gen = bench.add("TCPIP::G::INSTR", 3, Role::Gen1);
  auto& ana = bench.add("TCPIP::A::INSTR", 45, Role::Analyzer);
  const std::string hz = std::to_string(c.mhz * 1e6);
  askLine(gen, ":OUTP ON");
  askLine(gen, "POW " + std::to_string(c.levelDbm) + ";*OPC?");
  askLine(gen, "FREQ " + hz + ";*OPC?");
  askLine(ana, "FREQ:CENT " + hz + ";*WAI");
  askLine(ana, "INIT;*WAI");
  const double p = std::stod(askLine(ana, "CALC:MARK:FUNC:SUMM:RMS:RES?"));
  EXPECT_NEAR(p, bench.expected(c.mhz * 1e6, c.levelDbm), 0.001);
}

// The three amplifier levels cover small signal (-40 dBm), the 1 dB compression point (-9 dBm,
// where the linear output would be 11 dBm) and deep compression (5 dBm).
INSTANTIATE_TEST_SUITE_P(Table, BenchChain,
                         testing::Values(ChainCase{"through", -10, 100}, ChainCase{"attenuator att=20", 0, 3000},
                                         ChainCase{"bandpass f0=1000 bw=100 il=2 order=3", -10, 1049},
                                         ChainCase{"bandpass f0=1000 bw=100 il=2 order=5", -10, 1200},
                                         ChainCase{"amplifier gain=20 p1db=10", -40, 500},
                                         ChainCase{"amplifier gain=20 p1db=10", -9, 500},
                                         ChainCase{"amplifier gain=20 p1db=10", 5, 500}),
    tqtest::Printed());

}  // namespace
