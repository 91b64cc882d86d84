// Whole measurements through the run panel against the in-process simulator:
// the filter's response in the store and on the graph, Stop during a level
// sweep, normalization in both modes, the frequency-converting modes, the
// tracking generator, failed configurations and a reading that fails.
#include <gmock/gmock.h>

#include <QTimer>

#include <cmath>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "sim/bridge.h"
#include "support/app_fixture.h"
#include "ui/ui.h"
#include "watchdog.h"

using apptest::AppTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// True when plot h is on the graph (it is deleted by the look).
bool takePlot(int h) { return DeleteGraphPlot(hRun, R_GRF, h, 0) == 0; }

// Expected reading at point i of the plan for generator level dBm.
double expectedAt(int i, double dBm) { return sim::processBench().expected(G0Frq[i] * 1e6, dBm); }

// Presses Stop from inside the run's event processing once cond holds.
class StopWhen {
 public:
  explicit StopWhen(std::function<bool()> cond) : cond_(std::move(cond)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!done_ && cond_()) {
        done_ = true;
        tqui::test::Click(hRun, R_STOP);
      }
    });
    timer_.start();
  }
  bool done() const { return done_; }

 private:
  std::function<bool()> cond_;
  QTimer timer_;
  bool done_ = false;
};

}  // namespace

TEST_F(AppTest, StartMeasuresTheFilterIntoStoreAndGraph) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NTrc, 1);
  ASSERT_EQ(NSmp, 21);
  ASSERT_EQ(NLvl, 1);
  const TrcLvl* lv = r.at(0, 0);
  ASSERT_NE(lv, nullptr);
  ASSERT_EQ(lv->Val.size(), 21u);
  for (int i = 0; i < NSmp; ++i) EXPECT_NEAR(lv->Val[i], expectedAt(i, -10), 0.01) << G0Frq[i];
  EXPECT_NEAR(lv->Val[10], -12.0, 0.01);  // centre: the insertion loss
  // One plot per point and one line for the level step, in increasing handles.
  EXPECT_EQ(lv->hPlt - lv->hPnt, NSmp);
  EXPECT_TRUE(takePlot(lv->hPnt));
  EXPECT_TRUE(takePlot(lv->hPlt));
  double elapsed = -1;
  GetCtrlVal(hRun, R_TIME, &elapsed);
  EXPECT_GT(elapsed, 0.0);  // shown (the run's own duration is tested with real dwells)
  // Generator 1's RF off again after the sweep (Leave RF ON not set).
  EXPECT_FALSE(sim::processBench().gen(sim::Role::Gen1).rfOn);
  // The buttons after Start.
  EXPECT_FALSE(dimmed(R_START));
  EXPECT_FALSE(dimmed(R_REPEAT));
  EXPECT_FALSE(dimmed(R_NCOR));
  EXPECT_FALSE(dimmed(R_CLOSS));
  EXPECT_TRUE(dimmed(R_STOP));
  EXPECT_TRUE(dimmed(R_DEL));
  EXPECT_FALSE(dimmed(R_NORM));
  EXPECT_FALSE(dimmed(R_NIDX));
}

TEST_F(AppTest, DspMeaDatShowsTheChosenTypeNames) {
  writeCfg();
  start();
  auto choose = [](int ring, int typ) {
    int idx = -1;
    ASSERT_EQ(GetIndexFromValue(hDev, ring, &idx, typ), 0);
    SetCtrlIndex(hDev, ring, idx);
  };
  choose(D_G1_TYP, 3);
  choose(D_G2_TYP, 29);
  choose(D_AN_TYP, 59);
  DspMeaDat();
  std::string g0, g2n, ana;
  GetCtrlVal(hRun, R_GEN0, &g0);
  GetCtrlVal(hRun, R_GEN1, &g2n);
  GetCtrlVal(hRun, R_ANA, &ana);
  EXPECT_EQ(g0, "KG03");
  EXPECT_EQ(g2n, "External");
  EXPECT_EQ(ana, "KT2");
}

