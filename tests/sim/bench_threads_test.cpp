// The bench is shared by the server's threads: generators, analyzers and USB
// models driven at once from several threads stay consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "sim/bench.h"
#include "sim/models.h"
#include "watchdog.h"

namespace {

using sim::Bench;
using sim::Role;

// Four threads share one bench. The generator alternates between -10 and -20 dBm, so through the
// 10 dB attenuator every reading must be exactly -20 or -30 dBm; any other value counts as bad.
// The watchdog fails the test after 60 s. The fourth thread only reads status and looks up
// addresses while the others run.
TEST(BenchThreads, GeneratorAndAnalyzersRunConcurrently) {
  Bench bench;
  bench.configure("dut attenuator att=10");
  auto& gen = bench.add("TCPIP::G::INSTR", 3, Role::Gen1);
  auto& ana = bench.add("TCPIP::A::INSTR", 45, Role::Analyzer);
  auto* km = sim::asKm64(&bench.add("USB::KM64", 64, Role::Analyzer));
  ASSERT_NE(km, nullptr);
  gen.receive(":OUTP ON\n");
  gen.receive("FREQ 1000000000.0;*OPC?\n");
  gen.receive("POW -10.00;*OPC?\n");
  std::atomic<int> badReadings{0};
  tqtest::Watchdog dog(std::chrono::seconds(60), "four threads on one bench (a deadlock?)");
  std::thread g([&] {
    for (int i = 0; i < 2000; ++i) gen.receive(i % 2 ? "POW -10.00;*OPC?\n" : "POW -20.00;*OPC?\n");
  });
  std::thread a([&] {
    std::string r;
    ana.receive("FREQ:CENT 1000000000.0\n");
    for (int i = 0; i < 2000; ++i) {
      ana.receive("CALC:MARK:Y?\n");
      // A query whose reply is not queued is skipped, not counted as bad.
      if (!ana.nextReply(r)) continue;
      const double p = std::stod(r);
      if (std::fabs(p + 20) > 1e-6 && std::fabs(p + 30) > 1e-6) ++badReadings;
    }
  });
  std::thread k([&] {
    for (int i = 0; i < 2000; ++i) {
      double w = 0;
      km->readMeasurement(1, 20000, w);
      // The KM64 reads watts, converted here to dBm: 1e-5 W × 1000 = 0.01 mW, and 10·log10(0.01)
      // gives -20 dBm.
      const double p = 10 * std::log10(w * 1000);
      if (std::fabs(p + 20) > 1e-6 && std::fabs(p + 30) > 1e-6) ++badReadings;
    }
  });
  std::thread s([&] {
    for (int i = 0; i < 2000; ++i) {
      (void)gen.statusByte();
      (void)bench.addresses();
      (void)bench.find("TCPIP::A::INSTR");
    }
  });
  g.join();
  a.join();
  k.join();
  s.join();
  EXPECT_EQ(badReadings.load(), 0);
}

}  // namespace
