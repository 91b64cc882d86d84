/*
 * Checks the session-level behaviour of the visa layer: the defaults of a new session, setting and
 * getting attributes with their range and access errors, and how a closed manager, bad handles,
 * bad resource names and a missing GPIB library are reported. Before each test, the Attributes
 * fixture opens the default resource manager and one session on the resource name of a
 * LoopbackServer. TearDown closes only the manager; closing the manager also closes its sessions,
 * as ClosingTheManagerClosesItsSessions checks. viStatusDesc must give a text for each listed code
 * and show an unknown code in hexadecimal.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "loopback_server.h"
#include "visa/visa.h"

using namespace visa;

namespace {

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, server.resource().c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  }
  void TearDown() override { viClose(rm); }
  // The server is built with a handler that returns true for every call.
  LoopbackServer server{[](const std::string&, int) { return true; }};
  ViSession rm = 0, vi = 0;
};

TEST_F(Attributes, DefaultsOfANewSession) {
  ViUInt32 tmo = 0;
  ViUInt8 term = 0;
  // The starting values are not booleans, so the reads below show that the get really wrote the
  // flags.
  ViBoolean termEn = 9, sendEnd = 9;
  void* user = reinterpret_cast<void*>(1);
  ViSession rmOf = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TERMCHAR, &term), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TERMCHAR_EN, &termEn), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SEND_END_EN, &sendEnd), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_USER_DATA, &user), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RM_SESSION, &rmOf), VI_SUCCESS);
  // A new session has a 2000 ms timeout and a linefeed termination character, with termination on
  // it disabled, END sent with writes, no user data, and the manager it was opened through.
  EXPECT_EQ(tmo, 2000u);
  EXPECT_EQ(term, 0x0A);
  EXPECT_EQ(termEn, VI_FALSE);
  EXPECT_EQ(sendEnd, VI_TRUE);
  EXPECT_EQ(user, nullptr);
  EXPECT_EQ(rmOf, rm);
  char name[256];
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
  EXPECT_EQ(server.resource(), name);
}

TEST_F(Attributes, SetThenGetAndRangeChecks) {
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
  // The user data attribute stores the value as given and hands it back as a pointer, 0x1234 here.
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_USER_DATA, 0x1234), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_MAX_QUEUE_LENGTH, 50), VI_SUCCESS);
  EXPECT_EQ(viSetBuf(vi, VI_READ_BUF | VI_WRITE_BUF, 4000), VI_SUCCESS);
  EXPECT_EQ(viFlush(vi, VI_READ_BUF), VI_SUCCESS);
  ViUInt32 tmo = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  EXPECT_EQ(tmo, 10000u);
  void* user = nullptr;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_USER_DATA, &user), VI_SUCCESS);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(user), 0x1234u);

  // 256 does not fit the 8-bit termination character and 2 is not a boolean, so both are refused
  // as an unsupported state rather than truncated.
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, 256), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, 2), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_IO_PROT, 9), VI_ERROR_NSUP_ATTR_STATE);
  // The resource name can only be read.
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_RSRC_NAME, 0), VI_ERROR_ATTR_READONLY);
  // Serial settings such as the baud rate are not attributes of this session.
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_ASRL_BAUD, 9600), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viSetAttribute(vi, TQIB_ATTR_LOCAL, 0), VI_ERROR_NSUP_ATTR);
  // 0x80 lies outside the read and write buffer bits, so the mask is refused.
  EXPECT_EQ(viSetBuf(vi, 0x80, 10), VI_ERROR_INV_MASK);
  // A null destination is a user buffer error.
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, nullptr), VI_ERROR_USER_BUF);
}

TEST_F(Attributes, ClosingTheManagerClosesItsSessions) {
  // Closing the manager invalidates the session opened through it, so later calls on either handle
  // give VI_ERROR_INV_OBJECT.
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  EXPECT_EQ(viPrintf(vi, "X\n"), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
}

TEST(Operations, BadSessionsAndNames) {
  ViSession rm = 0, vi = 5;
  // Opening through a handle that is not a manager fails and sets the output session to VI_NULL.
  EXPECT_EQ(viOpen(12345, "GPIB0::1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(vi, VI_NULL);
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  for (const char* bad : {"", "GPIB0::99::INSTR", "nonsense"})
    EXPECT_EQ(viOpen(rm, bad, VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME) << bad;
  EXPECT_EQ(viOpen(rm, nullptr, VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
  EXPECT_EQ(viOpen(rm, "GPIB0::1::INSTR", 77, 0, &vi), VI_ERROR_INV_ACC_MODE);
  // TQIB needs a system VISA library.
  EXPECT_EQ(viOpen(rm, "TQIB::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_NSUP_MECH);
  // A manager handle is not an I/O session, so formatted output on it is not supported.
  EXPECT_EQ(viPrintf(rm, "X\n"), VI_ERROR_NSUP_OPER);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

TEST(Operations, GpibWithoutTheLibraryIsLibraryNotFound) {
  ::setenv("TQVISA_GPIB_LIBRARY", "libno_such_gpib_tq.so", 1);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  // The manager opens even with the GPIB library variable naming a missing file. The missing
  // library is reported only when a GPIB session is opened.
  EXPECT_EQ(viOpen(rm, "GPIB0::5::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_LIBRARY_NFOUND);
  viClose(rm);
  ::unsetenv("TQVISA_GPIB_LIBRARY");
}

TEST(StatusDesc, EveryCodeHasAText) {
  const ViStatus codes[] = {VI_SUCCESS, VI_ERROR_TMO, VI_ERROR_CONN_LOST, VI_ERROR_LIBRARY_NFOUND,
                            VI_ERROR_INV_RSRC_NAME, VI_ERROR_RSRC_NFOUND, VI_WARN_CONFIG_NLOADED,
                            VI_ERROR_INV_FMT, VI_ERROR_NSUP_MECH, VI_SUCCESS_TERM_CHAR};
  for (ViStatus c : codes) {
    char desc[256] = {};
    EXPECT_EQ(viStatusDesc(VI_NULL, c, desc), VI_SUCCESS);
    EXPECT_GT(std::strlen(desc), 10u);
  }
  char desc[256];
  // An unknown code is a warning, and its text shows the code as eight hexadecimal digits.
  EXPECT_EQ(viStatusDesc(VI_NULL, 0x12345, desc), VI_WARN_UNKNOWN_STATUS);
  EXPECT_NE(std::strstr(desc, "0x00012345"), nullptr);
  EXPECT_EQ(viStatusDesc(VI_NULL, 0, nullptr), VI_ERROR_USER_BUF);
}

}  // namespace
