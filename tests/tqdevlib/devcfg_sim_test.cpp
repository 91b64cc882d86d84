// Whole measurements over real VXI-11 on loopback against the simulator server:
// configuration, a 201-point sweep through a band-pass filter and through a mixer
// with a fixed LO, and the failures of an instrument that stops answering, drops the
// connection, answers garbage or never ends its reply.
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/dut.h"
#include "sim/server_process.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devcfg.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "visa/visa.h"
#include "watchdog.h"

namespace {

constexpr const char* kGen1 = "TCPIP::127.0.0.1::inst0::INSTR";
constexpr const char* kAna = "TCPIP::127.0.0.1::inst1::INSTR";
constexpr const char* kGen2 = "TCPIP::127.0.0.1::inst2::INSTR";

std::string bench(const char* dut) {
  return std::string("instrument ") + kGen1 + " type=3 role=gen1\n" +
         "instrument " + kAna + " type=45 role=analyzer\n" +
         "instrument " + kGen2 + " type=22 role=gen2\n" + "dut " + dut + "\n";
}

DevRec lanRecord(int type, const char* host) {
  DevRec d;
  d.Typ = type;
  d.Ift = IFT_VXI11;
  d.Ipa = host;
  return d;
}

class SimMeasurement : public ::testing::Test {
 protected:
  void SetUp() override {
    g1 = lanRecord(3, "127.0.0.1");  // inst0
    g1.LMin = g1.LMax = -10.0;
    g1.FMin = 900.0;
    g1.FMax = 1100.0;
    g2.Typ = 0;
    an = lanRecord(45, "127.0.0.1::inst1");
    ka.Fst = 1;
    ka.Swt = 0.001;
  }
  void TearDown() override {
    tqDev_Close(g1);
    tqDev_Close(g2);
    tqDev_Close(an);
  }
  // One sweep point as the measurement run takes it.
  int point(double rfMHz, double ifMHz, double& dBm) {
    int st = tqGen_SetRfLvl(g1.Ses, g1.Typ, g1.LMin);
    if (st == 0) st = tqGen_SetRfFrq(g1.Ses, g1.Typ, rfMHz * 1e6);
    if (st == 0) st = tqAna_GetPower(an.Ses, an.Typ, ifMHz * 1e6, dBm, 0.0, 1, swt, ka.Fst);
    return st;
  }
  DevRec g1, g2, an;
  KaSet ka;
  KrSet kr;
  double swt = 0.0;
};

TEST_F(SimMeasurement, BandPassFilterReproducedAt201Frequencies) {
  const char* dut = "bandpass f0=1000 bw=100 il=2 order=3";
  sim::ServerProcess srv(bench(dut));
  ASSERT_TRUE(srv.ok()) << srv.error();
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  ASSERT_EQ(tqAna_GetSwt(an.Ses, an.Typ, swt), 0);
  const sim::Dut model = sim::Dut::parse(dut);
  double worst = 0.0;
  std::vector<double> levels(201);
  for (int i = 0; i <= 200; ++i) {
    const double f = 900.0 + i;
    double& dBm = levels[static_cast<std::size_t>(i)];
    ASSERT_EQ(point(f, f, dBm), 0) << f;
    const double want = model.response(f * 1e6, g1.LMin);
    EXPECT_NEAR(dBm, want, 0.01) << f << " MHz";
    worst = std::max(worst, std::fabs(dBm - want));
  }
  RecordProperty("worst_dB", std::to_string(worst));
  // By hand, a third-order Butterworth band-pass: -10 dBm - 2 dB - 10log10(1 + x^6)
  // with x = (f - 1000 MHz) / 50 MHz.
  const struct { int mhz; double dBm; } kHand[] = {
      {900, -30.1291}, {950, -15.0103}, {1000, -12.0}, {1025, -12.0673}, {1050, -15.0103}, {1100, -30.1291}};
  for (const auto& h : kHand) EXPECT_NEAR(levels[static_cast<std::size_t>(h.mhz - 900)], h.dBm, 0.01) << h.mhz;
  // The end of the run: display and continuous sweep back, instruments to local.
  EXPECT_EQ(tqAna_SetDispl(an.Ses, an.Typ, 1), 0);
  EXPECT_EQ(tqAna_SetSweep(an.Ses, an.Typ, 1), 0);
  EXPECT_EQ(tqDev_Local(an), 0);
  EXPECT_EQ(tqDev_Local(g1), 0);
  const auto got = srv.received(kAna);
  EXPECT_THAT(got, ::testing::Contains("SYST:DISP:UPD OFF\n"));
  EXPECT_THAT(got, ::testing::Contains("INIT:CONT OFF\n"));
}

TEST_F(SimMeasurement, MixerWithFixedLo) {
  const char* dut = "mixer loss=7 k=1 sideband=lsb";
  sim::ServerProcess srv(bench(dut));
  ASSERT_TRUE(srv.ok()) << srv.error();
  g2 = lanRecord(22, "127.0.0.1::inst2");
  g2.LMin = g2.LMax = 7.0;
  g2.FMin = g2.FMax = 1500.0;  // fixed LO
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  ASSERT_EQ(tqAna_GetSwt(an.Ses, an.Typ, swt), 0);
  const sim::Dut model = sim::Dut::parse(dut);
  for (int i = 0; i <= 200; ++i) {
    const double rf = 900.0 + i;
    const double lo = 1500.0;
    ASSERT_EQ(tqGen_SetRfFrq(g2.Ses, g2.Typ, lo * 1e6), 0);
    double dBm = 0.0;
    ASSERT_EQ(point(rf, std::fabs(rf - lo), dBm), 0) << rf;
    EXPECT_NEAR(dBm, model.response(rf * 1e6, g1.LMin), 0.01) << rf << " MHz";
    EXPECT_NEAR(dBm, -17.0, 0.01) << rf << " MHz";  // -10 dBm less the 7 dB conversion loss
  }
  // Tuned away from the IF the analyzer sees nothing of the signal.
  double off = 0.0;
  ASSERT_EQ(point(1000.0, 1000.0, off), 0);
  EXPECT_LT(off, model.response(1000e6, g1.LMin) - 20.0);
}

TEST_F(SimMeasurement, GeneratorLimitsFailTheRangeChecks) {
  sim::ServerProcess srv(bench("through"));
  ASSERT_TRUE(srv.ok()) << srv.error();
  g1.LMax = 60.0;  // beyond any generator's level range
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_G1_LMAX);
  g1.LMax = -10.0;
  g1.FMax = 1e6;  // 1 THz
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_G1_FMAX);
}

