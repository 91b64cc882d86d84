// Analyzer settings: sweep mode, display, reference level, attenuation, bandwidths,
// sweep time, centre frequency, span, IF bandwidth and detector.
#include "tqdevlib/analyzer.h"

#include <cmath>

#include "cmdtable.h"
#include "no_result.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/status.h"
#include "unended.h"
#include "visa/visa.h"

using namespace tq::cmd;
using visa::viPrintf;
using visa::viQueryf;

namespace {

visa::ViSession vs(int session) { return static_cast<visa::ViSession>(session); }
TqDrvHandle dh(int session) { return static_cast<TqDrvHandle>(session); }

// Type sets of the operations that are written out rather than tabled.
constexpr TypeSet kScpiAna = kScpiAnaTypes;                       // 31, 34, 38, 40, 44 to 58
constexpr TypeSet kCompactRcv{30, 35};
constexpr TypeSet kLegacyRcvReadBack{32, 33, 36, 37, 41, 42, 43};  // legacy receivers but 39
constexpr TypeSet kDetShortTypes{32, 36, 37, 42};                 // "A", "P", "Q"
constexpr TypeSet kDetLongTypes{33, 41, 43};                      // "A", "PEAK", "Q"

constexpr Codes kScpi = span(44, 58, {31, 34, 38, 40});
constexpr Codes kScpiNo58 = span(44, 57, {31, 34, 38, 40});

// Sweep: fmt continuous, alt single.
constexpr Table kSweep = table({
    {kScpi, W("INIT:CONT ON\n", "INIT:CONT OFF\n")},
    {{60}, W("SN\n", "SI\n")},
    {{61, 62}, kDrv},
});

constexpr Table kDispl = table({
    {kScpiNo58, W("SYST:DISP:UPD %s\n")},
});

constexpr Table kRefLv = table({
    {kScpiNo58, W("DISP:WIND1:TRAC:Y:RLEV %0.3lf\n")},
    {{58}, W("DISP:TRAC:Y:RLEV %0.3lf\n")},
    {{60}, W("RL %0.3lf\n")},
    {{30, 35}, W("LE:RE %lf\n")},
    {{61, 62}, kDrv},
});

// Bandwidths and sweep time. Write rows: fmt the value, alt the automatic setting
// for 0 (no alt: nothing is sent for 0). Own rows: sent for any value.
constexpr Table kRbw = table({
    {kScpi, W("BAND:RES %0.1lf\n", "BAND:RES:AUTO ON\n")},
    {{60}, W("RB %0.1lf\n", "BA\n")},
    {{30, 35}, W("B:R %lf\n")},
    {{59}, {Kind::Own, "CONF:GPRF:MEAS0:POW:FILT:BAND:BWID %lf", nullptr, nullptr}},
});

constexpr Table kVbw = table({
    {kScpi, W("BAND:VID %0.1lf\n", "BAND:VID:AUTO ON\n")},
    {{60}, W("VB %0.1lf\n", "VA\n")},
    {{30, 35}, W("B:V %lf\n")},
});

constexpr Table kSwt = table({
    {kScpi, W("SWE:TIME %lf\n", "SWE:TIME:AUTO ON\n")},
    {{60}, W("SW %lf\n", "AS\n")},
    {{30, 35}, W("SW:T %lf\n")},
    {{61, 62}, kDrv},
});

constexpr Table kGetSwt = table({
    {kScpi, Q("SWE:TIME?", "%lf")},  // no LF
    {{60}, Q("SW?", "%lf")},         // no LF
    {{61, 62}, kDrv},
});

constexpr Table kFrq = table({
    {kScpi, W("FREQ:CENT %0.1lf\n")},
    {{60}, W("CF %0.1lf\n")},
    {{30, 35}, W("F:C %0.1lf\n")},
    {{32, 33, 36, 37, 39, 41, 42, 43}, W("FR %0.1lfH\n")},
    {{61, 62}, kDrv},
    {{59}, W("CONF:GPRF:MEAS:RFS:FREQ %lf")},  // no LF
});

// Span: alt is the zero-span command where the type has one.
constexpr Table kSpn = table({
    {kScpi, W("FREQ:SPAN %0.1lf\n")},
    {{60}, W("SP %0.1lf\n")},
    {{30, 35}, W("SP %0.1lf\n", "SP Z\n")},
    {{61, 62}, kDrv},
});

// A bandwidth-like setting: value, automatic for 0, or nothing for 0. The table's
// formats go through writeUnended, which ends the row without a line feed where
// the line needs one.
int setBw(const Table& t, int session, int type, double v) {
  const Cmd& c = at(t, type);
  switch (c.kind) {
    case Kind::Write:
      if (v == 0.0) return c.alt ? tq::writeUnended(vs(session), c.alt) : 0;
      return tq::writeUnended(vs(session), c.fmt, v);
    case Kind::Own:
      return tq::writeUnended(vs(session), c.fmt, v);
    default:
      return 0;
  }
}

// Detector texts by position: average, peak, quasi-peak.
constexpr const char* kDetShort[3] = {"A", "P", "Q"};
constexpr const char* kDetLong[3] = {"A", "PEAK", "Q"};

}  // namespace

