// The run panel's menu bar: configuration files, window size, panels, graph
// to clipboard and printer, data text, data files, help and About.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app.h"
#include "quanrel/cfgfile.h"
#include "quanrel/datafiles.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sys/numtext.h"
#include "ui/ui.h"

namespace {

constexpr const char* kHelpFile = "Quanrel.MHT";

void openCfg() {
  if (RefuseDuringMeas("Load Cfg File") != 0) return;
  std::string path = CfgFileName.str();
  if (FileSelectPopup("", "*.cfg", "*.cfg", "Load Cfg File", VAL_LOAD_BUTTON, 0, 0, 1, 1, &path) <= 0) return;
  CfgFileName = path;
  SetCtrlVal(hDev, D_G1_MSG, "");
  SetCtrlVal(hDev, D_G2_MSG, "");
  SetCtrlVal(hDev, D_AN_MSG, "");
  LoadCfgFile(CfgFileName.c_str());
  UpdDevPnl(1);
  UpdDevPnl(2);
  UpdDevPnl(3);
  OpnDevPnl();
  UpdRunPnl();
  UpdSwpPnl();
}

void saveCfgAs() {
  std::string path = CfgFileName.str();
  if (FileSelectPopup("", "*.cfg", "*.cfg", "Save Cfg File as..", VAL_SAVE_BUTTON, 0, 0, 1, 1, &path) <= 0)
    return;
  CfgFileName = path;
  GetWndPos(sc);
  SaveCfgFile(CfgFileName.c_str());
}

void printGraph() {
  SetPrintAttribute(ATTR_PRINT_WIDTH, -1);
  SetPrintAttribute(ATTR_PRINT_XOFFSET, 0);
  SetPrintAttribute(ATTR_PRINT_ORIENTATION, VAL_LANDSCAPE);
  SetPrintAttribute(ATTR_PRINT_HEIGHT, -1);
  if (PrintPanel(hRun, "", 1, VAL_VISIBLE_AREA_PRINT, 1) == UIE_NO_PRINTER)
    MessagePopup("Print Graph", "No printer is available: the graph cannot be printed.");
}

// The data text piece by piece: the three header lines, then one line per
// point, each line ending in a newline. Of the store's own sweep; before any
// measurement of the plan in force.
class PrtDatPieces {
 public:
  // Appends the text that follows, a value or a line's end at a time, until
  // out holds maxChars characters or more; false once the text has ended.
  bool next(std::string& out, std::size_t maxChars) {
    const DatShape s = src_.shape;
    const long long readings = static_cast<long long>(s.nLvl) * s.nTrc;
    const std::size_t from = out.size();
    while (out.size() == from || out.size() < maxChars) {
      if (k_ == 0) {
        FmtDatHeader(out, s);  // the data file's three header lines
        ++k_;
        continue;
      }
      const long long i = k_ - 1;
      if (i >= s.nSmp) return out.size() != from;
      if (j_ < 0) {
        const std::vector<double>& frq = *src_.anFrq;
        tq::appendFixed(out, i < static_cast<long long>(frq.size()) ? frq[static_cast<std::size_t>(i)] : 0.0, 6);
        j_ = 0;
      } else if (j_ < readings) {
        // Level step by level step, the traces inside each; a reading that a
        // trace lacks prints as 0.
        double v = 0.0;
        r.get(static_cast<int>(j_ % s.nTrc), static_cast<int>(j_ / s.nTrc), static_cast<int>(i), v);
        out += ' ';
        tq::appendFixed(out, v, 3);
        ++j_;
      } else {
        out += '\n';
        j_ = -1;
        ++k_;
      }
    }
    return true;
  }

