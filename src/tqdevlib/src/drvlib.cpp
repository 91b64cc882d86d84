// Loading of the USB instrument driver libraries and resolution of their entry
// points into the program-wide pointers.
#include "tqdevlib/drvlib.h"

#include <dlfcn.h>

#include <array>
#include <string>

// Each pointer is null until its family's library is loaded. A name the library does not export
// leaves its pointer null, because dlsym then returns null.
TqKm64Init pKmInit = nullptr;
TqKm64RevisionQuery pKmRevQ = nullptr;
TqKm64Close pKmClos = nullptr;
TqKm64ChansZero pKmZero = nullptr;
TqKm64AvgConfigureAvgAuto pKmAver = nullptr;
TqKm64RangeSetAutoEnabled pKmARng = nullptr;
TqKm64ChanSetInitContinuousEnabled pKmCont = nullptr;
TqKm64ChanSetCorrectionFrequency pKmFreq = nullptr;
TqKm64MeassReadMeasurement pKmMeas = nullptr;
TqKm64ChanAbort pKmAbor = nullptr;

TqKa61Init pKaInit = nullptr;
TqKa61ConfSweep pKaCSwp = nullptr;
TqKa61ConfSweepPoints pKaCSwP = nullptr;
TqKa61Close pKaClos = nullptr;
TqKa61ConfigureBandwidth pKaBwid = nullptr;
TqKa61ConfSpanCenterFrq pKaFreq = nullptr;
TqKa61ReadCompleteSweepData pKaData = nullptr;
TqKa61ConfRefLevel pKaRLev = nullptr;
TqKa61ConfReferenceOsc pKaOsci = nullptr;
TqKa61ConfSweepTime pKaCSwT = nullptr;
TqKa61GetSweepTime pKaGSwT = nullptr;
TqKa61ActSendTrg pKaTrig = nullptr;

TqKg28Init pKgInit = nullptr;
TqKg28Close pKgClos = nullptr;
TqKg28SetRFOutputState pKgRfOn = nullptr;
TqKg28SetRFLevel pKgSLev = nullptr;
TqKg28GetRFLevel pKgGLev = nullptr;
TqKg28SetCWFreq pKgSFrq = nullptr;
TqKg28GetCWFreq pKgGFrq = nullptr;
TqKg28ConfigureRefOscilator pKgOsci = nullptr;
TqKg28SetVectorState pKgVect = nullptr;

