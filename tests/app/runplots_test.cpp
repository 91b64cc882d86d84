// The plots a measurement leaves on the graph, read back: one point plot per
// reading at its frequency in the trace colour, then the level step's line
// over all its points, for every level step; Del Last Trace takes exactly the
// newest trace's plots away.
#include <gmock/gmock.h>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "support/app_fixture.h"
#include "ui/testing.h"
#include "ui/ui.h"

using apptest::AppTest;
using tqui::test::GraphPlots;
using tqui::test::PlotRecord;

namespace {

// The plots of handles from..to inclusive.
std::vector<PlotRecord> plotsIn(int from, int to) {
  std::vector<PlotRecord> out;
  for (const PlotRecord& p : GraphPlots(hRun, R_GRF))
    if (p.handle >= from && p.handle <= to) out.push_back(p);
  return out;
}

// Checks the plots of level step lvl of trace t against its readings.
void expectStepPlots(int t, int lvl, int colour) {
  const TrcLvl* lv = r.at(t, lvl);
  ASSERT_NE(lv, nullptr);
  const auto plots = plotsIn(lv->hPnt, lv->hPlt);
  ASSERT_EQ(plots.size(), static_cast<size_t>(NSmp) + 1) << "trace " << t << " step " << lvl;
  for (int i = 0; i < NSmp; ++i) {
    const PlotRecord& p = plots[static_cast<size_t>(i)];
    EXPECT_EQ(p.handle, lv->hPnt + i);
    EXPECT_TRUE(p.single);
    EXPECT_EQ(p.x, std::vector<double>{G0Frq[static_cast<size_t>(i)]});
    EXPECT_EQ(p.y, std::vector<double>{lv->Val[static_cast<size_t>(i)]});
    EXPECT_EQ(p.color, colour);
  }
  const PlotRecord& line = plots.back();
  EXPECT_EQ(line.handle, lv->hPlt);
  EXPECT_FALSE(line.single);
  EXPECT_EQ(line.x, G0Frq);
  EXPECT_EQ(line.y, lv->Val);
  EXPECT_EQ(line.color, colour);
}

}  // namespace

TEST_F(AppTest, EveryReadingIsOnTheGraphAsItsPointAndInItsLine) {
  writeCfg([] {
    sw.LevelSweep = 1;
    g1.LMin = -30;
    g1.LMax = -20;
    g1.LSte = 10;
  });
  start();
  ASSERT_EQ(NLvl, 2);
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_EQ(NTrc, 2);
  // Black for the first trace, red for the second.
  for (int lvl = 0; lvl < NLvl; ++lvl) {
    expectStepPlots(0, lvl, 0x000000);
    expectStepPlots(1, lvl, 0xFF0000);
  }
  // The readings themselves: the filter's response at each level.
  EXPECT_NEAR(r.at(1, 1)->Val[10], -20.0 - 2.0, 0.01);
  int n = 0;
  GetCtrlAttribute(hRun, R_GRF, ATTR_NUM_PLOTS, &n);
  EXPECT_EQ(n, 2 * 2 * (NSmp + 1));

  ASSERT_TRUE(click(R_DEL));
  EXPECT_EQ(NTrc, 1);
  GetCtrlAttribute(hRun, R_GRF, ATTR_NUM_PLOTS, &n);
  EXPECT_EQ(n, 2 * (NSmp + 1));
  for (int lvl = 0; lvl < NLvl; ++lvl) expectStepPlots(0, lvl, 0x000000);
}