struct FaultCase {
  const char* kind;
  const char* extra;
};

class SimFaults : public SimMeasurement, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaults, ReadingFailsWithinTheTimeOut) {
  sim::ServerProcess srv(bench("through"));
  ASSERT_TRUE(srv.ok()) << srv.error();
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  double dBm = 0.0;
  ASSERT_EQ(point(1000.0, 1000.0, dBm), 0);
  // A short time-out, so that a silent instrument costs little.
  ASSERT_EQ(visa::viSetAttribute(static_cast<visa::ViSession>(an.Ses), visa::VI_ATTR_TMO_VALUE, 300), 0);
  // The fault acts after the first command of the reading: mid-sequence.
  std::string line = std::string("fault ") + kAna + " kind=" + GetParam().kind + " after=1" + GetParam().extra;
  ASSERT_TRUE(srv.control(line)) << line;
  tqtest::Watchdog dog(std::chrono::seconds(30), std::string("three readings (") + GetParam().kind + " analyzer)");
  for (int i = 0; i < 3; ++i) {
    dBm = 99.0;
    const int st = point(1000.0, 1000.0, dBm);
    EXPECT_NE(st, 0) << GetParam().kind;
    EXPECT_EQ(dBm, 0.0) << GetParam().kind;
  }
  // The generator, on its own connection, still answers.
  double lvl = 0.0;
  EXPECT_EQ(tqGen_GetRfLvl(g1.Ses, g1.Typ, lvl), 0);
  EXPECT_DOUBLE_EQ(lvl, -10.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SimFaults,
                         ::testing::Values(FaultCase{"silent", ""}, FaultCase{"drop", ""},
                                           FaultCase{"garbage", ""}, FaultCase{"endless", ""},
                                           FaultCase{"delay", " ms=2000"}),
                         [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.kind); });

