// tqsimd's raw-socket and pseudo-terminal instruments, through the VISA layer and
// through plain sockets and file descriptors.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "sim/server_process.h"
#include "visa/visa.h"

using namespace visa;

namespace {

// The socket instrument's key keeps its port as 0, as written here. Tests find the listening port
// with socketPort and name the instrument in fault lines by this same key, so all three must be
// spelled alike.
constexpr const char* kBench =
    "instrument TCPIP::127.0.0.1::0::SOCKET type=45\n"
    "instrument ASRL1::INSTR type=7\n"
    "instrument ASRL3::INSTR type=68\n";

// One server process serves the whole suite. It is made before the first test and deleted after
// the last, so anything a test changes in it, such as a fault, is seen by the later tests unless
// it is undone.
class Stream : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { srv_ = new sim::ServerProcess(kBench); }
  static void TearDownTestSuite() {
    delete srv_;
    srv_ = nullptr;
  }
  // If the server did not start, each test stops here with the server's error instead of talking
  // to a dead process.
  void SetUp() override { ASSERT_TRUE(srv_->ok()) << srv_->error(); }
  // Switches the socket fault off after every test, whatever kind SocketFaults left set last, so
  // later tests that query the socket get normal replies. The control result is not checked.
  void TearDown() override { srv_->control("fault TCPIP::127.0.0.1::0::SOCKET off"); }
  static sim::ServerProcess* srv_;
};
sim::ServerProcess* Stream::srv_ = nullptr;

// Returns a connected descriptor, or -1 after closing the socket when connect fails. The caller
// owns the descriptor and closes it.
int connectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until a line feed, EOF or timeoutMs; returns what came.
std::string readLine(int fd, int timeoutMs, bool* eof = nullptr) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // Each byte gets its own poll with the full timeoutMs, so the limit is per byte and not for
    // the whole line. A poll that times out or fails returns what came without setting eof, which
    // is how a silent peer is told apart from a closed one.
    if (::poll(&p, 1, timeoutMs) <= 0) return out;
    char c;
    // Reads one byte at a time so that nothing after the line feed is taken from the socket. A
    // read of 0 (the peer closed) or an error sets eof.
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) {
      if (eof) *eof = true;
      return out;
    }
    out.push_back(c);
    if (c == '\n') return out;
  }
}

TEST_F(Stream, ReportsPortAndPtys) {
  EXPECT_GT(srv_->socketPort("TCPIP::127.0.0.1::0::SOCKET"), 0);
  EXPECT_EQ(srv_->ptyPath("ASRL1::INSTR").rfind("/dev/pts/", 0), 0u);
  EXPECT_EQ(srv_->ptyPath("ASRL3::INSTR").rfind("/dev/pts/", 0), 0u);
  // The TQVISA_ASRL1 seen by this test process must name the same pty that the server reports for
  // ASRL1.
  EXPECT_STREQ(std::getenv("TQVISA_ASRL1"), srv_->ptyPath("ASRL1::INSTR").c_str());
}

TEST_F(Stream, PlainSocketQueryAndCommandWithoutLineFeed) {
  int fd = connectTo(srv_->socketPort("TCPIP::127.0.0.1::0::SOCKET"));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "*IDN?\n", 6, 0), 6);
  std::string r = readLine(fd, 2000);
  EXPECT_EQ(r.rfind("TQSIM,", 0), 0u) << r;
  // No line feed: the message ends when nothing more comes.
  ASSERT_EQ(::send(fd, "*OPC?", 5, 0), 5);
  EXPECT_EQ(readLine(fd, 2000), "1\n");
  ::close(fd);
  // received lists the messages the instrument got, oldest first. The last two are this test's,
  // and the second is kept without a line feed, as it was sent.
  auto got = srv_->received("TCPIP::127.0.0.1::0::SOCKET");
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], "*IDN?\n");
  EXPECT_EQ(got.back(), "*OPC?");
}

TEST_F(Stream, SocketThroughTheVisaLayer) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  std::string rsrc = srv_->socketResource("TCPIP::127.0.0.1::0::SOCKET");
  ASSERT_EQ(viOpen(rm, rsrc.c_str(), VI_NULL, 0, &vi), VI_SUCCESS) << rsrc;
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000);
  // Enables the termination character so the formatted read can end on it, rather than waiting for
  // 100 bytes or the 2000 ms time-out.
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  char idn[101] = {};
  EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_EQ(std::string(idn).rfind("TQSIM,", 0), 0u) << idn;
  viClose(vi);
  viClose(rm);
}

