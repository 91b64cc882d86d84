// Openings, closes, return to local and reference switching, byte for byte on
// the recording session.
#include "tqdevlib/sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "visa/recording.h"

using namespace visa;
using Lines = std::vector<std::string>;

namespace {

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::start();
    tqdev::detail::forgetClosedHandles();
  }
  void TearDown() override { rec::stop(); }
};

// The four settings every VISA opening sends right after the open, in this order;
// FailedSettingEndsTheOpeningWithoutLocal counts log lines through them: RM and OPEN, then the
// third line is the time-out setting, the fourth SETBUF, and so on.
const Lines kIoSettings = {
    "SET VI_ATTR_TMO_VALUE 10000",
    "SETBUF 3 4000",
    "SET VI_ATTR_WR_BUF_OPER_MODE 1",
    "SET VI_ATTR_RD_BUF_OPER_MODE 1",
};

// Concatenates the groups in the order given, so expected logs can be built from shared pieces
// such as kIoSettings and kSerialChain.
Lines cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A session of the recording layer to send through; the log is cleared after.
int openRecorded() {
  ViSession rm = VI_NULL, vi = VI_NULL;
  viOpenDefaultRM(&rm);
  viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi);
  // Clearing here drops the RM and OPEN lines, so a caller's expected log holds only what the
  // tested call itself sends.
  rec::clearLog();
  return static_cast<int>(vi);
}

// The expected strings depend on these values: Pad 7 gives "GPIB0::7::INSTR", Por 2 gives
// "ASRL2::INSTR", Ipa fills the TCPIP and TQIB names, Bau, Dat, Par and Stp reappear unchanged in
// kSerialChain, and Flo 3 reappears there as flow control 4.
DevRec rec(int typ, int ift) {
  DevRec d;
  d.Typ = typ;
  d.Ift = ift;
  d.Pad = 7;
  d.Por = 2;
  d.Ipa = "10.0.0.5";
  d.Bau = 9600;
  d.Dat = 8;
  d.Par = 2;
  d.Stp = 20;
  d.Flo = 3;
  return d;
}

// ---- opening variants, one case per variant and resource kind ----

struct OpenCase {
  const char* name;
  int typ;
  int ift;
  int rst;
  int tst;
  Lines replies;
  Lines expected;
};

// Reuses the Sessions fixture, so each row starts with a fresh recording and no handle counted as
// closed.
class OpenVariants : public Sessions, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenVariants, SendsExactlyThis) {
  const OpenCase& c = GetParam();
  DevRec d = rec(c.typ, c.ift);
  d.Rst = c.rst;
  d.Tst = c.tst;
  // Replies are queued before the opening, because its reads take them in order; a read with
  // nothing queued times out, as FailedIdentIsReturnedAfterRelease relies on.
  for (const auto& r : c.replies) rec::pushReply(r);
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log(), c.expected);
  // A nonzero Ses shows that the opening stored its handle in the record.
  EXPECT_NE(d.Ses, 0);
}

// The access mode in the OPEN line is 4 for the configured types and 0 for the plain ones. The
// last step is the return to local for that resource kind: "REN 6" on GPIB, the SET line on TQIB,
// "W &GTL\n" on TCPIP. A reset writes *RST before any *IDN?. Types 30 and 35 send "W TER E\n"
// before the I/O settings. Types 67 and 69 send "W W4\n", and 69 identifies with "W ZV\n" instead
// of *IDN?.
const OpenCase kOpenCases[] = {
    {"ConfigGpib0", 3, IFT_GPIB0, 0, 0, {},
     cat({{"RM", "OPEN GPIB0::7::INSTR 4 0"}, kIoSettings, {"REN 6"}})},
    {"ConfigGpib1ResetIdent", 60, IFT_GPIB1, 1, 1, {"KA60,1234\n"},
     cat({{"RM", "OPEN GPIB1::7::INSTR 4 0"}, kIoSettings,
          {"W *RST\n", "W *IDN?\n", "R", "REN 6"}})},
    {"PlainGpib0", 9, IFT_GPIB0, 1, 0, {},
     cat({{"RM", "OPEN GPIB0::7::INSTR 0 0"}, kIoSettings, {"W *RST\n", "REN 6"}})},
    {"ConfigTqib", 45, IFT_TQIB, 0, 0, {},
     cat({{"RM", "OPEN TQIB::10.0.0.5::INSTR 4 0"}, kIoSettings, {"SET 0x3FFC0002 0"}})},
    {"PlainVxi11", 63, IFT_VXI11, 0, 1, {"KM63\n"},
     cat({{"RM", "OPEN TCPIP::10.0.0.5::INSTR 0 0"}, kIoSettings,
          {"W *IDN?\n", "R", "W &GTL\n"}})},
    {"CompactReceiverTerBeforeSettings", 30, IFT_VXI11, 0, 0, {},
     cat({{"RM", "OPEN TCPIP::10.0.0.5::INSTR 0 0", "W TER E\n"}, kIoSettings, {"W &GTL\n"}})},
    {"CompactReceiver35", 35, IFT_GPIB0, 0, 0, {},
     cat({{"RM", "OPEN GPIB0::7::INSTR 0 0", "W TER E\n"}, kIoSettings, {"REN 6"}})},
    {"SerialTypeOnGpibHasNoChain", 15, IFT_GPIB0, 0, 0, {},
     cat({{"RM", "OPEN GPIB0::7::INSTR 4 0"}, kIoSettings, {"REN 6"}})},
    {"KA48OpensPlain", 48, IFT_GPIB0, 0, 0, {},
     cat({{"RM", "OPEN GPIB0::7::INSTR 0 0"}, kIoSettings, {"REN 6"}})},
    {"Km67NoIdent", 67, IFT_GPIB0, 1, 0, {},
     cat({{"RM", "OPEN GPIB0::7::INSTR 0 0"}, kIoSettings, {"W W4\n", "REN 6"}})},
    {"Km69Ident", 69, IFT_GPIB1, 0, 1, {"KM69 ID\n"},
     cat({{"RM", "OPEN GPIB1::7::INSTR 0 0"}, kIoSettings, {"W W4\n", "W ZV\n", "R", "REN 6"}})},
};

