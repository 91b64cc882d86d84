// The bench description, the canonical resource key, and the in-process VISA
// backend with every fault kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/bench_text.h"
#include "sim/channel.h"
#include "sim/inprocess.h"
#include "visa/visa.h"
#include "watchdog.h"

using namespace visa;

namespace {

struct KeyCase {
  const char* rsrc;
  const char* key;
};

// Take TCPIP0::h::inst0::INSTR: the board number and inst0 drop out, and the text is upper-cased,
// giving TCPIP::H::INSTR. GPIB::05 gains board 0 and loses the leading zero, giving GPIB0::5. USB
// keys lose hex leading zeros and a trailing INSTR. Every malformed name gives an empty key.
TEST(CanonicalAddress, Table) {
  const KeyCase cases[] = {
      {"TCPIP0::h::inst0::INSTR", "TCPIP::H::INSTR"},
      {"tcpip::sim-gen1::INSTR", "TCPIP::SIM-GEN1::INSTR"},
      {"TCPIP1::127.0.0.1::inst1::INSTR", "TCPIP::127.0.0.1::INST1::INSTR"},
      {"TCPIP::127.0.0.1::gpib0,20::INSTR", "TCPIP::127.0.0.1::GPIB0,20::INSTR"},
      {"TCPIP::10.0.0.5::05025::SOCKET", "TCPIP::10.0.0.5::5025::SOCKET"},
      {"GPIB0::5::INSTR", "GPIB0::5::INSTR"},
      {"GPIB::05::INSTR", "GPIB0::5::INSTR"},
      {"gpib1::20::3::instr", "GPIB1::20::3::INSTR"},
      {"ASRL1::INSTR", "ASRL1::INSTR"},
      {"TQIB::192.168.0.2::INSTR", "TQIB::192.168.0.2::INSTR"},
      {"USB::0x0B7E::0x1a::SN42", "USB::0XB7E::0X1A::SN42"},
      {"USB::0xB7E::0x0006::100001::INSTR", "USB::0XB7E::0X6::100001"},
      {"  ASRL2::INSTR  ", "ASRL2::INSTR"},
      // malformed
      {"", ""},
      {"TCPIP::", ""},
      {"GPIB0::x::INSTR", ""},
      {"ASRL::INSTR", ""},
      {"TCPIP::h::INSTR::extra", ""},
      {"TCPIP::h::port::SOCKET", ""},
      {"FOO::1::INSTR", ""},
      {"GPIB0::::INSTR", ""},
  };
  // The name is printed in quotes so that surrounding blanks and the empty name show up in a
  // failure.
  for (const auto& c : cases) EXPECT_EQ(sim::canonicalAddress(c.rsrc), c.key) << "\"" << c.rsrc << "\"";
}

// Covers a whole-line comment, a blank line, a trailing # comment, and a ; that splits one line
// into two items: the third instrument and a dut line, which goes to config as written.
TEST(BenchDesc, ParsesItemsCommentsAndInlineSeparators) {
  sim::BenchDesc spec = sim::parseBenchDesc(
      "# comment\n"
      "instrument TCPIP::gen1::INSTR type=3 role=gen1\n"
      "\n"
      "instrument GPIB0::20::INSTR type=45   # analyzer\n"
      "instrument GPIB0::21::INSTR type=4 role=gen2;dut bandpass f0=1000 bw=100 il=2 order=3\n"
      "fault GPIB0::20::INSTR after=5 kind=delay ms=20\n");
  ASSERT_EQ(spec.instruments.size(), 3u);
  EXPECT_EQ(spec.instruments[0].address, "TCPIP::GEN1::INSTR");
  EXPECT_EQ(spec.instruments[0].type, 3);
  // The second instrument has no role= and still comes back as Analyzer.
  EXPECT_EQ(spec.instruments[1].role, sim::Role::Analyzer);
  EXPECT_EQ(spec.instruments[2].role, sim::Role::Gen2);
  ASSERT_EQ(spec.config.size(), 1u);
  EXPECT_EQ(spec.config[0], "dut bandpass f0=1000 bw=100 il=2 order=3");
  ASSERT_EQ(spec.faults.size(), 1u);
  EXPECT_EQ(spec.faults[0].kind, sim::FaultKind::Delay);
  EXPECT_EQ(spec.faults[0].after, 5);
  EXPECT_EQ(spec.faults[0].ms, 20);
}

TEST(BenchDesc, ErrorsNameTheLine) {
  const char* bad[] = {
      "instrument GPIB0::1::INSTR\n",                       // no type
      "instrument GPIB0::1::INSTR type=x\n",                // bad type
      "instrument GPIB0::1::INSTR type=3 role=boss\n",      // bad role
      "instrument nowhere type=3\n",                        // bad resource
      "fault GPIB0::1::INSTR kind=melt\n",                  // unknown kind
      "fault GPIB0::1::INSTR after=-1 kind=silent\n",       // negative count
      "fault GPIB0::1::INSTR\n",                            // no kind
      "frobnicate\n",                                       // unknown item
  };
  for (const char* text : bad) {
    std::string t = std::string("# first\n") + text;
    try {
      sim::parseBenchDesc(t);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind("line 2: ", 0), 0u) << e.what();
    }
  }
}

