// The sweep-parameter panel operated as the operator does: typed values and
// clicks commit, the settings follow, the panel shows the plan.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/devpanel_helpers.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "sim/bridge.h"
#include "ui/testing.h"
#include "ui/ui.h"

using namespace apptest;
using tqui::test::Click;

namespace {

// Every test starts the program through startWith, so generator 2 is of type 22 unless the test
// sets otherwise.
class SweepPanel : public PanelTest {};

// a and b go into start/stop or into centre/span as centreSpan says; fmin..fspn are the record's
// and panel's values expected after both commits.
struct RangeCase {
  const char* name;
  bool gen2;
  bool centreSpan;
  double a, b;              // typed: start/stop or centre/span
  double fmin, fmax, fcnt, fspn;
};

// Lets the test framework print a case by its name instead of its bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class SweepRange : public SweepPanel, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SweepRange, CommitKeepsTheOtherPairConsistent) {
  const RangeCase& c = GetParam();
  // With FixedLO 1, generator 2's stop, centre and span are dimmed (see SweepGen2), so the range
  // cases clear it.
  startWith([] { sw.FixedLO = 0; });
  const int first = c.gen2 ? (c.centreSpan ? P_G2_FCNT : P_G2_FMIN)
                           : (c.centreSpan ? P_G1_FCNT : P_G1_FMIN);
  const int second = c.gen2 ? (c.centreSpan ? P_G2_FSPN : P_G2_FMAX)
                            : (c.centreSpan ? P_G1_FSPN : P_G1_FMAX);
  // Both entries are typed and committed in turn; the second commit must leave the pair not typed
  // derived from the pair typed.
  ASSERT_TRUE(typeNumber(hPar, first, c.a));
  ASSERT_TRUE(typeNumber(hPar, second, c.b));
  const DevRec& d = c.gen2 ? g2 : g1;
  EXPECT_DOUBLE_EQ(d.FMin, c.fmin);
  EXPECT_DOUBLE_EQ(d.FMax, c.fmax);
  EXPECT_DOUBLE_EQ(d.FCnt, c.fcnt);
  EXPECT_DOUBLE_EQ(d.FSpn, c.fspn);
  const int fcnt = c.gen2 ? P_G2_FCNT : P_G1_FCNT;
  const int fmin = c.gen2 ? P_G2_FMIN : P_G1_FMIN;
  // The panel must show the derived pair as well, not only the record.
  EXPECT_DOUBLE_EQ(dblVal(hPar, fcnt), c.fcnt);
  EXPECT_DOUBLE_EQ(dblVal(hPar, fmin), c.fmin);
}

// Start/stop 100..1000 gives centre 550 and span 900; centre 550 and span 100 give 500..600; start
// 1000 and stop 100 stay as typed, with span -900; 400 and 50 give 375..425.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepRange,
    ::testing::Values(RangeCase{"Gen1StartStop", false, false, 100, 1000, 100, 1000, 550, 900},
                      RangeCase{"Gen1CentreSpan", false, true, 550, 100, 500, 600, 550, 100},
                      RangeCase{"Gen1StopBelowStartNotExchanged", false, false, 1000, 100, 1000,
                                100, 550, -900},
                      RangeCase{"Gen2StartStop", true, false, 300, 500, 300, 500, 400, 200},
                      RangeCase{"Gen2CentreSpan", true, true, 400, 50, 375, 425, 400, 50}),
    [](const auto& p) { return std::string(p.param.name); });

