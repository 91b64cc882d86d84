// The five instrument settings panels inside the device panel.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "panel_expect.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;
// The unbounded limits of the KA and KA61 reference-level fields are compared as infinities.
constexpr double inf = INFINITY;
constexpr int F = kFont;

class SettingsPanels : public UiTest {
 protected:
  // Every test builds the device panel first, because each settings panel is created as its child.
  // A failed build stops the test in SetUp.
  void SetUp() override {
    UiTest::SetUp();
    dev = BuildD(0);
    ASSERT_GT(dev, 0);
  }
  int dev = 0;
};

TEST_F(SettingsPanels, KrReceiver) {
  const int p = BuildKR(dev);
  // A panel row gives the constant prefix, title, top, left, height, width and background colour.
  // All five settings panels sit at top 28, left 450.
  expectPanel(p, {"KR", "KRxx", 28, 450, 175, 120, 0xFFCC99, 0, 1});
  EXPECT_EQ(panelInt(p, ATTR_PANEL_PARENT), dev);
  EXPECT_EQ(panelInt(p, ATTR_FRAME_COLOR), 0xC0C0C0);
  EXPECT_EQ(panelInt(p, ATTR_CLOSE_CTRL), 0);
  expectControls(p, cbKrx, {
      {2, "ATT", CTRL_NUMERIC_STYLE2, "Atten/dB", 20, 24, F, 70, 4, true},
      {3, "DET", CTRL_RING, "Detector", 100, 24, F, 70, 3, true},
      {4, "ATA", CTRL_CHECK_BOX, "Auto", 25, 98, 13, 13, 2, true},
      {5, "IBW", CTRL_NUMERIC_STYLE2, "IF BW/Hz", 60, 24, F, 70, 1, true},
      {6, "UNI", CTRL_BINARY_SWITCH, "Units", 140, 46, 15, 30, 0, true},
  });
  expectLabels(p, {{2, 6, 24, 70, 15}, {3, 86, 37, 70, 15}, {4, 6, 94, 25, 15},
                   {5, 46, 24, 70, 15}, {6, 125, 46, 30, 15}});
  // Each numeric row starts with id, data type, minimum, maximum and increment. Atten/dB runs from
  // 0 to 60 in steps of 5.
  expectNumerics(p, {{2, VAL_INTEGER, 0, 60, 5, 0, 40}, {5, VAL_INTEGER, 200, 1000000, 1, 0, 120000}});
  // The last ring field is the default index; 0 here selects Average.
  expectRings(p, {{3, VAL_INTEGER, {{"Average", 0}, {"Peak", 1}, {"Quasipeak", 2}}, 0}});
  expectSwitches(p, {{6, 1, "dBm", 0, "dB\u00B5V", 0}});
  expectAttrs(p, {{2, ATTR_TEXT_BGCOLOR, 0xFFFFFF}, {3, ATTR_FRAME_COLOR, 0xC0C0C0},
                  {5, ATTR_TEXT_BGCOLOR, 0xFFFFFF}, {6, ATTR_BINARY_SWITCH_COLOR, 0xC0C0C0},
                  {4, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT}});
  // The ids header must agree with the ids used in the tables: Atten/dB is 2 and Units is 6.
  EXPECT_EQ(KR_ATT, 2);
  EXPECT_EQ(KR_UNI, 6);
  // Attenuation steps by 5 dB within 0 to 60.
  ASSERT_GE(SetCtrlVal(p, KR_ATT, 60), 0);
  // 65 is above the maximum, yet the call succeeds and the value read back is 60. Out-of-range
  // input is therefore clamped rather than refused.
  ASSERT_GE(SetCtrlVal(p, KR_ATT, 65), 0);
  int att = 0;
  GetCtrlVal(p, KR_ATT, &att);
  EXPECT_EQ(att, 60);
}

