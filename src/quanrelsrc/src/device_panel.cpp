// The device panel D: three role groups (generator 1, generator 2, analyzer)
// with type, interface, address and serial-line controls, Test, Meter Zero
// and OK. The address fields of a role share one place; the application
// shows one of them at a time.
#include "ctrl_table.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"

namespace qsrc {
namespace {

// Grey of the type-ring, PAD, IP and ID-string frames, the default frame of ring(), and the body
// of Meter Zero and OK.
constexpr int kGrey = 0xC0C0C0;
constexpr int kWhite = 0xFFFFFF;
// Panel background; most rings, the Data, IP, USB and switch labels reuse it as label background
// so they blend in, while type rings, Reset and ID labels use kClear.
constexpr int kPanel = 0xFFCC99;
constexpr int kFrame2 = 0xD4D0C8;  // group frames, USB serial and data fields

// Panel D: top 91, left 40, 367 high, 580 wide, on kPanel; fixed size, with a title bar, contents
// not kept scaling.
constexpr PanelDef kDevPanel{"D", "Select Devices", 91, 40, 367, 580, kPanel, false, true, false};

// Most characters of an IP address or host name the device record keeps.
constexpr int kIpaMax = 49;

// Each port's value is its number: index 0 is COM1 with value 1, the default every RS232 Port row
// picks.
constexpr Item kPorItems[] = {{"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}};
constexpr Item kFloItems[] = {{"OFF", 0}, {"XON/XOFF", 1}, {"RTS/CTS", 2}, {"DTR/DSR", 3}};
// Values are ten times the stop bits shown, so 1.5 is held as 15 in these integer rings.
constexpr Item kStpItems[] = {{"1", 10}, {"1.5", 15}, {"2", 20}};
// Value equals the rate; the Baud rows' default index 7 selects 115200.
constexpr Item kBauItems[] = {{"1200", 1200},   {"2400", 2400},   {"4800", 4800},
                              {"9600", 9600},   {"19200", 19200}, {"38400", 38400},
                              {"57600", 57600}, {"115200", 115200}};
// The Parity rows' default index 1 selects Odd, value 1.
constexpr Item kParItems[] = {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}};

// Device type ring: filled by the application from the type table.
constexpr CtrlDef typ(int* id, const char* name, const char* label, int top, int lTop, int z) {
  // Ring with no items: the type list comes later, so no default item is set. Its label is bold
  // 13-point dialog font on a clear background, and sits one pixel right of the ring at left 6.
  return {.id = id, .name = name, .kind = Kind::Ring, .label = label, .top = top, .left = 6,
          .width = 80, .cb = cbDev, .type = Dt::Int, .labelFont = {kDlgFont, 13, true},
          .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = lTop, .lLeft = 7,
          .lHeight = 18, .z = z, .tab = true};
}

// A ring with integer items (or none, filled later).
constexpr CtrlDef ring(int* id, const char* name, const char* label, int top, int left,
                       int width, int lTop, int lLeft, int z, std::span<const Item> items = {},
                       int defItem = kUnset, int frame = kGrey) {
  // The default index is dropped when there are no items, so a ring filled later (Interface, RF
  // Port) never asks for an item it lacks; with kPorItems and 0 it keeps index 0.
  return {.id = id, .name = name, .kind = Kind::Ring, .label = label, .top = top, .left = left,
          .width = width, .cb = cbDev, .type = Dt::Int, .items = items,
          .defItem = items.empty() ? kUnset : defItem,
          .labelBg = kPanel,
          .textBg = kWhite, .frame = frame, .lTop = lTop, .lLeft = lLeft, .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef pad(int* id, const char* name, int top, int lTop, int z) {
  // PAD field, integers 0..31 in steps of 1, default 28. Left 102, width 110 is also where the
  // role's IP, USB serial and RS232 Port fields sit; of these only the IP field starts hidden.
  return {.id = id, .name = name, .kind = Kind::Numeric, .label = "PAD", .top = top, .left = 102,
          .width = 110, .cb = cbDev, .type = Dt::Int, .min = 0, .max = 31, .inc = 1, .prec = 0,
          .def = 28, .labelBg = kClear, .textBg = kWhite, .frame = kGrey, .lTop = lTop,
          .lLeft = 102, .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef dat(int* id, const char* name, int top, int lTop, int z) {
  // Data-bits field, 5..8, default 8; only 12 wide, with its label at left 212, to the left of the
  // field at 240.
  return {.id = id, .name = name, .kind = Kind::Numeric, .label = "Data", .top = top,
          .left = 240, .width = 12, .cb = cbDev, .type = Dt::Int, .min = 5, .max = 8, .inc = 1,
          .prec = 0, .def = 8, .labelBg = kPanel, .textBg = kWhite, .frame = kFrame2,
          .lTop = lTop, .lLeft = 212, .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef ipa(int* id, const char* name, int top, int lTop, int z) {
  return {.id = id, .name = name, .kind = Kind::String, .label = "IP Addr", .top = top,
          .left = 102, .width = 110, .cb = cbDev, .text = "999.999.999.999", .maxLen = kIpaMax,
          .labelBg = kPanel, .textBg = kWhite, .frame = kGrey, .lTop = lTop, .lLeft = 102,
          .lHeight = 15, .hidden = true, .z = z, .tab = true};
}

constexpr CtrlDef usn(int* id, const char* name, int top, int lTop, int z) {
  // USB serial field of six characters, starting as 000000.
  return {.id = id, .name = name, .kind = Kind::String, .label = "USB Serial No.", .top = top,
          .left = 102, .width = 110, .cb = cbDev, .text = "000000", .maxLen = 6,
          .labelBg = kPanel, .textBg = kWhite, .frame = kFrame2, .lTop = lTop, .lLeft = 102,
          .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef msg(int* id, const char* name, int top, int lTop, int z) {
  // No callback, so the ID string is an indicator; its label at left 388 lies inside the field's
  // span of 137 to 433.
  return {.id = id, .name = name, .kind = Kind::String, .label = "ID String", .top = top,
          .left = 137, .width = 296, .text = "", .labelBg = kClear, .textBg = kWhite,
          .frame = kGrey, .lTop = lTop, .lLeft = 388, .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef rst(int* id, const char* name, int top, int left, int lTop, int lLeft, int z) {
  // Reset check box, 13 by 13, default 0; caller gives both box and label places.
  return {.id = id, .name = name, .kind = Kind::Check, .label = "Reset", .top = top,
          .left = left, .height = 13, .width = 13, .cb = cbDev, .def = 0, .labelBg = kClear,
          .lTop = lTop, .lLeft = lLeft, .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef osc(int* id, const char* name, int top, int left, int lTop, int lLeft, int z) {
  // Horizontal switch: item 1 (on) shows Ext with value 1, item 0 (off) shows Int with value 0;
  // default item 0 gives Int.
  return {.id = id, .name = name, .kind = Kind::HSwitch, .label = "Ref. Osc", .top = top,
          .left = left, .height = 15, .width = 30, .cb = cbDev, .type = Dt::Int, .defItem = 0,
          .onVal = 1, .onText = "Ext", .offVal = 0, .offText = "Int", .labelBg = kPanel,
          .body = kFrame2, .lTop = lTop, .lLeft = lLeft, .lHeight = 15, .z = z, .tab = true};
}

constexpr CtrlDef button(int* id, const char* name, const char* label, int top, int left,
                         int width, int height, int color, int z) {
  // Command button: the label is the face text, and "__" marks its accelerator, so "__Test" gets
  // T.
  return {.id = id, .name = name, .kind = Kind::Button, .label = label, .top = top, .left = left,
          .height = height, .width = width, .cb = cbDev, .body = color, .z = z, .tab = true};
}

constexpr CtrlDef group(int* id, const char* name, int top, int height, int z) {
  // Group frame from left 3 to 438; no callback and no tab position.
  return {.id = id, .name = name, .kind = Kind::Frame, .top = top, .left = 3, .height = height,
          .width = 435, .frame = kFrame2, .z = z};
}

// Rows are created in this order, which is not the screen order. Each z from 0 to 53 appears once
// and sets the stacking instead. Tab positions follow row order among tab rows, so G1_TYP comes
// after AN_IFT. The frames span tops 3..114, 112..223 and 221..361 for generator 1, generator 2
// and analyzer. AN_TGN's label at left 9 lies left of its box at 105.
const CtrlDef kDevCtrls[] = {
    typ(&D_AN_TYP, "AN_TYP", "Analyzer", 245, 227, 30),
    pad(&D_AN_PAD, "AN_PAD", 281, 266, 32),
    {.id = &D_AN_TGN, .name = "AN_TGN", .kind = Kind::Check, .label = "Tracking Generator",
     .top = 334, .left = 105, .height = 13, .width = 13, .cb = cbDev, .def = 0,
     .labelBg = kClear, .lTop = 333, .lLeft = 9, .lHeight = 15, .z = 15, .tab = true},
    rst(&D_AN_RST, "AN_RST", 283, 289, 266, 280, 29),
    button(&D_AN_TST, "AN_TST", "__Test", 231, 93, 38, 33, 0xFF9966, 28),
    osc(&D_AN_OSC, "AN_OSC", 283, 232, 266, 223, 27),
    typ(&D_G2_TYP, "G2_TYP", "Generator2", 136, 118, 38),
    pad(&D_G2_PAD, "G2_PAD", 173, 158, 40),
    rst(&D_G2_RST, "G2_RST", 173, 291, 156, 282, 37),
    button(&D_G2_TST, "G2_TST", "__Test", 122, 93, 38, 33, 0xFF9966, 36),
    osc(&D_G2_OSC, "G2_OSC", 173, 234, 156, 225, 35),
    ring(&D_AN_IFT, "AN_IFT", "Interface", 281, 6, 90, 266, 7, 26),
    typ(&D_G1_TYP, "G1_TYP", "Generator1", 27, 9, 51),
    ipa(&D_AN_IPA, "AN_IPA", 281, 266, 25),
    pad(&D_G1_PAD, "G1_PAD", 64, 49, 53),
    rst(&D_G1_RST, "G1_RST", 64, 291, 47, 282, 49),
    button(&D_G1_TST, "G1_TST", "__Test", 13, 93, 38, 33, 0xFF9966, 48),
    osc(&D_G1_OSC, "G1_OSC", 64, 234, 47, 225, 43),
    ring(&D_G2_IFT, "G2_IFT", "Interface", 172, 6, 90, 157, 7, 34),
    ipa(&D_G2_IPA, "G2_IPA", 173, 158, 33),
    msg(&D_AN_MSG, "AN_MSG", 245, 230, 31),
    button(&D_AZERO, "AZERO", "Meter Zero", 329, 130, 63, 23, kGrey, 50),
    ring(&D_G1_IFT, "G1_IFT", "Interface", 63, 6, 90, 48, 7, 42),
    msg(&D_G2_MSG, "G2_MSG", 136, 121, 39),
    ipa(&D_G1_IPA, "G1_IPA", 64, 49, 41),
    ring(&D_G2_POR, "G2_POR", "RS232 Port", 173, 102, 110, 158, 102, 9, kPorItems, 0),
    ring(&D_G1_POR, "G1_POR", "RS232 Port", 63, 102, 110, 48, 102, 10, kPorItems, 0),
    ring(&D_AN_POR, "AN_POR", "RS232 Port", 281, 102, 110, 266, 102, 46, kPorItems, 0),
    ring(&D_G1_RFP, "G1_RFP", "RF Port", 63, 352, 80, 48, 353, 17),
    ring(&D_AN_RFP, "AN_RFP", "RF Port", 272, 352, 80, 275, 313, 16),
    ring(&D_G2_RFP, "G2_RFP", "RF Port", 171, 352, 80, 156, 353, 18),
    ring(&D_AN_FLO, "AN_FLO", "Handshake", 305, 69, 75, 307, 8, 3, kFloItems, 0),
    ring(&D_G2_FLO, "G2_FLO", "Handshake", 197, 69, 75, 199, 8, 5, kFloItems, 0),
    ring(&D_G1_FLO, "G1_FLO", "Handshake", 88, 69, 75, 90, 8, 7, kFloItems, 0),
    ring(&D_G1_BAU, "G1_BAU", "Baud", 88, 285, 58, 90, 256, 14, kBauItems, 7),
    ring(&D_AN_STP, "AN_STP", "Stop", 305, 177, 35, 307, 147, 0, kStpItems, 0),
    ring(&D_G2_STP, "G2_STP", "Stop", 197, 177, 35, 199, 147, 1, kStpItems, 0),
    ring(&D_G1_STP, "G1_STP", "Stop", 89, 177, 35, 91, 147, 2, kStpItems, 0),
    ring(&D_G1_PAR, "G1_PAR", "Parity", 88, 374, 58, 90, 344, 13, kParItems, 1),
    ring(&D_G2_BAU, "G2_BAU", "Baud", 197, 285, 58, 199, 256, 12, kBauItems, 7),
    ring(&D_G2_PAR, "G2_PAR", "Parity", 197, 374, 58, 199, 344, 11, kParItems, 1),
    ring(&D_AN_BAU, "AN_BAU", "Baud", 305, 285, 58, 307, 256, 45, kBauItems, 7),
    ring(&D_AN_PAR, "AN_PAR", "Parity", 305, 374, 58, 307, 344, 44, kParItems, 1),
    button(&D_OK, "OK", "__OK", 256, 470, 76, 25, kGrey, 47),
    msg(&D_G1_MSG, "G1_MSG", 27, 12, 52),
    group(&D_DECORATION, "DECORATION", 3, 111, 24),
    group(&D_DECORATION_3, "DECORATION_3", 221, 140, 22),
    group(&D_DECORATION_2, "DECORATION_2", 112, 111, 23),
    usn(&D_G1_USN, "G1_USN", 63, 48, 19),
    dat(&D_AN_DAT, "AN_DAT", 305, 307, 4),
    usn(&D_G2_USN, "G2_USN", 173, 158, 20),
    dat(&D_G2_DAT, "G2_DAT", 197, 199, 6),
    usn(&D_AN_USN, "AN_USN", 281, 266, 21),
    dat(&D_G1_DAT, "G1_DAT", 88, 90, 8),
};

}  // namespace
}  // namespace qsrc

// Order matters: controls must exist before their z and tab order are set. D_OK is filled only by
// buildControls, before setCloseCtrl. Scaling comes last, on the finished panel. Returns the panel
// handle or the first negative status.
int BuildD(int parent) {
  using namespace qsrc;
  const int panel = newPanel(parent, kDevPanel);
  if (panel < 0) return panel;
  int st = buildControls(panel, kDevCtrls);
  if (st < 0) return st;
  // Uses the ids stored through each row's id pointer, so it runs after every row has been built.
  st = orderControls(panel, kDevCtrls);
  if (st < 0) return st;
  // Closing the window acts like "OK".
  st = setCloseCtrl(panel, D_OK);
  if (st < 0) return st;
  // Scaled only once the panel holds every control and its order.
  st = scalePanel(panel, kDevPanel);
  if (st < 0) return st;
  return panel;
}
