/*
 * Eight threads each open a resource manager and a session 200 times, run one formatted query and
 * close both, adding every failed call or wrong reply to a shared atomic counter. The simulator
 * factory set before the threads start gives each session a Loop back end that echoes its last
 * write, and it is reset once every thread has joined. A 60 s watchdog watches the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "visa/backend.h"
#include "visa/visa.h"
#include "watchdog.h"

using namespace visa;

namespace {

// Answers each message with itself.
class Loop : public Backend {
 public:
  // Replaces any unread text, so only the latest message is echoed back.
  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written, const IoSettings&) override {
    pending_.assign(reinterpret_cast<const char*>(buf), count);
    written = count;
    return VI_SUCCESS;
  }
  // Hands out at most count bytes and drops them from pending_. With "5\n" pending and a count of
  // 1, this gives "5" with VI_SUCCESS_MAX_CNT, then "\n" with VI_SUCCESS. With nothing pending, it
  // reports a time-out.
  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings&) override {
    if (pending_.empty()) return VI_ERROR_TMO;
    got = std::min(count, pending_.size());
    std::copy_n(pending_.data(), got, buf);
    pending_.erase(0, got);
    return pending_.empty() ? VI_SUCCESS : VI_SUCCESS_MAX_CNT;
  }
  ViStatus readStb(ViUInt16& stb, const IoSettings&) override {
    stb = 0;
    return VI_SUCCESS;
  }
  ViStatus clear(const IoSettings&) override { return VI_SUCCESS; }
  ViStatus gpibControlRen(ViUInt16, const IoSettings&) override { return VI_SUCCESS; }

 private:
  std::string pending_;
};

TEST(Threads, SessionsOpenUseAndCloseConcurrently) {
  ::setenv("TQVISA_SIM", "loop", 1);
  setSimulatorFactory([](std::string_view, std::unique_ptr<Backend>& out) {
    out = std::make_unique<Loop>();
    return VI_SUCCESS;
  });
  std::atomic<int> failures{0};
  tqtest::Watchdog dog(std::chrono::seconds(60), "eight threads opening, using and closing sessions (a deadlock?)");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        ViSession rm = 0, vi = 0;
        if (viOpenDefaultRM(&rm) != VI_SUCCESS ||
            viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi) != VI_SUCCESS) {
          ++failures;
          continue;
        }
        int back = -1;
        // Each value is unique across threads (thread 3, pass 7 sends 3007), so a reply that
        // reached the wrong session shows up as a mismatch.
        if (viQueryf(vi, "%d\n", "%d", t * 1000 + i, &back) != VI_SUCCESS || back != t * 1000 + i)
          ++failures;
        if (viClose(vi) != VI_SUCCESS || viClose(rm) != VI_SUCCESS) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  setSimulatorFactory(nullptr);
  ::unsetenv("TQVISA_SIM");
}

}  // namespace
