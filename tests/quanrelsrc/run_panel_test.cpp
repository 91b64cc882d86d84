// The run panel R and the message panel MS against their tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "panel_expect.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"
#include "ui/ui.h"

namespace {

using namespace pt;
// Stands for an unbounded numeric limit and is compared by sign in expectSame.
constexpr double inf = INFINITY;
constexpr int F = kFont;

// Each test gets a fresh run panel at top level. The ASSERT in SetUp stops the test if building it
// fails.
class RunPanel : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel = BuildR(0);
    ASSERT_GT(panel, 0);
  }
  int panel = 0;
};

// Fields in order: name, empty title, top 29, left 19, height 470, width 650, background, sizable,
// title bar. The close control 26 is QUIT.
TEST_F(RunPanel, PanelGeometryAndLook) {
  expectPanel(panel, {"R", "", 29, 19, 470, 650, 0xC0C0C0, 1, 1});
  EXPECT_EQ(panelInt(panel, ATTR_CLOSE_CTRL), 26);
  EXPECT_EQ(panelInt(panel, ATTR_SCALE_CONTENTS_ON_RESIZE), 1);
}

// Row fields: id, name, kind, label, top, left, height, width, z, hot. The rows end at 31, so id
// 32 must not exist. CLOSS sits at z 0 although it was created ninth.
TEST_F(RunPanel, ControlsInCreationOrder) {
  expectControls(panel, cbRun, {
      {2, "DEV", CTRL_COMMAND_BUTTON, "__Devices", 27, 8, 23, 53, 5, true},
      {3, "SWP", CTRL_COMMAND_BUTTON, "S__weep", 27, 63, 23, 53, 4, true},
      {4, "DWL", CTRL_NUMERIC, "Dwell / s", 69, 7, F, 79, 20, true},
      {5, "GEN0", CTRL_STRING, "Gen1 (RF)", 107, 7, F, 79, 27, false},
      {6, "GEN1", CTRL_STRING, "Gen2 (LO)", 144, 7, F, 79, 21, false},
      {7, "ANA", CTRL_STRING, "Analyzer (IF)", 181, 7, F, 79, 26, false},
      {8, "START", CTRL_COMMAND_BUTTON, "Start", 208, 7, 25, 79, 19, true},
      {9, "REPEAT", CTRL_COMMAND_BUTTON, "Repeat", 236, 7, 25, 79, 18, true},
      {10, "CLOSS", CTRL_COMMAND_BUTTON, "Conv. Loss", 314, 7, 25, 79, 0, true},
      {11, "NORM", CTRL_COMMAND_BUTTON, "Normalize", 265, 7, 25, 79, 17, true},
      {12, "NIDX", CTRL_NUMERIC, "Index", 271, 89, F, 25, 6, true},
      {13, "NCOR", CTRL_BINARY_SWITCH, "", 294, 33, 15, 32, 16, true},
      {14, "STOP", CTRL_COMMAND_BUTTON, "Stop Meas", 342, 7, 25, 79, 28, true},
      {15, "DEL", CTRL_COMMAND_BUTTON, "Del Last Trace", 371, 7, 25, 81, 25, true},
      {16, "TIME", CTRL_NUMERIC, "Sweep Time /s", 438, 8, F, 79, 24, false},
      {17, "FMIN", CTRL_NUMERIC, "Frequency", 425, 184, F, 85, 14, true},
      {18, "FMAX", CTRL_NUMERIC, "", 425, 268, F, 85, 13, true},
      {19, "TEXTMSG_2", CTRL_TEXT_MSG, "MHz", 427, 354, 15, F, 7, false},
      {20, "AUTX", CTRL_CHECK_BOX, "Auto", 427, 390, 13, 14, 15, true},
      {21, "LOGX", CTRL_CHECK_BOX, "Log", 427, 434, 13, 14, 10, true},
      {22, "OLMIN", CTRL_NUMERIC, "Level", 442, 184, F, 85, 12, true},
      {23, "OLMAX", CTRL_NUMERIC, "", 442, 268, F, 85, 11, true},
      {24, "AUTY", CTRL_CHECK_BOX, "Auto", 444, 390, 13, 14, 9, true},
      {25, "LOGY", CTRL_CHECK_BOX, "Log", 444, 435, 13, 14, 8, true},
      {26, "QUIT", CTRL_COMMAND_BUTTON, "__Quit", 427, 557, 30, 79, 23, true},
      {27, "GRF", CTRL_GRAPH, "", 28, 122, 375, 518, 29, false},
      {28, "UNI", CTRL_TEXT_MSG, "dBm", 444, 354, 15, F, 3, false},
      {29, "TMSG", CTRL_TEXT_MSG, "", 329, 572, 15, F, 22, false},
      {30, "TEXTMSG_3", CTRL_TEXT_MSG, "Min Display", 410, 184, 15, 85, 2, false},
      {31, "TEXTMSG_4", CTRL_TEXT_MSG, "Max Display", 410, 268, 15, 85, 1, false},
  });
  // The 30 controls together must use z positions 0..29, each once.
  expectZOrderComplete(panel, 2, 31);
}