TEST_F(Stream, SocketFaults) {
  const int port = srv_->socketPort("TCPIP::127.0.0.1::0::SOCKET");
  // refuse: the connection is reset at once
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::0::SOCKET kind=refuse"));
  {
    // With refuse the connect still succeeds, as the ASSERT requires, but the link is then closed.
    // MSG_NOSIGNAL keeps a send on the reset socket from raising SIGPIPE, and readLine must see
    // end of file with no bytes.
    int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    bool eof = false;
    ::send(fd, "*IDN?\n", 6, MSG_NOSIGNAL);
    EXPECT_EQ(readLine(fd, 2000, &eof), "");
    EXPECT_TRUE(eof);
    ::close(fd);
  }
  // silent: nothing comes back
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::0::SOCKET kind=silent"));
  {
    int fd = connectTo(port);
    ::send(fd, "*IDN?\n", 6, 0);
    bool eof = false;
    // Silent leaves the link open: after 300 ms nothing has come and eof stays false.
    EXPECT_EQ(readLine(fd, 300, &eof), "");
    EXPECT_FALSE(eof);
    ::close(fd);
  }
  // drop: the connection closes
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::0::SOCKET kind=drop"));
  {
    // Drop answers the query by closing the connection, so readLine ends with eof and no bytes.
    int fd = connectTo(port);
    ::send(fd, "*IDN?\n", 6, 0);
    bool eof = false;
    EXPECT_EQ(readLine(fd, 2000, &eof), "");
    EXPECT_TRUE(eof);
    ::close(fd);
  }
  // endless: bytes keep coming, never a line feed
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::0::SOCKET kind=endless"));
  {
    int fd = connectTo(port);
    ::send(fd, "*IDN?\n", 6, 0);
    std::string got;
    char buf[4096];
    // Reads until at least 100000 bytes have arrived, plus at most 4095 more from the last chunk.
    // Each chunk must come within 2 s, so a stream that stalls fails instead of passing.
    while (got.size() < 100000) {
      pollfd p{fd, POLLIN, 0};
      ASSERT_GT(::poll(&p, 1, 2000), 0);
      ssize_t n = ::read(fd, buf, sizeof buf);
      ASSERT_GT(n, 0);
      got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got.find('\n'), std::string::npos);
    ::close(fd);
  }
  // garbage: a line of something else
  ASSERT_TRUE(srv_->control("fault TCPIP::127.0.0.1::0::SOCKET kind=garbage"));
  {
    // Garbage answers with one line that is not the identification, so readLine stops at its line
    // feed within 2 s.
    int fd = connectTo(port);
    ::send(fd, "*IDN?\n", 6, 0);
    std::string r = readLine(fd, 2000);
    EXPECT_FALSE(r.empty());
    EXPECT_EQ(r.rfind("TQSIM,", 0), std::string::npos);
    EXPECT_EQ(r.back(), '\n');
    ::close(fd);
  }
}

TEST_F(Stream, PseudoTerminalDirectly) {
  std::string path = srv_->ptyPath("ASRL3::INSTR");
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  // cfmakeraw turns off echo, canonical line editing and newline translation on this end of the
  // pty, so the line read back is the instrument's reply and not an echo of ZV.
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  ASSERT_EQ(::write(fd, "ZV\n", 3), 3);
  std::string r = readLine(fd, 2000);
  EXPECT_EQ(r.rfind("TQSIM,", 0), 0u) << r;
  ::close(fd);
}

TEST_F(Stream, SerialThroughTheVisaLayer) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "ASRL1::INSTR", VI_NULL, 0, &vi), VI_SUCCESS);
  const std::pair<ViAttr, ViAttrState> chain[] = {
      {VI_ATTR_TMO_VALUE, 2000},          {VI_ATTR_TERMCHAR, 0x0A},
      {VI_ATTR_TERMCHAR_EN, 0},           {VI_ATTR_ASRL_BAUD, 9600},
      {VI_ATTR_ASRL_DATA_BITS, 8},        {VI_ATTR_ASRL_PARITY, VI_ASRL_PAR_NONE},
      {VI_ATTR_ASRL_STOP_BITS, VI_ASRL_STOP_ONE}, {VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_NONE},
      {VI_ATTR_ASRL_END_IN, VI_ASRL_END_TERMCHAR}, {VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE},
  };
  // Every attribute in the serial chain must be accepted, and a failure prints the attribute in
  // hex. END_IN set to the termination character ends reads on 0x0A even though TERMCHAR_EN is 0.
  for (const auto& [attr, value] : chain) EXPECT_EQ(viSetAttribute(vi, attr, value), VI_SUCCESS) << std::hex << attr;
  char idn[101] = {};
  EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_EQ(std::string(idn).rfind("TQSIM,", 0), 0u) << idn;
  viClose(vi);
  viClose(rm);
}

}  // namespace
