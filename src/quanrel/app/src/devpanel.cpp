// Device panel update: the interface and RF port rings by device type, the
// address controls by type and interface, the analyzer's settings panels, and
// the display of the device panel with the settings panel of the analyzer type.
#include <initializer_list>
#include <span>

#include "app.h"
#include "quanrelsrc/ids.h"
#include "tqdevlib/devtypes.h"
#include "ui/ui.h"

namespace {

// One entry of an interface ring: the label shown and the interface code stored as the item's
// value.
struct IftItem {
  const char* label;
  int code;
};
constexpr IftItem kGpib0{"GPIB0", IFT_GPIB0};
constexpr IftItem kGpib1{"GPIB1", IFT_GPIB1};
constexpr IftItem kRs232{"RS232", IFT_RS232};
constexpr IftItem kTqib{"LAN (TQIB)", IFT_TQIB};
constexpr IftItem kVxi11{"LAN (VXI-11)", IFT_VXI11};
constexpr IftItem kUsb{"USB", IFT_USB};

// The interface lists offered per group of device types. A Forced row takes the code of its list's
// first item.
constexpr IftItem kGpibLan[] = {kGpib0, kGpib1, kTqib, kVxi11};
constexpr IftItem kGpibSerial[] = {kGpib0, kGpib1, kRs232};
constexpr IftItem kGpibOnly[] = {kGpib0, kGpib1};
constexpr IftItem kGpibSerialLan[] = {kGpib0, kGpib1, kRs232, kTqib, kVxi11};
constexpr IftItem kLanOnly[] = {kVxi11};
constexpr IftItem kUsbOnly[] = {kUsb};
constexpr IftItem kSerialOnly[] = {kRs232};

// What the ring does with the record's interface code.
enum class IftRule { Selected, Forced, Neither };

// Rows are searched in order, and the first whose type set holds the device type wins.
struct IftRow {
  TypeSet types;
  std::span<const IftItem> items;
  IftRule rule;
};

// Generator types listed nowhere here fall to kOtherIft, which offers GPIB0 and GPIB1 only.
// Example: type 7 gives GPIB0, GPIB1 and RS232, with the record's own code selected.
constexpr IftRow kGenIft[] = {
    {TypeSet{2, 3, 4, 5, 6, 8, 21, 22, 24, 25, 27}, kGpibLan, IftRule::Selected},
    {TypeSet{DEV_KG28}, kUsbOnly, IftRule::Forced},
    {TypeSet{7, 15, 18}, kGpibSerial, IftRule::Selected},
};
// Type 58 uses the Neither rule: the ring gets its single VXI-11 item, but neither the ring value
// nor the record's Ift is set from the row.
constexpr IftRow kAnaIft[] = {
    {TypeSet{34, 38, 40, 44, 46, 50} | TypeSet::range(52, 57) | TypeSet{59, 63}, kGpibLan,
     IftRule::Selected},
    {TypeSet{51}, kGpibSerialLan, IftRule::Selected},
    {TypeSet{58}, kLanOnly, IftRule::Neither},
    {TypeSet{DEV_KA61, DEV_KA62, DEV_KM64}, kUsbOnly, IftRule::Forced},
    {TypeSet{DEV_KM68}, kSerialOnly, IftRule::Forced},
};
constexpr IftRow kOtherIft{TypeSet{}, kGpibOnly, IftRule::Selected};

// Role 3 searches the analyzer rows and every other role the generator rows. The result refers to
// static tables, so it stays valid after the call.
const IftRow& iftRow(int role, int typ) {
  const std::span<const IftRow> rows = role == 3 ? std::span<const IftRow>(kAnaIft)
                                                 : std::span<const IftRow>(kGenIft);
  for (const IftRow& r : rows)
    if (r.types.has(typ)) return r;
  return kOtherIft;
}

// RF connectors of the radio communication testers, by role and type.
constexpr const char* kKt1Ports[] = {"RF1", "RF2", "RF3"};
constexpr const char* kKt2GenPorts[] = {"RF1 COM", "RF1 OUT", "RF2 COM", "RF3 COM", "RF3 OUT", "RF4 COM"};
constexpr const char* kKt2AnaPorts[] = {"RF1 COM", "RF2 COM", "RF3 COM", "RF4 COM"};

// Port lists exist only for DEV_KT2A as analyzer and DEV_KT1 or DEV_KT2G as generator. For any
// other type the span is empty, and UpdDevPnl then leaves the port ring as it is.
std::span<const char* const> rfPorts(int role, int typ) {
  if (role == 3) return typ == DEV_KT2A ? std::span<const char* const>(kKt2AnaPorts)
                                        : std::span<const char* const>();
  if (typ == DEV_KT1) return kKt1Ports;
  if (typ == DEV_KT2G) return kKt2GenPorts;
  return {};
}

// A control id of 0 marks a control the role does not have (Tgn and Zero for the generators), so
// nothing is changed for it.
void show(int panel, int control, bool on) {
  if (control > 0) SetCtrlAttribute(panel, control, ATTR_VISIBLE, on ? 1 : 0);
}

// The settings records into the five analyzer settings panels.
void writeSettingsPanels() {
  // KR_ATT is dimmed while automatic attenuation is on, the same rule cbKrx applies when KR_ATA is
  // committed.
  SetCtrlAttribute(hKrx, KR_ATT, ATTR_DIMMED, kr.Ata != 0 ? 1 : 0);
  SetCtrlVal(hKrx, KR_ATA, kr.Ata);
  SetCtrlVal(hKrx, KR_ATT, kr.Att);
  SetCtrlVal(hKrx, KR_DET, kr.Det);
  SetCtrlVal(hKrx, KR_IBW, kr.Ibw);
  SetCtrlVal(hKrx, KR_UNI, kr.Uni);

  SetCtrlVal(hKax, KA_RBW, ka.Rbw);
  SetCtrlVal(hKax, KA_VBW, ka.Vbw);
  SetCtrlVal(hKax, KA_RLV, ka.Rlv);
  SetCtrlVal(hKax, KA_SWT, ka.Swt);
  SetCtrlVal(hKax, KA_FST, ka.Fst);

  // The hKyi panel shows the same ka fields as hKax, so both always display one set of values.
  SetCtrlVal(hKyi, KY_RBW, ka.Rbw);
  SetCtrlVal(hKyi, KY_VBW, ka.Vbw);
  SetCtrlVal(hKyi, KY_RLV, ka.Rlv);

  // The USB analyzer's bandwidths are kept as ring positions.
  SetCtrlIndex(hKa61, KA61_RBW, ka.RbwI);
  // These are written with SetCtrlIndex because cbKa61 reads them back with GetCtrlIndex as ring
  // positions.
  SetCtrlIndex(hKa61, KA61_VBW, ka.VbwI);
  SetCtrlVal(hKa61, KA61_RLV, ka.Rlv);

  SetCtrlVal(hKm, DKM_TYP, an.Pid);
  SetCtrlVal(hKm, DKM_RES, an.Res);
}

// Analyzer types and the settings panel each shows.
enum class SubPnl { None, Ky, Kr, Ka, Ka61, Dkm };
// subPanel tests these sets in order, so a type held by more than one set gets the first set's
// panel.
constexpr TypeSet kKyTypes{30, 35};
constexpr TypeSet kKrTypes{32, 33, 37, 43};
constexpr TypeSet kKaTypes = TypeSet{31, 38, 40} | TypeSet::range(44, 47) | TypeSet::range(49, 56) | TypeSet{60};
// In OpnDevPnl, analyzers outside this set get KA_FST dimmed and ka.Fst forced to 1.
constexpr TypeSet kKaFastSlowTypes{44, 50, 54};  // the only ones that offer RMS reading

SubPnl subPanel(int typ) {
  if (kKyTypes.has(typ)) return SubPnl::Ky;
  if (kKrTypes.has(typ)) return SubPnl::Kr;
  if (kKaTypes.has(typ)) return SubPnl::Ka;
  if (kUsbAnaTypes.has(typ)) return SubPnl::Ka61;
  if (typ == DEV_KM64) return SubPnl::Dkm;
  return SubPnl::None;
}

}  // namespace

