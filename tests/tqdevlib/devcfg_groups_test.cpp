// Every analyzer dialect against the simulator's own models (in-process backend):
// configuration, a reading that follows generator 1 through an attenuator, the end
// of the run, and meter zeroing where the type has it.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "sim/inprocess.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devcfg.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"

namespace {

// One analyzer on the bench. It holds the type, the resource the simulator registers it under, the
// interface and address copied into the device record, and whether tqMtr_SetZero is exercised.
struct AnaCase {
  int type;
  const char* rsrc;  // bench resource
  int ift;
  int pad;           // GPIB address or COM port
  bool zero;         // has meter zeroing to test
};

// Each entry gets its own GPIB address or port, so the resources stay distinct. For the ASRL1
// entry, pad is used as the COM port number.
constexpr AnaCase kCases[] = {
    {45, "GPIB0::20::INSTR", IFT_GPIB0, 20, false},
    {31, "GPIB0::21::INSTR", IFT_GPIB0, 21, false},
    {58, "GPIB0::22::INSTR", IFT_GPIB0, 22, false},
    {30, "GPIB0::23::INSTR", IFT_GPIB0, 23, false},
    {32, "GPIB0::24::INSTR", IFT_GPIB0, 24, false},
    {33, "GPIB0::25::INSTR", IFT_GPIB0, 25, false},
    {60, "GPIB0::26::INSTR", IFT_GPIB0, 26, false},
    {59, "GPIB0::27::INSTR", IFT_GPIB0, 27, false},
    {63, "GPIB0::28::INSTR", IFT_GPIB0, 28, true},
    {65, "GPIB0::29::INSTR", IFT_GPIB0, 29, false},
    {66, "GPIB0::30::INSTR", IFT_GPIB0, 30, true},
    {67, "GPIB1::1::INSTR", IFT_GPIB1, 1, true},
    {69, "GPIB1::2::INSTR", IFT_GPIB1, 2, true},
    {68, "ASRL1::INSTR", IFT_RS232, 1, true},
};

class Groups : public ::testing::TestWithParam<AnaCase> {
 protected:
  static void SetUpTestSuite() {
    // One bench description lists generator 1, a 10 dB attenuator as the device under test, and
    // every analyzer in kCases. TQVISA_SIM is set before the in-process backend is installed.
    std::string text = "instrument TCPIP::sim-gen1::INSTR type=3 role=gen1;dut attenuator att=10";
    for (const auto& c : kCases)
      text += std::string(";instrument ") + c.rsrc + " type=" + std::to_string(c.type) + " role=analyzer";
    setenv("TQVISA_SIM", text.c_str(), 1);
    sim::installInProcess();
    tq::setPace({[](double) {}, nullptr});  // the 6-second zeroing waits cost nothing here
  }
  static void TearDownTestSuite() {
    // Clears the no-wait pacing so it does not carry over to other suites.
    tq::setPace({});
    unsetenv("TQVISA_SIM");
  }
};

TEST_P(Groups, ConfigureReadAndRestore) {
  const AnaCase& c = GetParam();
  DevRec g1, g2, an;
  g1.Typ = 3;
  g1.Ift = IFT_VXI11;
  g1.Ipa = "sim-gen1";
  g1.LMin = g1.LMax = -20.0;
  g1.FMin = g1.FMax = 1000.0;
  an.Typ = c.type;
  an.Ift = c.ift;
  an.Pad = c.pad;
  an.Por = c.pad;
  an.Bau = 9600;
  an.Dat = 8;
  an.Stp = 10;
  KaSet ka;
  ka.Fst = 1;
  KrSet kr{10, 9000, 0, 0, 1};  // receivers in dBm
  // Configuration must succeed for every analyzer type with the same generator and receiver
  // settings.
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK) << c.type;
  double swt = 0.0;
  EXPECT_EQ(tqAna_GetSwt(an.Ses, an.Typ, swt), 0);
  double dBm = 0.0;
  ASSERT_EQ(tqAna_GetPower(an.Ses, an.Typ, 1e9, dBm, 0.0, 1, swt, ka.Fst), 0) << c.type;
  // Generator 1 at -20 dBm through the 10 dB attenuator gives -30 dBm at the analyzer.
  EXPECT_NEAR(dBm, -30.0, 0.01) << c.type;
  // The generator one step up: the reading follows.
  ASSERT_EQ(tqGen_SetRfLvl(g1.Ses, g1.Typ, -15.0), 0);
  ASSERT_EQ(tqAna_GetPower(an.Ses, an.Typ, 1e9, dBm, 0.0, 1, swt, ka.Fst), 0) << c.type;
  // -15 dBm less 10 dB is -25 dBm.
  EXPECT_NEAR(dBm, -25.0, 0.01) << c.type;
  EXPECT_EQ(tqAna_SetDispl(an.Ses, an.Typ, 1), 0);
  EXPECT_EQ(tqAna_SetSweep(an.Ses, an.Typ, 1), 0);
  EXPECT_EQ(tqDev_Local(an), 0);
  // Zeroing runs with generator 1's RF switched off, after the analyzer has been returned to
  // local.
  if (c.zero) {
    EXPECT_EQ(tqGen_SetRfOn(g1.Ses, g1.Typ, 0), 0);
    EXPECT_EQ(tqMtr_SetZero(an.Ses, an.Typ), 0) << c.type;
  }
  tqDev_Close(g1);
  tqDev_Close(an);
}