// The row's name becomes the case suffix, so failures read as
// Tq/OpenVariants.SendsExactlyThis/ConfigGpib0 and so on.
INSTANTIATE_TEST_SUITE_P(Tq, OpenVariants, ::testing::ValuesIn(kOpenCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The whole reply, its newline included, replaces Msg; no tail of the longer old text survives.
TEST_F(Sessions, IdentificationReplacesMsg) {
  DevRec d = rec(3, IFT_GPIB0);
  d.Tst = 1;
  d.Msg = "old identification text that is longer";
  rec::pushReply("VANTRELL,KG03,1\n");
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Msg.view(), "VANTRELL,KG03,1\n");
}

TEST_F(Sessions, IdentificationIsCutAt100Characters) {
  DevRec d = rec(3, IFT_GPIB0);
  d.Tst = 1;
  // 250 characters plus a newline: only the first 100 bytes are kept, so the newline is dropped as
  // well.
  rec::pushReply(std::string(250, 'x') + "\n");
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(d.Msg.view(), std::string(100, 'x'));
}

// A cut never splits a character: a two-byte character across the 100th byte is
// left out whole, one that ends at it is kept.
TEST_F(Sessions, IdentificationIsCutAtACharacterBoundary) {
  struct Case {
    std::string reply, msg;
  };
  const std::string e = "\xC3\xA9";  // U+00E9 in UTF-8
  // Row one: 99 bytes plus the two-byte character would end at byte 101, so the character is
  // dropped. Row two: 98 + 2 = 100, kept. Row three: 97 plus a three-byte sequence = 100, kept.
  // Row four: 98 + 3 = 101, so the sequence is dropped and 98 bytes remain.
  const Case cases[] = {
      {std::string(99, 'x') + e + "yz\n", std::string(99, 'x')},
      {std::string(98, 'x') + e + "yz\n", std::string(98, 'x') + e},
      {std::string(97, 'x') + "\xE2\x82\xAC" + "yz\n", std::string(97, 'x') + "\xE2\x82\xAC"},
      {std::string(98, 'x') + "\xE2\x82\xAC" + "yz\n", std::string(98, 'x')},
  };
  for (const Case& c : cases) {
    DevRec d = rec(3, IFT_GPIB0);
    d.Tst = 1;
    rec::pushReply(c.reply);
    EXPECT_EQ(tqDev_Init(d), 0);
    // The reply's size is streamed so that a failure shows which row it came from.
    EXPECT_EQ(d.Msg.view(), c.msg) << c.reply.size();
  }
}

// Types 0, 29 and 70 return 0 from Init and Local without a single call, even with the reset and
// identification flags set and a nonzero Ses. Close is checked only for 0 and 29. One empty-log
// check at the end covers both loops.
TEST_F(Sessions, NoInstrumentTypesSendNothing) {
  for (int typ : {0, 29, 70}) {
    DevRec d = rec(typ, IFT_GPIB0);
    d.Rst = 1;
    d.Tst = 1;
    d.Ses = 5;
    EXPECT_EQ(tqDev_Init(d), 0) << typ;
    EXPECT_EQ(tqDev_Local(d), 0) << typ;
  }
  for (int typ : {0, 29}) {
    DevRec d = rec(typ, IFT_GPIB0);
    d.Ses = 5;
    EXPECT_EQ(tqDev_Close(d), 0);
  }
  EXPECT_TRUE(rec::log().empty());
}

// ---- the serial-line chain ----

const Lines kSerialChain = {
    "SET VI_ATTR_MAX_QUEUE_LENGTH 50", "SET VI_ATTR_SEND_END_EN 1",
    "SET VI_ATTR_TMO_VALUE 6000",      "SET VI_ATTR_TERMCHAR 10",
    "SET VI_ATTR_TERMCHAR_EN 0",       "SET VI_ATTR_IO_PROT 1",
    "SET VI_ATTR_SUPPRESS_END_EN 0",   "SET VI_ATTR_ASRL_BAUD 9600",
    "SET VI_ATTR_ASRL_DATA_BITS 8",    "SET VI_ATTR_ASRL_PARITY 2",
    "SET VI_ATTR_ASRL_STOP_BITS 20",   "SET VI_ATTR_ASRL_FLOW_CNTRL 4",
    "SET VI_ATTR_ASRL_END_IN 2",       "SET VI_ATTR_ASRL_END_OUT 0",
    "SET VI_ATTR_ASRL_XON_CHAR 17",    "SET VI_ATTR_ASRL_XOFF_CHAR 19",
};

// On RS232 these types append kSerialChain after the I/O settings and send no return to local.
// Types 15 and 18 open with access mode 4, types 7 and 51 with 0; type 15 on GPIB gets no chain,
// as SerialTypeOnGpibHasNoChain shows.
TEST_F(Sessions, SerialTypesOnRs232GetTheChain) {
  for (int typ : {7, 15, 18, 51}) {
    // The fixture clears the log only once per test, so each type clears its own.
    rec::clearLog();
    DevRec d = rec(typ, IFT_RS232);
    const char* mode = (typ == 15 || typ == 18) ? " 4 0" : " 0 0";
    EXPECT_EQ(tqDev_Init(d), 0) << typ;
    EXPECT_EQ(rec::log(), cat({{"RM", std::string("OPEN ASRL2::INSTR") + mode}, kIoSettings, kSerialChain}))
        << typ;
  }
}

TEST_F(Sessions, HandshakeTranslation) {
  // Flo 0 to 3 maps to the VISA values 0, 1, 2 and 4; rec()'s Flo 3 is why kSerialChain holds
  // FLOW_CNTRL 4.
  const int visaFlow[] = {0, 1, 2, 4};
  for (int flo = 0; flo < 4; ++flo) {
    rec::clearLog();
    DevRec d = rec(7, IFT_RS232);
    d.Flo = flo;
    // The status is not checked; the test only looks for the flow line somewhere in the log.
    tqDev_Init(d);
    const Lines log = rec::log();
    EXPECT_NE(std::find(log.begin(), log.end(), "SET VI_ATTR_ASRL_FLOW_CNTRL " + std::to_string(visaFlow[flo])),
              log.end())
        << flo;
  }
}

// The baud setting is the eighth chain line, so the log holds the chain's first eight lines, the
// failing one included. With Rst set, the reset still goes out, its status 0 is the one returned,
// and identification follows. No return to local is sent on RS232.
TEST_F(Sessions, FailedSerialChainStillResetsAndResetStatusWins) {
  DevRec d = rec(18, IFT_RS232);
  d.Rst = 1;
  d.Tst = 1;
  rec::failOn("SET VI_ATTR_ASRL_BAUD", VI_ERROR_NSUP_ATTR_STATE);
  rec::pushReply("KG18\n");
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN ASRL2::INSTR 4 0"}, kIoSettings,
                             Lines(kSerialChain.begin(), kSerialChain.begin() + 8),
                             {"W *RST\n", "W *IDN?\n", "R"}}));
}

