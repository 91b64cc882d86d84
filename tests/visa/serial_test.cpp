#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "hostile_line_check.h"
#include "visa/visa.h"

using namespace visa;

namespace {

// The line settings the serial backend last asked for. A pseudo-terminal keeps
// what it is given except the character size and the parity enable (it forces 8
// bits without parity), so those two are read from the request itself.
std::mutex gAskedMu;
termios gAsked{};
int gAskedCount = 0;

termios lastAsked() {
  std::lock_guard lock(gAskedMu);
  return gAsked;
}

}  // namespace

// Every tcsetattr of this program passes here on its way to the C library's.
extern "C" int tcsetattr(int fd, int action, const termios* t) noexcept {
  using Real = int (*)(int, int, const termios*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
  if (t != nullptr) {
    std::lock_guard lock(gAskedMu);
    gAsked = *t;
    ++gAskedCount;
  }
  return real != nullptr ? real(fd, action, t) : -1;
}

namespace {

// A pseudo-terminal standing in for COM3: the session opens the slave side, the
// test plays the instrument on the master side.
class SerialSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    slavePath = name;
    ::setenv("TQVISA_ASRL3", name, 1);
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, "ASRL3::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  }
  void TearDown() override {
    viClose(rm);
    ::close(slave);
    ::close(master);
    ::unsetenv("TQVISA_ASRL3");
  }
  std::string readMaster(std::size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char c[256];
      const ssize_t n = ::read(master, c, sizeof c);
      if (n <= 0) break;
      got.append(c, static_cast<std::size_t>(n));
    }
    return got;
  }
  termios lineSettings() {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
  std::string slavePath;
  ViSession rm = 0, vi = 0;
};

TEST_F(SerialSession, AttributeChainIsAppliedToTheLine) {
  struct Step {
    ViAttr attr;
    ViAttrState value;
  };
  const Step chain[] = {
      {VI_ATTR_MAX_QUEUE_LENGTH, 50}, {VI_ATTR_SEND_END_EN, 1},     {VI_ATTR_TMO_VALUE, 6000},
      {VI_ATTR_TERMCHAR, 0x0A},       {VI_ATTR_TERMCHAR_EN, 0},     {VI_ATTR_IO_PROT, 1},
      {VI_ATTR_SUPPRESS_END_EN, 0},   {VI_ATTR_ASRL_BAUD, 19200},   {VI_ATTR_ASRL_DATA_BITS, 7},
      {VI_ATTR_ASRL_PARITY, VI_ASRL_PAR_EVEN}, {VI_ATTR_ASRL_STOP_BITS, VI_ASRL_STOP_TWO},
      {VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_RTS_CTS}, {VI_ATTR_ASRL_END_IN, VI_ASRL_END_TERMCHAR},
      {VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE}, {VI_ATTR_ASRL_XON_CHAR, 0x11},
      {VI_ATTR_ASRL_XOFF_CHAR, 0x13}};
  for (const Step& s : chain)
    EXPECT_EQ(viSetAttribute(vi, s.attr, s.value), VI_SUCCESS) << std::hex << s.attr;
  // A pseudo-terminal keeps 8 data bits without parity; speed, stop bits and
  // handshake reach the line.
  const termios t = lineSettings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  ViUInt16 bits = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_DATA_BITS, &bits), VI_SUCCESS);
  EXPECT_EQ(bits, 7);
  ViUInt32 baud = 0;
  ViUInt16 parity = 99;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_PARITY, &parity), VI_SUCCESS);
  EXPECT_EQ(baud, 19200u);
  EXPECT_EQ(parity, VI_ASRL_PAR_EVEN);

  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_XON_XOFF), VI_SUCCESS);
  const termios x = lineSettings();
  EXPECT_TRUE(x.c_iflag & IXON);
  EXPECT_EQ(x.c_cc[VSTART], 0x11);
  EXPECT_EQ(x.c_cc[VSTOP], 0x13);
}

