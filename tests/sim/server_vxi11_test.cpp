// tqsimd over real VXI-11 on loopback, through the VISA layer's client: port mapper,
// links chosen by host and device name, identify, status byte, local, clear, close,
// and each fault kind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sim/server_process.h"
#include "visa/visa.h"
#include "watchdog.h"

using namespace visa;

namespace {

constexpr const char* kBench =
    "instrument TCPIP::127.0.0.1::INSTR type=3 role=gen1\n"
    "instrument TCPIP::127.0.0.1::inst1::INSTR type=45\n"
    "instrument TCPIP::127.0.0.2::INSTR type=4 role=gen2\n"
    "instrument GPIB0::20::INSTR type=45\n"
    "instrument TCPIP::far-away::inst7::INSTR type=45\n";

// The server is shared by the suite, while each test gets its own resource manager, opened in
// SetUp and closed in TearDown.
class Vxi11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { srv_ = new sim::ServerProcess(kBench); }
  static void TearDownTestSuite() {
    delete srv_;
    srv_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(srv_->ok()) << srv_->error();
    ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
  }
  void TearDown() override {
    // Every fault these tests set is on inst1, so switching it off here lets the next test start
    // clean. This also runs when a test stopped early.
    srv_->control("fault TCPIP::127.0.0.1::inst1::INSTR off");
    viClose(rm_);
  }
  // Uses EXPECT because a function that returns a value cannot hold an ASSERT. It returns 0 when
  // the open fails, and callers check for that. The 1000 ms time-out bounds every wait a fault
  // causes.
  ViSession open(const char* rsrc) {
    ViSession vi = 0;
    EXPECT_EQ(viOpen(rm_, rsrc, VI_NULL, 0, &vi), VI_SUCCESS) << rsrc;
    if (vi) viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1000);
    return vi;
  }
  // Returns whatever the %100c read put in the zeroed 101-byte buffer, even on failure, so only
  // the status through st tells whether the text is a reply.
  static std::string idn(ViSession vi, ViStatus* st = nullptr) {
    char buf[101] = {};
    ViStatus s = viQueryf(vi, "*IDN?\n", "%100c", buf);
    if (st) *st = s;
    return buf;
  }

  static sim::ServerProcess* srv_;
  ViSession rm_ = 0;
};
sim::ServerProcess* Vxi11::srv_ = nullptr;

TEST_F(Vxi11, ServerReportsItsListeners) {
  EXPECT_GT(srv_->pmapPort(), 0);
  EXPECT_GT(srv_->vxi11Port(), 0);
  EXPECT_NE(srv_->pmapPort(), srv_->vxi11Port());
}

struct LinkCase {
  const char* rsrc;
  const char* model;  // part of the identification
  const char* key;    // bench key the messages reach
};

TEST_F(Vxi11, DeviceNamesAndHostsSelectInstruments) {
  const LinkCase cases[] = {
      {"TCPIP::127.0.0.1::INSTR", "TCPIP::127.0.0.1::INSTR", "TCPIP::127.0.0.1::INSTR"},
      {"TCPIP0::127.0.0.1::inst0::INSTR", "TCPIP::127.0.0.1::INSTR", "TCPIP::127.0.0.1::INSTR"},
      {"TCPIP::127.0.0.1::inst1::INSTR", "TCPIP::127.0.0.1::INST1::INSTR", "TCPIP::127.0.0.1::INST1::INSTR"},
      {"TCPIP::127.0.0.2::INSTR", "TCPIP::127.0.0.2::INSTR", "TCPIP::127.0.0.2::INSTR"},
      {"TCPIP::127.0.0.1::gpib0,20::INSTR", "GPIB0::20::INSTR", "GPIB0::20::INSTR"},
      {"TCPIP::127.0.0.1::inst7::INSTR", "TCPIP::FAR-AWAY::INST7::INSTR", "TCPIP::FAR-AWAY::INST7::INSTR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rsrc);
    ViSession vi = open(c.rsrc);
    ASSERT_NE(vi, 0u);
    ViStatus st;
    std::string id = idn(vi, &st);
    EXPECT_EQ(st, VI_SUCCESS);
    EXPECT_EQ(id.rfind("TQSIM,", 0), 0u) << id;
    EXPECT_NE(id.find(c.model), std::string::npos) << id;
    // received is looked up by the key the message should have reached, and its last entry must be
    // the query just sent.
    auto got = srv_->received(c.key);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "*IDN?\n");
    viClose(vi);
  }
}

