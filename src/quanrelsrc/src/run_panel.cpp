// The run panel R (main window: graph, measurement buttons, axis settings)
// and its message panel MS.
#include "ctrl_table.h"
#include "graph_setup.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"

namespace qsrc {
namespace {

// Panel background, reused as label and frame colour of the fields so they blend into the panel.
constexpr int kGrey = 0xC0C0C0;
constexpr int kWhite = 0xFFFFFF;

// Run panel: empty title, 470 by 650 at top 29, left 19; sizable, with a title bar, and contents
// that keep scaling with it.
constexpr PanelDef kRunPanel{"R", "", 29, 19, 470, 650, kGrey, true, true, true};
// Message panel: 60 by 159 at top 250, left 230, yellow, fixed size and without a title bar.
constexpr PanelDef kMsgPanel{"MS", "Message", 250, 230, 60, 159, 0xFFFF66, false, false, false};

// Numeric and string fields on the grey panel share their frame and label look.
const CtrlDef kRunCtrls[] = {
    {.id = &R_DEV, .name = "DEV", .kind = Kind::Button, .label = "__Devices",
     .top = 27, .left = 8, .height = 23, .width = 53, .cb = cbRun, .body = 0xFFCC99, .z = 5, .tab = true},
    {.id = &R_SWP, .name = "SWP", .kind = Kind::Button, .label = "S__weep",
     .top = 27, .left = 63, .height = 23, .width = 53, .cb = cbRun, .body = 0xFFFFCC, .z = 4, .tab = true},
    {.id = &R_DWL, .name = "DWL", .kind = Kind::Numeric, .label = "Dwell / s",
     .top = 69, .left = 7, .width = 79, .cb = cbRun,
     .type = Dt::Dbl, .min = 0, .max = 1000, .inc = 1, .def = 0,
     .labelFont = {kDlgFont, 12}, .labelBg = kGrey, .textBg = kWhite, .frame = kGrey,
     .lTop = 54, .lLeft = 7, .lWidth = 79, .lHeight = 15, .z = 20, .tab = true},
    {.id = &R_GEN0, .name = "GEN0", .kind = Kind::String, .label = "Gen1 (RF)",
     .top = 107, .left = 7, .width = 79, .text = "", .maxLen = 100,
     .labelBg = kGrey, .textBg = kClear, .frame = kGrey,
     .lTop = 92, .lLeft = 7, .lWidth = 79, .lHeight = 15, .z = 27, .tab = true},
    {.id = &R_GEN1, .name = "GEN1", .kind = Kind::String, .label = "Gen2 (LO)",
     .top = 144, .left = 7, .width = 79, .text = "", .maxLen = 100,
     .labelBg = kGrey, .textBg = kClear, .frame = kGrey,
     .lTop = 129, .lLeft = 7, .lWidth = 79, .lHeight = 15, .z = 21, .tab = true},
    {.id = &R_ANA, .name = "ANA", .kind = Kind::String, .label = "Analyzer (IF)",
     .top = 181, .left = 7, .width = 79, .text = "", .maxLen = 100,
     .labelBg = kGrey, .textBg = kClear, .frame = kGrey,
     .lTop = 166, .lLeft = 7, .lWidth = 79, .lHeight = 15, .z = 26, .tab = true},
    {.id = &R_START, .name = "START", .kind = Kind::Button, .label = "Start",
     .top = 208, .left = 7, .height = 25, .width = 79, .cb = cbRun,
     .labelFont = {kDlgFont, 16, true}, .body = 0x00CC00, .z = 19, .tab = true},
    {.id = &R_REPEAT, .name = "REPEAT", .kind = Kind::Button, .label = "Repeat",
     .top = 236, .left = 7, .height = 25, .width = 79, .cb = cbRun,
     .labelFont = {kDlgFont, 16, true}, .body = 0xFFCC00, .dimmed = true, .z = 18, .tab = true},
    {.id = &R_CLOSS, .name = "CLOSS", .kind = Kind::Button, .label = "Conv. Loss",
     .top = 314, .left = 7, .height = 25, .width = 79, .cb = cbRun,
     .labelFont = {kDlgFont, 13}, .body = 0x00FF00, .dimmed = true, .z = 0, .tab = true},
    {.id = &R_NORM, .name = "NORM", .kind = Kind::Button, .label = "Normalize",
     .top = 265, .left = 7, .height = 25, .width = 79, .cb = cbRun,
     .labelFont = {kDlgFont, 13}, .body = 0xFFCC99, .dimmed = true, .z = 17, .tab = true},
    {.id = &R_NIDX, .name = "NIDX", .kind = Kind::Numeric, .label = "Index",
     .top = 271, .left = 89, .width = 25, .cb = cbRun,
     .type = Dt::Int, .min = 0, .max = 2147483647, .inc = 1, .prec = 0, .def = 0,
     .labelBg = kGrey, .textBg = kWhite, .frame = kGrey,
     .lTop = 256, .lLeft = 88, .lWidth = 29, .lHeight = 15, .dimmed = true, .z = 6, .tab = true},
    {.id = &R_NCOR, .name = "NCOR", .kind = Kind::HSwitch, .label = "",
     .top = 294, .left = 33, .height = 15, .width = 32, .cb = cbRun,
     .type = Dt::Int, .defItem = 1, .onVal = 0, .onText = "Rec", .offVal = 1, .offText = "Gen",
     .labelFont = {kDlgFont, 13}, .labelBg = kGrey, .body = kGrey, .dimmed = true, .z = 16,
     .tab = true},
    {.id = &R_STOP, .name = "STOP", .kind = Kind::Button, .label = "Stop Meas",
     .top = 342, .left = 7, .height = 25, .width = 79, .cb = cbRun,
     .body = 0xFF3300, .dimmed = true, .z = 28, .tab = true},
    {.id = &R_DEL, .name = "DEL", .kind = Kind::Button, .label = "Del Last Trace",
     .top = 371, .left = 7, .height = 25, .width = 81, .cb = cbRun,
     .labelFont = {kDlgFont, 9, false, 0xFF0000}, .body = 0xFF9900, .dimmed = true, .z = 25, .tab = true},
    {.id = &R_TIME, .name = "TIME", .kind = Kind::Numeric, .label = "Sweep Time /s",
     .top = 438, .left = 8, .width = 79,
     .type = Dt::Dbl, .min = -kInf, .max = kInf, .inc = 1, .prec = 3, .def = 0,
     .textFont = {kDlgFont, 13}, .labelBg = kGrey, .textBg = kClear, .frame = kGrey,
     .lTop = 423, .lLeft = 8, .lWidth = 79, .lHeight = 15, .z = 24, .tab = true},
    {.id = &R_FMIN, .name = "FMIN", .kind = Kind::Numeric, .label = "Frequency",
     .top = 425, .left = 184, .width = 85, .cb = cbRun,
     .type = Dt::Dbl, .min = 0, .max = 100000, .inc = 1, .prec = 6, .def = 99000,
     .labelBg = kGrey, .textBg = kWhite, .frame = kGrey,
     .lTop = 427, .lLeft = 130, .lWidth = 53, .lHeight = 15, .z = 14, .tab = true},
    {.id = &R_FMAX, .name = "FMAX", .kind = Kind::Numeric, .label = "",
     .top = 425, .left = 268, .width = 85, .cb = cbRun,
     .type = Dt::Dbl, .min = 0, .max = 99000, .inc = 1, .prec = 6, .def = 99000,
     .labelBg = kGrey, .textBg = kWhite, .frame = kGrey, .z = 13, .tab = true},
    {.id = &R_TEXTMSG_2, .name = "TEXTMSG_2", .kind = Kind::TextMsg,
     .top = 427, .left = 354, .height = 15, .width = 25, .text = "MHz",
     .textBg = kGrey, .z = 7},
    {.id = &R_AUTX, .name = "AUTX", .kind = Kind::Check, .label = "Auto",
     .top = 427, .left = 390, .height = 13, .width = 14, .cb = cbRun, .def = 0,
     .labelBg = kClear, .lTop = 426, .lLeft = 405, .lWidth = 25, .lHeight = 15, .z = 15},
    {.id = &R_LOGX, .name = "LOGX", .kind = Kind::Check, .label = "Log",
     .top = 427, .left = 434, .height = 13, .width = 14, .cb = cbRun, .def = 0,
     .labelBg = kClear, .lTop = 426, .lLeft = 449, .lWidth = 21, .lHeight = 15, .z = 10},
    {.id = &R_OLMIN, .name = "OLMIN", .kind = Kind::Numeric, .label = "Level",
     .top = 442, .left = 184, .width = 85, .cb = cbRun,
     .type = Dt::Dbl, .min = -kInf, .max = kInf, .inc = 1, .def = -5,
     .labelBg = kGrey, .textBg = kWhite, .frame = kGrey,
     .lTop = 444, .lLeft = 130, .lWidth = 29, .lHeight = 15, .z = 12},
    {.id = &R_OLMAX, .name = "OLMAX", .kind = Kind::Numeric, .label = "",
     .top = 442, .left = 268, .width = 85, .cb = cbRun,
     .type = Dt::Dbl, .min = -200, .max = 200, .inc = 1, .def = 5,
     .labelBg = kGrey, .textBg = kWhite, .frame = kGrey, .z = 11},
    {.id = &R_AUTY, .name = "AUTY", .kind = Kind::Check, .label = "Auto",
     .top = 444, .left = 390, .height = 13, .width = 14, .cb = cbRun, .def = 0,
     .labelBg = kClear, .lTop = 443, .lLeft = 405, .lWidth = 25, .lHeight = 15, .z = 9},
    {.id = &R_LOGY, .name = "LOGY", .kind = Kind::Check, .label = "Log",
     .top = 444, .left = 435, .height = 13, .width = 14, .cb = cbRun, .def = 0,
     .labelBg = kClear, .lTop = 443, .lLeft = 450, .lWidth = 21, .lHeight = 15, .z = 8},
    {.id = &R_QUIT, .name = "QUIT", .kind = Kind::Button, .label = "__Quit",
     .top = 427, .left = 557, .height = 30, .width = 79, .cb = cbRun,
     .labelFont = {kDlgFont, 16}, .body = 0xFF9999, .closeCtrl = true, .z = 23},
    {.id = &R_GRF, .name = "GRF", .kind = Kind::Graph, .label = "",
     .top = 28, .left = 122, .height = 375, .width = 518, .z = 29},
    {.id = &R_UNI, .name = "UNI", .kind = Kind::TextMsg,
     .top = 444, .left = 354, .height = 15, .width = 24, .text = "dBm",
     .textBg = kGrey, .z = 3},
    {.id = &R_TMSG, .name = "TMSG", .kind = Kind::TextMsg,
     .top = 329, .left = 572, .height = 15, .width = 9, .text = "",
     .textBg = kClear, .justify = VAL_RIGHT_JUSTIFIED, .z = 22},
    {.id = &R_TEXTMSG_3, .name = "TEXTMSG_3", .kind = Kind::TextMsg,
     .top = 410, .left = 184, .height = 15, .width = 85, .text = "Min Display",
     .textBg = kGrey, .fixedWidth = true, .z = 2},
    {.id = &R_TEXTMSG_4, .name = "TEXTMSG_4", .kind = Kind::TextMsg,
     .top = 410, .left = 268, .height = 15, .width = 85, .text = "Max Display",
     .textBg = kGrey, .fixedWidth = true, .z = 1},
};

// One red 13-point text on the panel's own yellow, starting empty and 10 wide.
const CtrlDef kMsgCtrls[] = {
    {.id = &MS_TXT, .name = "TXT", .kind = Kind::TextMsg,
     .top = 21, .left = 12, .height = 18, .width = 10, .text = "",
     .textFont = {kDlgFont, 13, false, 0xFF0000}, .textBg = 0xFFFF66, .z = 0},
};

}  // namespace
}  // namespace qsrc

