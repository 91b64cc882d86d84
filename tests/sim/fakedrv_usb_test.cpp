// The fake USB driver libraries loaded with dlopen: entry points, the call log with
// the exact arguments, the bridge to this process's bench, and the partial variants.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/bench.h"
#include "sim/bridge.h"
#include "sim/fault.h"
#include "sim/models.h"
#include "../../src/tqdevlib/include/tqdevlib/drvlib_api.h"
#include "watchdog.h"

namespace {

// The build's library folder: $TQ_LIB_DIR, else lib/ beside the test's bin/.
std::string libDir() {
  // TQ_LIB_DIR is used only when it is set and non-empty.
  if (const char* d = std::getenv("TQ_LIB_DIR"); d && *d) return d;
  std::error_code ec;
  // On failure the path is empty and the result is a bare "lib", relative to the working
  // directory.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "lib").string();
}

// Lib has no destructor, so its handle stays open for the rest of the process. Opening the same
// library again yields the copy already loaded, so its call log and handle numbers carry across
// tests.
struct Lib {
  void* h = nullptr;
  explicit Lib(const std::string& path) { h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
  template <typename F>
  F sym(const char* name) const {
    // A missing name gives a null pointer of type F.
    return reinterpret_cast<F>(::dlsym(h, name));
  }
  // The library's own call log.
  std::vector<std::string> log(const std::string& prefix) const {
    // The log functions are found by prefix; for example "tqkm64" looks up tqkm64_fakelog_count
    // and tqkm64_fakelog_line. If the count function is absent, the loop never runs and the log
    // comes back empty.
    auto count = sym<int (*)()>((prefix + "_fakelog_count").c_str());
    auto line = sym<int (*)(int, char*, int)>((prefix + "_fakelog_line").c_str());
    std::vector<std::string> out;
    // count() is called again on every pass, so the loop follows the library's current count.
    for (int i = 0; count && i < count(); ++i) {
      // Each line is copied through a 512-byte buffer whose size is passed to the library.
      char buf[512];
      line(i, buf, sizeof buf);
      out.emplace_back(buf);
    }
    return out;
  }
  // Unlike log, this calls the looked-up function without a null check.
  void clearLog(const std::string& prefix) const { sym<void (*)()>((prefix + "_fakelog_clear").c_str())(); }
};

class FakeUsb : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::installBridge();
    sim::processBench().reset();
    sim::processFaults().clearAll();
    // The bridge keeps its own call log. Clearing it here lets driverCallLog hold only this test's
    // calls.
    sim::clearDriverCallLog();
  }
};

// The libraries are opened by base name only, so the dynamic loader's search path must already
// include the build's library folder; libDir is not used here.
TEST_F(FakeUsb, LibrariesLoadByBaseNameAndExportEveryEntryPoint) {
  // As the loaders ask for them: lib<name>.so through the search path.
  const std::vector<std::pair<const char*, std::vector<const char*>>> libs = {
      {"libtqkm64_32.so",
       {"tqkm64_init", "tqkm64_revision_query", "tqkm64_close", "tqkm64_chans_zero", "tqkm64_avg_configureAvgAuto",
        "tqkm64_range_setAutoEnabled", "tqkm64_chan_setInitContinuousEnabled", "tqkm64_chan_setCorrectionFrequency",
        "tqkm64_meass_readMeasurement", "tqkm64_chan_abort"}},
      {"libtqka61_32.so",
       {"tqka61_init", "tqka61_confSweep", "tqka61_confSweepPoints", "tqka61_close", "tqka61_configureBandwidth",
        "tqka61_confSpanCenterFrq", "tqka61_readCompleteSweepData", "tqka61_confRefLevel",
        "tqka61_confReferenceOsc", "tqka61_confSweepTime", "tqka61_getSweepTime", "tqka61_actSendTrg"}},
      {"libtqkg28_32.so",
       {"tqkg28_init", "tqkg28_close", "tqkg28_setRFOutputState", "tqkg28_setRFLevel", "tqkg28_getRFLevel",
        "tqkg28_setCWFreq", "tqkg28_getCWFreq", "tqkg28_configureRefOscilator", "tqkg28_setVectorState"}},
  };
  // An ASSERT inside the loop ends the whole test at the first library that fails to load.
  for (const auto& [name, entries] : libs) {
    Lib lib(name);
    ASSERT_NE(lib.h, nullptr) << name << ": " << ::dlerror();
    for (const char* e : entries) EXPECT_NE(::dlsym(lib.h, e), nullptr) << name << " " << e;
    // Nothing of the simulator inside leaks out.
    EXPECT_EQ(::dlsym(lib.h, "_ZN3sim12processBenchEv"), nullptr);
  }
}

