// The configuration file's schema (100 items in the order written and read),
// its defaults, and loading and saving through the INI dialect.
#include "quanrel/cfgfile.h"

#include <array>
#include <string>

#include "ini/atomic_file.h"
#include "ini/ini.h"

namespace {

// Every loop over the schema switches on this to pick which target of the item it reads or writes.
enum class Kind { Int, Dbl, Txt };

// One row of the configuration schema: section, key, kind and target. Only the target that matches
// the kind is set; the other pointers stay null and txt stays -1.
struct CfgItem {
  const char* sec;
  const char* key;
  Kind kind;
  int* i = nullptr;
  double* d = nullptr;
  // Text fields have different limits; each text item names its field.
  int txt = -1;
  // Int items keep their default here too. SetCfgDefaults casts it back to int, and integer
  // defaults such as 115200 are exact in a double.
  double dflt = 0;
  const char* sdflt = "";
};

// Text fields, addressed by number so the table stays plain data.
enum TxtField { T_G1IPA, T_G1USN, T_G2IPA, T_G2USN, T_ANIPA, T_ANUSN, T_VXI };

// Returns a copy of the field's current text; a number outside TxtField falls through to an empty
// string.
std::string getTxt(int f) {
  switch (f) {
    case T_G1IPA: return g1.Ipa.str();
    case T_G1USN: return g1.Usn.str();
    case T_G2IPA: return g2.Ipa.str();
    case T_G2USN: return g2.Usn.str();
    case T_ANIPA: return an.Ipa.str();
    case T_ANUSN: return an.Usn.str();
    case T_VXI: return VXIPath.str();
  }
  return {};
}

// The fields end at a NUL like the C texts they hold, and are cut to their limit.
void setTxt(int f, std::string_view v) {
  // For example, "abc\0def" becomes "abc", so text read from the file matches what the C-style
  // field would hold. A number outside TxtField writes nothing.
  v = v.substr(0, v.find('\0'));
  switch (f) {
    case T_G1IPA: g1.Ipa = v; break;
    case T_G1USN: g1.Usn = v; break;
    case T_G2IPA: g2.Ipa = v; break;
    case T_G2USN: g2.Usn = v; break;
    case T_ANIPA: an.Ipa = v; break;
    case T_ANUSN: an.Usn = v; break;
    case T_VXI: VXIPath = v; break;
  }
}

// Aggregate-initializes the first three members, then sets the one target and default that this
// kind uses. The rest keep their member defaults.
CfgItem I(const char* s, const char* k, int* p, int dflt) {
  CfgItem c{s, k, Kind::Int};
  c.i = p;
  c.dflt = dflt;
  return c;
}
CfgItem D(const char* s, const char* k, double* p, double dflt) {
  CfgItem c{s, k, Kind::Dbl};
  c.d = p;
  c.dflt = dflt;
  return c;
}
CfgItem T(const char* s, const char* k, int f, const char* dflt) {
  CfgItem c{s, k, Kind::Txt};
  c.txt = f;
  c.sdflt = dflt;
  return c;
}

// Built once, on the first call. The row order is the order CfgText writes and LoadCfgFile reads.
// The rows point at the program-wide records, so reading and writing go straight to the live
// settings. Adding an item means raising the 100 both here and in the array type.
const std::array<CfgItem, 100>& schema() {
  static const std::array<CfgItem, 100> items = {{
      I("Position", "x", &sc.X, 300),
      I("Position", "y", &sc.Y, 200),
      I("Position", "dx", &sc.Dx, 615),
      I("Position", "dy", &sc.Dy, 470),
      D("Sweep", "Gen1 Start Freq", &g1.FMin, 100),
      D("Sweep", "Gen1 Stop Freq", &g1.FMax, 1000),
      D("Sweep", "Gen1 Center Freq", &g1.FCnt, 550),
      D("Sweep", "Gen1 Start Level", &g1.LMin, -90),
      D("Sweep", "Gen1 Stop Level", &g1.LMax, -10),
      D("Sweep", "Gen1 Step Level", &g1.LSte, 10),
      D("Sweep", "Gen2 Start Freq", &g2.FMin, 0),
      D("Sweep", "Gen2 Stop Freq", &g2.FMax, 0),
      D("Sweep", "Gen2 Center Freq", &g2.FCnt, 0),
      D("Sweep", "Gen2 Start Level", &g2.LMin, 0),
      D("Sweep", "Gen2 Stop Level", &g2.LMax, 0),
      D("Sweep", "Gen2 Step Level", &g2.LSte, 0),
      I("Sweep", "Fixed LO", &sw.FixedLO, 1),
      I("Sweep", "Fixed IF", &sw.FixedIF, 0),
      I("Sweep", "Upper Sideband", &sw.UpperSB, 1),
      D("Sweep", "Numerator", &sw.Num, 1),
      D("Sweep", "Denominator", &sw.Den, 1),
      D("Sweep", "Ana Start Level", &an.FMin, 100),
      D("Sweep", "Ana Stop Level", &an.FMax, 1000),
      D("Sweep", "Step Freq", &sw.StepFreq, 10),
      I("Sweep", "Count", &sw.Count, 200),
      I("Sweep", "Log Sweep", &sw.LogSweep, 0),
      I("Sweep", "Level Sweep", &sw.LevelSweep, 0),
      I("Sweep", "Normalize Gen", &sw.NormGen, 0),
      I("Sweep", "Display Ana", &sw.DisplayAna, 1),
      D("Sweep", "Delay", &sw.Delay, 0),
      I("Sweep", "RF ON After Sweep", &sw.RfOnAfter, 0),
      D("Display", "Start Freq", &ds.FMin, 100),
      D("Display", "Stop Freq", &ds.FMax, 1000),
      I("Display", "X Autoscale", &ds.XAuto, 0),
      I("Display", "X Log Scale", &ds.XLog, 0),
      D("Display", "Y1 Start Level", &ds.Y1Min, 0),
      D("Display", "Y1 Stop Level", &ds.Y1Max, 0),
      I("Display", "Y1 Autoscale", &ds.Y1Auto, 1),
      I("Display", "Y1 Log Scale", &ds.Y1Log, 0),
      D("Display", "Y2 Start Level", &ds.Y2Min, -50),
      D("Display", "Y2 Stop Level", &ds.Y2Max, 0),
      I("Display", "N Index", &ds.NIndex, 0),
      I("Gen1", "Type", &g1.Typ, 21),
      I("Gen1", "Interface", &g1.Ift, 0),
      I("Gen1", "Serial Port", &g1.Por, 1),
      I("Gen1", "Baudrate", &g1.Bau, 115200),
      I("Gen1", "Parity", &g1.Par, 0),
      I("Gen1", "Stop Bits", &g1.Stp, 10),
      I("Gen1", "Data Bits", &g1.Dat, 8),
      I("Gen1", "Flow Control", &g1.Flo, 0),
      I("Gen1", "GPIB Address", &g1.Pad, 28),
      T("Gen1", "IP Address", T_G1IPA, "192.168.0.0"),
      T("Gen1", "Serial No", T_G1USN, "100028"),
      I("Gen1", "Reset", &g1.Rst, 0),
      I("Gen1", "RF Port", &g1.Rfp, 0),
      I("Gen1", "Ext.Ref", &g1.Osc, 0),
      I("Gen2", "Type", &g2.Typ, 0),
      I("Gen2", "Interface", &g2.Ift, 0),
      I("Gen2", "Serial Port", &g2.Por, 2),
      I("Gen2", "Baudrate", &g2.Bau, 115200),
      I("Gen2", "Parity", &g2.Par, 0),
      I("Gen2", "Stop Bits", &g2.Stp, 10),
      I("Gen2", "Data Bits", &g2.Dat, 8),
      I("Gen2", "Flow Control", &g2.Flo, 0),
      I("Gen2", "GPIB Address", &g2.Pad, 27),
      T("Gen2", "IP Address", T_G2IPA, "192.168.0.1"),
      T("Gen2", "Serial No", T_G2USN, "100028"),
      I("Gen2", "Reset", &g2.Rst, 0),
      I("Gen2", "RF Port", &g2.Rfp, 0),
      I("Gen2", "Ext.Ref", &g2.Osc, 0),
      I("Ana", "Type", &an.Typ, 52),
      I("Ana", "Interface", &an.Ift, 0),
      I("Ana", "Serial Port", &an.Por, 3),
      I("Ana", "Baudrate", &an.Bau, 115200),
      I("Ana", "Parity", &an.Par, 0),
      I("Ana", "Stop Bits", &an.Stp, 10),
      I("Ana", "Data Bits", &an.Dat, 8),
      I("Ana", "Flow Control", &an.Flo, 0),
      I("Ana", "GPIB Address", &an.Pad, 28),
      T("Ana", "IP Address", T_ANIPA, "192.168.0.0"),
      T("Ana", "Serial No", T_ANUSN, "100028"),
      I("Ana", "Product ID", &an.Pid, 3),
      I("Ana", "Reset", &an.Rst, 0),
      I("Ana", "Ana RF Port", &an.Rfp, 0),
      I("Ana", "Ana Ext.Ref", &an.Osc, 0),
      I("Ana", "Rec Attenuation", &kr.Att, 0),
      I("Ana", "Rec Auto Att", &kr.Ata, 0),
      I("Ana", "Rec IBW", &kr.Ibw, 0),
      I("Ana", "Rec Detector", &kr.Det, 0),
      I("Ana", "Rec Units dBm", &kr.Uni, 0),
      D("Ana", "RBW", &ka.Rbw, 0),
      I("Ana", "RBW I", &ka.RbwI, 0),
      D("Ana", "VBW", &ka.Vbw, 0),
      I("Ana", "VBW I", &ka.VbwI, 0),
      D("Ana", "Ref.Level", &ka.Rlv, 0),
      D("Ana", "Sweep Time", &ka.Swt, 0),
      I("Ana", "Fast", &ka.Fst, 1),
      T("Ana", "VXI Path", T_VXI, ""),
      I("Ana", "Tracking Generator", &an.Tgn, 0),
      I("Km", "KM64 Resolution", &an.Res, 3),
  }};
  // The same array is returned on every call, so callers may iterate it freely.
  return items;
}

// Outcome state read back by CfgLastResult and CfgLastErrno. A load sets only g_lastResult, so
// CfgLastErrno keeps describing the last save.
int g_lastResult = CFG_OK;
int g_lastErrno = 0;

}  // namespace

