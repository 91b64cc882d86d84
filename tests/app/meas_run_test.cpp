// How a run ends and what it reads: a stopped level step's line, a generator
// that is lost mid-sweep, commits during the run that go to the next run, and
// the window that stays alive through the instrument waits.
#include <gmock/gmock.h>

#include <QTimer>

#include <functional>
#include <ostream>
#include <string>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "sim/bridge.h"
#include "support/app_fixture.h"
#include "support/devpanel_helpers.h"
#include "tqdevlib/power.h"
#include "ui/ui.h"
#include "watchdog.h"

using apptest::AppTest;
using apptest::DuringRun;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

double expectedAt(int i, double dBm) { return sim::processBench().expected(G0Frq[i] * 1e6, dBm); }

// Generator 2 swept along with generator 1 through the mixer: LO 1500 + 10 i
// against RF 900 + 10 i, lower sideband, so that the IF stays at 600 MHz.
void bothSweptMixer() {
  g2.Typ = 22;
  g2.FMin = 1500;
  g2.FMax = 1700;
  g2.LMin = g2.LMax = 7;
  sw.FixedLO = 0;
  sw.UpperSB = 0;
}

// Real instrument waits for one test.
struct RealWaits {
  RealWaits() { tq::setPace({}); }
  ~RealWaits() { tq::setPace(apptest::fastPace()); }
};

}  // namespace

// ---- a stopped level step ----

TEST_F(AppTest, StoppedLevelStepIsDrawnOverItsMeasuredPointsOnly) {
  writeCfg();  // 21 points, Y autoscaled
  start();
  DuringRun stop([] { tqui::test::Click(hRun, R_STOP); },
                 [] { return r.at(0, 0) != nullptr && r.at(0, 0)->Val[4] != 0.0; });
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(stop.done());
  const TrcLvl* lv = r.at(0, 0);
  ASSERT_NE(lv, nullptr);
  EXPECT_NE(lv->Val[4], 0.0);
  EXPECT_EQ(lv->Val[5], 0.0);  // not measured
  EXPECT_GT(lv->hPlt, 0);      // the stopped step has its line
  // The filter's readings near 900 MHz lie far below 0 dBm; a line that fell to
  // 0 over the unmeasured points would pull the autoscaled axis up to 0.
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &lo, &hi);
  EXPECT_LT(hi, -5.0);
}

// ---- a generator lost mid-sweep ----