// Without a reset, the chain's failure is the returned status, and the failing parity line is the
// last one logged: no identification is sent even though Tst is set.
TEST_F(Sessions, FailedSerialChainWithoutResetEndsWithItsStatusAndNoIdent) {
  DevRec d = rec(51, IFT_RS232);
  d.Tst = 1;
  rec::failOn("SET VI_ATTR_ASRL_PARITY", VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_NSUP_ATTR_STATE);
  const Lines log = rec::log();
  EXPECT_EQ(log.back(), "SET VI_ATTR_ASRL_PARITY 2");
}

// Type 68 sends the whole chain first, then "W W3\n", then identifies with "W ZV\n" and a read
// whose reply becomes Msg.
TEST_F(Sessions, Km68AppliesTheSerialChainBeforeW3) {
  DevRec d = rec(68, IFT_RS232);
  d.Tst = 1;
  rec::pushReply("KM68 V1\n");
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN ASRL2::INSTR 0 0"}, kIoSettings, kSerialChain,
                             {"W W3\n", "W ZV\n", "R"}}));
  EXPECT_EQ(d.Msg.view(), "KM68 V1\n");
}

// A failing W3 ends the opening with its status, and the identification query is never written.
TEST_F(Sessions, Km68FailedW3SkipsIdent) {
  DevRec d = rec(68, IFT_RS232);
  d.Tst = 1;
  rec::failOn("W W3", VI_ERROR_TMO);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  EXPECT_EQ(rec::log().back(), "W W3\n");
}

// ---- chain rules of the opening ----

