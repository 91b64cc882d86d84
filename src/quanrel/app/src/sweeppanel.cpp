// Sweep-parameter panel logic: the commit callback of its controls and the
// update that writes the settings into it.
#include <cstdio>

#include "app.h"
#include "quanrel/sweepplan.h"
#include "quanrelsrc/ids.h"
#include "ui/ui.h"

namespace {

// Start/stop committed: centre and span follow.
void fromStartStop(int panel, int minCtl, int maxCtl, DevRec& d) {
  GetCtrlVal(panel, minCtl, &d.FMin);
  GetCtrlVal(panel, maxCtl, &d.FMax);
  d.FCnt = 0.5 * (d.FMax + d.FMin);
  d.FSpn = d.FMax - d.FMin;
}

// Centre/span committed: start and stop follow.
void fromCentreSpan(int panel, int cntCtl, int spnCtl, DevRec& d) {
  GetCtrlVal(panel, cntCtl, &d.FCnt);
  GetCtrlVal(panel, spnCtl, &d.FSpn);
  d.FMin = d.FCnt - 0.5 * d.FSpn;
  d.FMax = d.FCnt + 0.5 * d.FSpn;
}

void dim(int control, bool on) { SetCtrlAttribute(hPar, control, ATTR_DIMMED, on ? 1 : 0); }

constexpr const char* kPlanTitle = "Sweep Parameters";

// The settings a commit on the panel may change.
struct SwpInputs {
  DevRec g1, g2;
  SwpSet sw;
};
SwpInputs keepInputs() { return {g1, g2, sw}; }
void putInputs(const SwpInputs& k) {
  g1 = k.g1;
  g2 = k.g2;
  sw = k.sw;
}

}  // namespace

void PlanRefusedPopup(int planStatus) {
  char text[160];
  switch (planStatus) {
    case PLAN_TOO_MANY:
      std::snprintf(text, sizeof text,
                    "The sweep has too many points (at most %d) or levels. "
                    "Choose a larger step or a smaller range.",
                    kMaxPlanPoints);
      break;
    case PLAN_LOG_RANGE:
      std::snprintf(text, sizeof text, "%s",
                    "A logarithmic sweep needs start and stop frequencies above 0 MHz.");
      break;
    case PLAN_LOG_COUNT:
      std::snprintf(text, sizeof text, "%s", "A logarithmic sweep needs a count of at least 2.");
      break;
    case PLAN_NO_MEMORY:
      std::snprintf(text, sizeof text, "%s", "There is not enough memory for the sweep tables.");
      break;
    default:
      std::snprintf(text, sizeof text, "%s", "A sweep setting is not a finite number.");
      break;
  }
  MessagePopup(kPlanTitle, text);
}

int PlanForRun() {
  const int st = ClcSwpPar();
  if (st != PLAN_OK) {
    PlanRefusedPopup(st);
    return -1;
  }
  if (NLvl < 1) {
    MessagePopup(kPlanTitle,
                 "The level sweep has no level: \"Step / dB\" must have the sign of "
                 "\"Stop Lvl/dBm\" minus \"Start Lvl/dBm\".");
    return -1;
  }
  return 0;
}

int cbPar(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == P_QUIT) {
    // "OK" closes the device dialog too, whether it was shown or not; a sweep
    // that cannot be measured keeps the panel open.
    if (PlanForRun() == 0) {
      HidePanel(hDev);
      HidePanel(panel);
    }
    UpdSwpPnl();
    return 0;
  }
  const SwpInputs before = keepInputs();
  int check = 0;
  switch (control) {
    case qid::P_G1_LMAX: GetCtrlVal(panel, control, &g1.LMax); break;
    case qid::P_G1_LMIN: GetCtrlVal(panel, control, &g1.LMin); break;
    case qid::P_G1_LSTE: GetCtrlVal(panel, control, &g1.LSte); break;
    case qid::P_G1_RF: GetCtrlVal(panel, control, &sw.RfOnAfter); break;
    case qid::P_G1_LSWP: GetCtrlVal(panel, control, &sw.LevelSweep); break;
    case qid::P_RF_SW:
      // The two range check boxes act as one pair of radio buttons.
      GetCtrlVal(panel, control, &check);
      sw.DisplayAna = check != 0 ? 0 : 1;
      break;
    case qid::P_NUM: GetCtrlVal(panel, control, &sw.Num); break;
    case qid::P_DEN: GetCtrlVal(panel, control, &sw.Den); break;
    case qid::P_G2_LMIN: GetCtrlVal(panel, control, &g2.LMin); break;
    case qid::P_IF_SW:
      GetCtrlVal(panel, control, &check);
      sw.DisplayAna = check != 0 ? 1 : 0;
      break;
    case qid::P_G1_FMIN:
    case qid::P_G1_FMAX: fromStartStop(panel, P_G1_FMIN, P_G1_FMAX, g1); break;
    case qid::P_G1_FCNT:
    case qid::P_G1_FSPN: fromCentreSpan(panel, P_G1_FCNT, P_G1_FSPN, g1); break;
    case qid::P_G2_FMIN:
    case qid::P_G2_FMAX: fromStartStop(panel, P_G2_FMIN, P_G2_FMAX, g2); break;
    case qid::P_G2_FCNT:
    case qid::P_G2_FSPN: fromCentreSpan(panel, P_G2_FCNT, P_G2_FSPN, g2); break;
    case qid::P_FSTE: GetCtrlVal(panel, control, &sw.StepFreq); break;
    case qid::P_CNT: GetCtrlVal(panel, control, &sw.Count); break;
    case qid::P_LOG: GetCtrlVal(panel, control, &sw.LogSweep); break;
    case qid::P_FXD_LO:
      GetCtrlVal(panel, control, &sw.FixedLO);
      if (sw.FixedLO != 0) sw.FixedIF = 0;
      break;
    case qid::P_FXD_IF:
      GetCtrlVal(panel, control, &sw.FixedIF);
      if (sw.FixedIF != 0) sw.FixedLO = 0;
      break;
    case qid::P_USB: GetCtrlVal(panel, control, &sw.UpperSB); break;
    default: break;  // indicators and texts
  }
  if (const int st = ClcSwpPar(); st != PLAN_OK) {
    // Refused: the settings go back to those of the plan in force, and the
    // panel shows them. When those had no plan either, the entry stays, so
    // that a sweep from a bad configuration file can be mended step by step.
    PlanRefusedPopup(st);
    const SwpInputs entered = keepInputs();
    putInputs(before);
    if (ClcSwpPar() != PLAN_OK) putInputs(entered);
  }
  UpdSwpPnl();
  return 0;
}

