// Device panel and instrument settings panel callbacks: device types with the
// driver-library check, connection settings, Test with the identification,
// meter zeroing, and the analyzer's settings records.
#include <cstdint>
#include <string>

#include "app.h"
#include "quanrel/sweepplan.h"
#include "quanrelsrc/ids.h"
#include "tqdevlib/devcfg.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "ui/ui.h"

namespace {

constexpr const char* kDrvErrTitle = "Device Driver Error";
constexpr const char* kInitErrText =
    "Initialization error. Check your connections and make sure you have the right GPIB address.";

// The USB types whose driver library must be loaded before they can be chosen.
const char* missingDriver(int role, int typ) {
  if (role != 3) {
    if (typ == DEV_KG28 && hKg == 0) return "Please install KG28 device driver.";
    return nullptr;
  }
  if ((typ == DEV_KA61 || typ == DEV_KA62) && hKa == 0) return "Please install KA61 device driver.";
  if (typ == DEV_KM64 && hKms == 0) return "Please install KM64-x device driver.";
  return nullptr;
}

// A new device type for a role. An open session of the old type is closed
// before it is dropped, so that no instrument stays held.
void typeChange(int panel, int role, DevRec& rec, const DevCtl& c) {
  int v = rec.Typ;
  GetCtrlVal(panel, c.Typ, &v);
  if (MeasActFlg != 0) {
    // The running measurement uses this role's session: keep it, and change
    // nothing else either (the tracking generator stays the source).
    if (v != rec.Typ) RefuseDuringMeas("Select Devices");
    SetCtrlVal(panel, c.Typ, rec.Typ);
    return;
  }
  SetCtrlVal(panel, c.Msg, "");
  if (const char* msg = missingDriver(role, v); msg != nullptr) {
    MessagePopup(kDrvErrTitle, msg);
    SetCtrlVal(panel, c.Typ, rec.Typ);
  } else {
    if (rec.Ses != 0) tqDev_Close(rec);
    rec.Ses = 0;
    rec.Typ = v;
  }
  switch (role) {
    case 1:
      UpdDevPnl(1);
      an.Tgn = 0;  // generator 1 is the source again
      UpdDevPnl(3);
      break;
    case 2: UpdDevPnl(2); break;
    default:
      UpdDevPnl(3);
      OpnDevPnl();
      break;
  }
}

// Test: open the role's instrument anew, read and show its identification.
int testDevice(int panel, int role, DevRec& rec, const DevCtl& c) {
  SetCtrlVal(panel, c.Msg, "");
  if (role != 1) {
    GetCtrlVal(panel, c.Typ, &rec.Typ);
    GetCtrlVal(panel, c.Pad, &rec.Pad);
  }
  rec.Tst = 1;
  const int status = tqDev_Init(rec);
  if (role == 3) {
    if (status < 0) {  // a warning still opened the analyzer
      ErrMsgPop(status, "Analyzer/Power Meter", "Initialization Error.");
      return -1;
    }
  } else if (status != 0) {
    ErrHandler(role == 1 ? CFG_G1_INIT : CFG_G2_INIT);
    return -1;
  }
  // The identification as one line: the reply's terminator is not shown.
  std::string id = rec.Msg.str();
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  SetCtrlVal(panel, c.Msg, id);
  tqDev_ExtOsc(rec.Ses, rec.Typ, rec.Osc);
  tqDev_Local(rec);
  return 0;
}

// Meter Zero: every device opened anew, the generators' RF off, the meter zeroed.
int meterZero() {
  SetCtrlVal(hMsg, MS_TXT, "Wait for meter zeroing");
  DisplayPanel(hMsg);
  const bool withG2 = g2.Typ != DEV_NONE;
  auto fail = [](int status, const char* title) {
    HidePanel(hMsg);
    if (title != nullptr) ErrMsgPop(status, title, kInitErrText);
    return -1;
  };
  int st = 0;
  g1.Tst = 0;
  if ((st = tqDev_Init(g1)) != 0) return fail(st, "Generator1 (RF) Error");
  if (withG2) {
    g2.Tst = 0;
    if ((st = tqDev_Init(g2)) != 0) return fail(st, "Generator2 (LO) Error");
  }
  an.Tst = 0;
  if ((st = tqDev_Init(an)) != 0) return fail(st, "Power Meter Error");
  if (tqGen_SetRfOn(g1.Ses, g1.Typ, 0) != 0) return fail(0, nullptr);
  if (withG2 && tqGen_SetRfOn(g2.Ses, g2.Typ, 0) != 0) return fail(0, nullptr);
  if (tqMtr_SetZero(an.Ses, an.Typ) != 0) return fail(0, nullptr);
  HidePanel(hMsg);
  tqDev_Local(an);
  return 0;
}

// A committed control of one role's group; returns -1 when a Test fails.
int roleCommit(int panel, int control, int role) {
  DevRec& rec = *DevRecOf(role);
  DevCtl c{};
  DevCtlOf(role, &c);
  std::string text;
  if (control == c.Typ) {
    typeChange(panel, role, rec, c);
  } else if (control == c.Ift) {
    GetCtrlVal(panel, control, &rec.Ift);
    UpdAdrCtl(role, rec, panel);
  } else if (control == c.Pad) {
    GetCtrlVal(panel, control, &rec.Pad);
  } else if (control == c.Ipa) {
    GetCtrlVal(panel, control, &text);
    rec.Ipa = text;  // the record keeps at most its 49 characters
  } else if (control == c.Usn) {
    GetCtrlVal(panel, control, &text);
    rec.Usn = text;
  } else if (control == c.Por) {
    GetCtrlVal(panel, control, &rec.Por);
  } else if (control == c.Bau) {
    GetCtrlVal(panel, control, &rec.Bau);
  } else if (control == c.Par) {
    GetCtrlVal(panel, control, &rec.Par);
  } else if (control == c.Stp) {
    GetCtrlVal(panel, control, &rec.Stp);
  } else if (control == c.Dat) {
    GetCtrlVal(panel, control, &rec.Dat);
  } else if (control == c.Flo) {
    GetCtrlVal(panel, control, &rec.Flo);
  } else if (control == c.Rst) {
    GetCtrlVal(panel, control, &rec.Rst);
  } else if (control == c.Osc) {
    GetCtrlVal(panel, control, &rec.Osc);
  } else if (control == c.Rfp) {
    GetCtrlVal(panel, control, &rec.Rfp);
  } else if (control == c.Tst) {
    if (MeasActFlg != 0) {  // opening anew would break the running measurement
      RefuseDuringMeas("Select Devices");
      return 0;
    }
    return testDevice(panel, role, rec, c);
  } else if (control == c.Tgn && c.Tgn > 0) {
    if (MeasActFlg != 0) {  // the running measurement keeps its source
      RefuseDuringMeas("Select Devices");
      SetCtrlVal(panel, control, rec.Tgn);
      return 0;
    }
    GetCtrlVal(panel, control, &rec.Tgn);
    if (rec.Tgn != 0) {
      // The tracking generator is the source: generator 1 becomes "None",
      // and its open session is closed first, as on any type change.
      if (g1.Ses != 0) tqDev_Close(g1);
      g1.Ses = 0;
      g1.Typ = DEV_NONE;
      UpdDevPnl(1);
    }
  } else if (control == c.Zero && c.Zero > 0) {
    if (RefuseDuringMeas("Select Devices") != 0) return 0;
    return meterZero();
  }
  return 0;
}

bool isRoleControl(int control, const DevCtl& c) {
  for (int id : {c.Typ, c.Ift, c.Rfp, c.Pad, c.Ipa, c.Usn, c.Por, c.Bau, c.Par, c.Stp, c.Dat,
                 c.Flo, c.Rst, c.Osc, c.Tst, c.Msg, c.Tgn, c.Zero})
    if (id > 0 && id == control) return true;
  return false;
}

}  // namespace

