// Replies that come after their query failed, and bytes that wait on a line before
// it is opened, on a raw socket and on a serial line (a pseudo-terminal): none of
// them ever passes for the reply to a later query, whether it comes while a later
// query waits, while the line stands idle or after the session was made anew.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tcp_peer.h"
#include "visa/visa.h"
#include "watchdog.h"

using namespace visa;

namespace {

using Clock = std::chrono::steady_clock;

constexpr ViUInt32 kTmoMs = 1000;
constexpr int kLateMs = 1500;  // the late reply: half a second after the time-out
constexpr int kIdleLateMs = 2500;  // the late reply that comes once the next query got its own
// What a query that is answered at once may take here: the wait for a quiet line
// after a failure (on a serial line at most twice a settle time of at most the
// time-out) and a generous slack.
constexpr int kBoundMs = 2 * static_cast<int>(kTmoMs) + 1500;

std::int64_t msSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// The instrument: "*IDN?" and "SWE:TIME?" answered at once, except as its mode says.
enum class Mode {
  normal,
  lateOnce,       // the first "SWE:TIME?" is answered 1.5 s late, with "0.125LATE"; nothing
                  // else is read meanwhile
  lateWhileIdle,  // the first "SWE:TIME?" is answered 2.5 s late, with "0.125LATE"; later
                  // commands are answered at once meanwhile
  chatterOnce,    // the first "SWE:TIME?" starts a "c" every 50 ms, no line feed, until calm()
};

constexpr char kLateReply[] = "0.125LATE\n";

class Instrument {
 public:
  explicit Instrument(Mode m) : mode_(m) {}

