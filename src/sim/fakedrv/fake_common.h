// Shared by the fake driver libraries: where calls go (the host's bench through the
// hub, or a private bench), and the call log each library keeps.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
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

// A call of entry point fn on handle vi with no arguments filled in yet.
TqSimUsbCall blankCall(const char* fn, std::uint32_t vi);

// fn(rsrc, idQuery, reset, vi): opens a session; *vi gets the new handle, 0 on failure.
std::int32_t initCall(const char* fn, const char* rsrc, std::uint16_t idQuery, std::uint16_t reset,
                      std::uint32_t* vi);

// fn(vi, out): reads one double; *out gets it.
std::int32_t getDoubleCall(const char* fn, std::uint32_t vi, double* out);

// fn(vi, args...) whose arguments are all inputs: integers fill i[], doubles d[], each
// in order; the log line lists the handle and the arguments as passed.
template <typename... A>
std::int32_t plainCall(const char* fn, std::uint32_t vi, A... a) {
  static_assert(((std::is_integral_v<A> ? 1 : 0) + ... + 0) <= 3, "at most three integer arguments");
  static_assert(((std::is_floating_point_v<A> ? 1 : 0) + ... + 0) <= 2, "at most two double arguments");
  TqSimUsbCall c = blankCall(fn, vi);
  int ni = 0;
  int nd = 0;
  auto put = [&](auto v) -> std::string {
    if constexpr (std::is_floating_point_v<decltype(v)>) {
      c.d[nd++] = v;
      return dbl(v);
    } else {
      c.i[ni++] = static_cast<std::int32_t>(v);
      return num(v);
    }
  };
  std::string l = line(fn, num(vi));
  ((l += ' ', l += put(a)), ...);
  (void)put;  // a call without arguments uses none
  return forward(l, c);
}

}  // namespace fakedrv

// Every library exports its log under its own prefix.
#define TQFAKE_LOG_EXPORTS(prefix)                                                                 \
  TQFAKE_EXPORT int prefix##_fakelog_count() { return fakedrv::callLog().count(); }                \
  TQFAKE_EXPORT int prefix##_fakelog_line(int i, char* buf, int size) {                           \
    return fakedrv::callLog().line(i, buf, size);                                                  \
  }                                                                                                \
  TQFAKE_EXPORT void prefix##_fakelog_clear() { fakedrv::callLog().clear(); }