TEST_F(FakeUsb, PartialVariantsLackOneEntryPoint) {
  // Each row pairs a file under libDir()/partial with the one entry point it must not export.
  const std::pair<const char*, const char*> missing[] = {
      {"/partial/libtqkm64_32.so", "tqkm64_meass_readMeasurement"},
      {"/partial/libtqka61_32.so", "tqka61_readCompleteSweepData"},
      {"/partial/libtqkg28_32.so", "tqkg28_getCWFreq"},
  };
  for (const auto& [file, entry] : missing) {
    Lib lib(libDir() + file);
    ASSERT_NE(lib.h, nullptr) << file << ": " << ::dlerror();
    EXPECT_EQ(::dlsym(lib.h, entry), nullptr) << file;
    // The first 7 characters are the prefix with its underscore. For example,
    // "tqkm64_meass_readMeasurement" gives "tqkm64_" and then "tqkm64_init", so each partial
    // library must still export its init.
    std::string init = std::string(entry).substr(0, 7) + "init";
    EXPECT_NE(::dlsym(lib.h, init.c_str()), nullptr) << file;
  }
}

TEST_F(FakeUsb, PowerSensorCallsReachTheBenchModel) {
  // The power sensor is registered under the resource that init opens below.
  sim::processBench().add("USB::0x0B7E::0x1a::SN7", 64, sim::Role::Analyzer);
  Lib lib("libtqkm64_32.so");
  ASSERT_NE(lib.h, nullptr);
  // The library's log outlives earlier Lib objects, so it is emptied before the calls whose exact
  // log the test compares.
  lib.clearLog("tqkm64");
  auto init = lib.sym<TqKm64Init>("tqkm64_init");
  auto rev = lib.sym<TqKm64RevisionQuery>("tqkm64_revision_query");
  auto avg = lib.sym<TqKm64AvgConfigureAvgAuto>("tqkm64_avg_configureAvgAuto");
  auto rng = lib.sym<TqKm64RangeSetAutoEnabled>("tqkm64_range_setAutoEnabled");
  auto freq = lib.sym<TqKm64ChanSetCorrectionFrequency>("tqkm64_chan_setCorrectionFrequency");
  auto meas = lib.sym<TqKm64MeassReadMeasurement>("tqkm64_meass_readMeasurement");
  auto zero = lib.sym<TqKm64ChansZero>("tqkm64_chans_zero");
  auto close = lib.sym<TqKm64Close>("tqkm64_close");

  TqDrvHandle vi = 0;
  ASSERT_GE(init("USB::0x0B7E::0x1a::SN7", 0, 1, &vi), 0);
  ASSERT_NE(vi, 0u);
  // The revision call gets this 59-byte buffer and a null third argument, which the log records as
  // "null".
  char text[59] = {};
  EXPECT_EQ(rev(vi, text, nullptr), 0);
  EXPECT_GT(std::string(text).size(), 0u);
  EXPECT_EQ(avg(vi, 1, 3), 0);
  EXPECT_EQ(rng(vi, 1, 1), 0);
  EXPECT_EQ(freq(vi, 1, 1.5e9), 0);
  EXPECT_EQ(zero(vi), 0);
  double watts = -1;
  EXPECT_EQ(meas(vi, 1, 20000, &watts), 0);
  EXPECT_GT(watts, 0);
  EXPECT_EQ(close(vi), 0);
  EXPECT_NE(close(vi), 0);  // closed handles are refused, not reused

  // In the log, pointer arguments appear as "ptr" or "null", and 1.5e9 is printed as the integer
  // 1500000000. Every line except init carries the handle right after the function name, written
  // here as 1.
  const std::vector<std::string> expect = {
      "tqkm64_init USB::0x0B7E::0x1a::SN7 0 1 ptr",
      "tqkm64_revision_query 1 ptr null",
      "tqkm64_avg_configureAvgAuto 1 1 3",
      "tqkm64_range_setAutoEnabled 1 1 1",
      "tqkm64_chan_setCorrectionFrequency 1 1 1500000000",
      "tqkm64_chans_zero 1",
      "tqkm64_meass_readMeasurement 1 1 20000 ptr",
      "tqkm64_close 1",
      "tqkm64_close 1",
  };
  std::vector<std::string> got = lib.log("tqkm64");
  // Handles are numbered by the bridge; compare with this run's handle.
  std::vector<std::string> want;
  // The first " 1" after the name is the handle, so it is swapped for this run's handle; with vi
  // equal to 4, "tqkm64_close 1" becomes "tqkm64_close 4". The init line is left alone because its
  // first " 1" is the flag argument, not a handle. l is a copy, so expect itself is unchanged.
  for (std::string l : expect) {
    if (std::size_t at = l.find(" 1"); at != std::string::npos && l.rfind("tqkm64_init", 0) != 0)
      l.replace(at, 2, std::string(" ").append(std::to_string(vi)));
    want.push_back(l);
  }
  EXPECT_EQ(got, want);
  // Both logs must hold the same lines, which shows each call passed through the bridge with the
  // same arguments.
  EXPECT_EQ(sim::driverCallLog(), want);  // the bridge saw the same
}

