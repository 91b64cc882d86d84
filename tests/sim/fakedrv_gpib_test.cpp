// The fake linux-gpib library: descriptors, writes and reads with END and EOS, serial
// poll, clear, local, secondary addresses, absent listeners and time-outs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sim/bench.h"
#include "sim/bridge.h"
#include "sim/fault.h"
#include "watchdog.h"

namespace {

// The build's library folder: $TQ_LIB_DIR, else lib/ beside the test's bin/.
std::string libDir() {
  // TQ_LIB_DIR is used only when it is set and non-empty; an empty value falls through to the path
  // of the running executable.
  if (const char* d = std::getenv("TQ_LIB_DIR"); d && *d) return d;
  std::error_code ec;
  // With an error_code, read_symlink reports failure instead of throwing. The path is then empty
  // and the result is just "lib", relative to the working directory. For /x/bin/test the result is
  // /x/lib.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "lib").string();
}

// These are the linux-gpib ibsta bit masks. Each status word a call returns is masked with them.
constexpr int ERR = 1 << 15, TIMO = 1 << 14, END = 1 << 13, CMPL = 1 << 8;
// These are the linux-gpib iberr codes that ThreadIberr is compared against.
constexpr int ENOL = 2, EARG = 4, EABO = 6;
// T3s is the ibdev time-out code; the watchdog message below calls it 3 s. REOS is ORed with the
// end-of-string byte in the low 8 bits, so ibeos(ud, REOS | ',') makes reads stop after a comma.
constexpr int T3s = 12, REOS = 0x400;

// Gpib resolves the fake library's entry points by name. If dlopen fails, the constructor returns
// early and the function pointers are never assigned, so SetUp asserts on h and ibsta before any
// test calls through them.
struct Gpib {
  void* h = nullptr;
  int (*ibdev)(int, int, int, int, int, int);
  int (*ibwrt)(int, const void*, long);
  int (*ibrd)(int, void*, long);
  int (*ibrsp)(int, char*);
  int (*ibclr)(int);
  int (*ibloc)(int);
  int (*ibonl)(int, int);
  int (*ibeos)(int, int);
  int (*ibtmo)(int, int);
  int (*ThreadIbsta)();
  int (*ThreadIberr)();
  int (*ThreadIbcnt)();
  // These point at the exported globals ibsta and ibcnt. volatile makes each dereference read
  // whatever the library last stored.
  volatile int* ibsta;
  volatile int* ibcnt;

  Gpib() {
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // on the first call. RTLD_LOCAL keeps this libgpib's names out of the global namespace.
    h = ::dlopen((libDir() + "/fakegpib/libgpib.so.0").c_str(), RTLD_NOW | RTLD_LOCAL);
    // The pointers are left unset; SetUp's assertion prints dlerror to give the reason.
    if (!h) return;
    load(ibdev, "ibdev");
    load(ibwrt, "ibwrt");
    load(ibrd, "ibrd");
    load(ibrsp, "ibrsp");
    load(ibclr, "ibclr");
    load(ibloc, "ibloc");
    load(ibonl, "ibonl");
    load(ibeos, "ibeos");
    load(ibtmo, "ibtmo");
    load(ThreadIbsta, "ThreadIbsta");
    load(ThreadIberr, "ThreadIberr");
    load(ThreadIbcnt, "ThreadIbcnt");
    ibsta = static_cast<volatile int*>(::dlsym(h, "ibsta"));
    ibcnt = static_cast<volatile int*>(::dlsym(h, "ibcnt"));
  }
  // F is deduced from the member, so the dlsym result is cast to exactly that member's signature.
  // A missing name yields nullptr.
  template <typename F>
  void load(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(h, name));
  }
};

class FakeGpib : public ::testing::Test {
 protected:
  // The order matters: the bridge is installed first, then bench and faults are emptied so nothing
  // carries over from an earlier test. Two instruments are then added: an analyzer at board 0
  // address 20 and a generator at board 1 address 7. The tests reach them through ibdev with those
  // numbers.
  void SetUp() override {
    sim::installBridge();
    sim::processBench().reset();
    sim::processFaults().clearAll();
    sim::processBench().add("GPIB0::20::INSTR", 45, sim::Role::Analyzer);
    sim::processBench().add("GPIB1::7::INSTR", 3, sim::Role::Gen1);
    ASSERT_NE(g.h, nullptr) << ::dlerror();
    ASSERT_NE(g.ibsta, nullptr);
  }
  Gpib g;
};