struct LostCase {
  const char* name;
  const char* bench;  // fault lines after the bench
  std::function<void()> tweak;
  const char* popup;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class GeneratorLost : public AppTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(GeneratorLost, EndsTheSweepWithItsPopupAndKeepsTheReadings) {
  const LostCase& c = GetParam();
  apptest::setBench(apptest::benchText(c.tweak ? "mixer loss=7 k=1 sideband=lsb" : "bandpass f0=1000 bw=100 il=2 order=3") +
                    c.bench);
  writeCfg(c.tweak);
  start();
  {
    tqtest::Watchdog dog(std::chrono::seconds(30), std::string("a run whose generator is lost (") + c.name + ")");
    ASSERT_TRUE(click(R_START));
  }
  EXPECT_THAT(messageTexts(), ElementsAre(c.popup));
  const TrcLvl* lv = r.at(0, 0);
  ASSERT_NE(lv, nullptr);
  int measured = 0;
  while (measured < NSmp && lv->Val[measured] != 0.0) ++measured;
  ASSERT_GE(measured, 3);
  ASSERT_LT(measured, NSmp);
  for (int i = 0; i < measured; ++i) EXPECT_NEAR(lv->Val[i], expectedAt(i, -10), 0.01) << i;
  for (int i = measured; i < NSmp; ++i) EXPECT_EQ(lv->Val[i], 0.0) << i;  // nothing read after the loss
  EXPECT_GT(lv->hPnt, 0);
  EXPECT_FALSE(dimmed(R_START));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, GeneratorLost,
    ::testing::Values(
        LostCase{"Gen1ConnectionLost", "fault TCPIP::sim-gen1::INSTR kind=drop after=20\n", {},
                 "Generator1 (RF) / Connection lost while setting the frequency. The sweep is ended."},
        LostCase{"Gen1TimedOut", "fault TCPIP::sim-gen1::INSTR kind=silent after=20\n", {},
                 "Generator1 (RF) / No reply in time while setting the frequency. The sweep is ended."},
        LostCase{"Gen2ConnectionLost", "fault TCPIP::sim-gen2::INSTR kind=drop after=20\n", bothSweptMixer,
                 "Generator2 (LO) / Connection lost while setting the frequency. The sweep is ended."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppTest, GeneratorLostWhileItsLevelIsSet) {
  // Two level steps. Generator 1 takes 11 messages while it is configured, then
  // the first level and 21 frequencies: the 34th message, the second step's
  // level, is the first it does not take.
  apptest::setBench(apptest::benchText() + "fault TCPIP::sim-gen1::INSTR kind=drop after=33\n");
  writeCfg([] {
    sw.LevelSweep = 1;
    g1.LMin = -20;
    g1.LMax = -10;
    g1.LSte = 10;
  });
  start();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(),
              ElementsAre("Generator1 (RF) / Connection lost while setting the level. The sweep is ended."));
  const TrcLvl* l0 = r.at(0, 0);
  const TrcLvl* l1 = r.at(0, 1);
  ASSERT_TRUE(l0 && l1);
  for (int i = 0; i < NSmp; ++i) EXPECT_NEAR(l0->Val[i], expectedAt(i, -20), 0.01) << i;
  EXPECT_GT(l0->hPlt, 0);
  for (double v : l1->Val) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(l1->hPnt, 0);
}

// ---- commits during the run go to the next run ----

TEST_F(AppTest, RefusedTypeChangeLeavesTheTrackingGeneratorTheSource) {
  apptest::setBench(
      "instrument TCPIP::sim-ana::INSTR type=44 role=analyzer\n"
      "dut bandpass f0=1000 bw=100 il=2 order=3\n");
  writeCfg([] {
    an.Typ = 44;
    g1.Typ = 0;
    an.Tgn = 1;
    sw.LevelSweep = 1;
    g1.LMin = -30;
    g1.LMax = -20;
    g1.LSte = 5;
  });
  start();
  DuringRun during([] { apptest::chooseValue(hDev, D_G1_TYP, 3); });
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(during.done());
  EXPECT_EQ(messageTexts(), std::vector<std::string>({"Select Devices / " + std::string(
      "A measurement is running. Stop it or wait for its end, then try again.")}));
  EXPECT_EQ(an.Tgn, 1);
  EXPECT_EQ(g1.Typ, 0);
  // Centre of the filter: the level of each step less the 2 dB insertion loss.
  for (int l = 0; l < 3; ++l) EXPECT_NEAR(r.at(0, l)->Val[10], -32.0 + 5 * l, 0.01) << l;
}

TEST_F(AppTest, FixedLoCommittedDuringABothSweptRunTakesTheNextRun) {
  apptest::setBench(apptest::benchText("mixer loss=7 k=1 sideband=lsb"));
  writeCfg(bothSweptMixer);
  start();
  ASSERT_EQ(sw.FixedLO, 0);
  DuringRun during([] { tqui::test::Click(hPar, P_FXD_LO); });
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(during.done());
  EXPECT_THAT(messageTexts(), IsEmpty());
  EXPECT_EQ(sw.FixedLO, 1);  // taken for the next run
  const TrcLvl* lv = r.at(0, 0);
  ASSERT_EQ(lv->Val.size(), 21u);
  for (int i = 0; i < 21; ++i) EXPECT_NEAR(lv->Val[i], -17.0, 0.01) << i;  // -10 dBm less the 7 dB loss
}

TEST_F(AppTest, DisplayAxisCommittedDuringARunTakesTheNextRun) {
  apptest::setBench(apptest::benchText("mixer loss=7 k=1 sideband=lsb"));
  writeCfg([] {
    // Fixed LO 1500: RF 900..1100, IF 600..400.
    g2.Typ = 22;
    g2.FMin = g2.FMax = 1500;
    g2.LMin = g2.LMax = 7;
    sw.UpperSB = 0;
    ds.XAuto = 1;
  });
  start();
  DuringRun during([] { tqui::test::Click(hPar, P_IF_SW); });
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(during.done());
  EXPECT_EQ(sw.DisplayAna, 1);
  // Every plot of the run over the RF frequencies, as when it started.
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(hRun, R_GRF, VAL_BOTTOM_XAXIS, &mode, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 900.0);
  EXPECT_DOUBLE_EQ(hi, 1100.0);
}

// ---- the window stays alive through the waits ----

// A timer that counts how often the event loop ran during the run.
class Ticker {
 public:
  Ticker() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (MeasActFlg != 0) ++ticks;
    });
    timer_.start();
  }
  int ticks = 0;

 private:
  QTimer timer_;
};