  // Answers one command line; send writes bytes to the client.
  template <class Send>
  void answer(const std::string& line, const Send& send, const std::atomic<bool>& stop) {
    {
      std::lock_guard lock(mu_);
      received_.push_back(line);
    }
    if (line == "*IDN?") send("TQ,LATE,1,1.0\n");
    if (line != "SWE:TIME?") return;
    if (sweepQueries_++ > 0 || mode_ == Mode::normal) {
      send("0.125\n");
      return;
    }
    if (mode_ == Mode::lateOnce) {
      sendLate(kLateMs, send, stop);
      return;
    }
    // On a thread of its own, so that the commands that arrive meanwhile are seen.
    if (mode_ == Mode::lateWhileIdle) {
      sender_ = std::thread([this, send, &stop] { sendLate(kIdleLateMs, send, stop); });
      return;
    }
    sender_ = std::thread([this, send, &stop] {
      while (!stop && !calm_) {
        send("c");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }

  void calm() { calm_ = true; }
  // Waits (bounded) until the late reply has been sent, and a little more so that
  // it has arrived. False when it was not sent.
  bool lateReplySent() const {
    const auto t0 = Clock::now();
    while (!lateSent_ && msSince(t0) < 4 * kIdleLateMs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return lateSent_;
  }
  // Before the line goes: nothing is sent any more.
  void finish() {
    calm_ = true;
    if (sender_.joinable()) sender_.join();
  }
  std::vector<std::string> received() const {
    std::lock_guard lock(mu_);
    return received_;
  }

 private:
  Mode mode_;
  std::atomic<int> sweepQueries_{0};
  std::atomic<bool> calm_{false};
  std::atomic<bool> lateSent_{false};
  std::thread sender_;
  mutable std::mutex mu_;
  std::vector<std::string> received_;

  template <class Send>
  void sendLate(int lateMs, const Send& send, const std::atomic<bool>& stop) {
    const auto t0 = Clock::now();
    while (!stop && msSince(t0) < lateMs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stop) return;
    send(kLateReply);
    lateSent_ = true;
  }
};

// Splits what arrives into lines and hands each to the instrument.
template <class Send>
void serveLines(int fd, Instrument& inst, const Send& send, const std::atomic<bool>& stop) {
  std::string in;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char c[256];
    const ssize_t n = ::read(fd, c, sizeof c);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return;
    }
    in.append(c, static_cast<std::size_t>(n));
    for (auto pos = in.find('\n'); pos != std::string::npos; pos = in.find('\n')) {
      const std::string line = in.substr(0, pos);
      in.erase(0, pos + 1);
      inst.answer(line, send, stop);
    }
  }
}

// The instrument behind a TCP port on 127.0.0.1, each connection on its own thread.
class SocketPeer {
 public:
  explicit SocketPeer(Mode m) : inst(m) {}
  ~SocketPeer() { inst.finish(); }  // then the peer stops
  std::string resource() const { return tcp_.resource(); }
  int connections() const { return tcp_.connections(); }

  Instrument inst;

 private:
  tqtest::TcpPeer tcp_{[this](int fd, const std::atomic<bool>& stop) {
    auto send = [fd](const std::string& b) { ::send(fd, b.data(), b.size(), MSG_NOSIGNAL); };
    serveLines(fd, inst, send, stop);
  }};
};

// The instrument on the master side of a pseudo-terminal standing in for ASRL4.
class SerialPeer {
 public:
  explicit SerialPeer(Mode m) : inst(m) {
    char name[128] = {};
    ok_ = ::openpty(&master_, &slave_, name, nullptr, nullptr) == 0;
    if (!ok_) return;
    ::setenv("TQVISA_ASRL4", name, 1);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~SerialPeer() {
    stop_ = true;
    inst.finish();
    if (thread_.joinable()) thread_.join();
    ::unsetenv("TQVISA_ASRL4");
    if (ok_) {
      ::close(slave_);
      ::close(master_);
    }
  }
  bool ok() const { return ok_; }
  // Bytes the line holds for whoever opens it next.
  void leaveWaiting(const std::string& b) { (void)!::write(master_, b.data(), b.size()); }
  void start() {
    thread_ = std::thread([this] {
      auto send = [this](const std::string& b) { (void)!::write(master_, b.data(), b.size()); };
      serveLines(master_, inst, send, stop_);
    });
  }

  Instrument inst;

 private:
  bool ok_ = false;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Reply {
  ViStatus status;
  std::string text;
};

Reply query(ViSession vi, const char* cmd) {
  char buf[101] = {};
  const auto t0 = Clock::now();
  // Bounded here too: a call that waits for ever ends the test in seconds.
  const ViStatus st = tqtest::within(std::chrono::milliseconds(kBoundMs + 10000), std::string("the query ") + cmd,
                                     [&] { return viQueryf(vi, cmd, "%100c", buf); });
  EXPECT_LE(msSince(t0), kBoundMs) << cmd;
  return {st, buf};
}

class LateReply : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS); }
  void TearDown() override { viClose(rm); }
  ViSession open(const std::string& rsrc) {
    ViSession vi = 0;
    EXPECT_EQ(viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS) << rsrc;
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, kTmoMs), VI_SUCCESS);
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    return vi;
  }
  // The failed query, then the two after it.
  static void expectOwnRepliesAfterTheFailure(ViSession vi) {
    const Reply failed = query(vi, "SWE:TIME?\n");
    EXPECT_EQ(failed.status, VI_ERROR_TMO);
    EXPECT_EQ(failed.text, "");
    expectOwnReplies(vi);
  }
  // "*IDN?" and "SWE:TIME?", each answered with its own reply.
  static void expectOwnReplies(ViSession vi) {
    const Reply idn = query(vi, "*IDN?\n");
    EXPECT_EQ(idn.status, VI_SUCCESS);
    EXPECT_EQ(idn.text, "TQ,LATE,1,1.0\n");
    const Reply swt = query(vi, "SWE:TIME?\n");
    EXPECT_EQ(swt.status, VI_SUCCESS);
    EXPECT_EQ(swt.text, "0.125\n");
  }
  ViSession rm = 0;
};

TEST_F(LateReply, OnARawSocketTheConnectionIsMadeAnew) {
  SocketPeer peer(Mode::lateOnce);
  const ViSession vi = open(peer.resource());
  expectOwnRepliesAfterTheFailure(vi);
  EXPECT_EQ(peer.connections(), 2);
}

