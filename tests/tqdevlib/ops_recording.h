// Shared fixture of the instrument-operation tests: a recording VISA session, waits
// that are logged instead of slept, and a clock that only moves when asked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tqdevlib/power.h"
#include "visa/recording.h"
#include "visa/visa.h"

namespace opstest {

using Lines = std::vector<std::string>;

inline std::vector<double>& waits() {
  static std::vector<double> w;
  return w;
}
inline std::int64_t& clockMs() {
  static std::int64_t t = 0;
  return t;
}
// Every wait advances the clock by its length; every clock read by 1 ms, so that a
// poll without waits still reaches its time-out.
inline void fakeWait(double s) {
  waits().push_back(s);
  clockMs() += static_cast<std::int64_t>(s * 1000.0 + 0.5);
}
inline std::int64_t fakeNow() { return ++clockMs(); }

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    visa::rec::start();
    ASSERT_EQ(visa::viOpenDefaultRM(&rm_), 0);
    ASSERT_EQ(visa::viOpen(rm_, "GPIB0::7::INSTR", 0, 0, &vi_), 0);
    ses = static_cast<int>(vi_);
    visa::rec::clearLog();
    waits().clear();
    clockMs() = 0;
    tq::setPace({fakeWait, fakeNow});
  }
  void TearDown() override {
    tq::setPace({});
    visa::rec::stop();
  }
  static Lines log() { return visa::rec::log(); }
  static void reply(std::string s) { visa::rec::pushReply(std::move(s)); }

  visa::ViSession rm_ = 0, vi_ = 0;
  int ses = 0;
};

}  // namespace opstest
