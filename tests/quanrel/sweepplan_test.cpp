// The sweep plan: worked example, counts, modes and the refused plans.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "case_name.h"
#include "core_reset.h"
#include "quanrel/sweepplan.h"

namespace {

class SweepPlan : public ::testing::Test {
 protected:
  // The plan reads and writes shared settings and tables, so each test resets the core and reloads
  // the defaults before changing only what it tests.
  void SetUp() override {
    testutil::resetCore();
    SetCfgDefaults();  // linear 100..1000 MHz in 10 MHz steps, fixed LO, upper sideband, 1/1
  }
};

}  // namespace

TEST_F(SweepPlan, WorkedExampleFixedLo) {
  g2.FMin = 50;
  // The defaults give (1000 - 100) / 10 + 1 = 91 points. The upper sideband adds the fixed 50 MHz
  // LO, so the IF runs from 150 to 1050, and generator 2 becomes a point: stop 50, centre 50, span
  // 0.
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_EQ(NLvl, 1);
  ASSERT_EQ(NSmp, 91);
  ASSERT_EQ(G0Frq.size(), 91u);
  ASSERT_EQ(G1Frq.size(), 91u);
  ASSERT_EQ(AnFrq.size(), 91u);
  for (int i = 0; i < 91; ++i) {
    EXPECT_DOUBLE_EQ(G0Frq[i], 100 + 10.0 * i);
    EXPECT_EQ(G1Frq[i], 50);
    EXPECT_DOUBLE_EQ(AnFrq[i], 150 + 10.0 * i);
  }
  EXPECT_EQ(an.FMin, 150);
  EXPECT_EQ(an.FMax, 1050);
  EXPECT_EQ(g2.FMax, 50);
  EXPECT_EQ(g2.FCnt, 50);
  EXPECT_EQ(g2.FSpn, 0);
}

// The sweep record keeps the plan's tables; one with the values of another is
// held once: without an LO and with factor 1 the IF table is the RF table.
TEST_F(SweepPlan, RecordHoldsATableEqualToAnotherOnce) {
  g2.FMin = 0;
  ASSERT_EQ(ClcSwpPar(), 0);
  const SwpPtr rec = PlanSwpRec();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->rf.values(), G0Frq);
  EXPECT_EQ(rec->lo.values(), G1Frq);
  EXPECT_EQ(rec->ifq.values(), AnFrq);
  // Equal data pointers show shared storage, not just equal values. The all-zero LO table differs
  // from the RF table, so it gets its own.
  EXPECT_EQ(rec->ifq.data(), rec->rf.data());
  EXPECT_NE(rec->lo.data(), rec->rf.data());
  g2.FMin = 50;
  ASSERT_EQ(ClcSwpPar(), 0);
  const SwpPtr mixed = PlanSwpRec();
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->ifq.values(), AnFrq);
  // With a 50 MHz LO the IF values differ from the RF values, so the IF table is kept separately.
  EXPECT_NE(mixed->ifq.data(), mixed->rf.data());
  EXPECT_FALSE(SameSwpTbl(*rec, *mixed));
  // A new record from unchanged settings has the same tables, while the record from the plan with
  // LO 0 does not.
  EXPECT_TRUE(SameSwpTbl(*mixed, *PlanSwpRec()));
}

TEST_F(SweepPlan, WorkedExampleLowerSideband) {
  sw.UpperSB = 0;
  g2.FMin = 2000;
  // Lower sideband takes the distance between the LO and the RF, from 2000 - 100 = 1900 down to
  // 2000 - 1000 = 1000. The analyser range follows the first and last points, so its start lies
  // above its stop.
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 91);
  EXPECT_EQ(AnFrq[0], 1900);
  EXPECT_EQ(AnFrq[1], 1890);
  EXPECT_EQ(AnFrq[90], 1000);
  EXPECT_EQ(an.FMin, 1900);
  EXPECT_EQ(an.FMax, 1000);
}

