// The run panel: its callback, the panel update and the graph update.
#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sys/numtext.h"
#include "ui/ui.h"

namespace {

constexpr const char* kRelLevel = "Rel. Level / dB";
constexpr const char* kLevelDbm = "Level / dBm";
constexpr const char* kLevelDbuv = "Level / dB\xC2\xB5V";

bool isReceiverUnitType(int typ) { return typ == 32 || typ == 33 || typ == 37 || typ == 43; }

void dimCtrl(int ctrl, int dimmed) { SetCtrlAttribute(hRun, ctrl, ATTR_DIMMED, dimmed != 0); }

void nameYAxis(int axis, const char* name) {
  SetCtrlAttribute(hRun, R_GRF, ATTR_ACTIVE_YAXIS, axis);
  SetCtrlAttribute(hRun, R_GRF, ATTR_YNAME, name);
}

// The normalization reference that Normalize drew: its plot (0: none) and
// the level it marks. Read only while normalized; Normalize, the only way
// into that, sets both.
int hRefLine = 0;
double refLevel = 0.0;

// The newest trace's level step k, or nullptr (empty store, no such step).
const TrcLvl* newestLevel(int k) { return r.at(NTrc - 1, k); }

// Plots y over the analyzer frequencies of the sweep, as many points as both
// have; the graph's result (a handle, or a UIE_ status).
int plotOverIf(const SwpRec& swp, const std::vector<double>& y, int lineStyle, int colour) {
  const int n = static_cast<int>(std::min(y.size(), swp.ifq.size()));
  if (n <= 0) return 0;
  return PlotXY(hRun, R_GRF, swp.ifq.data(), y.data(), n, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE, VAL_EMPTY_SQUARE,
         lineStyle, 1, colour);
}

void start() {
  // The plan first, then the store: when either cannot be made, nothing changes.
  if (PlanForRun() != 0) return;
  const int oldTrc = NTrc;
  NTrc = 1;
  if (MakAllArr() != 0) {
    NTrc = oldTrc;
    MessagePopup("Start", "The trace store cannot be made (too many points or not enough memory). "
                          "Nothing is measured.");
    return;
  }
  NrmFlg = 0;
  CLossFlg = 0;
  DspMeaDat();
  UpdGrfPnl();
  DeleteGraphPlot(hRun, R_GRF, -1, 1);
  SetCtrlVal(hRun, R_TMSG, "");
  GCol = -1;
  Dim(1, 1, 1, 1, 0, 1);
  Meas();
  // Normalize pressed during the run: the normalized display is brought up
  // to date with the whole trace.
  if (NrmFlg != 0) UpdGrfPnl();
  Dim(0, 0, 0, 0, 1, 1);
  dimCtrl(R_NORM, 0);
  dimCtrl(R_NIDX, 0);
  dimCtrl(R_CLOSS, 0);
}

void repeat() {
  // A trace joins the store only when measured with the stored traces'
  // frequency tables and counts (and with the normalization's, while
  // normalizing); the levels in force may differ from theirs.
  if (PlanForRun() != 0) return;
  if (const SwpPtr plan = PlanSwpRec()) {
    if (const char* why = SwpRefusal(*plan, NTrc)) {
      MessagePopup("Repeat", why);
      return;
    }
  }
  if (AddTrcArr() != 0) {
    MessagePopup("Repeat", "The trace store cannot take one more trace (too many points or not enough "
                           "memory). Nothing is measured.");
    return;
  }
  Dim(1, 1, 1, 1, 0, 1);
  if (Meas() == -2) DelTrcArr();  // refused: the empty trace goes again
  Dim(0, 0, 1, 1, 1, 0);
  UpdGrfPnl();
}

void delLastTrace() {
  if (NTrc > 1) {
    const int t = NTrc - 1;
    for (int l = 0; l < r.nLvl(t); ++l) {
      const TrcLvl* lv = r.at(t, l);
      if (lv == nullptr || lv->hPnt <= 0 || lv->hPlt < lv->hPnt) continue;
      for (int h = lv->hPnt; h <= lv->hPlt; ++h) DeleteGraphPlot(hRun, R_GRF, h, 1);
    }
    DelTrcArr();
    dimCtrl(R_DEL, NTrc == 1);
  }
  UpdGrfPnl();
}

// Runs make, which builds a command's arrays before the command changes
// anything; false, after a popup titled title, when memory runs out for them.
template <class Make>
bool madeOrSaid(const char* title, Make make) {
  try {
    make();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  MessagePopup(title, "There is not enough memory for this trace. Nothing has changed.");
  return false;
}

// Plots y over the analyzer frequencies; the plot's handle, or 0 (after a
// popup titled title when the graph has no memory for it).
int plotOrSay(const char* title, const SwpRec& swp, const std::vector<double>& y, int lineStyle, int colour) {
  const int h = plotOverIf(swp, y, lineStyle, colour);
  if (h == UIE_OUT_OF_MEMORY) MessagePopup(title, "There is not enough memory to draw this trace.");
  return h > 0 ? h : 0;
}

// The normalization reference over the normalization's frequencies, at the
// start level in force.
void plotRefLine(const char* title, const SwpRec& swp, const std::vector<double>& line) {
  hRefLine = plotOrSay(title, swp, line, VAL_DOT, VAL_YELLOW);
  refLevel = g1.LMin;
}

// Keeps the normalization reference where the right axis reads 0, at the
// start level in force: a line drawn at another level is drawn again there
// (on the active Y axis, the left one). A graph cleared since Normalize
// (Start, Conv. Loss, Load Data) has lost the line, and it stays gone.
void followRefLine() {
  if (hRefLine <= 0 || refLevel == g1.LMin) return;
  if (DeleteGraphPlot(hRun, R_GRF, hRefLine, 1) < 0 || NrmSwp == nullptr) {
    hRefLine = 0;
    return;
  }
  hRefLine = 0;
  std::vector<double> line;
  try {
    line.assign(NrmSwp->ifq.size(), g1.LMin);
  } catch (const std::bad_alloc&) {
    MessagePopup("Normalize", "There is not enough memory to draw the reference line.");
    return;
  }
  plotRefLine("Normalize", *NrmSwp, line);
}

void normalize() {
  const int k = ds.NIndex;
  const TrcLvl* lv = newestLevel(k);
  if (lv == nullptr || r.swp == nullptr) {
    MessagePopup("Normalize", "There is no measured trace to normalize with.");
    return;
  }
  // The offsets belong to the sweep the trace was measured with, relative to
  // the generator level it was measured at (a loaded trace: the level in
  // force, which the operator sets to the file's). Both arrays are made before
  // anything changes, so that a trace too large for the memory left (a loaded
  // file) changes nothing.
  const SwpPtr swp = r.swp;
  const LvlSet lvl = r.lvlOf(NTrc - 1);
  const double ref = lvl.level(k);
  std::vector<double> nrm, line;
  if (!madeOrSaid("Normalize", [&] {
        nrm.resize(lv->Val.size());
        // The reference: where a normalized Repeat at the start level in force lies.
        line.assign(lv->Val.size(), g1.LMin);
      }))
    return;
  for (std::size_t i = 0; i < nrm.size(); ++i) nrm[i] = lv->Val[i] - ref;
  NrmFlg = 1;
  Nrm.swap(nrm);
  NrmSwp = swp;
  DeleteGraphPlot(hRun, R_GRF, -1, 1);
  plotRefLine("Normalize", *swp, line);
  SetCtrlVal(hRun, R_TMSG, "Normalized");
  UpdGrfPnl();
  dimCtrl(R_NORM, 1);
  dimCtrl(R_NIDX, 1);
}

void convLoss() {
  const TrcLvl* lv = newestLevel(ds.NIndex);
  if (lv == nullptr || r.swp == nullptr) {
    MessagePopup("Conv. Loss", "There is no measured trace to show.");
    return;
  }
  // The trace's frequencies and its start level (a loaded trace's: the one in force).
  const SwpPtr swp = r.swp;
  const double lMin = r.lvlOf(NTrc - 1).lMin;
  std::vector<double> y;
  if (!madeOrSaid("Conv. Loss", [&] { y.resize(lv->Val.size()); })) return;
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = lv->Val[i] - lMin;
  dimCtrl(R_NORM, 1);
  dimCtrl(R_NIDX, 1);
  dimCtrl(R_CLOSS, 1);
  dimCtrl(R_REPEAT, 1);
  CLossFlg = 1;
  DeleteGraphPlot(hRun, R_GRF, -1, 1);
  plotOrSay("Conv. Loss", *swp, y, VAL_SOLID, VAL_DK_GRAY);
  std::string text = "Conversion Loss (Ref.Level ";
  tq::appendFixed(text, lMin, 2);
  text += " dBm)";
  SetCtrlVal(hRun, R_TMSG, text.c_str());
  UpdGrfPnl();
}

// Reads a control into a setting and updates the graph.
void axisCtrl(int control, double& value) {
  GetCtrlVal(hRun, control, &value);
  UpdGrfPnl();
}
void axisCtrl(int control, int& value) {
  GetCtrlVal(hRun, control, &value);
  UpdGrfPnl();
}

}  // namespace

int cbRun(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == R_DEV) {
    OpnDevPnl();
  } else if (control == R_SWP) {
    DisplayPanel(hPar);
  } else if (control == R_DWL) {
    GetCtrlVal(panel, control, &sw.Delay);
  } else if (control == R_START) {
    start();
  } else if (control == R_REPEAT) {
    repeat();
  } else if (control == R_CLOSS) {
    convLoss();
  } else if (control == R_NORM) {
    normalize();
  } else if (control == R_NIDX) {
    GetCtrlVal(panel, control, &ds.NIndex);
  } else if (control == R_NCOR) {
    GetCtrlVal(panel, control, &sw.NormGen);
  } else if (control == R_STOP) {
    MeasBrkFlg = 1;
  } else if (control == R_DEL) {
    delLastTrace();
  } else if (control == R_FMIN) {
    axisCtrl(control, ds.FMin);
  } else if (control == R_FMAX) {
    axisCtrl(control, ds.FMax);
  } else if (control == R_AUTX) {
    axisCtrl(control, ds.XAuto);
  } else if (control == R_LOGX) {
    axisCtrl(control, ds.XLog);
  } else if (control == R_OLMIN) {
    axisCtrl(control, ds.Y2Min);
  } else if (control == R_OLMAX) {
    axisCtrl(control, ds.Y2Max);
  } else if (control == R_AUTY) {
    axisCtrl(control, ds.Y1Auto);
  } else if (control == R_LOGY) {
    axisCtrl(control, ds.Y1Log);
  } else if (control == R_QUIT) {
    // A running sweep ends at its next point, so that the instruments are
    // restored before the program closes them.
    if (MeasActFlg != 0) MeasBrkFlg = 1;
    QuitUserInterface(0);
  }
  return 0;
}