TEST_F(AppTest, StopDuringTheSecondOfThreeLevelSteps) {
  writeCfg([] {
    sw.LevelSweep = 1;
    g1.LMin = -30;
    g1.LMax = -20;
    g1.LSte = 5;
  });
  start();
  ASSERT_EQ(NLvl, 3);
  // While measuring, only Stop is enabled.
  bool stopEnabled = false, startDimmed = false;
  StopWhen stopper([&] {
    const TrcLvl* l1 = r.at(0, 1);
    if (l1 == nullptr || l1->hPnt <= 0) return false;
    stopEnabled = !dimmed(R_STOP);
    startDimmed = dimmed(R_START) && dimmed(R_REPEAT) && dimmed(R_DEL);
    return true;
  });
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(stopper.done());
  EXPECT_TRUE(stopEnabled);
  EXPECT_TRUE(startDimmed);
  EXPECT_THAT(messageTexts(), IsEmpty());
  const TrcLvl* l0 = r.at(0, 0);
  const TrcLvl* l1 = r.at(0, 1);
  const TrcLvl* l2 = r.at(0, 2);
  ASSERT_TRUE(l0 && l1 && l2);
  EXPECT_GT(l0->hPlt, 0);
  EXPECT_GT(l1->hPlt, 0);  // the stopped step is drawn ...
  EXPECT_NEAR(l1->Val[0], expectedAt(0, -25), 0.01);
  EXPECT_EQ(l1->Val[NSmp - 1], 0.0);  // ... with zeros beyond its last point
  EXPECT_EQ(l2->hPnt, 0);  // the third is not measured
  EXPECT_EQ(l2->hPlt, 0);
  for (double v : l2->Val) EXPECT_EQ(v, 0.0);
  double elapsed = -1;
  GetCtrlVal(hRun, R_TIME, &elapsed);
  EXPECT_GT(elapsed, 0.0);  // shown (the run's own duration is tested with real dwells)
  EXPECT_FALSE(sim::processBench().gen(sim::Role::Gen1).rfOn);  // restored
}

TEST_F(AppTest, RepeatAndDelLastTraceWithTheirDimmedStates) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_TRUE(click(R_REPEAT));
  EXPECT_EQ(NTrc, 3);
  const int t1 = r.at(1, 0)->hPnt, t2 = r.at(2, 0)->hPnt;
  ASSERT_GT(t1, 0);
  ASSERT_GT(t2, t1);
  EXPECT_FALSE(dimmed(R_START));
  EXPECT_FALSE(dimmed(R_REPEAT));
  EXPECT_TRUE(dimmed(R_NCOR));
  EXPECT_TRUE(dimmed(R_CLOSS));
  EXPECT_TRUE(dimmed(R_STOP));
  EXPECT_FALSE(dimmed(R_DEL));
  for (int i = 0; i < NSmp; ++i) EXPECT_NEAR(r.at(2, 0)->Val[i], expectedAt(i, -10), 0.01);
  // Trace colours: black, red, blue.
  EXPECT_EQ(GCol, 2);

  ASSERT_TRUE(click(R_DEL));
  EXPECT_EQ(NTrc, 2);
  EXPECT_FALSE(dimmed(R_DEL));
  ASSERT_TRUE(click(R_DEL));
  EXPECT_EQ(NTrc, 1);
  EXPECT_TRUE(dimmed(R_DEL));
  // The plots of traces 2 and 1 are gone, those of trace 0 stay.
  for (int h = t1; h < t1 + NSmp + 1; ++h) EXPECT_FALSE(takePlot(h)) << h;
  for (int h = t2; h < t2 + NSmp + 1; ++h) EXPECT_FALSE(takePlot(h)) << h;
  EXPECT_TRUE(takePlot(r.at(0, 0)->hPlt));
  // Dimmed: a press does nothing.
  ASSERT_TRUE(click(R_DEL));
  EXPECT_EQ(NTrc, 1);
}

class NormTest : public AppTest {
 protected:
  // Three level steps -30, -25, -20 dBm through a 0.5 dB attenuator; Normalize
  // takes level step 2 as the reference.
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
    ASSERT_EQ(ds.NIndex, 2);
  }
};

