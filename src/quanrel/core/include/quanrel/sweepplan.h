// The sweep plan: level steps, frequency points and the RF, LO and IF tables.
#pragma once

#include <vector>

inline constexpr int kMaxPlanPoints = 10'000'000;  // most points a plan may have

extern int NLvl;                 // level steps of a sweep (may be below 1)
extern int NSmp;                 // frequency points of a sweep
extern std::vector<double> G0Frq;  // MHz, generator 1 (RF), NSmp entries
extern std::vector<double> G1Frq;  // MHz, generator 2 (LO), NSmp entries
extern std::vector<double> AnFrq;  // MHz, analyzer (IF), NSmp entries

// Plans the sweep from g1, g2, an and sw, and writes an.FMin, an.FMax and (in
// the fixed modes) g2.FMax, g2.FCnt, g2.FSpn back. 0 when planned; -1 when the
// plan is refused (no finite step, non-finite input, too many points, out of
// memory): then nothing at all has changed and the previous plan stays.
int ClcSwpPar();
