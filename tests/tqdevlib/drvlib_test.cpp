// Driver library loading (the fake driver libraries of the simulator stand in for
// the real ones), guarded calls, the openings of the USB types through them, and
// the framework path look-up.
#include "tqdevlib/drvlib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/inprocess.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/sessions.h"
#include "test_dirs.h"

namespace {

std::string libDir() { return testLibDir(); }

// The call log a fake driver library keeps, read through its own exports.
std::vector<std::string> fakeLog(const char* file, const char* prefix) {
  std::vector<std::string> out;
  // RTLD_NOLOAD opens the library only if it is already loaded, so reading a log never loads it.
  // If it is not loaded, or lacks either export, the result is empty.
  void* h = dlopen((libDir() + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return out;
  using CountFn = int (*)();
  using LineFn = int (*)(int, char*, int);
  auto count = reinterpret_cast<CountFn>(dlsym(h, (std::string(prefix) + "_fakelog_count").c_str()));
  auto line = reinterpret_cast<LineFn>(dlsym(h, (std::string(prefix) + "_fakelog_line").c_str()));
  if (count != nullptr && line != nullptr)
    for (int i = 0; i < count(); ++i) {
      char buf[512];
      line(i, buf, sizeof buf);
      out.emplace_back(buf);
    }
  // Drops only the reference taken by dlopen above; the library stays loaded for the code under
  // test.
  dlclose(h);
  return out;
}

// Same look-up as fakeLog. It does nothing when the library is not loaded or has no clear export.
void clearFakeLog(const char* file, const char* prefix) {
  void* h = dlopen((libDir() + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return;
  using ClearFn = void (*)();
  auto clear = reinterpret_cast<ClearFn>(dlsym(h, (std::string(prefix) + "_fakelog_clear").c_str()));
  if (clear != nullptr) clear();
  dlclose(h);
}

// rfind from position 0 can match only at the start, so this tests for a prefix.
bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

TEST(DrvLib, GuardedCallOfANullEntryPoint) {
  TqKg28SetRFLevel none = nullptr;
  // A null entry point gives kDrvNoEntry without a call. With a real function the arguments pass
  // through: 3 plus 4.0 gives 7.
  EXPECT_EQ(drvCall(none, 1u, -10.0), kDrvNoEntry);
  EXPECT_EQ(kDrvNoEntry, visa::VI_ERROR_NSUP_OPER);
  TqKg28SetRFLevel some = [](TqDrvHandle vi, double dBm) -> TqDrvStatus {
    return static_cast<TqDrvStatus>(vi) + static_cast<TqDrvStatus>(dBm);
  };
  EXPECT_EQ(drvCall(some, 3u, 4.0), 7);
}

TEST(DrvLib, MissingLibraryGivesZeroAndNullPointers) {
  EXPECT_EQ(tqDll_LoadFile(DrvFamily::Km64, "libtq_no_such_driver.so"), 0);
  EXPECT_EQ(pKmInit, nullptr);
  EXPECT_EQ(pKmMeas, nullptr);
  EXPECT_EQ(tqDll_LoadFile(DrvFamily::Km64, ""), 0);
  DevRec d;
  d.Typ = DEV_KM64;
  d.Ift = IFT_USB;
  // USB opening of a KM64 without a loaded library fails with kDrvNoEntry and leaves Ses at 0.
  EXPECT_EQ(tqDev_Init(d), kDrvNoEntry);
  EXPECT_EQ(d.Ses, 0);
}

TEST(DrvLib, LoadersResolveEveryEntryPoint) {
  const int kg = tqKg28Dll_Init("");
  const int ka = tqKa61Dll_Init("");
  const int km = tqKmDll_Init("");
  ASSERT_NE(kg, 0) << "libtqkg28_32.so not found on LD_LIBRARY_PATH";
  ASSERT_NE(ka, 0);
  ASSERT_NE(km, 0);
  EXPECT_NE(kg, ka);
  EXPECT_NE(ka, km);
  // A later call with a different name returns the handle already held.
  EXPECT_EQ(tqKmDll_Init("ignored"), km);  // a second call keeps the handle
  // 31 entry points: 10 power-meter, 12 analyzer and 9 generator pointers. The index in the
  // failure message counts in this order.
  const void* all[] = {
      reinterpret_cast<void*>(pKmInit), reinterpret_cast<void*>(pKmRevQ), reinterpret_cast<void*>(pKmClos),
      reinterpret_cast<void*>(pKmZero), reinterpret_cast<void*>(pKmAver), reinterpret_cast<void*>(pKmARng),
      reinterpret_cast<void*>(pKmCont), reinterpret_cast<void*>(pKmFreq), reinterpret_cast<void*>(pKmMeas),
      reinterpret_cast<void*>(pKmAbor), reinterpret_cast<void*>(pKaInit), reinterpret_cast<void*>(pKaCSwp),
      reinterpret_cast<void*>(pKaCSwP), reinterpret_cast<void*>(pKaClos), reinterpret_cast<void*>(pKaBwid),
      reinterpret_cast<void*>(pKaFreq), reinterpret_cast<void*>(pKaData), reinterpret_cast<void*>(pKaRLev),
      reinterpret_cast<void*>(pKaOsci), reinterpret_cast<void*>(pKaCSwT), reinterpret_cast<void*>(pKaGSwT),
      reinterpret_cast<void*>(pKaTrig), reinterpret_cast<void*>(pKgInit), reinterpret_cast<void*>(pKgClos),
      reinterpret_cast<void*>(pKgRfOn), reinterpret_cast<void*>(pKgSLev), reinterpret_cast<void*>(pKgGLev),
      reinterpret_cast<void*>(pKgSFrq), reinterpret_cast<void*>(pKgGFrq), reinterpret_cast<void*>(pKgOsci),
      reinterpret_cast<void*>(pKgVect)};
  for (std::size_t i = 0; i < std::size(all); ++i) EXPECT_NE(all[i], nullptr) << "entry point " << i;
}

TEST(DrvLib, LibraryLackingAnEntryPointLeavesItNull) {
  const std::string partial = libDir() + "/partial/libtqkm64_32.so";
  ASSERT_NE(tqDll_LoadFile(DrvFamily::Km64, partial.c_str()), 0) << partial;
  EXPECT_NE(pKmInit, nullptr);
  EXPECT_NE(pKmZero, nullptr);
  EXPECT_EQ(pKmMeas, nullptr);
  double watts = 0;
  // The missing entry point is reported through drvCall as kDrvNoEntry rather than called.
  EXPECT_EQ(drvCall(pKmMeas, 1u, 1, 20000u, &watts), kDrvNoEntry);
  // Back to the whole library for the tests after this one (by path: by name alone
  // the loaded partial library, which has the same soname, would be found again).
  ASSERT_NE(tqDll_LoadFile(DrvFamily::Km64, (libDir() + "/libtqkm64_32.so").c_str()), 0);
  EXPECT_NE(pKmMeas, nullptr);
}

class UsbThroughFakeLibs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TQVISA_SIM",
           "instrument USB::0xB7E::0x7::100001 type=28;"
           "instrument USB::0xB7E::0x0006::100002 type=61;"
           "instrument USB::0x0B7E::0x1a::100003 type=64",
           1);
    sim::installInProcess();
    std::string err;
    ASSERT_TRUE(sim::loadProcessBench(std::getenv("TQVISA_SIM"), &err)) << err;
    ASSERT_NE(tqKg28Dll_Init(""), 0);
    ASSERT_NE(tqKa61Dll_Init(""), 0);
    ASSERT_NE(tqDll_LoadFile(DrvFamily::Km64, (libDir() + "/libtqkm64_32.so").c_str()), 0);
  }
  // Each test's driver logs then hold only that test's calls.
  void SetUp() override {
    clearFakeLog("libtqkg28_32.so", "tqkg28");
    clearFakeLog("libtqka61_32.so", "tqka61");
    clearFakeLog("libtqkm64_32.so", "tqkm64");
  }
};

TEST_F(UsbThroughFakeLibs, Kg28OpenAndClose) {
  DevRec d;
  d.Typ = DEV_KG28;
  d.Ift = IFT_USB;
  d.Usn = "100001";
  d.Rst = 1;
  d.Tst = 1;
  // The driver's identification reply ends up in Msg.
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_NE(d.Ses, 0);
  EXPECT_EQ(d.Msg.view(), "VANTRELL,KG28,100001");
  EXPECT_EQ(tqDev_ExtOsc(d.Ses, d.Typ, 1), 0);
  EXPECT_EQ(tqDev_Close(d), 0);
  EXPECT_EQ(tqDev_Close(d), 0);
  const auto log = fakeLog("libtqkg28_32.so", "tqkg28");
  // Three lines for four calls: the second tqDev_Close makes no driver call.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "tqkg28_init USB::0xB7E::0x7::100001 0 1 ptr");
  EXPECT_EQ(log[1], "tqkg28_configureRefOscilator " + std::to_string(d.Ses) + " 1 1 2");
  EXPECT_EQ(log[2], "tqkg28_close " + std::to_string(d.Ses));
}

TEST_F(UsbThroughFakeLibs, Ka61Open) {
  DevRec d;
  d.Typ = DEV_KA61;
  d.Ift = IFT_USB;
  d.Usn = "100002";
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Msg.view(), "VANTRELL,KA61,100002");
  const auto log = fakeLog("libtqka61_32.so", "tqka61");
  ASSERT_EQ(log.size(), 1u);
  // Tst 1 adds no driver call here: the only logged call is init.
  EXPECT_EQ(log[0], "tqka61_init USB::0xB7E::0x0006::100002 0 0 ptr");
  tqDev_Close(d);
}

TEST_F(UsbThroughFakeLibs, Km64OpenWritesRevision) {
  DevRec d;
  d.Typ = DEV_KM64;
  d.Ift = IFT_USB;
  d.Usn = "100003";
  d.Pid = 0x1a;
  // The resource name in the log carries Pid 0x1a.
  ASSERT_EQ(tqDev_Init(d), 0);
  // Msg is the fixed model prefix followed by the revision the driver returned.
  EXPECT_TRUE(startsWith(d.Msg.str(), "Vantrell KM64-x, ")) << d.Msg.str();
  EXPECT_GT(d.Msg.size(), std::strlen("Vantrell KM64-x, "));
  const auto log = fakeLog("libtqkm64_32.so", "tqkm64");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "tqkm64_init USB::0x0B7E::0x1a::100003 0 0 ptr");
  EXPECT_EQ(log[1], "tqkm64_revision_query " + std::to_string(d.Ses) + " ptr null");
  tqDev_Close(d);
}