// The number of each control is checked twice, once through the exported variables and, for START
// and TEXTMSG_4, once through the qid constants.
TEST_F(RunPanel, IdVariablesCarryTheNumbers) {
  const std::pair<int*, int> ids[] = {
      {&R_DEV, 2},   {&R_SWP, 3},    {&R_DWL, 4},     {&R_GEN0, 5},   {&R_GEN1, 6},
      {&R_ANA, 7},   {&R_START, 8},  {&R_REPEAT, 9},  {&R_CLOSS, 10}, {&R_NORM, 11},
      {&R_NIDX, 12}, {&R_NCOR, 13},  {&R_STOP, 14},   {&R_DEL, 15},   {&R_TIME, 16},
      {&R_FMIN, 17}, {&R_FMAX, 18},  {&R_TEXTMSG_2, 19}, {&R_AUTX, 20}, {&R_LOGX, 21},
      {&R_OLMIN, 22}, {&R_OLMAX, 23}, {&R_AUTY, 24},  {&R_LOGY, 25},  {&R_QUIT, 26},
      {&R_GRF, 27},  {&R_UNI, 28},   {&R_TMSG, 29},   {&R_TEXTMSG_3, 30}, {&R_TEXTMSG_4, 31}};
  for (auto [var, id] : ids) EXPECT_EQ(*var, id);
  EXPECT_EQ(qid::R_START, 8);
  EXPECT_EQ(qid::R_TEXTMSG_4, 31);
}

// Num fields: id, type, min, max, increment, precision (-1 is not checked), default. Both
// frequency fields start at 99000, while OLMIN starts at -5 and OLMAX at 5.
TEST_F(RunPanel, ValuesRangesAndDefaults) {
  expectNumerics(panel, {
      {4, VAL_DOUBLE, 0, 1000, 1, -1, 0},
      {12, VAL_INTEGER, 0, 2147483647, 1, 0, 0},
      {16, VAL_DOUBLE, -inf, inf, 1, 3, 0},
      {17, VAL_DOUBLE, 0, 100000, 1, 6, 99000},
      {18, VAL_DOUBLE, 0, 99000, 1, 6, 99000},
      {22, VAL_DOUBLE, -inf, inf, 1, -1, -5},
      {23, VAL_DOUBLE, -200, 200, 1, -1, 5},
  });
  // Switch row: on value 0 "Rec", off value 1 "Gen", defItem 1, so the value must read 0.
  expectSwitches(panel, {{13, 0, "Rec", 1, "Gen", 1}});
  for (int id : {20, 21, 24, 25}) {
    int v = -1;
    EXPECT_GE(GetCtrlVal(panel, id, &v), 0);
    EXPECT_EQ(v, 0) << "check box " << id;
  }
  for (int id : {5, 6, 7}) {
    EXPECT_EQ(intAttr(panel, id, ATTR_MAX_ENTRY_LENGTH), 100);
    // s starts as "x", so a read that leaves it untouched shows up as a mismatch.
    std::string s = "x";
    EXPECT_GE(GetCtrlVal(panel, id, &s), 0);
    EXPECT_EQ(s, "");
  }
}

