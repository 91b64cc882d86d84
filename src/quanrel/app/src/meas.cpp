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
#include "visa/visa.h"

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

// What one run reads, fixed when it starts: the sweep record the store keeps for
// its traces, the generator levels, the device records after the
// configuration, the sweep settings, the analyzer's reading mode and the
// normalization. Commits on the panels during the run go to the settings and
// the plan of the next run.
struct RunSet {
  SwpPtr swp;
  LvlSet lvl;
  std::vector<double> nrm;
  DevRec g1, g2, an;
  SwpSet sw;
  int fst = 0;
  int nrmFlg = 0;
};

// Between the slices of every instrument wait of the run: the window stays
// alive, and Stop (or Quit) ends the wait at once.
int runWaitHook() {
  ProcessSystemEvents();
  return MeasBrkFlg != 0 ? 1 : 0;
}

// Marks a run for its whole length, however it ends, and gives the instrument
// waits of the run to the event loop.
struct RunMark {
  RunMark() {
    MeasActFlg = 1;
    tq::setWaitHook(runWaitHook);
  }
  ~RunMark() {
    tq::setWaitHook(nullptr);
    MeasActFlg = 0;
  }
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

// Generator 1's RF as configured, analyzer display and continuous sweep back,
// the instruments to local control. The first failing step ends it.
int restoreInstruments(const DevRec& gen1, const DevRec& gen2, const DevRec& ana, int rfOnAfter) {
  if (tqGen_SetRfOn(gen1.Ses, gen1.Typ, rfOnAfter) != 0) return -1;
  if (tqAna_SetDispl(ana.Ses, ana.Typ, 1) != 0) return -1;
  if (tqAna_SetSweep(ana.Ses, ana.Typ, 1) != 0) return -1;
  if (tqDev_Local(ana) != 0) return -1;
  if (tqDev_Local(gen1) != 0) return -1;
  if (gen2.Typ != 0 && tqDev_Local(gen2) != 0) return -1;
  return 0;
}

// A source that lost its connection or stopped answering while its frequency or
// level was set cannot go on; its other statuses are left to the reading.
bool sourceGone(int status) { return status == visa::VI_ERROR_CONN_LOST || status == visa::VI_ERROR_TMO; }

// The popup that ends a sweep whose source is gone; role is the role's title.
void sourceGonePopup(const char* role, const char* what, int status) {
  std::string text = status == visa::VI_ERROR_CONN_LOST ? "Connection lost while setting the "
                                                        : "No reply in time while setting the ";
  text += what;
  text += ". The sweep is ended.";
  MessagePopup(role, text.c_str());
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
  // The store and the normalization are indexed by point and level step: the
  // frequency tables and the counts must match, the levels may differ.
  if (NrmFlg != 0 && (NrmSwp == nullptr || !SameSwpTbl(plan, *NrmSwp)))
    return "The sweep differs from the one the normalization was taken on. "
           "Press Start to begin a new measurement.";
  if (storedTraces > 0 && r.swp != nullptr && !SameSwpTbl(plan, *r.swp))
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

  if (PlanForRun() != 0) {
    restoreInstruments(g1, g2, an, sw.RfOnAfter);
    return -1;
  }
  // The run measures with one sweep record, which the store keeps for its
  // traces; a trace joins the store only when measured with the stored traces'
  // frequency tables and counts (and with the normalization's, while
  // normalizing). The levels are the run's own, and the trace keeps them.
  SwpPtr plan = PlanSwpRec();
  if (plan) {
    if (const char* why = SwpRefusal(*plan, NTrc - 1)) {
      MessagePopup("Measurement", why);
      restoreInstruments(g1, g2, an, sw.RfOnAfter);
      return -2;
    }
  }
  if (!plan || !fitNewestTrace(*plan)) {
    MessagePopup("Measurement",
                 "The trace store cannot hold this sweep (too many points or not enough memory). "
                 "Nothing is measured.");
    restoreInstruments(g1, g2, an, sw.RfOnAfter);
    return -1;
  }
  const LvlSet levels = plan->lvl;
  if (NTrc > 1 && r.swp != nullptr && SameSwpTbl(*plan, *r.swp))
    plan = r.swp;  // one record of the tables for all traces of the store
  else
    r.swp = plan;  // the only trace: the store takes the run's sweep
  r.trace(NTrc - 1)->lvl = levels;
  RunSet run;
  run.swp = plan;
  run.lvl = levels;
  const SwpRec& sp = *run.swp;
  const int nSmp = sp.nSmp();
  run.nrm = Nrm;
  run.nrm.resize(static_cast<std::size_t>(nSmp), 0.0);
  run.g1 = g1;
  run.g2 = g2;
  run.an = an;
  run.sw = sw;
  run.fst = ka.Fst;
  run.nrmFlg = NrmFlg;

  GCol = GCol + 1 > 4 ? 0 : GCol + 1;
  if (GCol < 0) GCol = 0;
  const int col = GrfCol[GCol];

  const double t0 = Timer();
  double swt = 0.0;
  tqAna_GetSwt(run.an.Ses, run.an.Typ, swt);

  const DevRec& ana = run.an;
  const DevRec& gen1 = run.g1;
  const DevRec& gen2 = run.g2;
  const bool tgn = ana.Tgn != 0;
  const DevRec& src = tgn ? ana : gen1;
  const char* srcRole = tgn ? kAna : kGen1;
  const bool nrmGen = run.nrmFlg != 0 && run.sw.NormGen != 0;
  const bool nrmRec = run.nrmFlg != 0 && run.sw.NormGen == 0;
  const std::vector<double>& xs = run.sw.DisplayAna != 0 ? sp.ifq : sp.rf;
  const int t = NTrc - 1;
  status = 0;
  for (int lvl = 0; lvl < sp.nLvl; ++lvl) {
    const double L = run.lvl.level(lvl);
    if (!nrmGen) status = tqGen_SetRfLvl(src.Ses, src.Typ, L);
    int measured = 0;  // points of this level step read so far
    for (int i = 0; i < nSmp; ++i) {
      if (nrmGen) status = tqGen_SetRfLvl(src.Ses, src.Typ, L - run.nrm[i]);
      if (sourceGone(status)) {
        sourceGonePopup(srcRole, "level", status);
        return -1;
      }
      if (!tgn) {
        int fs = tqGen_SetRfFrq(gen1.Ses, gen1.Typ, sp.rf[i] * 1e6);
        if (sourceGone(fs)) {
          sourceGonePopup(kGen1, "frequency", fs);
          return -1;
        }
        if (gen2.Typ != 0 && (run.sw.FixedLO == 0 || i == 0)) {
          fs = tqGen_SetRfFrq(gen2.Ses, gen2.Typ, sp.lo[i] * 1e6);
          if (sourceGone(fs)) {
            sourceGonePopup(kGen2, "frequency", fs);
            return -1;
          }
        }
      }
      double y = 0.0;
      if (i == 0 && (ana.Typ == 61 || ana.Typ == 62)) {
        // The USB analyzers' first reading of a level step is not reliable.
        status = tqAna_GetPower(ana.Ses, ana.Typ, sp.ifq[0] * 1e6, y, run.sw.Delay, 1, swt, 1);
      }
      if (status == 0) status = tqAna_GetPower(ana.Ses, ana.Typ, sp.ifq[i] * 1e6, y, run.sw.Delay, 1, swt, run.fst);
      if (status == TQ_ERROR_WAIT_STOPPED) break;  // stopped while settling: this point is not read
      if (status != 0) {
        MessagePopup("Analyzer (IF)", "Power Measurement Error.");
        return -1;
      }
      if (nrmRec) y -= run.nrm[i];
      r.put(t, lvl, i, y);
      measured = i + 1;
      const int h = PlotPoint(hRun, R_GRF, xs[i], y, VAL_SMALL_SOLID_SQUARE, col);
      if (i == 0) {
        if (TrcLvl* lv = r.at(t, lvl)) lv->hPnt = h > 0 ? h : 0;
      }
      // The right axis copies the left one until a Normalize (during this
      // run too) makes it relative to the start level.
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
    // The level step's line over the points measured (all of them unless stopped).
    if (TrcLvl* lv = r.at(t, lvl); lv != nullptr && measured > 0) {
      const int h = PlotXY(hRun, R_GRF, xs.data(), lv->Val.data(), measured, VAL_DOUBLE, VAL_DOUBLE,
                           VAL_CONNECTED_POINTS, VAL_NO_POINT, VAL_SOLID, 1, col);
      lv->hPlt = h > 0 ? h : 0;
    }
    ProcessSystemEvents();
    if (MeasBrkFlg != 0) break;
  }

  SetCtrlVal(hRun, R_TIME, Timer() - t0);
  if (restoreInstruments(gen1, gen2, ana, run.sw.RfOnAfter) != 0) return -1;
  return 0;
}
