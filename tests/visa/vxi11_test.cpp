#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bounded_query.h"
#include "visa/visa.h"
#include "vxi11_test_server.h"
#include "watchdog.h"

using namespace visa;

namespace {

class Vxi11Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    ::setenv("TQVISA_PMAP_PORT", std::to_string(server.portmapperPort()).c_str(), 1);
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  }
  void TearDown() override {
    viClose(rm);
    ::unsetenv("TQVISA_PMAP_PORT");
  }
  tqtest::Vxi11TestServer server;
  ViSession rm = 0, vi = 0;
};

TEST_F(Vxi11Session, IdentifyResetStatusLocalClose) {
  EXPECT_EQ(server.links(), 1);
  char idn[101];
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_STREQ(idn, "TQ,VXITEST,1,1.0\n");
  ASSERT_EQ(viPrintf(vi, "*RST\n"), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "SETSTB 80\n"), VI_SUCCESS);
  ViUInt16 stb = 0;
  ASSERT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 80);
  ASSERT_EQ(viPrintf(vi, "&GTL\n"), VI_SUCCESS);
  ASSERT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_SUCCESS);
  EXPECT_EQ(server.localCalls(), 1);
  ASSERT_EQ(viClear(vi), VI_SUCCESS);
  EXPECT_EQ(server.clearCalls(), 1);
  const std::vector<std::string> expected = {"*IDN?\n", "*RST\n", "SETSTB 80\n", "&GTL\n"};
  EXPECT_EQ(server.messages(), expected);
  ASSERT_EQ(viClose(vi), VI_SUCCESS);
  EXPECT_EQ(server.links(), 0);
}

TEST_F(Vxi11Session, LongReplyIsCutToItsDestination) {
  char buf[102];
  std::memset(buf, '#', sizeof buf);
  ASSERT_EQ(viQueryf(vi, "BIG?\n", "%100c", buf), VI_SUCCESS);
  EXPECT_EQ(std::strlen(buf), 100u);
  EXPECT_EQ(buf[101], '#');
  // The rest of that reply is gone; the next query gets its own reply.
  char idn[101];
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_STREQ(idn, "TQ,VXITEST,1,1.0\n");
}

TEST_F(Vxi11Session, LongWritesAreSplitAndArriveWhole) {
  const std::string text(5000, 'q');
  ASSERT_EQ(viPrintf(vi, "ECHO %s\n", text.c_str()), VI_SUCCESS);
  EXPECT_EQ(server.messages().back(), "ECHO " + text + "\n");
  ViByte raw[64];
  ViUInt32 n = 0;
  EXPECT_EQ(viRead(vi, raw, sizeof raw, &n), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(n, 64u);
}

TEST_F(Vxi11Session, TermCharEndsAReadWhenEnabled) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(viPrintf(vi, "LINES?\n"), VI_SUCCESS);
  ViByte raw[16];
  ViUInt32 n = 0;
  EXPECT_EQ(viRead(vi, raw, sizeof raw, &n), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), n), "A\n");
  EXPECT_EQ(viRead(vi, raw, sizeof raw, &n), VI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), n), "B\n");
}

TEST_F(Vxi11Session, NoReplyTimesOut) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 200), VI_SUCCESS);
  double v = 0;
  tqtest::Watchdog dog(std::chrono::seconds(10), "a query with a 200 ms time-out that gets no reply");
  EXPECT_EQ(viQueryf(vi, "SILENT\n", "%lf", &v), VI_ERROR_TMO);
}

TEST_F(Vxi11Session, StoppedServerGivesConnectionLost) {
  server.stop();
  char idn[101];
  EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_ERROR_CONN_LOST);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_ERROR_CONN_LOST);
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

