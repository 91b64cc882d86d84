// Commands that a dialect writes without a line feed (the sweep-time queries, the
// KA60 level query, the correction table's name, the KT1 RF switch and opening,
// the compact receivers' reference switch, the KA60 and KT2 settings, the KT2
// power reading's tuning): exact bytes by the kind of line on the recording
// session, and instruments on a serial line (a pseudo-terminal) that answer a line
// only once its line feed came.
#include <gmock/gmock.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// Every command that a dialect writes without a line feed, each on every kind of
// line: the bytes as the dialect gives them where the interface ends the write
// (GPIB, VXI-11, a serial line that ends its writes with the termination
// character), a line feed after them where nothing else does (a serial line with
// END none, a raw socket). The writes around them keep their own line feeds.
struct UnendedRow {
  const char* what;
  std::function<int(int session)> run;
  std::vector<std::string> replies;
  std::vector<std::string> marked;  // where the interface ends the write
  std::vector<std::string> ended;   // where nothing else ends it
  int stb = 0;                      // a status byte served to the KA60 poll
};

int setAtten(int s, int type, int att, int automatic) { return tqAna_SetAtten(s, type, att, automatic); }

int power(int s, int type) {
  double dBm = 0;
  return tqAna_GetPower(s, type, 1e9, dBm, 0, 1, 0, 1);
}

int sweepTime(int s, int type) {
  double t = 0;
  return tqAna_GetSwt(s, type, t);
}

int correction(int s, int type) {
  const double f[] = {1000.0};
  const double l[] = {3.0};
  return tqGen_UCorSet(s, type, f, l, 1);
}

const std::vector<UnendedRow>& unendedRows() {
  static const std::vector<UnendedRow> rows = {
      {"KT1 RF on", [](int s) { return tqGen_SetRfOn(s, 1, 1); }, {}, {"INIT:RFG"}, {"INIT:RFG\n"}},
      {"KT1 RF off", [](int s) { return tqGen_SetRfOn(s, 1, 0); }, {}, {"ABORT:RFG"}, {"ABORT:RFG\n"}},
      {"type 30 external reference", [](int s) { return tqDev_ExtOsc(s, 30, 1); }, {}, {"REFE E"}, {"REFE E\n"}},
      {"type 35 internal reference", [](int s) { return tqDev_ExtOsc(s, 35, 0); }, {}, {"REFE I"}, {"REFE I\n"}},
      {"KA60 attenuation 10 dB manual", [](int s) { return setAtten(s, 60, 10, 0); }, {}, {"AT 10.000"},
       {"AT 10.000\n"}},
      {"KT2 attenuation 10 dB manual", [](int s) { return setAtten(s, 59, 10, 0); }, {},
       {"CONF:GPRF:MEAS0:RFS:EATT 10.000000"}, {"CONF:GPRF:MEAS0:RFS:EATT 10.000000\n"}},
      {"KT2 attenuation 20 dB automatic", [](int s) { return setAtten(s, 59, 20, 1); }, {},
       {"CONF:GPRF:MEAS0:RFS:EATT 20.000000"}, {"CONF:GPRF:MEAS0:RFS:EATT 20.000000\n"}},
      {"KT2 resolution bandwidth 3 kHz", [](int s) { return tqAna_SetRbw(s, 59, 3000.0); }, {},
       {"CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 3000.000000"}, {"CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 3000.000000\n"}},
      {"KT2 resolution bandwidth 0", [](int s) { return tqAna_SetRbw(s, 59, 0.0); }, {},
       {"CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 0.000000"}, {"CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 0.000000\n"}},
      {"KT2 centre frequency", [](int s) { return tqAna_SetFrq(s, 59, 1234567.89); }, {},
       {"CONF:GPRF:MEAS:RFS:FREQ 1234567.890000"}, {"CONF:GPRF:MEAS:RFS:FREQ 1234567.890000\n"}},
      {"KT2 power reading", [](int s) { return power(s, 59); }, {"0,-12.5\n"},
       {"CONF:GPRF:MEAS:RFS:FREQ 1000000000.000000;*WAI", "READ:GPRF:MEAS:POW:RMS:CURR?\n"},
       {"CONF:GPRF:MEAS:RFS:FREQ 1000000000.000000;*WAI\n", "READ:GPRF:MEAS:POW:RMS:CURR?\n"}},
      {"type 51 sweep time", [](int s) { return sweepTime(s, 51); }, {"0.05\n"}, {"SWE:TIME?"}, {"SWE:TIME?\n"}},
      {"KA60 sweep time", [](int s) { return sweepTime(s, 60); }, {"0.05\n"}, {"SW?"}, {"SW?\n"}},
      {"KA60 power reading", [](int s) { return power(s, 60); }, {"1000000000,-33.5\n"},
       {"CF 1000000000.0;*WAI\n", "SI\n", "OPR8\n", "*CLS\n", "MLN ON\n", "SI\n", "PS\n", "MFL?"},
       {"CF 1000000000.0;*WAI\n", "SI\n", "OPR8\n", "*CLS\n", "MLN ON\n", "SI\n", "PS\n", "MFL?\n"}, 0x80},
      {"type 7 correction table", [](int s) { return correction(s, 7); }, {},
       {"SOUR1:CORR:CSET 'UCOR0'", "SOUR1:CORR:CSET:DATA:FREQ 1000.000000MHz\n", "SOUR1:CORR:CSET:DATA:POW -3.00dB\n"},
       {"SOUR1:CORR:CSET 'UCOR0'\n", "SOUR1:CORR:CSET:DATA:FREQ 1000.000000MHz\n",
        "SOUR1:CORR:CSET:DATA:POW -3.00dB\n"}},
      {"type 25 correction table", [](int s) { return correction(s, 25); }, {},
       {"SOUR2:CORR:CSET 'UCOR0'", "SOUR2:CORR:CSET:DATA:FREQ 1000.000000MHz\n", "SOUR2:CORR:CSET:DATA:POW -3.00dB\n"},
       {"SOUR2:CORR:CSET 'UCOR0'\n", "SOUR2:CORR:CSET:DATA:FREQ 1000.000000MHz\n",
        "SOUR2:CORR:CSET:DATA:POW -3.00dB\n"}},
  };
  return rows;
}