TEST_F(SettingsPanels, KyCompactReceiver) {
  const int p = BuildKY(dev);
  expectPanel(p, {"KY", "KR90/KR30/KR35", 28, 450, 175, 120, 0xFFFF66, 0, 1});
  expectControls(p, cbKyi, {
      {2, "RBW", CTRL_NUMERIC, "Res BW/Hz", 100, 24, F, 70, 1, true},
      {3, "RLV", CTRL_NUMERIC, "Ref.Lev/dB", 20, 24, F, 70, 2, true},
      {4, "VBW", CTRL_RING, "Video BW", 140, 24, F, 70, 0, true},
  });
  expectLabels(p, {{2, 86, 24, 70, 15}, {3, 6, 24, 70, 15}, {4, 126, 24, 70, 15}});
  expectNumerics(p, {{2, VAL_DOUBLE, 6, 3000000, 1000, 0, 10000}, {3, VAL_DOUBLE, -90, 30, 1, -1, 10}});
  // Default index 13 is the last item, 3 MHz.
  expectRings(p, {{4, VAL_DOUBLE,
                   {{"1 Hz", 1}, {"3 Hz", 3}, {"10 Hz", 10}, {"30 Hz", 30}, {"100 Hz", 100},
                    {"300 Hz", 300}, {"1 kHz", 1000}, {"3 kHz", 3000}, {"10 kHz", 10000},
                    {"30 kHz", 30000}, {"100 kHz", 100000}, {"300 kHz", 300000},
                    {"1 MHz", 1000000}, {"3 MHz", 3000000}},
                   13}});
  // Its first control stands below its second.
  EXPECT_GT(intAttr(p, KY_RBW, ATTR_TOP), intAttr(p, KY_RLV, ATTR_TOP));
}

TEST_F(SettingsPanels, KaAnalyzer) {
  const int p = BuildKA(dev);
  expectPanel(p, {"KA", "KAx / KRx / KA60", 28, 450, 175, 120, 0xFFCCCC, 0, 1});
  expectControls(p, cbKax, {
      {2, "RLV", CTRL_NUMERIC, "Ref.Lev/dB", 17, 24, F, 70, 4, true},
      {3, "RBW", CTRL_RING, "Res BW", 52, 24, F, 70, 3, true},
      {4, "SWT", CTRL_RING, "Sweeptime", 123, 24, F, 70, 0, true},
      {5, "VBW", CTRL_RING, "Video BW", 88, 24, F, 70, 2, true},
      {6, "FST", CTRL_BINARY_SWITCH, "", 149, 47, 15, 29, 1, true},
  });
  expectLabels(p, {{2, 3, 24, 70, 15}, {3, 38, 24, 70, 15}, {4, 109, 24, 70, 15},
                   {5, 74, 24, 70, 15}});
  expectNumerics(p, {{2, VAL_DOUBLE, -inf, inf, 10, -1, 10}});
  // The same 30-item list, Auto at value 0 followed by 1 Hz up to 10 MHz, serves both Res BW and
  // Video BW.
  const std::vector<std::pair<std::string, double>> bw = {
      {"Auto", 0},         {"1 Hz", 1},         {"2 Hz", 2},         {"3 Hz", 3},
      {"5 Hz", 5},         {"10 Hz", 10},       {"20 Hz", 20},       {"30 Hz", 30},
      {"50 Hz", 50},       {"100 Hz", 100},     {"200 Hz", 200},     {"300 Hz", 300},
      {"500 Hz", 500},     {"1 kHz", 1e3},      {"2 kHz", 2e3},      {"3 kHz", 3e3},
      {"5 kHz", 5e3},      {"10 kHz", 1e4},     {"20 kHz", 2e4},     {"30 kHz", 3e4},
      {"50 kHz", 5e4},     {"100 kHz", 1e5},    {"200 kHz", 2e5},    {"300 kHz", 3e5},
      {"500 kHz", 5e5},    {"1 MHz", 1e6},      {"2 MHz", 2e6},      {"3 MHz", 3e6},
      {"5 MHz", 5e6},      {"10 MHz", 1e7}};
  expectRings(p, {{3, VAL_DOUBLE, bw, 0},
                  {5, VAL_DOUBLE, bw, 0},
                  {4, VAL_DOUBLE,
                   {{"Auto", 0}, {"1 ms", 0.001}, {"2 ms", 0.002}, {"5 ms", 0.005},
                    {"10 ms", 0.01}, {"20 ms", 0.02}, {"50 ms", 0.05}, {"100 ms", 0.1},
                    {"200 ms", 0.2}, {"500 ms", 0.5}, {"1 s", 1}, {"2 s", 2}, {"5 s", 5},
                    {"10 s", 10}},
                   0}});
  expectSwitches(p, {{6, 1, "Fast", 0, "Slow", 1}});
  expectAttrs(p, {{2, ATTR_LABEL_BGCOLOR, 0xC0C0C0}, {4, ATTR_LABEL_BGCOLOR, 0xC0C0C0},
                  {6, ATTR_BINARY_SWITCH_COLOR, 0xD4D0C8}});
  // "Video BW" (5) stands above "Sweeptime" (4); the tab order follows the ids.
  EXPECT_LT(intAttr(p, KA_VBW, ATTR_TOP), intAttr(p, KA_SWT, ATTR_TOP));
  // Tab order goes by id, so Sweeptime (4) comes before Video BW (5) even though Video BW stands
  // higher on the panel.
  EXPECT_LT(intAttr(p, KA_SWT, ATTR_TAB_ORDER_POSITION), intAttr(p, KA_VBW, ATTR_TAB_ORDER_POSITION));
}

