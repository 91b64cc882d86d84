// The device panel D against its tables, and the device type rings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbacks_stub.h"
#include "panel_expect.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/devfillst.h"
#include "quanrelsrc/ids.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;
// F fills the height column of every ring, numeric and string row below, and is also put in every
// expected label row built from this table.
constexpr int F = kFont;
// One- and two-letter kind aliases keep each table row on one line.
constexpr int R = CTRL_RING, N = CTRL_NUMERIC, S = CTRL_STRING, C = CTRL_CHECK_BOX,
              B = CTRL_COMMAND_BUTTON, W = CTRL_BINARY_SWITCH, DF = CTRL_DECORATION_FRAME;

// Row of the device panel's table: width before height, label position.
struct DevRow {
  // Control id; the rows run from 2 to 55 in creation order.
  int id;
  const char* name;
  int kind;
  const char* label;
  int top, left, width, height;
  // For example AN_RFP's label at 275, 313 sits left of its ring at left 352, while the other RF
  // port labels sit above theirs.
  int lTop, lLeft;  // -1: no label placement
  // Expected z-order position of the control.
  int z;
};

// Rows list width before height, while Ctl takes height before width, so the loop in
// ControlsInCreationOrder swaps them.
const std::vector<DevRow> kRows = {
    {2, "AN_TYP", R, "Analyzer", 245, 6, 80, F, 227, 7, 30},
    {3, "AN_PAD", N, "PAD", 281, 102, 110, F, 266, 102, 32},
    {4, "AN_TGN", C, "Tracking Generator", 334, 105, 13, 13, 333, 9, 15},
    {5, "AN_RST", C, "Reset", 283, 289, 13, 13, 266, 280, 29},
    {6, "AN_TST", B, "__Test", 231, 93, 38, 33, -1, -1, 28},
    {7, "AN_OSC", W, "Ref. Osc", 283, 232, 30, 15, 266, 223, 27},
    {8, "G2_TYP", R, "Generator2", 136, 6, 80, F, 118, 7, 38},
    {9, "G2_PAD", N, "PAD", 173, 102, 110, F, 158, 102, 40},
    {10, "G2_RST", C, "Reset", 173, 291, 13, 13, 156, 282, 37},
    {11, "G2_TST", B, "__Test", 122, 93, 38, 33, -1, -1, 36},
    {12, "G2_OSC", W, "Ref. Osc", 173, 234, 30, 15, 156, 225, 35},
    {13, "AN_IFT", R, "Interface", 281, 6, 90, F, 266, 7, 26},
    {14, "G1_TYP", R, "Generator1", 27, 6, 80, F, 9, 7, 51},
    {15, "AN_IPA", S, "IP Addr", 281, 102, 110, F, 266, 102, 25},
    {16, "G1_PAD", N, "PAD", 64, 102, 110, F, 49, 102, 53},
    {17, "G1_RST", C, "Reset", 64, 291, 13, 13, 47, 282, 49},
    {18, "G1_TST", B, "__Test", 13, 93, 38, 33, -1, -1, 48},
    {19, "G1_OSC", W, "Ref. Osc", 64, 234, 30, 15, 47, 225, 43},
    {20, "G2_IFT", R, "Interface", 172, 6, 90, F, 157, 7, 34},
    {21, "G2_IPA", S, "IP Addr", 173, 102, 110, F, 158, 102, 33},
    {22, "AN_MSG", S, "ID String", 245, 137, 296, F, 230, 388, 31},
    {23, "AZERO", B, "Meter Zero", 329, 130, 63, 23, -1, -1, 50},
    {24, "G1_IFT", R, "Interface", 63, 6, 90, F, 48, 7, 42},
    {25, "G2_MSG", S, "ID String", 136, 137, 296, F, 121, 388, 39},
    {26, "G1_IPA", S, "IP Addr", 64, 102, 110, F, 49, 102, 41},
    {27, "G2_POR", R, "RS232 Port", 173, 102, 110, F, 158, 102, 9},
    {28, "G1_POR", R, "RS232 Port", 63, 102, 110, F, 48, 102, 10},
    {29, "AN_POR", R, "RS232 Port", 281, 102, 110, F, 266, 102, 46},
    {30, "G1_RFP", R, "RF Port", 63, 352, 80, F, 48, 353, 17},
    {31, "AN_RFP", R, "RF Port", 272, 352, 80, F, 275, 313, 16},
    {32, "G2_RFP", R, "RF Port", 171, 352, 80, F, 156, 353, 18},
    {33, "AN_FLO", R, "Handshake", 305, 69, 75, F, 307, 8, 3},
    {34, "G2_FLO", R, "Handshake", 197, 69, 75, F, 199, 8, 5},
    {35, "G1_FLO", R, "Handshake", 88, 69, 75, F, 90, 8, 7},
    {36, "G1_BAU", R, "Baud", 88, 285, 58, F, 90, 256, 14},
    {37, "AN_STP", R, "Stop", 305, 177, 35, F, 307, 147, 0},
    {38, "G2_STP", R, "Stop", 197, 177, 35, F, 199, 147, 1},
    {39, "G1_STP", R, "Stop", 89, 177, 35, F, 91, 147, 2},
    {40, "G1_PAR", R, "Parity", 88, 374, 58, F, 90, 344, 13},
    {41, "G2_BAU", R, "Baud", 197, 285, 58, F, 199, 256, 12},
    {42, "G2_PAR", R, "Parity", 197, 374, 58, F, 199, 344, 11},
    {43, "AN_BAU", R, "Baud", 305, 285, 58, F, 307, 256, 45},
    {44, "AN_PAR", R, "Parity", 305, 374, 58, F, 307, 344, 44},
    {45, "OK", B, "__OK", 256, 470, 76, 25, -1, -1, 47},
    {46, "G1_MSG", S, "ID String", 27, 137, 296, F, 12, 388, 52},
    {47, "DECORATION", DF, "", 3, 3, 435, 111, -1, -1, 24},
    {48, "DECORATION_3", DF, "", 221, 3, 435, 140, -1, -1, 22},
    {49, "DECORATION_2", DF, "", 112, 3, 435, 111, -1, -1, 23},
    {50, "G1_USN", S, "USB Serial No.", 63, 102, 110, F, 48, 102, 19},
    {51, "AN_DAT", N, "Data", 305, 240, 12, F, 307, 212, 4},
    {52, "G2_USN", S, "USB Serial No.", 173, 102, 110, F, 158, 102, 20},
    {53, "G2_DAT", N, "Data", 197, 240, 12, F, 199, 212, 6},
    {54, "AN_USN", S, "USB Serial No.", 281, 102, 110, F, 266, 102, 21},
    {55, "G1_DAT", N, "Data", 88, 240, 12, F, 90, 212, 8},
};