TEST_F(UnendedQuery, EveryUnendedCommandOnEveryKindOfLine) {
  const ViSession vxi = open("TCPIP::10.0.0.5::INSTR");
  const ViSession endedSerial = open("ASRL1::INSTR");
  ASSERT_EQ(viSetAttribute(endedSerial, VI_ATTR_SEND_END_EN, 1), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(endedSerial, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR), VI_SUCCESS);
  const ViSession bareSerial = open("ASRL2::INSTR");
  ASSERT_EQ(viSetAttribute(bareSerial, VI_ATTR_SEND_END_EN, 1), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(bareSerial, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE), VI_SUCCESS);
  const ViSession socket = open("TCPIP::10.0.0.5::5025::SOCKET");
  const struct {
    const char* line;
    ViSession vi;
    bool marksEnd;
  } lines[] = {{"GPIB", vi_, true},
               {"VXI-11", vxi, true},
               {"serial line, END termination character", endedSerial, true},
               {"serial line, END none", bareSerial, false},
               {"raw socket", socket, false}};
  for (const UnendedRow& r : unendedRows()) {
    for (const auto& l : lines) {
      rec::start();
      for (const auto& rp : r.replies) reply(rp);
      if (r.stb) rec::pushStb(static_cast<ViUInt16>(r.stb));
      EXPECT_EQ(r.run(static_cast<int>(l.vi)), 0) << r.what << " on " << l.line;
      EXPECT_EQ(rec::writes(), l.marksEnd ? r.marked : r.ended) << r.what << " on " << l.line;
    }
  }
}

// The KT1 tester's function group is reached over GPIB or VXI-11, both of which
// end every write: its opening commands keep the bytes the dialect gives them.
TEST_F(UnendedQuery, Kt1OpeningKeepsItsBytesOnGpibAndVxi11) {
  const struct {
    int ift;
    const char* group;
  } cases[] = {{IFT_GPIB0, "GPIB0::20::2::INSTR"}, {IFT_VXI11, "TCPIP::10.0.0.5::inst2::INSTR"}};
  for (const auto& c : cases) {
    rec::start();
    DevRec d;
    d.Typ = 1;
    d.Ift = c.ift;
    d.Pad = 20;
    d.Ipa = "10.0.0.5";
    d.Rfp = 2;
    reply("KT1\n");
    reply("\"RF_Sig\"\n");
    reply("\"RF_NSig\"\n");
    reply("1\n");  // *RST;*OPC?
    EXPECT_EQ(tqKt1Init(d), 0) << c.group;
    EXPECT_EQ(d.Rsc.view(), c.group);
    EXPECT_EQ(rec::writes(), (std::vector<std::string>{"*IDN?\n", "SYST:REM:ADDR:SEC? 1\n", "SYST:REM:ADDR:SEC? 2\n",
                                                       "SYST:GTRM:COMP OFF\n", "*RST;*OPC?", "*CLS", "OUTP RF3"}))
        << c.group;
    tqDev_Close(d);
  }
}