TEST_F(AppTest, StopEndsALongDwellAtOnceAndTheWindowAnswersMeanwhile) {
  writeCfg([] { sw.Delay = 30; });
  start();
  RealWaits real;
  Ticker ticker;
  int ticksThen = 0;
  bool devShown = false, msgHidden = false;
  double t0 = 0;
  // Devices, then Stop, while the first point settles.
  DuringRun during(
      [&] {
        ticksThen = ticker.ticks;
        tqui::test::Click(hRun, R_DEV);
        devShown = apptest::panelShown(hDev);
        int v = 1;
        GetPanelAttribute(hMsg, ATTR_VISIBLE, &v);
        msgHidden = v == 0;
        tqui::test::Click(hRun, R_STOP);
      },
      // Soon after the run began; a window that answers only between points
      // is given its chance after 10 s.
      [&] { return ticker.ticks >= 5 || Timer() - t0 > 10.0; });
  t0 = Timer();
  ASSERT_TRUE(click(R_START));
  const double took = Timer() - t0;
  ASSERT_TRUE(during.done());
  EXPECT_LT(took, 15.0);  // well before the 30 s dwell of the first point
  EXPECT_GE(ticksThen, 5);  // the event loop ran all along the wait
  EXPECT_TRUE(devShown);
  EXPECT_TRUE(msgHidden);  // "Configuring Devices..." is gone
  EXPECT_THAT(messageTexts(), IsEmpty());
  const TrcLvl* lv = r.at(0, 0);
  ASSERT_NE(lv, nullptr);
  for (double v : lv->Val) EXPECT_EQ(v, 0.0);  // the point that was settling is not read
  EXPECT_EQ(lv->hPnt, 0);
  EXPECT_EQ(lv->hPlt, 0);
  EXPECT_FALSE(sim::processBench().gen(sim::Role::Gen1).rfOn);  // instruments restored
}

TEST_F(AppTest, QuitEndsALongDwellAtOnce) {
  writeCfg([] { sw.Delay = 30; });
  start();
  RealWaits real;
  double t0 = 0;
  DuringRun during([] { tqui::test::Click(hRun, R_QUIT); }, [&] { return Timer() - t0 > 0.3; });
  t0 = Timer();
  ASSERT_TRUE(click(R_START));
  const double took = Timer() - t0;
  ASSERT_TRUE(during.done());
  EXPECT_LT(took, 15.0);  // well before the 30 s dwell of the first point
  EXPECT_EQ(RunUserInterface(), 0);  // and the event loop ends at once
  EXPECT_FALSE(sim::processBench().gen(sim::Role::Gen1).rfOn);  // restored before the program closes them
}

// ---- the elapsed time ----

// The run panel shows how long the run took: with 21 points of 40 ms dwell each
// at least 0.84 s, and no more than the Start press around it took.
TEST_F(AppTest, ElapsedTimeIsTheRunsDuration) {
  writeCfg([] { sw.Delay = 0.04; });
  start();
  ASSERT_EQ(NSmp, 21);
  RealWaits real;
  const double t0 = Timer();
  ASSERT_TRUE(click(R_START));
  const double took = Timer() - t0;
  EXPECT_THAT(messageTexts(), IsEmpty());
  double elapsed = -1;
  GetCtrlVal(hRun, R_TIME, &elapsed);
  EXPECT_GE(elapsed, 21 * 0.04);
  EXPECT_LE(elapsed, took);
  // A stopped run shows its time too, up to the stop: the first 5 points read, at least 0.2 s.
  DuringRun stop([] { tqui::test::Click(hRun, R_STOP); },
                 [] { return r.at(0, 0) != nullptr && r.at(0, 0)->Val[4] != 0.0; });
  const double t1 = Timer();
  ASSERT_TRUE(click(R_START));
  const double tookStopped = Timer() - t1;
  ASSERT_TRUE(stop.done());
  GetCtrlVal(hRun, R_TIME, &elapsed);
  EXPECT_GE(elapsed, 5 * 0.04);
  EXPECT_LE(elapsed, tookStopped);
}
