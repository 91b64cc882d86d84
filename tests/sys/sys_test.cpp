/*
 * Checks the platform helpers against the live system: loading libm and resolving cos through
 * DynLib, the executable and working-directory helpers, and the monotonic clock with Delay. The
 * directory test returns to the directory it started in, so later tests see the same working
 * directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "sys/clock.h"
#include "sys/dynlib.h"
#include "sys/paths.h"

namespace {

TEST(DynLib, LoadsSystemLibraryAndResolvesSymbols) {
  tq::DynLib lib("libm.so.6");
  ASSERT_TRUE(lib.loaded()) << lib.error();
  using CosFn = double (*)(double);
  // sym returns the symbol as the requested function-pointer type. cos(0.0) equal to exactly 1.0
  // shows the pointer reaches the library's function.
  auto cosFn = lib.sym<CosFn>("cos");
  ASSERT_NE(cosFn, nullptr);
  EXPECT_DOUBLE_EQ(cosFn(0.0), 1.0);
  EXPECT_EQ(lib.sym<CosFn>("no_such_symbol_here"), nullptr);
}

TEST(DynLib, MissingLibraryLeavesItUnloaded) {
  tq::DynLib lib("libno_such_library_tq.so");
  EXPECT_FALSE(lib.loaded());
  EXPECT_FALSE(lib.error().empty());
  EXPECT_EQ(lib.address("anything"), nullptr);
  // An empty library name is expected to leave the object unloaded as well.
  tq::DynLib empty("");
  EXPECT_FALSE(empty.loaded());
}

TEST(DynLib, MoveTransfersOwnership) {
  tq::DynLib a("libm.so.6", tq::DynLib::Keep::yes);
  ASSERT_TRUE(a.loaded());
  tq::DynLib b(std::move(a));
  EXPECT_TRUE(b.loaded());
  EXPECT_FALSE(a.loaded());  // NOLINT(bugprone-use-after-move)
  b.close();
  EXPECT_FALSE(b.loaded());
}

TEST(Paths, ExeDirHoldsTheTestProgram) {
  const std::string dir = tq::exeDir();
  ASSERT_FALSE(dir.empty());
  // rfind(dir, 0) returning 0 means exePath() begins with exeDir().
  EXPECT_EQ(tq::exePath().rfind(dir, 0), 0u);
  EXPECT_EQ(::access((dir + "/sys_test").c_str(), X_OK), 0);
}

TEST(Paths, CurrentDirFollowsChdir) {
  const std::string before = tq::currentDir();
  ASSERT_TRUE(tq::setCurrentDir("/tmp"));
  EXPECT_EQ(tq::currentDir(), "/tmp");
  EXPECT_FALSE(tq::setCurrentDir(""));
  EXPECT_FALSE(tq::setCurrentDir("/no/such/dir/tq"));
  ASSERT_TRUE(tq::setCurrentDir(before));
}

TEST(Clock, MonotonicAndDelayWaits) {
  const auto t0 = tq::monoMs();
  tq::Delay(0.02);
  const auto t1 = tq::monoMs();
  // A 20 ms delay lasts at least 20 ms on the monotonic clock.
  EXPECT_GE(t1 - t0, 20);
  tq::Delay(-1.0);  // a negative delay returns without waiting
  EXPECT_GE(tq::monoMs(), t1);
  const double s0 = tq::timerSeconds();
  tq::Delay(0.01);
  EXPECT_GE(tq::timerSeconds() - s0, 0.01);
}

}  // namespace