TEST_F(Vxi11, StatusByteLocalClearAndClose) {
  ViSession vi = open("TCPIP::127.0.0.1::inst1::INSTR");
  ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  ViUInt16 stb = 0;
  EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb & 0x10, 0x10);  // reply waiting
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  // viClear must drop the unread reply, so bit 0x10 is clear again.
  EXPECT_EQ(stb & 0x10, 0);
  EXPECT_EQ(viPrintf(vi, "&GTL\n"), VI_SUCCESS);
  EXPECT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_SUCCESS);
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
  // The log is only searched for each line, so the checks hold whatever the order or count of
  // LOCAL, CLEAR and UNLINK.
  bool sawLocal = false, sawUnlink = false, sawClear = false;
  for (const auto& l : srv_->log()) {
    if (l == "TCPIP::127.0.0.1::INST1::INSTR LOCAL") sawLocal = true;
    if (l == "TCPIP::127.0.0.1::INST1::INSTR UNLINK") sawUnlink = true;
    if (l == "TCPIP::127.0.0.1::INST1::INSTR CLEAR") sawClear = true;
  }
  EXPECT_TRUE(sawLocal);
  EXPECT_TRUE(sawClear);
  EXPECT_TRUE(sawUnlink);
}

TEST_F(Vxi11, LongReplyInPiecesAndTermChar) {
  ViSession vi = open("TCPIP::127.0.0.1::INSTR");
  ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  unsigned char buf[8];
  ViUInt32 got = 0;
  // Asking for exactly 6 bytes of a longer reply ends with VI_SUCCESS_MAX_CNT and leaves the rest.
  // The next read then stops at the following comma with VI_SUCCESS_TERM_CHAR, within 8 bytes.
  EXPECT_EQ(viRead(vi, buf, 6, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "TQSIM,");
  viSetAttribute(vi, VI_ATTR_TERMCHAR, ',');
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  EXPECT_EQ(viRead(vi, buf, sizeof buf, &got), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(buf[got - 1], ',');
  viClose(vi);
}

TEST_F(Vxi11, MissingInstrumentIsNotFound) {
  ViSession vi = 0;
  EXPECT_EQ(viOpen(rm_, "TCPIP::127.0.0.1::inst9::INSTR", VI_NULL, 0, &vi), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(viOpen(rm_, "TCPIP::127.0.0.1::gpib0,21::INSTR", VI_NULL, 0, &vi), VI_ERROR_RSRC_NFOUND);
}

struct FaultCase {
  const char* kind;
  ViStatus query;  // the second *IDN? query
};

TEST_F(Vxi11, FaultsFailWithinTheTimeout) {
  // Each fault is armed with after=1, so the first query is served and the second meets the fault.
  // A 20 ms delay fits in the 1000 ms time-out and succeeds, while a 5000 ms delay and silent run
  // out of it.
  const FaultCase cases[] = {
      {"kind=silent", VI_ERROR_TMO},
      {"kind=drop", VI_ERROR_CONN_LOST},
      {"kind=delay ms=5000", VI_ERROR_TMO},
      {"kind=delay ms=20", VI_SUCCESS},
      {"kind=garbage", VI_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    tqtest::Watchdog dog(std::chrono::seconds(20), std::string("two queries with the fault ") + c.kind);
    ViSession vi = open("TCPIP::127.0.0.1::inst1::INSTR");
    ASSERT_NE(vi, 0u);
    ASSERT_TRUE(srv_->control(std::string("fault TCPIP::127.0.0.1::inst1::INSTR after=1 ") + c.kind));
    ViStatus st;
    EXPECT_EQ(idn(vi, &st).rfind("TQSIM,", 0), 0u);
    EXPECT_EQ(st, VI_SUCCESS);
    auto t0 = std::chrono::steady_clock::now();
    std::string second = idn(vi, &st);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    if (c.query == VI_ERROR_CONN_LOST) {
      // A dropped link may surface as either of these statuses.
      EXPECT_TRUE(st == VI_ERROR_CONN_LOST || st == VI_ERROR_IO) << std::hex << st;
    } else {
      EXPECT_EQ(st, c.query) << std::hex << st;
    }
    if (std::string(c.kind) == "kind=garbage") {
      EXPECT_EQ(second.rfind("TQSIM,", 0), std::string::npos) << second;
    }
    EXPECT_LT(ms, 10000);  // bounded by the session time-out and the client's margin, not hung
    viClose(vi);
    // Switched off inside the loop so the next case starts without this one's fault; TearDown
    // would only do it after the last case.
    ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::inst1::INSTR off"));
  }
}

TEST_F(Vxi11, EndlessReplyIsCutAtTheDestination) {
  ViSession vi = open("TCPIP::127.0.0.1::inst1::INSTR");
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::inst1::INSTR kind=endless"));
  tqtest::Watchdog dog(std::chrono::seconds(30), "reads of an endless reply");
  ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  unsigned char buf[64];
  ViUInt32 got = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(viRead(vi, buf, sizeof buf, &got), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(got, sizeof buf);
  }
  // A formatted query ends too: cut at its destination, whatever its status.
  char text[101] = {};
  ViStatus st = viQueryf(vi, "*IDN?\n", "%100c", text);
  // Error statuses are negative, so this accepts success or any error, but no positive completion
  // code such as VI_SUCCESS_MAX_CNT.
  EXPECT_TRUE(st == VI_SUCCESS || st < 0) << std::hex << st;
  EXPECT_LE(std::string(text).size(), 100u);
  viClose(vi);
}

TEST_F(Vxi11, RefusedLink) {
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::inst1::INSTR kind=refuse"));
  ViSession vi = 0;
  // A refused link fails at open and is reported as not found.
  EXPECT_EQ(viOpen(rm_, "TCPIP::127.0.0.1::inst1::INSTR", VI_NULL, 0, &vi), VI_ERROR_RSRC_NFOUND);
  // Other instruments are not affected.
  ViSession other = open("TCPIP::127.0.0.1::INSTR");
  EXPECT_NE(other, 0u);
  viClose(other);
}

TEST_F(Vxi11, ControlLinesAreChecked) {
  std::string reply;
  // An unknown fault kind and an unknown command are both refused, the first with a reply starting
  // with "error ". A dut line is accepted.
  EXPECT_FALSE(srv_->control("fault TCPIP::127.0.0.1::INSTR kind=melt", &reply));
  EXPECT_EQ(reply.rfind("error ", 0), 0u);
  EXPECT_FALSE(srv_->control("launch", &reply));
  EXPECT_TRUE(srv_->control("dut attenuator att=10"));
}

TEST(Vxi11Server, StopsWhenStdinClosesAndLeavesNothing) {
  pid_t pid;
  {
    sim::ServerProcess srv("demo", false);
    ASSERT_TRUE(srv.ok()) << srv.error();
    pid = srv.pid();
  }
  // Signal 0 sends nothing and only asks whether the pid exists. A zombie would still exist, so
  // the process must have exited and been reaped by the time the object left its scope.
  EXPECT_NE(::kill(pid, 0), 0);  // gone
}

}  // namespace