// Returns the addresses of the global records g1, g2 and an, so callers change the shared records
// themselves.
DevRec* DevRecOf(int role) {
  switch (role) {
    case 1: return &g1;
    case 2: return &g2;
    case 3: return &an;
    default: return nullptr;
  }
}

// Returns false and leaves *c untouched for any role other than 1 to 3. Callers must therefore
// zero-initialize c before the call.
bool DevCtlOf(int role, DevCtl* c) {
  switch (role) {
    case 1:
      *c = {D_G1_TYP, D_G1_IFT, D_G1_RFP, D_G1_PAD, D_G1_IPA, D_G1_USN, D_G1_POR, D_G1_BAU, D_G1_PAR,
            D_G1_STP, D_G1_DAT, D_G1_FLO, D_G1_RST, D_G1_OSC, D_G1_TST, D_G1_MSG, 0, 0};
      return true;
    case 2:
      *c = {D_G2_TYP, D_G2_IFT, D_G2_RFP, D_G2_PAD, D_G2_IPA, D_G2_USN, D_G2_POR, D_G2_BAU, D_G2_PAR,
            D_G2_STP, D_G2_DAT, D_G2_FLO, D_G2_RST, D_G2_OSC, D_G2_TST, D_G2_MSG, 0, 0};
      return true;
    case 3:
      *c = {D_AN_TYP, D_AN_IFT, D_AN_RFP, D_AN_PAD, D_AN_IPA, D_AN_USN, D_AN_POR, D_AN_BAU, D_AN_PAR,
            D_AN_STP, D_AN_DAT, D_AN_FLO, D_AN_RST, D_AN_OSC, D_AN_TST, D_AN_MSG, D_AN_TGN, D_AZERO};
      return true;
    default: return false;
  }
}

