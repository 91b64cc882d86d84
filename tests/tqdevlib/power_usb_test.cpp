// The USB types through the fake driver libraries and the in-process simulated
// bench: the calls with their arguments as the libraries logged them, and readings
// that follow the generator through the device under test.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/bench.h"
#include "sim/bridge.h"
#include "sim/dut.h"
#include "sim/inprocess.h"
#include "tqdevlib/devcfg.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "tqdevlib/status.h"

using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

constexpr const char* kDut = "bandpass f0=1000 bw=100 il=2 order=3";

class UsbBench : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string text = std::string(
                                 "instrument USB::0xB7E::0x7::100001 type=28;"
                                 "instrument USB::0xB7E::0x0006::100002 type=61;"
                                 "instrument USB::0x0B7E::0x1a::100003 type=64;"
                                 "dut ") + kDut;
    setenv("TQVISA_SIM", text.c_str(), 1);
    sim::installInProcess();
    std::string err;
    benchLoaded_ = sim::loadProcessBench(text, &err);
    libsLoaded_ = tqKg28Dll_Init("") != 0 && tqKa61Dll_Init("") != 0 && tqKmDll_Init("") != 0;
  }
  void SetUp() override {
    ASSERT_TRUE(benchLoaded_);
    ASSERT_TRUE(libsLoaded_) << "fake driver libraries not found through LD_LIBRARY_PATH";
    g1.Typ = 28;
    g1.Ift = IFT_USB;
    g1.Usn = "100001";
    g1.LMin = g1.LMax = -10.0;
    g1.FMin = 950.0;
    g1.FMax = 1050.0;
    g2.Typ = 0;
    sim::clearDriverCallLog();
  }
  void TearDown() override {
    tqDev_Close(g1);
    tqDev_Close(an);
  }
  // The log lines of one entry point, handle numbers left as they came.
  static std::vector<std::string> calls(const std::string& fn) {
    std::vector<std::string> out;
    for (const auto& l : sim::driverCallLog())
      if (l.rfind(fn + " ", 0) == 0) out.push_back(l);
    return out;
  }
  static std::string h(int ses) { return std::to_string(ses); }
  static inline bool benchLoaded_ = false, libsLoaded_ = false;
  DevRec g1, g2, an;
  KaSet ka;
  KrSet kr;
};

TEST_F(UsbBench, UsbGeneratorAndAnalyzerConfiguredAndRead) {
  an.Typ = 61;
  an.Ift = IFT_USB;
  an.Usn = "100002";
  ka.Rlv = -5.0;
  ka.RbwI = 2;
  ka.VbwI = 4;
  ka.Swt = 0.02;
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  const std::string g = h(g1.Ses), a = h(an.Ses);
  EXPECT_THAT(calls("tqkg28_setRFLevel"), ElementsAre("tqkg28_setRFLevel " + g + " -10",
                                                      "tqkg28_setRFLevel " + g + " -10"));
  EXPECT_THAT(calls("tqkg28_setCWFreq"), ElementsAre("tqkg28_setCWFreq " + g + " 1050000000",
                                                     "tqkg28_setCWFreq " + g + " 950000000"));
  EXPECT_THAT(calls("tqkg28_setRFOutputState"), ElementsAre("tqkg28_setRFOutputState " + g + " 1"));
  EXPECT_THAT(calls("tqkg28_configureRefOscilator"),
              ElementsAre("tqkg28_configureRefOscilator " + g + " 1 0 2"));
  EXPECT_THAT(calls("tqka61_confRefLevel"), ElementsAre("tqka61_confRefLevel " + a + " -5"));
  EXPECT_THAT(calls("tqka61_confSpanCenterFrq"), ElementsAre("tqka61_confSpanCenterFrq " + a + " 1 0 0"));
  EXPECT_THAT(calls("tqka61_confSweepTime"), ElementsAre("tqka61_confSweepTime " + a + " 0",
                                                         "tqka61_confSweepTime " + a + " 0.02"));
  EXPECT_THAT(calls("tqka61_configureBandwidth"), ElementsAre("tqka61_configureBandwidth " + a + " 2 4"));
  EXPECT_THAT(calls("tqka61_confSweep"), ElementsAre("tqka61_confSweep " + a + " 1 0"));
  EXPECT_THAT(calls("tqka61_confReferenceOsc"), ElementsAre("tqka61_confReferenceOsc " + a + " 0"));

  // Readings follow the generator through the filter; frequencies go to the drivers
  // truncated to 10 Hz.
  const sim::Dut model = sim::Dut::parse(kDut);
  for (double f : {950e6, 990e6 + 17.9, 1000e6, 1030e6 + 3.0}) {
    sim::clearDriverCallLog();
    ASSERT_EQ(tqGen_SetRfFrq(g1.Ses, g1.Typ, f), 0);
    double dBm = 0.0;
    ASSERT_EQ(tqAna_GetPower(an.Ses, an.Typ, f, dBm, 0.0, 1, 0.0, 1), 0);
    const double f10 = static_cast<double>(static_cast<long long>(f / 10) * 10);
    char want[64];
    std::snprintf(want, sizeof want, "%.15g", f10);
    EXPECT_THAT(calls("tqkg28_setCWFreq"), ElementsAre("tqkg28_setCWFreq " + g + " " + want));
    EXPECT_THAT(calls("tqka61_confSpanCenterFrq"),
                ElementsAre("tqka61_confSpanCenterFrq " + a + " 2 0 " + want));
    EXPECT_THAT(calls("tqka61_actSendTrg"), ElementsAre("tqka61_actSendTrg " + a));
    EXPECT_EQ(calls("tqka61_readCompleteSweepData").size(), 1u);
    EXPECT_NEAR(dBm, model.response(f10, -10.0), 0.01) << f;
  }
}

