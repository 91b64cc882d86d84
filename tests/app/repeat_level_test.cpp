// Repeat at another drive level: traces measured at different generator
// levels share the store, each keeps the levels it was measured at, and
// Normalize, Conv. Loss and the normalization file use them; the normalized
// display's reference line follows the start level. Values are read back
// from the graph and the files; the expected levels are worked out by hand
// from the simulated band-pass (2 dB insertion loss at 1000 MHz).
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "support/app_fixture.h"
#include "support/plot_values.h"
#include "support/devpanel_helpers.h"
#include "ui/testing.h"
#include "ui/ui.h"

using apptest::AppTest;
using apptest::DuringRun;
using apptest::rowAt;
using apptest::yAt;
using apptest::readFile;
using tqui::test::PlotRecord;
using ::testing::DoubleEq;
using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::vector<PlotRecord> plots() { return tqui::test::GraphPlots(hRun, R_GRF); }

constexpr int kYellow = 0xFFFF00;  // the normalization reference

// The line plots of the measured level steps, in order (not the reference).
std::vector<PlotRecord> lines() {
  std::vector<PlotRecord> out;
  for (const PlotRecord& p : plots())
    if (!p.single && p.color != kYellow) out.push_back(p);
  return out;
}

std::vector<PlotRecord> referenceLines() {
  std::vector<PlotRecord> out;
  for (const PlotRecord& p : plots())
    if (p.color == kYellow) out.push_back(p);
  return out;
}

// The left value at which the right axis reads 0.
double rightAxisZero() {
  int mode = 0;
  double llo = 0, lhi = 0, rlo = 0, rhi = 0;
  GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &llo, &lhi);
  GetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, &mode, &rlo, &rhi);
  EXPECT_NEAR(rhi - rlo, lhi - llo, 1e-9) << "the right axis spans the left one";
  return llo - rlo;
}

// The band-pass of the bench from 900 to 1100 MHz (21 points), measured once
// at -10 dBm: -12 dBm at 1000 MHz.
class RepeatLevelTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeCfg();
    start();
    ASSERT_TRUE(click(R_START));
    ASSERT_THAT(messageTexts(), IsEmpty());
    ASSERT_NEAR(yAt(lines().at(0), 1000), -12.0, 1e-6);
  }
  // Generator 1's start level, committed on the sweep-parameter panel.
  static void setLevel(double dBm) { ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMIN, dBm)); }
  std::string saveNorm() {
    const std::string path = dir + "/norm.dat";
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
    EXPECT_TRUE(menu(M_RES_SAVNRM));
    return readFile(path);
  }
};

}  // namespace

TEST_F(RepeatLevelTest, RepeatAtALowerLevelAddsATraceTenDecibelsLower) {
  setLevel(-20);
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 2);
  const std::vector<PlotRecord> ls = lines();
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(ls[1].color, 0xFF0000);
  EXPECT_NEAR(yAt(ls[0], 1000), -12.0, 1e-6);
  EXPECT_NEAR(yAt(ls[1], 1000), -22.0, 1e-6);
  EXPECT_FALSE(dimmed(R_DEL));

  // The normalization file puts each trace against its own levels: the same
  // 2 dB loss for both; generator 2's level (0 dBm) stayed.
  const std::vector<double> row = rowAt(saveNorm(), 1000);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_NEAR(row[0], -2.0, 1e-3);
  EXPECT_NEAR(row[1], -12.0, 1e-3);
  EXPECT_NEAR(row[2], -2.0, 1e-3);
  EXPECT_NEAR(row[3], -22.0, 1e-3);

  // Del Last Trace takes the second trace's plots only.
  ASSERT_TRUE(click(R_DEL));
  EXPECT_EQ(NTrc, 1);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NEAR(yAt(lines()[0], 1000), -12.0, 1e-6);
}

// Normalize at -10 dBm, then Repeat at -20 dBm in either normalize mode: the
// unchanged filter reads flat at the new level, and the right axis reads the
// left one relative to it.
class NormalizedRepeatLevelTest : public RepeatLevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(NormalizedRepeatLevelTest, IsFlatAtTheNewLevel) {
  ASSERT_TRUE(click(R_NORM));
  if (GetParam() != 0) {
    ASSERT_TRUE(click(R_NCOR));  // "Gen": the generator level is corrected
  }
  ASSERT_EQ(sw.NormGen, GetParam());
  setLevel(-20);
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 2);
  const std::vector<PlotRecord> ls = lines();
  ASSERT_EQ(ls.size(), 1u);  // Normalize cleared the first trace's plots
  ASSERT_EQ(ls[0].y.size(), 21u);
  // The generator takes its level in hundredths of a dB ("POW %0.2lf").
  const double tol = GetParam() != 0 ? 0.005 + 1e-9 : 1e-6;
  for (std::size_t i = 0; i < 21; ++i) EXPECT_NEAR(ls[0].y[i], -20.0, tol) << ls[0].x[i];
  int mode = 0;
  double llo = 0, lhi = 0, rlo = 0, rhi = 0;
  GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &llo, &lhi);
  GetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, &mode, &rlo, &rhi);
  EXPECT_NEAR(rlo, llo + 20, 1e-9);
  EXPECT_NEAR(rhi, lhi + 20, 1e-9);
}