// A value above a field's maximum is brought down to that maximum. FMAX set to 100000 reads 99000,
// and OLMAX set to -1e6 reads its minimum of -200. FMIN and the unbounded OLMIN keep their values.
TEST_F(RunPanel, FrequencyMaximumIsBelowMinimumFieldsMaximum) {
  // FMAX holds at most 99000 while FMIN takes up to 100000; OLMIN is unbounded.
  EXPECT_GE(SetCtrlVal(panel, 17, 100000.0), 0);
  EXPECT_GE(SetCtrlVal(panel, 18, 100000.0), 0);
  double fmin = 0, fmax = 0;
  GetCtrlVal(panel, 17, &fmin);
  GetCtrlVal(panel, 18, &fmax);
  EXPECT_DOUBLE_EQ(fmin, 100000);
  EXPECT_DOUBLE_EQ(fmax, 99000);
  EXPECT_GE(SetCtrlVal(panel, 22, -1e6), 0);
  EXPECT_GE(SetCtrlVal(panel, 23, -1e6), 0);
  double olmin = 0, olmax = 0;
  GetCtrlVal(panel, 22, &olmin);
  GetCtrlVal(panel, 23, &olmax);
  EXPECT_DOUBLE_EQ(olmin, -1e6);
  EXPECT_DOUBLE_EQ(olmax, -200);
}

// CLOSS has the lower id but lies lower on the panel than NORM.
TEST_F(RunPanel, ConvLossStandsBelowNormalize) {
  EXPECT_EQ(R_CLOSS, 10);
  EXPECT_EQ(R_NORM, 11);
  EXPECT_GT(intAttr(panel, R_CLOSS, ATTR_TOP), intAttr(panel, R_NORM, ATTR_TOP));
}

// Ids 9 through 15 start dimmed, from Repeat through Del Last Trace. Every control from 2 to 31 is
// visible.
TEST_F(RunPanel, DimmedAtCreation) {
  for (int id = 2; id <= 31; ++id) {
    const bool dimmed = id == 9 || id == 10 || id == 11 || id == 12 || id == 13 || id == 14 ||
                        id == 15;
    EXPECT_EQ(intAttr(panel, id, ATTR_DIMMED), dimmed ? 1 : 0) << "control " << id;
    EXPECT_EQ(intAttr(panel, id, ATTR_VISIBLE), 1) << "control " << id;
  }
}

// LabelAt fields: control id, label top, label left, width, height.
TEST_F(RunPanel, LabelPlacement) {
  expectLabels(panel, {
      {4, 54, 7, 79, 15},    {5, 92, 7, 79, 15},     {6, 129, 7, 79, 15},
      {7, 166, 7, 79, 15},   {12, 256, 88, 29, 15},  {16, 423, 8, 79, 15},
      {17, 427, 130, 53, 15}, {22, 444, 130, 29, 15}, {20, 426, 405, 25, 15},
      {21, 426, 449, 21, 15}, {24, 443, 405, 25, 15}, {25, 443, 450, 21, 15},
  });
}