TEST_F(Sessions, ResourceManagerFailureIsReturnedAtOnce) {
  DevRec d = rec(3, IFT_GPIB0);
  rec::failOn("RM", VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(rec::log(), Lines({"RM"}));
  EXPECT_EQ(d.Ses, 0);
}

// After a failed open the resource manager is closed and the open's status is returned; no
// settings and no return to local follow.
TEST_F(Sessions, FailedOpenReturnsItsStatusAndLeavesNoHandle) {
  DevRec d = rec(3, IFT_VXI11);
  rec::failOn("OPEN", VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(rec::log(), Lines({"RM", "OPEN TCPIP::10.0.0.5::INSTR 4 0", "CLOSE RM"}));
  EXPECT_EQ(d.Ses, 0);
}

// Interface codes 1, 3, 5 and 8 build an empty resource name, which overwrites the Rsc set here,
// and the OPEN line then shows two spaces. The open is made to fail so the returned status can be
// checked.
TEST_F(Sessions, UnassignedInterfaceCodesGiveEmptyResource) {
  for (int ift : {1, 3, 5, 8}) {
    DevRec d = rec(3, ift);
    d.Rsc = "GPIB0::1::INSTR";
    rec::clearLog();
    rec::failOn("OPEN", VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(tqDev_Init(d), VI_ERROR_INV_RSRC_NAME) << ift;
    EXPECT_TRUE(d.Rsc.empty()) << ift;
    EXPECT_EQ(rec::log()[1], "OPEN  4 0") << ift;
  }
}

// Each row fails one I/O setting. The opening stops at that line with its status: neither the
// reset nor the return to local is sent, so the log length is RM, OPEN and one to four settings.
TEST_F(Sessions, FailedSettingEndsTheOpeningWithoutLocal) {
  struct {
    const char* fail;
    std::size_t lines;  // lines logged, the failing one included
  } cases[] = {{"SET VI_ATTR_TMO_VALUE", 3}, {"SETBUF", 4}, {"SET VI_ATTR_WR_BUF", 5}, {"SET VI_ATTR_RD_BUF", 6}};
  for (const auto& c : cases) {
    rec::clearLog();
    DevRec d = rec(3, IFT_GPIB0);
    d.Rst = 1;
    rec::failOn(c.fail, VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(tqDev_Init(d), VI_ERROR_NSUP_ATTR) << c.fail;
    EXPECT_EQ(rec::log().size(), c.lines) << c.fail;
  }
}

// The failure of type 30's "W TER E\n" is ignored: the settings and the return to local still
// follow, and 0 is returned.
TEST_F(Sessions, IgnoredTerEDoesNotStopTheOpening) {
  DevRec d = rec(30, IFT_GPIB0);
  rec::failOn("W TER E", VI_ERROR_TMO);
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN GPIB0::7::INSTR 0 0", "W TER E\n"}, kIoSettings, {"REN 6"}}));
}

// A failed reset skips identification, but the return to local still runs, and the reset's status
// is returned.
TEST_F(Sessions, FailedResetSkipsIdentButStillReleases) {
  DevRec d = rec(4, IFT_GPIB0);
  d.Rst = 1;
  d.Tst = 1;
  rec::failOn("W *RST", VI_ERROR_TMO);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN GPIB0::7::INSTR 4 0"}, kIoSettings, {"W *RST\n", "REN 6"}}));
}

// The identification read times out. Its status is returned only after the return to local has
// run.
TEST_F(Sessions, FailedIdentIsReturnedAfterRelease) {
  DevRec d = rec(4, IFT_GPIB0);
  d.Tst = 1;  // no reply scripted: the read times out
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN GPIB0::7::INSTR 4 0"}, kIoSettings, {"W *IDN?\n", "R", "REN 6"}}));
}

// The status of the return to local is dropped during an opening; LocalReturnsTheStatusOfItsCall
// shows the direct call returns it.
TEST_F(Sessions, IgnoredLocalDoesNotChangeTheStatus) {
  DevRec d = rec(4, IFT_GPIB0);
  rec::failOn("REN", VI_ERROR_NSUP_OPER);
  EXPECT_EQ(tqDev_Init(d), 0);
}

// ---- KT2 routings ----

struct RouteCase {
  int typ;
  int rfp;
  Lines routing;
};

// Routing goes between the I/O settings and the return to local. Type 2 maps Rfp 0 and 2 to RF1C
// and RF2C on GEN1/TX1, and Rfp 3 and 5 to RF3C and RF4C on GEN2/TX2. It ends with STAT ON;*OPC?
// and a read that takes the queued "1\n". Type 59 maps Rfp 0 to 3 to RF1C to RF4C, with RX1 for 0
// and 1, RX2 for 2 and 3, and does no read.
TEST_F(Sessions, Kt2Routings) {
  const RouteCase cases[] = {
      {2, 0, {"W *CLS\n", "W SOUR:GPRF:GEN:STAT OFF\n", "W SOUR:GPRF:GEN:LIST OFF\n", "W SOUR:GPRF:GEN:BBM CW\n",
              "W ROUT:GPRF:GEN1:SCEN:SAL RF1C, TX1\n", "W SOUR:GPRF:GEN1:STAT ON;*OPC?\n", "R"}},
      {2, 2, {"W *CLS\n", "W SOUR:GPRF:GEN:STAT OFF\n", "W SOUR:GPRF:GEN:LIST OFF\n", "W SOUR:GPRF:GEN:BBM CW\n",
              "W ROUT:GPRF:GEN1:SCEN:SAL RF2C, TX1\n", "W SOUR:GPRF:GEN1:STAT ON;*OPC?\n", "R"}},
      {2, 3, {"W *CLS\n", "W SOUR:GPRF:GEN:STAT OFF\n", "W SOUR:GPRF:GEN:LIST OFF\n", "W SOUR:GPRF:GEN:BBM CW\n",
              "W ROUT:GPRF:GEN2:SCEN:SAL RF3C, TX2\n", "W SOUR:GPRF:GEN2:STAT ON;*OPC?\n", "R"}},
      {2, 5, {"W *CLS\n", "W SOUR:GPRF:GEN:STAT OFF\n", "W SOUR:GPRF:GEN:LIST OFF\n", "W SOUR:GPRF:GEN:BBM CW\n",
              "W ROUT:GPRF:GEN2:SCEN:SAL RF4C, TX2\n", "W SOUR:GPRF:GEN2:STAT ON;*OPC?\n", "R"}},
      {59, 0, {"W *CLS\n", "W ROUT:GPRF:MEAS:SCEN:SAL RF1C, RX1\n"}},
      {59, 1, {"W *CLS\n", "W ROUT:GPRF:MEAS:SCEN:SAL RF2C, RX1\n"}},
      {59, 2, {"W *CLS\n", "W ROUT:GPRF:MEAS:SCEN:SAL RF3C, RX2\n"}},
      {59, 3, {"W *CLS\n", "W ROUT:GPRF:MEAS:SCEN:SAL RF4C, RX2\n"}},
  };
  for (const auto& c : cases) {
    rec::clearLog();
    DevRec d = rec(c.typ, IFT_VXI11);
    d.Rfp = c.rfp;
    rec::pushReply("1\n");
    EXPECT_EQ(tqDev_Init(d), 0) << c.typ << " " << c.rfp;
    EXPECT_EQ(rec::log(), cat({{"RM", "OPEN TCPIP::10.0.0.5::INSTR 0 0"}, kIoSettings, c.routing, {"W &GTL\n"}}))
        << c.typ << " " << c.rfp;
  }
}

// The routing stops at the first failing write, and that status is returned. The return to local
// still follows.
TEST_F(Sessions, Kt2RoutingStopsAtTheFirstFailure) {
  DevRec d = rec(2, IFT_GPIB0);
  rec::failOn("W SOUR:GPRF:GEN:LIST", VI_ERROR_TMO);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN GPIB0::7::INSTR 0 0"}, kIoSettings,
                             {"W *CLS\n", "W SOUR:GPRF:GEN:STAT OFF\n", "W SOUR:GPRF:GEN:LIST OFF\n", "REN 6"}}));
}

// After a failed identification, type 59 sends no routing at all; only the return to local
// follows.
TEST_F(Sessions, Kt2RoutingSkippedAfterFailedIdent) {
  DevRec d = rec(59, IFT_GPIB0);
  d.Tst = 1;
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  EXPECT_EQ(rec::log(), cat({{"RM", "OPEN GPIB0::7::INSTR 0 0"}, kIoSettings, {"W *IDN?\n", "R", "REN 6"}}));
}

// A 500-character reply to the routing's *OPC? read still lets the opening return 0.
TEST_F(Sessions, Kt2GeneratorRoutingReplyIsBounded) {
  DevRec d = rec(2, IFT_GPIB0);
  rec::pushReply(std::string(500, '1') + "\n");
  EXPECT_EQ(tqDev_Init(d), 0);
}

// ---- KT1 ----

Lines kt1Search(int upTo) {
  Lines l;
  for (int n = 1; n <= upTo; ++n) {
    l.push_back("W SYST:REM:ADDR:SEC? " + std::to_string(n) + "\n");
    l.push_back("R");
  }
  return l;
}

// KT1 first identifies at the primary address, then queries secondary addresses until one answers
// "RF_NSig", here the third. It then writes GTRM:COMP OFF, returns to local, and closes the
// session and the manager. Next it reopens at GPIB0::20::3::INSTR, applies the settings, resets
// with *RST;*OPC?, clears, and writes OUTP RF2 for Rfp 1. It applies the settings a second time
// and identifies the group, whose reply becomes Msg.
TEST_F(Sessions, Kt1FindsTheFunctionGroup) {
  DevRec d = rec(1, IFT_GPIB0);
  d.Pad = 20;
  d.Rfp = 1;
  d.Tst = 1;
  rec::pushReply("KT1 TESTER\n");
  rec::pushReply("\"RF_Sig\"\n");
  rec::pushReply("\"Audio\"\n");
  rec::pushReply("\"RF_NSig\"\n");
  rec::pushReply("1\n");               // *RST;*OPC?
  rec::pushReply("KT1 RF_NSig ID\n");  // *IDN? of the group
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log(),
            cat({{"RM", "OPEN GPIB0::20::INSTR 0 0", "W *IDN?\n", "R"}, kt1Search(3),
                 {"W SYST:GTRM:COMP OFF\n", "REN 6", "CLOSE", "CLOSE RM", "RM", "OPEN GPIB0::20::3::INSTR 0 0"},
                 kIoSettings, {"W *RST;*OPC?", "R", "W *CLS", "W OUTP RF2"}, kIoSettings,
                 {"W *IDN?\n", "R", "REN 6"}}));
  EXPECT_EQ(d.Rsc.view(), "GPIB0::20::3::INSTR");
  EXPECT_EQ(d.Msg.view(), "KT1 RF_NSig ID\n");
}

