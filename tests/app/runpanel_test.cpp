// The run panel's logic without instruments where none are needed: the axis
// controls and their swap popups, the display modes and their axis names, the
// level-index limit, the commands on an empty store and refused stores.
#include <gmock/gmock.h>

#include <QTimer>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "support/app_fixture.h"
#include "ui/ui.h"

using apptest::AppTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
std::string yName(int axis) {
  std::string name;
  SetCtrlAttribute(hRun, R_GRF, ATTR_ACTIVE_YAXIS, axis);
  GetCtrlAttribute(hRun, R_GRF, ATTR_YNAME, &name);
  return name;
}
std::string text(int control) {
  std::string t;
  GetCtrlVal(hRun, control, &t);
  return t;
}
}  // namespace

TEST_F(AppTest, TheButtonsAsBuilt) {
  writeCfg();
  start();
  EXPECT_FALSE(dimmed(R_START));
  for (int c : {R_REPEAT, R_NCOR, R_CLOSS, R_STOP, R_DEL, R_NORM, R_NIDX}) EXPECT_TRUE(dimmed(c)) << c;
}

TEST_F(AppTest, InvertedFrequencyRangeIsSwappedWithAPopup) {
  writeCfg();
  start();
  ASSERT_TRUE(tqui::test::TypeText(hRun, R_FMIN, "500"));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_TRUE(tqui::test::TypeText(hRun, R_FMAX, "100"));
  EXPECT_THAT(messageTexts(), ElementsAre("fmin > fmax / Swapping fmin with fmax."));
  EXPECT_EQ(ds.FMin, 100.0);
  EXPECT_EQ(ds.FMax, 500.0);
  double fmin = 0, fmax = 0;
  GetCtrlVal(hRun, R_FMIN, &fmin);
  GetCtrlVal(hRun, R_FMAX, &fmax);
  EXPECT_EQ(fmin, 100.0);
  EXPECT_EQ(fmax, 500.0);
  // Equal values are no swap.
  clearPopups();
  ASSERT_TRUE(tqui::test::TypeText(hRun, R_FMIN, "500"));
  EXPECT_THAT(messageTexts(), IsEmpty());
}

TEST_F(AppTest, InvertedLevelRangeIsSwappedWithAPopup) {
  writeCfg();
  start();
  ASSERT_TRUE(tqui::test::TypeText(hRun, R_OLMIN, "10"));
  EXPECT_THAT(messageTexts(), ElementsAre("olmin > olmax / Swapping olmin with olmax."));
  EXPECT_EQ(ds.Y2Min, 0.0);
  EXPECT_EQ(ds.Y2Max, 10.0);
  int mode = -1;
  double lo = 0, hi = 0;
  // Manual Y scaling shows the range on both axes in the plain display.
  ASSERT_TRUE(click(R_AUTY));
  ASSERT_EQ(ds.Y1Auto, 0);
  GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &lo, &hi);
  EXPECT_EQ(mode, VAL_MANUAL);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 10.0);
  GetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, &mode, &lo, &hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 10.0);
}

TEST_F(AppTest, AxisControlsReachTheGraph) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_LOGX));
  EXPECT_EQ(ds.XLog, 1);
  int map = -1;
  GetCtrlAttribute(hRun, R_GRF, ATTR_XMAP_MODE, &map);
  EXPECT_EQ(map, VAL_LOG);
  ASSERT_TRUE(click(R_AUTX));
  EXPECT_EQ(ds.XAuto, 1);
  ASSERT_TRUE(tqui::test::TypeText(hRun, R_DWL, "0.25"));
  EXPECT_DOUBLE_EQ(sw.Delay, 0.25);
}

TEST_F(AppTest, PlainDisplayNamesBothAxesInDbm) {
  writeCfg();
  start();
  EXPECT_EQ(yName(VAL_LEFT_YAXIS), "Level / dBm");
  EXPECT_EQ(yName(VAL_RIGHT_YAXIS), "Level / dBm");
  EXPECT_EQ(text(R_UNI), "dBm");
}

TEST_F(AppTest, ReceiverDisplayInDbuv) {
  writeCfg([] {
    an.Typ = 33;
    kr.Uni = 0;
  });
  start();
  EXPECT_EQ(yName(VAL_LEFT_YAXIS), "Level / dB\xC2\xB5V");
  EXPECT_EQ(text(R_UNI), "dB\xC2\xB5V");
}

TEST_F(AppTest, LevelIndexStaysWithinTheLevelSteps) {
  writeCfg();
  start();
  ASSERT_EQ(NLvl, 1);
  double maxV = -1;
  GetCtrlAttribute(hRun, R_NIDX, ATTR_MAX_VALUE, &maxV);
  EXPECT_EQ(maxV, 0.0);
  SetCtrlVal(hRun, R_NIDX, 3);
  UpdGrfPnl();
  EXPECT_EQ(ds.NIndex, 0);
  // Three level steps allow 2; a plan of one step brings it down again.
  sw.LevelSweep = 1;
  g1.LMin = -30;
  g1.LMax = -20;
  g1.LSte = 5;
  ClcSwpPar();
  UpdGrfPnl();
  SetCtrlVal(hRun, R_NIDX, 2);
  UpdGrfPnl();
  EXPECT_EQ(ds.NIndex, 2);
  sw.LevelSweep = 0;
  ClcSwpPar();
  UpdGrfPnl();
  EXPECT_EQ(ds.NIndex, 0);
  int shown = -1;
  GetCtrlVal(hRun, R_NIDX, &shown);
  EXPECT_EQ(shown, 0);
}