TEST_F(SweepPlan, WorkedExampleFixedIf) {
  sw.FixedLO = 0;
  sw.FixedIF = 1;
  g2.FMin = 50;
  an.FMax = 4321;  // not written in this mode
  // The IF stays at the first point's 100 + 50 = 150, and the LO becomes the distance to it: 50,
  // then 0 at 150 MHz, then 1000 - 150 = 850. Generator 2 gets centre (50 + 850) / 2 = 450 and
  // span 800.
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 91);
  for (int i = 0; i < 91; ++i) EXPECT_EQ(AnFrq[i], 150);
  EXPECT_EQ(G1Frq[0], 50);
  EXPECT_EQ(G1Frq[1], 40);
  EXPECT_EQ(G1Frq[5], 0);
  EXPECT_EQ(G1Frq[6], 10);
  EXPECT_EQ(G1Frq[90], 850);
  EXPECT_EQ(g2.FMax, 850);
  EXPECT_EQ(g2.FCnt, 450);
  EXPECT_EQ(g2.FSpn, 800);
  EXPECT_EQ(an.FMin, 150);
  EXPECT_EQ(an.FMax, 4321);
}

struct LevelCase {
  double lmin, lmax, lste;
  int nlvl;
};
inline void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.lmin << " to " << c.lmax << " step " << c.lste;
}

class SweepLevels : public SweepPlan, public ::testing::WithParamInterface<LevelCase> {};

// The count is the span over the step, truncated, plus one: 80 / 10 + 1 = 9, and 75 / 10 truncates
// to 7, giving 8. An equal start and stop, or a zero step, gives one level.
TEST_P(SweepLevels, LevelCount) {
  sw.LevelSweep = 1;
  g1.LMin = GetParam().lmin;
  g1.LMax = GetParam().lmax;
  g1.LSte = GetParam().lste;
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_EQ(NLvl, GetParam().nlvl);
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepLevels,
                         ::testing::Values(LevelCase{-90, -10, 10, 9}, LevelCase{-90, -15, 10, 8},
                                           LevelCase{-10, -90, 10, -7}, LevelCase{-10, -90, -10, 9},
                                           LevelCase{-50, -50, 5, 1}, LevelCase{-90, -10, 0, 1},
                                           LevelCase{-50, -50, 0, 1}),
    tqtest::Printed());

TEST_F(SweepPlan, NoLevelSweepIsOneLevel) {
  // Without LevelSweep the level range is ignored, even with a zero step or a huge stop.
  g1.LSte = 0;
  g1.LMax = 1e9;
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_EQ(NLvl, 1);
}

TEST_F(SweepPlan, LinearTruncates) {
  sw.StepFreq = 7;
  // 900 / 7 = 128.57 truncates to 128 steps, which gives 129 points ending at 100 + 7 * 128 = 996,
  // short of the stop.
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 129);
  EXPECT_DOUBLE_EQ(G0Frq[128], 996);
}

TEST_F(SweepPlan, LinearSinglePoint) {
  g1.FMax = g1.FMin;
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 1);
  EXPECT_EQ(G0Frq[0], 100);
}

TEST_F(SweepPlan, LinearReversedRangeRunsUpward) {
  g1.FMin = 1000;
  g1.FMax = 100;
  // The count comes from the size of the span, 900 / 10 + 1 = 91, but the points step upward from
  // the start and end at 1900.
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 91);
  EXPECT_EQ(G0Frq[0], 1000);
  EXPECT_EQ(G0Frq[1], 1010);
  EXPECT_DOUBLE_EQ(G0Frq[90], 1900);
}

TEST_F(SweepPlan, ZeroFrequencyStepKeepsOnePoint) {
  sw.StepFreq = 0;
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 1);
  EXPECT_EQ(G0Frq[0], 100);
}

TEST_F(SweepPlan, Logarithmic) {
  sw.LogSweep = 1;
  sw.Count = 3;
  g1.FMin = 10;
  g1.FMax = 1000;
  // Three points between 10 and 1000 give the ratio (1000 / 10)^(1/2) = 10.
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 3);
  EXPECT_DOUBLE_EQ(G0Frq[0], 10);
  EXPECT_DOUBLE_EQ(G0Frq[1], 100);
  EXPECT_DOUBLE_EQ(G0Frq[2], 1000);
  // Downward with a constant ratio.
  g1.FMin = 1000;
  g1.FMax = 10;
  sw.Count = 5;
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_DOUBLE_EQ(G0Frq[4], 10);
  EXPECT_NEAR(G0Frq[0] / G0Frq[1], G0Frq[3] / G0Frq[4], 1e-12);
}