struct GenCase {
  int type;
  const char* host;  // VXI-11 host of the bench resource
};

constexpr GenCase kGens[] = {
    {3, "sim-g3"}, {7, "sim-g7"}, {18, "sim-g18"}, {22, "sim-g22"}, {25, "sim-g25"},
    {9, "sim-g9"}, {12, "sim-g12"}, {26, "sim-g26"}, {2, "sim-g2"},
};

class GenGroups : public ::testing::TestWithParam<GenCase> {
 protected:
  static void SetUpTestSuite() {
    // A through connection and one type 45 analyzer. Each generator type has its own host name, so
    // its configuration reaches its own simulator instrument.
    std::string text = "instrument TCPIP::sim-ana::INSTR type=45 role=analyzer;dut through";
    for (const auto& g : kGens)
      text += std::string(";instrument TCPIP::") + g.host + "::INSTR type=" + std::to_string(g.type) +
              " role=gen1";
    setenv("TQVISA_SIM", text.c_str(), 1);
    sim::installInProcess();
  }
  static void TearDownTestSuite() { unsetenv("TQVISA_SIM"); }
};

// Each generator dialect: range checks inside and outside its limits, RF on, and a
// reading that follows its level and frequency.
TEST_P(GenGroups, RangeChecksAndSweepPoint) {
  const GenCase& c = GetParam();
  DevRec g1, g2, an;
  g1.Typ = c.type;
  g1.Ift = IFT_VXI11;
  g1.Ipa = c.host;
  // Levels are in dBm and frequencies in MHz. The readings below at 600 and 1200 MHz lie inside
  // the 500 to 1500 range.
  g1.LMin = -30.0;
  g1.LMax = 0.0;
  g1.FMin = 500.0;
  g1.FMax = 1500.0;
  an.Typ = 45;
  an.Ift = IFT_VXI11;
  an.Ipa = "sim-ana";
  KaSet ka;
  ka.Fst = 1;
  KrSet kr;
  ASSERT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_OK) << c.type;
  for (double f : {600e6, 1200e6}) {
    ASSERT_EQ(tqGen_SetRfLvl(g1.Ses, g1.Typ, -12.0), 0);
    ASSERT_EQ(tqGen_SetRfFrq(g1.Ses, g1.Typ, f), 0);
    double dBm = 0.0;
    ASSERT_EQ(tqAna_GetPower(an.Ses, an.Typ, f, dBm, 0.0, 1, 0.0, 1), 0);
    // With a through connection the analyzer reads the generator's own -12 dBm at each frequency.
    EXPECT_NEAR(dBm, -12.0, 0.01) << c.type << " at " << f;
  }
  // An 80 dBm upper level fails the level check with CFG_G1_LMAX. LMax is restored before FMax is
  // raised, so the next failure comes from the frequency check alone.
  g1.LMax = 80.0;
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_G1_LMAX) << c.type;
  g1.LMax = 0.0;
  g1.FMax = 1e7;  // 10 THz
  EXPECT_EQ(tqCfgDev(g1, g2, an, ka, kr), CFG_G1_FMAX) << c.type;
  tqDev_Close(g1);
  tqDev_Close(an);
}

// Each instance is named KG followed by its type, for example KG3.
INSTANTIATE_TEST_SUITE_P(Types, GenGroups, ::testing::ValuesIn(kGens),
                         [](const ::testing::TestParamInfo<GenCase>& p) {
                           return "KG" + std::to_string(p.param.type);
                         });

// Each instance is named KA followed by its type, for example KA45.
INSTANTIATE_TEST_SUITE_P(Types, Groups, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AnaCase>& p) {
                           return "KA" + std::to_string(p.param.type);
                         });

}  // namespace