TEST_F(SettingsPanels, Ka61UsbAnalyzer) {
  const int p = BuildKA61(dev);
  expectPanel(p, {"KA61", "Analyzer KA61", 28, 450, 175, 120, 0xFFCCCC, 0, 1});
  expectControls(p, cbKa61, {
      {2, "RLV", CTRL_NUMERIC, "Ref.Lev/dB", 20, 24, F, 70, 2, true},
      {3, "RBW", CTRL_RING, "Res BW", 100, 24, F, 70, 1, true},
      {4, "VBW", CTRL_RING, "Video BW", 140, 24, F, 70, 0, true},
  });
  expectNumerics(p, {{2, VAL_DOUBLE, -inf, inf, 10, -1, 10}});
  const char* rbw[] = {"Auto", "200 Hz", "300 Hz", "500 Hz", "1 kHz", "2 kHz", "3 kHz", "5 kHz",
                       "10 kHz", "20 kHz", "30 kHz", "50 kHz", "100 kHz", "200 kHz", "300 kHz",
                       "500 kHz", "1 MHz"};
  const char* vbw[] = {"Off", "Auto", "10 Hz", "20 Hz", "30 Hz", "50 Hz", "100 Hz", "200 Hz",
                       "300 Hz", "500 Hz", "1 kHz", "2 kHz", "3 kHz", "5 kHz", "10 kHz",
                       "20 kHz", "30 kHz", "50 kHz", "100 kHz", "200 kHz", "300 kHz", "500 kHz",
                       "1 MHz"};
  // Unlike on KA, the KA61 ring values are positions, not frequencies. Res BW item i has value i
  // and defaults to index 0, Auto. Video BW item i has value i - 1, so 10 Hz at index 2 is 1, and
  // it defaults to index 1, Auto.
  Ring r{3, VAL_DOUBLE, {}, 0}, v{4, VAL_DOUBLE, {}, 1};
  for (int i = 0; i < 17; ++i) r.items.push_back({rbw[i], i});
  for (int i = 0; i < 23; ++i) v.items.push_back({vbw[i], i - 1});
  expectRings(p, {r, v});
  // "Off" is index 0 with value -1, "Auto" index 1 with value 0.
  double val = 0;
  GetValueFromIndex(p, KA61_VBW, 0, &val);
  EXPECT_EQ(val, -1);
  GetValueFromIndex(p, KA61_VBW, 1, &val);
  EXPECT_EQ(val, 0);
}

TEST_F(SettingsPanels, DkmPowerSensor) {
  const int p = BuildDKM(dev);
  expectPanel(p, {"DKM", "Power Meter KM64-x", 28, 450, 185, 120, 0xFFCCCC, 0, 1});
  expectControls(p, cbKm, {
      {2, "TYP", CTRL_RING, "Type", 23, 21, F, 75, 1, true},
      {3, "RES", CTRL_NUMERIC, "Resolution", 63, 21, F, 75, 0, true},
  });
  expectLabels(p, {{2, 6, 21, 27, 15}, {3, 48, 21, 53, 15}});
  // The ring values are sensor codes in no numeric order. Default index 1 is KM64-B with value 3,
  // which GetCtrlVal reads back below.
  expectRings(p, {{2, VAL_INTEGER,
                   {{"KM64-A", 12}, {"KM64-B", 3}, {"KM64-C", 19}, {"KM64-D", 20},
                    {"KM64-E", 21}, {"KM64-F", 44}, {"KM64-G", 22}, {"KM64-H", 23},
                    {"KM64-J", 24}, {"KM64-K", 25}, {"KM64-L", 112}, {"KM64-M", 168},
                    {"KM64-N", 35}, {"KM64-P", 33}},
                   1}});
  expectNumerics(p, {{3, VAL_INTEGER, 1, 4, 1, 0, 3}});
  expectAttrs(p, {{2, ATTR_FRAME_COLOR, 0xB0B0B0}, {3, ATTR_FRAME_COLOR, 0xD4D0C8},
                  {2, ATTR_LABEL_BGCOLOR, 0xFFCCCC}, {3, ATTR_TEXT_BGCOLOR, 0xFFFFFF}});
  int v = 0;
  GetCtrlVal(p, DKM_TYP, &v);
  EXPECT_EQ(v, 3);
}

