// The sweep-parameter panel P against its tables.
#include <gtest/gtest.h>

#include <cmath>

#include "callbacks_stub.h"
#include "panel_expect.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;
constexpr double inf = INFINITY;
constexpr int F = kFont;
// Short aliases keep each row of the control table on one line.
constexpr int N = CTRL_NUMERIC, C = CTRL_CHECK_BOX, T = CTRL_TEXT_MSG;

class SweepPanel : public UiTest {
 protected:
  // P is built as a top-level panel, with parent 0, for every test.
  void SetUp() override {
    UiTest::SetUp();
    panel = BuildP(0);
    ASSERT_GT(panel, 0);
  }
  int panel = 0;
};

TEST_F(SweepPanel, PanelGeometryAndLook) {
  // Top 140, left 70, height 290, width 475: these are the unscaled values that the scaling test
  // multiplies.
  expectPanel(panel, {"P", "Sweep Parameters", 140, 70, 290, 475, 0xFFFFCC, 0, 1});
  // Close control 30 is QUIT, which ClosingTheWindowActsLikeOk relies on.
  EXPECT_EQ(panelInt(panel, ATTR_CLOSE_CTRL), 30);
  EXPECT_EQ(panelInt(panel, ATTR_SCALE_CONTENTS_ON_RESIZE), 0);
}

TEST_F(SweepPanel, ControlsInCreationOrder) {
  // Text messages follow their text; their widths are not checked here.
  expectControls(panel, cbPar, {
      {2, "G1_LMAX", N, "Stop Lvl/dBm", 58, 129, F, 44, 6, true},
      {3, "G1_LMIN", N, "Start Lvl/dBm", 77, 129, F, 44, 5, true},
      {4, "G1_LSTE", N, "Step / dB", 96, 129, F, 44, 4, true},
      {5, "G1_RF", C, "Leave RF ON", 135, 129, 13, 13, 0, true},
      {6, "G1_LSWP", C, "Lvl Sweep", 119, 129, 13, 13, 2, true},
      {7, "RF_SW", C, "Gen1 (RF) Range", 11, 170, 13, 13, 17, true},
      {8, "NUM", N, "num", 41, 206, F, 30, 43, true},
      {9, "DEN", N, "den", 41, 236, F, 30, 42, true},
      {10, "G2_LMIN", N, "Level/dBm", 104, 315, F, 44, 3, true},
      {11, "IF_SW", C, "Analyzer (IF) Range", 11, 338, 13, 13, 16, true},
      {12, "G1_FMIN", N, "Start Freq/MHz", 172, 67, F, 80, 30, true},
      {13, "G1_FMAX", N, "Stop Freq/MHz", 172, 147, F, 80, 31, true},
      {14, "G1_FCNT", N, "Center / MHz", 172, 227, F, 80, 14, true},
      {15, "G1_FSPN", N, "Span / MHz", 172, 307, F, 80, 15, true},
      {16, "G2_FMIN", N, "", 189, 67, F, 80, 28, true},
      {17, "G2_FMAX", N, "", 189, 147, F, 80, 29, true},
      {18, "G2_FCNT", N, "", 189, 227, F, 80, 12, true},
      {19, "G2_FSPN", N, "", 189, 307, F, 80, 13, true},
      {20, "AN_FMIN", N, "", 208, 67, F, 80, 24, false},
      {21, "AN_FMAX", N, "", 208, 147, F, 80, 25, false},
      {22, "AN_FCNT", N, "", 208, 227, F, 80, 9, false},
      {23, "AN_FSPN", N, "", 208, 307, F, 80, 11, false},
      {24, "FSTE", N, "Step Freq/MHz", 172, 387, F, 80, 19, true},
      {25, "CNT", N, "Count", 172, 387, F, 80, 10, true},
      {26, "LOG", C, "Log", 195, 453, 13, 13, 1, true},
      {27, "FXD_LO", CTRL_BINARY_SWITCH_VERT, "Gen2 (LO) Sweep", 252, 76, 30, 15, 22, true},
      {28, "FXD_IF", CTRL_BINARY_SWITCH_VERT, "Analyzer (IF) Sweep", 252, 176, 30, 15, 21, true},
      {29, "USB", CTRL_BINARY_SWITCH_VERT, "Sideband", 252, 282, 30, 15, 20, true},
      {30, "QUIT", CTRL_COMMAND_BUTTON, "__OK", 247, 384, 30, 80, 7, true},
      {31, "DECORATION_2", CTRL_DECORATION_SHAPE, "", 36, 294, 32, 32, 40, false},
      {32, "TEXTMSG_8", T, "----------->", 43, 328, 15, F, 35, false},
      {33, "TEXTMSG_9", T, "Analyzer (IF)", 42, 385, 15, F, 34, false},
      {34, "TEXTMSG_2", T, "X", 41, 304, 22, F, 39, false},
      {35, "TEXTMSG_11", T, "\u2191", 69, 302, 22, F, 33, false},
      {36, "TEXTMSG_14", T, "Gen1 (RF)", 174, 5, 15, F, 27, false},
      {37, "TEXTMSG_15", T, "Gen2 (LO)", 192, 5, 15, F, 26, false},
      {38, "G2_TMSG", T, "Gen2 (LO)", 87, 280, 15, F, 37, false},
      {39, "TEXTMSG_7", T, "Gen1 (RF)", 43, 60, 15, F, 36, false},
      {40, "TEXTMSG_12", T, "|", 16, 172, 38, F, 32, false},
      {41, "TEXTMSG_4", T, "Analyzer (IF)", 210, 5, 15, F, 23, false},
      {42, "TEXTMSG_6", T, "----->", 43, 266, 15, F, 38, false},
      {43, "TEXTMSG_17", T, "|", 16, 339, 38, F, 18, false},
      {44, "TEXTMSG", T, "----------->", 43, 149, 15, F, 41, false},
      {45, "PICTURE", CTRL_PICTURE, "", 57, 340, 46, 133, 8, false},
  });
  // The z-order check covers the same ids as the table above, 2 through 45.
  expectZOrderComplete(panel, 2, 45);
  // Spot checks that the ids header agrees with the creation order.
  EXPECT_EQ(P_G1_FMIN, 12);
  EXPECT_EQ(P_CNT, 25);
  EXPECT_EQ(P_QUIT, 30);
  EXPECT_EQ(P_G2_TMSG, 38);
  EXPECT_EQ(P_PICTURE, 45);
}

