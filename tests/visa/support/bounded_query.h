// A query with "%100c" for the VISA layer's tests of misbehaving instruments,
// bounded twice: its time is checked against a bound, and a watchdog ends a call
// that waits for ever.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "visa/visa.h"
#include "watchdog.h"

namespace tqtest {

struct Reply {
  visa::ViStatus status;
  std::string text;
};

inline std::int64_t msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
      .count();
}

inline Reply boundedQuery(visa::ViSession vi, const std::string& cmd, std::int64_t boundMs) {
  char buf[101] = {};
  const auto t0 = std::chrono::steady_clock::now();
  const visa::ViStatus st = within(std::chrono::milliseconds(boundMs + 10000), "a query: " + cmd,
                                   [&] { return visa::viQueryf(vi, cmd.c_str(), "%100c", buf); });
  EXPECT_LE(msSince(t0), boundMs) << cmd;
  return {st, buf};
}

}  // namespace tqtest
