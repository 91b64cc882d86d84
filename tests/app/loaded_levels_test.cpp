// A data file holds readings but no levels: the operator says at which level
// it was measured by setting generator 1's start level after loading, and
// Conv. Loss, Normalize and the normalization file take the levels in force
// when they run. A measured trace keeps the levels it was measured at. The
// expected numbers are worked out by hand: a reading minus the level of its
// step (start level plus index times step).
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "support/app_fixture.h"
#include "support/devpanel_helpers.h"
#include "support/plot_values.h"
#include "ui/testing.h"
#include "ui/ui.h"

using apptest::AppTest;
using apptest::readFile;
using apptest::rowAt;
using apptest::yAt;
using tqui::test::PlotRecord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::vector<PlotRecord> plots() { return tqui::test::GraphPlots(hRun, R_GRF); }

std::string statusText() {
  std::string text;
  GetCtrlVal(hRun, R_TMSG, &text);
  return text;
}

// One trace of two level steps at three points, measured (so the operator
// knows) from -30 dBm in steps of 5 dB.
constexpr const char* kFile =
    "Repetition  Count: 1\n"
    "Level Sweep Count: 2\n"
    "Measurement Count: 3\n"
    "900.000000 -31.000 -30.500\n"
    "1000.000000 -33.000 -28.000\n"
    "1100.000000 -35.500 -26.250\n";

// A level sweep of two steps, -10 and -5 dBm, over the bench's band-pass;
// generator 2's level is 3 dBm. One Start leaves Normalize and Conv. Loss
// enabled, as an operator who measured before loading finds them.
class LoadedLevelsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeCfg([] {
      sw.LevelSweep = 1;
      g1.LMin = -10;
      g1.LMax = -5;
      g1.LSte = 5;
      g2.LMin = 3;
    });
    start();
    ASSERT_TRUE(click(R_START));
    ASSERT_THAT(messageTexts(), IsEmpty());
    ASSERT_EQ(NLvl, 2);
  }
  // Generator 1's start and stop level, committed on the sweep-parameter
  // panel in the order that keeps the start below the stop.
  static void setLevels(double lMin, double lMax) {
    if (lMin > g1.LMax) {
      ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMAX, lMax));
      ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMIN, lMin));
    } else {
      ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMIN, lMin));
      ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMAX, lMax));
    }
    ASSERT_DOUBLE_EQ(g1.LMin, lMin);
    ASSERT_EQ(NLvl, 2);
  }
  void load(const std::string& path) {
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
    ASSERT_TRUE(menu(M_RES_LOADAT));
    ASSERT_THAT(messageTexts(), IsEmpty());
  }
  // The file above loaded while -10 dBm is in force, then the levels it was
  // measured at set.
  void loadAtMinus10ThenSetMinus30() {
    const std::string path = dir + "/loaded.dat";
    apptest::writeFile(path, kFile);
    load(path);
    ASSERT_EQ(NTrc, 1);
    setLevels(-30, -25);
  }
  std::string save(int item, const std::string& name) {
    const std::string path = dir + "/" + name;
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
    EXPECT_TRUE(menu(item));
    return readFile(path);
  }
};

}  // namespace

TEST_F(LoadedLevelsTest, ConvLossOfALoadedTraceIsAgainstTheStartLevelInForce) {
  loadAtMinus10ThenSetMinus30();
  ASSERT_FALSE(dimmed(R_CLOSS));
  ASSERT_EQ(ds.NIndex, 0);
  ASSERT_TRUE(click(R_CLOSS));
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].color, 0x808080);
  // -31 - (-30), -33 - (-30), -35.5 - (-30).
  EXPECT_THAT(ps[0].x, ElementsAre(900, 1000, 1100));
  ASSERT_EQ(ps[0].y.size(), 3u);
  EXPECT_NEAR(ps[0].y[0], -1.0, 1e-9);
  EXPECT_NEAR(ps[0].y[1], -3.0, 1e-9);
  EXPECT_NEAR(ps[0].y[2], -5.5, 1e-9);
  EXPECT_EQ(statusText(), "Conversion Loss (Ref.Level -30.00 dBm)");
}