TEST_F(NormTest, NormalizeTakesTheReadingMinusTheStepLevel) {
  ASSERT_NEAR(r.at(0, 2)->Val[0], -20.5, 1e-6);
  ASSERT_TRUE(click(R_NORM));
  EXPECT_EQ(NrmFlg, 1);
  ASSERT_EQ(Nrm.size(), 21u);
  for (double v : Nrm) EXPECT_NEAR(v, -0.5, 1e-6);
  std::string text;
  GetCtrlVal(hRun, R_TMSG, &text);
  EXPECT_EQ(text, "Normalized");
  // Every plot deleted, then the reference line.
  EXPECT_FALSE(takePlot(r.at(0, 0)->hPlt));
  EXPECT_TRUE(takePlot(r.at(0, 2)->hPlt + 1));
  EXPECT_TRUE(dimmed(R_NORM));
  EXPECT_TRUE(dimmed(R_NIDX));
  std::string right;
  SetCtrlAttribute(hRun, R_GRF, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
  GetCtrlAttribute(hRun, R_GRF, ATTR_YNAME, &right);
  EXPECT_EQ(right, "Rel. Level / dB");
}

TEST_F(NormTest, NormalizedRepeatCorrectsTheReadings) {
  ASSERT_TRUE(click(R_NORM));
  ASSERT_EQ(sw.NormGen, 0);
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_EQ(NTrc, 2);
  for (int l = 0; l < 3; ++l)
    for (double v : r.at(1, l)->Val) EXPECT_NEAR(v, -30 + 5 * l, 1e-6) << l;
}

TEST_F(NormTest, NormalizedRepeatCorrectsTheGeneratorLevel) {
  ASSERT_TRUE(click(R_NORM));
  ASSERT_TRUE(click(R_NCOR));  // "Gen": the generator level is corrected
  ASSERT_EQ(sw.NormGen, 1);
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_EQ(NTrc, 2);
  for (int l = 0; l < 3; ++l)
    for (double v : r.at(1, l)->Val) EXPECT_NEAR(v, -30 + 5 * l, 1e-6) << l;
  // The generator was set to L - Nrm: the last point of the last step at -19.5 dBm.
  EXPECT_NEAR(sim::processBench().gen(sim::Role::Gen1).levelDbm, -19.5, 1e-6);
}

TEST_F(NormTest, ConvLossIsTheReadingRelativeToTheStartLevel) {
  ASSERT_TRUE(click(R_CLOSS));
  EXPECT_EQ(CLossFlg, 1);
  EXPECT_FALSE(takePlot(r.at(0, 2)->hPlt));
  EXPECT_TRUE(takePlot(r.at(0, 2)->hPlt + 1));  // the conversion-loss plot
  std::string text;
  GetCtrlVal(hRun, R_TMSG, &text);
  EXPECT_EQ(text, "Conversion Loss (Ref.Level -30.00 dBm)");
  EXPECT_TRUE(dimmed(R_REPEAT));
  EXPECT_TRUE(dimmed(R_CLOSS));
  EXPECT_TRUE(dimmed(R_NORM));
  std::string left;
  SetCtrlAttribute(hRun, R_GRF, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
  GetCtrlAttribute(hRun, R_GRF, ATTR_YNAME, &left);
  EXPECT_EQ(left, "Rel. Level / dB");
  // Start again: plain display, empty status text.
  ASSERT_TRUE(click(R_START));
  GetCtrlVal(hRun, R_TMSG, &text);
  EXPECT_EQ(text, "");
  GetCtrlAttribute(hRun, R_GRF, ATTR_YNAME, &left);
  EXPECT_EQ(left, "Level / dBm");
  EXPECT_EQ(CLossFlg, 0);
}

TEST_F(AppTest, FixedLoThroughASimulatedMixer) {
  apptest::setBench(apptest::benchText("mixer loss=7 k=1 sideband=lsb"));
  writeCfg([] {
    g2.Typ = 22;
    g2.FMin = g2.FMax = 1500;
    g2.LMin = g2.LMax = 7;
    sw.FixedLO = 1;
    sw.UpperSB = 0;
  });
  start();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NSmp, 21);
  for (int i = 0; i < NSmp; ++i) {
    EXPECT_DOUBLE_EQ(G1Frq[i], 1500.0);
    EXPECT_NEAR(r.at(0, 0)->Val[i], expectedAt(i, -10), 0.01) << G0Frq[i] << " -> " << AnFrq[i];
  }
  EXPECT_NEAR(r.at(0, 0)->Val[0], -17.0, 0.01);
}

TEST_F(AppTest, FixedIfThroughASimulatedMixer) {
  apptest::setBench(apptest::benchText("mixer loss=7 k=1 sideband=lsb"));
  writeCfg([] {
    g2.Typ = 22;
    g2.FMin = g2.FMax = 1500;
    g2.LMin = g2.LMax = 7;
    sw.FixedLO = 0;
    sw.FixedIF = 1;
    sw.UpperSB = 0;
  });
  start();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  for (int i = 1; i < NSmp; ++i) EXPECT_DOUBLE_EQ(AnFrq[i], AnFrq[0]);
  for (int i = 0; i < NSmp; ++i) {
    EXPECT_NEAR(r.at(0, 0)->Val[i], -17.0, 0.01) << G0Frq[i] << " LO " << G1Frq[i];
  }
}

TEST_F(AppTest, TrackingGeneratorIsTheSource) {
  // An SCPI analyzer with a tracking generator whose level can be set.
  apptest::setBench(
      "instrument TCPIP::sim-ana::INSTR type=44 role=analyzer\n"
      "dut bandpass f0=1000 bw=100 il=2 order=3\n");
  writeCfg([] {
    an.Typ = 44;
    g1.Typ = 0;
    an.Tgn = 1;
  });
  start();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NSmp, 21);
  EXPECT_NEAR(r.at(0, 0)->Val[10], -12.0, 0.01);
}