TEST_F(SettingsPanels, NothingDimmedOrHidden) {
  // The panels come in the order KR, KA, KA61, KY, DKM, holding 5, 5, 3, 3 and 2 controls whose
  // ids run on from 2. Each control's tab position is its id minus 2.
  const int panels[] = {BuildKR(dev), BuildKA(dev), BuildKA61(dev), BuildKY(dev), BuildDKM(dev)};
  const int counts[] = {5, 5, 3, 3, 2};
  for (int i = 0; i < 5; ++i)
    for (int id = 2; id < 2 + counts[i]; ++id) {
      EXPECT_EQ(intAttr(panels[i], id, ATTR_DIMMED), 0);
      EXPECT_EQ(intAttr(panels[i], id, ATTR_VISIBLE), 1);
      EXPECT_EQ(intAttr(panels[i], id, ATTR_TAB_ORDER_POSITION), id - 2);
    }
}

}  // namespace

namespace {

using namespace pt;

// The up/down arrows step by each field's increment and stop at its limits.
TEST_F(SettingsPanels, ArrowSteps) {
  // A step row sets a start value, presses the up arrow once and expects up, then presses down
  // once and expects down.
  const int kr = BuildKR(dev), ky = BuildKY(dev), ka = BuildKA(dev), ka61 = BuildKA61(dev);
  struct Step {
    int panel, ctrl;
    double start, up, down;
  };
  // Rows that start at a maximum show clamping: Atten/dB at 60 stays 60 on up and falls to 55 on
  // down, Ref.Lev at 30 stays 30, and IF BW at 1000000 stays there, then drops by its increment of
  // 1. The KA and KA61 reference levels step by 10 with no bound.
  const Step steps[] = {
      {kr, KR_ATT, 40, 45, 40},          {kr, KR_ATT, 60, 60, 55},
      {kr, KR_IBW, 1000000, 1000000, 999999}, {ky, KY_RBW, 10000, 11000, 10000},
      {ky, KY_RLV, 30, 30, 29},          {ka, KA_RLV, 10, 20, 10},
      {ka61, KA61_RLV, -1000, -990, -1000},
  };
  for (const Step& s : steps) {
    // The trace adds the control id to any failure raised inside this loop pass.
    SCOPED_TRACE("control " + std::to_string(s.ctrl));
    // Each panel is shown before its arrows are pressed and hidden again afterwards, so each row
    // starts with its own panel displayed.
    ASSERT_GE(DisplayPanel(s.panel), 0);
    ASSERT_GE(SetCtrlVal(s.panel, s.ctrl, s.start), 0);
    ASSERT_TRUE(tqui::test::StepUp(s.panel, s.ctrl));
    double v = 0;
    GetCtrlVal(s.panel, s.ctrl, &v);
    EXPECT_DOUBLE_EQ(v, s.up);
    ASSERT_TRUE(tqui::test::StepDown(s.panel, s.ctrl));
    GetCtrlVal(s.panel, s.ctrl, &v);
    EXPECT_DOUBLE_EQ(v, s.down);
    HidePanel(s.panel);
  }
}

// Both second-look fields of KR carry arrows; a click on the upper arrow of
// "Atten/dB" raises it by its 5 dB step, on the lower one lowers it again.
TEST_F(SettingsPanels, ReceiverFieldsStepWithTheirArrows) {
  const int kr = BuildKR(dev);
  ASSERT_GE(DisplayPanel(dev), 0);
  ASSERT_GE(DisplayPanel(kr), 0);
  for (int id : {KR_ATT, KR_IBW}) {
    // The numeric fields are expected to be Qt spin boxes; NoButtons would mean there are no
    // arrows to click.
    auto* s = static_cast<QAbstractSpinBox*>(tqui::test::CtrlWidget(kr, id));
    EXPECT_NE(s->buttonSymbols(), QAbstractSpinBox::NoButtons) << id;
  }
  auto* att = tqui::test::CtrlWidget(kr, KR_ATT);
  const int w = att->width(), h = att->height();
  // The arrows sit at the right edge of the spin box, so x = w - 4 hits them, with y = h / 4 on
  // the upper arrow and 3h / 4 on the lower one. Starting from the default 40, up gives 45 and
  // down brings it back to 40.
  QTest::mouseClick(att, Qt::LeftButton, {}, QPoint(w - 4, h / 4));
  double v = 0;
  GetCtrlVal(kr, KR_ATT, &v);
  EXPECT_DOUBLE_EQ(v, 45);
  QTest::mouseClick(att, Qt::LeftButton, {}, QPoint(w - 4, 3 * h / 4));
  GetCtrlVal(kr, KR_ATT, &v);
  EXPECT_DOUBLE_EQ(v, 40);
}

}  // namespace
