// Configuration of the three devices before a measurement: opening, the generators'
// range checks and RF on, reference oscillators, and the analyzer's measurement
// state with single sweep and display update off.
#pragma once

#include "tqdevlib/devrec.h"

// Results of tqCfgDev: the role and the step that failed.
inline constexpr int CFG_OK = 0;
inline constexpr int CFG_G1_INIT = -1;
inline constexpr int CFG_G1_LMAX = -2;
inline constexpr int CFG_G1_LMIN = -3;
inline constexpr int CFG_G1_FMAX = -4;
inline constexpr int CFG_G1_FMIN = -5;
inline constexpr int CFG_G1_RFON = -6;
inline constexpr int CFG_G1_OSC = -7;
inline constexpr int CFG_G2_INIT = -8;
inline constexpr int CFG_G2_LMAX = -9;
inline constexpr int CFG_G2_LMIN = -10;
inline constexpr int CFG_G2_FMAX = -11;
inline constexpr int CFG_G2_FMIN = -12;
inline constexpr int CFG_G2_RFON = -13;
inline constexpr int CFG_G2_OSC = -14;
inline constexpr int CFG_AN_INIT = -15;
inline constexpr int CFG_AN_FRECFG = -16;
inline constexpr int CFG_AN_SWEEP = -17;
inline constexpr int CFG_AN_SWT = -18;  // its step's result is ignored: never returned
inline constexpr int CFG_AN_DISPL = -19;
inline constexpr int CFG_AN_OSC = -20;

// Returns 0 or one of the codes above; the first failing step ends it.
int tqCfgDev(DevRec& g1, DevRec& g2, DevRec& an, KaSet ka, KrSet& kr);