TEST(BenchDesc, DemoBench) {
  sim::Bench bench;
  sim::Faults faults;
  // resolveBenchText turns the name demo into bench text, and loadBench fills bench and faults
  // from that text.
  sim::loadBench(sim::resolveBenchText("demo"), bench, faults);
  EXPECT_EQ(bench.typeAt("TCPIP::SIM-GEN1::INSTR"), 3);
  EXPECT_EQ(bench.typeAt("TCPIP::SIM-ANA::INSTR"), 52);
  EXPECT_EQ(bench.dut().kind, sim::Dut::Kind::Bandpass);
  EXPECT_DOUBLE_EQ(bench.dut().f0Hz, 1000e6);
  EXPECT_DOUBLE_EQ(bench.dut().bwHz, 100e6);
}

TEST(BenchDesc, MissingFileIsAClearError) {
  // A missing file path throws, while text that is not a path comes back unchanged.
  EXPECT_THROW(sim::resolveBenchText("/nonexistent/bench.txt"), std::invalid_argument);
  EXPECT_EQ(sim::resolveBenchText("instrument ASRL1::INSTR type=68"), "instrument ASRL1::INSTR type=68");
}

// ---- the backend on a channel ----

class InProcess : public ::testing::Test {
 protected:
  // Loads three instruments into the process-wide bench and faults before every test. TearDown
  // clears the faults, resets the bench and stops log keeping, because all tests in this process
  // share both.
  void SetUp() override {
    sim::loadBench(
        "instrument TCPIP::127.0.0.1::INSTR type=3\n"
        "instrument GPIB0::20::INSTR type=45\n"
        "instrument TQIB::10.1.1.1::INSTR type=45\n",
        sim::processBench(), sim::processFaults());
  }
  void TearDown() override {
    sim::processFaults().clearAll();
    sim::processBench().reset();
    sim::processBench().keepLogs(false);
  }

  // Checks the open status against expect and returns the backend as openInProcess left it, so
  // callers that may fail check it before use.
  std::unique_ptr<Backend> open(const char* rsrc, ViStatus expect = VI_SUCCESS) {
    std::unique_ptr<Backend> b;
    EXPECT_EQ(sim::openInProcess(rsrc, b), expect) << rsrc;
    return b;
  }
  static ViStatus write(Backend& b, const std::string& s, IoSettings io = {}) {
    std::size_t n = 0;
    return b.write(reinterpret_cast<const ViByte*>(s.data()), s.size(), n, io);
  }
  // Sizes out to count for the backend to fill, then cuts it to the bytes reported. got starts at
  // 0, so a read that reports nothing leaves out empty.
  static ViStatus read(Backend& b, std::string& out, std::size_t count = 256, IoSettings io = {}) {
    out.assign(count, '\0');
    std::size_t got = 0;
    ViStatus st = b.read(reinterpret_cast<ViByte*>(out.data()), count, got, io);
    out.resize(got);
    return st;
  }
};

