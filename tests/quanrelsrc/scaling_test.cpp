// Screen scaling of the built panels to the monitor.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "panel_expect.h"
#include "quanrelsrc/builders.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;

// One row of the parameter table: the resolution adjustment and monitor size that are set before
// the device panel is built, then the height, width, top and left expected of that panel.
struct Case {
  int adj;
  int monW, monH;
  int height, width, top, left;  // device panel after scaling
};

// GoogleTest prints a failing parameter through this overload. Only the adjustment and the monitor
// are shown, since each failing EXPECT_EQ already prints the geometry values it compared.
void PrintTo(const Case& c, std::ostream* os) {
  *os << "adj " << c.adj << " on " << c.monW << "x" << c.monH;
}

class Scaling : public UiTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Scaling, DevicePanel) {
  const Case c = GetParam();
  // Both settings must be in place before BuildD, because the expected sizes are read from the
  // panel as built. In the table, adjustments 0 and -1 leave the panel at 367 by 580 at 91, 40 on
  // either monitor.
  SetResolutionAdjustment(c.adj);
  tqui::test::SetMonitorSize(c.monW, c.monH);
  const int p = BuildD(0);
  ASSERT_GT(p, 0);
  EXPECT_EQ(panelInt(p, ATTR_HEIGHT), c.height);
  EXPECT_EQ(panelInt(p, ATTR_WIDTH), c.width);
  EXPECT_EQ(panelInt(p, ATTR_TOP), c.top);
  EXPECT_EQ(panelInt(p, ATTR_LEFT), c.left);
  EXPECT_EQ(panelInt(p, ATTR_SCALE_CONTENTS_ON_RESIZE), 0);
}

// Adjustment 100 on 1920 x 1200 changes height and top only: trunc(367 * 1.0238907) = 375 and
// trunc(91 * 1.0238907) = 93, while the width stays 580.
INSTANTIATE_TEST_SUITE_P(Cases, Scaling,
                         ::testing::Values(Case{0, 1920, 1200, 367, 580, 91, 40},
                                           Case{-1, 1024, 768, 367, 580, 91, 40},
                                           Case{100, 1920, 1200, 375, 580, 93, 40},
                                           Case{50, 1280, 1024, 343, 483, 85, 33},
                                           Case{100, 1024, 768, 240, 309, 59, 21}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           const Case& c = p.param;
                           // Test names may hold only letters, digits and underscores, so a
                           // negative adjustment is written with an m. For example, {-1, 1024,
                           // 768} becomes adjm1_1024x768.
                           return "adj" + std::string(c.adj < 0 ? "m" : "") +
                                  std::to_string(c.adj < 0 ? -c.adj : c.adj) + "_" +
                                  std::to_string(c.monW) + "x" + std::to_string(c.monH);
                         });

TEST_F(Scaling, RunPanelKeepsFollowingItsSize) {
  SetResolutionAdjustment(100);
  tqui::test::SetMonitorSize(1920, 1200);
  const int p = BuildR(0);
  ASSERT_GT(p, 0);
  EXPECT_EQ(panelInt(p, ATTR_HEIGHT), 481);  // trunc(470 * 1.0238907)
  EXPECT_EQ(panelInt(p, ATTR_WIDTH), 650);
  EXPECT_EQ(panelInt(p, ATTR_TOP), 29);      // trunc(29 * 1.0238907)
  // Unlike the device panel, the R panel scales its contents on resize, so widening it to 1300
  // must also widen control 27.
  EXPECT_EQ(panelInt(p, ATTR_SCALE_CONTENTS_ON_RESIZE), 1);
  // Contents follow a later change of the panel's size.
  const int graphWidth = intAttr(p, 27, ATTR_WIDTH);
  ASSERT_GE(SetPanelAttribute(p, ATTR_WIDTH, 1300), 0);
  EXPECT_GT(intAttr(p, 27, ATTR_WIDTH), graphWidth);
}

TEST_F(Scaling, SweepAndSettingsPanels) {
  SetResolutionAdjustment(100);
  tqui::test::SetMonitorSize(1920, 1200);
  const int sweep = BuildP(0);
  EXPECT_EQ(panelInt(sweep, ATTR_HEIGHT), 296);  // trunc(290 * 1.0238907)
  EXPECT_EQ(panelInt(sweep, ATTR_TOP), 143);     // trunc(140 * 1.0238907)
  const int dev = BuildD(0);
  const int km = BuildDKM(dev);
  EXPECT_EQ(panelInt(km, ATTR_HEIGHT), 189);     // trunc(185 * 1.0238907)
  // trunc(28 * 1.0238907) = trunc(28.67) = 28, so this top comes out unchanged by the scaling.
  EXPECT_EQ(panelInt(km, ATTR_TOP), 28);
}

// On 1248 x 1172 at adjustment 100, fy = 1 and fx = 0.65, stored as the
// float 0.64999998 (10905190 / 2^24). 580 * fx is 376.99998617 exactly, which
// single precision rounds to 377 (its spacing there is 2^-15), so the panel is
// 377 wide; the same scaling applied to any panel gives the same width.
TEST_F(Scaling, OneRoundingForEveryPanel) {
  EXPECT_EQ(ScaleToScreen(580, 0.65f), 377);
  EXPECT_EQ(ScaleToScreen(367, 1.0f), 367);
  // 343 * 0.5 = 171.5 becomes 171, so the result is cut toward zero rather than rounded to
  // nearest.
  EXPECT_EQ(ScaleToScreen(343, 0.5f), 171);
  SetResolutionAdjustment(100);
  tqui::test::SetMonitorSize(1248, 1172);
  const int dev = BuildD(0);
  ASSERT_GT(dev, 0);
  EXPECT_EQ(panelInt(dev, ATTR_WIDTH), 377);
  EXPECT_EQ(panelInt(dev, ATTR_HEIGHT), 367);
  // A bare panel given the device panel's unscaled geometry and passed through ScalePanelToScreen
  // must match what BuildD produces. With fy = 1, the top stays 91.
  const int plain = NewPanel(0, "", 91, 40, 367, 580);
  ASSERT_GT(plain, 0);
  ASSERT_EQ(ScalePanelToScreen(plain, 91, 40, 367, 580, 0), 0);
  EXPECT_EQ(panelInt(plain, ATTR_WIDTH), 377);
  EXPECT_EQ(panelInt(plain, ATTR_HEIGHT), 367);
  EXPECT_EQ(panelInt(plain, ATTR_TOP), 91);
}

}  // namespace