std::string modeName(const ::testing::TestParamInfo<int>& m) { return m.param != 0 ? "Gen" : "Rec"; }

INSTANTIATE_TEST_SUITE_P(Modes, NormalizedRepeatLevelTest, ::testing::Values(0, 1), modeName);

TEST_F(RepeatLevelTest, NormalizeTakesTheReferenceAtTheNewestTracesOwnLevel) {
  // The newest trace is measured at -20 dBm; the level in force is -15 dBm
  // when Normalize is pressed, and the next Repeat measures there.
  setLevel(-20);
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_EQ(NTrc, 2);
  setLevel(-15);
  ASSERT_FALSE(dimmed(R_NORM));
  ASSERT_TRUE(click(R_NORM));
  // The reference line marks where a normalized Repeat at the level in force lies.
  std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].color, kYellow);
  for (double y : ps[0].y) EXPECT_DOUBLE_EQ(y, -15.0);
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 3);
  const std::vector<PlotRecord> ls = lines();
  ASSERT_EQ(ls.size(), 1u);
  for (std::size_t i = 0; i < ls[0].y.size(); ++i) EXPECT_NEAR(ls[0].y[i], -15.0, 1e-6) << ls[0].x[i];
}

TEST_F(RepeatLevelTest, ConvLossOfEachTraceReadsTheSameDeviceLoss) {
  // The first trace, with the level changed after it was measured: against
  // its own -10 dBm.
  setLevel(-20);
  ASSERT_FALSE(dimmed(R_CLOSS));
  ASSERT_TRUE(click(R_CLOSS));
  std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_NEAR(yAt(ps[0], 1000), -2.0, 1e-6);
  std::string text;
  GetCtrlVal(hRun, R_TMSG, &text);
  EXPECT_EQ(text, "Conversion Loss (Ref.Level -10.00 dBm)");

  // A second trace at -20 dBm. Repeat dims Conv. Loss, so its command is
  // given to the run panel's callback directly: against its own -20 dBm.
  setLevel(-10);
  ASSERT_TRUE(click(R_START));
  setLevel(-20);
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 2);
  setLevel(-30);
  cbRun(hRun, R_CLOSS, EVENT_COMMIT, nullptr, 0, 0);
  ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].color, 0x808080);
  ASSERT_EQ(ps[0].y.size(), 21u);
  EXPECT_NEAR(yAt(ps[0], 1000), -2.0, 1e-6);
  GetCtrlVal(hRun, R_TMSG, &text);
  EXPECT_EQ(text, "Conversion Loss (Ref.Level -20.00 dBm)");
}

// What the store is indexed by still has to match: another frequency table
// or another count of level steps is refused, whatever the levels.
TEST_F(AppTest, RepeatWithOtherLevelStepsIsRefused) {
  writeCfg([] {
    sw.LevelSweep = 1;
    g1.LMin = -30;
    g1.LMax = -20;
    g1.LSte = 5;
  });
  start();
  ASSERT_TRUE(click(R_START));
  ASSERT_EQ(r.nLvl(0), 3);
  ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMIN, -40));  // -40 to -20: five steps
  ASSERT_EQ(NLvl, 5);
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), ElementsAre("Repeat / The sweep differs from the stored traces. Press Start "
                                          "to begin a new measurement."));
  EXPECT_EQ(NTrc, 1);
  // Three steps again, from -35 dBm (-35, -30, -25), fit.
  clearPopups();
  ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMIN, -35));
  ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMAX, -25));
  ASSERT_EQ(NLvl, 3);
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 2);
  const std::vector<PlotRecord> ls = lines();
  ASSERT_EQ(ls.size(), 6u);
  // The bench's band-pass: 2 dB below each step's level at 1000 MHz.
  for (int l = 0; l < 3; ++l) {
    EXPECT_NEAR(yAt(ls[static_cast<std::size_t>(l)], 1000), -30 + 5 * l - 2.0, 1e-6) << l;
    EXPECT_NEAR(yAt(ls[static_cast<std::size_t>(3 + l)], 1000), -35 + 5 * l - 2.0, 1e-6) << l;
  }
}

