// The data files of the Results menu: the file dialogs, writing through the
// measurement core's formats, and the plots of a loaded data file.
#include <algorithm>
#include <new>
#include <string>

#include "app.h"
#include "quanrel/datafiles.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "ui/ui.h"

namespace {

constexpr const char* kSaveTypes = "*.dat;*.xls;*.fda";

// The save dialog; "" when no file was chosen.
std::string chooseSavePath() {
  std::string path;
  if (FileSelectPopup("", "*.dat", kSaveTypes, "Save Data File", VAL_SAVE_BUTTON, 0, 0, 1, 1, &path) <= 0)
    return {};
  return path;
}

// A file that exists is replaced only once the new one is written whole, so a
// failed save keeps the old file.
int reportSave(int status, const std::string& path) {
  if (status == -2)
    MessagePopup("Save Data File", ("There is not enough memory to write the file: " + path).c_str());
  else if (status != 0)
    MessagePopup("Save Data File", ("The file cannot be written: " + path).c_str());
  return status != 0 ? -1 : 0;
}

}  // namespace

int SaveDatFile() {
  const std::string path = chooseSavePath();
  if (path.empty()) return 0;
  if (IsFdaPath(path) && r.at(0, 0) == nullptr) {
    MessagePopup("Save Data File", "There is no measured trace for a correction table.");
    return -1;
  }
  return reportSave(SaveDatFileTo(path.c_str()), path);
}

int SaveNorm() {
  const std::string path = chooseSavePath();
  if (path.empty()) return 0;
  return reportSave(SaveNormTo(path.c_str()), path);
}

int LoadDatFile() {
  std::string path;
  if (FileSelectPopup("", "*.dat", "*.dat", "Load Data File", VAL_LOAD_BUTTON, 0, 0, 1, 0, &path) <= 0) return 0;
  // The new store is read aside, charged to the store limit with one plot
  // for each of its level steps, which the graph draws from the store itself.
  DatContent d;
  std::string why;
  const int st = ReadDatFile(path.c_str(), d, GraphPlotBytes() + ValLife::kBytes, &why);
  if (st < 0) {
    MessagePopup("Load Data File", ("The file cannot be read as a data file: " + path + ". " + why).c_str());
    return -1;
  }
  // Everything the plots need is taken before the store and the graph
  // change: a token for each level step and the graph's room.
  int plots = 0;
  try {
    for (Trace& t : d.store.traces())
      for (TrcLvl& l : t.Lvl)
        if (!l.Val.empty()) {
          l.life.watch();
          ++plots;
        }
  } catch (const std::bad_alloc&) {
    plots = -1;
  }
  if (plots < 0 || ReserveGraphPlots(hRun, R_GRF, plots) != 0) {
    MessagePopup("Load Data File", ("There is not enough memory to show the file: " + path +
                                    ". The traces in the graph stay as they were.")
                                       .c_str());
    return -1;
  }
  // From here on nothing takes memory.
  DeleteGraphPlot(hRun, R_GRF, -1, 1);
  UseDatContent(d);
  const SwpPtr swp = r.swp;  // the file's frequencies
  GCol = -1;
  for (int t = 0; t < NTrc; ++t) {
    GCol = GCol + 1 > 4 ? 0 : GCol + 1;
    for (int l = 0; l < r.nLvl(t); ++l) {
      TrcLvl* lv = r.at(t, l);
      const int n = static_cast<int>(std::min(lv->Val.size(), swp->ifq.size()));
      if (n <= 0) continue;
      PlotXYInPlace(hRun, R_GRF, swp->ifq.data(), swp, lv->Val.data(), lv->life.watch(), n, VAL_CONNECTED_POINTS,
                    VAL_SMALL_SOLID_SQUARE, VAL_SOLID, 1, GrfCol[GCol]);
    }
  }
  if (r.values() == 0)
    MessagePopup("Load Data File", "The file holds no readings.");
  else if (st > 0)
    MessagePopup("Load Data File",
                 "The file ended early or holds text where numbers belong: the values from there on are 0.");
  return 0;
}