// Controls of the three roles: generator 1, generator 2, analyzer.
struct Roles {
  // Ids of one kind of control on generator 1, generator 2 and the analyzer, in that order.
  int g1, g2, an;
};
// Each constant groups one kind across the three devices, e.g. kPad{16, 9, 3} is G1_PAD, G2_PAD
// and AN_PAD from kRows.
const Roles kTyp{14, 8, 2}, kIft{24, 20, 13}, kRfp{30, 32, 31}, kPad{16, 9, 3}, kIpa{26, 21, 15},
    kUsn{50, 52, 54}, kPor{28, 27, 29}, kFlo{35, 34, 33}, kStp{39, 38, 37}, kDat{55, 53, 51},
    kBau{36, 41, 43}, kPar{40, 42, 44}, kRst{17, 10, 5}, kOsc{19, 12, 7}, kTst{18, 11, 6},
    kMsg{46, 25, 22};

// The fixed g1, g2, an order lets an index 0, 1 or 2 pick one role from any group.
std::vector<int> ids(const Roles& r) { return {r.g1, r.g2, r.an}; }

// Each test gets a freshly built device panel; a failed build stops SetUp, and gtest then skips
// the test body.
class DevicePanel : public UiTest {
 protected:
  void SetUp() override {
    // The base setup runs first so the UI exists before BuildD is called.
    UiTest::SetUp();
    panel = BuildD(0);
    ASSERT_GT(panel, 0);
  }
  int panel = 0;
};

TEST_F(DevicePanel, PanelGeometryAndLook) {
  expectPanel(panel, {"D", "Select Devices", 91, 40, 367, 580, 0xFFCC99, 0, 1});
  // The close control is OK (45), which ClosingTheWindowActsLikeOk relies on.
  EXPECT_EQ(panelInt(panel, ATTR_CLOSE_CTRL), 45);
  EXPECT_EQ(panelInt(panel, ATTR_SCALE_CONTENTS_ON_RESIZE), 0);
}

