// Puts every global of the measurement core back to its program-start state.
#pragma once

#include "quanrel/cfgfile.h"
#include "quanrel/settings.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"

namespace testutil {

inline void resetCore() {
  ClrPrgState();
  DelAllArr();
  Nrm.clear();
  NrmSwp.reset();
  NLvl = NSmp = 0;
  G0Frq.clear();
  G1Frq.clear();
  AnFrq.clear();
}

}  // namespace testutil
