// Whether a session's interface marks the end of its writes by itself.
#include <gtest/gtest.h>

#include "rec_fixture.h"

using namespace visa;

namespace {

using WriteEnd = RecSession;

TEST_F(WriteEnd, ByInterfaceAndSerialEndSettings) {
  EXPECT_TRUE(writesMarkEnd(vi));  // GPIB: EOI
  ViSession lan = 0, tqib = 0, sock = 0, asrl = 0;
  ASSERT_EQ(viOpen(rm, "TCPIP::10.0.0.5::INSTR", VI_NO_LOCK, 0, &lan), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TQIB::10.0.0.6::INSTR", VI_NO_LOCK, 0, &tqib), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP::10.0.0.5::5025::SOCKET", VI_NO_LOCK, 0, &sock), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "ASRL1::INSTR", VI_NO_LOCK, 0, &asrl), VI_SUCCESS);
  EXPECT_TRUE(writesMarkEnd(lan));
  EXPECT_TRUE(writesMarkEnd(tqib));
  EXPECT_FALSE(writesMarkEnd(sock));
  // A serial line starts with END_OUT none (the VISA default).
  EXPECT_FALSE(writesMarkEnd(asrl));
  ASSERT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_TERMCHAR), VI_SUCCESS);
  EXPECT_TRUE(writesMarkEnd(asrl));
  ASSERT_EQ(viSetAttribute(asrl, VI_ATTR_SEND_END_EN, 0), VI_SUCCESS);
  EXPECT_FALSE(writesMarkEnd(asrl));
  ASSERT_EQ(viSetAttribute(asrl, VI_ATTR_SEND_END_EN, 1), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(asrl, VI_ATTR_ASRL_END_OUT, VI_ASRL_END_BREAK), VI_SUCCESS);
  EXPECT_TRUE(writesMarkEnd(asrl));
  // Asking logs nothing and sends nothing.
  EXPECT_TRUE(rec::writes().empty());
  // Not a session, or the resource manager: nothing is to be added on a guess.
  EXPECT_TRUE(writesMarkEnd(0x7fffffff));
  EXPECT_TRUE(writesMarkEnd(rm));
}

}  // namespace
