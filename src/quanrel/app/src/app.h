// The application's own operations, shared by its files.
#pragma once

#include <string>
#include <vector>

#include "quanrel/callbacks.h"
#include "quanrel/settings.h"
#include "quanrel/sweepplan.h"

// ---- start-up and shutdown ----
inline constexpr int kAppNamLen = 107;  // longest application name
void GetAppNam(const char* src, char* dst, int dstSize);
void GetWndPos(WndPos& pos);
void SetWndPos(int dy, int dx, int y, int x);

// How the program starts; the defaults are those of the real program. Tests
// give their own directory, instance key and driver-library loaders.
using DllInitFn = int (*)(const char* vxiPath);
struct StartOpt {
  const char* workDir = nullptr;   // nullptr: the executable's directory
  const char* instanceKey = "";    // "" = the executable's name
  DllInitFn kgInit = nullptr;      // nullptr: the library's own loaders
  DllInitFn kaInit = nullptr;
  DllInitFn kmInit = nullptr;
};

// 0 when Qt can open its windows here; otherwise -1 and why says what is missing.
int UiStartCheck(std::string* why);
// Everything before the event loop: single instance, directory, panels,
// configuration, driver libraries with the type fall-backs, panel updates,
// window placement, run panel shown. Returns 0 with *duplicate 1 when another
// instance runs (nothing built), 0 when started, -1 when a panel cannot be built.
int AppStart(const char* progFile, const StartOpt& opt, int* duplicate);
// Everything after the event loop: window position, configuration written to
// the default file, trace store released, instruments closed.
void AppStop();
// The whole program: start check, AppStart, event loop, AppStop.
int QuanrelMain(int argc, char** argv);

// ---- measurement run ----
extern const int GrfCol[5];  // trace colours, 0xRRGGBB
extern int MeasActFlg;       // a measurement is running
// 0 ended or stopped; -1 failed; -2 refused before measuring (the sweep does
// not fit the stored traces or the normalization), the newest trace untouched.
int Meas();
// Why a run of this sweep may not be measured: it differs from the sweep the
// normalization was taken on (while normalizing), or, when storedTraces > 0,
// from the stored traces' sweep. nullptr when it may.
const char* SwpRefusal(const SwpRec& plan, int storedTraces);
int ErrHandler(int code);
void Dim(int start, int repeat, int ncor, int closs, int stop, int del);
void DspMeaDat();
// Shows why a command waits for no measurement; 1 when one is running (and
// the command must not go on), 0 otherwise.
int RefuseDuringMeas(const char* title);

// ---- run panel ----
void UpdRunPnl();
void UpdGrfPnl();

// ---- sweep-parameter panel ----
void UpdSwpPnl();
// The "Sweep Parameters" popup of a plan that ClcSwpPar refused, by its result.
void PlanRefusedPopup(int planStatus);
// Plans the sweep for a measurement: 0 when the plan is made and has at least
// one level step; otherwise a "Sweep Parameters" popup says why and the result
// is -1 (a refused plan leaves the one in force).
int PlanForRun();

// ---- device panel ----
void UpdDevPnl(int role);
void UpdAdrCtl(int role, DevRec dev);
void OpnDevPnl();

// ---- menu ----
std::string PrtDatText();                // the text Print Data prints
std::vector<std::string> AboutArgs();    // arguments of the About program
inline constexpr const char* kAboutProgram = "Cetrova";
void SaveGrfFile();                      // run panel image to the clipboard

// ---- data files from the menu ----
int SaveDatFile();
int SaveNorm();
int LoadDatFile();

// ---- device and sweep panels (appended block) ----
// The device panel's controls of one role (ids as the builders stored them);
// Tgn and Zero are the analyzer's only, 0 for the generators.
struct DevCtl {
  int Typ, Ift, Rfp, Pad, Ipa, Usn, Por, Bau, Par, Stp, Dat, Flo, Rst, Osc, Tst, Msg, Tgn, Zero;
};
// Role 1 generator 1, 2 generator 2, 3 analyzer; nullptr for any other role.
DevRec* DevRecOf(int role);
bool DevCtlOf(int role, DevCtl* ctl);
// Shows or hides the role's address controls by type and interface, and writes
// the record's values into them on the given panel.
void UpdAdrCtl(int role, DevRec rec, int panel);
// Popup of a failed opening: "VISA Error" when the VISA library is missing,
// else the caller's title and text. Returns the popup's result.
int ErrMsgPop(int status, const char* title, const char* message);