TEST_F(InProcess, QueryAndReplyInPieces) {
  ::setenv("TQVISA_SIM", "process", 1);
  // Keeps the command log so that commandLog below holds the query.
  sim::processBench().keepLogs(true);
  auto b = open("TCPIP0::127.0.0.1::inst0::INSTR");
  ASSERT_TRUE(b);
  ASSERT_EQ(write(*b, "*IDN?\n"), VI_SUCCESS);
  std::string whole;
  std::string part;
  ASSERT_EQ(read(*b, part, 4), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(part.size(), 4u);
  whole += part;
  ViStatus st;
  // A reply of a few dozen bytes: a read that never ends it fails after 100 pieces.
  int pieces = 0;
  while ((st = read(*b, part, 4)) == VI_SUCCESS_MAX_CNT && ++pieces < 100) whole += part;
  ASSERT_LT(pieces, 100) << "the reply never ended: " << whole;
  EXPECT_EQ(st, VI_SUCCESS);
  whole += part;
  EXPECT_EQ(whole.rfind("TQSIM,", 0), 0u) << whole;
  EXPECT_EQ(whole.back(), '\n');
  // Nothing more can come: a time-out at once.
  EXPECT_EQ(read(*b, part), VI_ERROR_TMO);
  auto log = sim::processBench().find("TCPIP::127.0.0.1::INSTR")->commandLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "*IDN?\n");
  ::unsetenv("TQVISA_SIM");
}