void UpdRunPnl() {
  SetCtrlVal(hRun, R_FMIN, ds.FMin);
  SetCtrlVal(hRun, R_FMAX, ds.FMax);
  SetCtrlVal(hRun, R_AUTX, ds.XAuto);
  SetCtrlVal(hRun, R_LOGX, ds.XLog);
  SetCtrlVal(hRun, R_OLMIN, ds.Y2Min);
  SetCtrlVal(hRun, R_OLMAX, ds.Y2Max);
  SetCtrlVal(hRun, R_AUTY, ds.Y1Auto);
  SetCtrlVal(hRun, R_LOGY, ds.Y1Log);
  SetCtrlVal(hRun, R_DWL, sw.Delay);
  SetCtrlVal(hRun, R_NCOR, sw.NormGen);
  char title[260];
  std::snprintf(title, sizeof title, "Vantrell %s - Frequency Response Measurements v%s", "Quanrel", "4.4.1");
  SetPanelAttribute(hRun, ATTR_TITLE, title);
}

void UpdGrfPnl() {
  if (ds.FMin > ds.FMax) {
    MessagePopup("fmin > fmax", "Swapping fmin with fmax.");
    std::swap(ds.FMin, ds.FMax);
    SetCtrlVal(hRun, R_FMIN, ds.FMin);
    SetCtrlVal(hRun, R_FMAX, ds.FMax);
  }
  if (ds.Y2Min > ds.Y2Max) {
    MessagePopup("olmin > olmax", "Swapping olmin with olmax.");
    std::swap(ds.Y2Min, ds.Y2Max);
    SetCtrlVal(hRun, R_OLMIN, ds.Y2Min);
    SetCtrlVal(hRun, R_OLMAX, ds.Y2Max);
  }
  const int maxIdx = std::max(NLvl - 1, 0);
  SetCtrlAttribute(hRun, R_NIDX, ATTR_MAX_VALUE, maxIdx);
  GetCtrlVal(hRun, R_NIDX, &ds.NIndex);
  if (ds.NIndex > maxIdx || ds.NIndex < 0) {
    ds.NIndex = std::clamp(ds.NIndex, 0, maxIdx);
    SetCtrlVal(hRun, R_NIDX, ds.NIndex);
  }

  const int yMode = ds.Y1Auto != 0 ? VAL_AUTOSCALE : VAL_MANUAL;
  SetAxisScalingMode(hRun, R_GRF, VAL_BOTTOM_XAXIS, ds.XAuto != 0 ? VAL_AUTOSCALE : VAL_MANUAL, ds.FMin,
                     ds.FMax);
  SetCtrlAttribute(hRun, R_GRF, ATTR_XMAP_MODE, ds.XLog != 0 ? VAL_LOG : VAL_LINEAR);
  SetCtrlAttribute(hRun, R_GRF, ATTR_XDIVISIONS, -1);
  SetCtrlAttribute(hRun, R_GRF, ATTR_YMAP_MODE, ds.Y1Log != 0 ? VAL_LOG : VAL_LINEAR);
  SetCtrlAttribute(hRun, R_GRF, ATTR_YDIVISIONS, -1);
  SetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, yMode, ds.Y2Min, ds.Y2Max);
  ProcessDrawEvents();

  if (NrmFlg != 0) {
    nameYAxis(VAL_RIGHT_YAXIS, kRelLevel);
    SetCtrlAttribute(hRun, R_GRF, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    followRefLine();
    int mode = 0;
    double lo = 0.0, hi = 0.0;
    GetAxisScalingMode(hRun, R_GRF, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    // Relative to the start level in force: a normalized Repeat at that level
    // reads its deviation from the reference.
    SetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, VAL_MANUAL, lo - g1.LMin, hi - g1.LMin);
  } else if (CLossFlg != 0) {
    nameYAxis(VAL_LEFT_YAXIS, kRelLevel);
    nameYAxis(VAL_RIGHT_YAXIS, kRelLevel);
  } else if (isReceiverUnitType(an.Typ)) {
    nameYAxis(VAL_LEFT_YAXIS, kr.Uni != 0 ? kLevelDbm : kLevelDbuv);
    SetCtrlVal(hRun, R_UNI, kr.Uni != 0 ? "dBm" : "dB\xC2\xB5V");
  } else {
    nameYAxis(VAL_LEFT_YAXIS, kLevelDbm);
    SetCtrlVal(hRun, R_UNI, "dBm");
    nameYAxis(VAL_RIGHT_YAXIS, kLevelDbm);
    ProcessDrawEvents();
    SetCtrlAttribute(hRun, R_GRF, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    SetAxisScalingMode(hRun, R_GRF, VAL_RIGHT_YAXIS, yMode, ds.Y2Min, ds.Y2Max);
    ProcessDrawEvents();
  }
}