TEST_F(AppTest, NormalizeAndConvLossOnAnEmptyStoreDoNoHarm) {
  writeCfg();
  start();
  ASSERT_TRUE(r.empty());
  SetCtrlAttribute(hRun, R_NORM, ATTR_DIMMED, 0);
  SetCtrlAttribute(hRun, R_CLOSS, ATTR_DIMMED, 0);
  ASSERT_TRUE(click(R_NORM));
  ASSERT_TRUE(click(R_CLOSS));
  EXPECT_EQ(NrmFlg, 0);
  EXPECT_EQ(CLossFlg, 0);
  EXPECT_THAT(messageTexts(), ElementsAre("Normalize / There is no measured trace to normalize with.",
                                          "Conv. Loss / There is no measured trace to show."));
}

TEST_F(AppTest, StartRefusesWhenTheStoreCannotBeMade) {
  writeCfg();
  start();
  const std::size_t old = TrcStoreLimit(10);  // fewer readings than the 21 points
  ASSERT_TRUE(click(R_START));
  TrcStoreLimit(old);
  EXPECT_THAT(messageTexts(), ElementsAre("Start / The trace store cannot be made (too many points or not "
                                          "enough memory). Nothing is measured."));
  EXPECT_EQ(NTrc, 0);
  EXPECT_FALSE(dimmed(R_START));
  EXPECT_TRUE(dimmed(R_STOP));
}

TEST_F(AppTest, RepeatRefusesWhenTheStoreCannotGrow) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));
  const std::size_t old = TrcStoreLimit(30);  // room for one trace of 21 only
  ASSERT_TRUE(click(R_REPEAT));
  TrcStoreLimit(old);
  EXPECT_THAT(messageTexts(), ElementsAre("Repeat / The trace store cannot take one more trace (too many "
                                          "points or not enough memory). Nothing is measured."));
  EXPECT_EQ(NTrc, 1);
  EXPECT_FALSE(dimmed(R_REPEAT));
}

TEST_F(AppTest, TheRunKeepsItsOwnPlanWhenTheSweepChangesMeanwhile) {
  writeCfg();
  start();
  // A commit during the run makes a plan of other counts; the run goes on
  // with the plan it started with and stays within its trace.
  bool changed = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (changed || r.at(0, 0) == nullptr || r.at(0, 0)->hPnt <= 0) return;
    changed = true;
    sw.StepFreq = 1;
    sw.LevelSweep = 1;
    g1.LMin = -30;
    g1.LSte = 5;
    ClcSwpPar();
  });
  timer.start();
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(changed);
  EXPECT_EQ(NSmp, 201);
  EXPECT_EQ(NLvl, 5);
  EXPECT_EQ(r.nSmp(0), 21);
  EXPECT_EQ(r.nLvl(0), 1);
  EXPECT_EQ(r.at(0, 0)->hPlt - r.at(0, 0)->hPnt, 21);
  EXPECT_THAT(messageTexts(), IsEmpty());
  // A Repeat with the new plan would mix two sweeps in the store: refused;
  // Start begins a new store with it.
  timer.stop();
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), ElementsAre("Repeat / The sweep differs from the stored traces. Press Start "
                                          "to begin a new measurement."));
  EXPECT_EQ(NTrc, 1);
  ASSERT_TRUE(click(R_START));
  EXPECT_EQ(r.nSmp(0), 201);
  EXPECT_EQ(r.nLvl(0), 5);
}

TEST_F(AppTest, QuitEndsTheEventLoop) {
  writeCfg();
  start();
  QTimer::singleShot(0, [] { tqui::test::Click(hRun, R_QUIT); });
  EXPECT_EQ(RunUserInterface(), 0);
}

TEST_F(AppTest, QuitDuringAMeasurementStopsItFirst) {
  writeCfg();
  start();
  QTimer quitter;
  quitter.setInterval(0);
  bool quit = false;
  QObject::connect(&quitter, &QTimer::timeout, [&] {
    if (quit || r.at(0, 0) == nullptr || r.at(0, 0)->hPnt <= 0) return;
    quit = true;
    tqui::test::Click(hRun, R_QUIT);
  });
  QTimer::singleShot(0, [&] {
    quitter.start();
    tqui::test::Click(hRun, R_START);
  });
  EXPECT_EQ(RunUserInterface(), 0);
  ASSERT_TRUE(quit);
  EXPECT_EQ(MeasActFlg, 0);
  const TrcLvl* lv = r.at(0, 0);
  EXPECT_GT(lv->hPlt, 0);                // the stopped step is drawn
  EXPECT_EQ(lv->Val[NSmp - 1], 0.0);     // not measured to its end
  EXPECT_FALSE(sim::processBench().gen(sim::Role::Gen1).rfOn);  // instruments restored
}

TEST_F(AppTest, NormalizedRepeatWithMorePointsThanTheReferenceIsRefused) {
  apptest::setBench(apptest::benchText("attenuator att=3"));
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(click(R_NORM));
  ASSERT_EQ(Nrm.size(), 21u);
  // The sweep is planned anew with 41 points (a sweep-panel commit would do so).
  sw.StepFreq = 5;
  ClcSwpPar();
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_THAT(messageTexts(), ElementsAre("Repeat / The sweep differs from the one the normalization was "
                                          "taken on. Press Start to begin a new measurement."));
  EXPECT_EQ(NTrc, 1);
  // Print Data describes the stored trace, not the new plan.
  const std::string text = PrtDatText();
  EXPECT_NE(text.find("Measurement Count: 21\n"), std::string::npos);
}
