// Each trace keeps the sweep it was measured with: the plotted values of a
// measurement, of Normalize and of Conv. Loss read back from the graph; the
// data, correction-table and normalization files and Print Data after the
// sweep has changed; Repeat refused on another sweep. Expected levels are
// worked out by hand from the simulated device under test.
#include <gmock/gmock.h>

#include <QTimer>

#include <cstdlib>
#include <sstream>

#include "support/devpanel_helpers.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "support/app_fixture.h"
#include "support/plot_values.h"
#include "ui/testing.h"
#include "ui/ui.h"

using apptest::AppTest;
using apptest::rowAt;
using apptest::yAt;
using apptest::readFile;
using tqui::test::PlotRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

std::vector<PlotRecord> plots() { return tqui::test::GraphPlots(hRun, R_GRF); }

// Band-pass f0 1000 MHz, 3 dB bandwidth 100 MHz, 2 dB insertion loss, order 3,
// driven at -10 dBm: -10 - (2 + 10 log10(1 + ((f - 1000) / 50)^6)) dBm.
struct Reading {
  double mhz;
  double dbm;
};
constexpr Reading kBandpass[] = {
    {800, -48.1247}, {850, -40.6332}, {900, -30.1291}, {910, -27.4422},
    {950, -15.0103}, {1000, -12.0},   {1050, -15.0103}, {1100, -30.1291},
};

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// 800 to 1200 MHz in 2 MHz steps: 201 points, RF shown on the graph.
void wideSweep() {
  g1.FMin = 800;
  g1.FMax = 1200;
  sw.StepFreq = 2;
  ds.FMin = 800;
  ds.FMax = 1200;
}

const char* kRepeatOtherSweep =
    "Repeat / The sweep differs from the stored traces. Press Start to begin a new measurement.";
const char* kRepeatOtherNorm =
    "Repeat / The sweep differs from the one the normalization was taken on. Press Start to begin a new "
    "measurement.";

}  // namespace

TEST_F(AppTest, MeasurementPlotsEachReadingAtItsFrequency) {
  writeCfg();  // the band-pass from 900 to 1100 MHz in 10 MHz steps at -10 dBm
  start();
  ASSERT_TRUE(click(R_START));
  ASSERT_THAT(messageTexts(), IsEmpty());
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 22u);  // 21 points, then the line
  for (int i = 0; i < 21; ++i) {
    const PlotRecord& p = ps[static_cast<std::size_t>(i)];
    EXPECT_TRUE(p.single);
    EXPECT_EQ(p.color, 0x000000);
    EXPECT_EQ(p.yAxis, VAL_LEFT_YAXIS);
    ASSERT_EQ(p.x.size(), 1u);
    EXPECT_DOUBLE_EQ(p.x[0], 900.0 + 10 * i);
  }
  const PlotRecord& line = ps.back();
  EXPECT_FALSE(line.single);
  EXPECT_EQ(line.color, 0x000000);
  ASSERT_EQ(line.x.size(), 21u);
  for (const Reading& rd : kBandpass) {
    if (rd.mhz < 900 || rd.mhz > 1100) continue;
    EXPECT_NEAR(yAt(line, rd.mhz), rd.dbm, 0.01) << rd.mhz;
    EXPECT_NEAR(ps[static_cast<std::size_t>((rd.mhz - 900) / 10)].y[0], rd.dbm, 0.01) << rd.mhz;
  }
  // A Repeat draws in the next colour.
  ASSERT_TRUE(click(R_REPEAT));
  const std::vector<PlotRecord> again = plots();
  ASSERT_EQ(again.size(), 44u);
  EXPECT_EQ(again.back().color, 0xFF0000);
  EXPECT_NEAR(yAt(again.back(), 950), -15.0103, 0.01);
}

class PlotNormTest : public AppTest {
 protected:
  // Three level steps -30, -25, -20 dBm through a 0.5 dB attenuator.
  void SetUp() override {
    AppTest::SetUp();
    apptest::setBench(apptest::benchText("attenuator att=0.5"));
    writeCfg([] {
      sw.LevelSweep = 1;
      g1.LMin = -30;
      g1.LMax = -20;
      g1.LSte = 5;
    });
    start();
    ASSERT_TRUE(click(R_START));
    ASSERT_TRUE(tqui::test::TypeText(hRun, R_NIDX, "2"));
  }
};