// Rows are built one at a time instead of through buildControls. This lets the graph be set up
// right after its row, before the rows that follow. z runs 0 (Conv. Loss, frontmost) to 29 (the
// graph, backmost). Tab positions follow row order, so Conv. Loss precedes Normalize although it
// lies lower. The Ncor switch starts on item 1, showing Rec with value 0.
int BuildR(int parent) {
  using namespace qsrc;
  const int panel = newPanel(parent, kRunPanel);
  if (panel < 0) return panel;
  // Closing the window acts like pressing Quit (R_QUIT is the close control).
  for (const CtrlDef& c : kRunCtrls) {
    // Stores the new id through c.id, so R_GRF holds the graph's id by the check below.
    int st = buildControl(panel, c);
    if (st < 0) return st;
    // Compares the address of the id variable to find the graph row.
    if (c.id == &R_GRF) {
      // Passes the row's own size, 375 high and 518 wide, so the axis set-up sets the same
      // geometry.
      st = setupRunGraph(panel, R_GRF, c.height, c.width);
      if (st < 0) return st;
    }
  }
  // Needs all rows built; rows without tab (the checkboxes, Level fields, Quit, graph and texts)
  // get no tab position.
  int st = orderControls(panel, kRunCtrls);
  if (st < 0) return st;
  st = scalePanel(panel, kRunPanel);
  if (st < 0) return st;
  // The menu bar is attached to R after scaling; its handle is not kept here, only its ids through
  // the M_ variables. On success R's handle is returned.
  st = BuildM(panel);
  if (st < 0) return st;
  return panel;
}

// Builds, then scales; there is no ordering step or close control, since the only row has z 0 and
// no tab.
int BuildMS(int parent) {
  using namespace qsrc;
  const int panel = newPanel(parent, kMsgPanel);
  if (panel < 0) return panel;
  int st = buildControls(panel, kMsgCtrls);
  if (st < 0) return st;
  st = scalePanel(panel, kMsgPanel);
  if (st < 0) return st;
  return panel;
}
