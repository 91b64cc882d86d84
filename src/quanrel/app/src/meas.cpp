// The measurement run, its configuration error popups, the dimming of the run
// panel's measurement buttons and the display of the chosen device types.
#include <algorithm>
#include <string>
#include <vector>

#include "app.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devcfg.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "ui/ui.h"

const int GrfCol[5] = {0x000000, 0xFF0000, 0x0000FF, 0xFF00FF, 0x00FFFF};
int MeasActFlg = 0;

namespace {

struct ErrText {
  int code;
  const char* title;
  const char* text;
};

constexpr const char* kGen1 = "Generator1 (RF)";
constexpr const char* kGen2 = "Generator2 (LO)";
constexpr const char* kAna = "Analyzer   (IF)";

constexpr ErrText kCfgErrors[] = {
    {CFG_G1_INIT, kGen1, "Initialization Error."},
    {CFG_G1_LMAX, kGen1, "Max RF Level Error."},
    {CFG_G1_LMIN, kGen1, "Min RF Level Error."},
    {CFG_G1_FMAX, kGen1, "Max Frequency Error."},
    {CFG_G1_FMIN, kGen1, "Min Frequency Error."},
    {CFG_G1_RFON, kGen1, "RF ON Error."},
    {CFG_G2_INIT, kGen2, "Initialization Error"},
    {CFG_G2_LMAX, kGen2, "Max RF Level Error."},
    {CFG_G2_LMIN, kGen2, "Min RF Level Error."},
    {CFG_G2_FMAX, kGen2, "Max Frequency Error."},
    {CFG_G2_FMIN, kGen2, "Min Frequency Error."},
    {CFG_G2_RFON, kGen2, "RF ON Error."},
    {CFG_AN_INIT, kAna, "Initialization Error."},
    {CFG_AN_FRECFG, kAna, "Frequency Configuration Error."},
    {CFG_AN_SWEEP, kAna, "Sweep Setup Error."},
    {CFG_AN_DISPL, kAna, "Display Setup Error."},
};

// Marks a run for its whole length, however it ends.
struct RunMark {
  RunMark() { MeasActFlg = 1; }
  ~RunMark() { MeasActFlg = 0; }
  RunMark(const RunMark&) = delete;
  RunMark& operator=(const RunMark&) = delete;
};

// Gives the newest trace exactly the sweep's dimensions (zero readings).
bool fitNewestTrace(const SwpRec& p) {
  Trace* t = r.trace(NTrc - 1);
  if (t == nullptr) return false;
  if (t->nLvl() == std::max(p.nLvl, 0) && t->nSmp == p.nSmp()) return true;
  TrcStore one;
  if (!MakTrcStore(1, p.nLvl, p.nSmp(), one)) return false;
  *t = std::move(one.traces().front());
  return true;
}

double nrmAt(int i) { return i >= 0 && static_cast<std::size_t>(i) < Nrm.size() ? Nrm[i] : 0.0; }

// Generator 1's RF as configured, analyzer display and continuous sweep back,
// the instruments to local control. The first failing step ends it.
int restoreInstruments() {
  if (tqGen_SetRfOn(g1.Ses, g1.Typ, sw.RfOnAfter) != 0) return -1;
  if (tqAna_SetDispl(an.Ses, an.Typ, 1) != 0) return -1;
  if (tqAna_SetSweep(an.Ses, an.Typ, 1) != 0) return -1;
  if (tqDev_Local(an) != 0) return -1;
  if (tqDev_Local(g1) != 0) return -1;
  if (g2.Typ != 0 && tqDev_Local(g2) != 0) return -1;
  return 0;
}

}  // namespace

int ErrHandler(int code) {
  if (code == 0) return 0;
  const char* title = "Unknown";
  const char* text = "Unknown Error.";
  for (const ErrText& e : kCfgErrors) {
    if (e.code == code) {
      title = e.title;
      text = e.text;
    }
  }
  MessagePopup(title, text);
  return code;
}

void Dim(int start, int repeat, int ncor, int closs, int stop, int del) {
  SetCtrlAttribute(hRun, R_START, ATTR_DIMMED, start != 0);
  SetCtrlAttribute(hRun, R_REPEAT, ATTR_DIMMED, repeat != 0);
  SetCtrlAttribute(hRun, R_NCOR, ATTR_DIMMED, ncor != 0);
  SetCtrlAttribute(hRun, R_CLOSS, ATTR_DIMMED, closs != 0);
  SetCtrlAttribute(hRun, R_STOP, ATTR_DIMMED, stop != 0);
  SetCtrlAttribute(hRun, R_DEL, ATTR_DIMMED, del != 0);
}

void DspMeaDat() {
  const int rings[3] = {D_G1_TYP, D_G2_TYP, D_AN_TYP};
  const int shows[3] = {R_GEN0, R_GEN1, R_ANA};
  for (int k = 0; k < 3; ++k) {
    int idx = -1;
    std::string label;
    GetCtrlIndex(hDev, rings[k], &idx);
    if (idx >= 0) GetLabelFromIndex(hDev, rings[k], idx, &label);
    if (label.size() > 9) label.resize(9);
    SetCtrlVal(hRun, shows[k], label);
  }
}

int RefuseDuringMeas(const char* title) {
  if (MeasActFlg == 0) return 0;
  MessagePopup(title, "A measurement is running. Stop it or wait for its end, then try again.");
  return 1;
}