// Order matters here: the interface ring first, then the port ring, then the generator-2
// fall-back, then the address controls, which read the interface just decided. Any role other than
// 1 to 3 returns at once.
void UpdDevPnl(int role) {
  DevRec* rec = DevRecOf(role);
  DevCtl c{};
  if (rec == nullptr || !DevCtlOf(role, &c)) return;

  const IftRow& row = iftRow(role, rec->Typ);
  // The ring is emptied before it is refilled, so no item of the previous type stays in it.
  DeleteListItem(hDev, c.Ift, 0, -1);
  for (const IftItem& it : row.items) InsertListItem(hDev, c.Ift, -1, it.label, it.code);
  switch (row.rule) {
    // Example: DEV_KG28 always ends with rec->Ift = IFT_USB, whatever interface the record held
    // before.
    case IftRule::Forced: rec->Ift = row.items.front().code; break;
    case IftRule::Selected: SetCtrlVal(hDev, c.Ift, rec->Ift); break;
    case IftRule::Neither: break;
  }

  const std::span<const char* const> ports = rfPorts(role, rec->Typ);
  if (!ports.empty()) {
    DeleteListItem(hDev, c.Rfp, 0, -1);
    // The item values are positions 0, 1, 2 and so on, so rec->Rfp is an index into the port list.
    // For example, DEV_KT2G's "RF3 OUT" is 4.
    int v = 0;
    for (const char* p : ports) InsertListItem(hDev, c.Rfp, -1, p, v++);
    SetCtrlVal(hDev, c.Rfp, rec->Rfp);
  }

  // Without generator 2 the LO stays at 0 MHz and the IF follows the RF.
  if (role == 2 && g2.Typ == DEV_NONE) {
    // This runs only when role 2 is being updated. Updating role 1 or 3 leaves g2's limits and sw
    // unchanged.
    g2.FMin = 0.0;
    g2.FMax = 0.0;
    sw.FixedLO = 1;
    sw.FixedIF = 0;
  }

  // The record is passed by value after the forced interface above, so the address controls follow
  // the new Ift.
  UpdAdrCtl(role, *rec, hDev);
  if (role == 3) writeSettingsPanels();
}

void UpdAdrCtl(int role, DevRec dev) { UpdAdrCtl(role, dev, hDev); }

