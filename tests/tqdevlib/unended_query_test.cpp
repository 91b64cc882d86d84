// Queries and a command that a dialect sends without a line feed ("SWE:TIME?",
// "SW?", "MFL?", the correction table's name): exact bytes by the kind of line on
// the recording session, and an analyzer on a serial line (a pseudo-terminal) that
// answers a line only once its line feed came.
#include <gmock/gmock.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ops_recording.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "visa/recording.h"
#include "visa/visa.h"

using ::testing::ElementsAre;

namespace {

using namespace visa;

// A recording session on a resource of each kind; the query's bytes as recorded.
class UnendedQuery : public opstest::Recording {
 protected:
  ViSession open(const char* rsrc) {
    ViSession s = 0;
    EXPECT_EQ(viOpen(rm_, rsrc, VI_NO_LOCK, 0, &s), VI_SUCCESS) << rsrc;
    rec::clearLog();
    return s;
  }
  std::string sweepTimeQuery(ViSession s, int type = 51) {
    rec::clearLog();
    reply("0.05\n");
    double t = 0;
    EXPECT_EQ(tqAna_GetSwt(static_cast<int>(s), type, t), 0);
    EXPECT_EQ(t, 0.05);
    const auto w = rec::writes();
    return w.empty() ? std::string("(nothing)") : w.front();
  }
};

TEST_F(UnendedQuery, LineFeedOnlyWhereNothingElseEndsTheWrite) {
  // GPIB and VXI-11 mark the end themselves: the bytes stay as the dialect has them.
  EXPECT_EQ(sweepTimeQuery(vi_), "SWE:TIME?");
  EXPECT_EQ(sweepTimeQuery(open("TCPIP::10.0.0.5::INSTR")), "SWE:TIME?");
  EXPECT_EQ(sweepTimeQuery(open("GPIB1::9::INSTR"), 60), "SW?");
  // A serial line with END none (what the serial-line chain sets, and the line's
  // default) and a raw socket carry the bytes alone.
  const ViSession asrl = open("ASRL2::INSTR");
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_SEND_END_EN, 1), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE), VI_SUCCESS);
  EXPECT_EQ(sweepTimeQuery(asrl), "SWE:TIME?\n");
  EXPECT_EQ(sweepTimeQuery(asrl, 60), "SW?\n");
  EXPECT_EQ(sweepTimeQuery(open("TCPIP::10.0.0.5::5025::SOCKET")), "SWE:TIME?\n");
  // A serial line that ends each write with the termination character or a break
  // needs nothing more; without END at all it does.
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR), VI_SUCCESS);
  EXPECT_EQ(sweepTimeQuery(asrl), "SWE:TIME?");
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_BREAK), VI_SUCCESS);
  EXPECT_EQ(sweepTimeQuery(asrl), "SWE:TIME?");
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_SEND_END_EN, 0), VI_SUCCESS);
  EXPECT_EQ(sweepTimeQuery(asrl), "SWE:TIME?\n");
}