TEST_F(Vxi11Session, UnknownDeviceNameIsNotFound) {
  ViSession other = 0;
  EXPECT_EQ(viOpen(rm, "TCPIP::127.0.0.1::inst7::INSTR", VI_NO_LOCK, 0, &other), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(other, VI_NULL);
}

// A misbehaving instrument: each read of the reply misbehaves in its own way.
// Every call returns its status within the session time-out plus a generous
// slack, and once the instrument behaves again, the next query on the line gets
// its own reply.
struct Hostile {
  const char* name;
  tqtest::Vxi11TestServer::Reads reads;
  ViStatus rawStatus;    // of a viRead of 10 bytes
  ViStatus queryStatus;  // of a "*IDN?" query
};

constexpr ViUInt32 kTmoMs = 600;
constexpr std::int64_t kSlackMs = 1500;

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Vxi11Hostile : public Vxi11Session, public ::testing::WithParamInterface<Hostile> {};

TEST_P(Vxi11Hostile, EveryCallEndsWithinItsTimeOutAndTheNextQueryGetsItsOwnReply) {
  const Hostile& h = GetParam();
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, kTmoMs), VI_SUCCESS);
  server.setReads(h.reads);
  // A raw read is never written past the count it gave.
  ViByte raw[12];
  std::memset(raw, '#', sizeof raw);
  ViUInt32 n = 99;
  // Each call is bounded here too: one that waits for ever ends the test in seconds.
  const auto bound = std::chrono::milliseconds(kTmoMs + kSlackMs + 8000);
  std::int64_t t0 = nowMs();
  EXPECT_EQ(tqtest::within(bound, std::string("viRead (") + h.name + ")",
                           [&] { return viRead(vi, raw, 10, &n); }),
            h.rawStatus)
      << h.name;
  EXPECT_LE(nowMs() - t0, kTmoMs + kSlackMs) << h.name;
  EXPECT_LE(n, 10u);
  EXPECT_EQ(raw[10], '#');
  EXPECT_EQ(raw[11], '#');
  // Twice: a later call is bounded as well as the first.
  for (int i = 0; i < 2; ++i) {
    char idn[101] = "untouched";
    t0 = nowMs();
    EXPECT_EQ(tqtest::within(bound, std::string("a query (") + h.name + ")",
                             [&] { return viQueryf(vi, "*IDN?\n", "%100c", idn); }),
              h.queryStatus)
        << h.name << " query " << i;
    EXPECT_LE(nowMs() - t0, kTmoMs + kSlackMs) << h.name << " query " << i;
    EXPECT_STREQ(idn, "untouched") << h.name;
  }
  server.setReads(tqtest::Vxi11TestServer::Reads::normal);
  ViSession line = vi;
  if (h.queryStatus == VI_ERROR_CONN_LOST) {
    ASSERT_EQ(viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 0, &line), VI_SUCCESS);
  }
  char echo[101] = {};
  ASSERT_EQ(tqtest::within(bound, "the query after the line behaves again",
                           [&] { return viQueryf(line, "ECHO mine\n", "%100c", echo); }),
            VI_SUCCESS)
      << h.name;
  EXPECT_STREQ(echo, "mine\n") << h.name;
}

using Reads = tqtest::Vxi11TestServer::Reads;