// The sweep's frequencies are MHz times 10^6 in floating point: 1.009 MHz arrives as
// 1008999.99... Hz, and the drivers still get the 10 Hz it stands for, so the
// generator's start frequency passes its check and the analyzer tunes to it.
TEST_F(UsbBench, FrequenciesJustBelowTheirTenHertzReachTheDriversWhole) {
  an.Typ = 61;
  an.Ift = IFT_USB;
  an.Usn = "100002";
  g1.FMin = 1.009;
  g1.FMax = 1.009;
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  const std::string g = h(g1.Ses), a = h(an.Ses);
  EXPECT_THAT(calls("tqkg28_setCWFreq"), ElementsAre("tqkg28_setCWFreq " + g + " 1009000",
                                                     "tqkg28_setCWFreq " + g + " 1009000"));
  sim::clearDriverCallLog();
  double dBm = 0.0;
  ASSERT_EQ(tqAna_GetPower(an.Ses, an.Typ, g1.FMin * 1e6, dBm, 0.0, 1, 0.0, 1), 0);
  EXPECT_THAT(calls("tqka61_confSpanCenterFrq"),
              ElementsAre("tqka61_confSpanCenterFrq " + a + " 2 0 1009000"));
}

TEST_F(UsbBench, UsbPowerSensorConfiguredReadAndZeroed) {
  an.Typ = 64;
  an.Ift = IFT_USB;
  an.Usn = "100003";
  an.Pid = 0x1a;
  an.Res = 2;
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  const std::string a = h(an.Ses);
  EXPECT_THAT(calls("tqkm64_avg_configureAvgAuto"), ElementsAre("tqkm64_avg_configureAvgAuto " + a + " 1 2"));
  EXPECT_THAT(calls("tqkm64_range_setAutoEnabled"), ElementsAre("tqkm64_range_setAutoEnabled " + a + " 1 1"));
  const sim::Dut model = sim::Dut::parse(kDut);
  ASSERT_EQ(tqGen_SetRfFrq(g1.Ses, g1.Typ, 1e9), 0);
  sim::clearDriverCallLog();
  double dBm = 0.0;
  ASSERT_EQ(tqAna_GetPower(an.Ses, an.Typ, 1e9, dBm, 0.0, 1, 0.0, 1), 0);
  EXPECT_THAT(calls("tqkm64_chan_setCorrectionFrequency"),
              ElementsAre("tqkm64_chan_setCorrectionFrequency " + a + " 1 1000000000"));
  EXPECT_THAT(calls("tqkm64_meass_readMeasurement"),
              ElementsAre("tqkm64_meass_readMeasurement " + a + " 1 20000 ptr"));
  EXPECT_NEAR(dBm, model.response(1e9, -10.0), 0.01);
  EXPECT_NEAR(dBm, -12.0, 0.01);  // -10 dBm less the filter's 2 dB at its centre
  // Zeroing, as the device panel does it: the generator off first.
  EXPECT_EQ(tqGen_SetRfOn(g1.Ses, g1.Typ, 0), 0);
  EXPECT_THAT(calls("tqkg28_setRFOutputState"), Contains("tqkg28_setRFOutputState " + h(g1.Ses) + " 0"));
  EXPECT_EQ(tqMtr_SetZero(an.Ses, an.Typ), 0);
  EXPECT_THAT(calls("tqkm64_chans_zero"), ElementsAre("tqkm64_chans_zero " + a));
}

// A driver that hands back a value no level can come from (NAN, an infinity) makes
// the reading fail as a reply without a finite number does, not as a reading of no
// level. The fake libraries' results pass through a bridge that replaces them.
double gReplacement = 0.0;

std::int32_t replacingUsb(TqSimUsbCall* c) {
  const std::int32_t st = sim::localBridge()->usb(c);
  const std::string fn = c->fn;
  if (fn == "tqkm64_meass_readMeasurement" && c->outD) *c->outD = gReplacement;
  if (fn == "tqka61_readCompleteSweepData" && c->outD && c->outCount && *c->outCount > 1)
    c->outD[1] = gReplacement;
  return st;
}

TEST_F(UsbBench, NonFiniteDriverValuesAreNoFiniteReading) {
  TqSimBridge replacing = *sim::localBridge();
  replacing.usb = replacingUsb;
  tqsim_hub_set(&replacing);
  struct Sensor {
    int typ;
    const char* usn;
  };
  for (const Sensor& k : {Sensor{64, "100003"}, Sensor{61, "100002"}}) {
    an = DevRec();
    an.Typ = k.typ;
    an.Ift = IFT_USB;
    an.Usn = k.usn;
    an.Pid = 0x1a;
    ASSERT_EQ(tqDev_Init(an), 0) << k.typ;
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
      gReplacement = v;
      double dBm = 7.0;
      EXPECT_EQ(tqAna_GetPower(an.Ses, an.Typ, 1e9, dBm, 0.0, 1, 0.0, 1), TQ_ERROR_NOT_FINITE)
          << k.typ << " " << v;
      EXPECT_EQ(dBm, 0.0) << k.typ << " " << v;
    }
    // A finite value still reads as before.
    gReplacement = k.typ == 64 ? 0.002 : 0.5;
    double dBm = 7.0;
    EXPECT_EQ(tqAna_GetPower(an.Ses, an.Typ, 1e9, dBm, 0.0, 1, 0.0, 1), 0) << k.typ;
    tqDev_Close(an);
  }
  tqsim_hub_set(sim::localBridge());
}

}  // namespace