TEST_F(SweepPlan, BothSweptLowerSideband) {
  sw.FixedLO = 0;
  sw.UpperSB = 0;
  g1.FMin = g1.FMax = 1000;
  g2.FMin = g2.FMax = 100;
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 1);
  // With the LO below the RF, the lower sideband gives 1000 - 100 = 900.
  EXPECT_EQ(AnFrq[0], 900);
  EXPECT_EQ(an.FMin, 900);
  EXPECT_EQ(an.FMax, 900);
}

TEST_F(SweepPlan, LinearBothSweptLoStepsByTheRfStep) {
  sw.FixedLO = 0;
  g2.FMin = 50;
  g2.FMax = 60;  // does not enter the LO table
  // The LO starts at generator 2's start and moves by the RF step, 50 + 90 * 10 = 950, so the last
  // IF is 1950. The analyser stop comes from the range ends instead: 1000 + 60 = 1060.
  ASSERT_EQ(ClcSwpPar(), 0);
  ASSERT_EQ(NSmp, 91);
  EXPECT_EQ(G1Frq[0], 50);
  EXPECT_DOUBLE_EQ(G1Frq[90], 950);
  EXPECT_DOUBLE_EQ(AnFrq[90], 1950);
  EXPECT_EQ(an.FMax, 1060);  // from g2.FMax
  EXPECT_EQ(g2.FMax, 60);
}

TEST_F(SweepPlan, LogBothSweptLoTable) {
  sw.FixedLO = 0;
  sw.LogSweep = 1;
  sw.Count = 3;
  g1.FMin = 10;
  g1.FMax = 1000;
  g2.FMin = 50;
  g2.FMax = 5000;
  // Log mode gives the LO its own ratio over 50 to 5000, and the last IF is 1000 + 5000 = 6000.
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_DOUBLE_EQ(G1Frq[0], 50);
  EXPECT_DOUBLE_EQ(G1Frq[1], 500);
  EXPECT_DOUBLE_EQ(G1Frq[2], 5000);
  EXPECT_DOUBLE_EQ(AnFrq[2], 6000);
  EXPECT_DOUBLE_EQ(an.FMax, 6000);
}

TEST_F(SweepPlan, FixedLoWinsOverFixedIf) {
  sw.FixedLO = 1;
  sw.FixedIF = 1;
  g2.FMin = 50;
  // With both flags set the LO stays at 50, so the last IF is 1000 + 50.
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_EQ(G1Frq[90], 50);
  EXPECT_DOUBLE_EQ(AnFrq[90], 1050);
}

TEST_F(SweepPlan, FrequencyFactor) {
  sw.Num = 3;
  sw.Den = 2;
  g2.FMin = 0;
  // With no LO the IF is the RF times 3 / 2: 100 * 1.5 = 150, and 1000 * 1.5 = 1500.
  ASSERT_EQ(ClcSwpPar(), 0);
  EXPECT_EQ(AnFrq[0], 150);
  EXPECT_EQ(an.FMax, 1500);
}

TEST_F(SweepPlan, ModeFixedLoWithoutLoIsTheRfTimesTheFactor) {
  g2.FMin = g2.FMax = 0;
  ASSERT_EQ(ClcSwpPar(), 0);
  for (int i = 0; i < NSmp; ++i) EXPECT_EQ(AnFrq[i], G0Frq[i]);
}

struct RefusedCase {
  const char* what;
  void (*set)();
  int why;  // the refusal's code
};
inline void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class SweepRefused : public SweepPlan, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SweepRefused, PreviousPlanStays) {
  g2.FMin = 50;
  ASSERT_EQ(ClcSwpPar(), 0);
  // Snapshot of an accepted plan with a 50 MHz LO, for comparison after the refusal.
  const auto rf = G0Frq, lo = G1Frq, ifq = AnFrq;
  const int nl = NLvl, ns = NSmp;
  const DevRec g2Before = g2;
  const double anMin = an.FMin, anMax = an.FMax;
  GetParam().set();
  // Taken after set() because a case may write g2.FMax itself. A refused plan must leave that
  // value as set and keep generator 2's centre and span.
  const double g2FMaxSet = g2.FMax;
  EXPECT_EQ(ClcSwpPar(), GetParam().why);
  EXPECT_EQ(NLvl, nl);
  ASSERT_EQ(NSmp, ns);
  EXPECT_EQ(G0Frq, rf);
  EXPECT_EQ(G1Frq, lo);
  EXPECT_EQ(AnFrq, ifq);
  EXPECT_EQ(an.FMin, anMin);
  EXPECT_EQ(an.FMax, anMax);
  EXPECT_EQ(g2.FMax, g2FMaxSet);
  EXPECT_EQ(g2.FCnt, g2Before.FCnt);
  EXPECT_EQ(g2.FSpn, g2Before.FSpn);
}