INSTANTIATE_TEST_SUITE_P(
    Reads, Vxi11Hostile,
    ::testing::Values(
        Hostile{"stops answering", Reads::silent, VI_ERROR_TMO, VI_ERROR_TMO},
        Hostile{"trickles without END", Reads::trickle, VI_ERROR_TMO, VI_ERROR_TMO},
        Hostile{"sends more than asked", Reads::oversize, VI_ERROR_IO, VI_ERROR_IO},
        Hostile{"wrong transaction id", Reads::wrongXid, VI_ERROR_TMO, VI_ERROR_TMO},
        // Nothing after such a mark can be trusted: the connection is dropped.
        Hostile{"huge record mark", Reads::hugeMark, VI_ERROR_CONN_LOST, VI_ERROR_CONN_LOST},
        // A raw read that fills its count first is the standard's warning.
        Hostile{"endless reply", Reads::endless, VI_SUCCESS_MAX_CNT, VI_ERROR_TMO}),
    [](const ::testing::TestParamInfo<Hostile>& i) {
      std::string name;
      for (const char* p = i.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST_F(Vxi11Session, AReplyTooLongToTakeFailsAndItsRestNeverAnswersTheNextQuery) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
  char buf[101] = "untouched";
  EXPECT_EQ(viQueryf(vi, "HUGE?\n", "%100c", buf), VI_ERROR_IO);
  EXPECT_STREQ(buf, "untouched");
  char idn[101] = {};
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_STREQ(idn, "TQ,VXITEST,1,1.0\n");
}

TEST_F(Vxi11Session, ATimeOutOfZeroTakesAReplyThatIsWaiting) {
  ASSERT_EQ(viPrintf(vi, "ECHO ready\n"), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE), VI_SUCCESS);
  char buf[101] = {};
  ASSERT_EQ(viScanf(vi, "%100c", buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "ready\n");
}

TEST(Vxi11Open, NoPortmapperIsNotFound) {
  unsigned port = 0;
  {
    tqtest::Vxi11TestServer s;
    port = s.portmapperPort();
  }
  ::setenv("TQVISA_PMAP_PORT", std::to_string(port).c_str(), 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  viClose(rm);
  ::unsetenv("TQVISA_PMAP_PORT");
}

// What follows a failed call: an instrument that takes a command late, one that
// refuses device_clear, one that answers reads with neither data nor an end, a
// core channel that never answers create_link. Every call is bounded, and the
// queries after the failure get their own replies.
namespace recovery {

using Clock = std::chrono::steady_clock;

constexpr ViUInt32 kTmoMs = 1000;
constexpr int kSlowWriteMs = 1600;  // the write is answered 0.6 s after its time-out
// Any one call here: its own time-out, a recovery before it (a device clear that
// waits for the slow write to end, or a short drain), and a generous slack.
constexpr std::int64_t kBoundMs = 2 * kTmoMs + 2500;

using tqtest::msSince;
using tqtest::Reply;

Reply query(ViSession vi, const std::string& cmd) { return tqtest::boundedQuery(vi, cmd, kBoundMs); }

void expectReply(ViSession vi, const std::string& text) {
  const Reply r = query(vi, "ECHO " + text + "\n");
  EXPECT_EQ(r.status, VI_SUCCESS) << text;
  EXPECT_EQ(r.text, text + "\n");
}

class Vxi11Recovery : public Vxi11Session {
 protected:
  void SetUp() override {
    Vxi11Session::SetUp();
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, kTmoMs), VI_SUCCESS);
  }
};

// The instrument answers the write 1.6 s late (time-out 1 s), then queues its
// reply: the query fails, and that reply is dropped before the next command,
// whether the instrument clears on device_clear or refuses it (error 8) and has
// its output read away.
TEST_F(Vxi11Recovery, AWriteTheInstrumentTookLateNeverAnswersTheNextQuery) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "device clear refused" : "device clear");
    server.refuseClear(refused);
    const int clears = server.clearCalls();
    server.delayNextWrite(kSlowWriteMs);
    const Reply failed = query(vi, "ECHO first\n");
    EXPECT_EQ(failed.status, VI_ERROR_TMO);
    EXPECT_EQ(failed.text, "");
    expectReply(vi, "second");
    expectReply(vi, "third");
    EXPECT_EQ(server.clearCalls() - clears, 1);
  }
}

// A viWrite of its own that fails is recovered the same way.
TEST_F(Vxi11Recovery, AFailedWriteOfItsOwnIsRecoveredBeforeTheNextCommand) {
  server.delayNextWrite(kSlowWriteMs);
  const auto t0 = Clock::now();
  EXPECT_EQ(viPrintf(vi, "ECHO early\n"), VI_ERROR_TMO);
  EXPECT_LE(msSince(t0), kBoundMs);
  expectReply(vi, "mine");
}

// An instrument that refuses device_clear: after a time-out, and after an
// explicit viClear, every later call reaches it and gets its own reply.
TEST_F(Vxi11Recovery, AnInstrumentWithoutDeviceClearKeepsWorking) {
  server.refuseClear(true);
  const Reply failed = query(vi, "SILENT\n");
  EXPECT_EQ(failed.status, VI_ERROR_TMO);
  expectReply(vi, "one");
  ASSERT_EQ(viPrintf(vi, "ECHO two\n"), VI_SUCCESS);
  char buf[101] = {};
  ASSERT_EQ(viScanf(vi, "%100c", buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "two\n");
  // viClear says the clear itself is not supported, but empties the output.
  ASSERT_EQ(viPrintf(vi, "ECHO stale\n"), VI_SUCCESS);
  const auto t0 = Clock::now();
  EXPECT_EQ(viClear(vi), VI_ERROR_NSUP_OPER);
  EXPECT_LE(msSince(t0), kBoundMs);
  expectReply(vi, "three");
  // And it leaves nothing refusing work after a time-out either.
  EXPECT_EQ(query(vi, "SILENT\n").status, VI_ERROR_TMO);
  EXPECT_EQ(viClear(vi), VI_ERROR_NSUP_OPER);
  expectReply(vi, "four");
  const std::vector<std::string> got = server.messages();
  EXPECT_EQ(got.back(), "ECHO four\n");
}

// Reads answered at once with reason REQCNT and no data: a protocol error after
// a few calls, within a time-out and without one.
TEST_F(Vxi11Recovery, ReadsThatBringNeitherDataNorAnEndAreAnError) {
  for (const ViUInt32 tmo : {kTmoMs, VI_TMO_INFINITE}) {
    SCOPED_TRACE(tmo == VI_TMO_INFINITE ? "no time-out" : "time-out 1 s");
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, tmo), VI_SUCCESS);
    server.setReads(Reads::normal);
    ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
    server.setReads(Reads::emptyReqcnt);
    const int reads = server.readCalls();
    ViByte raw[64];
    ViUInt32 n = 99;
    const auto t0 = Clock::now();
    EXPECT_EQ(tqtest::within(std::chrono::seconds(10), "a read of empty REQCNT replies",
                             [&] { return viRead(vi, raw, sizeof raw, &n); }),
              VI_ERROR_IO);
    EXPECT_LE(msSince(t0), kBoundMs);
    EXPECT_EQ(n, 0u);
    EXPECT_LE(server.readCalls() - reads, 10);
  }
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, kTmoMs), VI_SUCCESS);
  server.setReads(Reads::normal);
  expectReply(vi, "mine");
}

