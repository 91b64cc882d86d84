// The three USB instrument driver libraries: program-wide entry-point pointers,
// their loaders, a guarded call helper, and the look-up of the VXIplug&play
// framework directory.
#pragma once

#include <utility>

#include "tqdevlib/drvlib_api.h"
#include "visa/visa.h"

// ---- entry-point pointers (null until their loader resolves them) ----
// tqkm64_32: power sensor (type 64)
extern TqKm64Init pKmInit;
extern TqKm64RevisionQuery pKmRevQ;
extern TqKm64Close pKmClos;
extern TqKm64ChansZero pKmZero;
extern TqKm64AvgConfigureAvgAuto pKmAver;
extern TqKm64RangeSetAutoEnabled pKmARng;
extern TqKm64ChanSetInitContinuousEnabled pKmCont;
extern TqKm64ChanSetCorrectionFrequency pKmFreq;
extern TqKm64MeassReadMeasurement pKmMeas;
extern TqKm64ChanAbort pKmAbor;
// tqka61_32: USB spectrum analyzers (types 61, 62)
extern TqKa61Init pKaInit;
extern TqKa61ConfSweep pKaCSwp;
extern TqKa61ConfSweepPoints pKaCSwP;
extern TqKa61Close pKaClos;
extern TqKa61ConfigureBandwidth pKaBwid;
extern TqKa61ConfSpanCenterFrq pKaFreq;
extern TqKa61ReadCompleteSweepData pKaData;
extern TqKa61ConfRefLevel pKaRLev;
extern TqKa61ConfReferenceOsc pKaOsci;
extern TqKa61ConfSweepTime pKaCSwT;
extern TqKa61GetSweepTime pKaGSwT;
extern TqKa61ActSendTrg pKaTrig;
// tqkg28_32: USB signal generator (type 28)
extern TqKg28Init pKgInit;
extern TqKg28Close pKgClos;
extern TqKg28SetRFOutputState pKgRfOn;
extern TqKg28SetRFLevel pKgSLev;
extern TqKg28GetRFLevel pKgGLev;
extern TqKg28SetCWFreq pKgSFrq;
extern TqKg28GetCWFreq pKgGFrq;
extern TqKg28ConfigureRefOscilator pKgOsci;
extern TqKg28SetVectorState pKgVect;

// ---- loaders ----
// Each loads "lib<name>.so" by name alone (the system's search order, with
// LD_LIBRARY_PATH, finds it) and resolves every entry point of its library; a
// name the library lacks leaves its pointer null. Returns an opaque nonzero
// handle (the caller keeps it in hKms / hKa / hKg), or 0 when the library cannot
// be loaded; its pointers then stay null. The library is never unloaded, and a
// second call returns the same handle. vxiPath is not used.
int tqKmDll_Init(const char* vxiPath);
int tqKa61Dll_Init(const char* vxiPath);
int tqKg28Dll_Init(const char* vxiPath);

// Status of a driver call whose entry point is not resolved (library not loaded,
// or the library lacks that entry point): nothing is called.
inline constexpr int kDrvNoEntry = visa::VI_ERROR_NSUP_OPER;

// Calls a driver entry point through its pointer, or returns kDrvNoEntry when the
// pointer is null. Every driver call of the library goes through here.
template <class F, class... A>
int drvCall(F entry, A&&... args) {
  if (entry == nullptr) return kDrvNoEntry;
  return static_cast<int>(entry(std::forward<A>(args)...));
}

// ---- VXIplug&play framework directory ----
inline constexpr int kVxiPathSize = 260;
// Fills path (260 characters, terminated) with the framework directory: the
// environment variable VXIPNPPATH when set and not empty, else /opt/vxipnp/linux
// when that directory exists, else empty. Returns 0 when a directory was found,
// -1 otherwise (path then empty); -1 for a null path, which is left alone.
int tqVXI_Path(char path[kVxiPathSize]);

// For tests: loads a driver library from a file (a name dlopen takes as it is, a
// path included) into the entry points of one family, or forgets a family's entry
// points (the library stays loaded). Same results as the loaders.
enum class DrvFamily { Km64, Ka61, Kg28 };
int tqDll_LoadFile(DrvFamily family, const char* file);
void tqDll_Forget(DrvFamily family);