TEST_F(FakeUsb, DriverOpensOnlyTheInstrumentItsResourceNames) {
  Lib lib("libtqka61_32.so");
  auto init = lib.sym<TqKa61Init>("tqka61_init");
  // vi starts at 77, so the check below proves that a failed init writes 0 into it rather than
  // leaving it untouched.
  TqDrvHandle vi = 77;
  EXPECT_LT(init("USB::0xB7E::0x0006::1", 0, 0, &vi), 0);  // nothing on the bench
  EXPECT_EQ(vi, 0u);
  sim::processBench().add("USB::0xB7E::0x0028::1", 62, sim::Role::Analyzer);
  EXPECT_EQ(init("USB::0xB7E::0x0028::1", 0, 0, &vi), 0);
  EXPECT_NE(vi, 0u);
  // Another serial number, or the other model under the same number, is not there.
  vi = 77;
  // Serial 2 is not on the bench, so init fails and vi becomes 0 again.
  EXPECT_LT(init("USB::0xB7E::0x0028::2", 0, 0, &vi), 0);
  EXPECT_EQ(vi, 0u);
  // Only 0x0028::1 was added, so the other product ID with serial 1 is still not found.
  EXPECT_LT(init("USB::0xB7E::0x0006::1", 0, 0, &vi), 0);
  EXPECT_EQ(vi, 0u);
}

TEST_F(FakeUsb, AnalyzerSweepFollowsTheGenerator) {
  sim::processBench().add("USB::0xB7E::0x0006::100", 61, sim::Role::Analyzer);
  sim::processBench().add("USB::0xB7E::0x7::200", 28, sim::Role::Gen1);
  Lib ka("libtqka61_32.so"), kg("libtqkg28_32.so");
  TqDrvHandle a = 0, g = 0;
  ASSERT_EQ(ka.sym<TqKa61Init>("tqka61_init")("USB::0xB7E::0x0006::100", 0, 1, &a), 0);
  ASSERT_GE(kg.sym<TqKg28Init>("tqkg28_init")("USB::0xB7E::0x7::200", 0, 1, &g), 0);
  // These three calls set the bench's Gen1 state, which the analyzer model reads when it sweeps.
  EXPECT_EQ(kg.sym<TqKg28SetCWFreq>("tqkg28_setCWFreq")(g, 1e9), 0);
  EXPECT_EQ(kg.sym<TqKg28SetRFLevel>("tqkg28_setRFLevel")(g, -10), 0);
  EXPECT_EQ(kg.sym<TqKg28SetRFOutputState>("tqkg28_setRFOutputState")(g, 1), 0);
  double hz = 0, dbm = 0;
  EXPECT_EQ(kg.sym<TqKg28GetCWFreq>("tqkg28_getCWFreq")(g, &hz), 0);
  EXPECT_EQ(kg.sym<TqKg28GetRFLevel>("tqkg28_getRFLevel")(g, &dbm), 0);
  EXPECT_DOUBLE_EQ(hz, 1e9);
  EXPECT_DOUBLE_EQ(dbm, -10);
  // These are the same two configuration calls the model test makes. Both are logged below with
  // their arguments.
  EXPECT_EQ(ka.sym<TqKa61ConfSpanCenterFrq>("tqka61_confSpanCenterFrq")(a, 1, 0.0, 0.0), 0);
  EXPECT_EQ(ka.sym<TqKa61ConfSpanCenterFrq>("tqka61_confSpanCenterFrq")(a, 2, 0.0, 1e9), 0);
  EXPECT_EQ(ka.sym<TqKa61ActSendTrg>("tqka61_actSendTrg")(a), 0);
  // 250 is the sweep length, the same as Ka61Api::kPoints in the model test, and the count is
  // checked against it.
  double values[250] = {};
  std::int32_t count = 0;
  EXPECT_EQ(ka.sym<TqKa61ReadCompleteSweepData>("tqka61_readCompleteSweepData")(a, values, &count), 0);
  ASSERT_GT(count, 0);
  ASSERT_LE(count, 250);
  // RMS volts across 50 ohm -> dBm: the generator's -10 dBm through a through DUT.
  double v = values[count / 2];
  // Worked example: v = 0.0707 V gives 0.0707² / 50 = 1e-4 W, times 1000 is 0.1 mW, and
  // 10·log10(0.1) = -10 dBm.
  double p = 10 * std::log10(v * v / 50 * 1000);
  EXPECT_NEAR(p, -10, 0.5);
  auto log = ka.log("tqka61");
  ASSERT_GE(log.size(), 3u);
  // The indices assume the log starts with this test's init at 0. Here 0.0 is printed as 0 and 1e9
  // as 1000000000.
  EXPECT_EQ(log[1], "tqka61_confSpanCenterFrq " + std::to_string(a) + " 1 0 0");
  EXPECT_EQ(log[2], "tqka61_confSpanCenterFrq " + std::to_string(a) + " 2 0 1000000000");
  auto glog = kg.log("tqkg28");
  // Index 3 is the fourth call after init, setCWFreq and setRFLevel, so it is the output-state
  // call.
  EXPECT_EQ(glog[3], "tqkg28_setRFOutputState " + std::to_string(g) + " 1");
}

