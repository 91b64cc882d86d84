// Start-up and shutdown of the program, its name and the run panel's place.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app.h"
#include "quanrel/cfgfile.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/devfillst.h"
#include "quanrelsrc/ids.h"
#include "sim/inprocess.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/sessions.h"
#include "ui/ui.h"

void GetAppNam(const char* src, char* dst, int dstSize) {
  if (dst == nullptr || dstSize <= 0) return;
  const std::string_view name = src != nullptr ? std::string_view(src) : std::string_view();
  std::size_t n = name.find('.');
  if (n == std::string_view::npos) n = name.size();
  n = std::min(n, static_cast<std::size_t>(dstSize - 1));
  std::memcpy(dst, name.data(), n);
  dst[n] = '\0';
  StringUpperCase(dst);
}

void GetWndPos(WndPos& pos) {
  GetPanelAttribute(hRun, ATTR_TOP, &pos.Y);
  GetPanelAttribute(hRun, ATTR_LEFT, &pos.X);
  GetPanelAttribute(hRun, ATTR_WIDTH, &pos.Dx);
  GetPanelAttribute(hRun, ATTR_HEIGHT, &pos.Dy);
}

void SetWndPos(int dy, int dx, int y, int x) {
  SetPanelAttribute(hRun, ATTR_TOP, y);
  SetPanelAttribute(hRun, ATTR_LEFT, x);
  SetPanelAttribute(hRun, ATTR_WIDTH, dx);
  SetPanelAttribute(hRun, ATTR_HEIGHT, dy);
}

int UiStartCheck(std::string* why) {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  const std::string platform = env("QT_QPA_PLATFORM");
  const bool x11 = !env("DISPLAY").empty();
  const bool wayland = !env("WAYLAND_DISPLAY").empty();
  std::string missing;
  if (platform.empty()) {
    if (!x11 && !wayland) missing = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else if (platform.rfind("xcb", 0) == 0) {
    if (!x11) missing = "no X display: DISPLAY is not set";
  } else if (platform.rfind("wayland", 0) == 0) {
    if (!wayland) missing = "no Wayland display: WAYLAND_DISPLAY is not set";
  }
  if (missing.empty()) return 0;
  if (why != nullptr) *why = missing;
  return -1;
}

namespace {

int dllInit(DllInitFn given, DllInitFn own) { return (given != nullptr ? given : own)(VXIPath.c_str()); }

// The program's file name without its directory.
const char* baseName(const char* progFile) {
  if (progFile == nullptr) return "";
  const char* slash = std::strrchr(progFile, '/');
  return slash != nullptr ? slash + 1 : progFile;
}

char AppNam[kAppNamLen + 1] = {};

// A failed write that is no one's choice: the settings of the run are lost.
bool isWriteError(int err) { return err == ENOSPC || err == EDQUOT || err == EIO || err == EFBIG; }

// " (the system's text)", or "" without an error number.
std::string errText(int err) {
  return err != 0 ? std::string(" (") + std::strerror(err) + ")" : std::string();
}

// What went wrong when the last save of the default file at path failed, or ""
// when it succeeded or failed in a way that is the operator's choice (a file
// or folder without write permission). A symbolic link is the operator's way
// of placing the settings elsewhere: every failure through it is told.
std::string exitSaveFailure(const std::string& path) {
  if (CfgLastResult() == CFG_OK) return {};
  const int err = CfgLastErrno();
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    struct stat st {};
    errno = 0;
    const int rc = ::stat(path.c_str(), &st);
    const int statErr = rc != 0 ? errno : 0;
    if (err == ELOOP || statErr == ELOOP)
      return path + " is a symbolic link in a loop of links that never reaches a file.";
    if (rc == 0 && !S_ISREG(st.st_mode)) {
      const std::string target = std::filesystem::canonical(path, ec).string();
      return path + " is a symbolic link to " + target + ", which is not a regular file.";
    }
    const std::string target = std::filesystem::read_symlink(path, ec).string();
    if (isWriteError(err))
      return "writing " + target + " (linked from " + path + ") failed" + errText(err) + ".";
    const std::string link = path + " is a symbolic link to " + target;
    if (statErr == ENOENT) return link + ", which cannot be created" + errText(err) + ".";
    return link + ", which cannot be written" + errText(err) + ".";
  }
  if (isWriteError(err)) return "writing " + path + " failed" + errText(err) + ".";
  return {};
}

}  // namespace