struct CfgFailCase {
  const char* name;
  std::function<void()> tweak;
  const char* popup;
};

class CfgFailTest : public AppTest, public ::testing::WithParamInterface<CfgFailCase> {};

TEST_P(CfgFailTest, PopupByCodeAndNothingMeasured) {
  writeCfg(GetParam().tweak);
  start();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), ElementsAre(GetParam().popup));
  for (double v : r.at(0, 0)->Val) EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(dimmed(R_START));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, CfgFailTest,
    ::testing::Values(
        CfgFailCase{"Gen1Init", [] { g1.Ipa = "nowhere"; }, "Generator1 (RF) / Initialization Error."},
        CfgFailCase{"Gen1MinLevel", [] { g1.LMin = -300; }, "Generator1 (RF) / Min RF Level Error."},
        CfgFailCase{"Gen2Init",
                    [] {
                      g2.Typ = 22;
                      g2.Ipa = "nowhere";
                    },
                    "Generator2 (LO) / Initialization Error"},
        CfgFailCase{"AnaInit", [] { an.Ipa = "nowhere"; }, "Analyzer   (IF) / Initialization Error."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppTest, FailingReadingMidSweepEndsWithoutRestoration) {
  apptest::setBench(apptest::benchText() + "fault TCPIP::sim-ana::INSTR kind=silent after=40\n");
  writeCfg();
  start();
  {
    tqtest::Watchdog dog(std::chrono::seconds(30), "a run whose analyzer stops answering");
    ASSERT_TRUE(click(R_START));
  }
  EXPECT_THAT(messageTexts(), ElementsAre("Analyzer (IF) / Power Measurement Error."));
  const TrcLvl* lv = r.at(0, 0);
  EXPECT_EQ(lv->hPlt, 0);  // no line
  EXPECT_GT(lv->hPnt, 0);  // but the points before the failure
  EXPECT_TRUE(sim::processBench().gen(sim::Role::Gen1).rfOn);  // RF left on
  // The buttons are set as after any Start.
  EXPECT_FALSE(dimmed(R_START));
  EXPECT_TRUE(dimmed(R_STOP));
}

TEST_F(AppTest, ErrHandlerCodes) {
  writeCfg();
  start();
  EXPECT_EQ(ErrHandler(0), 0);
  EXPECT_THAT(messageTexts(), IsEmpty());
  EXPECT_EQ(ErrHandler(-20), -20);
  EXPECT_EQ(ErrHandler(5), 5);
  EXPECT_EQ(ErrHandler(-7), -7);
  EXPECT_EQ(ErrHandler(-17), -17);
  EXPECT_THAT(messageTexts(), ElementsAre("Unknown / Unknown Error.", "Unknown / Unknown Error.",
                                          "Unknown / Unknown Error.", "Analyzer   (IF) / Sweep Setup Error."));
}

TEST_F(AppTest, UsbAnalyzerTakesAnExtraFirstReadingPerLevelStep) {
  apptest::setBench(
      "instrument TCPIP::sim-gen1::INSTR type=3 role=gen1\n"
      "instrument USB::0xB7E::0x0006::100002 type=61 role=analyzer\n"
      "dut bandpass f0=1000 bw=100 il=2 order=3\n");
  writeCfg([] {
    an.Typ = 61;
    an.Ift = IFT_USB;
    an.Usn = "100002";
    sw.LevelSweep = 1;
    g1.LMin = -20;
    g1.LMax = -10;
    g1.LSte = 10;
  });
  start();
  ASSERT_NE(hKa, 0) << "fake driver libraries not found through LD_LIBRARY_PATH";
  sim::clearDriverCallLog();
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  int reads = 0;
  for (const auto& l : sim::driverCallLog())
    if (l.rfind("tqka61_readCompleteSweepData ", 0) == 0) ++reads;
  EXPECT_EQ(reads, 2 * (NSmp + 1));
  for (int l = 0; l < 2; ++l) EXPECT_NEAR(r.at(0, l)->Val[10], -22.0 + 10 * l, 0.05) << l;
}