// Refused are log counts such as 1 or -5, counts above kMaxPlanPoints, non-positive log ends
// (including a swept LO's), and NaN or infinite inputs. 900 MHz in 1e-9 MHz steps would be 9e11
// points.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepRefused,
    ::testing::Values(
        RefusedCase{"log count 1", [] { sw.LogSweep = 1; sw.Count = 1; }, PLAN_LOG_COUNT},
        RefusedCase{"log count -5", [] { sw.LogSweep = 1; sw.Count = -5; }, PLAN_LOG_COUNT},
        RefusedCase{"log count too large", [] { sw.LogSweep = 1; sw.Count = kMaxPlanPoints + 1; },
                    PLAN_TOO_MANY},
        RefusedCase{"log start 0", [] { sw.LogSweep = 1; g1.FMin = 0; }, PLAN_LOG_RANGE},
        RefusedCase{"log stop negative", [] { sw.LogSweep = 1; g1.FMax = -10; }, PLAN_LOG_RANGE},
        RefusedCase{"log both swept LO start 0",
                    [] { sw.LogSweep = 1; sw.FixedLO = 0; g2.FMin = 0; g2.FMax = 100; }, PLAN_LOG_RANGE},
        RefusedCase{"log stop NaN", [] { sw.LogSweep = 1; g1.FMax = std::nan(""); }, PLAN_NOT_FINITE},
        RefusedCase{"linear count too large", [] { sw.StepFreq = 1e-9; }, PLAN_TOO_MANY},
        // 1 to 6000 MHz in the panel's smallest step: 5.999e9 points.
        RefusedCase{"linear 1 to 6000 MHz in 1 Hz steps",
                    [] { g1.FMin = 1; g1.FMax = 6000; sw.StepFreq = 1e-6; }, PLAN_TOO_MANY},
        RefusedCase{"linear start infinite",
                    [] { g1.FMin = -std::numeric_limits<double>::infinity(); }, PLAN_NOT_FINITE},
        RefusedCase{"linear step NaN", [] { sw.StepFreq = std::nan(""); }, PLAN_NOT_FINITE},
        RefusedCase{"level count beyond int",
                    [] { sw.LevelSweep = 1; g1.LSte = 1e-300; }, PLAN_TOO_MANY},
        RefusedCase{"level stop infinite",
                    [] { sw.LevelSweep = 1; g1.LMax = std::numeric_limits<double>::infinity(); },
                    PLAN_NOT_FINITE},
        RefusedCase{"start level NaN", [] { g1.LMin = std::nan(""); }, PLAN_NOT_FINITE},
        // K(f) = f * 1 / 0: no IF frequency.
        RefusedCase{"factor denominator 0", [] { sw.Den = 0; }, PLAN_NOT_FINITE},
        RefusedCase{"LO start infinite, both swept",
                    [] { sw.FixedLO = 0; g2.FMin = std::numeric_limits<double>::infinity(); },
                    PLAN_NOT_FINITE}),
    tqtest::Printed());

TEST_F(SweepPlan, LogFixedLoNeedsNoLoRange) {
  sw.LogSweep = 1;
  sw.Count = 10;
  g2.FMin = g2.FMax = 0;  // generator 2 "None"
  // In log mode, with the LO fixed or following a fixed IF, only the RF range must be positive. A
  // swept LO starting at 0 is refused in the cases above.
  EXPECT_EQ(ClcSwpPar(), 0);
  sw.FixedLO = 0;
  sw.FixedIF = 1;  // the LO step is computed but not used
  EXPECT_EQ(ClcSwpPar(), 0);
}
