#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "hostile_line_check.h"
#include "loopback_server.h"
#include "visa/visa.h"

using namespace visa;

namespace {

bool instrument(const std::string& line, int fd) {
  if (line == "*IDN?") sendAll(fd, "TQ,SOCKET,1,1.0\n");
  if (line == "TWO?") sendAll(fd, "first\nsecond\n");
  if (line == "PARTIAL?") sendAll(fd, "no line end");
  if (line == "*STB?") sendAll(fd, "96\n");
  if (line == "BYE") return false;
  if (line == "ENDLESS?") {
    // A reply that never ends, until the client goes away.
    const std::string chunk(4096, 'x');
    for (;;)
      if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return false;
  }
  return true;
}

class SocketSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, server.resource().c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  }
  void TearDown() override { viClose(rm); }
  LoopbackServer server{instrument};
  ViSession rm = 0, vi = 0;
};

TEST_F(SocketSession, QueryRoundTrip) {
  char idn[101];
  ASSERT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_STREQ(idn, "TQ,SOCKET,1,1.0\n");
}

TEST_F(SocketSession, ReadsEndAtTheTermCharAndKeepTheRest) {
  ASSERT_EQ(viPrintf(vi, "TWO?\n"), VI_SUCCESS);
  char a[20], b[20];
  ASSERT_EQ(viScanf(vi, "%19c", a), VI_SUCCESS);
  ASSERT_EQ(viScanf(vi, "%19c", b), VI_SUCCESS);
  EXPECT_STREQ(a, "first\n");
  EXPECT_STREQ(b, "second\n");
}

TEST_F(SocketSession, TimeOutWhenNoReplyComes) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
  tqtest::Watchdog dog(std::chrono::seconds(10), "two reads with a 100 ms time-out");
  ASSERT_EQ(viPrintf(vi, "SILENT\n"), VI_SUCCESS);
  char buf[20];
  EXPECT_EQ(viScanf(vi, "%19c", buf), VI_ERROR_TMO);
  // A reply without its end also times out.
  ASSERT_EQ(viPrintf(vi, "PARTIAL?\n"), VI_SUCCESS);
  ViByte raw[64];
  ViUInt32 n = 0;
  EXPECT_EQ(viRead(vi, raw, sizeof raw, &n), VI_ERROR_TMO);
  EXPECT_EQ(n, 11u);
}

TEST_F(SocketSession, EndlessReplyIsATimeOutAndTheReadStillEnds) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 200), VI_SUCCESS);
  tqtest::Watchdog dog(std::chrono::seconds(10), "a query with a 200 ms time-out on an endless reply");
  char buf[102];
  std::memset(buf, '#', sizeof buf);
  // A reply that never ends is no reply: the caller's buffer is left alone.
  ASSERT_EQ(viQueryf(vi, "ENDLESS?\n", "%100c", buf), VI_ERROR_TMO);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(buf[101], '#');
}

TEST_F(SocketSession, LostConnectionIsReported) {
  ASSERT_EQ(viPrintf(vi, "BYE\n"), VI_SUCCESS);
  char buf[20];
  EXPECT_EQ(viScanf(vi, "%19c", buf), VI_ERROR_CONN_LOST);
  EXPECT_EQ(viPrintf(vi, "*IDN?\n"), VI_ERROR_CONN_LOST);
}

TEST_F(SocketSession, StatusByteNeedsTheStringProtocol) {
  ViUInt16 stb = 0;
  EXPECT_EQ(viReadSTB(vi, &stb), VI_ERROR_NSUP_OPER);
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_IO_PROT, VI_PROT_4882_STRS), VI_SUCCESS);
  EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 96);
  EXPECT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_ERROR_NSUP_OPER);
}

TEST_F(SocketSession, ATimeOutOfZeroTakesAReplyThatIsWaiting) {
  ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reply is here
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE), VI_SUCCESS);
  char idn[101] = {};
  ASSERT_EQ(viScanf(vi, "%100c", idn), VI_SUCCESS);
  EXPECT_STREQ(idn, "TQ,SOCKET,1,1.0\n");
}

// A misbehaving instrument on the socket.
class SocketHostile : public ::testing::TestWithParam<tqtest::LineCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, server.resource().c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  }
  void TearDown() override {
    line.set(tqtest::LineMode::normal);
    viClose(rm);
  }
  tqtest::HostileLine line;
  LoopbackServer server{[this](const std::string& l, int fd) {
    line.answer(l, [fd](const std::string& b) {
      if (b.size() > 65536) {
        sendAll(fd, b);
        return true;
      }
      return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
    });
    return true;
  }};
  ViSession rm = 0, vi = 0;
};

TEST_P(SocketHostile, EveryCallEndsWithinItsTimeOutAndTheNextQueryGetsItsOwnReply) {
  tqtest::expectBoundedThenOwnReply(vi, line, GetParam());
}

using tqtest::LineCase;
using tqtest::LineMode;
INSTANTIATE_TEST_SUITE_P(Lines, SocketHostile,
                         ::testing::Values(LineCase{"silent", LineMode::silent, VI_ERROR_TMO},
                                           LineCase{"trickle", LineMode::trickle, VI_ERROR_TMO},
                                           LineCase{"stream", LineMode::stream, VI_ERROR_TMO},
                                           LineCase{"huge", LineMode::huge, VI_ERROR_IO}),
                         tqtest::lineCaseName);

TEST(SocketOpen, NobodyListeningIsNotFound) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  unsigned freePort = 0;
  { LoopbackServer s([](const std::string&, int) { return true; }); freePort = s.port(); }
  const std::string name = "TCPIP::127.0.0.1::" + std::to_string(freePort) + "::SOCKET";
  EXPECT_EQ(viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_EQ(viOpen(rm, "TCPIP::no-such-host.invalid::5025::SOCKET", VI_NO_LOCK, 0, &vi),
            VI_ERROR_RSRC_NFOUND);
  viClose(rm);
}

}  // namespace
