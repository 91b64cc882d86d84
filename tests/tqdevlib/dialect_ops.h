// The operation of one row of dialect_bytes_rows.h, called with the row's type and
// value on a session, shared by the recording and the simulator runs.
#pragma once

#include "dialect_bytes_rows.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"

namespace dialect {

// The 35 names are looked up by the Op's number, so the list follows Op's order from GenRfOn to
// MtrZero.
inline const char* opName(Op op) {
  static const char* const names[] = {
      "GenRfOn",    "GenSetLvl",  "GenGetLvl", "GenSetFrq", "GenGetFrq", "GenChkLvl", "GenChkFrq", "GenIQMod",
      "GenIFIOn",   "GenAtten",   "GenUCorSta", "GenUCorDel", "GenUCorSet", "AnaSweep", "AnaDispl",  "AnaRefLv",
      "AnaAtten",   "AnaRbw",     "AnaVbw",    "AnaSwt",    "AnaGetSwt", "AnaFrq",    "AnaSpn",    "AnaIfBw",
      "AnaDet",     "AnaCbwSpc",  "AnaAcpRel", "AnaGetNpr", "AnaAcpCfg", "DevExtOsc", "DevLocal",  "DevInit",
      "AnaFreCfg",  "AnaPower",   "MtrZero"};
  return names[static_cast<int>(op)];
}

// Runs one row's operation on session ses; returns its status.
inline int run(const Row& r, int ses) {
  const int t = r.type;
  const double v = r.value;
  // Any non-zero row value means on, for the operations that take a switch.
  const int on = v != 0.0 ? 1 : 0;
  // These receive the query results, which are discarded: run reports only the status.
  double d = 0.0, d2 = 0.0, d3 = 0.0;
  switch (r.op) {
    case Op::GenRfOn: return tqGen_SetRfOn(ses, t, on);
    case Op::GenSetLvl: return tqGen_SetRfLvl(ses, t, v);
    case Op::GenGetLvl: return tqGen_GetRfLvl(ses, t, d);
    case Op::GenSetFrq: return tqGen_SetRfFrq(ses, t, v);
    case Op::GenGetFrq: return tqGen_GetRfFrq(ses, t, d);
    case Op::GenChkLvl: tqGen_ChkLvl(ses, t, v); return 0;  // its result is the read-back's
    case Op::GenChkFrq: tqGen_ChkFrq(ses, t, v); return 0;
    case Op::GenIQMod: return tqGen_SetIQMod(ses, t, on);
    case Op::GenIFIOn: return tqGen_SetIFIOn(ses, t, on);
    case Op::GenAtten: return tqGen_SetAtten(ses, t, v);
    case Op::GenUCorSta: return tqGen_UCorSta(ses, t, on);
    case Op::GenUCorDel: return tqGen_UCorDel(ses, t);
    case Op::GenUCorSet: {
      // Two correction points, passed with a count of 2.
      const double mhz[] = {1.5, 2.25}, loss[] = {3.0, 4.25};
      return tqGen_UCorSet(ses, t, mhz, loss, 2);
    }
    case Op::AnaSweep: return tqAna_SetSweep(ses, t, on);
    case Op::AnaDispl: return tqAna_SetDispl(ses, t, on);
    case Op::AnaRefLv: return tqAna_SetRefLv(ses, t, v);
    case Op::AnaAtten: {
      // The attenuation is always 10. Only the automatic flag follows the row value.
      int att = 10, automatic = on;
      return tqAna_SetAtten(ses, t, att, automatic);
    }
    case Op::AnaRbw: return tqAna_SetRbw(ses, t, v);
    case Op::AnaVbw: return tqAna_SetVbw(ses, t, v);
    case Op::AnaSwt: return tqAna_SetSwt(ses, t, v);
    case Op::AnaGetSwt: return tqAna_GetSwt(ses, t, d);
    case Op::AnaFrq: return tqAna_SetFrq(ses, t, v);
    case Op::AnaSpn: return tqAna_SetSpn(ses, t, v);
    case Op::AnaIfBw: {
      int hz = static_cast<int>(v);
      return tqAna_SetIfBw(ses, t, hz);
    }
    case Op::AnaDet: return tqAna_SetDet(ses, t, static_cast<int>(v));
    // The two bandwidth figures are fixed, so rows of this operation vary only in type.
    case Op::AnaCbwSpc: return tqAna_SetCbwSpc(ses, t, 3.84e6, 5e6);
    case Op::AnaAcpRel: return tqAna_SetAcpRel(ses, t, on);
    case Op::AnaGetNpr: return tqAna_GetNpr(ses, t, d, d2, d3);
    case Op::AnaAcpCfg: {
      // These operations take a whole record, so one is built from the row's type and session plus
      // a fixed resource name.
      DevRec dev;
      dev.Typ = t;
      dev.Ses = ses;
      dev.Rlv = -5.0;
      dev.Rsc = "GPIB0::7::INSTR";
      return tqAna_SetAcpCfg(dev);
    }
    case Op::DevExtOsc: return tqDev_ExtOsc(ses, t, on);
    case Op::DevLocal: {
      DevRec dev;
      dev.Typ = t;
      dev.Ses = ses;
      dev.Rsc = "TCPIP::10.0.0.5::INSTR";
      return tqDev_Local(dev);
    }
    // There is no session here: the record asks for an opening at GPIB0 address 7, with Rst and
    // Tst set.
    case Op::DevInit: {
      DevRec dev;
      dev.Typ = t;
      dev.Ift = IFT_GPIB0;
      dev.Pad = 7;
      dev.Rst = 1;
      dev.Tst = 1;
      return tqDev_Init(dev);
    }
    case Op::AnaFreCfg: {
      // A value of 1.0 picks the first settings set; any other value picks the second. Each field
      // differs between the two sets, so each row exercises one branch.
      const bool first = v == 1.0;
      DevRec an;
      an.Typ = t;
      an.Ses = ses;
      an.Tgn = first ? 0 : 1;
      an.Pid = first ? 12 : 22;
      an.Res = 1;
      KaSet ka;
      ka.Rlv = first ? -5.0 : 2.5;
      ka.Rbw = first ? 0.0 : 1000.0;
      ka.Vbw = first ? 3000.0 : 0.0;
      ka.Swt = first ? 0.05 : 0.0;
      ka.Fst = first ? 1 : 0;
      KrSet kr;
      kr.Att = first ? 10 : 20;
      kr.Ata = first ? 0 : 1;
      kr.Ibw = first ? 9000 : 200;
      kr.Det = first ? 1 : 2;
      kr.Uni = first ? 1 : 0;
      return tqAna_SetFreCfg(an, ka, kr);
    }
    case Op::AnaPower: {
      const int c = static_cast<int>(v);
      // Value 1 sets the sixth argument to 1. Value 3 sets the last argument to 0. Any other value
      // passes 0 and 1.
      return tqAna_GetPower(ses, t, 1234567.89, d, 0.01, c == 1 ? 1 : 0, 0.01, c == 3 ? 0 : 1);
    }
    case Op::MtrZero: return tqMtr_SetZero(ses, t);
  }
  // Reached only for an Op that none of the cases above lists.
  return 0;
}

}  // namespace dialect