TEST_F(DevicePanel, ControlsInCreationOrder) {
  std::vector<Ctl> rows;
  std::vector<LabelAt> labels;
  for (const DevRow& r : kRows) {
    // The last Ctl field is false only for decoration frames and the three ID String fields (22,
    // 25, 46).
    const bool hot = !(r.kind == DF || r.id == 22 || r.id == 25 || r.id == 46);
    rows.push_back({r.id, r.name, r.kind, r.label, r.top, r.left, r.height, r.width, r.z, hot});
    if (r.lTop >= 0) {
      // Labels of the three type rings (2, 8, 14) expect 18 in the last field, all others 15.
      const bool typeLabel = r.id == 2 || r.id == 8 || r.id == 14;
      labels.push_back({r.id, r.lTop, r.lLeft, F, typeLabel ? 18 : 15});
    }
  }
  // Every control is expected to be wired to cbDev.
  expectControls(panel, cbDev, rows);
  expectLabels(panel, labels);
  // The z values of ids 2 to 55 are expected to form one complete order.
  expectZOrderComplete(panel, 2, 55);
  // Named ids must agree with the table rows.
  EXPECT_EQ(D_AN_TYP, 2);
  EXPECT_EQ(D_G1_TYP, 14);
  EXPECT_EQ(D_OK, 45);
  EXPECT_EQ(D_G1_DAT, 55);
}

TEST_F(DevicePanel, TabOrderIsIdOrder) {
  int last = -1;
  for (int id = 2; id <= 55; ++id) {
    // Positions must strictly increase over the rest, so tab order follows id order.
    if (id >= 47 && id <= 49) continue;  // frames take no focus
    const int pos = intAttr(panel, id, ATTR_TAB_ORDER_POSITION);
    EXPECT_GT(pos, last) << "control " << id;
    last = pos;
  }
}

TEST_F(DevicePanel, AddressFieldsShareOnePlace) {
  // USB serial numbers (50, 52, 54) were made last but lie where the GPIB
  // address fields (16, 9, 3) are; IP address fields are hidden there.
  const Roles* fields[] = {&kPad, &kIpa, &kUsn, &kPor};
  // For each role, the PAD, IP, USB and RS232 fields must share PAD's place: top within 1 (G1_POR
  // at 63 against G1_PAD at 64), left 102 and width 110.
  for (int role = 0; role < 3; ++role) {
    auto pick = [&](const Roles& r) { return ids(r)[role]; };
    const int top = intAttr(panel, pick(kPad), ATTR_TOP);
    for (const Roles* f : fields) {
      EXPECT_NEAR(intAttr(panel, pick(*f), ATTR_TOP), top, 1) << pick(*f);
      EXPECT_EQ(intAttr(panel, pick(*f), ATTR_LEFT), 102) << pick(*f);
      EXPECT_EQ(intAttr(panel, pick(*f), ATTR_WIDTH), 110) << pick(*f);
      // Only the IP address fields are hidden; the other three kinds are shown.
      EXPECT_EQ(intAttr(panel, pick(*f), ATTR_VISIBLE), f == &kIpa ? 0 : 1) << pick(*f);
    }
  }
  // No control starts dimmed, and outside the IP fields 15, 21 and 26 every control is visible.
  for (int id = 2; id <= 55; ++id) {
    EXPECT_EQ(intAttr(panel, id, ATTR_DIMMED), 0) << id;
    const bool ipa = id == 15 || id == 21 || id == 26;
    EXPECT_EQ(intAttr(panel, id, ATTR_VISIBLE), ipa ? 0 : 1) << id;
  }
}