// Data bits, parity, stop bits and handshake as the line holds them, for every
// value the serial-line chain can set, one setting after another on one session
// (each must also undo what the one before set). Expected flags are the termios
// spellings of the settings: CSn for n data bits; parity odd PARENB|PARODD, even
// PARENB, mark PARENB|CMSPAR|PARODD, space PARENB|CMSPAR; CSTOPB for two stop bits
// (and for 1.5 with 5 data bits, as a UART sends them); XON/XOFF both ways.
struct LineSetting {
  const char* name;
  ViUInt16 dataBits, parity, stopBits, flow;
  tcflag_t csize;
  bool parenb, parodd, cmspar, cstopb, crtscts, xonXoff;
};

constexpr LineSetting kLineSettings[] = {
    {"7E2RtsCts", 7, 2, 20, 2, CS7, true, false, false, true, true, false},
    {"8O1None", 8, 1, 10, 0, CS8, true, true, false, false, false, false},
    {"6M1XonXoff", 6, 3, 10, 1, CS6, true, true, true, false, false, true},
    {"5S15DtrDsr", 5, 4, 15, 4, CS5, true, false, true, true, true, false},  // DTR/DSR: the nearest hardware handshake
    {"7O2XonXoff", 7, 1, 20, 1, CS7, true, true, false, true, false, true},
    {"8N1None", 8, 0, 10, 0, CS8, false, false, false, false, false, false},
};

TEST_F(SerialSession, EveryDataParityStopAndHandshakeSettingReachesTheLine) {
  for (const LineSetting& c : kLineSettings) {
    SCOPED_TRACE(c.name);
    const int before = gAskedCount;
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_DATA_BITS, c.dataBits), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_PARITY, c.parity), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_STOP_BITS, c.stopBits), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_FLOW_CNTRL, c.flow), VI_SUCCESS);
    ASSERT_GT(gAskedCount, before);  // the line was set
    // What the line holds.
    const termios t = lineSettings();
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd);
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.cmspar);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
    EXPECT_EQ(t.c_iflag & IXANY, 0u);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
    // What the line was asked for: the same, with character size and parity enable.
    const termios a = lastAsked();
    EXPECT_EQ(a.c_cflag & CSIZE, c.csize);
    EXPECT_EQ((a.c_cflag & PARENB) != 0, c.parenb);
    EXPECT_EQ(a.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), t.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS));
    EXPECT_EQ(a.c_iflag & (IXON | IXOFF | IXANY), t.c_iflag & (IXON | IXOFF | IXANY));
    ViUInt16 v = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_DATA_BITS, &v), VI_SUCCESS);
    EXPECT_EQ(v, c.dataBits);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_PARITY, &v), VI_SUCCESS);
    EXPECT_EQ(v, c.parity);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_STOP_BITS, &v), VI_SUCCESS);
    EXPECT_EQ(v, c.stopBits);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_FLOW_CNTRL, &v), VI_SUCCESS);
    EXPECT_EQ(v, c.flow);
  }
}

TEST_F(SerialSession, BadLineValuesAreRefusedAndChangeNothing) {
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_BAUD, 12345), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_DATA_BITS, 9), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_STOP_BITS, 3), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_PARITY, 7), VI_ERROR_NSUP_ATTR_STATE);
  ViUInt32 baud = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
  EXPECT_EQ(baud, 9600u);
  const termios t = lineSettings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
}

TEST_F(SerialSession, WriteSendsNoLineFeedOfItsOwnAndReadEndsAtTermChar) {
  ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  EXPECT_EQ(readMaster(6), "*IDN?\n");
  ASSERT_EQ(viPrintf(vi, "W3"), VI_SUCCESS);
  EXPECT_EQ(readMaster(2), "W3");
  ASSERT_EQ(::write(master, "KM68,1.0\nNEXT\n", 14), 14);
  char a[101], b[101];
  ASSERT_EQ(viScanf(vi, "%100c", a), VI_SUCCESS);
  ASSERT_EQ(viScanf(vi, "%100c", b), VI_SUCCESS);
  EXPECT_STREQ(a, "KM68,1.0\n");
  EXPECT_STREQ(b, "NEXT\n");
}