namespace {

// The yellow reference line of the normalized display lies where the right
// axis reads 0 (the start level in force), whatever changed that level after
// Normalize drew it. After the Start at -10 dBm: Repeat at -20 dBm,
// Normalize, the line at -20 dBm.
class NormalizedReferenceTest : public RepeatLevelTest {
 protected:
  void SetUp() override {
    RepeatLevelTest::SetUp();
    setLevel(-20);
    ASSERT_TRUE(click(R_REPEAT));
    ASSERT_TRUE(click(R_NORM));
    ASSERT_THAT(messageTexts(), IsEmpty());
    const std::vector<PlotRecord> ref = referenceLines();
    ASSERT_EQ(ref.size(), 1u);
    ASSERT_EQ(ref[0].y.size(), 21u);
    ASSERT_THAT(ref[0].y, Each(DoubleEq(-20.0)));
    ASSERT_NEAR(rightAxisZero(), -20.0, 1e-9);
  }
  // One reference line over the 21 points, flat at dBm.
  static void expectLineAt(double dBm) {
    const std::vector<PlotRecord> ref = referenceLines();
    ASSERT_EQ(ref.size(), 1u);
    ASSERT_EQ(ref[0].y.size(), 21u);
    EXPECT_DOUBLE_EQ(ref[0].x.front(), 900.0);
    EXPECT_DOUBLE_EQ(ref[0].x.back(), 1100.0);
    EXPECT_THAT(ref[0].y, Each(DoubleEq(dBm)));
    EXPECT_EQ(ref[0].yAxis, VAL_LEFT_YAXIS);
  }
};

// What follows Normalize, with the start level set to -30 dBm before it.
struct After {
  const char* name;
  std::function<void()> act;
};
void PrintTo(const After& a, std::ostream* os) { *os << a.name; }

class ReferenceAfterLevelChange : public NormalizedReferenceTest, public ::testing::WithParamInterface<After> {};

}  // namespace

TEST_P(ReferenceAfterLevelChange, LiesWhereTheRightAxisReadsZero) {
  setLevel(-30);
  GetParam().act();
  EXPECT_THAT(messageTexts(), IsEmpty());
  EXPECT_NEAR(rightAxisZero(), -30.0, 1e-9);
  expectLineAt(-30.0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReferenceAfterLevelChange,
    ::testing::Values(
        // A normalized Repeat at -30 dBm lies flat there, on the line.
        After{"Repeat",
              [] {
                ASSERT_TRUE(tqui::test::Click(hRun, R_REPEAT));
                ASSERT_EQ(NTrc, 3);
                int lines = 0;
                for (const PlotRecord& p : plots()) {
                  if (p.single || p.color == kYellow) continue;
                  ++lines;
                  EXPECT_THAT(p.y, Each(DoubleNear(-30.0, 1e-6)));
                }
                EXPECT_EQ(lines, 1);
              }},
        // Del Last Trace and an axis setting update the graph as well.
        After{"DelLastTrace", [] { ASSERT_TRUE(tqui::test::Click(hRun, R_DEL)); }},
        After{"AxisSetting", [] { ASSERT_TRUE(apptest::typeNumber(hRun, R_OLMIN, -90)); }}),
    [](const ::testing::TestParamInfo<After>& p) { return std::string(p.param.name); });

TEST_F(NormalizedReferenceTest, RepeatAtTheSameLevelLeavesTheLineAsItIs) {
  const int before = referenceLines().at(0).handle;
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), IsEmpty());
  expectLineAt(-20.0);
  EXPECT_EQ(referenceLines().at(0).handle, before);
}

TEST_F(NormalizedReferenceTest, StartLeavesTheNormalizedDisplayWithItsLine) {
  setLevel(-30);
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  EXPECT_THAT(referenceLines(), IsEmpty());
  // Plain display: the right axis is the left one again.
  EXPECT_NEAR(rightAxisZero(), 0.0, 1e-9);
  // A later axis setting draws no line of its own.
  ASSERT_TRUE(apptest::typeNumber(hRun, R_OLMIN, -90));
  EXPECT_THAT(referenceLines(), IsEmpty());
}

TEST_F(NormalizedReferenceTest, ConvLossClearsTheLineForGood) {
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(click(R_NORM));
  setLevel(-30);
  ASSERT_TRUE(click(R_CLOSS));
  ASSERT_TRUE(apptest::typeNumber(hRun, R_OLMIN, -90));
  EXPECT_THAT(referenceLines(), IsEmpty());
}

namespace {
// The run has measured point i of its first level step.
std::function<bool()> measured(std::size_t i) {
  return [i] { return r.at(0, 0) != nullptr && r.at(0, 0)->Val.size() > i && r.at(0, 0)->Val[i] != 0.0; };
}
void rightRange(double& lo, double& hi) {
  int mode = 0;
  GetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, &mode, &lo, &hi);
}
}  // namespace

// Normalize pressed while Start still measures: the rest of the run leaves
// the right axis relative to the start level (it no longer copies the left
// axis onto it), and the end of the run brings axis and line up to date.
TEST_F(NormalizedReferenceTest, NormalizeDuringAStartKeepsTheRightAxisRelative) {
  setLevel(-30);
  double lo0 = 0, hi0 = 0, lo1 = 1, hi1 = 1;
  DuringRun norm(
      [&] {
        cbRun(hRun, R_NORM, EVENT_COMMIT, nullptr, 0, 0);
        rightRange(lo0, hi0);
      },
      measured(3));
  DuringRun later([&] { rightRange(lo1, hi1); }, measured(10));
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(norm.done());
  ASSERT_TRUE(later.done());
  EXPECT_NE(NrmFlg, 0);
  EXPECT_DOUBLE_EQ(lo1, lo0);
  EXPECT_DOUBLE_EQ(hi1, hi0);
  EXPECT_NEAR(rightAxisZero(), -30.0, 1e-9);
  expectLineAt(-30.0);
}