// Reading again after the time-out is no command: the connection stays, and the
// read takes the slow reply; the next command still gets its own reply.
TEST_F(LateReply, OnARawSocketAReadAfterTheTimeOutStillTakesIt) {
  SocketPeer peer(Mode::lateOnce);
  const ViSession vi = open(peer.resource());
  EXPECT_EQ(query(vi, "SWE:TIME?\n").status, VI_ERROR_TMO);
  char buf[101] = {};
  const auto t0 = Clock::now();
  EXPECT_EQ(viScanf(vi, "%100c", buf), VI_SUCCESS);
  EXPECT_LE(msSince(t0), kBoundMs);
  EXPECT_STREQ(buf, "0.125LATE\n");
  EXPECT_EQ(peer.connections(), 1);
  expectOwnReplies(vi);
}

TEST_F(LateReply, OnASerialLineItIsDroppedOnceTheLineIsQuiet) {
  SerialPeer peer(Mode::lateOnce);
  ASSERT_TRUE(peer.ok());
  const ViSession vi = open("ASRL4::INSTR");
  peer.start();
  expectOwnRepliesAfterTheFailure(vi);
}

TEST_F(LateReply, BytesWaitingOnASerialLineBeforeItIsOpenedAreDropped) {
  SerialPeer peer(Mode::normal);
  ASSERT_TRUE(peer.ok());
  peer.leaveWaiting("STALE,-40.5\n");
  const ViSession vi = open("ASRL4::INSTR");
  peer.start();
  expectOwnReplies(vi);
}

// The late reply comes while nothing is asked: after the query that followed the
// failure got its own reply, or after the session was closed and a new one opened
// (whose opening flush came before it). It answers no later query, and the
// replies stay in step.
TEST_F(LateReply, OnASerialLineALateReplyThatComesWhileTheLineIsIdleAnswersNothing) {
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "in the next session" : "in the same session");
    SerialPeer peer(Mode::lateWhileIdle);
    ASSERT_TRUE(peer.ok());
    ViSession vi = open("ASRL4::INSTR");
    peer.start();
    const Reply failed = query(vi, "SWE:TIME?\n");
    EXPECT_EQ(failed.status, VI_ERROR_TMO);
    EXPECT_EQ(failed.text, "");
    if (reopen) {
      EXPECT_EQ(viClose(vi), VI_SUCCESS);
      vi = open("ASRL4::INSTR");
    } else {
      // Sent after the settle time, before the late reply comes.
      const Reply idn = query(vi, "*IDN?\n");
      EXPECT_EQ(idn.status, VI_SUCCESS);
      EXPECT_EQ(idn.text, "TQ,LATE,1,1.0\n");
    }
    ASSERT_TRUE(peer.inst.lateReplySent());
    expectOwnReplies(vi);
    expectOwnReplies(vi);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
  }
}

// True when reply is own, after nothing but the chatter "c".
bool ownAfterChatter(const std::string& reply, const std::string& own) {
  return reply.size() >= own.size() && reply.compare(reply.size() - own.size(), own.size(), own) == 0 &&
         reply.find_first_not_of('c') == reply.size() - own.size();
}

// A line that goes on sending after a failed query: the wait for it to fall quiet
// is bounded, and every later command is still sent. What comes between a command
// and its reply cannot be told from the reply, so a reply may begin with the
// chatter; once the line is quiet the replies are exact again.
TEST_F(LateReply, ASerialLineThatNeverFallsQuietStillSendsEveryLaterCommandWithinABound) {
  SerialPeer peer(Mode::chatterOnce);
  ASSERT_TRUE(peer.ok());
  const ViSession vi = open("ASRL4::INSTR");
  peer.start();
  const Reply failed = query(vi, "SWE:TIME?\n");
  EXPECT_EQ(failed.status, VI_ERROR_TMO);
  EXPECT_EQ(failed.text, "");
  const Reply idn = query(vi, "*IDN?\n");
  EXPECT_EQ(idn.status, VI_SUCCESS);
  EXPECT_TRUE(ownAfterChatter(idn.text, "TQ,LATE,1,1.0\n")) << idn.text;
  const Reply swt = query(vi, "SWE:TIME?\n");
  EXPECT_EQ(swt.status, VI_SUCCESS);
  EXPECT_TRUE(ownAfterChatter(swt.text, "0.125\n")) << swt.text;
  EXPECT_EQ(peer.inst.received(), (std::vector<std::string>{"SWE:TIME?", "*IDN?", "SWE:TIME?"}));
  peer.inst.calm();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a last "c" may be on its way
  expectOwnReplies(vi);
}

}  // namespace
