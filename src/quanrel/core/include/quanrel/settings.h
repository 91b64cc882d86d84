// Program-wide settings records and program state of the measurement
// application. Everything is zero or empty at program start; LoadCfgFile gives
// the stored fields their defaults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tqdevlib/devrec.h"

// Sweep settings (configuration section "Sweep").
struct SwpSet {
  int LogSweep = 0;    // logarithmic sweep with Count points; 0 linear in StepFreq steps
  int Count = 0;       // points of a logarithmic sweep
  int NormGen = 0;     // normalization acts on: 0 the readings, 1 the generator level
  int UpperSB = 0;     // sideband: 1 upper, 0 lower
  int FixedLO = 0;     // generator 2 stays at its start frequency
  int FixedIF = 0;     // the analyzer frequency stays fixed, generator 2 is swept
  int DisplayAna = 0;  // X axis: 1 analyzer (IF) frequency, 0 generator 1 (RF)
  int LevelSweep = 0;  // generator 1 level swept LMin..LMax in LSte steps
  int RfOnAfter = 0;   // generator 1 RF stays on after a measurement
  double StepFreq = 0; // MHz, RF step of a linear sweep
  double Delay = 0;    // s, dwell before each reading
  double Num = 0;      // frequency factor numerator
  double Den = 0;      // frequency factor denominator
};

// Graph display settings (configuration section "Display").
struct DspSet {
  int XLog = 0;
  int Y1Log = 0;
  int XAuto = 0;
  int Y1Auto = 0;
  int NIndex = 0;      // level step used by Normalize and Conv. Loss
  double FMin = 0;     // MHz, X axis
  double FMax = 0;
  double Y1Min = 0;    // only kept in the configuration file
  double Y1Max = 0;
  double Y2Min = 0;    // Y axis
  double Y2Max = 0;
};

// Run panel position and size (configuration section "Position"), pixels.
struct WndPos {
  int Dy = 0;
  int Dx = 0;
  int Y = 0;
  int X = 0;
};

// Paths. The directory and configuration path are sized for Linux paths so
// that a long directory never gets cut into another path; VXIPath keeps its
// 259-character field (a longer configured value is cut).
inline constexpr std::size_t kPathLen = 4095;
using PathText = tq::FixText<kPathLen>;
using VxiText = tq::FixText<259>;

// Device and instrument settings records.
extern DevRec g1;  // "Generator1 (RF)"
extern DevRec g2;  // "Generator2 (LO)"
extern DevRec an;  // "Analyzer (IF)"
extern KaSet ka;
extern KrSet kr;

extern SwpSet sw;
extern DspSet ds;
extern WndPos sc;

// Measurement and display state (not stored).
extern int NrmFlg;      // graph shows / measurement applies the normalization
extern int CLossFlg;    // graph shows conversion loss
extern int MeasBrkFlg;  // stop requested
extern int GCol;        // current trace colour index, -1 before the first trace

extern PathText WrkDir;       // executable's directory
extern PathText CfgFileName;  // configuration file in use
extern VxiText VXIPath;       // VXIplug&play framework directory

// Panel handles and the menu bar, written once at start-up.
extern int hRun, hPar, hDev, hMsg, hKrx, hKax, hKa61, hKyi, hKm, hMen;

// Driver library module handles, 0 when the library is not loaded.
extern std::intptr_t hKg, hKa, hKms;

// Back to the program-start state (every record, flag, path and handle zero or
// empty); the trace store and the sweep plan are not touched. For tests.
void ClrPrgState();
