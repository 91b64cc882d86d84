#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>

#include "visa/visa.h"

using namespace visa;

namespace {

#ifdef FAKE_GPIB_PATH
// Through the fake linux-gpib library with no bench behind it: the library is
// loaded and ibdev accepts the address, but nobody listens there.
TEST(GpibFakeLibrary, OpensAndReportsNoListener) {
  ::setenv("TQVISA_GPIB_LIBRARY", FAKE_GPIB_PATH, 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "GPIB0::5::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  ViUInt16 pad = 0, sad = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_GPIB_PRIMARY_ADDR, &pad), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_GPIB_SECONDARY_ADDR, &sad), VI_SUCCESS);
  EXPECT_EQ(pad, 5);
  EXPECT_EQ(sad, 0xFFFF);
  EXPECT_LT(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
  viClose(rm);
  ::unsetenv("TQVISA_GPIB_LIBRARY");
}
#endif

#ifdef STANDIN_GPIB_PATH
// A session on the stand-in library's instrument, with the library's test hooks.
class GpibStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TQVISA_GPIB_LIBRARY", STANDIN_GPIB_PATH, 1);
    lib = ::dlopen(STANDIN_GPIB_PATH, RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, "GPIB0::9::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(viClear(vi), VI_SUCCESS);  // nothing left by an earlier test
  }
  void TearDown() override {
    viClose(rm);
    if (lib) ::dlclose(lib);
    ::unsetenv("TQVISA_GPIB_LIBRARY");
  }
  // Calls the hook of that name (a test fails when the library has none).
  template <typename R = void>
  R hook(const char* name) {
    auto f = reinterpret_cast<R (*)()>(::dlsym(lib, name));
    EXPECT_NE(f, nullptr) << name;
    if (!f) return R();
    return f();
  }
  int clears() { return hook<int>("standin_gpib_clears"); }
  void* lib = nullptr;
  ViSession rm = 0, vi = 0;
};

// A write that the board reports as timed out, while the instrument took the
// command late and answers it: the device is cleared before the next command, so
// that answer never passes for the next query's reply.
TEST_F(GpibStandIn, AFailedWriteIsClearedBeforeTheNextCommand) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
  const int before = clears();
  auto query = [&](const char* cmd, ViStatus want, const char* reply) {
    char buf[101] = {};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(viQueryf(vi, cmd, "%100c", buf), want) << cmd;
    EXPECT_STREQ(buf, reply) << cmd;
    EXPECT_LE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << cmd;
  };
  hook("standin_gpib_fail_next_write");
  query("ECHO first\n", VI_ERROR_TMO, "");
  query("ECHO second\n", VI_SUCCESS, "second\n");
  query("*IDN?\n", VI_SUCCESS, "STANDIN,GPIB,0,1\n");
  EXPECT_EQ(clears() - before, 1);
}

// A serial poll that fails once, while the instrument holds a reply (a wait for
// "message available"): a serial poll reads no message, so nothing is cleared, the
// next poll still shows the reply, and the read takes it.
TEST_F(GpibStandIn, ASerialPollThatFailsClearsNothing) {
  const int before = clears();
  ASSERT_EQ(viPrintf(vi, "ECHO kept\n"), VI_SUCCESS);
  hook("standin_gpib_fail_next_poll");
  ViUInt16 stb = 0;
  EXPECT_LT(viReadSTB(vi, &stb), VI_SUCCESS);
  ASSERT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb & 0x10, 0x10);
  char buf[101] = {};
  EXPECT_EQ(viScanf(vi, "%100c", buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "kept\n");
  EXPECT_EQ(clears(), before);
}
#endif

TEST(GpibLibrary, MissingLibraryIsReported) {
  ::setenv("TQVISA_GPIB_LIBRARY", "/no/such/libgpib.so.0", 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "GPIB1::20::3::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(vi, VI_NULL);
  viClose(rm);
  ::unsetenv("TQVISA_GPIB_LIBRARY");
}

}  // namespace
