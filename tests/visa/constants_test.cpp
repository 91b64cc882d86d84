// Every status code, attribute id and attribute value this layer defines, against
// the values the VISA standard publishes (VPP-4.3.2, as listed by the open VISA
// documentation). The expected numbers are written here from the standard; a
// system VISA library receives exactly these numbers.
#include <gtest/gtest.h>

#include <cstdint>

#include "visa/visa.h"

using namespace visa;

namespace {

// One table row holds the constant's name as text, its value in this layer widened to 64 bits, and
// the value it is checked against.
struct Code {
  const char* name;
  std::uint64_t ours;
  std::uint64_t standard;
};

// Fills the first two fields of a Code with the name as a string literal and the value. The cast
// goes through a 32-bit unsigned type first so a negative status keeps its 32-bit pattern:
// VI_ERROR_TMO becomes 0xBFFF0015, not the sign-extended 0xFFFFFFFFBFFF0015, and matches the
// 32-bit number written beside it.
#define OURS(c) #c, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c))

// Checks every row instead of stopping at the first mismatch, and prints each wrong value in
// hexadecimal next to the expected one. One run therefore lists every differing constant.
void expectAll(const Code* table, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_EQ(table[i].ours, table[i].standard)
        << table[i].name << ": 0x" << std::hex << table[i].ours << ", the standard has 0x"
        << table[i].standard;
}

// Error rows have the high bit set; success and warning rows do not. VI_ERROR_INV_OBJECT and
// VI_ERROR_INV_SESSION share one value.
TEST(VisaConstants, StatusCodes) {
  const Code table[] = {
      {OURS(VI_SUCCESS), 0x00000000},
      {OURS(VI_SUCCESS_EVENT_EN), 0x3FFF0002},
      {OURS(VI_SUCCESS_EVENT_DIS), 0x3FFF0003},
      {OURS(VI_SUCCESS_QUEUE_EMPTY), 0x3FFF0004},
      {OURS(VI_SUCCESS_TERM_CHAR), 0x3FFF0005},
      {OURS(VI_SUCCESS_MAX_CNT), 0x3FFF0006},
      {OURS(VI_SUCCESS_DEV_NPRESENT), 0x3FFF007D},
      {OURS(VI_WARN_CONFIG_NLOADED), 0x3FFF0077},
      {OURS(VI_WARN_NSUP_ATTR_STATE), 0x3FFF0084},
      {OURS(VI_WARN_UNKNOWN_STATUS), 0x3FFF0085},
      {OURS(VI_WARN_NSUP_BUF), 0x3FFF0088},
      {OURS(VI_ERROR_SYSTEM_ERROR), 0xBFFF0000},
      {OURS(VI_ERROR_INV_OBJECT), 0xBFFF000E},
      {OURS(VI_ERROR_INV_SESSION), 0xBFFF000E},
      {OURS(VI_ERROR_RSRC_LOCKED), 0xBFFF000F},
      {OURS(VI_ERROR_INV_EXPR), 0xBFFF0010},
      {OURS(VI_ERROR_RSRC_NFOUND), 0xBFFF0011},
      {OURS(VI_ERROR_INV_RSRC_NAME), 0xBFFF0012},
      {OURS(VI_ERROR_INV_ACC_MODE), 0xBFFF0013},
      {OURS(VI_ERROR_TMO), 0xBFFF0015},
      {OURS(VI_ERROR_CLOSING_FAILED), 0xBFFF0016},
      {OURS(VI_ERROR_NSUP_ATTR), 0xBFFF001D},
      {OURS(VI_ERROR_NSUP_ATTR_STATE), 0xBFFF001E},
      {OURS(VI_ERROR_ATTR_READONLY), 0xBFFF001F},
      {OURS(VI_ERROR_ABORT), 0xBFFF0030},
      {OURS(VI_ERROR_RAW_WR_PROT_VIOL), 0xBFFF0034},
      {OURS(VI_ERROR_RAW_RD_PROT_VIOL), 0xBFFF0035},
      {OURS(VI_ERROR_OUTP_PROT_VIOL), 0xBFFF0036},
      {OURS(VI_ERROR_INP_PROT_VIOL), 0xBFFF0037},
      {OURS(VI_ERROR_BERR), 0xBFFF0038},
      {OURS(VI_ERROR_INV_SETUP), 0xBFFF003A},
      {OURS(VI_ERROR_ALLOC), 0xBFFF003C},
      {OURS(VI_ERROR_INV_MASK), 0xBFFF003D},
      {OURS(VI_ERROR_IO), 0xBFFF003E},
      {OURS(VI_ERROR_INV_FMT), 0xBFFF003F},
      {OURS(VI_ERROR_NSUP_FMT), 0xBFFF0041},
      {OURS(VI_ERROR_NLISTENERS), 0xBFFF005F},
      {OURS(VI_ERROR_NSUP_OPER), 0xBFFF0067},
      {OURS(VI_ERROR_ASRL_PARITY), 0xBFFF006A},
      {OURS(VI_ERROR_ASRL_FRAMING), 0xBFFF006B},
      {OURS(VI_ERROR_ASRL_OVERRUN), 0xBFFF006C},
      {OURS(VI_ERROR_USER_BUF), 0xBFFF0071},
      {OURS(VI_ERROR_RSRC_BUSY), 0xBFFF0072},
      {OURS(VI_ERROR_INV_PARAMETER), 0xBFFF0078},
      {OURS(VI_ERROR_INV_PROT), 0xBFFF0079},
      {OURS(VI_ERROR_INV_SIZE), 0xBFFF007B},
      {OURS(VI_ERROR_NIMPL_OPER), 0xBFFF0081},
      {OURS(VI_ERROR_INV_LENGTH), 0xBFFF0083},
      {OURS(VI_ERROR_INV_MODE), 0xBFFF0091},
      {OURS(VI_ERROR_LIBRARY_NFOUND), 0xBFFF009E},
      {OURS(VI_ERROR_NSUP_INTR), 0xBFFF009F},
      {OURS(VI_ERROR_FILE_ACCESS), 0xBFFF00A1},
      {OURS(VI_ERROR_FILE_IO), 0xBFFF00A2},
      {OURS(VI_ERROR_NSUP_MECH), 0xBFFF00A4},
      {OURS(VI_ERROR_INTF_NUM_NCONFIG), 0xBFFF00A5},
      {OURS(VI_ERROR_CONN_LOST), 0xBFFF00A6},
  };
  // std::size gives the array's row count, so a row added to the table is checked with no other
  // change.
  expectAll(table, std::size(table));
  // Errors are negative, warnings positive.
  EXPECT_LT(VI_ERROR_TMO, 0);
  // In the signed status type the error pattern falls below zero and the success pattern above it,
  // so a sign test separates errors from successes and warnings.
  EXPECT_GT(VI_SUCCESS_MAX_CNT, 0);
}

TEST(VisaConstants, AttributeIds) {
  const Code table[] = {
      {OURS(VI_ATTR_RSRC_NAME), 0xBFFF0002},
      {OURS(VI_ATTR_MAX_QUEUE_LENGTH), 0x3FFF0005},
      {OURS(VI_ATTR_USER_DATA_32), 0x3FFF0007},
      {OURS(VI_ATTR_USER_DATA_64), 0x3FFF000A},
      {OURS(VI_ATTR_SEND_END_EN), 0x3FFF0016},
      {OURS(VI_ATTR_TERMCHAR), 0x3FFF0018},
      {OURS(VI_ATTR_TMO_VALUE), 0x3FFF001A},
      {OURS(VI_ATTR_IO_PROT), 0x3FFF001C},
      {OURS(VI_ATTR_ASRL_BAUD), 0x3FFF0021},
      {OURS(VI_ATTR_ASRL_DATA_BITS), 0x3FFF0022},
      {OURS(VI_ATTR_ASRL_PARITY), 0x3FFF0023},
      {OURS(VI_ATTR_ASRL_STOP_BITS), 0x3FFF0024},
      {OURS(VI_ATTR_ASRL_FLOW_CNTRL), 0x3FFF0025},
      {OURS(VI_ATTR_RD_BUF_OPER_MODE), 0x3FFF002A},
      {OURS(VI_ATTR_WR_BUF_OPER_MODE), 0x3FFF002D},
      {OURS(VI_ATTR_SUPPRESS_END_EN), 0x3FFF0036},
      {OURS(VI_ATTR_TERMCHAR_EN), 0x3FFF0038},
      {OURS(VI_ATTR_ASRL_END_IN), 0x3FFF00B3},
      {OURS(VI_ATTR_ASRL_END_OUT), 0x3FFF00B4},
      {OURS(VI_ATTR_ASRL_XON_CHAR), 0x3FFF00C1},
      {OURS(VI_ATTR_ASRL_XOFF_CHAR), 0x3FFF00C2},
      {OURS(VI_ATTR_RM_SESSION), 0x3FFF00C4},
      {OURS(VI_ATTR_INTF_TYPE), 0x3FFF0171},
      {OURS(VI_ATTR_GPIB_PRIMARY_ADDR), 0x3FFF0172},
      {OURS(VI_ATTR_GPIB_SECONDARY_ADDR), 0x3FFF0173},
      {OURS(VI_ATTR_INTF_NUM), 0x3FFF0176},
  };
  // Every id is compared through the same 32-bit cast, so ids with the high bit set, such as
  // VI_ATTR_RSRC_NAME, match their written form.
  expectAll(table, std::size(table));
  // A 64-bit process keeps a pointer in the user data: the 64-bit form.
  static_assert(sizeof(void*) == 8);
  // VI_ATTR_USER_DATA must equal the 64-bit id 0x3FFF000A listed above, not the 32-bit id
  // 0x3FFF0007.
  EXPECT_EQ(VI_ATTR_USER_DATA, 0x3FFF000Au);
}

// These are values passed as attribute values or arguments. VI_READ_BUF and VI_WRITE_BUF are
// separate bits, so viSetBuf can take both ORed together. The stop bits are in tenths: 10, 15 and
// 20 for one, one and a half and two. VI_TMO_INFINITE is the largest 32-bit unsigned value.
TEST(VisaConstants, AttributeValuesAndArguments) {
  const Code table[] = {
      {OURS(VI_TRUE), 1},
      {OURS(VI_FALSE), 0},
      {OURS(VI_NULL), 0},
      {OURS(VI_NO_LOCK), 0},
      {OURS(VI_LOAD_CONFIG), 4},
      {OURS(VI_READ_BUF), 1},
      {OURS(VI_WRITE_BUF), 2},
      {OURS(VI_IO_IN_BUF), 16},
      {OURS(VI_IO_OUT_BUF), 32},
      {OURS(VI_FLUSH_ON_ACCESS), 1},
      {OURS(VI_FLUSH_WHEN_FULL), 2},
      {OURS(VI_PROT_NORMAL), 1},
      {OURS(VI_PROT_4882_STRS), 4},
      {OURS(VI_ASRL_PAR_NONE), 0},
      {OURS(VI_ASRL_PAR_ODD), 1},
      {OURS(VI_ASRL_PAR_EVEN), 2},
      {OURS(VI_ASRL_PAR_MARK), 3},
      {OURS(VI_ASRL_PAR_SPACE), 4},
      {OURS(VI_ASRL_STOP_ONE), 10},
      {OURS(VI_ASRL_STOP_ONE5), 15},
      {OURS(VI_ASRL_STOP_TWO), 20},
      {OURS(VI_ASRL_FLOW_NONE), 0},
      {OURS(VI_ASRL_FLOW_XON_XOFF), 1},
      {OURS(VI_ASRL_FLOW_RTS_CTS), 2},
      {OURS(VI_ASRL_FLOW_DTR_DSR), 4},
      {OURS(VI_ASRL_END_NONE), 0},
      {OURS(VI_ASRL_END_LAST_BIT), 1},
      {OURS(VI_ASRL_END_TERMCHAR), 2},
      {OURS(VI_ASRL_END_BREAK), 3},
      {OURS(VI_GPIB_REN_DEASSERT), 0},
      {OURS(VI_GPIB_REN_ASSERT), 1},
      {OURS(VI_GPIB_REN_DEASSERT_GTL), 2},
      {OURS(VI_GPIB_REN_ASSERT_ADDRESS), 3},
      {OURS(VI_GPIB_REN_ASSERT_LLO), 4},
      {OURS(VI_GPIB_REN_ASSERT_ADDRESS_LLO), 5},
      {OURS(VI_GPIB_REN_ADDRESS_GTL), 6},
      {OURS(VI_INTF_GPIB), 1},
      {OURS(VI_INTF_ASRL), 4},
      {OURS(VI_INTF_TCPIP), 6},
      {OURS(VI_INTF_USB), 7},
      {OURS(VI_TMO_IMMEDIATE), 0},
      {OURS(VI_TMO_INFINITE), 0xFFFFFFFF},
      {OURS(VI_FIND_BUFLEN), 256},
  };
  expectAll(table, std::size(table));
}

#undef OURS

}  // namespace
