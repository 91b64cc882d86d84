// Openings against the simulator over real transports: VXI-11 on loopback
// (tqsimd), a serial line on a pseudo-terminal (tqsimd), and GPIB through the fake
// linux-gpib library reaching the in-process bench.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/fault.h"
#include "sim/inprocess.h"
#include "sim/server_process.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/sessions.h"
#include "test_dirs.h"
#include "visa/visa.h"

using namespace visa;
using Lines = std::vector<std::string>;

namespace {

// Matches whole lines exactly, so the terminator counts: "*RST\n" and "*RST" are different
// entries, and some instruments are checked for lines sent without a newline.
bool contains(const Lines& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }
// When the prefix is longer than the string, substr gives the whole shorter string and the
// comparison fails, so no out-of-range read occurs.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

DevRec lanRec(int typ, const char* host) {
  DevRec d;
  d.Typ = typ;
  d.Ift = IFT_VXI11;
  d.Ipa = host;
  return d;
}

// ---- VXI-11 and serial line through tqsimd ----

class OverTqsimd : public ::testing::Test {
 protected:
  // TQVISA_SIM is removed so openings go over the real transports to tqsimd. One server serves the
  // whole suite, so its per-resource logs hold traffic from earlier tests too, and the tests check
  // only the last lines or search for a line.
  static void SetUpTestSuite() {
    unsetenv("TQVISA_SIM");
    // This bench text separates instruments with newlines, while the in-process benches in this
    // file use semicolons.
    srv_ = new sim::ServerProcess(
        "instrument TCPIP::127.0.0.1::INSTR type=3\n"
        "instrument TCPIP::127.0.0.1::ana::INSTR type=44\n"
        "instrument TCPIP::127.0.0.2::INSTR type=1\n"
        "instrument TCPIP::127.0.0.3::INSTR type=59\n"
        "instrument TCPIP::127.0.0.4::INSTR type=30\n"
        "instrument ASRL1::INSTR type=7\n"
        "instrument ASRL2::INSTR type=68\n");
  }
  static void TearDownTestSuite() {
    delete srv_;
    srv_ = nullptr;
  }
  void SetUp() override {
    // Fails every test with the server's own error text when it did not start.
    ASSERT_TRUE(srv_->ok()) << srv_->error();
    tqdev::detail::forgetClosedHandles();
  }
  static sim::ServerProcess* srv_;
};
sim::ServerProcess* OverTqsimd::srv_ = nullptr;

// With Rst and Tst set, the opening sends reset, then the identity query, then go-to-local, in
// that order. The status byte starts at 0xFFFF, so a value under 256 shows an 8-bit byte was
// actually written.
TEST_F(OverTqsimd, OpenIdentifyResetLocalStatusByteClose) {
  DevRec d = lanRec(3, "127.0.0.1");
  d.Rst = 1;
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_NE(d.Ses, 0);
  EXPECT_EQ(d.Rsc.view(), "TCPIP::127.0.0.1::INSTR");
  EXPECT_TRUE(startsWith(d.Msg.view(), "TQSIM,KG03")) << d.Msg.str();
  ViUInt16 stb = 0xFFFF;
  EXPECT_EQ(viReadSTB(static_cast<ViSession>(d.Ses), &stb), VI_SUCCESS);
  EXPECT_LT(stb, 256);
  const Lines got = srv_->received("TCPIP::127.0.0.1::INSTR");
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(Lines(got.end() - 3, got.end()), Lines({"*RST\n", "*IDN?\n", "&GTL\n"}));
  EXPECT_EQ(tqDev_Close(d), 0);
  // A second close on a record already closed still reports success.
  EXPECT_EQ(tqDev_Close(d), 0);  // nothing left to close
  // The closed session is gone.
  EXPECT_NE(viReadSTB(static_cast<ViSession>(d.Ses), &stb), VI_SUCCESS);
}

TEST_F(OverTqsimd, ReopenReplacesTheSession) {
  DevRec d = lanRec(3, "127.0.0.1");
  ASSERT_EQ(tqDev_Init(d), 0);
  const int first = d.Ses;
  ASSERT_EQ(tqDev_Init(d), 0);
  ViUInt16 stb = 0;
  EXPECT_EQ(viReadSTB(static_cast<ViSession>(d.Ses), &stb), VI_SUCCESS);
  // Handles are never reused, so the new session has its own number and the
  // old one is closed: VISA no longer knows it.
  EXPECT_NE(d.Ses, first);
  // The first handle must be unknown to VISA, not just replaced in the record.
  EXPECT_EQ(viReadSTB(static_cast<ViSession>(first), &stb), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(tqDev_Close(d), 0);
}

// Rfp 2 selects function group 3: the opening asks for secondary address 3 and never 4, and the
// group session gets "OUTP RF3" with no newline.
TEST_F(OverTqsimd, Kt1FindsItsFunctionGroupOverLan) {
  DevRec d = lanRec(1, "127.0.0.2");
  d.Rfp = 2;
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Rsc.view(), "TCPIP::127.0.0.2::inst3::INSTR");
  EXPECT_TRUE(startsWith(d.Msg.view(), "TQSIM,KT1")) << d.Msg.str();
  const Lines got = srv_->received("TCPIP::127.0.0.2::INSTR");
  EXPECT_TRUE(contains(got, "SYST:REM:ADDR:SEC? 3\n"));
  EXPECT_FALSE(contains(got, "SYST:REM:ADDR:SEC? 4\n"));
  const Lines group = srv_->received("TCPIP::127.0.0.2::inst3::INSTR");
  EXPECT_TRUE(contains(group, "OUTP RF3")) << ::testing::PrintToString(group);
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(OverTqsimd, Kt2AnalyzerRouting) {
  DevRec d = lanRec(59, "127.0.0.3");
  d.Rfp = 2;
  ASSERT_EQ(tqDev_Init(d), 0);
  const Lines got = srv_->received("TCPIP::127.0.0.3::INSTR");
  ASSERT_GE(got.size(), 3u);
  // With Rfp 2, the routing names RF3C and RX2, sent after *CLS and before the release.
  EXPECT_EQ(Lines(got.end() - 3, got.end()), Lines({"*CLS\n", "ROUT:GPRF:MEAS:SCEN:SAL RF3C, RX2\n", "&GTL\n"}));
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(OverTqsimd, CompactReceiverAndReferenceSwitch) {
  DevRec d = lanRec(30, "127.0.0.4");
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(tqDev_ExtOsc(d.Ses, d.Typ, 1), 0);
  const Lines got = srv_->received("TCPIP::127.0.0.4::INSTR");
  ASSERT_GE(got.size(), 3u);
  // The first line this instrument ever receives is "TER E\n", and the reference switch ends with
  // "REFE E" sent without a terminator.
  EXPECT_EQ(got.front(), "TER E\n");
  EXPECT_EQ(got.back(), "REFE E");
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(OverTqsimd, TripleReferenceSwitchReachesTheInstrument) {
  DevRec d = lanRec(44, "127.0.0.1::ana");
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(tqDev_ExtOsc(d.Ses, d.Typ, 1), 0);
  const Lines got = srv_->received("TCPIP::127.0.0.1::ana::INSTR");
  ASSERT_GE(got.size(), 3u);
  // Switching to external sends three source commands, EXT, INT, EXT, as the last three lines.
  EXPECT_EQ(Lines(got.end() - 3, got.end()), Lines({"ROSC:SOUR EXT\n", "ROSC:SOUR INT\n", "ROSC:SOUR EXT\n"}));
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(OverTqsimd, ResourceThatIsNotThere) {
  struct {
    const char* host;
  } cases[] = {{"127.0.0.1::nosuchdevice"}, {"127.0.0.9"}};
  // One case names a device that the server does not have, and the other names an address with no
  // server at all. Both must fail with a negative status that VISA can describe, leave Ses at 0
  // and still close cleanly.
  for (const auto& c : cases) {
    DevRec d = lanRec(3, c.host);
    d.Tst = 1;
    const int st = tqDev_Init(d);
    EXPECT_LT(st, 0) << c.host;
    EXPECT_EQ(d.Ses, 0) << c.host;
    char desc[256] = {};
    EXPECT_EQ(viStatusDesc(VI_NULL, st, desc), VI_SUCCESS);
    EXPECT_GT(std::string(desc).size(), 0u);
    EXPECT_EQ(tqDev_Close(d), 0);
  }
}

TEST_F(OverTqsimd, DroppedConnectionIsReported) {
  DevRec d = lanRec(3, "127.0.0.1");
  ASSERT_EQ(tqDev_Init(d), 0);
  // The drop fault makes the next opening with Tst fail; the fault is reset to none before
  // reopening, so later tests find the instrument working.
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::INSTR kind=drop"));
  d.Tst = 1;
  const int st = tqDev_Init(d);
  EXPECT_LT(st, 0);
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::INSTR kind=none"));
  tqDev_Close(d);
  d.Tst = 1;
  EXPECT_EQ(tqDev_Init(d), 0);  // the instrument is back
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(OverTqsimd, SerialChainOnAPseudoTerminal) {
  ASSERT_FALSE(srv_->ptyPath("ASRL1::INSTR").empty());
  DevRec d;
  d.Typ = 7;
  d.Ift = IFT_RS232;
  d.Por = 1;
  d.Bau = 19200;
  d.Dat = 8;
  d.Par = 0;
  // Stop bits use VISA's units, where 10 means one stop bit and 20 means two.
  d.Stp = 10;
  d.Flo = 0;
  d.Rst = 1;
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Rsc.view(), "ASRL1::INSTR");
  EXPECT_TRUE(startsWith(d.Msg.view(), "TQSIM,KG07")) << d.Msg.str();
  ViUInt32 baud = 0;
  EXPECT_EQ(viGetAttribute(static_cast<ViSession>(d.Ses), VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
  EXPECT_EQ(baud, 19200u);
  ViUInt32 tmo = 0;
  EXPECT_EQ(viGetAttribute(static_cast<ViSession>(d.Ses), VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  // The session gets a 6000 ms time-out, which the record does not set.
  EXPECT_EQ(tmo, 6000u);
  const Lines got = srv_->received("ASRL1::INSTR");
  EXPECT_TRUE(contains(got, "*RST\n"));
  EXPECT_FALSE(contains(got, "&GTL\n"));  // nothing is released on a serial line
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(OverTqsimd, SerialOnlyMeterGetsTheRecordsLineSettings) {
  DevRec d;
  d.Typ = DEV_KM68;
  d.Ift = IFT_RS232;
  d.Por = 2;
  d.Bau = 4800;
  d.Dat = 7;
  d.Par = 2;
  d.Stp = 20;
  d.Flo = 1;
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_TRUE(startsWith(d.Msg.view(), "TQSIM,KM68")) << d.Msg.str();
  ViUInt32 v = 0;
  EXPECT_EQ(viGetAttribute(static_cast<ViSession>(d.Ses), VI_ATTR_ASRL_BAUD, &v), VI_SUCCESS);
  EXPECT_EQ(v, 4800u);
  ViUInt16 w = 0;
  EXPECT_EQ(viGetAttribute(static_cast<ViSession>(d.Ses), VI_ATTR_ASRL_DATA_BITS, &w), VI_SUCCESS);
  EXPECT_EQ(w, 7u);
  const Lines got = srv_->received("ASRL2::INSTR");
  // The exact count works because ASRL2 is opened in no other test: the meter gets only W3 and ZV.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "W3\n");
  EXPECT_EQ(got[1], "ZV\n");
  EXPECT_EQ(tqDev_Close(d), 0);
}

// ---- GPIB through the fake linux-gpib library ----

std::string fakeGpib() { return testLibDir() + "/fakegpib/libgpib.so.0"; }

// RTLD_NOLOAD only returns a handle when the fake library is already loaded, so the log is empty
// before any GPIB opening. The dlclose balances only this lookup's reference, and lines longer
// than 511 characters are cut by the library's own copy into buf.
Lines gpibLog() {
  Lines out;
  void* h = dlopen(fakeGpib().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return out;
  auto count = reinterpret_cast<int (*)()>(dlsym(h, "gpib_fakelog_count"));
  auto line = reinterpret_cast<int (*)(int, char*, int)>(dlsym(h, "gpib_fakelog_line"));
  if (count != nullptr && line != nullptr)
    for (int i = 0; i < count(); ++i) {
      char buf[512];
      line(i, buf, sizeof buf);
      out.emplace_back(buf);
    }
  dlclose(h);
  return out;
}

class ThroughFakeGpib : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TQVISA_SIM");
    // Points the GPIB transport at the fake library; TearDown removes the variable so later suites
    // do not pick it up.
    setenv("TQVISA_GPIB_LIBRARY", fakeGpib().c_str(), 1);
    sim::installInProcess();
    std::string err;
    // Two instruments on different boards: a KT1 at GPIB0 address 20 and a KA60 at GPIB1 address
    // 5.
    ASSERT_TRUE(sim::loadProcessBench("instrument GPIB0::20::INSTR type=1;instrument GPIB1::5::INSTR type=60", &err))
        << err;
    tqdev::detail::forgetClosedHandles();
  }
  void TearDown() override { unsetenv("TQVISA_GPIB_LIBRARY"); }
};

TEST_F(ThroughFakeGpib, Kt1OnGpibWithSecondaryAddress) {
  DevRec d;
  d.Typ = 1;
  d.Ift = IFT_GPIB0;
  d.Pad = 20;
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Rsc.view(), "GPIB0::20::3::INSTR");
  EXPECT_TRUE(startsWith(d.Msg.view(), "TQSIM,KT1")) << d.Msg.str();
  const Lines log = gpibLog();
  // The group is opened with secondary address 3 (0x63), and released at the end.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return startsWith(l, "ibdev 0 20 99"); }));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return startsWith(l, "ibloc"); }));
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(ThroughFakeGpib, Ka60ResetIdentifyReference) {
  DevRec d;
  d.Typ = 60;
  d.Ift = IFT_GPIB1;
  d.Pad = 5;
  d.Rst = 1;
  d.Tst = 1;
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Rsc.view(), "GPIB1::5::INSTR");
  EXPECT_TRUE(startsWith(d.Msg.view(), "TQSIM,KA60")) << d.Msg.str();
  EXPECT_EQ(tqDev_ExtOsc(d.Ses, d.Typ, 0), 0);
  const Lines log = gpibLog();
  // Only checks that some logged write contains "RFI\n"; where it appears in the log is not
  // checked.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("RFI\n") != std::string::npos; }));
  EXPECT_EQ(tqDev_Close(d), 0);
}

TEST_F(ThroughFakeGpib, AddressWithoutInstrument) {
  DevRec d;
  d.Typ = 3;
  d.Ift = IFT_GPIB0;
  d.Pad = 11;
  d.Tst = 1;
  // Address 11 has no instrument on the bench, so the opening fails.
  const int st = tqDev_Init(d);
  EXPECT_LT(st, 0);
  tqDev_Close(d);
}

TEST(GpibLibraryMissing, OpeningFailsCleanly) {
  unsetenv("TQVISA_SIM");
  // The path names a library that cannot be loaded, so the opening must fail and leave Ses at 0
  // rather than crash.
  setenv("TQVISA_GPIB_LIBRARY", "/nonexistent/libgpib.so.0", 1);
  DevRec d;
  d.Typ = 3;
  d.Ift = IFT_GPIB0;
  d.Pad = 1;
  const int st = tqDev_Init(d);
  EXPECT_LT(st, 0);
  EXPECT_EQ(d.Ses, 0);
  unsetenv("TQVISA_GPIB_LIBRARY");
}

}  // namespace

namespace {

// A reply that comes after its query timed out (the instrument holds it back
// 1.5 s against a time-out of 1 s) never answers a later query.
void lateReplyIsNeverTheNextReply(const char* rsrc) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, rsrc, VI_NULL, 0, &vi), VI_SUCCESS);
  // A one-second time-out against the fault's 1500 ms delay guarantees the sweep-time query times
  // out.
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
  char idn[101] = {};
  // "%100c" reads at most 100 characters; the 101st byte keeps idn terminated.
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  const std::string ident = idn;
  ASSERT_EQ(ident.rfind("TQSIM,", 0), 0u) << ident;
  // The fault goes into the in-process fault table, so this helper only has effect on resources
  // served by the in-process bench, as both callers' resources are.
  sim::processFaults().set(sim::parseFault(std::string(rsrc) + " kind=delay ms=1500"));
  double swt = -1;
  EXPECT_EQ(viQueryf(vi, "SWE:TIME?\n", "%lf", &swt), VI_ERROR_TMO);
  sim::processFaults().clearAll();
  // Cleared so that a stale identity left in the buffer cannot pass the comparison.
  std::fill(std::begin(idn), std::end(idn), '\0');
  EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_EQ(std::string(idn), ident) << "the late reply of SWE:TIME? answered *IDN?";
  swt = -1;
  EXPECT_EQ(viQueryf(vi, "SWE:TIME?\n", "%lf", &swt), VI_SUCCESS);
  EXPECT_GT(swt, 0.0);
  // The session is closed before its resource manager.
  viClose(vi);
  viClose(rm);
}

}  // namespace

TEST_F(ThroughFakeGpib, ALateReplyNeverAnswersTheNextQuery) {
  ASSERT_TRUE(sim::loadProcessBench("instrument GPIB0::7::INSTR type=45"));
  // An ASSERT failing inside the helper returns only from the helper, so the log check below still
  // runs.
  lateReplyIsNeverTheNextReply("GPIB0::7::INSTR");
  // The device was cleared once, after the failed read and before the next command.
  const Lines log = gpibLog();
  // Exactly one ibclr must appear: the clear after the timed-out read, and no more.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return startsWith(l, "ibclr"); }), 1);
}

// The simulated instrument itself drops a reply nobody read when the next
// command comes, as an IEEE 488.2 device does.
TEST(InProcessSimulator, ALateReplyNeverAnswersTheNextQuery) {
  sim::installInProcess();
  ::setenv("TQVISA_SIM", "instrument TCPIP::sim-late::INSTR type=45", 1);
  // The resource name exists only in TQVISA_SIM's bench text set above, which is removed again
  // once the helper returns.
  lateReplyIsNeverTheNextReply("TCPIP::sim-late::INSTR");
  ::unsetenv("TQVISA_SIM");
}