TEST_F(Sessions, Kt1WithoutTheGroupGoesOnAfterTheLastAddress) {
  DevRec d = rec(1, IFT_GPIB1);
  d.Pad = 4;
  rec::pushReply("KT1\n");
  for (int n = 1; n <= 29; ++n) rec::pushReply("\"None\"\n");
  rec::pushReply("1\n");
  EXPECT_EQ(tqDev_Init(d), 0);
  const Lines log = rec::log();
  // Four opening lines (RM, OPEN, *IDN? and its read), 29 query pairs, then GTRM, REN, CLOSE and
  // CLOSE RM: index 66 is the new RM, and 67 opens address 30, one past the last one searched.
  EXPECT_EQ(log[4 + 2 * 29 + 4], "RM");
  EXPECT_EQ(log[4 + 2 * 29 + 5], "OPEN GPIB1::4::30::INSTR 0 0");
}

// Three failures are all ignored: the GTRM write, the first SETBUF and the *RST;*OPC? query. The
// opening still ends with its return to local and 0.
TEST_F(Sessions, Kt1IgnoredStepsDoNotStopIt) {
  DevRec d = rec(1, IFT_GPIB0);
  rec::pushReply("KT1\n");
  rec::pushReply("\"RF_NSig\"\n");
  rec::failOn("W SYST:GTRM", VI_ERROR_TMO);
  rec::failOn("SETBUF", VI_ERROR_NSUP_OPER);  // the first, ignored one
  rec::failOn("W *RST;*OPC?", VI_ERROR_TMO);
  EXPECT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log().back(), "REN 6");
}