TEST_F(InProcess, TermCharEndsARead) {
  auto b = open("GPIB0::20::INSTR");
  // Two queries go in one message. With ',' as the termination character, the read stops right
  // after the first comma of the reply with VI_SUCCESS_TERM_CHAR and leaves the rest unread.
  ASSERT_EQ(write(*b, "*IDN?;*OPC?\n"), VI_SUCCESS);
  IoSettings io;
  io.termCharEnabled = true;
  io.termChar = ',';
  std::string part;
  EXPECT_EQ(read(*b, part, 256, io), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(part, "TQSIM,");
}

TEST_F(InProcess, MessageWithoutEndWaitsForTheRest) {
  auto b = open("GPIB0::20::INSTR");
  IoSettings noEnd;
  noEnd.sendEnd = false;
  // Without the end flag, *ID is kept as an unfinished message, so nothing is answered and the
  // read times out. The next write completes it to *IDN?\n, and then the reply comes.
  ASSERT_EQ(write(*b, "*ID", noEnd), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(read(*b, r), VI_ERROR_TMO);
  ASSERT_EQ(write(*b, "N?\n"), VI_SUCCESS);
  EXPECT_EQ(read(*b, r), VI_SUCCESS);
  EXPECT_EQ(r.rfind("TQSIM,", 0), 0u);
}

TEST_F(InProcess, StatusClearLocalAndTqibLocal) {
  auto b = open("GPIB0::20::INSTR");
  sim::Instrument* inst = sim::processBench().find("GPIB0::20::INSTR");
  ASSERT_EQ(write(*b, "*IDN?\n"), VI_SUCCESS);
  // Writing a message puts the instrument in remote.
  EXPECT_TRUE(inst->remote());
  ViUInt16 stb = 0;
  EXPECT_EQ(b->readStb(stb, {}), VI_SUCCESS);
  EXPECT_EQ(stb & 0x10, 0x10);  // a reply waits
  EXPECT_EQ(b->clear({}), VI_SUCCESS);
  std::string r;
  // The clear dropped the waiting reply, so there is nothing left to read.
  EXPECT_EQ(read(*b, r), VI_ERROR_TMO);
  EXPECT_EQ(b->gpibControlRen(VI_GPIB_REN_ADDRESS_GTL, {}), VI_SUCCESS);
  EXPECT_FALSE(inst->remote());

  auto t = open("TQIB::10.1.1.1::INSTR");
  sim::Instrument* tq = sim::processBench().find("TQIB::10.1.1.1::INSTR");
  ASSERT_EQ(write(*t, "*RST\n"), VI_SUCCESS);
  EXPECT_TRUE(tq->remote());
  // TQIB_ATTR_LOCAL returns a TQIB instrument to local. The GPIB backend rejects the same
  // attribute with VI_ERROR_NSUP_ATTR.
  EXPECT_EQ(t->setAttribute(TQIB_ATTR_LOCAL, 0), VI_SUCCESS);
  EXPECT_FALSE(tq->remote());
  EXPECT_EQ(b->setAttribute(TQIB_ATTR_LOCAL, 0), VI_ERROR_NSUP_ATTR);  // only TQIB has it
}

TEST_F(InProcess, SecondaryAddressReachesThePrimaryInstrument) {
  // Secondary address 5 is not on the bench, yet the session reaches the instrument at primary 20.
  auto b = open("GPIB0::20::5::INSTR");
  ASSERT_TRUE(b);
  ASSERT_EQ(write(*b, "*IDN?\n"), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(read(*b, r), VI_SUCCESS);
}

TEST_F(InProcess, MissingAndMalformedResources) {
  // Well-formed names that are not on the bench give VI_ERROR_RSRC_NFOUND. Names that cannot be
  // parsed give VI_ERROR_INV_RSRC_NAME.
  open("GPIB0::21::INSTR", VI_ERROR_RSRC_NFOUND);
  open("TCPIP::127.0.0.2::INSTR", VI_ERROR_RSRC_NFOUND);
  open("no such thing", VI_ERROR_INV_RSRC_NAME);
  open("", VI_ERROR_INV_RSRC_NAME);
}

struct FaultCase {
  const char* line;
  ViStatus write2;  // second write (after=1)
  ViStatus read2;   // read after it
};

TEST_F(InProcess, FaultKinds) {
  // Each fault arms after one message, so the first exchange is normal, and the second write and
  // read meet the fault under a 1000 ms time-out. Drop fails both, endless fills all 64 bytes, a 5
  // ms delay fits and a 5000 ms delay does not.
  const FaultCase cases[] = {
      {"GPIB0::20::INSTR kind=silent after=1", VI_SUCCESS, VI_ERROR_TMO},
      {"GPIB0::20::INSTR kind=drop after=1", VI_ERROR_CONN_LOST, VI_ERROR_CONN_LOST},
      {"GPIB0::20::INSTR kind=garbage after=1", VI_SUCCESS, VI_SUCCESS},
      {"GPIB0::20::INSTR kind=endless after=1", VI_SUCCESS, VI_SUCCESS_MAX_CNT},
      {"GPIB0::20::INSTR kind=delay ms=5 after=1", VI_SUCCESS, VI_SUCCESS},
      {"GPIB0::20::INSTR kind=delay ms=5000 after=1", VI_SUCCESS, VI_ERROR_TMO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    tqtest::Watchdog dog(std::chrono::seconds(20), std::string("a write and a read with the fault ") + c.line);
    sim::processFaults().set(sim::parseFault(c.line));
    auto b = open("GPIB0::20::INSTR");
    std::string r;
    // The first message is served normally.
    ASSERT_EQ(write(*b, "*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(read(*b, r), VI_SUCCESS);
    EXPECT_EQ(r.rfind("TQSIM,", 0), 0u);
    IoSettings io;
    io.timeoutMs = 1000;
    EXPECT_EQ(write(*b, "*IDN?\n", io), c.write2);
    EXPECT_EQ(read(*b, r, 64, io), c.read2);
    if (std::string(c.line).find("garbage") != std::string::npos) {
      EXPECT_EQ(r.rfind("TQSIM,", 0), std::string::npos);
      EXPECT_EQ(r.back(), '\n');
    }
    if (c.read2 == VI_SUCCESS_MAX_CNT) {
      // Endless: every further read is full and never ends.
      for (int i = 0; i < 100; ++i) ASSERT_EQ(read(*b, r, 64, io), VI_SUCCESS_MAX_CNT);
      EXPECT_EQ(r.find('\n'), std::string::npos);
    }
    // Cleared per case, and b is destroyed at the end of the iteration, so each case opens a fresh
    // session.
    sim::processFaults().clearAll();
  }
}

TEST_F(InProcess, RefuseCountsOpenings) {
  // With refuse, after=1 counts openings: the first open succeeds and the second is refused. An
  // off line for the key lifts the fault.
  sim::processFaults().set(sim::parseFault("GPIB0::20::INSTR kind=refuse after=1"));
  open("GPIB0::20::INSTR", VI_SUCCESS);
  open("GPIB0::20::INSTR", VI_ERROR_RSRC_NFOUND);
  sim::processFaults().set(sim::parseFault("GPIB0::20::INSTR off"));
  open("GPIB0::20::INSTR", VI_SUCCESS);
}

TEST_F(InProcess, SessionLeftOpenAcrossABenchResetIsLost) {
  auto b = open("GPIB0::20::INSTR");
  // Resetting the bench under an open session loses the session: write, read and the status byte
  // all fail with VI_ERROR_CONN_LOST.
  sim::processBench().reset();
  std::string r;
  EXPECT_EQ(write(*b, "*IDN?\n"), VI_ERROR_CONN_LOST);
  EXPECT_EQ(read(*b, r), VI_ERROR_CONN_LOST);
  ViUInt16 stb = 0;
  EXPECT_EQ(b->readStb(stb, {}), VI_ERROR_CONN_LOST);
}

// ---- the whole VISA path ----

TEST_F(InProcess, ThroughTheVisaLayer) {
  // installInProcess makes the VISA calls below reach the in-process backend. TQVISA_SIM holds the
  // bench itself as text, with its items split by ;.
  sim::installInProcess();
  ::setenv("TQVISA_SIM", "instrument TCPIP::sim-gen1::INSTR type=3;instrument TCPIP::sim-ana::INSTR type=45", 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP::sim-ana::INSTR", VI_NULL, 0, &vi), VI_SUCCESS);
  char idn[101] = {};
  EXPECT_EQ(viQueryf(vi, "*IDN?\n", "%100c", idn), VI_SUCCESS);
  EXPECT_EQ(std::string(idn).rfind("TQSIM,", 0), 0u) << idn;
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
  // A host that is not on the bench is not found.
  EXPECT_EQ(viOpen(rm, "TCPIP::nowhere::INSTR", VI_NULL, 0, &vi), VI_ERROR_RSRC_NFOUND);
  // An endless reply: the formatted read is cut at its destination and ends.
  ASSERT_EQ(viOpen(rm, "TCPIP::sim-gen1::INSTR", VI_NULL, 0, &vi), VI_SUCCESS);
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 500);
  sim::processFaults().set(sim::parseFault("TCPIP::sim-gen1::INSTR kind=endless"));
  // The 500 ms time-out and the 20 s given to tqtest::within bound the query. It may succeed or
  // fail, but it must end with at most 100 characters in idn.
  ViStatus st = tqtest::within(std::chrono::seconds(20), "a query on an endless reply",
                               [&] { return viQueryf(vi, "*IDN?\n", "%100c", idn); });
  EXPECT_TRUE(st == VI_SUCCESS || st < 0) << std::hex << st;
  EXPECT_LE(std::string(idn).size(), 100u);
  viClose(vi);
  viClose(rm);
  ::unsetenv("TQVISA_SIM");
}

}  // namespace