// With LevelSweep 1 the stop level and step are committed rather than dimmed.
TEST_F(SweepPanel, LevelsAndFactorsAreStored) {
  startWith([] { sw.LevelSweep = 1; });
  ASSERT_TRUE(typeNumber(hPar, P_G1_LMIN, -20));
  ASSERT_TRUE(typeNumber(hPar, P_G1_LMAX, -5));
  ASSERT_TRUE(typeNumber(hPar, P_G1_LSTE, 5));
  ASSERT_TRUE(typeNumber(hPar, P_G2_LMIN, 7));
  ASSERT_TRUE(typeNumber(hPar, P_NUM, 2));
  ASSERT_TRUE(typeNumber(hPar, P_DEN, 3));
  ASSERT_TRUE(typeNumber(hPar, P_FSTE, 20));
  EXPECT_DOUBLE_EQ(g1.LMin, -20);
  EXPECT_DOUBLE_EQ(g1.LMax, -5);
  EXPECT_DOUBLE_EQ(g1.LSte, 5);
  EXPECT_DOUBLE_EQ(g2.LMin, 7);
  EXPECT_DOUBLE_EQ(sw.Num, 2);
  EXPECT_DOUBLE_EQ(sw.Den, 3);
  EXPECT_DOUBLE_EQ(sw.StepFreq, 20);
  EXPECT_EQ(NSmp, 11);  // 900..1100 MHz in 20 MHz steps: planned again
  // Each click toggles its check box; upper sideband ends at 0 in both the settings and the panel.
  ASSERT_TRUE(Click(hPar, P_G1_RF));
  EXPECT_EQ(sw.RfOnAfter, 1);
  ASSERT_TRUE(Click(hPar, P_USB));
  EXPECT_EQ(sw.UpperSB, 0);
  EXPECT_EQ(intVal(hPar, P_USB), 0);
}

// Checking either of Fixed LO and Fixed IF clears the other in the settings and on the panel;
// unchecking the one that is set leaves both 0.
TEST_F(SweepPanel, FixedLoAndFixedIfExcludeEachOther) {
  startWith([] {
    sw.FixedLO = 0;
    sw.FixedIF = 1;
  });
  ASSERT_EQ(intVal(hPar, P_FXD_IF), 1);
  ASSERT_TRUE(Click(hPar, P_FXD_LO));
  EXPECT_EQ(sw.FixedLO, 1);
  EXPECT_EQ(sw.FixedIF, 0);
  EXPECT_EQ(intVal(hPar, P_FXD_IF), 0);
  ASSERT_TRUE(Click(hPar, P_FXD_IF));
  EXPECT_EQ(sw.FixedIF, 1);
  EXPECT_EQ(sw.FixedLO, 0);
  EXPECT_EQ(intVal(hPar, P_FXD_LO), 0);
  ASSERT_TRUE(Click(hPar, P_FXD_IF));  // both "Variable" at once
  EXPECT_EQ(sw.FixedIF, 0);
  EXPECT_EQ(sw.FixedLO, 0);
}

// A configuration with Fixed IF and the analyzer range on the axis is corrected at start: RF on
// the axis, IF dimmed, only the analyzer start editable, its centre equal to the start and its
// span 0.
TEST_F(SweepPanel, FixedIfPinsTheAxisAndTheAnalyzerRange) {
  startWith([] {
    sw.FixedLO = 0;
    sw.FixedIF = 1;
    sw.DisplayAna = 1;
  });
  EXPECT_EQ(sw.DisplayAna, 0);
  EXPECT_EQ(intVal(hPar, P_RF_SW), 1);
  EXPECT_EQ(intVal(hPar, P_IF_SW), 0);
  EXPECT_TRUE(isDimmed(hPar, P_IF_SW));
  for (int c : {P_AN_FMAX, P_AN_FCNT, P_AN_FSPN}) EXPECT_TRUE(isDimmed(hPar, c)) << c;
  EXPECT_FALSE(isDimmed(hPar, P_AN_FMIN));
  EXPECT_DOUBLE_EQ(an.FCnt, an.FMin);
  EXPECT_DOUBLE_EQ(an.FSpn, 0.0);
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_AN_FCNT), an.FMin);
  // Unchecking the RF range would put the IF on the axis: undone at once.
  ASSERT_TRUE(Click(hPar, P_RF_SW));
  EXPECT_EQ(sw.DisplayAna, 0);
  EXPECT_EQ(intVal(hPar, P_RF_SW), 1);
}

// With Fixed LO the IF range is not dimmed, and checking RF or IF unchecks the other.
TEST_F(SweepPanel, RangeCheckBoxesActAsRadioButtons) {
  startWith([] { sw.FixedLO = 1; });
  ASSERT_EQ(intVal(hPar, P_RF_SW), 1);
  ASSERT_TRUE(Click(hPar, P_IF_SW));
  EXPECT_EQ(sw.DisplayAna, 1);
  EXPECT_EQ(intVal(hPar, P_RF_SW), 0);
  EXPECT_EQ(intVal(hPar, P_IF_SW), 1);
  EXPECT_FALSE(isDimmed(hPar, P_IF_SW));
  ASSERT_TRUE(Click(hPar, P_RF_SW));
  EXPECT_EQ(sw.DisplayAna, 0);
  EXPECT_EQ(intVal(hPar, P_IF_SW), 0);
  // The analyzer range shown is the plan's, centre and span derived.
  EXPECT_DOUBLE_EQ(an.FCnt, 0.5 * (an.FMin + an.FMax));
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_AN_FSPN), an.FMax - an.FMin);
}