TEST_F(SweepPanel, ValuesRangesAndDefaults) {
  // Each row gives id, type, minimum, maximum and increment, then two further fields. AN_FSPN (23)
  // has no bounds, Step Freq (24) starts above zero at 1e-06, and Count (25) is an integer from 3
  // to 2147483647.
  std::vector<Num> rows = {
      {2, VAL_DOUBLE, -200, 200, 1, -1, -200}, {3, VAL_DOUBLE, -200, 200, 1, -1, 0},
      {4, VAL_DOUBLE, -200, 200, 1, -1, 2},    {10, VAL_DOUBLE, -200, 200, 1, -1, 0},
      {8, VAL_DOUBLE, 1, 1000, 1, 0, 1},       {9, VAL_DOUBLE, 1, 1000, 1, 0, 1},
      {23, VAL_DOUBLE, -inf, inf, 1, 6, 99000}, {24, VAL_DOUBLE, 1e-06, 100000, 1, 6, 99000},
      {25, VAL_INTEGER, 3, 2147483647, 1, 0, 3},
  };
  // The other frequency fields, 12 to 22, all share the range 0 to 100000.
  for (int id = 12; id <= 22; ++id) rows.push_back({id, VAL_DOUBLE, 0, 100000, 1, 6, 99000});
  expectNumerics(panel, rows);
  // Only the Analyzer (IF) Range check box (11) starts checked.
  const std::pair<int, int> checks[] = {{5, 0}, {6, 0}, {7, 0}, {11, 1}, {26, 0}};
  for (auto [id, want] : checks) {
    int v = -1;
    EXPECT_GE(GetCtrlVal(panel, id, &v), 0);
    EXPECT_EQ(v, want) << "check box " << id;
  }
  expectSwitches(panel, {{27, 0, "Variable", 1, "Fixed", 1},
                         {28, 0, "Variable", 1, "Fixed", 1},
                         {29, 1, "Upper", 0, "Lower", 1}});
}

TEST_F(SweepPanel, FixedPositionOfTheLoSwitchGivesOne) {
  // Selecting position 0 must read back as value 1, so on this switch positions and values differ.
  ASSERT_GE(SetCtrlIndex(panel, P_FXD_LO, 0), 0);
  int v = -1;
  GetCtrlVal(panel, P_FXD_LO, &v);
  EXPECT_EQ(v, 1);
}

