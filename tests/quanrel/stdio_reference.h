// The data file written and read the plain way, with fprintf and fscanf; the
// fast writer and reader must give and take exactly the same bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "quanrel/tracestore.h"

namespace testutil {

// Writes and reads the trace data file with plain stdio calls. The file holds three count lines,
// then one row per sample: the frequency, then every trace's value at every level, with traces
// outer and levels inner. The reader parses the counts back, sizes the frequency table and the
// store from them with MakTrcStore, and then fills both row by row.
inline int stdioWriteDat(const char* path, const TrcStore& st, int nTrc, int nLvl, int nSmp,
                         const std::vector<double>& anFrq) {
  FILE* f = std::fopen(path, "w");
  if (!f) return -1;
  std::fprintf(f, "Repetition  Count: %d\n", nTrc);
  std::fprintf(f, "Level Sweep Count: %d\n", nLvl);
  std::fprintf(f, "Measurement Count: %d\n", nSmp);
  for (int i = 0; i < nSmp; ++i) {
    std::fprintf(f, "%lf", anFrq[static_cast<std::size_t>(i)]);
    for (int t = 0; t < nTrc; ++t)
      for (int l = 0; l < nLvl; ++l)
        std::fprintf(f, " %0.3lf", st.at(t, l)->Val[static_cast<std::size_t>(i)]);
    std::fprintf(f, "\n");
  }
  return std::fclose(f) == 0 ? 0 : -1;
}

inline int stdioReadDat(const char* path, TrcStore& st, int& nTrc, int& nLvl, int& nSmp,
                        std::vector<double>& anFrq) {
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char w[6][64];
  // Each header line is read as its label words and then its count. The words go to w and are
  // dropped, with w[0] reused, so a good header needs all ten conversions.
  if (std::fscanf(f, "%63s%63s%d%63s%63s%63s%d%63s%63s%d", w[0], w[1], &nTrc, w[2], w[3], w[4],
                  &nLvl, w[5], w[0], &nSmp) != 10) {
    std::fclose(f);
    return -1;
  }
  anFrq.assign(static_cast<std::size_t>(nSmp), 0.0);
  MakTrcStore(nTrc, nLvl, nSmp, st);
  for (int i = 0; i < nSmp; ++i) {
    // A missing frequency ends the reading, but the function still returns 0.
    if (std::fscanf(f, "%lf", &anFrq[static_cast<std::size_t>(i)]) != 1) break;
    for (int t = 0; t < nTrc; ++t)
      for (int l = 0; l < nLvl; ++l)
        if (std::fscanf(f, "%lf", &st.at(t, l)->Val[static_cast<std::size_t>(i)]) != 1) break;
  }
  std::fclose(f);
  return 0;
}

}  // namespace testutil