// The four flags are the expected dimming of generator 2's text message, start level, start
// frequency and the other three range controls.
struct Gen2Case {
  const char* name;
  int typ;
  int fixedLo;
  bool textDim, levelDim, fminDim, rangeDim;
};

void PrintTo(const Gen2Case& c, std::ostream* os) { *os << c.name; }

class SweepGen2 : public SweepPanel, public ::testing::WithParamInterface<Gen2Case> {};

TEST_P(SweepGen2, ControlsDimmedByTypeAndFixedLo) {
  const Gen2Case& c = GetParam();
  startWith([&] {
    g2.Typ = c.typ;
    sw.FixedLO = c.fixedLo;
  });
  EXPECT_EQ(isDimmed(hPar, P_G2_TMSG), c.textDim);
  EXPECT_EQ(isDimmed(hPar, P_G2_LMIN), c.levelDim);
  EXPECT_EQ(isDimmed(hPar, P_G2_FMIN), c.fminDim);
  for (int ctl : {P_G2_FMAX, P_G2_FCNT, P_G2_FSPN}) EXPECT_EQ(isDimmed(hPar, ctl), c.rangeDim) << ctl;
}

// The two "External" cases dim the text and level and the two fixed-LO cases the range beyond the
// start; type 0 dims all of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepGen2,
    ::testing::Values(Gen2Case{"VariableLo", 22, 0, false, false, false, false},
                      Gen2Case{"FixedLo", 22, 1, false, false, false, true},
                      Gen2Case{"ExternalVariable", 29, 0, true, true, false, false},
                      Gen2Case{"ExternalFixed", 29, 1, true, true, false, true},
                      Gen2Case{"None", 0, 0, true, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A log sweep swaps the step control for the count control, and the typed count goes into
// sw.Count.
TEST_F(SweepPanel, LogShowsCountInPlaceOfTheStep) {
  startWith();
  EXPECT_TRUE(isVisible(hPar, P_FSTE));
  EXPECT_FALSE(isVisible(hPar, P_CNT));
  ASSERT_TRUE(Click(hPar, P_LOG));
  EXPECT_EQ(sw.LogSweep, 1);
  EXPECT_FALSE(isVisible(hPar, P_FSTE));
  EXPECT_TRUE(isVisible(hPar, P_CNT));
  ASSERT_TRUE(typeNumber(hPar, P_CNT, 7));
  EXPECT_EQ(sw.Count, 7);
  ASSERT_TRUE(Click(hPar, P_LOG));
  EXPECT_EQ(sw.LogSweep, 0);
  EXPECT_TRUE(isVisible(hPar, P_FSTE));
  EXPECT_FALSE(isVisible(hPar, P_CNT));
}

// Turning the level sweep off dims stop and step but keeps their values shown, so turning it on
// again restores them.
TEST_F(SweepPanel, LevelSweepOffDimsStopAndStepButShowsThem) {
  startWith([] {
    sw.LevelSweep = 1;
    g1.LMax = -3;
    g1.LSte = 2;
  });
  EXPECT_FALSE(isDimmed(hPar, P_G1_LMAX));
  ASSERT_TRUE(Click(hPar, P_G1_LSWP));
  EXPECT_EQ(sw.LevelSweep, 0);
  EXPECT_TRUE(isDimmed(hPar, P_G1_LMAX));
  EXPECT_TRUE(isDimmed(hPar, P_G1_LSTE));
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_G1_LMAX), -3);
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_G1_LSTE), 2);
}

// OK is P_QUIT; 900 to the new 1000 MHz in the configuration's 10 MHz steps gives the 11 points.
TEST_F(SweepPanel, OkHidesBothDialogsAndPlansAgain) {
  startWith();
  DisplayPanel(hPar);
  OpnDevPnl();
  ASSERT_TRUE(panelShown(hDev));
  g1.FMax = 1000;  // changed behind the panel: the plan and the panel follow OK
  ASSERT_TRUE(Click(hPar, P_QUIT));
  EXPECT_FALSE(panelShown(hPar));
  EXPECT_FALSE(panelShown(hDev));
  EXPECT_EQ(NSmp, 11);
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_G1_FMAX), 1000);
}