// An instrument on RS-232 behind a pseudo-terminal. It reads lines and answers a
// query once the query's line feed has come, as an instrument that the line's END
// none leaves no other sign of a message's end; a line it does not know (two
// commands glued together) gets no answer.
class SerialInstrument : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TQVISA_SIM");
    char name[128] = {};
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    ::setenv("TQVISA_ASRL2", name, 1);
  }
  void TearDown() override {
    stop_ = true;
    if (instrument_.joinable()) instrument_.join();
    tqDev_Close(an_);
    ::close(slave_);
    ::close(master_);
    ::unsetenv("TQVISA_ASRL2");
  }
  // Opens an instrument of the type on the line and starts answering the queries.
  void open(int type, std::vector<std::pair<std::string, std::string>> answers) {
    answers_ = std::move(answers);
    an_.Typ = type;
    an_.Ift = IFT_RS232;
    an_.Por = 2;
    an_.Bau = 9600;
    an_.Dat = 8;
    an_.Par = 0;
    an_.Stp = 10;
    an_.Flo = 0;
    instrument_ = std::thread([this] { serve(); });
    ASSERT_EQ(tqDev_Init(an_), 0);
    // A glued query is never answered: let it fail in 2 s, not the opening's 10 s.
    ASSERT_EQ(visa::viSetAttribute(static_cast<ViSession>(an_.Ses), VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);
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
      for (const auto& [query, answer] : answers_)
        if (line == query) (void)!::write(master_, answer.data(), answer.size());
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
  std::vector<std::pair<std::string, std::string>> answers_;
  std::thread instrument_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> lines_;
};

using SerialAnalyzer = SerialInstrument;

TEST_F(SerialAnalyzer, SweepTimeQueryIsAnsweredAndNotGluedToTheNextCommand) {
  open(51, {{"SWE:TIME?\n", "0.05\n"}});
  double s = 0;
  EXPECT_EQ(tqAna_GetSwt(an_.Ses, an_.Typ, s), 0);
  EXPECT_EQ(s, 0.05);
  EXPECT_EQ(tqAna_SetFrq(an_.Ses, an_.Typ, 1e6), 0);
  EXPECT_THAT(lines(2), ElementsAre("SWE:TIME?\n", "FREQ:CENT 1000000.0\n"));
}

// A KT2 tester as analyzer on RS-232 (no serial-line chain: the line's END none):
// attenuation, bandwidth and frequency settings, then a power reading whose
// tuning command comes right before its query. Each command arrives as a line of
// its own, and the query gets its own reply.
TEST_F(SerialAnalyzer, Kt2SettingsAndReadingEachArriveAsALineOfTheirOwn) {
  open(59, {{"READ:GPRF:MEAS:POW:RMS:CURR?\n", "0,-12.5\n"}});
  int att = 10, automatic = 0;
  EXPECT_EQ(tqAna_SetAtten(an_.Ses, an_.Typ, att, automatic), 0);
  EXPECT_EQ(tqAna_SetRbw(an_.Ses, an_.Typ, 3000.0), 0);
  EXPECT_EQ(tqAna_SetFrq(an_.Ses, an_.Typ, 1e6), 0);
  double dBm = 0;
  EXPECT_EQ(tqAna_GetPower(an_.Ses, an_.Typ, 2e6, dBm, 0, 1, 0, 1), 0);
  EXPECT_EQ(dBm, -12.5);
  EXPECT_THAT(lines(7), ElementsAre("*CLS\n", "ROUT:GPRF:MEAS:SCEN:SAL RF1C, RX1\n",
                                    "CONF:GPRF:MEAS0:RFS:EATT 10.000000\n",
                                    "CONF:GPRF:MEAS0:POW:FILT:BAND:BWID 3000.000000\n",
                                    "CONF:GPRF:MEAS:RFS:FREQ 1000000.000000\n",
                                    "CONF:GPRF:MEAS:RFS:FREQ 2000000.000000;*WAI\n",
                                    "READ:GPRF:MEAS:POW:RMS:CURR?\n"));
}

}  // namespace