int cbDev(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == D_OK) {
    for (int p : {hDev, hKrx, hKax, hKa61, hKyi, hKm}) HidePanel(p);
  } else {
    for (int role = 1; role <= 3; ++role) {
      DevCtl c{};
      DevCtlOf(role, &c);
      if (!isRoleControl(control, c)) continue;
      if (roleCommit(panel, control, role) != 0) return -1;
      break;
    }
  }
  ClcSwpPar();
  UpdSwpPnl();
  return 0;
}

int cbKrx(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == KR_ATT) {
    GetCtrlVal(panel, control, &kr.Att);
  } else if (control == KR_DET) {
    GetCtrlVal(panel, control, &kr.Det);
  } else if (control == KR_ATA) {
    GetCtrlVal(panel, control, &kr.Ata);
    SetCtrlAttribute(panel, KR_ATT, ATTR_DIMMED, kr.Ata != 0 ? 1 : 0);
  } else if (control == KR_IBW) {
    GetCtrlVal(panel, control, &kr.Ibw);
  } else if (control == KR_UNI) {
    GetCtrlVal(panel, control, &kr.Uni);
  }
  UpdGrfPnl();  // the graph's level unit follows kr.Uni
  return 0;
}

int cbKax(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == KA_RLV) GetCtrlVal(panel, control, &ka.Rlv);
  else if (control == KA_RBW) GetCtrlVal(panel, control, &ka.Rbw);
  else if (control == KA_SWT) GetCtrlVal(panel, control, &ka.Swt);
  else if (control == KA_VBW) GetCtrlVal(panel, control, &ka.Vbw);
  else if (control == KA_FST) GetCtrlVal(panel, control, &ka.Fst);
  return 0;
}

int cbKa61(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The bandwidths are kept as ring positions, not item values.
  if (control == KA61_RLV) GetCtrlVal(panel, control, &ka.Rlv);
  else if (control == KA61_RBW) GetCtrlIndex(panel, control, &ka.RbwI);
  else if (control == KA61_VBW) GetCtrlIndex(panel, control, &ka.VbwI);
  return 0;
}

int cbKyi(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == KY_RBW) GetCtrlVal(panel, control, &ka.Rbw);
  else if (control == KY_RLV) GetCtrlVal(panel, control, &ka.Rlv);
  else if (control == KY_VBW) GetCtrlVal(panel, control, &ka.Vbw);
  return 0;
}

int cbKm(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == DKM_TYP) GetCtrlVal(panel, control, &an.Pid);
  else if (control == DKM_RES) GetCtrlVal(panel, control, &an.Res);
  return 0;
}

int ErrMsgPop(int status, const char* title, const char* message) {
  // Every bit of "library not found" set: the VISA library itself is missing.
  constexpr std::uint32_t kLibNotFound = 0xBFFF009Eu;
  if ((static_cast<std::uint32_t>(status) & kLibNotFound) == kLibNotFound)
    return MessagePopup("VISA Error", "VISA not installed correctly.");
  return MessagePopup(title, message);
}