// Closing the window hides both panels as OK does.
TEST_F(SweepPanel, CloseBoxActsAsOk) {
  startWith();
  DisplayPanel(hPar);
  OpnDevPnl();
  ASSERT_TRUE(tqui::test::CloseWindow(hPar));
  EXPECT_FALSE(panelShown(hPar));
  EXPECT_FALSE(panelShown(hDev));
}

// The callback is called directly to reach events and ids a click cannot give.
TEST_F(SweepPanel, OnlyCommitsAct) {
  startWith();
  const double before = g1.FMin;
  SetCtrlVal(hPar, P_G1_FMIN, 123.0);
  // An event other than commit returns 0 and leaves the value set on the panel unstored.
  EXPECT_EQ(cbPar(hPar, P_G1_FMIN, EVENT_NONE, nullptr, 0, 0), 0);
  EXPECT_DOUBLE_EQ(g1.FMin, before);
  EXPECT_EQ(cbPar(hPar, 999, EVENT_COMMIT, nullptr, 0, 0), 0);  // unknown id: plan and update only
  // The update after the commit writes the settings back, so the panel drops the 123 that was only
  // set on it.
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_G1_FMIN), before);
}

// ---- refused plans ----

constexpr const char* kTooMany =
    "Sweep Parameters / The sweep has too many points (at most 10000000) or levels. "
    "Choose a larger step or a smaller range.";
// Each popup text expected is the panel title, " / ", then the message.
constexpr const char* kLogRange =
    "Sweep Parameters / A logarithmic sweep needs start and stop frequencies above 0 MHz.";
constexpr const char* kNotFinite = "Sweep Parameters / A sweep setting is not a finite number.";
constexpr const char* kNoLevel =
    "Sweep Parameters / The level sweep has no level: \"Step / dB\" must have the sign of "
    "\"Stop Lvl/dBm\" minus \"Start Lvl/dBm\".";

// tweak sets the configuration before start, and the typed value on control must give the single
// popup.
struct RefusedCommit {
  const char* name;
  std::function<void()> tweak;  // the configuration before
  int control;
  double typed;
  const char* popup;
};
void PrintTo(const RefusedCommit& c, std::ostream* os) { *os << c.name; }

class SweepRefusedCommit : public SweepPanel, public ::testing::WithParamInterface<RefusedCommit> {};

// The commit is refused with a popup, and the settings, the plan and the panel
// stay those of the plan in force: Start measures what the panel shows.
TEST_P(SweepRefusedCommit, KeepsThePlanInForceAndShowsIt) {
  const RefusedCommit& c = GetParam();
  startWith(c.tweak);
  // Settings, plan and sweep frequencies before the commit, to check that the refusal leaves them
  // all as they were.
  const DevRec g1Before = g1;
  const SwpSet swBefore = sw;
  const int nSmp = NSmp;
  const std::vector<double> rf = G0Frq;
  clearPopups();
  ASSERT_TRUE(typeNumber(hPar, c.control, c.typed));
  EXPECT_EQ(messageTexts(), std::vector<std::string>({c.popup}));
  EXPECT_DOUBLE_EQ(g1.FMin, g1Before.FMin);
  EXPECT_DOUBLE_EQ(g1.FMax, g1Before.FMax);
  EXPECT_DOUBLE_EQ(sw.StepFreq, swBefore.StepFreq);
  EXPECT_EQ(NSmp, nSmp);
  EXPECT_EQ(G0Frq, rf);
  // The control reverts to the value in force; the cases use only the step, start and stop.
  EXPECT_DOUBLE_EQ(dblVal(hPar, c.control),
                   c.control == P_FSTE ? swBefore.StepFreq : c.control == P_G1_FMIN ? g1Before.FMin : g1Before.FMax);
  clearPopups();
  // Start must measure the kept plan without a popup and store a first trace whose last value is
  // not 0.
  ASSERT_TRUE(tqui::test::Click(hRun, R_START));
  EXPECT_EQ(messageTexts(), std::vector<std::string>{});
  EXPECT_EQ(NSmp, nSmp);
  EXPECT_EQ(G0Frq, rf);
  ASSERT_NE(r.at(0, 0), nullptr);
  EXPECT_NE(r.at(0, 0)->Val.back(), 0.0);
}