int tqAna_SetSweep(int session, int type, int continuous) {
  const Cmd& c = at(kSweep, type);
  switch (c.kind) {
    case Kind::Write:
      return viPrintf(vs(session), "%s", continuous ? c.fmt : c.alt);
    case Kind::Driver:
      return drvCall(pKaCSwp, dh(session), continuous ? 0 : 1, 0);
    default:
      return 0;
  }
}

int tqAna_SetDispl(int session, int type, int on) {
  const Cmd& c = at(kDispl, type);
  if (c.kind != Kind::Write) return 0;
  return viPrintf(vs(session), c.fmt, onOff(on));
}

int tqAna_SetRefLv(int session, int type, double dBm) {
  const Cmd& c = at(kRefLv, type);
  switch (c.kind) {
    case Kind::Write:
      return viPrintf(vs(session), c.fmt, dBm);
    case Kind::Driver:
      return drvCall(pKaRLev, dh(session), dBm);
    default:
      return 0;
  }
}

int tqAna_SetAtten(int session, int type, int& att, int& automatic) {
  const auto vi = vs(session);
  if (kScpiAna.has(type))
    return automatic ? viPrintf(vi, "INP:ATT:AUTO ON\n") : viPrintf(vi, "INP:ATT %d\n", att);
  if (type == 60)
    return automatic ? viPrintf(vi, "AA\n") : tq::writeUnended(vi, "AT %0.3lf", static_cast<double>(att));
  if (kLegacyRcvReadBack.has(type)) {
    if (automatic) return viPrintf(vi, "A:A ON\n");
    int st = viPrintf(vi, "A %d\n", att);
    if (st == 0) st = viQueryf(vi, "A?\n", "%d", &att);
    return st;
  }
  if (kCompactRcv.has(type)) return viPrintf(vi, "A %d\n", att);
  if (type == 59) return tq::writeUnended(vi, "CONF:GPRF:MEAS0:RFS:EATT %lf", static_cast<double>(att));
  return 0;
}

int tqAna_SetRbw(int session, int type, double Hz) { return setBw(kRbw, session, type, Hz); }
int tqAna_SetVbw(int session, int type, double Hz) { return setBw(kVbw, session, type, Hz); }

int tqAna_SetSwt(int session, int type, double s) {
  if (at(kSwt, type).kind == Kind::Driver) return drvCall(pKaCSwT, dh(session), s);
  return setBw(kSwt, session, type, s);
}

int tqAna_GetSwt(int session, int type, double& s) {
  const Cmd& c = at(kGetSwt, type);
  double got = s;
  int st = 0;
  switch (c.kind) {
    case Kind::Query:
      st = tq::queryUnended(vs(session), c.fmt, c.rd, &got);
      break;
    case Kind::Driver:
      st = drvCall(pKaGSwT, dh(session), &got);
      break;
    default:
      return 0;
  }
  if (st != 0) return st;
  if (tq::isNoResult(got)) return TQ_ERROR_NOT_FINITE;
  s = got;
  return 0;
}

int tqAna_SetFrq(int session, int type, double Hz) {
  const Cmd& c = at(kFrq, type);
  switch (c.kind) {
    case Kind::Write:
      return tq::writeUnended(vs(session), c.fmt, Hz);
    case Kind::Driver:
      return drvCall(pKaFreq, dh(session), 2, 0.0, Hz);
    default:
      return 0;
  }
}

int tqAna_SetSpn(int session, int type, double Hz) {
  const Cmd& c = at(kSpn, type);
  switch (c.kind) {
    case Kind::Write:
      if (Hz == 0.0 && c.alt) return viPrintf(vs(session), "%s", c.alt);
      return viPrintf(vs(session), c.fmt, Hz);
    case Kind::Driver:
      return drvCall(pKaFreq, dh(session), 1, Hz, 0.0);
    default:
      return 0;
  }
}

int tqAna_SetIfBw(int session, int type, int& Hz) {
  if (!kLegacyRcvReadBack.has(type)) return 0;
  const auto vi = vs(session);
  int st = viPrintf(vi, "B:I %dH\n", Hz);
  if (st == 0) st = viQueryf(vi, "B:I?\n", "%d", &Hz);
  return st;
}

int tqAna_SetDet(int session, int type, int detector) {
  const char* const* texts = nullptr;
  if (kDetShortTypes.has(type)) texts = kDetShort;
  else if (kDetLongTypes.has(type)) texts = kDetLong;
  else return 0;
  // The receiver panel offers 0, 1 and 2 only; another code must not index past
  // the table.
  if (detector < 0 || detector > 2) return visa::VI_ERROR_INV_PARAMETER;
  return viPrintf(vs(session), "DET %s\n", texts[detector]);
}
