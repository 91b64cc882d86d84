// The application's wait hook: the waits of a reading run in slices with the
// hook between them, the status-byte polls call it between reads, a nonzero
// hook ends the reading at once, and time spent in the hook is followed by one
// more read before a poll gives up.
#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "ops_recording.h"
#include "tqdevlib/power.h"
#include "visa/recording.h"

using opstest::clockMs;
using opstest::Lines;
using opstest::waits;
using ::testing::ElementsAre;

namespace {

int gCalls = 0;
int gStopAt = -1;         // the hook asks to stop at this call (-1: never)
int gPauseAt = 1;         // the call that takes gPause ms (a menu held open)
std::int64_t gPause = 0;

int hook() {
  ++gCalls;
  if (gCalls == gPauseAt) clockMs() += gPause;
  return gCalls == gStopAt ? 1 : 0;
}

class WaitHook : public opstest::Recording {
 protected:
  void SetUp() override {
    Recording::SetUp();
    gCalls = 0;
    gStopAt = -1;
    gPauseAt = 1;
    gPause = 0;
    tq::setWaitHook(hook);
  }
  void TearDown() override {
    tq::setWaitHook(nullptr);
    Recording::TearDown();
  }
  static Lines log() { return visa::rec::log(); }
  // A clock that moves only by the waits (and the hook's pauses), so that the
  // slices of a wait come out exact.
  static void stillClock() {
    tq::setPace({opstest::fakeWait, [] { return clockMs(); }});
  }
};

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

TEST_F(WaitHook, TheSettlingWaitRunsInSlicesWithTheHookBetween) {
  stillClock();
  visa::rec::pushReply("-20.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 45, 1e9, dBm, 1.0, 1, 0.01, 0), 0);
  EXPECT_EQ(dBm, -20.5);
  // 1 s in 50 slices of 20 ms, the hook before each and once at the end.
  EXPECT_EQ(waits(), std::vector<double>(50, 0.020));
  EXPECT_EQ(gCalls, 51);
  EXPECT_EQ(clockMs(), 1000);
  EXPECT_THAT(log(), ElementsAre("W FREQ:CENT 1000000000.0;*WAI\n", "W INIT;*WAI\n",
                                 "W CALC:MARK:FUNC:SUMM:RMS:RES?\n", "R"));
}

TEST_F(WaitHook, StopDuringTheSettlingWaitEndsTheReadingAtOnce) {
  gStopAt = 10;
  double dBm = 5;
  EXPECT_EQ(tqAna_GetPower(ses, 45, 1e9, dBm, 1000.0, 1, 0.01, 0), TQ_ERROR_WAIT_STOPPED);
  EXPECT_EQ(dBm, 0.0);
  EXPECT_EQ(gCalls, 10);
  EXPECT_LT(sum(waits()), 0.2);  // nowhere near the 1000 s dwell
  EXPECT_THAT(log(), ElementsAre("W FREQ:CENT 1000000000.0;*WAI\n"));  // no sweep, no query
}

TEST_F(WaitHook, AWaitNeverOutlastsItsLength) {
  stillClock();
  // 250 ms: twelve whole slices and the 10 ms left, the hook before each and at the end.
  EXPECT_EQ(tq::paceWait(0.25), 0);
  std::vector<double> slices(12, 0.020);
  slices.push_back(0.010);
  EXPECT_EQ(waits(), slices);
  EXPECT_EQ(gCalls, 14);
  EXPECT_EQ(clockMs(), 250);
  // Time spent in the hook counts: a wait that the hook held past its end is over,
  // with no slice waited after it.
  waits().clear();
  gCalls = 0;
  gPause = 5000;
  clockMs() = 0;
  EXPECT_EQ(tq::paceWait(0.25), 0);
  EXPECT_TRUE(waits().empty());
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(clockMs(), 5000);
}

TEST_F(WaitHook, StopBetweenTheStatusByteReadsEndsThePoll) {
  gStopAt = 3;
  double dBm = 5;
  EXPECT_EQ(tqAna_GetPower(ses, 60, 1e9, dBm, 0, 1, 0, 1), TQ_ERROR_WAIT_STOPPED);
  for (const auto& line : log()) EXPECT_NE(line, "W PS\n");
  EXPECT_EQ(dBm, 0.0);
  visa::rec::clearLog();
  gCalls = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 65, 1e9, dBm, 0, 1, 0, 1), TQ_ERROR_WAIT_STOPPED);
  for (const auto& line : log()) EXPECT_NE(line, "W :SENS1:DATA?\n");
}

// A menu held open for a minute in the hook (far past the session time-out):
// the poll reads once more, finds the instrument done, and the point is read.
TEST_F(WaitHook, APauseInTheHookIsFollowedByOneMoreRead) {
  // KA60: the pause between the first read and the second.
  gPause = 60000;
  visa::rec::pushStb(0);
  visa::rec::pushStb(0x80);
  visa::rec::pushReply("1000000000,-33.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(ses, 60, 1e9, dBm, 0, 1, 0, 1), 0);
  EXPECT_EQ(dBm, -33.5);
  // KM65: the pause in the wait of the second pass (each 0.1 s wait calls the
  // hook about six times), after which the third read finds the message.
  visa::rec::clearLog();
  gCalls = 0;
  gPauseAt = 8;
  visa::rec::pushStb(0);
  visa::rec::pushStb(0);
  visa::rec::pushStb(0x10);
  visa::rec::pushReply("-7.25\n");
  EXPECT_EQ(tqAna_GetPower(ses, 65, 1e9, dBm, 0, 1, 0, 1), 0);
  EXPECT_EQ(dBm, -7.25);
  EXPECT_GE(gCalls, 12);
}