// A recovery that fails (an instrument without device clear whose output never
// stops, so that it cannot be read away) costs the command it came before, which
// is not sent; the command after it goes ahead without another recovery.
TEST_F(Vxi11Recovery, ARecoveryThatFailsCostsOneCallOnly) {
  server.refuseClear(true);
  server.setReads(Reads::endless);
  EXPECT_EQ(query(vi, "SILENT\n").status, VI_ERROR_TMO);
  const int clears = server.clearCalls();
  EXPECT_EQ(query(vi, "ECHO second\n").status, VI_ERROR_TMO);
  server.setReads(Reads::normal);
  expectReply(vi, "third");
  EXPECT_EQ(server.clearCalls() - clears, 1);
  const std::vector<std::string> got = server.messages();
  EXPECT_EQ(std::count(got.begin(), got.end(), "ECHO second\n"), 0);
}

// A query whose reply does not scan may leave the rest of the reply (after the
// termination character) in the instrument: it is dropped before the next command.
TEST_F(Vxi11Recovery, AQueryWhoseReplyDoesNotScanIsRecoveredToo) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  int v = -7;
  EXPECT_EQ(viQueryf(vi, "LINES?\n", "%d", &v), VI_ERROR_INV_FMT);
  EXPECT_EQ(v, -7);
  expectReply(vi, "mine");
}

// A re-read after a time-out is no command: it clears nothing and takes the
// reply the instrument has by then.
TEST_F(Vxi11Recovery, AReadAfterATimeOutStillTakesTheSlowReply) {
  server.setReads(Reads::silent);
  EXPECT_EQ(query(vi, "ECHO late\n").status, VI_ERROR_TMO);
  server.setReads(Reads::normal);
  const int clears = server.clearCalls();
  char buf[101] = {};
  ASSERT_EQ(viScanf(vi, "%100c", buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "late\n");
  EXPECT_EQ(server.clearCalls(), clears);
  expectReply(vi, "mine");
}

// A portmapper that answers and a core channel that takes the connection but
// never answers create_link: the open fails within its time-out (2 s for 0).
TEST(Vxi11OpenBound, ACoreChannelThatNeverAnswersFailsWithinTheOpenTimeOut) {
  tqtest::Vxi11TestServer server;
  ASSERT_TRUE(server.running());
  server.muteLinks(true);
  ::setenv("TQVISA_PMAP_PORT", std::to_string(server.portmapperPort()).c_str(), 1);
  ViSession rm = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  struct Case {
    ViUInt32 openTmo;
    std::int64_t boundMs;  // the promised bound and a slack for a loaded machine
  };
  for (const Case c : {Case{0, 2000 + 1200}, Case{500, 500 + 1200}}) {
    ViSession vi = 77;
    const auto t0 = Clock::now();
    EXPECT_EQ(tqtest::within(std::chrono::seconds(20), "an open against a mute core channel",
                             [&] { return viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, c.openTmo, &vi); }),
              VI_ERROR_RSRC_NFOUND)
        << c.openTmo;
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_LE(msSince(t0), c.boundMs) << "open time-out " << c.openTmo;
  }
  viClose(rm);
  ::unsetenv("TQVISA_PMAP_PORT");
}

}  // namespace recovery

}  // namespace