// Rows are (control id, attribute, value). The second table checks label and text point sizes and
// bold.
TEST_F(RunPanel, Colours) {
  expectAttrs(panel, {
      {2, ATTR_CMD_BUTTON_COLOR, 0xFFCC99},  {3, ATTR_CMD_BUTTON_COLOR, 0xFFFFCC},
      {8, ATTR_CMD_BUTTON_COLOR, 0x00CC00},  {9, ATTR_CMD_BUTTON_COLOR, 0xFFCC00},
      {10, ATTR_CMD_BUTTON_COLOR, 0x00FF00}, {11, ATTR_CMD_BUTTON_COLOR, 0xFFCC99},
      {14, ATTR_CMD_BUTTON_COLOR, 0xFF3300}, {15, ATTR_CMD_BUTTON_COLOR, 0xFF9900},
      {26, ATTR_CMD_BUTTON_COLOR, 0xFF9999}, {13, ATTR_BINARY_SWITCH_COLOR, 0xC0C0C0},
      {15, ATTR_LABEL_COLOR, 0xFF0000},
      {4, ATTR_TEXT_BGCOLOR, 0xFFFFFF},  {12, ATTR_TEXT_BGCOLOR, 0xFFFFFF},
      {17, ATTR_TEXT_BGCOLOR, 0xFFFFFF}, {18, ATTR_TEXT_BGCOLOR, 0xFFFFFF},
      {22, ATTR_TEXT_BGCOLOR, 0xFFFFFF}, {23, ATTR_TEXT_BGCOLOR, 0xFFFFFF},
      {5, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT}, {6, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT},
      {7, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT}, {16, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT},
      {29, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT}, {19, ATTR_TEXT_BGCOLOR, 0xC0C0C0},
      {28, ATTR_TEXT_BGCOLOR, 0xC0C0C0}, {30, ATTR_TEXT_BGCOLOR, 0xC0C0C0},
      {31, ATTR_TEXT_BGCOLOR, 0xC0C0C0},
      {20, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT}, {25, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT},
      {4, ATTR_LABEL_BGCOLOR, 0xC0C0C0}, {13, ATTR_LABEL_BGCOLOR, 0xC0C0C0},
      {4, ATTR_FRAME_COLOR, 0xC0C0C0},   {5, ATTR_FRAME_COLOR, 0xC0C0C0},
      {23, ATTR_FRAME_COLOR, 0xC0C0C0},
  });
  expectAttrs(panel, {
      {8, ATTR_LABEL_POINT_SIZE, 16}, {8, ATTR_LABEL_BOLD, 1}, {9, ATTR_LABEL_BOLD, 1},
      {10, ATTR_LABEL_POINT_SIZE, 13}, {11, ATTR_LABEL_POINT_SIZE, 13},
      {26, ATTR_LABEL_POINT_SIZE, 16}, {26, ATTR_LABEL_BOLD, 0}, {15, ATTR_LABEL_POINT_SIZE, 9},
      {4, ATTR_LABEL_POINT_SIZE, 12}, {16, ATTR_TEXT_POINT_SIZE, 13},
  });
}

// UNI, TEXTMSG_2 and TMSG size to their text, but the two "Display" heads keep their fixed 85
// width. TMSG must stay above the graph in z order so it can be seen over it.
TEST_F(RunPanel, TextWidthsFollowTheirTextExceptTheColumnHeads) {
  for (int id : {19, 28, 29}) EXPECT_EQ(intAttr(panel, id, ATTR_SIZE_TO_TEXT), 1) << id;
  for (int id : {30, 31}) EXPECT_EQ(intAttr(panel, id, ATTR_SIZE_TO_TEXT), 0) << id;
  // A status text written later is shown whole, over the graph's lower right.
  ASSERT_GE(SetCtrlVal(panel, R_TMSG, "Measurement stopped"), 0);
  EXPECT_GT(intAttr(panel, R_TMSG, ATTR_WIDTH), 9);
  EXPECT_LT(intAttr(panel, R_TMSG, ATTR_ZPLANE_POSITION),
            intAttr(panel, R_GRF, ATTR_ZPLANE_POSITION));
}

// The left edge moves with the text length, while left plus width stays at 581 for both texts.
TEST_F(RunPanel, StatusTextGrowsLeftwardsOverTheGraph) {
  // Right-justified: the longest status text ends where the built box ends
  // and lies wholly over the graph.
  EXPECT_EQ(intAttr(panel, R_TMSG, ATTR_TEXT_JUSTIFY), VAL_RIGHT_JUSTIFIED);
  for (const char* text : {"Conversion Loss (Ref.Level -100.00 dBm)", "Normalized"}) {
    ASSERT_GE(SetCtrlVal(panel, R_TMSG, text), 0);
    const int left = intAttr(panel, R_TMSG, ATTR_LEFT);
    EXPECT_EQ(left + intAttr(panel, R_TMSG, ATTR_WIDTH), 572 + 9) << text;
    EXPECT_GT(left, intAttr(panel, R_GRF, ATTR_LEFT)) << text;
  }
}

// Ids 2..18 take tab positions 0..16 in id order.
TEST_F(RunPanel, TabOrderOfTheFirstSeventeen) {
  for (int id = 2; id <= 18; ++id)
    EXPECT_EQ(intAttr(panel, id, ATTR_TAB_ORDER_POSITION), id - 2) << "control " << id;
}