TEST_F(UsbThroughFakeLibs, UnknownSerialNumberIsReported) {
  DevRec d;
  d.Typ = DEV_KA62;  // no KA62 on this bench, and its resource names no KA61 either
  d.Ift = IFT_USB;
  d.Usn = "999999";
  d.Tst = 1;
  // The driver is asked for the KA62 under that serial number, finds none and
  // says so; no session is kept and no identification is made up.
  EXPECT_LT(tqDev_Init(d), 0);
  EXPECT_EQ(d.Ses, 0);
  EXPECT_TRUE(d.Msg.empty());
  const auto log = fakeLog("libtqka61_32.so", "tqka61");
  ASSERT_EQ(log.size(), 1u);
  // The KA62 is asked for through the KA61 library, under a resource built from the type and the
  // given serial number.
  EXPECT_EQ(log[0], "tqka61_init USB::0xB7E::0x0028::999999 0 0 ptr");
}

TEST(VxiPath, EnvironmentFirst) {
  char path[kVxiPathSize];
  setenv("VXIPNPPATH", "/srv/vxipnp", 1);
  EXPECT_EQ(tqVXI_Path(path), 0);
  EXPECT_STREQ(path, "/srv/vxipnp");
  const std::string longPath(400, 'p');
  setenv("VXIPNPPATH", longPath.c_str(), 1);
  EXPECT_EQ(tqVXI_Path(path), 0);
  // A 400-character value is cut to kVxiPathSize - 1 characters, which leaves room for the
  // terminator.
  EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(kVxiPathSize - 1));
  unsetenv("VXIPNPPATH");
}

TEST(VxiPath, NullBufferIsRefused) {
  setenv("VXIPNPPATH", "/srv/vxipnp", 1);
  EXPECT_EQ(tqVXI_Path(nullptr), -1);
  unsetenv("VXIPNPPATH");
}

TEST(VxiPath, StandardPlaceOrEmpty) {
  unsetenv("VXIPNPPATH");
  setenv("VXIPNPPATH", "", 1);  // empty counts as unset
  char path[kVxiPathSize];
  // Filling the buffer with 'x' shows that it is written on both outcomes: with the standard
  // directory, or with an empty string when it is missing.
  std::memset(path, 'x', sizeof path);
  struct stat st {};
  const bool exists = ::stat("/opt/vxipnp/linux", &st) == 0 && S_ISDIR(st.st_mode);
  // The expected result follows whether /opt/vxipnp/linux exists as a directory on the machine
  // running the test.
  EXPECT_EQ(tqVXI_Path(path), exists ? 0 : -1);
  EXPECT_STREQ(path, exists ? "/opt/vxipnp/linux" : "");
  unsetenv("VXIPNPPATH");
}

}  // namespace