TEST_F(FakeUsb, FaultsReachDriverCalls) {
  sim::processBench().add("USB::0x0B7E::0x1a::F", 64, sim::Role::Analyzer);
  Lib lib("libtqkm64_32.so");
  auto init = lib.sym<TqKm64Init>("tqkm64_init");
  auto meas = lib.sym<TqKm64MeassReadMeasurement>("tqkm64_meass_readMeasurement");
  // Each case gives the fault text, the status expected from the second reading, and whether that
  // reading leaves w as NaN.
  struct Case {
    const char* fault;
    TqDrvStatus status;
    bool nan;
  };
  const Case cases[] = {
      {"kind=silent", static_cast<TqDrvStatus>(0xBFFF0015u), false},
      {"kind=drop", static_cast<TqDrvStatus>(0xBFFF00A6u), false},
      {"kind=garbage", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TqDrvHandle vi = 0;
    // Every case gets a fresh init. The fault is set only afterwards, so init is never affected by
    // it.
    ASSERT_GE(init("USB::0x0B7E::0x1a::F", 0, 0, &vi), 0);
    // after=1 lets one call through, so the fault hits the second reading.
    sim::processFaults().set(sim::parseFault(std::string("USB::0x0B7E::0x1a::F after=1 ") + c.fault));
    double w = 0;
    // The watchdog bounds both readings to 20 s in case a fault makes a call wait.
    tqtest::Watchdog dog(std::chrono::seconds(20), std::string("two readings with the fault ") + c.fault);
    EXPECT_EQ(meas(vi, 1, 20000, &w), 0);  // the first call is served
    EXPECT_EQ(meas(vi, 1, 20000, &w), c.status);
    EXPECT_EQ(std::isnan(w), c.nan);
    // The fault is cleared before the next case, so each case runs with one fault only.
    sim::processFaults().clearAll();
  }
  // Without after=, the refuse fault hits the very first call, which is init.
  sim::processFaults().set(sim::parseFault("USB::0x0B7E::0x1a::F kind=refuse"));
  TqDrvHandle vi = 0;
  EXPECT_LT(init("USB::0x0B7E::0x1a::F", 0, 0, &vi), 0);
}

TEST_F(FakeUsb, NullArgumentsDoNotCrash) {
  sim::processBench().add("USB::0xB7E::0x7::1", 28, sim::Role::Gen1);
  Lib kg("libtqkg28_32.so");
  // A null resource and a null handle pointer together give a negative status instead of a crash.
  EXPECT_LT(kg.sym<TqKg28Init>("tqkg28_init")(nullptr, 0, 0, nullptr), 0);
  TqDrvHandle g = 0;
  ASSERT_GE(kg.sym<TqKg28Init>("tqkg28_init")("USB::0xB7E::0x7::1", 0, 0, &g), 0);
  // A null output pointer is accepted and the call still returns 0.
  EXPECT_EQ(kg.sym<TqKg28GetRFLevel>("tqkg28_getRFLevel")(g, nullptr), 0);
  // 9999 was never handed out, so the call is refused with a nonzero status.
  EXPECT_NE(kg.sym<TqKg28SetRFLevel>("tqkg28_setRFLevel")(9999, 0), 0);  // unknown handle
}

}  // namespace