// A generator that stops answering in the middle of its range checks fails the step
// it stopped in; one that drops the connection fails the same way.
TEST_F(SimMeasurement, GeneratorStopsAnsweringDuringConfiguration) {
  sim::ServerProcess srv(bench("through"));
  ASSERT_TRUE(srv.ok()) << srv.error();
  for (const char* kind : {"silent", "drop", "garbage"}) {
    tqtest::Watchdog dog(std::chrono::seconds(30), std::string("a configuration (") + kind + " generator)");
    ASSERT_EQ(tqDev_Init(g1), 0);
    ASSERT_EQ(visa::viSetAttribute(static_cast<visa::ViSession>(g1.Ses), visa::VI_ATTR_TMO_VALUE, 300), 0);
    // Stop level set and read back (two messages), then the fault: start level fails.
    ASSERT_TRUE(srv.control(std::string("fault ") + kGen1 + " kind=" + kind + " after=2"));
    EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_G1_LMIN) << kind;
    ASSERT_TRUE(srv.control(std::string("fault ") + kGen1 + " off"));
    tqDev_Close(g1);
    g1.Ses = 0;
  }
}

// The status-byte polls of KA60 (back to back) and KM65 (every 0.1 s) complete on a
// live instrument and end at the session's time-out on a silent one.
TEST_F(SimMeasurement, StatusBytePollsEndAtTheTimeOut) {
  const std::string text = bench("through") +
                           "instrument TCPIP::127.0.0.1::inst3::INSTR type=60 role=analyzer\n"
                           "instrument TCPIP::127.0.0.1::inst4::INSTR type=65 role=analyzer\n";
  sim::ServerProcess srv(text);
  ASSERT_TRUE(srv.ok()) << srv.error();
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK);
  for (const char* host : {"127.0.0.1::inst3", "127.0.0.1::inst4"}) {
    tqtest::Watchdog dog(std::chrono::seconds(30), std::string("the status-byte polls of ") + host);
    DevRec m = lanRecord(std::string(host).ends_with("3") ? 60 : 65, host);
    ASSERT_EQ(tqCfgDev(g1, g2, m, ka, kr), CFG_OK) << host;
    ASSERT_EQ(tqGen_SetRfFrq(g1.Ses, g1.Typ, 1e9), 0);
    double dBm = 0.0;
    EXPECT_EQ(tqAna_GetPower(m.Ses, m.Typ, 1e9, dBm, 0.0, 1, 0.0, 1), 0) << host;
    EXPECT_NEAR(dBm, -10.0, 0.01) << host;
    ASSERT_EQ(visa::viSetAttribute(static_cast<visa::ViSession>(m.Ses), visa::VI_ATTR_TMO_VALUE, 300), 0);
    const std::string key = std::string("TCPIP::") + host + "::INSTR";
    ASSERT_TRUE(srv.control("fault " + key + " kind=silent"));
    dBm = 99.0;
    EXPECT_NE(tqAna_GetPower(m.Ses, m.Typ, 1e9, dBm, 0.0, 1, 0.0, 1), 0) << host;
    EXPECT_EQ(dBm, 0.0);
    tqDev_Close(m);
  }
}

TEST_F(SimMeasurement, RefusedOpeningIsTheAnalyzersInitCode) {
  sim::ServerProcess srv(bench("through") + "fault " + kAna + " kind=refuse\n");
  ASSERT_TRUE(srv.ok()) << srv.error();
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_AN_INIT);
}

}  // namespace