void UpdSwpPnl() {
  const int p = hPar;
  SetCtrlVal(p, P_G1_FMIN, g1.FMin);
  SetCtrlVal(p, P_G1_FMAX, g1.FMax);
  SetCtrlVal(p, P_G1_FCNT, g1.FCnt);
  SetCtrlVal(p, P_G1_FSPN, g1.FSpn);
  SetCtrlVal(p, P_G1_LMIN, g1.LMin);
  SetCtrlVal(p, P_G1_LMAX, g1.LMax);
  SetCtrlVal(p, P_G1_LSTE, g1.LSte);

  SetCtrlVal(p, P_G1_LSWP, sw.LevelSweep);
  dim(P_G1_LMAX, sw.LevelSweep == 0);
  dim(P_G1_LSTE, sw.LevelSweep == 0);
  SetCtrlVal(p, P_G1_RF, sw.RfOnAfter);

  SetCtrlVal(p, P_G2_FMIN, g2.FMin);
  SetCtrlVal(p, P_G2_FMAX, g2.FMax);
  SetCtrlVal(p, P_G2_FCNT, g2.FCnt);
  SetCtrlVal(p, P_G2_FSPN, g2.FSpn);
  SetCtrlVal(p, P_G2_LMIN, g2.LMin);

  SetCtrlVal(p, P_NUM, sw.Num);
  SetCtrlVal(p, P_DEN, sw.Den);
  SetCtrlVal(p, P_FXD_LO, sw.FixedLO);
  SetCtrlVal(p, P_FXD_IF, sw.FixedIF);

  // With a fixed IF the X axis is always generator 1's frequency.
  if (sw.FixedIF != 0) sw.DisplayAna = 0;
  SetCtrlVal(p, P_RF_SW, sw.DisplayAna == 0 ? 1 : 0);
  SetCtrlVal(p, P_IF_SW, sw.DisplayAna != 0 ? 1 : 0);
  dim(P_IF_SW, sw.DisplayAna == 0 && sw.FixedIF != 0);

  // Step and count share one place: one of them is seen.
  SetCtrlAttribute(p, P_FSTE, ATTR_VISIBLE, sw.LogSweep == 0 ? 1 : 0);
  SetCtrlVal(p, P_FSTE, sw.StepFreq);
  SetCtrlAttribute(p, P_CNT, ATTR_VISIBLE, sw.LogSweep != 0 ? 1 : 0);
  SetCtrlVal(p, P_CNT, sw.Count);
  SetCtrlVal(p, P_LOG, sw.LogSweep);
  SetCtrlVal(p, P_USB, sw.UpperSB);

  SetCtrlVal(p, P_AN_FMIN, an.FMin);
  SetCtrlVal(p, P_AN_FMAX, an.FMax);
  if (sw.FixedIF == 0) {
    an.FCnt = 0.5 * (an.FMin + an.FMax);
    an.FSpn = an.FMax - an.FMin;
  } else {
    an.FCnt = an.FMin;
    an.FSpn = 0.0;
  }
  SetCtrlVal(p, P_AN_FCNT, an.FCnt);
  SetCtrlVal(p, P_AN_FSPN, an.FSpn);

  // Generator 2 "None" (0) or "External" (29) has no level of ours; "None"
  // has no frequencies either, and a fixed LO no range.
  const bool g2None = g2.Typ == 0;
  const bool g2Absent = g2None || g2.Typ == 29;
  dim(P_G2_TMSG, g2Absent);
  dim(P_G2_LMIN, g2Absent);
  dim(P_G2_FMIN, g2None);
  const bool g2NoRange = g2None || sw.FixedLO != 0;
  dim(P_G2_FMAX, g2NoRange);
  dim(P_G2_FCNT, g2NoRange);
  dim(P_G2_FSPN, g2NoRange);

  const bool fixedIf = sw.FixedIF != 0;
  dim(P_AN_FMAX, fixedIf);
  dim(P_AN_FCNT, fixedIf);
  dim(P_AN_FSPN, fixedIf);
}