TEST_F(FakeGpib, QueryWithEndAndGlobals) {
  // The arguments are board, primary address, secondary address, time-out code, send-EOI flag and
  // EOS mode, in linux-gpib order.
  int ud = g.ibdev(0, 20, 0, T3s, 1, 0);
  ASSERT_GE(ud, 0);
  int sta = g.ibwrt(ud, "*IDN?\n", 6);
  EXPECT_EQ(sta & ERR, 0);
  // ibcnt counts the bytes of the last transfer, here all 6 of "*IDN?\n".
  EXPECT_EQ(g.ThreadIbcnt(), 6);
  char buf[200] = {};
  // Reading one byte less than the buffer keeps its last zero.
  sta = g.ibrd(ud, buf, sizeof buf - 1);
  EXPECT_EQ(sta & (ERR | END), END);
  // The returned status, the thread-local copy and the global ibsta must all agree after the same
  // call.
  EXPECT_EQ(sta, g.ThreadIbsta());
  EXPECT_EQ(*g.ibsta, sta);
  // The reply is cut by the byte count, not by a terminating zero.
  std::string r(buf, static_cast<std::size_t>(g.ThreadIbcnt()));
  EXPECT_EQ(*g.ibcnt, g.ThreadIbcnt());
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(r.rfind("TQSIM,", 0), 0u) << r;
  EXPECT_EQ(r.back(), '\n');
  // ibonl with 0 takes the descriptor offline, so the next write on it fails.
  EXPECT_EQ(g.ibonl(ud, 0) & ERR, 0);
  EXPECT_NE(g.ibwrt(ud, "x", 1) & ERR, 0);  // closed descriptor
}

TEST_F(FakeGpib, ShortReadsEosAndNoReply) {
  int ud = g.ibdev(1, 7, 0, T3s, 1, 0);
  ASSERT_GE(ud, 0);
  g.ibwrt(ud, "*IDN?\n", 6);
  char buf[8];
  // Asking for 3 bytes of a longer reply returns exactly 3, with neither END nor ERR set.
  int sta = g.ibrd(ud, buf, 3);
  EXPECT_EQ(sta & (ERR | END), 0);  // more to come
  EXPECT_EQ(g.ThreadIbcnt(), 3);
  // On success ibeos returns CMPL alone, with no other bit set.
  EXPECT_EQ(g.ibeos(ud, REOS | ','), CMPL);
  // With REOS set to ',', this read ends at the first comma left in the reply, and the comma is
  // the last byte counted.
  sta = g.ibrd(ud, buf, sizeof buf);
  EXPECT_EQ(sta & END, END);  // stopped at ','
  EXPECT_EQ(buf[g.ThreadIbcnt() - 1], ',');
  // ibclr throws away what is left of the reply. The read after it therefore fails at once with
  // TIMO and iberr EABO, without waiting out the 3 s.
  g.ibclr(ud);
  sta = g.ibrd(ud, buf, sizeof buf);  // nothing left: a time-out at once
  EXPECT_EQ(sta & (ERR | TIMO), ERR | TIMO);
  EXPECT_EQ(g.ThreadIberr(), EABO);
}

TEST_F(FakeGpib, SerialPollLocalAndSecondaryAddress) {
  // 0x65 is 0x60 + 5.
  int ud = g.ibdev(0, 20, 0x65, T3s, 1, 0);  // secondary address 5
  ASSERT_GE(ud, 0);
  g.ibwrt(ud, "*IDN?\n", 6);
  char stb = 0;
  // The *IDN? reply is still unread, so the serial poll byte has 0x10 set, the IEEE 488.2
  // message-available bit.
  EXPECT_EQ(g.ibrsp(ud, &stb) & ERR, 0);
  EXPECT_EQ(stb & 0x10, 0x10);
  // ibloc must reach the bench instrument through the bridge, which the test checks by finding it
  // by resource name and reading remote().
  EXPECT_EQ(g.ibloc(ud) & ERR, 0);
  EXPECT_FALSE(sim::processBench().find("GPIB0::20::INSTR")->remote());
}

TEST_F(FakeGpib, NoListenerBadArgumentsAndFaults) {
  int ud = g.ibdev(0, 21, 0, T3s, 1, 0);  // opens, as the real library does
  ASSERT_GE(ud, 0);
  // Nothing on the bench answers at address 21, so the write fails with ENOL.
  EXPECT_NE(g.ibwrt(ud, "*IDN?\n", 6) & ERR, 0);
  EXPECT_EQ(g.ThreadIberr(), ENOL);
  // Primary addresses run from 0 to 30, so 31 makes ibdev return -1 with EARG.
  EXPECT_EQ(g.ibdev(0, 31, 0, T3s, 1, 0), -1);
  EXPECT_EQ(g.ThreadIberr(), EARG);
  EXPECT_EQ(g.ibdev(0, 20, 5, T3s, 1, 0), -1);  // secondary addresses are 0x60..0x7e
  // With the silent fault the write is still accepted, but no reply follows, so the read must run
  // until the T3s time-out.
  sim::processFaults().set(sim::parseFault("GPIB0::20::INSTR kind=silent"));
  ud = g.ibdev(0, 20, 0, T3s, 1, 0);
  EXPECT_EQ(g.ibwrt(ud, "*IDN?\n", 6) & ERR, 0);
  char buf[64];
  // within fails the test if the read has not returned after 20 s, well above the 3 s time-out.
  EXPECT_EQ(tqtest::within(std::chrono::seconds(20), "a read from a silent device (3 s time-out)",
                           [&] { return g.ibrd(ud, buf, sizeof buf); }) &
                (ERR | TIMO),
            ERR | TIMO);
}

}  // namespace