// What the instrument sent while nothing was asked is dropped before the next
// command goes out; a reply that comes after a command waits for the read that
// follows it, however long the caller takes.
TEST_F(SerialSession, WhatWaitsBeforeACommandIsDroppedAndTheReplyAfterItIsKept) {
  ASSERT_EQ(::write(master, "UNASKED,1\n", 10), 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // it is on the line
  ASSERT_EQ(viPrintf(vi, "MEAS?\n"), VI_SUCCESS);
  EXPECT_EQ(readMaster(6), "MEAS?\n");
  ASSERT_EQ(::write(master, "-12.5\n", 6), 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reply waits
  char reply[101] = {};
  ASSERT_EQ(viScanf(vi, "%100c", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "-12.5\n");
  ASSERT_EQ(::write(master, "UNASKED,2\n", 10), 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(viPrintf(vi, "W3"), VI_SUCCESS);
  EXPECT_EQ(readMaster(2), "W3");
  ASSERT_EQ(::write(master, "KM68,1.0\n", 9), 9);
  ASSERT_EQ(viScanf(vi, "%100c", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "KM68,1.0\n");
}

TEST_F(SerialSession, TimeOutWithoutReply) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
  tqtest::Watchdog dog(std::chrono::seconds(10), "a read with a 100 ms time-out that gets no reply");
  double v = 0;
  EXPECT_EQ(viScanf(vi, "%lf", &v), VI_ERROR_TMO);
}

TEST_F(SerialSession, SerialAttributesBelongToSerialSessionsOnly) {
  EXPECT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_ERROR_NSUP_OPER);
  ViUInt16 intf = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &intf), VI_SUCCESS);
  EXPECT_EQ(intf, VI_INTF_ASRL);
}

TEST_F(SerialSession, ATimeOutOfZeroTakesAReplyThatIsWaiting) {
  ASSERT_EQ(::write(master, "ready\n", 6), 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reply is here
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE), VI_SUCCESS);
  char buf[101] = {};
  ASSERT_EQ(viScanf(vi, "%100c", buf), VI_SUCCESS);
  EXPECT_STREQ(buf, "ready\n");
}

// A misbehaving instrument on the serial line: the master side of the
// pseudo-terminal, played by a thread.
class SerialHostile : public SerialSession, public ::testing::WithParamInterface<tqtest::LineCase> {
 protected:
  void SetUp() override {
    SerialSession::SetUp();
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    instrument = std::thread([this] {
      std::string in;
      while (!done) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char c[256];
        const ssize_t n = ::read(master, c, sizeof c);
        if (n <= 0) continue;
        in.append(c, static_cast<std::size_t>(n));
        for (auto pos = in.find('\n'); pos != std::string::npos; pos = in.find('\n')) {
          const std::string cmd = in.substr(0, pos);
          in.erase(0, pos + 1);
          line.answer(cmd, [this](const std::string& b) {
            return ::write(master, b.data(), b.size()) > 0;
          });
        }
      }
    });
  }
  void TearDown() override {
    line.set(tqtest::LineMode::normal);
    done = true;
    instrument.join();
    SerialSession::TearDown();
  }
  tqtest::HostileLine line;
  std::atomic<bool> done{false};
  std::thread instrument;
};

TEST_P(SerialHostile, EveryCallEndsWithinItsTimeOutAndTheNextQueryGetsItsOwnReply) {
  tqtest::expectBoundedThenOwnReply(vi, line, GetParam());
}

using tqtest::LineCase;
using tqtest::LineMode;
INSTANTIATE_TEST_SUITE_P(Lines, SerialHostile,
                         ::testing::Values(LineCase{"silent", LineMode::silent, VI_ERROR_TMO},
                                           LineCase{"trickle", LineMode::trickle, VI_ERROR_TMO},
                                           LineCase{"stream", LineMode::stream, VI_ERROR_TMO}),
                         tqtest::lineCaseName);

TEST(SerialOpen, MissingPortIsNotFound) {
  ::setenv("TQVISA_ASRL9", "/dev/no-such-tty-tq", 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "ASRL9::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  viClose(rm);
  ::unsetenv("TQVISA_ASRL9");
}

}  // namespace