TEST_F(PlotNormTest, NormalizeDrawsTheReferenceAtTheStartLevel) {
  ASSERT_TRUE(click(R_NORM));
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  const PlotRecord& ref = ps[0];
  EXPECT_EQ(ref.color, 0xFFFF00);
  EXPECT_EQ(ref.yAxis, VAL_LEFT_YAXIS);
  ASSERT_EQ(ref.x.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) {
    EXPECT_DOUBLE_EQ(ref.x[i], 900.0 + 10 * static_cast<double>(i));  // the analyzer frequencies
    EXPECT_DOUBLE_EQ(ref.y[i], -30.0);
  }
  // The right axis reads the left one relative to the start level.
  int mode = 0;
  double llo = 0, lhi = 0, rlo = 0, rhi = 0;
  GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &llo, &lhi);
  GetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, &mode, &rlo, &rhi);
  EXPECT_NEAR(rlo, llo + 30, 1e-9);
  EXPECT_NEAR(rhi, lhi + 30, 1e-9);

  // A normalized Repeat of the unchanged attenuator draws each step at its
  // generator level: 0, 5 and 10 dB above the start level.
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_THAT(messageTexts(), IsEmpty());
  const std::vector<PlotRecord> after = plots();
  ASSERT_EQ(after.size(), 1u + 3 * 22);
  for (int l = 0; l < 3; ++l) {
    const PlotRecord& line = after[static_cast<std::size_t>(22 * (l + 1))];
    ASSERT_FALSE(line.single) << l;
    EXPECT_EQ(line.color, 0xFF0000);
    ASSERT_EQ(line.y.size(), 21u);
    for (double y : line.y) EXPECT_NEAR(y, -30.0 + 5 * l, 1e-6) << l;
  }
}

TEST_F(PlotNormTest, ConvLossDrawsTheReadingAboveTheStartLevel) {
  ASSERT_TRUE(click(R_CLOSS));
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].color, 0x808080);
  ASSERT_EQ(ps[0].y.size(), 21u);
  // Level step 2: -20 dBm through 0.5 dB is -20.5 dBm, 9.5 dB above -30 dBm.
  for (std::size_t i = 0; i < 21; ++i) {
    EXPECT_DOUBLE_EQ(ps[0].x[i], 900.0 + 10 * static_cast<double>(i));
    EXPECT_NEAR(ps[0].y[i], 9.5, 1e-6);
  }
}

// Measured with 201 points in 2 MHz steps; then the step is set to 4 MHz on
// the sweep-parameter panel, which plans 101 points.
class StepChangedTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeCfg(wideSweep);
    start();
    ASSERT_TRUE(click(R_START));
    ASSERT_THAT(messageTexts(), IsEmpty());
    ASSERT_EQ(r.nSmp(0), 201);
    ASSERT_TRUE(apptest::typeNumber(hPar, P_FSTE, 4));
    ASSERT_EQ(NSmp, 101);
  }
  std::string save(int item, const char* name) {
    const std::string path = dir + "/" + name;
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
    EXPECT_TRUE(menu(item));
    return readFile(path);
  }
};

TEST_F(StepChangedTest, SaveDataWritesTheMeasuredSweep) {
  const std::string text = save(M_RES_SAVDAT, "wide.dat");
  EXPECT_THAT(text, StartsWith("Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 201\n"));
  EXPECT_EQ(lineCount(text), 3 + 201);
  for (const Reading& rd : kBandpass) {
    const std::vector<double> row = rowAt(text, rd.mhz);
    ASSERT_EQ(row.size(), 1u) << rd.mhz;
    EXPECT_NEAR(row[0], rd.dbm, 0.01) << rd.mhz;
  }
  EXPECT_THAT(messageTexts(), IsEmpty());
}