TEST_F(SweepPanel, CountHiddenAtThePlaceOfStepFrequency) {
  // Every control from 2 to 45 is visible except Count (25), and none is dimmed.
  for (int id = 2; id <= 45; ++id) {
    EXPECT_EQ(intAttr(panel, id, ATTR_VISIBLE), id == 25 ? 0 : 1) << "control " << id;
    EXPECT_EQ(intAttr(panel, id, ATTR_DIMMED), 0) << "control " << id;
  }
  // Count sits exactly where Step Freq does, so the two share one spot, with only Step Freq
  // visible after building.
  EXPECT_EQ(intAttr(panel, P_CNT, ATTR_TOP), intAttr(panel, P_FSTE, ATTR_TOP));
  EXPECT_EQ(intAttr(panel, P_CNT, ATTR_LEFT), intAttr(panel, P_FSTE, ATTR_LEFT));
}

TEST_F(SweepPanel, TabOrderOfTheOperableControls) {
  // Only ids 2 to 30, the controls the user can operate, are checked. The decoration, texts and
  // picture that follow QUIT are left out.
  for (int id = 2; id <= 30; ++id)
    EXPECT_EQ(intAttr(panel, id, ATTR_TAB_ORDER_POSITION), id - 2) << "control " << id;
}

TEST_F(SweepPanel, LabelPlacement) {
  // Step Freq (24) and Count (25) share one label position, just as they share one field position.
  expectLabels(panel, {
      {2, 60, 59, F, 15},    {3, 78, 59, F, 15},    {4, 96, 59, F, 15},
      {5, 134, 59, F, 15},   {6, 117, 59, F, 15},   {7, 9, 82, F, 15},
      {8, 26, 206, F, 15},   {9, 26, 236, F, 15},   {10, 104, 259, F, 19},
      {11, 9, 353, F, 15},   {12, 157, 67, F, 15},  {13, 157, 147, F, 15},
      {14, 157, 227, F, 15}, {15, 157, 307, F, 15}, {24, 157, 387, F, 15},
      {25, 157, 387, F, 15}, {26, 194, 430, F, 15}, {27, 235, 75, F, 15},
      {28, 235, 175, F, 15}, {29, 236, 281, F, 15},
  });
}

TEST_F(SweepPanel, Colours) {
  std::vector<Attr> rows = {
      {2, ATTR_TEXT_BGCOLOR, 0xCCCC99}, {3, ATTR_TEXT_BGCOLOR, 0xCCCC99},
      {4, ATTR_TEXT_BGCOLOR, 0xCCCC99}, {10, ATTR_TEXT_BGCOLOR, 0x00FFFF},
      {8, ATTR_TEXT_BGCOLOR, 0x00CC00}, {9, ATTR_TEXT_BGCOLOR, 0x00CC00},
      {24, ATTR_TEXT_BGCOLOR, 0x00FF99}, {25, ATTR_TEXT_BGCOLOR, 0x00FF99},
      {8, ATTR_LABEL_BGCOLOR, 0xC0C0C0}, {9, ATTR_LABEL_BGCOLOR, 0xC0C0C0},
      {8, ATTR_LABEL_BOLD, 1}, {8, ATTR_TEXT_POINT_SIZE, 13},
      {24, ATTR_LABEL_BGCOLOR, 0xFFFFCC}, {25, ATTR_LABEL_BGCOLOR, 0xFFFFCC},
      {27, ATTR_LABEL_BGCOLOR, 0xFFFFCC}, {45, ATTR_LABEL_BGCOLOR, 0xFFFFCC},
      {2, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT}, {5, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT},
      {12, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT},
      {27, ATTR_BINARY_SWITCH_COLOR, 0xC0C0C0}, {29, ATTR_BINARY_SWITCH_COLOR, 0xC0C0C0},
      {30, ATTR_CMD_BUTTON_COLOR, 0xC0C0C0}, {30, ATTR_LABEL_POINT_SIZE, 13},
      {31, ATTR_FRAME_COLOR, 0xC0C0C0}, {45, ATTR_FRAME_COLOR, 0xC0C0C0},
      // block-diagram texts
      {32, ATTR_TEXT_BOLD, 1}, {32, ATTR_TEXT_BGCOLOR, 0xFFFFCC},
      {33, ATTR_TEXT_BOLD, 1}, {33, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT},
      {34, ATTR_TEXT_POINT_SIZE, 16}, {34, ATTR_TEXT_BGCOLOR, 0xC0C0C0},
      {35, ATTR_TEXT_POINT_SIZE, 16}, {35, ATTR_TEXT_BOLD, 1},
      {36, ATTR_TEXT_BGCOLOR, 0xFFFFCC}, {37, ATTR_TEXT_BGCOLOR, 0xFFFFCC},
      {38, ATTR_TEXT_BOLD, 1}, {39, ATTR_TEXT_BOLD, 1},
      {40, ATTR_TEXT_POINT_SIZE, 30}, {43, ATTR_TEXT_POINT_SIZE, 30},
      {41, ATTR_TEXT_BGCOLOR, 0xFFFFCC}, {42, ATTR_TEXT_BOLD, 1},
      {44, ATTR_TEXT_BOLD, 1}, {44, ATTR_TEXT_BGCOLOR, 0xFFFFCC},
  };
  // Gen1 frequency fields 12 to 15 share one text colour, and Gen2 fields 16 to 19 share another.
  for (int id = 12; id <= 15; ++id) rows.push_back({id, ATTR_TEXT_BGCOLOR, 0x00FF99});
  for (int id = 16; id <= 19; ++id) rows.push_back({id, ATTR_TEXT_BGCOLOR, 0x00FFCC});
  // Fields 16 to 23 have grey labels, and the Analyzer row, 20 to 23, has transparent text.
  for (int id = 16; id <= 23; ++id) rows.push_back({id, ATTR_LABEL_BGCOLOR, 0xC0C0C0});
  for (int id = 20; id <= 23; ++id) rows.push_back({id, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT});
  for (int id : {2, 3, 4, 8, 9, 10, 12, 16, 20, 23, 24, 25}) rows.push_back({id, ATTR_FRAME_COLOR, 0xC0C0C0});
  expectAttrs(panel, rows);
}