// Spans are not in the schema because only start, stop and centre are stored, so they are set
// here. 900 equals the default stop 1000 minus start 100; generator 2 starts and stops at 0, so
// its span is 0.
void SetCfgDefaults() {
  for (const auto& it : schema()) {
    switch (it.kind) {
      case Kind::Int: *it.i = static_cast<int>(it.dflt); break;
      case Kind::Dbl: *it.d = it.dflt; break;
      case Kind::Txt: setTxt(it.txt, it.sdflt); break;
    }
  }
  g1.FSpn = 900;
  g2.FSpn = 0;
}

int LoadCfgFile(const char* path) {
  // Defaults come first. A missing file, a missing "Position" section or a key absent from the
  // file then leaves every affected field at its default.
  SetCfgDefaults();
  tq::ini::Ini ini;
  // A null path is reported exactly like an unreadable file.
  if (!path || ini.readFromFile(path) != 0) {
    g_lastResult = CFG_NO_FILE;
    return 0;
  }
  // Without "Position" nothing from the file is applied, even keys of other sections.
  if (!ini.sectionExists("Position")) {
    g_lastResult = CFG_NO_POSITION;
    return 0;
  }
  for (const auto& it : schema()) {
    switch (it.kind) {
      case Kind::Int: ini.getInt(it.sec, it.key, *it.i); break;
      case Kind::Dbl: ini.getDouble(it.sec, it.key, *it.d); break;
      case Kind::Txt: {
        std::string v;
        // Only a string reported as kTaken replaces the text field; any other result keeps the
        // default set above.
        if (ini.getString(it.sec, it.key, v) == tq::ini::kTaken) setTxt(it.txt, v);
        break;
      }
    }
  }
  g_lastResult = CFG_OK;
  return 0;
}