// Visibility is set first, then every value is written, hidden controls included, so a control
// shows the record's value when it reappears. The analyzer is never counted as absent.
void UpdAdrCtl(int role, DevRec rec, int panel) {
  DevCtl c{};
  if (!DevCtlOf(role, &c)) return;
  const bool ana = role == 3;
  const bool absent = (role == 1 && rec.Typ == DEV_NONE) ||
                      (role == 2 && (rec.Typ == DEV_NONE || rec.Typ == DEV_EXTERNAL));
  const bool present = !absent;
  const bool lan = rec.Ift == IFT_TQIB || rec.Ift == IFT_VXI11;
  const bool gpib = rec.Ift == IFT_GPIB0 || rec.Ift == IFT_GPIB1;
  const bool usb = rec.Ift == IFT_USB;
  // RS232 address controls appear only for the analyzer and for generator types 7, 15 and 18, the
  // same generator types to which kGenIft offers RS232.
  const bool serial = rec.Ift == IFT_RS232 &&
                      (ana || rec.Typ == 7 || rec.Typ == 15 || rec.Typ == 18);
  const bool meter = ana && kPowerMeterTypes.has(rec.Typ);

  show(panel, c.Ipa, present && lan);
  show(panel, c.Pad, present && gpib);
  show(panel, c.Usn, present && usb);
  for (int s : {c.Por, c.Bau, c.Par, c.Stp, c.Dat, c.Flo}) show(panel, s, serial);
  for (int s : {c.Ift, c.Tst, c.Msg, c.Rst}) show(panel, s, present);
  show(panel, c.Osc, present && !meter);
  if (ana) show(panel, c.Zero, meter);

  SetCtrlVal(panel, c.Typ, rec.Typ);
  SetCtrlVal(panel, c.Por, rec.Por);
  SetCtrlVal(panel, c.Bau, rec.Bau);
  SetCtrlVal(panel, c.Par, rec.Par);
  SetCtrlVal(panel, c.Stp, rec.Stp);
  SetCtrlVal(panel, c.Dat, rec.Dat);
  SetCtrlVal(panel, c.Flo, rec.Flo);
  SetCtrlVal(panel, c.Pad, rec.Pad);
  SetCtrlVal(panel, c.Ipa, rec.Ipa.c_str());
  SetCtrlVal(panel, c.Usn, rec.Usn.c_str());
  SetCtrlVal(panel, c.Rst, rec.Rst);
  SetCtrlVal(panel, c.Osc, rec.Osc);
  if (ana) SetCtrlVal(panel, c.Tgn, rec.Tgn);

  // Port-ring visibility uses the same types as rfPorts.
  const bool rfp = ana ? rec.Typ == DEV_KT2A : (rec.Typ == DEV_KT1 || rec.Typ == DEV_KT2G);
  show(panel, c.Rfp, rfp);
}

// All five settings panels are hidden first, so at most the one matching the current analyzer type
// is shown.
void OpnDevPnl() {
  for (int p : {hKrx, hKax, hKa61, hKm, hKyi}) HidePanel(p);
  DisplayPanel(hDev);
  switch (subPanel(an.Typ)) {
    case SubPnl::Ky: DisplayPanel(hKyi); break;
    case SubPnl::Kr: DisplayPanel(hKrx); break;
    case SubPnl::Ka:
      // Only some analyzers can read the RMS result; the others read fast.
      if (kKaFastSlowTypes.has(an.Typ)) {
        SetCtrlAttribute(hKax, KA_FST, ATTR_DIMMED, 0);
      } else {
        SetCtrlAttribute(hKax, KA_FST, ATTR_DIMMED, 1);
        // Forcing ka.Fst to 1 matters because Meas copies ka.Fst into the run's reading mode.
        ka.Fst = 1;
        SetCtrlVal(hKax, KA_FST, ka.Fst);  // the dimmed switch shows what is used
      }
      DisplayPanel(hKax);
      break;
    case SubPnl::Ka61: DisplayPanel(hKa61); break;
    case SubPnl::Dkm: DisplayPanel(hKm); break;
    case SubPnl::None: break;
  }
}
