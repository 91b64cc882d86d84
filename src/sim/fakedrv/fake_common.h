// Shared by the fake driver libraries: where calls go (the host's bench through the
// hub, or a private bench), and the call log each library keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/bridge.h"

#define TQFAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fakedrv {

// The host's bridge, or this library's private one (bench from TQSIM_BENCH, USB
// instruments made on demand).
const TqSimBridge& bridge();

// Call log of one library.
class CallLog {
 public:
  void add(std::string line);
  int count() const;
  // Copies line i into buf (terminated, cut to size); returns its full length or -1.
  int line(int i, char* buf, int size) const;
  void clear();
};
CallLog& callLog();

// Argument formatting for log lines.
std::string dbl(double v);
std::string num(long long v);
std::string str(const char* s);
std::string ptr(const void* p);

template <typename... A>
std::string line(const char* fn, const A&... a) {
  std::string s = fn;
  ((s += ' ', s += a), ...);
  return s;
}

// Logs the call and hands it to the bridge.
std::int32_t forward(const std::string& logLine, TqSimUsbCall& call);

}  // namespace fakedrv

// Every library exports its log under its own prefix.
#define TQFAKE_LOG_EXPORTS(prefix)                                                                 \
  TQFAKE_EXPORT int prefix##_fakelog_count() { return fakedrv::callLog().count(); }                \
  TQFAKE_EXPORT int prefix##_fakelog_line(int i, char* buf, int size) {                           \
    return fakedrv::callLog().line(i, buf, size);                                                  \
  }                                                                                                \
  TQFAKE_EXPORT void prefix##_fakelog_clear() { fakedrv::callLog().clear(); }