// Every item is written from the globals as they are at the call, in schema order, whatever was
// loaded before.
std::string CfgText() {
  tq::ini::Ini ini;
  for (const auto& it : schema()) {
    switch (it.kind) {
      case Kind::Int: ini.putInt(it.sec, it.key, *it.i); break;
      case Kind::Dbl: ini.putDouble(it.sec, it.key, *it.d); break;
      case Kind::Txt: ini.putString(it.sec, it.key, getTxt(it.txt)); break;
    }
  }
  return ini.toText();
}

int SaveCfgFile(const char* path) {
  // The failure result is set first and errno cleared. A null path, or any failing step, then
  // leaves CFG_NO_FILE. The && chain stops at the first failure, so commit runs only after a
  // complete write.
  g_lastResult = CFG_NO_FILE;
  g_lastErrno = 0;
  if (!path) return 0;
  tq::AtomicFile f(path);
  if (f.open() == 0 && f.write(CfgText()) && f.commit() == 0) g_lastResult = CFG_OK;
  // Taken whether or not the save succeeded, so a failed open, write or commit reports its own
  // error number.
  g_lastErrno = f.error();
  return 0;
}

int CfgLastResult() { return g_lastResult; }
int CfgLastErrno() { return g_lastErrno; }

// For example, dir "/opt/q" and appNam "quanrel" give "/opt/q/quanrel.cfg". A dir that already
// ends in "/" yields "//", since no separator is merged.
int MakCfgFileName(std::string_view dir, std::string_view appNam, PathText& out) {
  std::string p(dir);
  p += '/';
  p += appNam;
  p += ".cfg";
  // The length check comes before the assignment, so out never receives a cut path and stays
  // untouched on -1.
  if (p.size() > PathText::kMax) return -1;
  out = p;
  return 0;
}
