// The five instrument settings panels, children of the device panel, lying on
// top of one another to the right of the role groups: KR (EMI receivers), KA
// (spectrum analyzers), KA61 (USB analyzer), KY (compact receivers) and DKM
// (USB power sensors).
#include "ctrl_table.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"

namespace qsrc {
namespace {

// Colour values for the control rows: kWhite fills text fields, kGrey frames them, and kSilver
// serves as the KA switch body and the DKM resolution frame. kClear, used for most label
// backgrounds, comes from the included headers.
constexpr int kGrey = 0xC0C0C0;
constexpr int kWhite = 0xFFFFFF;
constexpr int kSilver = 0xD4D0C8;

// The five definitions share every field except name, title, colour and the fifth value, which is
// 185 for DKM and 175 for the rest. KA and KA61 also share DKM's colour 0xFFCCCC.
constexpr PanelDef kKrPanel{"KR", "KRxx", 28, 450, 175, 120, 0xFFCC99, false, true, false};
constexpr PanelDef kKaPanel{"KA", "KAx / KRx / KA60", 28, 450, 175, 120, 0xFFCCCC, false, true, false};
constexpr PanelDef kKa61Panel{"KA61", "Analyzer KA61", 28, 450, 175, 120, 0xFFCCCC, false, true, false};
constexpr PanelDef kKyPanel{"KY", "KR90/KR30/KR35", 28, 450, 175, 120, 0xFFFF66, false, true, false};
constexpr PanelDef kDkmPanel{"DKM", "Power Meter KM64-x", 28, 450, 185, 120, 0xFFCCCC, false, true, false};

// ---- KR ----
constexpr Item kKrDet[] = {{"Average", 0}, {"Peak", 1}, {"Quasipeak", 2}};

// KR rows, all handled by cbKrx. ATT runs from 0 to 60 in steps of 5 and starts at 40. IBW runs
// from 200 Hz to 1 MHz and starts at 120000. The ATA check sits at left 98, just right of the
// 70-wide ATT field that starts at 24; 24 + 70 = 94 is where the ATA label begins. UNI reports 1
// for dBm and 0 for dBµV with defItem 0. The z values run from 4 down to 0 with no repeat.
const CtrlDef kKrCtrls[] = {
    {.id = &KR_ATT, .name = "ATT", .kind = Kind::Numeric2, .label = "Atten/dB", .top = 20,
     .left = 24, .width = 70, .cb = cbKrx, .type = Dt::Int, .min = 0, .max = 60, .inc = 5,
     .prec = 0, .def = 40, .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 6,
     .lLeft = 24, .lWidth = 70, .lHeight = 15, .z = 4, .tab = true},
    {.id = &KR_DET, .name = "DET", .kind = Kind::Ring, .label = "Detector", .top = 100,
     .left = 24, .width = 70, .cb = cbKrx, .type = Dt::Int, .items = kKrDet, .defItem = 0,
     .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 86, .lLeft = 37, .lWidth = 70,
     .lHeight = 15, .z = 3, .tab = true},
    {.id = &KR_ATA, .name = "ATA", .kind = Kind::Check, .label = "Auto", .top = 25, .left = 98,
     .height = 13, .width = 13, .cb = cbKrx, .def = 0, .labelBg = kClear, .lTop = 6,
     .lLeft = 94, .lWidth = 25, .lHeight = 15, .z = 2, .tab = true},
    {.id = &KR_IBW, .name = "IBW", .kind = Kind::Numeric2, .label = "IF BW/Hz", .top = 60,
     .left = 24, .width = 70, .cb = cbKrx, .type = Dt::Int, .min = 200, .max = 1000000,
     .inc = 1, .prec = 0, .def = 120000, .labelBg = kClear, .textBg = kWhite, .frame = kGrey,
     .lTop = 46, .lLeft = 24, .lWidth = 70, .lHeight = 15, .z = 1, .tab = true},
    {.id = &KR_UNI, .name = "UNI", .kind = Kind::HSwitch, .label = "Units", .top = 140,
     .left = 46, .height = 15, .width = 30, .cb = cbKrx, .type = Dt::Int, .defItem = 0,
     .onVal = 1, .onText = "dBm", .offVal = 0, .offText = "dB\u00B5V", .labelBg = kClear,
     .body = kGrey, .lTop = 125, .lLeft = 46, .lWidth = 30, .lHeight = 15, .z = 0, .tab = true},
};

// ---- KY ----
constexpr Item kKyVbw[] = {{"1 Hz", 1},         {"3 Hz", 3},         {"10 Hz", 10},
                           {"30 Hz", 30},       {"100 Hz", 100},     {"300 Hz", 300},
                           {"1 kHz", 1000},     {"3 kHz", 3000},     {"10 kHz", 10000},
                           {"30 kHz", 30000},   {"100 kHz", 100000}, {"300 kHz", 300000},
                           {"1 MHz", 1000000},  {"3 MHz", 3000000}};

// KY rows, all through cbKyi and all typed Dt::Dbl, so the video bandwidth ring carries its Hz
// value as a double. VBW's defItem 13 is the last of the 14 entries, 3 MHz. RBW spans 6 Hz to 3
// MHz, stepping by 1000 from 10000. RLV spans -90 to 30 from 10 and, unlike RBW, sets no
// precision.
const CtrlDef kKyCtrls[] = {
    {.id = &KY_RBW, .name = "RBW", .kind = Kind::Numeric, .label = "Res BW/Hz", .top = 100,
     .left = 24, .width = 70, .cb = cbKyi, .type = Dt::Dbl, .min = 6, .max = 3000000,
     .inc = 1000, .prec = 0, .def = 10000, .labelBg = kClear, .textBg = kWhite, .frame = kGrey,
     .lTop = 86, .lLeft = 24, .lWidth = 70, .lHeight = 15, .z = 1, .tab = true},
    {.id = &KY_RLV, .name = "RLV", .kind = Kind::Numeric, .label = "Ref.Lev/dB", .top = 20,
     .left = 24, .width = 70, .cb = cbKyi, .type = Dt::Dbl, .min = -90, .max = 30, .inc = 1,
     .def = 10, .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 6, .lLeft = 24,
     .lWidth = 70, .lHeight = 15, .z = 2, .tab = true},
    {.id = &KY_VBW, .name = "VBW", .kind = Kind::Ring, .label = "Video BW", .top = 140,
     .left = 24, .width = 70, .cb = cbKyi, .type = Dt::Dbl, .items = kKyVbw, .defItem = 13,
     .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 126, .lLeft = 24,
     .lWidth = 70, .lHeight = 15, .z = 0, .tab = true},
};

// ---- KA ----
// Resolution and video bandwidths: "Auto" 0, then a 1-2-3-5 sequence in Hz.
constexpr Item kKaBw[] = {
    {"Auto", 0},          {"1 Hz", 1},          {"2 Hz", 2},          {"3 Hz", 3},
    {"5 Hz", 5},          {"10 Hz", 10},        {"20 Hz", 20},        {"30 Hz", 30},
    {"50 Hz", 50},        {"100 Hz", 100},      {"200 Hz", 200},      {"300 Hz", 300},
    {"500 Hz", 500},      {"1 kHz", 1000},      {"2 kHz", 2000},      {"3 kHz", 3000},
    {"5 kHz", 5000},      {"10 kHz", 10000},    {"20 kHz", 20000},    {"30 kHz", 30000},
    {"50 kHz", 50000},    {"100 kHz", 100000},  {"200 kHz", 200000},  {"300 kHz", 300000},
    {"500 kHz", 500000},  {"1 MHz", 1000000},   {"2 MHz", 2000000},   {"3 MHz", 3000000},
    {"5 MHz", 5000000},   {"10 MHz", 10000000}};
// Sweep times in seconds: "Auto" 0, then a 1-2-5 sequence.
constexpr Item kKaSwt[] = {{"Auto", 0},    {"1 ms", 0.001},  {"2 ms", 0.002},  {"5 ms", 0.005},
                           {"10 ms", 0.01}, {"20 ms", 0.02},  {"50 ms", 0.05},  {"100 ms", 0.1},
                           {"200 ms", 0.2}, {"500 ms", 0.5},  {"1 s", 1},       {"2 s", 2},
                           {"5 s", 5},      {"10 s", 10}};

// Builds one KA ring at a given top: the field sits at left 24 and is 70 wide, and its label sits
// at top - 14 on a kGrey background, so RBW at 52 has its label at 38. defItem 0 makes each ring
// start on "Auto", because both kKaBw and kKaSwt list "Auto" first.
constexpr CtrlDef kaRing(int* id, const char* name, const char* label, int top,
                         std::span<const Item> items, int z) {
  return {.id = id, .name = name, .kind = Kind::Ring, .label = label, .top = top, .left = 24,
          .width = 70, .cb = cbKax, .type = Dt::Dbl, .items = items, .defItem = 0,
          .labelBg = kGrey, .textBg = kWhite, .frame = kGrey, .lTop = top - 14, .lLeft = 24,
          .lWidth = 70, .lHeight = 15, .z = z, .tab = true};
}

// Rows are not in screen order: Sweeptime (top 123) comes before Video BW (top 88), and z runs 4,
// 3, 0, 2, 1. RBW and VBW share the kKaBw list. RLV has no bounds (-kInf to kInf) and steps by 10.
// FST has an empty label and no label geometry, has defItem 1, and reports 1 for Fast and 0 for
// Slow.
const CtrlDef kKaCtrls[] = {
    {.id = &KA_RLV, .name = "RLV", .kind = Kind::Numeric, .label = "Ref.Lev/dB", .top = 17,
     .left = 24, .width = 70, .cb = cbKax, .type = Dt::Dbl, .min = -kInf, .max = kInf,
     .inc = 10, .def = 10, .labelBg = kGrey, .textBg = kWhite, .frame = kGrey, .lTop = 3,
     .lLeft = 24, .lWidth = 70, .lHeight = 15, .z = 4, .tab = true},
    kaRing(&KA_RBW, "RBW", "Res BW", 52, kKaBw, 3),
    kaRing(&KA_SWT, "SWT", "Sweeptime", 123, kKaSwt, 0),
    kaRing(&KA_VBW, "VBW", "Video BW", 88, kKaBw, 2),
    {.id = &KA_FST, .name = "FST", .kind = Kind::HSwitch, .label = "", .top = 149, .left = 47,
     .height = 15, .width = 29, .cb = cbKax, .type = Dt::Int, .defItem = 1, .onVal = 1,
     .onText = "Fast", .offVal = 0, .offText = "Slow", .body = kSilver, .z = 1, .tab = true},
};

// ---- KA61 ----
// Both rings are read by item index; the values only mirror the index.
constexpr Item kKa61Rbw[] = {
    {"Auto", 0},     {"200 Hz", 1},   {"300 Hz", 2},   {"500 Hz", 3},   {"1 kHz", 4},
    {"2 kHz", 5},    {"3 kHz", 6},    {"5 kHz", 7},    {"10 kHz", 8},   {"20 kHz", 9},
    {"30 kHz", 10},  {"50 kHz", 11},  {"100 kHz", 12}, {"200 kHz", 13}, {"300 kHz", 14},
    {"500 kHz", 15}, {"1 MHz", 16}};
// Here each value is its index minus one, because "Off" at index 0 carries -1. As a result,
// defItem 1 in the VBW row below selects "Auto" (value 0). In kKa61Rbw the value equals the index.
constexpr Item kKa61Vbw[] = {
    {"Off", -1},     {"Auto", 0},     {"10 Hz", 1},    {"20 Hz", 2},    {"30 Hz", 3},
    {"50 Hz", 4},    {"100 Hz", 5},   {"200 Hz", 6},   {"300 Hz", 7},   {"500 Hz", 8},
    {"1 kHz", 9},    {"2 kHz", 10},   {"3 kHz", 11},   {"5 kHz", 12},   {"10 kHz", 13},
    {"20 kHz", 14},  {"30 kHz", 15},  {"50 kHz", 16},  {"100 kHz", 17}, {"200 kHz", 18},
    {"300 kHz", 19}, {"500 kHz", 20}, {"1 MHz", 21}};

// KA61 rows, all through cbKa61: an unbounded reference level stepping by 10 from 10, then the two
// rings. RBW starts at item 0, "Auto". VBW starts at item 1, which is also "Auto" because "Off"
// takes item 0.
const CtrlDef kKa61Ctrls[] = {
    {.id = &KA61_RLV, .name = "RLV", .kind = Kind::Numeric, .label = "Ref.Lev/dB", .top = 20,
     .left = 24, .width = 70, .cb = cbKa61, .type = Dt::Dbl, .min = -kInf, .max = kInf,
     .inc = 10, .def = 10, .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 6,
     .lLeft = 24, .lWidth = 70, .lHeight = 15, .z = 2, .tab = true},
    {.id = &KA61_RBW, .name = "RBW", .kind = Kind::Ring, .label = "Res BW", .top = 100,
     .left = 24, .width = 70, .cb = cbKa61, .type = Dt::Dbl, .items = kKa61Rbw, .defItem = 0,
     .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 86, .lLeft = 24,
     .lWidth = 70, .lHeight = 15, .z = 1, .tab = true},
    {.id = &KA61_VBW, .name = "VBW", .kind = Kind::Ring, .label = "Video BW", .top = 140,
     .left = 24, .width = 70, .cb = cbKa61, .type = Dt::Dbl, .items = kKa61Vbw, .defItem = 1,
     .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = 126, .lLeft = 24,
     .lWidth = 70, .lHeight = 15, .z = 0, .tab = true},
};

// ---- DKM ----
// Sensor models with their USB product ids.
constexpr Item kDkmTyp[] = {
    {"KM64-A", 12}, {"KM64-B", 3},   {"KM64-C", 19},  {"KM64-D", 20}, {"KM64-E", 21},
    {"KM64-F", 44}, {"KM64-G", 22},  {"KM64-H", 23},  {"KM64-J", 24}, {"KM64-K", 25},
    {"KM64-L", 112}, {"KM64-M", 168}, {"KM64-N", 35}, {"KM64-P", 33}};

// DKM rows via cbKm. TYP's defItem 1 is "KM64-B", whose listed value is 3 while its index is 1.
// RES is an integer from 1 to 4, starting at 3. Both fields use left 21 and width 75 instead of
// the 24 and 70 of the other panels, and their label widths differ (27 and 53).
const CtrlDef kDkmCtrls[] = {
    {.id = &DKM_TYP, .name = "TYP", .kind = Kind::Ring, .label = "Type", .top = 23, .left = 21,
     .width = 75, .cb = cbKm, .type = Dt::Int, .items = kDkmTyp, .defItem = 1,
     .labelBg = 0xFFCCCC, .textBg = kWhite, .frame = 0xB0B0B0, .lTop = 6, .lLeft = 21,
     .lWidth = 27, .lHeight = 15, .z = 1, .tab = true},
    {.id = &DKM_RES, .name = "RES", .kind = Kind::Numeric, .label = "Resolution", .top = 63,
     .left = 21, .width = 75, .cb = cbKm, .type = Dt::Int, .min = 1, .max = 4, .inc = 1,
     .prec = 0, .def = 3, .labelBg = 0xFFCCCC, .textBg = kWhite, .frame = kSilver, .lTop = 48,
     .lLeft = 21, .lWidth = 53, .lHeight = 15, .z = 0, .tab = true},
};

// The common work of the five builders.
int buildSettings(int parent, const PanelDef& def, std::span<const CtrlDef> rows) {
  const int panel = newPanel(parent, def);
  // Each helper signals failure with a negative status. The first one is handed back at once and
  // the remaining steps are skipped, so the caller gets either that status or the panel handle.
  if (panel < 0) return panel;
  int st = buildControls(panel, rows);
  if (st < 0) return st;
  // orderControls works on the same rows that buildControls has just turned into controls, so it
  // has to follow it.
  st = orderControls(panel, rows);
  if (st < 0) return st;
  // Scaling runs last, after every control of the panel exists.
  st = scalePanel(panel, def);
  if (st < 0) return st;
  return panel;
}

}  // namespace
}  // namespace qsrc

// Entry points outside qsrc, one per instrument. Each passes parent straight to newPanel and
// returns the new panel handle or the first negative status from buildSettings.
int BuildKR(int parent) { return qsrc::buildSettings(parent, qsrc::kKrPanel, qsrc::kKrCtrls); }
int BuildKA(int parent) { return qsrc::buildSettings(parent, qsrc::kKaPanel, qsrc::kKaCtrls); }
int BuildKA61(int parent) {
  return qsrc::buildSettings(parent, qsrc::kKa61Panel, qsrc::kKa61Ctrls);
}
int BuildKY(int parent) { return qsrc::buildSettings(parent, qsrc::kKyPanel, qsrc::kKyCtrls); }
int BuildDKM(int parent) {
  return qsrc::buildSettings(parent, qsrc::kDkmPanel, qsrc::kDkmCtrls);
}
