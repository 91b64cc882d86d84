// A fake driver library in a process that installed no bridge uses a private bench
// (TQSIM_BENCH) and makes USB instruments on demand.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../src/tqdevlib/include/tqdevlib/drvlib_api.h"

namespace {

TEST(FakeUsbPrivate, WorksWithoutTheHostBench) {
  ::setenv("TQSIM_BENCH", "dut attenuator att=10", 1);
  void* h = ::dlopen("libtqkm64_32.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << ::dlerror();
  auto init = reinterpret_cast<TqKm64Init>(::dlsym(h, "tqkm64_init"));
  auto meas = reinterpret_cast<TqKm64MeassReadMeasurement>(::dlsym(h, "tqkm64_meass_readMeasurement"));
  TqDrvHandle vi = 0;
  ASSERT_GE(init("USB::0x0B7E::0x1b::ANY", 0, 0, &vi), 0);
  double w = 0;
  EXPECT_EQ(meas(vi, 1, 20000, &w), 0);
  EXPECT_GE(w, 0);
}

}  // namespace
