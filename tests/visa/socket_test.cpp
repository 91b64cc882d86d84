#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bounded_query.h"
#include "hostile_line_check.h"
#include "loopback_server.h"
#include "tcp_peer.h"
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

// A socket instrument that stops reading for 1.4 s after "HOLD", answers "*IDN?"
// at once and "*STB?" 1.4 s late, and ignores other lines; each connection on its
// own thread, with a small receive buffer, so that a long write meets the pause.
// Lines are kept only in part: a long one is no command.
void holdingInstrument(int fd, const std::atomic<bool>& stop) {
  constexpr auto kHold = std::chrono::milliseconds(1400);
  std::string line;
  std::vector<char> chunk(1 << 16);
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n <= 0) return;
    for (const char c : std::string_view(chunk.data(), static_cast<std::size_t>(n))) {
      if (c != '\n') {
        if (line.size() < 64) line.push_back(c);
        continue;
      }
      if (line == "HOLD") std::this_thread::sleep_for(kHold);
      if (line == "*IDN?") sendAll(fd, "TQ,HOLD,1,1.0\n");
      if (line == "*STB?") {
        std::this_thread::sleep_for(kHold);
        sendAll(fd, "16\n");
      }
      line.clear();
    }
  }
}

// After a failed call the connection is made anew before the next command, which
// then gets its own reply.
class SocketRecovery : public ::testing::Test {
 protected:
  static constexpr visa::ViUInt32 kTmoMs = 1000;
  // A call's own time-out, a new connection before it and a generous slack.
  static constexpr std::int64_t kBoundMs = 2 * kTmoMs + 2500;
  void SetUp() override {
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, peer.resource().c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, kTmoMs), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  }
  void TearDown() override { viClose(rm); }
  void expectOwnIdentification() {
    const tqtest::Reply idn = tqtest::boundedQuery(vi, "*IDN?\n", kBoundMs);
    EXPECT_EQ(idn.status, VI_SUCCESS);
    EXPECT_EQ(idn.text, "TQ,HOLD,1,1.0\n");
  }
  tqtest::TcpPeer peer{holdingInstrument, 4096};
  ViSession rm = 0, vi = 0;
};

// A write cut by its time-out leaves part of a command on the connection: it is
// not prefixed to the next command.
TEST_F(SocketRecovery, AWriteCutByItsTimeOutIsNotPrefixedToTheNextCommand) {
  ASSERT_EQ(viPrintf(vi, "HOLD\n"), VI_SUCCESS);
  const std::string noise(16u << 20, 'x');  // more than the line buffers hold
  ViUInt32 n = 0;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(tqtest::within(std::chrono::seconds(20), "a write to a peer that does not read",
                           [&] {
                             return viWrite(vi, reinterpret_cast<ViConstBuf>(noise.data()),
                                            static_cast<ViUInt32>(noise.size()), &n);
                           }),
            VI_ERROR_TMO);
  EXPECT_LE(tqtest::msSince(t0), kBoundMs);
  EXPECT_LT(n, noise.size());
  expectOwnIdentification();
  EXPECT_EQ(peer.connections(), 2);
}

// The status byte by query, answered after its time-out: that answer never passes
// for the reply to the next command.
TEST_F(SocketRecovery, AStatusByteQueryThatTimedOutIsRecoveredBeforeTheNextCommand) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_IO_PROT, VI_PROT_4882_STRS), VI_SUCCESS);
  ViUInt16 stb = 0xFFFF;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(viReadSTB(vi, &stb), VI_ERROR_TMO);
  EXPECT_LE(tqtest::msSince(t0), kBoundMs);
  EXPECT_EQ(stb, 0xFFFF);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the late answer is sent
  expectOwnIdentification();
  EXPECT_EQ(peer.connections(), 2);
}

// A viClear after a failed query empties only what has come so far: the reply
// that comes after it still never answers the next command.
TEST_F(SocketRecovery, AClearAfterAFailedQueryStillKeepsTheLateReplyOut) {
  EXPECT_EQ(tqtest::boundedQuery(vi, "*STB?\n", kBoundMs).status, VI_ERROR_TMO);
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the late answer is sent
  expectOwnIdentification();
  EXPECT_EQ(peer.connections(), 2);
}

// An instrument whose first "*STB?" is answered 1.4 s late with 16, every later
// one at once with 32.
void lateFirstStatusInstrument(int fd, const std::atomic<bool>& stop, std::atomic<int>& asked) {
  std::string line;
  char c = 0;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    if (::read(fd, &c, 1) != 1) return;
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    if (line == "*STB?") {
      if (asked++ == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1400));
        sendAll(fd, "16\n");
      } else {
        sendAll(fd, "32\n");
      }
    }
    line.clear();
  }
}

// A status byte read after a failed one is a command too: the late answer to the
// first never passes for its own.
TEST_F(SocketRecovery, AStatusByteAfterAFailedOneGetsItsOwnAnswer) {
  std::atomic<int> asked{0};
  tqtest::TcpPeer late([&asked](int fd, const std::atomic<bool>& stop) { lateFirstStatusInstrument(fd, stop, asked); });
  ViSession line = 0;
  ASSERT_EQ(viOpen(rm, late.resource().c_str(), VI_NO_LOCK, 0, &line), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(line, VI_ATTR_TMO_VALUE, kTmoMs), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(line, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(line, VI_ATTR_IO_PROT, VI_PROT_4882_STRS), VI_SUCCESS);
  ViUInt16 stb = 0xFFFF;
  EXPECT_EQ(viReadSTB(line, &stb), VI_ERROR_TMO);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the late answer is sent
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(viReadSTB(line, &stb), VI_SUCCESS);
  EXPECT_LE(tqtest::msSince(t0), kBoundMs);
  EXPECT_EQ(stb, 32);
  EXPECT_EQ(late.connections(), 2);
  viClose(line);
}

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
