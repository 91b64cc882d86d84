// The simulated instruments' command log: a program run on the demo bench keeps
// none however long it runs; a test that asks for it gets every entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench.h"
#include "sim/bench_text.h"
#include "sim/fault.h"
#include "sim/inprocess.h"
#include "sim/instrument.h"
#include "visa/visa.h"

using namespace visa;

namespace {

constexpr const char* kGen = "TCPIP::sim-gen1::INSTR";
constexpr const char* kAna = "TCPIP::sim-ana::INSTR";

// One generator step of a sweep: a new frequency, 1 kHz above the last.
std::string step(int i) { return ":FREQ " + std::to_string(800000 + i) + " KHZ\n"; }

// The process's bench as the program uses it: TQVISA_SIM=demo, every instrument
// opened through the VISA layer.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::installInProcess();
    ::setenv("TQVISA_SIM", "demo", 1);
    ASSERT_TRUE(sim::loadProcessBench("demo"));
    ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
  }
  void TearDown() override {
    if (rm_ != 0) viClose(rm_);
    ::unsetenv("TQVISA_SIM");
    sim::processBench().keepLogs(false);
    sim::processBench().reset();
  }

  // n sweep steps to the generator, each followed by a reading of the analyzer.
  void sweep(int n) {
    ViSession gen = 0, ana = 0;
    ASSERT_EQ(viOpen(rm_, kGen, VI_NULL, 0, &gen), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm_, kAna, VI_NULL, 0, &ana), VI_SUCCESS);
    for (int i = 0; i < n; ++i) {
      const std::string cmd = step(i);
      ViUInt32 put = 0;
      ASSERT_EQ(viWrite(gen, reinterpret_cast<ViConstBuf>(cmd.data()), static_cast<ViUInt32>(cmd.size()), &put),
                VI_SUCCESS);
      double dbm = 0;
      ASSERT_EQ(viQueryf(ana, ":CALC:MARK:Y?\n", "%lf", &dbm), VI_SUCCESS);
    }
    viClose(gen);
    viClose(ana);
  }

  // What an instrument holds of its log: its entries, or none when it keeps none.
  static std::size_t held(const char* rsrc) {
    sim::Instrument* in = sim::processBench().find(sim::canonicalAddress(rsrc));
    if (in == nullptr) return 0;
    try {
      return in->commandLog().size();
    } catch (const std::logic_error&) {
      return 0;
    }
  }

  ViSession rm_ = 0;
};

TEST_F(DemoRun, LongSweepKeepsNoLog) {
  sweep(5000);
  EXPECT_EQ(held(kGen), 0u);
  EXPECT_EQ(held(kAna), 0u);
  sim::Instrument* gen = sim::processBench().find(sim::canonicalAddress(kGen));
  ASSERT_NE(gen, nullptr);
  EXPECT_FALSE(gen->keepsLog());
  EXPECT_EQ(gen->logSize(), 0u);
  // A reader who did not ask is told so, not handed an empty log.
  EXPECT_THROW(gen->commandLog(), std::logic_error);
}

TEST_F(DemoRun, AskedLogHoldsEveryMessageInOrder) {
  sim::processBench().keepLogs(true);
  sweep(3000);
  sim::Instrument* gen = sim::processBench().find(sim::canonicalAddress(kGen));
  sim::Instrument* ana = sim::processBench().find(sim::canonicalAddress(kAna));
  ASSERT_NE(gen, nullptr);
  ASSERT_NE(ana, nullptr);
  const std::vector<std::string> log = gen->commandLog();
  ASSERT_EQ(log.size(), 3000u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(log[static_cast<std::size_t>(i)], step(i)) << i;
  const std::vector<std::string> readings = ana->commandLog();
  ASSERT_EQ(readings.size(), 3000u);
  EXPECT_EQ(readings.front(), ":CALC:MARK:Y?\n");
  EXPECT_EQ(readings.back(), ":CALC:MARK:Y?\n");
}

// The choice is the bench's: instruments made after it (a bench loaded at the
// first opening, a reset and reload) keep their logs too, until it is undone.
TEST(CommandLog, BenchChoiceReachesLaterInstruments) {
  sim::Bench bench;
  sim::Faults faults;
  bench.keepLogs(true);
  sim::loadBench(sim::demoBenchText(), bench, faults);
  sim::Instrument* gen = bench.find(sim::canonicalAddress(kGen));
  ASSERT_NE(gen, nullptr);
  gen->receive("*RST\n");
  EXPECT_EQ(gen->commandLog(), std::vector<std::string>{"*RST\n"});
  bench.reset();
  sim::loadBench(sim::demoBenchText(), bench, faults);
  gen = bench.find(sim::canonicalAddress(kGen));
  ASSERT_NE(gen, nullptr);
  gen->receive("*IDN?\n");
  EXPECT_EQ(gen->commandLog(), std::vector<std::string>{"*IDN?\n"});
  bench.keepLogs(false);
  EXPECT_EQ(gen->logSize(), 0u);
  gen->receive("*CLS\n");
  EXPECT_EQ(gen->logSize(), 0u);
  EXPECT_THROW(gen->commandLog(), std::logic_error);
}

// Well past the length at which a log used to drop its older half.
TEST(CommandLog, AskedLogDropsNothingOnALongRun) {
  sim::Bench bench;
  sim::Instrument& gen = bench.add(sim::canonicalAddress(kGen), 3, sim::Role::Gen1);
  gen.keepLog(true);
  constexpr int kMessages = 250001;
  for (int i = 0; i < kMessages; ++i) gen.receive(step(i));
  const std::vector<std::string> log = gen.commandLog();
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kMessages));
  EXPECT_EQ(log.front(), step(0));
  EXPECT_EQ(log[100000], step(100000));
  EXPECT_EQ(log[200000], step(200000));
  EXPECT_EQ(log.back(), step(kMessages - 1));
}

// An instrument that takes every command and shows how much room its log holds.
class Probe : public sim::Instrument {
 public:
  std::size_t logRoom() const { return log_.capacity(); }

 protected:
  void command(std::string_view) override {}
};

// A log cleared, or no longer kept, gives its memory back, so that a long run
// that clears it as it goes stays small.
TEST(CommandLog, AClearedOrDroppedLogGivesBackItsMemory) {
  Probe p;
  p.keepLog(true);
  for (int i = 0; i < 1000; ++i) p.receive(step(i));
  EXPECT_GE(p.logRoom(), 1000u);
  p.clearLog();
  EXPECT_EQ(p.logSize(), 0u);
  EXPECT_EQ(p.logRoom(), 0u);
  for (int i = 0; i < 1000; ++i) p.receive(step(i));
  p.keepLog(false);
  EXPECT_EQ(p.logRoom(), 0u);
}

}  // namespace