 private:
  SwpPtr keep_ = r.swp;  // the sweep the text describes stays while it is made
  DatSource src_ = StoreSource();
  long long k_ = 0;      // 0: the header; then 1 + the point whose line is being made
  long long j_ = -1;     // in a point's line, the next reading (-1: its frequency)
};

void printData() {
  PrtDatPieces text;
  const int st = PrintTextLines([&](std::string& piece, std::size_t maxChars) { return text.next(piece, maxChars); }, "");
  if (st == UIE_NO_PRINTER)
    MessagePopup("Print Data", "No printer is available: the data cannot be printed.");
  else if (st == UIE_OUT_OF_MEMORY)
    MessagePopup("Print Data", "There is not enough memory to print the data.");
}

// The help document cannot be shown; why says what the desktop's opener did.
void noViewer(const char* why) {
  MessagePopup("Help", (std::string("No document viewer is installed to open Quanrel.MHT (the desktop's opener ") +
                        why + ").").c_str());
}

void openHelp() {
  if (LaunchDefaultWebBrowser(kHelpFile, [] { noViewer("xdg-open found none"); }) == UIE_NO_VIEWER)
    noViewer("xdg-open is missing");
}

void about() {
  if (LaunchExecutable(kAboutProgram, AboutArgs()) == -2)
    MessagePopup("Warning", "The Cetrova requires VB Runtime Library.");
}

}  // namespace

std::string PrtDatText() {
  PrtDatPieces text;
  std::string out;
  while (text.next(out, SIZE_MAX)) {
  }
  return out;
}

std::vector<std::string> AboutArgs() {
  // The caller kind and six quoted fields separated by commas, one word.
  const char* fields[] = {"Quanrel",
                          "Software for Frequency Response Measurements",
                          "Version 4.4.1 from 22-Jul-2013",
                          "Qt 6 Widgets",
                          "Vantrell",
                          "QR-441-01"};
  std::string joined;
  for (const char* f : fields) {
    if (!joined.empty()) joined += ',';
    joined += '"';
    joined += f;
    joined += '"';
  }
  return {"QT", joined};
}

void SaveGrfFile() {
  int bitmap = 0;
  if (GetPanelDisplayBitmap(hRun, VAL_VISIBLE_AREA, MakeRect(0, 0, VAL_TO_EDGE, VAL_TO_EDGE), &bitmap) < 0) return;
  ClipboardPutBitmap(bitmap);
  DiscardBitmap(bitmap);
}

void cbMen(int, int item, void*, int) {
  if (item == M_FILE_OPEN) {
    openCfg();
  } else if (item == M_FILE_SAVE) {
    GetWndPos(sc);
    SaveCfgFile(CfgFileName.c_str());
  } else if (item == M_FILE_SAVEAS) {
    saveCfgAs();
  } else if (item == M_FILE_DEF) {
    SetPanelAttribute(hRun, ATTR_WIDTH, 615);
    SetPanelAttribute(hRun, ATTR_HEIGHT, 470);
  } else if (item == M_FILE_QUIT) {
    if (MeasActFlg != 0) MeasBrkFlg = 1;
    QuitUserInterface(0);
  } else if (item == M_SET_DEV) {
    OpnDevPnl();
  } else if (item == M_SET_SWP) {
    DisplayPanel(hPar);
  } else if (item == M_RES_CLPBRD) {
    SaveGrfFile();
  } else if (item == M_RES_PRTGRF) {
    printGraph();
  } else if (item == M_RES_PRTDAT) {
    // The readings of a running sweep are not all measured yet.
    if (RefuseDuringMeas("Print Data") != 0) return;
    printData();
  } else if (item == M_RES_LOADAT) {
    if (RefuseDuringMeas("Load Data File") != 0) return;
    LoadDatFile();
    Dim(0, 1, 0, 0, 1, 1);
  } else if (item == M_RES_SAVDAT) {
    if (RefuseDuringMeas("Save Data File") != 0) return;
    SaveDatFile();
  } else if (item == M_RES_SAVNRM) {
    if (RefuseDuringMeas("Save Normalization") != 0) return;
    SaveNorm();
  } else if (item == M_HLP_HELP) {
    openHelp();
  } else if (item == M_HLP_ABOUT) {
    about();
  }
}
