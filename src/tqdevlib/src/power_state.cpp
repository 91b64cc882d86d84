// The analyzer's fixed-frequency power-measurement state, set once per measurement.
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/power.h"
#include "visa/visa.h"

using visa::ViSession;
using visa::viPrintf;

namespace {

// Puts an analyzer, receiver or power meter into the state used for fixed-frequency power
// readings, chosen by the record's type. tqAna_SetFreCfg tests the type sets in turn and hands the
// record, with its KaSet or KrSet, to one set-up routine. Each routine chains its checked
// commands, so a failing status skips the later checked steps and is returned. Commands marked as
// ignored are sent whatever happened before and never change the returned status. dh turns the
// session number into the driver handle used by the KA and KM driver calls.
TqDrvHandle dh(int session) { return static_cast<TqDrvHandle>(session); }

// Analyzers and receivers that take the SCPI-style set-up (KA60 in its own words).
constexpr TypeSet kSanTypes = TypeSet{30, 31, 34, 35, 38, 40, 60} | TypeSet::range(44, 58);
constexpr TypeSet kInstSanTypes{31, 34, 38, 40, 45, 54, 58};  // need "INST SAN" first
constexpr TypeSet kSlowGainTypes{40, 44, 50};                 // input gain and sample detector when slow
constexpr TypeSet kLegacyRcv = kLegacyRcvTypes;               // 32, 33, 36, 37, 39, 41, 42, 43
// Power sensor models that range by themselves: KM64-G, KM64-K, KM64-N, KM64-L.
constexpr TypeSet kKm64NoAutoRange{22, 25, 35, 112};

int analyzer(const DevRec& an, const KaSet& ka) {
  const int ses = an.Ses, typ = an.Typ;
  const auto vi = static_cast<ViSession>(ses);
  if (kInstSanTypes.has(typ)) viPrintf(vi, "INST SAN;*OPC?\n");  // reply not read
  if (an.Tgn) viPrintf(vi, typ == 46 ? "INST NAN\n" : "INST NET\n");
  int st = 0;
  // Type 60 sets its unit with AUNITS; every other type selects the RMS detector and dBm.
  // Reference level, zero span, RBW, VBW and sweep time then follow only while each step returns
  // 0.
  if (typ == 60) {
    st = viPrintf(vi, "AUNITS DBM\n");
  } else {
    st = viPrintf(vi, "DET RMS\n");
    if (st == 0) st = viPrintf(vi, "UNIT:POW DBM\n");
  }
  if (st == 0) st = tqAna_SetRefLv(ses, typ, ka.Rlv);
  if (st == 0) st = tqAna_SetSpn(ses, typ, 0.0);
  if (st == 0) st = tqAna_SetRbw(ses, typ, ka.Rbw);
  if (st == 0) st = tqAna_SetVbw(ses, typ, ka.Vbw);
  if (st == 0) st = tqAna_SetSwt(ses, typ, ka.Swt);
  // Only when ka.Fst is 0; sent even after a failed step, and their results never reach the
  // returned status.
  if (kSlowGainTypes.has(typ) && ka.Fst == 0) {  // whatever the status
    viPrintf(vi, "INP:GAIN:STAT ON\n");
    viPrintf(vi, "DET SAMP\n");
  }
  return st;
}

int usbAnalyzer(const DevRec& an, const KaSet& ka) {
  const auto h = dh(an.Ses);
  int st = drvCall(pKaRLev, h, ka.Rlv);
  if (st == 0) st = drvCall(pKaFreq, h, 1, 0.0, 0.0);  // zero span
  if (st != 0) return st;
  drvCall(pKaCSwT, h, 0.0);              // ignored
  drvCall(pKaBwid, h, ka.RbwI, ka.VbwI);  // ignored: ring positions
  // Always 0 here, because only the reference-level and frequency calls can fail this set-up.
  return st;
}

int legacyReceiver(const DevRec& an, KrSet& kr) {
  const int ses = an.Ses, typ = an.Typ;
  const auto vi = static_cast<ViSession>(ses);
  int st = viPrintf(vi, "H OF\n");
  if (st == 0) st = tqAna_SetAtten(ses, typ, kr.Att, kr.Ata);
  if (st == 0) st = tqAna_SetIfBw(ses, typ, kr.Ibw);
  // Types 36 and 42 send 25 as the first SPE value, the others 20; the second value is ON when
  // kr.Uni is nonzero.
  if (st == 0)
    st = viPrintf(vi, "SPE %d,%s\n", (typ == 36 || typ == 42) ? 25 : 20, kr.Uni ? "ON" : "OFF");
  if (st == 0) st = tqAna_SetDet(ses, typ, kr.Det);
  return st;
}

int powerMeter(const DevRec& an) {
  const auto vi = static_cast<ViSession>(an.Ses);
  int st = 0;
  switch (an.Typ) {
    case 63:
      st = viPrintf(vi, "SENS:AVER:COUN:AUTO OFF\n");
      if (st == 0) st = viPrintf(vi, "SENS:RANG:AUTO ON\n");
      if (st == 0) st = viPrintf(vi, "INIT:CONT OFF\n");
      return st;
    case 64:
      // Averaging on channel 1 with the count taken from an.Res.
      st = drvCall(pKmAver, dh(an.Ses), 1, an.Res);
      if (st == 0 && !kKm64NoAutoRange.has(an.Pid)) st = drvCall(pKmARng, dh(an.Ses), 1, TqDrvBool{1});
      return st;
    case 65:  // all results ignored
      viPrintf(vi, ":TRG:SOUR EXT\n");
      viPrintf(vi, ":SENS1:FUNC:OFF:ALL1\n");
      viPrintf(vi, ":SENS1 \"POW:REFL\"\n");
      viPrintf(vi, ":UNIT1:POW:REFL RL;*WAI\n");
      return 0;
    case 66:
      st = viPrintf(vi, "INP:NSEL 1\n");
      if (st == 0) st = viPrintf(vi, "AMPL:RANG:AUTO ON\n");
      if (st == 0) st = viPrintf(vi, "CALC:FILT:AUTO ON\n");
      if (st == 0) st = viPrintf(vi, "AMPL:ATT 0.0\n");
      if (st == 0) st = viPrintf(vi, "POW:UNIT DBM\n");
      if (st == 0) st = viPrintf(vi, "AMPL:UNIT DBM\n");
      return st;
    case 67:
    case 69:
      return viPrintf(vi, "C1, W8, N1, Q3, U1, KF1, X3\n");
    case 68:
      return viPrintf(vi, "C1, N1, Q3, U1, KF1, X3\n");
    default:
      return 0;
  }
}

}  // namespace

int tqAna_SetFreCfg(DevRec an, KaSet ka, KrSet& kr) {
  const int typ = an.Typ;
  if (kSanTypes.has(typ)) return analyzer(an, ka);
  if (typ == 61 || typ == 62) return usbAnalyzer(an, ka);
  if (kLegacyRcv.has(typ)) return legacyReceiver(an, kr);
  if (typ >= 63 && typ <= 69) return powerMeter(an);
  // Type 0 is switched only when the record has a tracking generator; any type matched by no test
  // returns 0 without sending anything.
  if (typ == 0 && an.Tgn) return viPrintf(static_cast<ViSession>(an.Ses), "INST SAN\n");
  return 0;  // 0 without tracking generator, 1 to 29, 59, 70
}