const char* SwpRefusal(const SwpRec& plan, int storedTraces) {
  if (NrmFlg != 0 && (NrmSwp == nullptr || !SameSwp(plan, *NrmSwp)))
    return "The sweep differs from the one the normalization was taken on. "
           "Press Start to begin a new measurement.";
  if (storedTraces > 0 && r.swp != nullptr && !SameSwp(plan, *r.swp))
    return "The sweep differs from the stored traces. Press Start to begin a new measurement.";
  return nullptr;
}

int Meas() {
  RunMark mark;
  SetCtrlVal(hMsg, MS_TXT, "Configuring Devices...");
  DisplayPanel(hMsg);
  ProcessDrawEvents();
  MeasBrkFlg = 0;

  int status = tqCfgDev(g1, g2, an, ka, kr);
  HidePanel(hMsg);
  if (ErrHandler(status) != 0) return -1;

  SetCtrlAttribute(hKrx, KR_ATT, ATTR_DIMMED, kr.Ata != 0);
  SetCtrlVal(hKrx, KR_ATT, kr.Att);
  SetCtrlVal(hKrx, KR_ATA, kr.Ata);
  SetCtrlVal(hKrx, KR_IBW, kr.Ibw);

  // The run measures with one sweep record, which the store keeps for its
  // traces; commits on the sweep and device panels during the run plan again
  // for the next run, while this run keeps what it started with.
  ClcSwpPar();
  SwpPtr plan = PlanSwpRec();
  if (plan) {
    if (const char* why = SwpRefusal(*plan, NTrc - 1)) {
      MessagePopup("Measurement", why);
      restoreInstruments();
      return -2;
    }
  }
  if (!plan || !fitNewestTrace(*plan)) {
    MessagePopup("Measurement",
                 "The trace store cannot hold this sweep (too many points or not enough memory). "
                 "Nothing is measured.");
    restoreInstruments();
    return -1;
  }
  if (r.swp != nullptr && SameSwp(*plan, *r.swp))
    plan = r.swp;  // one record for all traces of the store
  else
    r.swp = plan;  // the only trace: the store takes the run's sweep
  const SwpRec& sp = *plan;
  const int nSmp = sp.nSmp();

  GCol = GCol + 1 > 4 ? 0 : GCol + 1;
  if (GCol < 0) GCol = 0;
  const int col = GrfCol[GCol];

  const double t0 = Timer();
  double swt = 0.0;
  tqAna_GetSwt(an.Ses, an.Typ, swt);

  const int t = NTrc - 1;
  status = 0;
  for (int lvl = 0; lvl < sp.nLvl; ++lvl) {
    const double L = sp.level(lvl);
    DevRec& src = an.Tgn != 0 ? an : g1;
    if (NrmFlg == 0 || sw.NormGen == 0) status = tqGen_SetRfLvl(src.Ses, src.Typ, L);
    for (int i = 0; i < nSmp; ++i) {
      if (NrmFlg != 0 && sw.NormGen != 0) status = tqGen_SetRfLvl(src.Ses, src.Typ, L - nrmAt(i));
      if (an.Tgn == 0) {
        tqGen_SetRfFrq(g1.Ses, g1.Typ, sp.rf[i] * 1e6);
        if (g2.Typ != 0 && (sw.FixedLO == 0 || i == 0)) tqGen_SetRfFrq(g2.Ses, g2.Typ, sp.lo[i] * 1e6);
      }
      double y = 0.0;
      if (i == 0 && (an.Typ == 61 || an.Typ == 62)) {
        // The USB analyzers' first reading of a level step is not reliable.
        status = tqAna_GetPower(an.Ses, an.Typ, sp.ifq[0] * 1e6, y, sw.Delay, 1, swt, 1);
      }
      if (status == 0) status = tqAna_GetPower(an.Ses, an.Typ, sp.ifq[i] * 1e6, y, sw.Delay, 1, swt, ka.Fst);
      if (status != 0) {
        MessagePopup("Analyzer (IF)", "Power Measurement Error.");
        return -1;
      }
      if (NrmFlg != 0 && sw.NormGen == 0) y -= nrmAt(i);
      r.put(t, lvl, i, y);
      const double x = sw.DisplayAna != 0 ? sp.ifq[i] : sp.rf[i];
      const int h = PlotPoint(hRun, R_GRF, x, y, VAL_SMALL_SOLID_SQUARE, col);
      if (i == 0) {
        if (TrcLvl* lv = r.at(t, lvl)) lv->hPnt = h > 0 ? h : 0;
      }
      if (NrmFlg == 0) {
        int mode = 0;
        double lo = 0.0, hi = 0.0;
        GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &lo, &hi);
        SetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, VAL_MANUAL, lo, hi);
        ProcessDrawEvents();
      }
      ProcessSystemEvents();
      if (MeasBrkFlg != 0) break;
    }
    if (TrcLvl* lv = r.at(t, lvl); lv != nullptr && nSmp > 0) {
      const std::vector<double>& xs = sw.DisplayAna != 0 ? sp.ifq : sp.rf;
      const int h = PlotXY(hRun, R_GRF, xs.data(), lv->Val.data(), nSmp, VAL_DOUBLE, VAL_DOUBLE,
                           VAL_CONNECTED_POINTS, VAL_NO_POINT, VAL_SOLID, 1, col);
      lv->hPlt = h > 0 ? h : 0;
    }
    ProcessSystemEvents();
    if (MeasBrkFlg != 0) break;
  }

  SetCtrlVal(hRun, R_TIME, Timer() - t0);
  if (restoreInstruments() != 0) return -1;
  return 0;
}