namespace {

// One entry point: its exported name and the pointer it fills. The pointer is
// stored through a resolver so each keeps its own function type.
struct Entry {
  const char* name;
  void (*store)(void* sym);
};

// One instantiation per pointer: F is the pointer's own function type and Ptr its address, so a
// single Entry table can hold resolvers of different signatures.
template <class F, F* Ptr>
void storeAs(void* sym) {
  // Converting an object pointer from dlsym to a function pointer is the
  // documented POSIX use of dlsym.
  *Ptr = reinterpret_cast<F>(sym);
}

// decltype(ptr) gives the function-pointer type and &ptr the object to fill; sym is the exported
// name looked up in the library.
#define TQ_ENTRY(ptr, sym) Entry{sym, &storeAs<decltype(ptr), &ptr>}

const std::array kKmEntries = {
    TQ_ENTRY(pKmInit, "tqkm64_init"),
    TQ_ENTRY(pKmRevQ, "tqkm64_revision_query"),
    TQ_ENTRY(pKmClos, "tqkm64_close"),
    TQ_ENTRY(pKmZero, "tqkm64_chans_zero"),
    TQ_ENTRY(pKmAver, "tqkm64_avg_configureAvgAuto"),
    TQ_ENTRY(pKmARng, "tqkm64_range_setAutoEnabled"),
    TQ_ENTRY(pKmCont, "tqkm64_chan_setInitContinuousEnabled"),
    TQ_ENTRY(pKmFreq, "tqkm64_chan_setCorrectionFrequency"),
    TQ_ENTRY(pKmMeas, "tqkm64_meass_readMeasurement"),
    TQ_ENTRY(pKmAbor, "tqkm64_chan_abort"),
};

const std::array kKaEntries = {
    TQ_ENTRY(pKaInit, "tqka61_init"),
    TQ_ENTRY(pKaCSwp, "tqka61_confSweep"),
    TQ_ENTRY(pKaCSwP, "tqka61_confSweepPoints"),
    TQ_ENTRY(pKaClos, "tqka61_close"),
    TQ_ENTRY(pKaBwid, "tqka61_configureBandwidth"),
    TQ_ENTRY(pKaFreq, "tqka61_confSpanCenterFrq"),
    TQ_ENTRY(pKaData, "tqka61_readCompleteSweepData"),
    TQ_ENTRY(pKaRLev, "tqka61_confRefLevel"),
    TQ_ENTRY(pKaOsci, "tqka61_confReferenceOsc"),
    TQ_ENTRY(pKaCSwT, "tqka61_confSweepTime"),
    TQ_ENTRY(pKaGSwT, "tqka61_getSweepTime"),
    TQ_ENTRY(pKaTrig, "tqka61_actSendTrg"),
};

const std::array kKgEntries = {
    TQ_ENTRY(pKgInit, "tqkg28_init"),
    TQ_ENTRY(pKgClos, "tqkg28_close"),
    TQ_ENTRY(pKgRfOn, "tqkg28_setRFOutputState"),
    TQ_ENTRY(pKgSLev, "tqkg28_setRFLevel"),
    TQ_ENTRY(pKgGLev, "tqkg28_getRFLevel"),
    TQ_ENTRY(pKgSFrq, "tqkg28_setCWFreq"),
    TQ_ENTRY(pKgGFrq, "tqkg28_getCWFreq"),
    TQ_ENTRY(pKgOsci, "tqkg28_configureRefOscilator"),
    TQ_ENTRY(pKgVect, "tqkg28_setVectorState"),
};

#undef TQ_ENTRY

// handle 0 means the family is not loaded. The Init functions test it to avoid loading twice.
struct Family {
  const char* baseName;
  const Entry* entries;
  std::size_t count;
  void* lib = nullptr;  // never closed: the entry points stay valid for the run
  int handle = 0;
};

// family() indexes this array by the DrvFamily value, so the rows must stay in the enum's order.
Family gFamilies[] = {
    {kKm64LibName, kKmEntries.data(), kKmEntries.size()},
    {kKa61LibName, kKaEntries.data(), kKaEntries.size()},
    {kKg28LibName, kKgEntries.data(), kKgEntries.size()},
};

Family& family(DrvFamily f) { return gFamilies[static_cast<int>(f)]; }

// RTLD_NOW resolves the library's own references at load time, and RTLD_LOCAL keeps its symbols
// out of the global namespace. A failed dlopen returns 0 and changes nothing. On success every
// entry is stored, null ones included, and a library loaded earlier is replaced without being
// closed.
int loadFile(DrvFamily which, const std::string& file) {
  Family& f = family(which);
  void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 0;
  for (std::size_t i = 0; i < f.count; ++i) f.entries[i].store(dlsym(lib, f.entries[i].name));
  f.lib = lib;
  // An opaque token: the family's number, never 0.
  f.handle = static_cast<int>(which) + 1;
  return f.handle;
}

// By base name alone: "lib<name>.so", found by the system's search order.
int load(DrvFamily which, const char* baseName) {
  // A null or empty base name gives 0 with nothing loaded. A base name "x" becomes the file
  // "libx.so".
  if (baseName == nullptr || *baseName == '\0') return 0;
  return loadFile(which, std::string("lib") + baseName + ".so");
}

}  // namespace

// Returns the existing handle when the family is loaded, otherwise loads it by its base name. The
// path argument is ignored.
int tqKmDll_Init(const char* /*vxiPath*/) {
  Family& f = family(DrvFamily::Km64);
  return f.handle != 0 ? f.handle : load(DrvFamily::Km64, f.baseName);
}

int tqKa61Dll_Init(const char* /*vxiPath*/) {
  Family& f = family(DrvFamily::Ka61);
  return f.handle != 0 ? f.handle : load(DrvFamily::Ka61, f.baseName);
}

int tqKg28Dll_Init(const char* /*vxiPath*/) {
  Family& f = family(DrvFamily::Kg28);
  return f.handle != 0 ? f.handle : load(DrvFamily::Kg28, f.baseName);
}

// The family is forgotten first, so a null or empty name, or a failed dlopen, leaves all its
// pointers null and handle 0.
int tqDll_LoadFile(DrvFamily which, const char* file) {
  tqDll_Forget(which);
  if (file == nullptr || *file == '\0') return 0;
  return loadFile(which, file);
}

// Nulls the entry pointers and handle, but f.lib is neither closed nor cleared.
void tqDll_Forget(DrvFamily which) {
  Family& f = family(which);
  for (std::size_t i = 0; i < f.count; ++i) f.entries[i].store(nullptr);
  f.handle = 0;
}
