/*
 * Checks parseResource against tables of accepted and refused names, and checks the fields it
 * fills in for each kind. Accepted names are brought to a canonical form: the interface and the
 * INSTR suffix in upper case, board 0 and "::INSTR" added when missing, and "inst0" as the default
 * TCPIP device.
 */
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "visa/resource_name.h"

using namespace visa;

namespace {

struct Good {
  const char* name;
  RsrcKind kind;
  const char* canonical;
};

class GoodNames : public ::testing::TestWithParam<Good> {};

TEST_P(GoodNames, ParseToCanonicalForm) {
  Resource r;
  ASSERT_EQ(parseResource(GetParam().name, r), VI_SUCCESS) << GetParam().name;
  EXPECT_EQ(r.kind, GetParam().kind);
  EXPECT_EQ(r.canonical, GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodNames,
    ::testing::Values(
        Good{"GPIB0::5::INSTR", RsrcKind::gpib, "GPIB0::5::INSTR"},
        Good{"gpib1::30::instr", RsrcKind::gpib, "GPIB1::30::INSTR"},
        Good{"GPIB::7", RsrcKind::gpib, "GPIB0::7::INSTR"},
        Good{"GPIB0::20::3::INSTR", RsrcKind::gpib, "GPIB0::20::3::INSTR"},
        Good{"ASRL1::INSTR", RsrcKind::asrl, "ASRL1::INSTR"},
        Good{"asrl12", RsrcKind::asrl, "ASRL12::INSTR"},
        Good{"TCPIP::192.168.0.7::INSTR", RsrcKind::tcpipInstr, "TCPIP0::192.168.0.7::inst0::INSTR"},
        Good{"tcpip0::Bench-Gen.lan::gpib0,5::instr", RsrcKind::tcpipInstr,
             "TCPIP0::Bench-Gen.lan::gpib0,5::INSTR"},
        Good{"TCPIP1::10.0.0.1", RsrcKind::tcpipInstr, "TCPIP1::10.0.0.1::inst0::INSTR"},
        Good{"TCPIP::127.0.0.1::5025::SOCKET", RsrcKind::tcpipSocket, "TCPIP0::127.0.0.1::5025::SOCKET"},
        Good{"TQIB::10.1.2.3::INSTR", RsrcKind::tqib, "TQIB0::10.1.2.3::INSTR"},
        Good{"tqib::host", RsrcKind::tqib, "TQIB0::host::INSTR"}),
    tqtest::ByName());

class BadNames : public ::testing::TestWithParam<const char*> {};

TEST_P(BadNames, AreRefusedAsMalformed) {
  Resource r;
  EXPECT_EQ(parseResource(GetParam(), r), VI_ERROR_INV_RSRC_NAME) << GetParam();
}

// The refused names cover addresses outside the accepted range (31 is refused and 30 accepted),
// negative or overlong numbers, and ASRL board 0. They also cover port 0 or 65536, a space in a
// host, a single colon, missing or extra fields, and the USB and VXI kinds.
INSTANTIATE_TEST_SUITE_P(
    Table, BadNames,
    ::testing::Values("", "GPIB0::INSTR", "GPIB0::31::INSTR", "GPIB0::5::31::INSTR",
                      "GPIB0::-1::INSTR", "GPIB0::5::INSTR::X", "GPIB0:5::INSTR", "GPIBX::5",
                      "GPIB0::99999999999::INSTR", "ASRL::INSTR", "ASRL0::INSTR", "ASRLx::INSTR",
                      "ASRL1::SOCKET", "TCPIP::::INSTR", "TCPIP::host name::INSTR",
                      "TCPIP::h::0::SOCKET", "TCPIP::h::65536::SOCKET", "TCPIP::h::port::SOCKET",
                      "TCPIP::h::inst0::INSTR::more", "TQIB::INSTR::x", "TQIB", "USB::0x1::0x2::INSTR",
                      "VXI0::1::INSTR", "::INSTR", "GPIB0::5::", "garbage"),
    tqtest::Printed());

// A null pointer and a 300-character host are refused with the same status, not parsed.
TEST(ResourceName, NullAndOverlongNamesAreRefused) {
  Resource r;
  EXPECT_EQ(parseResource(nullptr, r), VI_ERROR_INV_RSRC_NAME);
  const std::string longName = "TCPIP::" + std::string(300, 'a') + "::INSTR";
  EXPECT_EQ(parseResource(longName.c_str(), r), VI_ERROR_INV_RSRC_NAME);
}

// Each kind fills its own fields, for example board, primary and secondary for GPIB and host and
// port for a socket. A TCPIP INSTR name without a device gets deviceName "inst0", and
// interfaceType follows the kind.
TEST(ResourceName, FieldsOfEachKind) {
  Resource r;
  ASSERT_EQ(parseResource("GPIB1::20::3::INSTR", r), VI_SUCCESS);
  EXPECT_EQ(r.board, 1u);
  EXPECT_EQ(r.primary, 20);
  EXPECT_EQ(r.secondary, 3);
  EXPECT_EQ(r.interfaceType(), VI_INTF_GPIB);
  ASSERT_EQ(parseResource("TCPIP::127.0.0.1::5025::SOCKET", r), VI_SUCCESS);
  EXPECT_EQ(r.host, "127.0.0.1");
  EXPECT_EQ(r.port, 5025u);
  EXPECT_EQ(r.interfaceType(), VI_INTF_TCPIP);
  ASSERT_EQ(parseResource("TCPIP::Host.lan::INSTR", r), VI_SUCCESS);
  EXPECT_EQ(r.host, "Host.lan");
  EXPECT_EQ(r.deviceName, "inst0");
  ASSERT_EQ(parseResource("ASRL3::INSTR", r), VI_SUCCESS);
  EXPECT_EQ(r.board, 3u);
  EXPECT_EQ(r.interfaceType(), VI_INTF_ASRL);
}

}  // namespace