// RangeTooWide starts from 900 to 900.002 MHz in 1e-4 MHz steps, 21 points, so the configuration
// plans before the wide stop is typed; LogFromZero types a start of 0 into a 21-point log sweep.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepRefusedCommit,
    ::testing::Values(
        // 200 MHz in steps of 1 Hz: 200000001 points.
        RefusedCommit{"StepTooSmall", {}, qid::P_FSTE, 1e-6, kTooMany},
        // 900 to 6000 MHz in steps of 100 Hz: 51000001 points.
        RefusedCommit{"RangeTooWide", [] { sw.StepFreq = 1e-4; g1.FMax = 900.002; }, qid::P_G1_FMAX, 6000,
                      kTooMany},
        RefusedCommit{"LogFromZero", [] { sw.LogSweep = 1; sw.Count = 21; }, qid::P_G1_FMIN, 0, kLogRange}),
    [](const auto& p) { return std::string(p.param.name); });

// A configuration file that gave no plan: every commit says why until the
// settings plan again, and the entries stay so that they can be mended.
TEST_F(SweepPanel, BadConfigurationIsMendedStepByStep) {
  // A log sweep from 0 to 0 gives no plan; unlike a refused commit, the typed start of 10 is kept
  // while the popup says why, since there is no plan in force to revert to.
  startWith([] {
    sw.LogSweep = 1;
    sw.Count = 3;
    g1.FMin = 0;
    g1.FMax = 0;
  });
  clearPopups();
  ASSERT_TRUE(typeNumber(hPar, P_G1_FMIN, 10));
  EXPECT_EQ(messageTexts(), std::vector<std::string>({kLogRange}));
  EXPECT_DOUBLE_EQ(g1.FMin, 10);
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_G1_FMIN), 10);
  clearPopups();
  ASSERT_TRUE(typeNumber(hPar, P_G1_FMAX, 1000));
  EXPECT_EQ(messageTexts(), std::vector<std::string>{});
  ASSERT_EQ(NSmp, 3);
  EXPECT_DOUBLE_EQ(G0Frq[1], 100);  // 10, 100, 1000
}

// Configurations that give no plan at all; popup is what both Start and OK must show.
struct RefusedStart {
  const char* name;
  std::function<void()> tweak;
  const char* popup;
};
void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

class SweepRefusedStart : public SweepPanel, public ::testing::WithParamInterface<RefusedStart> {};

// Settings from the configuration file that give no plan, or a level sweep
// without a level: Start and OK say so, and nothing is measured.
TEST_P(SweepRefusedStart, StartAndOkSaySoAndMeasureNothing) {
  // Start must create no trace store, leave generator 1's RF off and keep Start undimmed; OK must
  // then show the same popup and keep the panel open.
  startWith(GetParam().tweak);
  clearPopups();
  ASSERT_TRUE(tqui::test::Click(hRun, R_START));
  EXPECT_EQ(messageTexts(), std::vector<std::string>({GetParam().popup}));
  EXPECT_EQ(r.at(0, 0), nullptr);  // no store, no run
  EXPECT_FALSE(sim::processBench().gen(sim::Role::Gen1).rfOn);  // the instruments untouched
  EXPECT_FALSE(isDimmed(hRun, R_START));
  DisplayPanel(hPar);
  clearPopups();
  ASSERT_TRUE(Click(hPar, P_QUIT));
  EXPECT_EQ(messageTexts(), std::vector<std::string>({GetParam().popup}));
  EXPECT_TRUE(panelShown(hPar));  // kept open to mend the sweep
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepRefusedStart,
    ::testing::Values(
        RefusedStart{"LevelCountBelowOne",
                     [] {
                       // The step of +10 dB has the wrong sign for -10 to -90 dBm: (-90 - -10) /
                       // 10 + 1 is -7 levels, below one.
                       sw.LevelSweep = 1;
                       g1.LMin = -10;
                       g1.LMax = -90;
                       g1.LSte = 10;
                     },
                     kNoLevel},
        RefusedStart{"LogFromZero",
                     [] {
                       // A log sweep of 21 points whose start is 0 MHz.
                       sw.LogSweep = 1;
                       sw.Count = 21;
                       g1.FMin = 0;
                     },
                     kLogRange},
        RefusedStart{"FactorDenominatorZero", [] { sw.Den = 0; }, kNotFinite}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