// A timed-out search read is returned at once. The manager is closed, and neither GTRM nor a
// return to local is sent.
TEST_F(Sessions, Kt1FailedSearchQueryIsReturned) {
  DevRec d = rec(1, IFT_GPIB0);
  rec::pushReply("KT1\n");  // no reply for the search: time-out
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_TMO);
  EXPECT_EQ(rec::log(), Lines({"RM", "OPEN GPIB0::7::INSTR 0 0", "W *IDN?\n", "R", "W SYST:REM:ADDR:SEC? 1\n", "R",
                               "CLOSE RM"}));
}

// "RF_NSig" answers the first query, so the reopen targets secondary address 1. Its failure is
// reported as -1, not as the VISA status; the manager is closed and Ses stays 0.
TEST_F(Sessions, Kt1SecondOpenFailureIsMinusOne) {
  DevRec d = rec(1, IFT_GPIB0);
  rec::pushReply("KT1\n");
  rec::pushReply("\"RF_NSig\"\n");
  rec::failOn("OPEN GPIB0::7::1::INSTR", VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(tqDev_Init(d), -1);
  EXPECT_EQ(rec::log().back(), "CLOSE RM");
  EXPECT_EQ(d.Ses, 0);
}

// A failure at KT1's first open behaves like any other type's: its status is returned and the
// manager is closed.
TEST_F(Sessions, Kt1FirstOpenFailureIsReturned) {
  DevRec d = rec(1, IFT_GPIB0);
  rec::failOn("OPEN", VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(rec::log(), Lines({"RM", "OPEN GPIB0::7::INSTR 0 0", "CLOSE RM"}));
}

// ---- close ----

TEST_F(Sessions, CloseOfAVisaSession) {
  // The close chain asks the session for its manager and user data, then closes the session and
  // finally the manager.
  DevRec d = rec(3, IFT_GPIB0);
  ASSERT_EQ(tqDev_Init(d), 0);
  const int ses = d.Ses;
  rec::clearLog();
  EXPECT_EQ(tqDev_Close(d), 0);
  EXPECT_EQ(rec::log(), Lines({"GET VI_ATTR_RM_SESSION", "GET VI_ATTR_USER_DATA", "CLOSE", "CLOSE RM"}));
  EXPECT_EQ(d.Ses, ses);  // the record keeps its value
  rec::clearLog();
  EXPECT_EQ(tqDev_Close(d), 0);  // closed already: nothing is sent
  EXPECT_TRUE(rec::log().empty());
}

// The first failing step ends the close chain, and its status is returned.
TEST_F(Sessions, CloseChainStopsAtTheFirstFailure) {
  DevRec d = rec(3, IFT_GPIB0);
  ASSERT_EQ(tqDev_Init(d), 0);
  rec::clearLog();
  rec::failOn("GET VI_ATTR_RM_SESSION", VI_ERROR_INV_OBJECT);
  EXPECT_EQ(tqDev_Close(d), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(rec::log(), Lines({"GET VI_ATTR_RM_SESSION"}));
}

// The reopen gets a new manager first, then closes the held handle with the full close chain, and
// only then opens again. So a single RM line precedes the chain.
TEST_F(Sessions, ReopenClosesTheHeldHandleFirst) {
  DevRec d = rec(45, IFT_VXI11);
  ASSERT_EQ(tqDev_Init(d), 0);
  rec::clearLog();
  ASSERT_EQ(tqDev_Init(d), 0);
  EXPECT_EQ(rec::log(), cat({{"RM", "GET VI_ATTR_RM_SESSION", "GET VI_ATTR_USER_DATA", "CLOSE", "CLOSE RM",
                              "OPEN TCPIP::10.0.0.5::INSTR 4 0"},
                             kIoSettings, {"W &GTL\n"}}));
}

// The failed reopen already closed the old handle and set Ses to 0, so a later Close sends
// nothing.
TEST_F(Sessions, FailedReopenNeverClosesTheOldHandleTwice) {
  DevRec d = rec(45, IFT_GPIB0);
  ASSERT_EQ(tqDev_Init(d), 0);
  rec::failOn("OPEN", VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(tqDev_Init(d), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(d.Ses, 0);
  rec::clearLog();
  EXPECT_EQ(tqDev_Close(d), 0);
  EXPECT_TRUE(rec::log().empty());
}

// Once the original is closed, a copy holding the same Ses sends nothing on its own Close.
TEST_F(Sessions, CloseNeverRepeatsForACopiedRecord) {
  DevRec d = rec(3, IFT_GPIB0);
  ASSERT_EQ(tqDev_Init(d), 0);
  DevRec copy = d;
  EXPECT_EQ(tqDev_Close(d), 0);
  rec::clearLog();
  EXPECT_EQ(tqDev_Close(copy), 0);
  EXPECT_TRUE(rec::log().empty());
}

// ---- return to local ----

TEST_F(Sessions, LocalByResourceKind) {
  struct {
    const char* rsc;
    Lines expected;
  } cases[] = {
      {"GPIB0::7::INSTR", {"REN 6"}},
      {"gpib1::7::INSTR", {"REN 6"}},
      {"TQIB::10.0.0.5::INSTR", {"SET 0x3FFC0002 0"}},
      {"tqib::h::INSTR", {"SET 0x3FFC0002 0"}},
      {"TCPIP::10.0.0.5::INSTR", {"W &GTL\n"}},
      {"TcpIp0::h::INSTR", {"W &GTL\n"}},
      {"ASRL2::INSTR", {}},
      {"USB::0xB7E::0x7::123", {}},
      {"", {}},
      {"GPI", {}},
  };
  for (const auto& c : cases) {
    rec::clearLog();
    DevRec d = rec(3, IFT_GPIB0);
    d.Ses = openRecorded();
    d.Rsc = c.rsc;
    EXPECT_EQ(tqDev_Local(d), 0) << c.rsc;
    EXPECT_EQ(rec::log(), c.expected) << c.rsc;
  }
}

// Called directly, the return to local hands back its call's failure, unlike inside an opening.
TEST_F(Sessions, LocalReturnsTheStatusOfItsCall) {
  DevRec d = rec(3, IFT_GPIB0);
  d.Ses = openRecorded();
  d.Rsc = "GPIB0::7::INSTR";
  rec::failOn("REN", VI_ERROR_NSUP_OPER);
  EXPECT_EQ(tqDev_Local(d), VI_ERROR_NSUP_OPER);
}

// ---- reference oscillator ----

struct OscCase {
  int typ;
  int ext;
  Lines writes;
};

TEST_F(Sessions, ExtOscByType) {
  std::vector<OscCase> cases = {
      {22, 1, {"ROSC:SOUR2 EXT\n"}}, {25, 0, {"ROSC:SOUR2 INT\n"}},
      {60, 1, {"RFE\n"}},            {60, 0, {"RFI\n"}},
      {30, 1, {"REFE E"}},           {35, 0, {"REFE I"}},
      {44, 1, {"ROSC:SOUR EXT\n", "ROSC:SOUR INT\n", "ROSC:SOUR EXT\n"}},
      {50, 0, {"ROSC:SOUR INT\n", "ROSC:SOUR EXT\n", "ROSC:SOUR INT\n"}},
  };
  for (int t : {3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27, 31, 34, 38, 40, 45, 46, 47, 49, 51, 52, 53,
                54, 55, 56, 57}) {
    cases.push_back({t, 1, {"ROSC:SOUR EXT\n"}});
    cases.push_back({t, 0, {"ROSC:SOUR INT\n"}});
  }
  for (int t : {0, 1, 2, 9, 10, 11, 12, 13, 14, 26, 29, 32, 33, 36, 37, 39, 41, 42, 43, 48, 58, 59, 63, 64, 65, 66,
                67, 68, 69, 70})
    cases.push_back({t, 1, {}});
  // ExtOsc takes the session number directly, so one recorded session serves every case.
  const int ses = openRecorded();
  for (const auto& c : cases) {
    rec::clearLog();
    EXPECT_EQ(tqDev_ExtOsc(ses, c.typ, c.ext), 0) << c.typ;
    EXPECT_EQ(rec::writes(), c.writes) << c.typ << " ext " << c.ext;
  }
}

// Type 44 returns 0 despite failing writes; type 50 returns VI_ERROR_TMO. In both cases all three
// writes are logged.
TEST_F(Sessions, ExtOscTripleSendsAllThreeWhateverTheirStatus) {
  const int ses = openRecorded();
  rec::failOn("W ROSC:SOUR", VI_ERROR_TMO, 2);
  EXPECT_EQ(tqDev_ExtOsc(ses, 44, 1), 0);
  EXPECT_EQ(rec::log(), Lines({"W ROSC:SOUR EXT\n", "W ROSC:SOUR INT\n", "W ROSC:SOUR EXT\n"}));
  rec::clearLog();
  rec::failOn("W ROSC:SOUR EXT", VI_ERROR_TMO, 2);
  EXPECT_EQ(tqDev_ExtOsc(ses, 50, 1), VI_ERROR_TMO);
  EXPECT_EQ(rec::log().size(), 3u);
}

}  // namespace

namespace {

// Every type code opens with the variant its table row names: the access mode of
// the open (4 with configuration, 0 plain), the KT1 opening, a driver library, or
// nothing at all.
TEST_F(Sessions, OpeningVariantOfEveryType) {
  const std::vector<int> config = {3,  4,  5,  6,  8,  15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                   25, 31, 34, 38, 40, 44, 45, 49, 50, 54, 60};
  const std::vector<int> plain = {2,  7,  9,  10, 11, 12, 13, 14, 26, 27, 30, 32, 33, 35, 36, 37, 39, 41, 42,
                                  43, 46, 47, 48, 51, 52, 53, 55, 56, 57, 58, 59, 63, 65, 66, 67, 68, 69};
  const std::vector<int> none = {0, 29, 70};
  const std::vector<int> driver = {28, 61, 62, 64};
  // 26 configured + 37 plain + 3 silent + 4 driver types + KT1 = 71, the codes 0 to 70. The sum
  // catches a code added or dropped, though not one listed twice.
  EXPECT_EQ(config.size() + plain.size() + none.size() + driver.size() + 1, 71u);  // + KT1
  // Forgetting the three driver families makes types 28, 61, 62 and 64 return kDrvNoEntry with an
  // empty log.
  tqDll_Forget(DrvFamily::Kg28);
  tqDll_Forget(DrvFamily::Ka61);
  tqDll_Forget(DrvFamily::Km64);
  for (int typ = 0; typ <= 70; ++typ) {
    rec::clearLog();
    DevRec d = rec(typ, IFT_GPIB0);
    // "1\n" answers KT1's identification read, and "\"RF_NSig\"\n" its first address query, so
    // type 1 ends on GPIB0::7::1::INSTR; other types may leave these replies unread.
    rec::pushReply("1\n");
    rec::pushReply("\"RF_NSig\"\n");
    const int st = tqDev_Init(d);
    const Lines log = rec::log();
    auto in = [typ](const std::vector<int>& v) { return std::find(v.begin(), v.end(), typ) != v.end(); };
    if (in(config)) {
      ASSERT_GE(log.size(), 2u) << typ;
      EXPECT_EQ(log[1], "OPEN GPIB0::7::INSTR 4 0") << typ;
    } else if (in(plain)) {
      ASSERT_GE(log.size(), 2u) << typ;
      EXPECT_EQ(log[1], "OPEN GPIB0::7::INSTR 0 0") << typ;
    } else if (in(none)) {
      EXPECT_EQ(st, 0) << typ;
      EXPECT_TRUE(log.empty()) << typ;
    } else if (in(driver)) {
      EXPECT_EQ(st, kDrvNoEntry) << typ;
      EXPECT_TRUE(log.empty()) << typ;
    } else {
      EXPECT_EQ(typ, 1);
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[1], "OPEN GPIB0::7::INSTR 0 0");
      EXPECT_EQ(d.Rsc.view(), "GPIB0::7::1::INSTR");
    }
  }
}

// Every VISA type closes with the same chain.
TEST_F(Sessions, CloseChainOfEveryVisaType) {
  // Type 70 is in the range and is expected to send the full close chain, unlike on Init and
  // Local. Each iteration opens a fresh session, and openRecorded clears the log.
  for (int typ = 1; typ <= 70; ++typ) {
    if (typ == 28 || typ == 29 || typ == 61 || typ == 62 || typ == 64) continue;
    DevRec d = rec(typ, IFT_GPIB0);
    d.Ses = openRecorded();
    EXPECT_EQ(tqDev_Close(d), 0) << typ;
    EXPECT_EQ(rec::log(), Lines({"GET VI_ATTR_RM_SESSION", "GET VI_ATTR_USER_DATA", "CLOSE", "CLOSE RM"})) << typ;
  }
}

}  // namespace
