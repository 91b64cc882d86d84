// The checks the serial and the socket tests make on a misbehaving line: each
// call returns its status within the session time-out plus a generous slack, and
// once the instrument behaves again the next query gets its own reply.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hostile_line.h"
#include "visa/visa.h"
#include "watchdog.h"

namespace tqtest {

struct LineCase {
  const char* name;
  LineMode mode;
  visa::ViStatus status;
};

inline std::string lineCaseName(const ::testing::TestParamInfo<LineCase>& i) { return i.param.name; }

inline void expectBoundedThenOwnReply(visa::ViSession vi, HostileLine& line, const LineCase& c) {
  using namespace visa;
  const ViUInt32 tmoMs = c.mode == LineMode::huge ? 5000 : 600;
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, tmoMs), VI_SUCCESS);
  line.set(c.mode);
  // The query, then (but after a refused huge reply) a read of its own: a later
  // call is bounded as well as the first.
  for (int i = 0; i < (c.mode == LineMode::huge ? 1 : 2); ++i) {
    char idn[101] = "untouched";
    const auto t0 = std::chrono::steady_clock::now();
    // Bounded here too: a call that waits for ever ends the test in seconds.
    const ViStatus st = within(std::chrono::milliseconds(tmoMs + 10000),
                               std::string(i == 0 ? "a query" : "a read") + " (" + c.name + " line)",
                               [&] { return i == 0 ? viQueryf(vi, "*IDN?\n", "%100c", idn) : viScanf(vi, "%100c", idn); });
    EXPECT_EQ(st, c.status) << c.name << " call " << i;
    EXPECT_LE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(tmoMs + 1500))
        << c.name << " call " << i;
    EXPECT_STREQ(idn, "untouched") << c.name;
  }
  line.set(LineMode::normal);
  char echo[101] = {};
  ASSERT_EQ(within(std::chrono::milliseconds(tmoMs + 10000), "the query after the line behaves again",
                   [&] { return viQueryf(vi, "ECHO mine\n", "%100c", echo); }),
            VI_SUCCESS)
      << c.name;
  EXPECT_STREQ(echo, "mine\n") << c.name;
}

}  // namespace tqtest