TEST_F(StepChangedTest, PrintDataCorrectionTableAndNormalizationFileUseTheMeasuredSweep) {
  const std::string print = PrtDatText();
  EXPECT_THAT(print, StartsWith("Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 201\n"));
  ASSERT_EQ(rowAt(print, 850).size(), 1u);
  EXPECT_NEAR(rowAt(print, 850)[0], -40.6332, 0.01);

  const std::string fda = save(M_RES_SAVDAT, "wide.fda");
  EXPECT_THAT(fda, HasSubstr("<TableSize value=\"201\" type=\"i4\" />"));
  EXPECT_THAT(fda, HasSubstr("data=\"800000000.000000;802000000.000000;"));
  EXPECT_THAT(fda, HasSubstr(";1200000000.000000\" />"));

  // The start level changes too: the file stays relative to the level measured with.
  ASSERT_TRUE(apptest::typeNumber(hPar, P_G1_LMIN, -40));
  const std::string norm = save(M_RES_SAVNRM, "wide-norm.dat");
  EXPECT_EQ(lineCount(norm), 201);
  const std::vector<double> row = rowAt(norm, 1000);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_NEAR(row[0], -2.0, 0.01);   // -12 dBm relative to -10 dBm
  EXPECT_NEAR(row[1], -12.0, 0.01);  // relative to generator 2's 0 dBm
}

TEST_F(StepChangedTest, ConvLossDrawsThePassbandAtItsFrequency) {
  ASSERT_TRUE(click(R_CLOSS));
  const std::vector<PlotRecord> ps = plots();
  ASSERT_EQ(ps.size(), 1u);
  ASSERT_EQ(ps[0].x.size(), 201u);
  for (const Reading& rd : kBandpass) EXPECT_NEAR(yAt(ps[0], rd.mhz), rd.dbm + 10, 0.01) << rd.mhz;
}

TEST_F(StepChangedTest, RepeatIsRefusedAndTheStoreStays) {
  const std::size_t before = plots().size();
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), ElementsAre(kRepeatOtherSweep));
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(r.nSmp(0), 201);
  EXPECT_EQ(plots().size(), before);
  EXPECT_FALSE(dimmed(R_START));
  EXPECT_FALSE(dimmed(R_REPEAT));
  // Start begins a new store with the new sweep.
  ASSERT_TRUE(click(R_START));
  EXPECT_EQ(r.nSmp(0), 101);
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_EQ(NTrc, 2);
  EXPECT_THAT(messageTexts(), ElementsAre(kRepeatOtherSweep));
}

TEST_F(StepChangedTest, NormalizedRepeatIsRefused) {
  // Normalize on the 201-point trace, then Repeat with the 101-point plan.
  ASSERT_TRUE(click(R_NORM));
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), ElementsAre(kRepeatOtherNorm));
  EXPECT_EQ(NTrc, 1);
  // Back to the 2 MHz step: the normalized Repeat of the unchanged filter is flat at the start level.
  clearPopups();
  ASSERT_TRUE(apptest::typeNumber(hPar, P_FSTE, 2));
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 2);
  const std::vector<PlotRecord> ps = plots();
  ASSERT_FALSE(ps.empty());
  ASSERT_EQ(ps.back().y.size(), 201u);
  for (double y : ps.back().y) EXPECT_NEAR(y, -10.0, 1e-6);
}

TEST_F(AppTest, SaveDataAfterTheStepChangedDuringTheRun) {
  writeCfg();
  start();
  bool changed = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (changed || r.at(0, 0) == nullptr || r.at(0, 0)->hPnt <= 0) return;
    changed = true;
    apptest::typeNumber(hPar, P_FSTE, 4);  // 51 points from here on
  });
  timer.start();
  ASSERT_TRUE(click(R_START));
  timer.stop();
  ASSERT_TRUE(changed);
  ASSERT_EQ(NSmp, 51);
  const std::string path = dir + "/run.dat";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  const std::string text = readFile(path);
  EXPECT_THAT(text, StartsWith("Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 21\n"));
  EXPECT_EQ(lineCount(text), 3 + 21);
  for (const Reading& rd : kBandpass) {
    if (rd.mhz < 900 || rd.mhz > 1100) continue;
    const std::vector<double> row = rowAt(text, rd.mhz);
    ASSERT_EQ(row.size(), 1u) << rd.mhz;
    EXPECT_NEAR(row[0], rd.dbm, 0.01) << rd.mhz;
  }
}
