// The sweep-parameter panel P: block diagram of the set-up, generator 1's
// levels, the frequency grid and the mode switches.
#include "ctrl_table.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"
#include "sweep_picture.h"

namespace qsrc {
namespace {

// kPanel is both the panel colour and the background of labels meant to blend into it, such as the
// vswitch labels and the row-name texts.
constexpr int kGrey = 0xC0C0C0;
constexpr int kPanel = 0xFFFFCC;
constexpr int kLvl = 0xCCCC99;   // generator 1 levels
constexpr int kG1 = 0x00FF99;    // generator 1 frequency row, step and count
constexpr int kG2 = 0x00FFCC;    // generator 2 frequency row

constexpr PanelDef kSweepPanel{"P", "Sweep Parameters", 140, 70, 290, 475, kPanel, false, true, false};

// Upward arrow below the mixer; the original used a symbol-font glyph.
constexpr const char* kUpArrow = "\u2191";

// A generator 1 level numeric (labels left of the field).
constexpr CtrlDef level(int* id, const char* name, const char* label, int top, double def,
                        int lTop, int z) {
  // Each level field sits at left 129 and is 44 wide, with its label at left 59 and no label width
  // set; the range is -200 to 200 in steps of 1. lTop is passed separately from top because label
  // and field do not line up exactly: Stop Lvl has its field at 58 and its label at 60.
  return {.id = id, .name = name, .kind = Kind::Numeric, .label = label, .top = top, .left = 129,
          .width = 44, .cb = cbPar, .type = Dt::Dbl, .min = -200, .max = 200, .inc = 1, .def = def,
          .labelBg = kClear, .textBg = kLvl, .frame = kGrey, .lTop = lTop, .lLeft = 59,
          .lHeight = 15, .z = z, .tab = true};
}

// A field of the frequency grid; `label` is empty in the rows below the first.
constexpr CtrlDef freq(int* id, const char* name, const char* label, int top, int left,
                       CtrlCb cb, int textBg, int labelBg, int z, double min = 0,
                       double max = 100000) {
  // Columns start at left 67, 147, 227, 307 and 387, 80 apart, which matches the width of 80, so
  // adjoining fields meet edge to edge. Label geometry is set only when label[0] is non-zero,
  // placing the label at 157 above the first row at 172; an empty label leaves lTop, lLeft and
  // lHeight at kUnset. label must point to a string, because its first character is read. cb may
  // be nullptr, as the analyzer row passes. Every field shows six decimals, starts at 99000 and
  // ranges from 0 to 100000 unless min and max are given.
  return {.id = id, .name = name, .kind = Kind::Numeric, .label = label, .top = top,
          .left = left, .width = 80, .cb = cb, .type = Dt::Dbl, .min = min, .max = max, .inc = 1,
          .prec = 6, .def = 99000, .labelBg = labelBg, .textBg = textBg, .frame = kGrey,
          .lTop = label[0] ? 157 : kUnset, .lLeft = label[0] ? left : kUnset,
          .lHeight = label[0] ? 15 : kUnset, .z = z, .tab = true};
}

// A 13 by 13 check box reported to cbPar, with def as its initial value. The label position is
// given separately: Leave RF ON has its box at left 129 and its label at 59.
constexpr CtrlDef check(int* id, const char* name, const char* label, int top, int left,
                        double def, int lTop, int lLeft, int z) {
  return {.id = id, .name = name, .kind = Kind::Check, .label = label, .top = top, .left = left,
          .height = 13, .width = 13, .cb = cbPar, .def = def, .labelBg = kClear, .lTop = lTop,
          .lLeft = lLeft, .lHeight = 15, .z = z, .tab = true};
}

// Every switch sits at top 252, is 30 high and 15 wide, has defItem 1, and has its label at left -
// 1. onVal and offVal differ per call: the two sweep switches map Variable to 0 and Fixed to 1,
// while Sideband maps Upper to 1 and Lower to 0.
constexpr CtrlDef vswitch(int* id, const char* name, const char* label, int left, double onVal,
                          const char* onText, double offVal, const char* offText, int lTop,
                          int z) {
  return {.id = id, .name = name, .kind = Kind::VSwitch, .label = label, .top = 252, .left = left,
          .height = 30, .width = 15, .cb = cbPar, .type = Dt::Int, .defItem = 1, .onVal = onVal,
          .onText = onText, .offVal = offVal, .offText = offText, .labelBg = kPanel, .body = kGrey,
          .lTop = lTop, .lLeft = left - 1, .lHeight = 15, .z = z, .tab = true};
}

// A text of the block diagram or of the row names: it keeps the width it is
// given, whatever its text.
constexpr CtrlDef text(int* id, const char* name, const char* str, int top, int left, int width,
                       int height, Font font, int bg, int z) {
  // No label, callback or tab flag is set here. Height follows the glyph: 15 for the lines of
  // text, 22 for the "X" mixer and the arrow, and 38 for the "|" marks in the size-30 font.
  return {.id = id, .name = name, .kind = Kind::TextMsg, .top = top, .left = left,
          .height = height, .width = width, .text = str, .textFont = font, .textBg = bg,
          .fixedWidth = true, .z = z};
}

// kBold passes kDlgFont with 0 and true, and kPlain is a value-initialised Font. Rows that need
// another size build one inline, such as {kDlgFont, 16}.
constexpr Font kBold{kDlgFont, 0, true};
constexpr Font kPlain{};

// Ids 2 to 30 take the tab positions 0 to 28 in creation order.
const CtrlDef kSweepCtrls[] = {
    level(&P_G1_LMAX, "G1_LMAX", "Stop Lvl/dBm", 58, -200, 60, 6),
    level(&P_G1_LMIN, "G1_LMIN", "Start Lvl/dBm", 77, 0, 78, 5),
    level(&P_G1_LSTE, "G1_LSTE", "Step / dB", 96, 2, 96, 4),
    check(&P_G1_RF, "G1_RF", "Leave RF ON", 135, 129, 0, 134, 59, 0),
    check(&P_G1_LSWP, "G1_LSWP", "Lvl Sweep", 119, 129, 0, 117, 59, 2),
    check(&P_RF_SW, "RF_SW", "Gen1 (RF) Range", 11, 170, 0, 9, 82, 17),
    {.id = &P_NUM, .name = "NUM", .kind = Kind::Numeric, .label = "num", .top = 41, .left = 206,
     .width = 30, .cb = cbPar, .type = Dt::Dbl, .min = 1, .max = 1000, .inc = 1, .prec = 0,
     .def = 1, .labelFont = {kDlgFont, 0, true}, .textFont = {kDlgFont, 13}, .labelBg = kGrey,
     .textBg = 0x00CC00, .frame = kGrey, .lTop = 26, .lLeft = 206, .lHeight = 15, .z = 43,
     .tab = true},
    {.id = &P_DEN, .name = "DEN", .kind = Kind::Numeric, .label = "den", .top = 41, .left = 236,
     .width = 30, .cb = cbPar, .type = Dt::Dbl, .min = 1, .max = 1000, .inc = 1, .prec = 0,
     .def = 1, .labelFont = {kDlgFont, 0, true}, .textFont = {kDlgFont, 13}, .labelBg = kGrey,
     .textBg = 0x00CC00, .frame = kGrey, .lTop = 26, .lLeft = 236, .lHeight = 15, .z = 42,
     .tab = true},
    {.id = &P_G2_LMIN, .name = "G2_LMIN", .kind = Kind::Numeric, .label = "Level/dBm",
     .top = 104, .left = 315, .width = 44, .cb = cbPar, .type = Dt::Dbl, .min = -200, .max = 200,
     .inc = 1, .def = 0, .labelBg = kClear, .textBg = 0x00FFFF, .frame = kGrey, .lTop = 104,
     .lLeft = 259, .lHeight = 19, .z = 3, .tab = true},
    check(&P_IF_SW, "IF_SW", "Analyzer (IF) Range", 11, 338, 1, 9, 353, 16),
    freq(&P_G1_FMIN, "G1_FMIN", "Start Freq/MHz", 172, 67, cbPar, kG1, kClear, 30),
    freq(&P_G1_FMAX, "G1_FMAX", "Stop Freq/MHz", 172, 147, cbPar, kG1, kClear, 31),
    freq(&P_G1_FCNT, "G1_FCNT", "Center / MHz", 172, 227, cbPar, kG1, kClear, 14),
    freq(&P_G1_FSPN, "G1_FSPN", "Span / MHz", 172, 307, cbPar, kG1, kClear, 15),
    freq(&P_G2_FMIN, "G2_FMIN", "", 189, 67, cbPar, kG2, kGrey, 28),
    freq(&P_G2_FMAX, "G2_FMAX", "", 189, 147, cbPar, kG2, kGrey, 29),
    freq(&P_G2_FCNT, "G2_FCNT", "", 189, 227, cbPar, kG2, kGrey, 12),
    freq(&P_G2_FSPN, "G2_FSPN", "", 189, 307, cbPar, kG2, kGrey, 13),
    freq(&P_AN_FMIN, "AN_FMIN", "", 208, 67, nullptr, kClear, kGrey, 24),
    freq(&P_AN_FMAX, "AN_FMAX", "", 208, 147, nullptr, kClear, kGrey, 25),
    freq(&P_AN_FCNT, "AN_FCNT", "", 208, 227, nullptr, kClear, kGrey, 9),
    freq(&P_AN_FSPN, "AN_FSPN", "", 208, 307, nullptr, kClear, kGrey, 11, -kInf, kInf),
    freq(&P_FSTE, "FSTE", "Step Freq/MHz", 172, 387, cbPar, kG1, kPanel, 19, 1e-06, 100000),
    {.id = &P_CNT, .name = "CNT", .kind = Kind::Numeric, .label = "Count", .top = 172,
     .left = 387, .width = 80, .cb = cbPar, .type = Dt::Int, .min = 3, .max = 2147483647,
     .inc = 1, .prec = 0, .def = 3, .labelBg = kPanel, .textBg = kG1, .frame = kGrey,
     .lTop = 157, .lLeft = 387, .lHeight = 15, .hidden = true, .z = 10, .tab = true},
    check(&P_LOG, "LOG", "Log", 195, 453, 0, 194, 430, 1),
    vswitch(&P_FXD_LO, "FXD_LO", "Gen2 (LO) Sweep", 76, 0, "Variable", 1, "Fixed", 235, 22),
    vswitch(&P_FXD_IF, "FXD_IF", "Analyzer (IF) Sweep", 176, 0, "Variable", 1, "Fixed", 235, 21),
    vswitch(&P_USB, "USB", "Sideband", 282, 1, "Upper", 0, "Lower", 236, 20),
    {.id = &P_QUIT, .name = "QUIT", .kind = Kind::Button, .label = "__OK", .top = 247,
     .left = 384, .height = 30, .width = 80, .cb = cbPar, .labelFont = {kDlgFont, 13},
     .body = kGrey, .closeCtrl = true, .z = 7, .tab = true},
    {.id = &P_DECORATION_2, .name = "DECORATION_2", .kind = Kind::Shape, .top = 36, .left = 294,
     .height = 32, .width = 32, .frame = kGrey, .z = 40},
    text(&P_TEXTMSG_8, "TEXTMSG_8", "----------->", 43, 328, 54, 15, kBold, kPanel, 35),
    text(&P_TEXTMSG_9, "TEXTMSG_9", "Analyzer (IF)", 42, 385, 74, 15, kBold, kClear, 34),
    text(&P_TEXTMSG_2, "TEXTMSG_2", "X", 41, 304, 14, 22, {kDlgFont, 16}, kGrey, 39),
    text(&P_TEXTMSG_11, "TEXTMSG_11", kUpArrow, 69, 302, 15, 22, {kDlgFont, 16, true}, kClear, 33),
    text(&P_TEXTMSG_14, "TEXTMSG_14", "Gen1 (RF)", 174, 5, 52, 15, kPlain, kPanel, 27),
    text(&P_TEXTMSG_15, "TEXTMSG_15", "Gen2 (LO)", 192, 5, 52, 15, kPlain, kPanel, 26),
    text(&P_G2_TMSG, "G2_TMSG", "Gen2 (LO)", 87, 280, 61, 15, kBold, kClear, 37),
    text(&P_TEXTMSG_7, "TEXTMSG_7", "Gen1 (RF)", 43, 60, 113, 15, kBold, kClear, 36),
    text(&P_TEXTMSG_12, "TEXTMSG_12", "|", 16, 172, 11, 38, {kDlgFont, 30}, kClear, 32),
    text(&P_TEXTMSG_4, "TEXTMSG_4", "Analyzer (IF)", 210, 5, 61, 15, kPlain, kPanel, 23),
    text(&P_TEXTMSG_6, "TEXTMSG_6", "----->", 43, 266, 30, 15, kBold, kClear, 38),
    text(&P_TEXTMSG_17, "TEXTMSG_17", "|", 16, 339, 11, 38, {kDlgFont, 30}, kClear, 18),
    text(&P_TEXTMSG, "TEXTMSG", "----------->", 43, 149, 54, 15, kBold, kPanel, 41),
    {.id = &P_PICTURE, .name = "PICTURE", .kind = Kind::Picture, .top = 57, .left = 340,
     .height = 46, .width = 133, .labelBg = kPanel, .frame = kGrey, .z = 8},
};

}  // namespace
}  // namespace qsrc

