// Queries and commands that a dialect sends without a line feed ("SWE:TIME?",
// "SW?", "MFL?", the name of a correction table).
#pragma once

#include "visa/visa.h"

namespace tq {

// Where the interface marks the end of every write (GPIB, VXI-11, a serial line
// that ends its writes) the bytes go as the dialect gives them. On a line where
// nothing else ends them (a serial line with END none, a raw socket) the
// instrument would wait for more: a query's reply would come only after the
// time-out, and the next command would be glued to this one. There a line feed
// ends the write.
template <class... A>
int queryUnended(visa::ViSession vi, const char* cmd, const char* rd, A... args) {
  if (visa::writesMarkEnd(vi)) return visa::viQueryf(vi, cmd, rd, args...);
  return visa::viQueryf(vi, "%s\n", rd, cmd, args...);
}

inline int writeUnended(visa::ViSession vi, const char* cmd) {
  if (visa::writesMarkEnd(vi)) return visa::viPrintf(vi, "%s", cmd);
  return visa::viPrintf(vi, "%s\n", cmd);
}

}  // namespace tq
