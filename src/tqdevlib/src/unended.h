// Commands and queries that a dialect sends without a line feed ("SWE:TIME?",
// "MFL?", "INIT:RFG", "REFE %s", "AT %0.3lf", the KT2 analyzer's settings, ...).
#pragma once

#include <cstdarg>
#include <string>

#include "visa/visa.h"

namespace tq {

// Where the interface marks the end of every write (GPIB, VXI-11, a serial line
// that ends its writes) the bytes go as the dialect gives them. On a line where
// nothing else ends them (a serial line with END none, a raw socket) the
// instrument would wait for more: a query's reply would come only after the
// time-out, and the next command would be glued to this one. There a line feed
// ends the write. A format that ends with its own line feed is ended already and
// is sent as it is on every line, so a command table can pass all its formats
// through here.
inline std::string endedFormat(visa::ViSession vi, const char* fmt) {
  std::string f(fmt);
  if ((f.empty() || f.back() != '\n') && !visa::writesMarkEnd(vi)) f += '\n';
  return f;
}

// viPrintf with the format ended where the line needs it.
inline int writeUnended(visa::ViSession vi, const char* fmt, ...) {
  const std::string f = endedFormat(vi, fmt);
  va_list ap;
  va_start(ap, fmt);
  const int st = visa::viVPrintf(vi, f.c_str(), ap);
  va_end(ap);
  return st;
}

// viQueryf with the write format ended where the line needs it; the arguments are
// those of the write format, then those of the read format, as for viQueryf.
inline int queryUnended(visa::ViSession vi, const char* fmt, const char* rd, ...) {
  const std::string f = endedFormat(vi, fmt);
  va_list ap;
  va_start(ap, rd);
  const int st = visa::viVQueryf(vi, f.c_str(), rd, ap);
  va_end(ap);
  return st;
}

}  // namespace tq