// All four axes span 0..100. The bottom and left axes are manual, the top and right ones
// autoscale. The axis names follow the active axis. Making the right Y axis active still reads
// "Level / dBm", while making the top X axis active reads an empty name.
TEST_F(RunPanel, GraphAxes) {
  int mode = -1;
  double mn = -1, mx = -1;
  const std::pair<int, int> modes[] = {{VAL_BOTTOM_XAXIS, VAL_MANUAL},
                                       {VAL_TOP_XAXIS, VAL_AUTOSCALE},
                                       {VAL_LEFT_YAXIS, VAL_MANUAL},
                                       {VAL_RIGHT_YAXIS, VAL_AUTOSCALE}};
  for (auto [axis, want] : modes) {
    ASSERT_GE(GetAxisScalingMode(panel, R_GRF, axis, &mode, &mn, &mx), 0);
    EXPECT_EQ(mode, want) << "axis " << axis;
    EXPECT_DOUBLE_EQ(mn, 0) << "axis " << axis;
    EXPECT_DOUBLE_EQ(mx, 100) << "axis " << axis;
  }
  EXPECT_EQ(intAttr(panel, R_GRF, ATTR_ACTIVE_XAXIS), VAL_BOTTOM_XAXIS);
  EXPECT_EQ(intAttr(panel, R_GRF, ATTR_ACTIVE_YAXIS), VAL_LEFT_YAXIS);
  EXPECT_EQ(strAttr(panel, R_GRF, ATTR_XNAME), "Frequency / MHz");
  EXPECT_EQ(strAttr(panel, R_GRF, ATTR_YNAME), "Level / dBm");
  ASSERT_GE(SetCtrlAttribute(panel, R_GRF, ATTR_ACTIVE_YAXIS, static_cast<int>(VAL_RIGHT_YAXIS)), 0);
  EXPECT_EQ(strAttr(panel, R_GRF, ATTR_YNAME), "Level / dBm");
  EXPECT_EQ(intAttr(panel, R_GRF, ATTR_YAXIS_VISIBLE), 1);
  ASSERT_GE(SetCtrlAttribute(panel, R_GRF, ATTR_ACTIVE_XAXIS, static_cast<int>(VAL_TOP_XAXIS)), 0);
  EXPECT_EQ(strAttr(panel, R_GRF, ATTR_XNAME), "");
}

// Only the bar's id numbers are checked here.
TEST_F(RunPanel, CarriesTheMenuBar) {
  // The bar made by BuildR is on the panel; BuildM numbers its entries 2..26.
  EXPECT_EQ(M_FILE, 2);
  EXPECT_EQ(M_HLP_ABOUT, 26);
}

// MS is built as a child of R, has no close control, and has one text message. Its width grows
// with the text past 60, yet its right edge stays within the panel's width of 159.
TEST_F(RunPanel, MessagePanel) {
  const int msg = BuildMS(panel);
  expectPanel(msg, {"MS", "Message", 250, 230, 60, 159, 0xFFFF66, 0, 0});
  EXPECT_EQ(panelInt(msg, ATTR_PANEL_PARENT), panel);
  expectControls(msg, nullptr, {{2, "TXT", CTRL_TEXT_MSG, "", 21, 12, 18, F, 0, false}});
  EXPECT_EQ(MS_TXT, 2);
  expectAttrs(msg, {{2, ATTR_TEXT_COLOR, 0xFF0000}, {2, ATTR_TEXT_POINT_SIZE, 13},
                    {2, ATTR_TEXT_BGCOLOR, 0xFFFF66}, {2, ATTR_SIZE_TO_TEXT, 1}});
  EXPECT_EQ(panelInt(msg, ATTR_CLOSE_CTRL), 0);
  // The texts the application writes are shown whole, though built 10 wide.
  for (const char* t : {"Configuring Devices...", "Wait for meter zeroing"}) {
    ASSERT_GE(SetCtrlVal(msg, MS_TXT, t), 0);
    EXPECT_GT(intAttr(msg, MS_TXT, ATTR_WIDTH), 60) << t;
    EXPECT_LE(intAttr(msg, MS_TXT, ATTR_LEFT) + intAttr(msg, MS_TXT, ATTR_WIDTH), 159) << t;
  }
}

}  // namespace