// The correction table's name, which the dialect writes without a line feed, by the
// kind of line: on a line where nothing else ends a write it would be glued to the
// frequency list that follows.
TEST_F(UnendedQuery, CorrectionTableNameLineFeedOnlyWhereNothingElseEndsTheWrite) {
  const double f[] = {1000.0};
  const double l[] = {3.0};
  auto firstWrite = [&](ViSession s, int type) {
    rec::clearLog();
    EXPECT_EQ(tqGen_UCorSet(static_cast<int>(s), type, f, l, 1), 0);
    const auto w = rec::writes();
    EXPECT_EQ(w.size(), 3u);
    return w.empty() ? std::string("(nothing)") : w.front();
  };
  EXPECT_EQ(firstWrite(vi_, 7), "SOUR1:CORR:CSET 'UCOR0'");
  EXPECT_EQ(firstWrite(open("TCPIP::10.0.0.5::INSTR"), 22), "SOUR2:CORR:CSET 'UCOR0'");
  // An RS-232 generator after the serial-line chain: END none.
  const ViSession asrl = open("ASRL1::INSTR");
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_SEND_END_EN, 1), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE), VI_SUCCESS);
  for (int type : {7, 15, 18}) EXPECT_EQ(firstWrite(asrl, type), "SOUR1:CORR:CSET 'UCOR0'\n") << type;
  EXPECT_EQ(firstWrite(asrl, 25), "SOUR2:CORR:CSET 'UCOR0'\n");
  EXPECT_EQ(firstWrite(open("TCPIP::10.0.0.5::5025::SOCKET"), 3), "SOUR1:CORR:CSET 'UCOR0'\n");
  EXPECT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR), VI_SUCCESS);
  EXPECT_EQ(firstWrite(asrl, 7), "SOUR1:CORR:CSET 'UCOR0'");
  // The lists keep their own line feeds everywhere.
  rec::clearLog();
  EXPECT_EQ(tqGen_UCorSet(static_cast<int>(vi_), 3, f, l, 1), 0);
  EXPECT_EQ(rec::writes(), (std::vector<std::string>{"SOUR1:CORR:CSET 'UCOR0'",
                                                     "SOUR1:CORR:CSET:DATA:FREQ 1000.000000MHz\n",
                                                     "SOUR1:CORR:CSET:DATA:POW -3.00dB\n"}));
}

TEST_F(UnendedQuery, Ka60LevelQueryOnASerialLine) {
  const ViSession asrl = open("ASRL1::INSTR");
  rec::pushStb(0x80);
  reply("1000000000,-33.5\n");
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(static_cast<int>(asrl), 60, 1e9, dBm, 0, 1, 0, 1), 0);
  EXPECT_EQ(dBm, -33.5);
  const auto w = rec::writes();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), "MFL?\n");
}

// An analyzer of type 51 on RS-232 behind a pseudo-terminal. It reads lines and
// answers "SWE:TIME?" once the query's line feed has come, as an instrument that
// the line's END none leaves no other sign of a message's end.
class SerialAnalyzer : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TQVISA_SIM");
    char name[128] = {};
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    ::setenv("TQVISA_ASRL2", name, 1);
    an_.Typ = 51;
    an_.Ift = IFT_RS232;
    an_.Por = 2;
    an_.Bau = 9600;
    an_.Dat = 8;
    an_.Par = 0;
    an_.Stp = 10;
    an_.Flo = 0;
    ASSERT_EQ(tqDev_Init(an_), 0);
    instrument_ = std::thread([this] { serve(); });
  }
  void TearDown() override {
    stop_ = true;
    if (instrument_.joinable()) instrument_.join();
    tqDev_Close(an_);
    ::close(slave_);
    ::close(master_);
    ::unsetenv("TQVISA_ASRL2");
  }
  void serve() {
    std::string line;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c = 0;
      if (::read(master_, &c, 1) != 1) continue;
      line += c;
      if (c != '\n') continue;
      {
        std::lock_guard lock(mu_);
        lines_.push_back(line);
      }
      if (line == "SWE:TIME?\n") (void)!::write(master_, "0.05\n", 5);
      line.clear();
    }
  }
  // The lines received, once n of them have come (or after 5 s).
  std::vector<std::string> lines(std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (lines_.size() >= n || std::chrono::steady_clock::now() > until) return lines_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  int master_ = -1, slave_ = -1;
  DevRec an_;
  std::thread instrument_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> lines_;
};

TEST_F(SerialAnalyzer, SweepTimeQueryIsAnsweredAndNotGluedToTheNextCommand) {
  double s = 0;
  EXPECT_EQ(tqAna_GetSwt(an_.Ses, an_.Typ, s), 0);
  EXPECT_EQ(s, 0.05);
  EXPECT_EQ(tqAna_SetFrq(an_.Ses, an_.Typ, 1e6), 0);
  EXPECT_THAT(lines(2), ElementsAre("SWE:TIME?\n", "FREQ:CENT 1000000.0\n"));
}

}  // namespace