TEST_F(LoadedLevelsTest, NormalizeWithALoadedTraceIsAgainstTheLevelOfItsStepInForce) {
  loadAtMinus10ThenSetMinus30();
  ASSERT_TRUE(apptest::typeNumber(hRun, R_NIDX, 1));
  ASSERT_EQ(ds.NIndex, 1);
  ASSERT_FALSE(dimmed(R_NORM));
  ASSERT_TRUE(click(R_NORM));
  EXPECT_THAT(messageTexts(), IsEmpty());
  EXPECT_EQ(statusText(), "Normalized");
  // Step 1 lies at -30 + 5 = -25 dBm: -30.5 + 25, -28 + 25, -26.25 + 25.
  ASSERT_EQ(Nrm.size(), 3u);
  EXPECT_NEAR(Nrm[0], -5.5, 1e-9);
  EXPECT_NEAR(Nrm[1], -3.0, 1e-9);
  EXPECT_NEAR(Nrm[2], -1.25, 1e-9);
  // The reference line at the start level in force, which the right axis calls 0.
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].color, 0xFFFF00);
  EXPECT_THAT(ps[0].y, ElementsAre(-30, -30, -30));
}

TEST_F(LoadedLevelsTest, NormalizationFileOfALoadedTraceIsAgainstTheLevelsInForce) {
  loadAtMinus10ThenSetMinus30();
  // Each reading against -30 dBm (generator 1's start level) and 3 dBm (generator 2's).
  EXPECT_EQ(save(M_RES_SAVNRM, "norm.dat"),
            "900.000000 -1.000 -34.000 -0.500 -33.500\n"
            "1000.000000 -3.000 -36.000 2.000 -31.000\n"
            "1100.000000 -5.500 -38.500 3.750 -29.250\n");
  // Generator 2's level is the one in force too (its control is dimmed while
  // generator 2 is "None", so the record takes it directly).
  g2.LMin = -7;
  EXPECT_THAT(rowAt(save(M_RES_SAVNRM, "norm2.dat"), 900), ElementsAre(-1, -24, -0.5, -23.5));
}

TEST_F(LoadedLevelsTest, SaveDataLoadDataSaveNormalizationGivesBackTheNormalizationFile) {
  // Measured from -30 dBm; both files saved.
  setLevels(-30, -25);
  ASSERT_TRUE(click(R_START));
  ASSERT_THAT(messageTexts(), IsEmpty());
  const std::string before = save(M_RES_SAVNRM, "norm-measured.dat");
  ASSERT_FALSE(before.empty());
  // 2 dB below each step's level at 1000 MHz: -32 and -27 dBm.
  EXPECT_THAT(rowAt(before, 1000), ElementsAre(-2, -35, 3, -30));
  save(M_RES_SAVDAT, "measured.dat");
  // Another measurement at -10 dBm; the file loaded while that is in force,
  // then the levels it was measured at set again.
  setLevels(-10, -5);
  ASSERT_TRUE(click(R_START));
  load(dir + "/measured.dat");
  setLevels(-30, -25);
  EXPECT_EQ(save(M_RES_SAVNRM, "norm-loaded.dat"), before);
}

TEST_F(LoadedLevelsTest, ATraceMeasuredAfterALoadKeepsItsOwnLevels) {
  loadAtMinus10ThenSetMinus30();
  // Start measures at -30 and -25 dBm; then the levels change again.
  ASSERT_TRUE(click(R_START));
  ASSERT_THAT(messageTexts(), IsEmpty());
  setLevels(-20, -15);
  // -32 and -27 dBm at 1000 MHz (the band-pass's 2 dB), against -30 and 3 dBm
  // as measured.
  EXPECT_THAT(rowAt(save(M_RES_SAVNRM, "norm.dat"), 1000), ElementsAre(-2, -35, 3, -30));
  ASSERT_TRUE(click(R_CLOSS));
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_NEAR(yAt(ps[0], 1000), -2.0, 1e-6);
  EXPECT_EQ(statusText(), "Conversion Loss (Ref.Level -30.00 dBm)");
}
