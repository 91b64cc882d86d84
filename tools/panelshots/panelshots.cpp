// Renders every panel of the operator interface into a PNG file, offscreen,
// so that layouts can be looked at:
//   panelshots <output folder> [--adjust N --monitor WxH] [--run-size HxW]
// --adjust and --monitor build the panels scaled to a monitor of that size at
// that resolution adjustment; --run-size then resizes the run panel as an
// operator would. The panels are built in start-up order; the device type
// rings are filled as at start-up. Returns 0 when every picture was written.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "quanrelsrc/builders.h"
#include "quanrelsrc/devfillst.h"
#include "quanrelsrc/ids.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

std::filesystem::path outDir;
int failures = 0;

void shot(int panel, const char* name) {
  int bitmap = 0;
  const std::string file = (outDir / (std::string(name) + ".png")).string();
  int st = ProcessDrawEvents();
  if (st >= 0) st = GetPanelDisplayBitmap(panel, VAL_FULL_PANEL, Rect{}, &bitmap);
  if (st >= 0) st = SaveBitmapToFile(bitmap, file.c_str());
  if (bitmap > 0) DiscardBitmap(bitmap);
  if (st < 0) {
    std::fprintf(stderr, "panelshots: %s: status %d\n", name, st);
    ++failures;
  } else {
    std::printf("%s\n", file.c_str());
  }
}

// A whole decimal number, all of the text.
bool number(const char* text, int* v) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, *v);
  return ec == std::errc() && ptr == end && ptr != text;
}

// "AxB" into two positive numbers.
bool pair(const char* text, int* a, int* b) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string first(text, x);
  return number(first.c_str(), a) && number(x + 1, b) && *a > 0 && *b > 0;
}

bool built(int handle, const char* what) {
  if (handle > 0) return true;
  std::fprintf(stderr, "panelshots: %s failed with %d\n", what, handle);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int adjust = 0, monW = 0, monH = 0, runH = 0, runW = 0;
  bool usage = argc < 2;
  for (int i = 2; i < argc && !usage; i += 2) {
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) usage = true;
    else if (std::strcmp(argv[i], "--adjust") == 0) usage = !number(value, &adjust);
    else if (std::strcmp(argv[i], "--monitor") == 0) usage = !pair(value, &monW, &monH);
    else if (std::strcmp(argv[i], "--run-size") == 0) usage = !pair(value, &runH, &runW);
    else usage = true;
  }
  if (usage) {
    std::fprintf(stderr,
                 "usage: panelshots <output folder> [--adjust N --monitor WxH] [--run-size HxW]\n");
    return 2;
  }
  outDir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "panelshots: cannot make %s: %s\n", argv[1], ec.message().c_str());
    return 2;
  }
  if (InitUserInterface(argc, argv) < 0) return 1;
  if (monW > 0) tqui::test::SetMonitorSize(monW, monH);
  if (adjust != 0) SetResolutionAdjustment(adjust);

  const int run = BuildR(0);
  const int sweep = BuildP(0);
  const int dev = BuildD(0);
  if (!built(run, "BuildR") || !built(sweep, "BuildP") || !built(dev, "BuildD")) return 1;
  const int msg = BuildMS(run);
  const int kr = BuildKR(dev);
  const int ka = BuildKA(dev);
  const int ka61 = BuildKA61(dev);
  const int ky = BuildKY(dev);
  const int dkm = BuildDKM(dev);
  if (!built(msg, "BuildMS") || !built(kr, "BuildKR") || !built(ka, "BuildKA") ||
      !built(ka61, "BuildKA61") || !built(ky, "BuildKY") || !built(dkm, "BuildDKM"))
    return 1;
  if (!built(BuildM(run), "BuildM")) return 1;
  DevFilLst(dev, D_G1_TYP, 0, 28);
  DevFilLst(dev, D_G2_TYP, 0, 29);
  DevFilLst(dev, D_AN_TYP, 30, 69);

  if (runH > 0) {
    SetPanelAttribute(run, ATTR_HEIGHT, runH);
    SetPanelAttribute(run, ATTR_WIDTH, runW);
  }
  DisplayPanel(run);
  shot(run, "run");
  // The run panel with the message panel and a status text showing.
  SetCtrlVal(msg, MS_TXT, "Configuring Devices...");
  SetCtrlAttribute(run, R_TMSG, ATTR_TEXT_COLOR, 0xFF0000);
  SetCtrlVal(run, R_TMSG, "Conversion Loss (Ref.Level -10.00 dBm)");
  DisplayPanel(msg);
  shot(run, "run_busy");
  HidePanel(msg);
  // The run panel during a measurement: Start dimmed, Stop operable,
  // values at their widest and two of the axis check boxes on.
  SetCtrlVal(run, R_TMSG, "Normalized");
  SetCtrlAttribute(run, R_START, ATTR_DIMMED, 1);
  SetCtrlAttribute(run, R_STOP, ATTR_DIMMED, 0);
  SetCtrlAttribute(run, R_NIDX, ATTR_DIMMED, 0);
  SetCtrlVal(run, R_NIDX, 12);
  SetCtrlVal(run, R_FMIN, 100000.0);
  SetCtrlVal(run, R_OLMIN, -100.0);
  SetCtrlVal(run, R_TIME, 1234.567);
  SetCtrlVal(run, R_AUTX, 1);
  SetCtrlVal(run, R_LOGY, 1);
  shot(run, "run_measuring");
  SetCtrlVal(run, R_AUTX, 0);
  SetCtrlVal(run, R_LOGY, 0);
  SetCtrlAttribute(run, R_START, ATTR_DIMMED, 0);
  SetCtrlAttribute(run, R_STOP, ATTR_DIMMED, 1);
  SetCtrlAttribute(run, R_NIDX, ATTR_DIMMED, 1);
  SetCtrlVal(run, R_TMSG, "");
  DisplayPanel(msg);
  shot(msg, "message");
  HidePanel(msg);
  SetCtrlVal(msg, MS_TXT, "Wait for meter zeroing");
  DisplayPanel(msg);
  shot(msg, "message_zero");
  HidePanel(msg);

  DisplayPanel(sweep);
  shot(sweep, "sweep");
  HidePanel(sweep);

  DisplayPanel(dev);
  shot(dev, "device");
  // The receiver's auto attenuation on, to show a checked box.
  SetCtrlVal(kr, KR_ATA, 1);
  const std::pair<int, const char*> settings[] = {
      {kr, "kr"}, {ka, "ka"}, {ka61, "ka61"}, {ky, "ky"}, {dkm, "dkm"}};
  for (auto [panel, name] : settings) {
    DisplayPanel(panel);
    shot(panel, name);
    shot(dev, (std::string("device_") + name).c_str());
    HidePanel(panel);
  }
  // The device panel as the application settles it: IP address fields in
  // place of the GPIB address, serial-number and port fields hidden.
  for (int id : {D_G1_USN, D_G2_USN, D_AN_USN, D_G1_POR, D_G2_POR, D_AN_POR})
    SetCtrlAttribute(dev, id, ATTR_VISIBLE, 0);
  shot(dev, "device_gpib");
  HidePanel(dev);
  return failures == 0 ? 0 : 1;
}