TEST_F(DevicePanel, ValuesOfTheRoleControls) {
  std::vector<Num> nums;
  for (int id : ids(kPad)) nums.push_back({id, VAL_INTEGER, 0, 31, 1, 0, 28});
  for (int id : ids(kDat)) nums.push_back({id, VAL_INTEGER, 5, 8, 1, 0, 8});
  expectNumerics(panel, nums);

  std::vector<Ring> rings;
  // Type, interface and RF port rings start with no items; DevFilLst fills the type rings, as the
  // tests at the end show.
  for (const Roles* r : {&kTyp, &kIft, &kRfp})
    for (int id : ids(*r)) rings.push_back({id, VAL_INTEGER, {}, -1});
  for (int id : ids(kPor))
    rings.push_back({id, VAL_INTEGER, {{"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}}, 0});
  for (int id : ids(kFlo))
    rings.push_back(
        {id, VAL_INTEGER, {{"OFF", 0}, {"XON/XOFF", 1}, {"RTS/CTS", 2}, {"DTR/DSR", 3}}, 0});
  // Stop bits are stored in tenths, so "1.5" stores 15.
  for (int id : ids(kStp))
    rings.push_back({id, VAL_INTEGER, {{"1", 10}, {"1.5", 15}, {"2", 20}}, 0});
  for (int id : ids(kBau))
    rings.push_back({id, VAL_INTEGER,
                     {{"1200", 1200}, {"2400", 2400}, {"4800", 4800}, {"9600", 9600},
                      {"19200", 19200}, {"38400", 38400}, {"57600", 57600}, {"115200", 115200}},
                     7});
  for (int id : ids(kPar))
    rings.push_back(
        {id, VAL_INTEGER, {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}}, 1});
  expectRings(panel, rings);

  std::vector<Switch> sw;
  for (int id : ids(kOsc)) sw.push_back({id, 1, "Ext", 0, "Int", 0});
  expectSwitches(panel, sw);

  // USB serial fields take six characters and start as "000000".
  for (int id : ids(kUsn)) {
    EXPECT_EQ(intAttr(panel, id, ATTR_MAX_ENTRY_LENGTH), 6);
    std::string s;
    GetCtrlVal(panel, id, &s);
    EXPECT_EQ(s, "000000");
  }
  for (int id : ids(kIpa)) {
    std::string s;
    GetCtrlVal(panel, id, &s);
    EXPECT_EQ(s, "999.999.999.999");
  }
  for (int id : ids(kMsg)) {
    // The value is preset to "x" so an empty result proves GetCtrlVal wrote it.
    std::string s = "x";
    GetCtrlVal(panel, id, &s);
    EXPECT_EQ(s, "");
  }
  // The three Reset boxes and the Tracking Generator box (4) start off; v starts at -1 so a
  // missing write shows.
  for (int id : {5, 10, 17, 4}) {
    int v = -1;
    GetCtrlVal(panel, id, &v);
    EXPECT_EQ(v, 0) << id;
  }
}

TEST_F(DevicePanel, HandshakeRingsAlike) {
  for (int id : ids(kFlo)) {
    // Item values equal their indexes, so index 3 (DTR/DSR) reads back 3 and index 0 (OFF) reads
    // back 0.
    ASSERT_GE(SetCtrlIndex(panel, id, 3), 0);
    int v = -1;
    GetCtrlVal(panel, id, &v);
    EXPECT_EQ(v, 3) << id;
    ASSERT_GE(SetCtrlIndex(panel, id, 0), 0);
    GetCtrlVal(panel, id, &v);
    EXPECT_EQ(v, 0) << id;
  }
}

TEST_F(DevicePanel, Looks) {
  std::vector<Attr> rows;
  // Ids 2 to 46 that are rings, numerics or strings expect a silver frame and a white text
  // background.
  for (int id = 2; id <= 46; ++id) {
    const int kind = intAttr(panel, id, ATTR_CTRL_KIND);
    if (kind == R || kind == N || kind == S) {
      rows.push_back({id, ATTR_FRAME_COLOR, 0xC0C0C0});
      rows.push_back({id, ATTR_TEXT_BGCOLOR, 0xFFFFFF});
    }
  }
  // Ids 47 to 55 (the frames and the later-made fields) have their own frame colour; 50 to 55 are
  // handled here because the loop above stops at 46.
  for (int id = 47; id <= 55; ++id) rows.push_back({id, ATTR_FRAME_COLOR, 0xD4D0C8});
  for (int id = 50; id <= 55; ++id) rows.push_back({id, ATTR_TEXT_BGCOLOR, 0xFFFFFF});
  for (const Roles* r : {&kTyp, &kPad, &kRst, &kMsg})
    for (int id : ids(*r)) rows.push_back({id, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT});
  // The Tracking Generator box belongs to no role group, so it is added alone.
  rows.push_back({4, ATTR_LABEL_BGCOLOR, VAL_TRANSPARENT});
  for (const Roles* r : {&kIft, &kRfp, &kIpa, &kUsn, &kPor, &kFlo, &kStp, &kDat, &kBau, &kPar, &kOsc})
    for (int id : ids(*r)) rows.push_back({id, ATTR_LABEL_BGCOLOR, 0xFFCC99});
  for (int id : ids(kTst)) rows.push_back({id, ATTR_CMD_BUTTON_COLOR, 0xFF9966});
  rows.push_back({23, ATTR_CMD_BUTTON_COLOR, 0xC0C0C0});
  rows.push_back({45, ATTR_CMD_BUTTON_COLOR, 0xC0C0C0});
  for (int id : ids(kOsc)) rows.push_back({id, ATTR_BINARY_SWITCH_COLOR, 0xD4D0C8});
  // Only the type ring labels are 13 point and bold.
  for (int id : ids(kTyp)) {
    rows.push_back({id, ATTR_LABEL_POINT_SIZE, 13});
    rows.push_back({id, ATTR_LABEL_BOLD, 1});
  }
  expectAttrs(panel, rows);
}

TEST_F(DevicePanel, AnalyzerRfPortLabelStandsLeftOfItsRing) {
  EXPECT_LT(intAttr(panel, D_AN_RFP, ATTR_LABEL_LEFT), intAttr(panel, D_AN_RFP, ATTR_LEFT));
  EXPECT_LT(intAttr(panel, D_G1_RFP, ATTR_LABEL_TOP), intAttr(panel, D_G1_RFP, ATTR_TOP));
}

TEST_F(DevicePanel, ClosingTheWindowActsLikeOk) {
  // The panel must be displayed before its window can be closed.
  ASSERT_GE(DisplayPanel(panel), 0);
  // Clearing the log first means the checked call can come only from the close.
  stub::calls.clear();
  ASSERT_TRUE(tqui::test::CloseWindow(panel));
  // Processing events delivers the close to the panel, which should raise a commit on OK.
  ProcessSystemEvents();
  HidePanel(panel);
  ASSERT_FALSE(stub::calls.empty());
  EXPECT_EQ(stub::calls.back().cb, "cbDev");
  // In the stub log, b holds the control and c the event.
  EXPECT_EQ(stub::calls.back().b, D_OK);
  EXPECT_EQ(stub::calls.back().c, EVENT_COMMIT);
}

// ---- device type rings ----

std::vector<std::pair<std::string, int>> ringItems(int panel, int ring) {
  // Item labels and values are collected in index order.
  std::vector<std::pair<std::string, int>> out;
  int n = 0;
  GetNumListItems(panel, ring, &n);
  for (int i = 0; i < n; ++i) {
    std::string label;
    int value = 0;
    GetLabelFromIndex(panel, ring, i, &label);
    GetValueFromIndex(panel, ring, i, &value);
    out.emplace_back(label, value);
  }
  return out;
}

TEST_F(DevicePanel, TypeRingsFilledFromTheTable) {
  // The range is inclusive: codes 0 to 28 give 29 items and 30 to 69 give 40, and item i holds
  // value first + i.
  DevFilLst(panel, D_G1_TYP, 0, 28);
  DevFilLst(panel, D_G2_TYP, 0, 29);
  DevFilLst(panel, D_AN_TYP, 30, 69);
  const auto g1 = ringItems(panel, D_G1_TYP);
  const auto g2 = ringItems(panel, D_G2_TYP);
  const auto an = ringItems(panel, D_AN_TYP);
  ASSERT_EQ(g1.size(), 29u);
  ASSERT_EQ(g2.size(), 30u);
  ASSERT_EQ(an.size(), 40u);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(g1[i].second, i);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(an[i].second, 30 + i);
  EXPECT_EQ(g1[0].first, "None");
  EXPECT_EQ(g1[2].first, "KT2");
  EXPECT_EQ(g1[3].first, "KG03");
  EXPECT_EQ(g1[28].first, "KG28");
  EXPECT_EQ(g2[29].first, "External");
  EXPECT_EQ(an[0].first, "KR30");
  // Index 29 of the analyzer ring is code 59, shown with the same "KT2" label as code 2 in the
  // generator ring.
  EXPECT_EQ(an[59 - 30].first, "KT2");
  EXPECT_EQ(an[39].first, "KM69");
  // "KT2" chosen in the analyzer ring stores 59.
  ASSERT_GE(SetCtrlIndex(panel, D_AN_TYP, 29), 0);
  int v = 0;
  GetCtrlVal(panel, D_AN_TYP, &v);
  EXPECT_EQ(v, 59);
}

TEST_F(DevicePanel, TypeRingEdgeRanges) {
  DevFilLst(panel, D_G1_TYP, 0, 28);
  // A refill replaces the earlier items rather than adding to them.
  DevFilLst(panel, D_G1_TYP, 5, 4);  // refill: first > last leaves it empty
  EXPECT_TRUE(ringItems(panel, D_G1_TYP).empty());
  // Of -3 to 2 only codes 0, 1 and 2 exist in the table, giving three items.
  DevFilLst(panel, D_G1_TYP, -3, 2);  // codes outside the table are skipped
  EXPECT_EQ(ringItems(panel, D_G1_TYP).size(), 3u);
  // From 68 up only 68, 69 and 70 exist, so the table ends at code 70.
  DevFilLst(panel, D_G1_TYP, 68, 500);
  const auto tail = ringItems(panel, D_G1_TYP);
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail.back().first, "KX70");
  EXPECT_EQ(tail.back().second, 70);
}

}  // namespace
