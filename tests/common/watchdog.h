// A bound on one stretch of a test: when the stretch has not ended in its time,
// the test program fails at once with a message naming the test and what did not
// end, so that a wait or a loop that no longer ends fails in seconds rather than
// at the test runner's time-out. The stretch itself cannot be cancelled (it may
// hold a session or a lock), so the program ends instead of the stretch.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tqtest {

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds bound, std::string what) : what_(std::move(what)) {
    std::string test = "(no test)";
    if (const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info())
      test = std::string(t->test_suite_name()) + "." + t->name();
    thread_ = std::thread([this, bound, test] {
      std::unique_lock lock(mu_);
      if (cv_.wait_for(lock, bound, [this] { return done_; })) return;
      std::fprintf(stderr, "[  FAILED  ] %s: %s did not end within %lld ms\n", test.c_str(), what_.c_str(),
                   static_cast<long long>(bound.count()));
      std::fflush(stderr);
      std::_Exit(1);
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// Runs fn under a watchdog of the given bound and returns what fn returns.
template <class Fn>
auto within(std::chrono::milliseconds bound, const std::string& what, Fn&& fn) {
  Watchdog dog(bound, what);
  return fn();
}

}  // namespace tqtest