// Built here rather than through buildSettings because the picture control needs its bitmap as
// soon as it exists. Controls are therefore made one at a time, and the picture is filled inside
// the loop. P_PICTURE is the last row, so the bitmap goes in after all other controls and before
// ordering and scaling.
int BuildP(int parent) {
  using namespace qsrc;
  // A negative result is a failure status and is returned at once, before any control is made.
  const int panel = newPanel(parent, kSweepPanel);
  if (panel < 0) return panel;
  // Closing the window acts like "OK" (P_QUIT is the close control).
  for (const CtrlDef& c : kSweepCtrls) {
    int st = buildControl(panel, c);
    if (st < 0) return st;
    // The test compares the row's stored address with &P_PICTURE, so it holds whatever value
    // P_PICTURE has. That value is read only after buildControl has run for that row.
    if (c.id == &P_PICTURE) {
      // If no bitmap could be made, this returns 0 without setting anything, so the build goes on
      // with an empty picture.
      st = putSweepPicture(panel, P_PICTURE);
      if (st < 0) return st;
    }
  }
  // Ordering and scaling run over the whole table only after the loop has built every row, in the
  // same sequence as buildSettings.
  int st = orderControls(panel, kSweepCtrls);
  if (st < 0) return st;
  st = scalePanel(panel, kSweepPanel);
  if (st < 0) return st;
  return panel;
}
