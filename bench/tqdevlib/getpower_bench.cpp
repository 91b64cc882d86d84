// tqAna_GetPower readings per second: against an instrument that answers at once
// (the cost of the library and the VISA layer alone), against the in-process
// simulator (plus the instrument model and the device under test), and over VXI-11
// on loopback against the simulator server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sim/inprocess.h"
#include "sim/server_process.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devcfg.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "visa/backend.h"
#include "visa/visa.h"

namespace {

// An instrument that takes every message and answers every read with one level.
class ConstantInstrument : public visa::Backend {
 public:
  visa::ViStatus write(const visa::ViByte*, std::size_t count, std::size_t& written,
                       const visa::IoSettings&) override {
    written = count;
    return visa::VI_SUCCESS;
  }
  visa::ViStatus read(visa::ViByte* buf, std::size_t count, std::size_t& got,
                      const visa::IoSettings&) override {
    static constexpr char kReply[] = "-23.456\n";
    got = std::min(count, sizeof kReply - 1);
    for (std::size_t i = 0; i < got; ++i) buf[i] = static_cast<visa::ViByte>(kReply[i]);
    return visa::VI_SUCCESS;
  }
  visa::ViStatus readStb(visa::ViUInt16& stb, const visa::IoSettings&) override {
    stb = 0x90;
    return visa::VI_SUCCESS;
  }
  visa::ViStatus clear(const visa::IoSettings&) override { return visa::VI_SUCCESS; }
  visa::ViStatus gpibControlRen(visa::ViUInt16, const visa::IoSettings&) override {
    return visa::VI_SUCCESS;
  }
};

DevRec lan(int type, const char* host) {
  DevRec d;
  d.Typ = type;
  d.Ift = IFT_VXI11;
  d.Ipa = host;
  return d;
}

// Configures generator 1 and the analyzer and reads one point per iteration.
void readings(benchmark::State& state, DevRec g1, DevRec an) {
  DevRec g2;
  KaSet ka;
  ka.Fst = 1;
  KrSet kr;
  g1.LMin = g1.LMax = -10.0;
  g1.FMin = 900.0;
  g1.FMax = 1100.0;
  if (const int r = tqCfgDev(g1, g2, an, ka, kr); r != CFG_OK) {
    state.SkipWithError(("configuration failed: " + std::to_string(r)).c_str());
    return;
  }
  double swt = 0.0;
  tqAna_GetSwt(an.Ses, an.Typ, swt);
  double f = 900e6, dBm = 0.0;
  for (auto _ : state) {
    if (tqAna_GetPower(an.Ses, an.Typ, f, dBm, 0.0, 1, swt, 1) != 0) {
      state.SkipWithError("reading failed");
      break;
    }
    benchmark::DoNotOptimize(dBm);
    f = f < 1100e6 ? f + 1e6 : 900e6;
  }
  state.counters["readings/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  tqDev_Close(g1);
  tqDev_Close(an);
}

void BM_GetPower_ConstantInstrument(benchmark::State& state) {
  setenv("TQVISA_SIM", "constant", 1);
  visa::setSimulatorFactory([](std::string_view, std::unique_ptr<visa::Backend>& out) {
    out = std::make_unique<ConstantInstrument>();
    return visa::VI_SUCCESS;
  });
  DevRec an = lan(45, "sim-ana");
  an.Ses = 0;
  // Open the analyzer only: readings need no generator here.
  if (tqDev_Init(an) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  double dBm = 0.0, f = 1e9;
  for (auto _ : state) {
    // A failing call is no reading: it ends the benchmark rather than being timed as one.
    if (const int st = tqAna_GetPower(an.Ses, 45, f, dBm, 0.0, 1, 0.001, 1); st != 0) {
      state.SkipWithError(("reading failed: status " + std::to_string(st)).c_str());
      break;
    }
    benchmark::DoNotOptimize(dBm);
    f += 1.0;
  }
  state.counters["readings/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  tqDev_Close(an);
  unsetenv("TQVISA_SIM");
}
BENCHMARK(BM_GetPower_ConstantInstrument);

void BM_GetPower_InProcessSimulator(benchmark::State& state) {
  setenv("TQVISA_SIM",
         "instrument TCPIP::sim-gen1::INSTR type=3 role=gen1;"
         "instrument TCPIP::sim-ana::INSTR type=45 role=analyzer;"
         "dut bandpass f0=1000 bw=100 il=2 order=3",
         1);
  sim::installInProcess();
  readings(state, lan(3, "sim-gen1"), lan(45, "sim-ana"));
  unsetenv("TQVISA_SIM");
}
BENCHMARK(BM_GetPower_InProcessSimulator);

void BM_GetPower_Vxi11Loopback(benchmark::State& state) {
  unsetenv("TQVISA_SIM");
  sim::ServerProcess srv(
      "instrument TCPIP::127.0.0.1::inst0::INSTR type=3 role=gen1\n"
      "instrument TCPIP::127.0.0.1::inst1::INSTR type=45 role=analyzer\n"
      "dut bandpass f0=1000 bw=100 il=2 order=3\n",
      false);
  if (!srv.ok()) {
    state.SkipWithError(("server: " + srv.error()).c_str());
    return;
  }
  readings(state, lan(3, "127.0.0.1"), lan(45, "127.0.0.1::inst1"));
}
BENCHMARK(BM_GetPower_Vxi11Loopback)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