int AppStart(const char* progFile, const StartOpt& opt, int* duplicate) {
  int dup = 0;
  CheckForDuplicateAppInstance(ACTIVATE_OTHER_INSTANCE, &dup, opt.instanceKey ? opt.instanceKey : "");
  if (duplicate != nullptr) *duplicate = dup;
  if (dup != 0) return 0;

  std::string dir;
  if (opt.workDir != nullptr) {
    dir = opt.workDir;
  } else {
    GetProjectDir(&dir);
  }
  WrkDir = dir;
  SetDir(WrkDir.c_str());
  GetAppNam(baseName(progFile), AppNam, sizeof AppNam);

  if ((hRun = BuildR(0)) < 0) return -1;
  if ((hPar = BuildP(0)) < 0) return -1;
  if ((hDev = BuildD(0)) < 0) return -1;
  if ((hMsg = BuildMS(hRun)) < 0) return -1;
  if ((hKrx = BuildKR(hDev)) < 0) return -1;
  if ((hKax = BuildKA(hDev)) < 0) return -1;
  if ((hKa61 = BuildKA61(hDev)) < 0) return -1;
  if ((hKyi = BuildKY(hDev)) < 0) return -1;
  if ((hKm = BuildDKM(hDev)) < 0) return -1;
  if ((hMen = BuildM(hRun)) < 0) return -1;

  NrmFlg = 0;
  CLossFlg = 0;
  SetCtrlAttribute(hRun, R_TMSG, ATTR_TEXT_COLOR, VAL_RED);
  g2.Ses = 0;
  g1.Ses = 0;
  an.Ses = 0;

  MakCfgFileName(WrkDir.view(), AppNam, CfgFileName);
  VXIPath.clear();
  LoadCfgFile(CfgFileName.c_str());
  if (VXIPath.empty()) {
    char path[kVxiPathSize] = {};
    tqVXI_Path(path);
    VXIPath = path;
  }

  hKg = dllInit(opt.kgInit, tqKg28Dll_Init);
  if (hKg == 0) {
    if (g1.Typ == 28) g1.Typ = 15;
    if (g2.Typ == 28) g2.Typ = 15;
  }
  hKa = dllInit(opt.kaInit, tqKa61Dll_Init);
  if (hKa == 0 && (an.Typ == 61 || an.Typ == 62)) an.Typ = 52;
  hKms = dllInit(opt.kmInit, tqKmDll_Init);
  if (hKms == 0 && an.Typ == 64) an.Typ = 63;

  DevFilLst(hDev, D_G1_TYP, 0, 28);
  DevFilLst(hDev, D_G2_TYP, 0, 29);
  DevFilLst(hDev, D_AN_TYP, 30, 69);
  UpdDevPnl(1);
  UpdDevPnl(2);
  UpdDevPnl(3);
  SetWndPos(sc.Dy, sc.Dx, sc.Y, sc.X);
  UpdRunPnl();
  ClcSwpPar();
  UpdSwpPnl();
  UpdGrfPnl();
  DisplayPanel(hRun);
  return 0;
}

void AppStop() {
  GetWndPos(sc);
  // The settings go to the default file only: when its name cannot be formed,
  // nothing is written (not even the file last opened).
  if (MakCfgFileName(WrkDir.view(), AppNam, CfgFileName) != 0) {
    MessagePopup("Save Cfg File", ("The settings cannot be written: the path of the program's folder is too "
                                   "long to name the configuration file " +
                                   std::string(AppNam) + ".cfg in it. Nothing was written.")
                                      .c_str());
  } else {
    SaveCfgFile(CfgFileName.c_str());
    const std::string why = exitSaveFailure(CfgFileName.str());
    if (!why.empty()) MessagePopup("Save Cfg File", ("The settings cannot be written: " + why).c_str());
  }
  DelAllArr();
  tqDev_Close(g1);
  tqDev_Close(g2);
  tqDev_Close(an);
}

int QuanrelMain(int argc, char** argv) {
  std::string why;
  if (UiStartCheck(&why) != 0 || InitUserInterface(argc, argv) != 0) {
    if (why.empty()) why = "the Qt user interface could not be initialised";
    std::printf("\nThe user interface cannot start: %s.", why.c_str());
    if (isatty(STDIN_FILENO) != 0) {
      std::printf("\nPress <Return> key to continue...\n");
      std::fflush(stdout);
      char c = 0;
      if (std::scanf("%c", &c) < 0) c = 0;
    } else {
      std::printf("\n");
    }
    return -1;
  }
  sim::installInProcess();
  // SIGTERM and SIGINT (a logout, kill, Ctrl+C) are taken as the Quit button: a
  // running sweep ends at its next point and restores the instruments, and the
  // exit below writes the settings and closes the sessions. One that comes during
  // the start is taken when the event loop begins.
  QuitOnTermSignals([] { cbRun(hRun, R_QUIT, EVENT_COMMIT, nullptr, 0, 0); });
  int duplicate = 0;
  if (AppStart(argc > 0 ? argv[0] : "", StartOpt{}, &duplicate) != 0) return -1;
  if (duplicate != 0) return 0;
  RunUserInterface();
  AppStop();
  return 0;
}
