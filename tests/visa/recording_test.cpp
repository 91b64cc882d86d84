/*
 * Tests the recording mode of the VISA layer. While rec::start() is in force, each call is written
 * to a log as one text line, and rec::logSessions gives the session of each line. Replies and
 * status bytes are queued ahead with rec::pushReply and rec::pushStb, and rec::failOn makes the
 * matching call return a chosen status. The fixture starts recording before each test and stops it
 * after.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "visa/recording.h"
#include "visa/visa.h"

using namespace visa;

namespace {

class Recording : public ::testing::Test {
 protected:
  void SetUp() override { rec::start(); }
  void TearDown() override { rec::stop(); }
};

// The open's flags and time-out are logged as numbers: VI_LOAD_CONFIG gives "4 0", and VI_READ_BUF
// | VI_WRITE_BUF gives "SETBUF 3". An attribute with no name in the log shows as its hex value, as
// in "SET 0x3FFC0002 0".
TEST_F(Recording, LogsEveryCallInTheDocumentedForm) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "GPIB0::7::INSTR", VI_LOAD_CONFIG, 0, &vi), VI_SUCCESS);
  EXPECT_NE(vi, VI_NULL);
  EXPECT_NE(vi, rm);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
  EXPECT_EQ(viSetBuf(vi, VI_READ_BUF | VI_WRITE_BUF, 4000), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, TQIB_ATTR_LOCAL, 0), VI_SUCCESS);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_SUCCESS);
  // The pushed byte answers the next serial poll only; the poll after it finds the queue empty and
  // reads 0.
  rec::pushStb(0x40);
  ViUInt16 stb = 0;
  EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 0x40);
  EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 0);
  EXPECT_EQ(viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL), VI_SUCCESS);
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  ViSession rmOf = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RM_SESSION, &rmOf), VI_SUCCESS);
  EXPECT_EQ(rmOf, rm);
  void* user = reinterpret_cast<void*>(1);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_USER_DATA, &user), VI_SUCCESS);
  EXPECT_EQ(user, nullptr);
  ViUInt32 tmo = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  EXPECT_EQ(tmo, 10000u);
  // The write carries a zero byte, so the expected line is built with an explicit length of 5 to
  // keep the 'B' after it.
  const ViByte raw[] = {'A', 0, 'B'};
  ViUInt32 n = 0;
  EXPECT_EQ(viWrite(vi, raw, 3, &n), VI_SUCCESS);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);

  const std::vector<std::string> expected = {
      "RM",
      "OPEN GPIB0::7::INSTR 4 0",
      "SET VI_ATTR_TMO_VALUE 10000",
      "SETBUF 3 4000",
      "SET VI_ATTR_WR_BUF_OPER_MODE 1",
      "SET 0x3FFC0002 0",
      "W *RST\n",
      "STB",
      "STB",
      "REN 6",
      "CLEAR",
      "GET VI_ATTR_RM_SESSION",
      "GET VI_ATTR_USER_DATA",
      "GET VI_ATTR_TMO_VALUE",
      std::string("W A\0B", 5),
      "CLOSE",
      "CLOSE RM"};
  EXPECT_EQ(rec::log(), expected);
  // This vector runs alongside the log line for line. The "RM" line has no session (VI_NULL), the
  // instrument lines carry vi, and "CLOSE RM" carries rm.
  const std::vector<ViSession> sessions = rec::logSessions();
  ASSERT_EQ(sessions.size(), expected.size());
  EXPECT_EQ(sessions[0], VI_NULL);
  EXPECT_EQ(sessions[1], vi);
  EXPECT_EQ(sessions[2], vi);
  EXPECT_EQ(sessions.back(), rm);
}

// An empty name is still logged, with two spaces where the name would be. The refused open also
// resets vi from 99 to VI_NULL.
TEST_F(Recording, InvalidNameIsLoggedAndRefused) {
  ViSession rm = 0, vi = 99;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "", VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_EQ(viOpen(rm, "ASRL::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
  const std::vector<std::string> expected = {"RM", "OPEN  0 0", "OPEN ASRL::INSTR 0 0"};
  EXPECT_EQ(rec::log(), expected);
}

// Opening the same resource twice yields two distinct live handles.
TEST_F(Recording, HandlesAreDistinct) {
  ViSession rm = 0, a = 0, b = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP::1.2.3.4::INSTR", VI_NO_LOCK, 0, &a), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP::1.2.3.4::INSTR", VI_NO_LOCK, 0, &b), VI_SUCCESS);
  EXPECT_NE(a, VI_NULL);
  EXPECT_NE(b, VI_NULL);
  EXPECT_NE(a, b);
  EXPECT_EQ(viClose(a), VI_SUCCESS);
  // A closed handle stays closed: a second close is refused.
  EXPECT_EQ(viClose(a), VI_ERROR_INV_OBJECT);
}

// A count of 2 is spent only by matching writes: "*CLS" passes untouched between them, and the
// fourth "*RST" succeeds.
TEST_F(Recording, FailOnReturnsTheStatusCountTimes) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  rec::failOn("W *RST", VI_ERROR_TMO, 2);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_ERROR_TMO);
  EXPECT_EQ(viPrintf(vi, "*CLS\n"), VI_SUCCESS);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_ERROR_TMO);
  EXPECT_EQ(viPrintf(vi, "*RST\n"), VI_SUCCESS);

  // A failing read does not use up a reply.
  rec::pushReply("1\n");
  // With no count given, the failure is returned once here, since the next scanf succeeds.
  rec::failOn("R", VI_ERROR_CONN_LOST);
  int v = 0;
  EXPECT_EQ(viScanf(vi, "%d", &v), VI_ERROR_CONN_LOST);
  EXPECT_EQ(viScanf(vi, "%d", &v), VI_SUCCESS);
  EXPECT_EQ(v, 1);
}

// An error status leaves vi at VI_NULL. A warning status still hands back a working session, as
// the later viSetAttribute shows.
TEST_F(Recording, FailedOpenGivesNoSessionAndWarningStillOpens) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  rec::failOn("OPEN", VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(vi, VI_NULL);
  rec::failOn("OPEN", VI_WARN_CONFIG_NLOADED);
  EXPECT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_LOAD_CONFIG, 0, &vi), VI_WARN_CONFIG_NLOADED);
  EXPECT_NE(vi, VI_NULL);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
  // A failed viOpenDefaultRM also resets its output, from 5 to VI_NULL.
  rec::failOn("RM", VI_ERROR_LIBRARY_NFOUND);
  ViSession rm2 = 5;
  EXPECT_EQ(viOpenDefaultRM(&rm2), VI_ERROR_LIBRARY_NFOUND);
  EXPECT_EQ(rm2, VI_NULL);
}

// A 6-byte reply read into 4 bytes returns VI_SUCCESS_MAX_CNT. The other 2 bytes are kept for the
// next read, and a read after that finds nothing and times out.
TEST_F(Recording, RawReadsKeepWhatDidNotFit) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  rec::pushReply("ABCDEF");
  ViByte buf[4] = {};
  ViUInt32 n = 0;
  EXPECT_EQ(viRead(vi, buf, 4, &n), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::memcmp(buf, "ABCD", 4), 0);
  EXPECT_EQ(viRead(vi, buf, 4, &n), VI_SUCCESS);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(viRead(vi, buf, 4, &n), VI_ERROR_TMO);
}

// Only write payloads are listed, in order, each with its own bytes ("B" has no line feed); the
// attribute set between them is left out.
TEST_F(Recording, WritesListsOnlyWrites) {
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  viPrintf(vi, "A\n");
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5);
  viPrintf(vi, "B");
  EXPECT_EQ(rec::writes(), (std::vector<std::string>{"A\n", "B"}));
  rec::clearLog();
  EXPECT_TRUE(rec::log().empty());
}

}  // namespace