TEST_F(SweepPanel, PictureShowsAnImage) {
  int bitmap = 0;
  // The rectangle is the picture control's own top, left, height and width from the table, so the
  // grabbed bitmap must be 46 by 133. Only its size is checked, not its pixels.
  ASSERT_GE(GetPanelDisplayBitmap(panel, VAL_FULL_PANEL, MakeRect(57, 340, 46, 133), &bitmap), 0);
  int h = 0, w = 0;
  ASSERT_GE(GetBitmapSize(bitmap, &h, &w), 0);
  EXPECT_EQ(h, 46);
  EXPECT_EQ(w, 133);
  // The bitmap handle is released once its size has been read.
  DiscardBitmap(bitmap);
}

TEST_F(SweepPanel, ClosingTheWindowActsLikeOk) {
  ASSERT_GE(DisplayPanel(panel), 0);
  // Clearing the stub log first makes its last entry the call caused by closing the window.
  stub::calls.clear();
  ASSERT_TRUE(tqui::test::CloseWindow(panel));
  // Pending events are processed before the panel is hidden and the log is read.
  ProcessSystemEvents();
  HidePanel(panel);
  ASSERT_FALSE(stub::calls.empty());
  // The expected call is the same one that pressing OK makes: cbPar for control P_QUIT with
  // EVENT_COMMIT.
  EXPECT_EQ(stub::calls.back().cb, "cbPar");
  EXPECT_EQ(stub::calls.back().b, P_QUIT);
  EXPECT_EQ(stub::calls.back().c, EVENT_COMMIT);
}

TEST_F(SweepPanel, TextsKeepTheWidthsTheyAreBuiltWith) {
  struct Width {
    int id, width;
  };
  const Width widths[] = {{32, 54}, {33, 74}, {34, 14}, {35, 15}, {36, 52}, {37, 52}, {38, 61},
                          {39, 113}, {40, 11}, {41, 61}, {42, 30}, {43, 11}, {44, 54}};
  // Size-to-text is off, so the texts keep their built widths. Analyzer (IF) (41) at left 5 with
  // width 61 ends at 66, one short of AN_FMIN's left edge at 67.
  for (const Width& w : widths) {
    EXPECT_EQ(intAttr(panel, w.id, ATTR_WIDTH), w.width) << w.id;
    EXPECT_EQ(intAttr(panel, w.id, ATTR_SIZE_TO_TEXT), 0) << w.id;
  }
  // "Analyzer (IF)" names its row and ends before the row's first field.
  EXPECT_LT(intAttr(panel, P_TEXTMSG_4, ATTR_LEFT) + intAttr(panel, P_TEXTMSG_4, ATTR_WIDTH),
            intAttr(panel, P_AN_FMIN, ATTR_LEFT));
}

}  // namespace
