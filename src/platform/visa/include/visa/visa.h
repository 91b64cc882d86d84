// The VISA operations the instrument library uses, with the standard's C names,
// types, status codes and attribute values. They live in namespace visa so that they
// never interpose on a vendor VISA library loaded into the same process.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace visa {

using ViUInt32 = std::uint32_t;
using ViInt32 = std::int32_t;
using ViUInt16 = std::uint16_t;
using ViInt16 = std::int16_t;
using ViUInt8 = std::uint8_t;
using ViUInt64 = std::uint64_t;
using ViInt64 = std::int64_t;
using ViReal64 = double;
using ViBoolean = ViUInt16;
using ViChar = char;
using ViByte = unsigned char;
using ViStatus = ViInt32;
using ViObject = ViUInt32;
using ViSession = ViObject;
using ViAttr = ViUInt32;
using ViAttrState = ViUInt64;
using ViAccessMode = ViUInt32;
using ViRsrc = const char*;
using ViConstRsrc = const char*;
using ViString = const char*;
using ViConstString = const char*;
using ViBuf = ViByte*;
using ViConstBuf = const ViByte*;
using ViPUInt32 = ViUInt32*;
using ViPUInt16 = ViUInt16*;
using ViPSession = ViSession*;

inline constexpr ViBoolean VI_TRUE = 1;
inline constexpr ViBoolean VI_FALSE = 0;
inline constexpr ViSession VI_NULL = 0;

// ---- completion and warning codes ----
inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_EVENT_EN = 0x3FFF0002;
inline constexpr ViStatus VI_SUCCESS_EVENT_DIS = 0x3FFF0003;
inline constexpr ViStatus VI_SUCCESS_QUEUE_EMPTY = 0x3FFF0004;
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
inline constexpr ViStatus VI_SUCCESS_DEV_NPRESENT = 0x3FFF007D;
inline constexpr ViStatus VI_WARN_CONFIG_NLOADED = 0x3FFF0077;
inline constexpr ViStatus VI_WARN_NSUP_ATTR_STATE = 0x3FFF0084;
inline constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
inline constexpr ViStatus VI_WARN_NSUP_BUF = 0x3FFF0088;

// ---- error codes (negative) ----
#define TQ_VI_ERR(x) static_cast<ViStatus>(static_cast<ViUInt32>(x))
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = TQ_VI_ERR(0xBFFF0000);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = TQ_VI_ERR(0xBFFF000E);
inline constexpr ViStatus VI_ERROR_INV_SESSION = VI_ERROR_INV_OBJECT;
inline constexpr ViStatus VI_ERROR_RSRC_LOCKED = TQ_VI_ERR(0xBFFF000F);
inline constexpr ViStatus VI_ERROR_INV_EXPR = TQ_VI_ERR(0xBFFF0010);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = TQ_VI_ERR(0xBFFF0011);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = TQ_VI_ERR(0xBFFF0012);
inline constexpr ViStatus VI_ERROR_INV_ACC_MODE = TQ_VI_ERR(0xBFFF0013);
inline constexpr ViStatus VI_ERROR_TMO = TQ_VI_ERR(0xBFFF0015);
inline constexpr ViStatus VI_ERROR_CLOSING_FAILED = TQ_VI_ERR(0xBFFF0016);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = TQ_VI_ERR(0xBFFF001D);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = TQ_VI_ERR(0xBFFF001E);
inline constexpr ViStatus VI_ERROR_ATTR_READONLY = TQ_VI_ERR(0xBFFF001F);
inline constexpr ViStatus VI_ERROR_ABORT = TQ_VI_ERR(0xBFFF0030);
inline constexpr ViStatus VI_ERROR_RAW_WR_PROT_VIOL = TQ_VI_ERR(0xBFFF0034);
inline constexpr ViStatus VI_ERROR_RAW_RD_PROT_VIOL = TQ_VI_ERR(0xBFFF0035);
inline constexpr ViStatus VI_ERROR_OUTP_PROT_VIOL = TQ_VI_ERR(0xBFFF0036);
inline constexpr ViStatus VI_ERROR_INP_PROT_VIOL = TQ_VI_ERR(0xBFFF0037);
inline constexpr ViStatus VI_ERROR_BERR = TQ_VI_ERR(0xBFFF0038);
inline constexpr ViStatus VI_ERROR_INV_SETUP = TQ_VI_ERR(0xBFFF003A);
inline constexpr ViStatus VI_ERROR_ALLOC = TQ_VI_ERR(0xBFFF003C);
inline constexpr ViStatus VI_ERROR_INV_MASK = TQ_VI_ERR(0xBFFF003D);
inline constexpr ViStatus VI_ERROR_IO = TQ_VI_ERR(0xBFFF003E);
inline constexpr ViStatus VI_ERROR_INV_FMT = TQ_VI_ERR(0xBFFF003F);
inline constexpr ViStatus VI_ERROR_NSUP_FMT = TQ_VI_ERR(0xBFFF0041);
inline constexpr ViStatus VI_ERROR_NLISTENERS = TQ_VI_ERR(0xBFFF005F);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = TQ_VI_ERR(0xBFFF0067);
inline constexpr ViStatus VI_ERROR_ASRL_PARITY = TQ_VI_ERR(0xBFFF006A);
inline constexpr ViStatus VI_ERROR_ASRL_FRAMING = TQ_VI_ERR(0xBFFF006B);
inline constexpr ViStatus VI_ERROR_ASRL_OVERRUN = TQ_VI_ERR(0xBFFF006C);
inline constexpr ViStatus VI_ERROR_USER_BUF = TQ_VI_ERR(0xBFFF0071);
inline constexpr ViStatus VI_ERROR_RSRC_BUSY = TQ_VI_ERR(0xBFFF0072);
inline constexpr ViStatus VI_ERROR_INV_PARAMETER = TQ_VI_ERR(0xBFFF0078);
inline constexpr ViStatus VI_ERROR_INV_PROT = TQ_VI_ERR(0xBFFF0079);
inline constexpr ViStatus VI_ERROR_INV_SIZE = TQ_VI_ERR(0xBFFF007B);
inline constexpr ViStatus VI_ERROR_NIMPL_OPER = TQ_VI_ERR(0xBFFF0081);
inline constexpr ViStatus VI_ERROR_INV_LENGTH = TQ_VI_ERR(0xBFFF0083);
inline constexpr ViStatus VI_ERROR_INV_MODE = TQ_VI_ERR(0xBFFF0091);
inline constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = TQ_VI_ERR(0xBFFF009E);
inline constexpr ViStatus VI_ERROR_NSUP_INTR = TQ_VI_ERR(0xBFFF009F);
inline constexpr ViStatus VI_ERROR_FILE_ACCESS = TQ_VI_ERR(0xBFFF00A1);
inline constexpr ViStatus VI_ERROR_FILE_IO = TQ_VI_ERR(0xBFFF00A2);
inline constexpr ViStatus VI_ERROR_NSUP_MECH = TQ_VI_ERR(0xBFFF00A4);
inline constexpr ViStatus VI_ERROR_INTF_NUM_NCONFIG = TQ_VI_ERR(0xBFFF00A5);
inline constexpr ViStatus VI_ERROR_CONN_LOST = TQ_VI_ERR(0xBFFF00A6);
#undef TQ_VI_ERR

// ---- attributes ----
inline constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002u;
inline constexpr ViAttr VI_ATTR_MAX_QUEUE_LENGTH = 0x3FFF0005u;
// The user-data attribute has a 32-bit and a 64-bit form; a 64-bit process uses
// the 64-bit one, which holds a pointer.
inline constexpr ViAttr VI_ATTR_USER_DATA_32 = 0x3FFF0007u;
inline constexpr ViAttr VI_ATTR_USER_DATA_64 = 0x3FFF000Au;
inline constexpr ViAttr VI_ATTR_USER_DATA =
    sizeof(void*) == 8 ? VI_ATTR_USER_DATA_64 : VI_ATTR_USER_DATA_32;
inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016u;
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018u;
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;
inline constexpr ViAttr VI_ATTR_IO_PROT = 0x3FFF001Cu;
inline constexpr ViAttr VI_ATTR_ASRL_BAUD = 0x3FFF0021u;
inline constexpr ViAttr VI_ATTR_ASRL_DATA_BITS = 0x3FFF0022u;
inline constexpr ViAttr VI_ATTR_ASRL_PARITY = 0x3FFF0023u;
inline constexpr ViAttr VI_ATTR_ASRL_STOP_BITS = 0x3FFF0024u;
inline constexpr ViAttr VI_ATTR_ASRL_FLOW_CNTRL = 0x3FFF0025u;
inline constexpr ViAttr VI_ATTR_RD_BUF_OPER_MODE = 0x3FFF002Au;
inline constexpr ViAttr VI_ATTR_WR_BUF_OPER_MODE = 0x3FFF002Du;
inline constexpr ViAttr VI_ATTR_SUPPRESS_END_EN = 0x3FFF0036u;
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038u;
inline constexpr ViAttr VI_ATTR_ASRL_END_IN = 0x3FFF00B3u;
inline constexpr ViAttr VI_ATTR_ASRL_END_OUT = 0x3FFF00B4u;
inline constexpr ViAttr VI_ATTR_ASRL_XON_CHAR = 0x3FFF00C1u;
inline constexpr ViAttr VI_ATTR_ASRL_XOFF_CHAR = 0x3FFF00C2u;
inline constexpr ViAttr VI_ATTR_RM_SESSION = 0x3FFF00C4u;
inline constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171u;
inline constexpr ViAttr VI_ATTR_GPIB_PRIMARY_ADDR = 0x3FFF0172u;
inline constexpr ViAttr VI_ATTR_GPIB_SECONDARY_ADDR = 0x3FFF0173u;
inline constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176u;
// Vendor-specific attribute of the TQIB LAN protocol that releases the instrument
// to local control (passed on to the system VISA library or the simulator).
inline constexpr ViAttr TQIB_ATTR_LOCAL = 0x3FFC0002u;

// ---- attribute values and operation arguments ----
inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViAccessMode VI_LOAD_CONFIG = 4;
inline constexpr ViUInt16 VI_READ_BUF = 1;
inline constexpr ViUInt16 VI_WRITE_BUF = 2;
inline constexpr ViUInt16 VI_IO_IN_BUF = 16;
inline constexpr ViUInt16 VI_IO_OUT_BUF = 32;
inline constexpr ViUInt16 VI_FLUSH_ON_ACCESS = 1;
inline constexpr ViUInt16 VI_FLUSH_WHEN_FULL = 2;
inline constexpr ViUInt16 VI_PROT_NORMAL = 1;
inline constexpr ViUInt16 VI_PROT_4882_STRS = 4;
inline constexpr ViUInt16 VI_ASRL_PAR_NONE = 0;
inline constexpr ViUInt16 VI_ASRL_PAR_ODD = 1;
inline constexpr ViUInt16 VI_ASRL_PAR_EVEN = 2;
inline constexpr ViUInt16 VI_ASRL_PAR_MARK = 3;
inline constexpr ViUInt16 VI_ASRL_PAR_SPACE = 4;
inline constexpr ViUInt16 VI_ASRL_STOP_ONE = 10;
inline constexpr ViUInt16 VI_ASRL_STOP_ONE5 = 15;
inline constexpr ViUInt16 VI_ASRL_STOP_TWO = 20;
inline constexpr ViUInt16 VI_ASRL_FLOW_NONE = 0;
inline constexpr ViUInt16 VI_ASRL_FLOW_XON_XOFF = 1;
inline constexpr ViUInt16 VI_ASRL_FLOW_RTS_CTS = 2;
inline constexpr ViUInt16 VI_ASRL_FLOW_DTR_DSR = 4;
inline constexpr ViUInt16 VI_ASRL_END_NONE = 0;
inline constexpr ViUInt16 VI_ASRL_END_LAST_BIT = 1;
inline constexpr ViUInt16 VI_ASRL_END_TERMCHAR = 2;
inline constexpr ViUInt16 VI_ASRL_END_BREAK = 3;
inline constexpr ViUInt16 VI_GPIB_REN_DEASSERT = 0;
inline constexpr ViUInt16 VI_GPIB_REN_ASSERT = 1;
inline constexpr ViUInt16 VI_GPIB_REN_DEASSERT_GTL = 2;
inline constexpr ViUInt16 VI_GPIB_REN_ASSERT_ADDRESS = 3;
inline constexpr ViUInt16 VI_GPIB_REN_ASSERT_LLO = 4;
inline constexpr ViUInt16 VI_GPIB_REN_ASSERT_ADDRESS_LLO = 5;
inline constexpr ViUInt16 VI_GPIB_REN_ADDRESS_GTL = 6;
inline constexpr ViUInt16 VI_INTF_GPIB = 1;
inline constexpr ViUInt16 VI_INTF_ASRL = 4;
inline constexpr ViUInt16 VI_INTF_TCPIP = 6;
inline constexpr ViUInt16 VI_INTF_USB = 7;
inline constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
inline constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;
inline constexpr ViUInt32 VI_FIND_BUFLEN = 256;

// ---- operations ----
ViStatus viOpenDefaultRM(ViSession* rm);
ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi);
ViStatus viClose(ViObject vi);
ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value);
// attrValue points to storage of the attribute's own type (ViUInt32 for most,
// ViSession for VI_ATTR_RM_SESSION, a pointer-sized value for VI_ATTR_USER_DATA,
// a char[256] for VI_ATTR_RSRC_NAME).
ViStatus viGetAttribute(ViObject vi, ViAttr attr, void* attrValue);
ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
ViStatus viFlush(ViSession vi, ViUInt16 mask);
ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* retCount);
ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* retCount);
ViStatus viClear(ViSession vi);
ViStatus viReadSTB(ViSession vi, ViUInt16* status);
ViStatus viGpibControlREN(ViSession vi, ViUInt16 mode);
ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[256]);

// Formatted I/O. Supported conversions: %s %d %ld %lf %0.Nlf %e %le %g %x %Nc,
// literal text, and sequences of them. A write formats one message and sends it
// as it stands (a "\n" in the format is sent, nothing is appended), numbers
// always with '.' as decimal point. A read gathers one message (until END, the
// termination character when enabled, or the time-out), scans it, and drops
// whatever of it the format did not use. Every text read is bounded by its
// destination:
//   %Nc   reads up to N bytes (fewer when the message ends first), every byte
//         kept, a trailing line feed too, into a buffer of N+1 (terminated);
//         a bare %c stores one byte and no terminator, as in C;
//   %Ns   reads one word of at most N characters into a buffer of N+1; the rest
//         of a longer word is dropped;
//   %#s   (VISA form) takes a ViUInt32* holding the buffer size, then the buffer;
//         at most size-1 characters are stored, and the count is written back;
//   %#c   likewise for raw characters.
// A plain %s in a read is refused with VI_ERROR_INV_FMT: its destination size is
// unknown; so "%s%lf" is written "%49s%lf". Numbers: %d %ld %hd %x read integers
// (int*, long*, short*), %lf %le %lg read double*, %f %e %g read float*.
// A conversion or literal that does not match the reply returns VI_ERROR_INV_FMT
// and leaves the destination as it was: callers rely on a failed parse being
// nonzero. A read that gets no message returns VI_ERROR_TMO (or
// VI_ERROR_CONN_LOST). viQueryf writes, then reads, with one argument list.
// The session time-out bounds each whole operation (a viQueryf's command and
// reply together), however the reply arrives. A message that has not ended by
// then is VI_ERROR_TMO; one longer than 1 MiB is read to its end and refused
// with VI_ERROR_IO; nothing is stored for either. After any write, read,
// status-byte query ("*STB?" on a socket or a serial line; a serial poll reads
// no message and is left out) or query that failed, what the instrument still
// sends of it (the rest of a reply, a reply that comes late, the reply to a
// command it accepted after the write gave up) is dropped before the session's
// next command (write, query or status-byte query), so it never answers a later
// query; a read of its
// own drops nothing first and may still take a slow reply. Through a system VISA
// library that is its viClear. The recovery is tried once: when it fails, that one
// call fails and sends nothing, and the next goes ahead. A system library's
// viClear is that recovery; this layer's viClear leaves it due.
// On VXI-11 the recovery is a device clear, or, for an instrument that does not
// support it, reads that empty its output; viClear on such an instrument empties
// the output too and returns VI_ERROR_NSUP_OPER (the clear itself was not done).
// A VXI-11 read answered three times in a row with neither data nor an end
// fails with VI_ERROR_IO.
// A time-out of 0 takes what is already waiting.
// A raw viRead that fills its count before the end of the message returns
// VI_SUCCESS_MAX_CNT, and the rest stays for the next viRead.
//
// Where sessions go, chosen when the resource manager opens:
//   - the recording session (recording.h) while it is on;
//   - the simulator when TQVISA_SIM is set (VI_ERROR_RSRC_NFOUND when no
//     simulator registered itself, see backend.h);
//   - the system VISA library: TQVISA_LIBRARY=<path>, or "libvisa.so" when
//     present; TQVISA_LIBRARY=none skips it. When the library that
//     TQVISA_LIBRARY names cannot be loaded, every call returns
//     VI_ERROR_LIBRARY_NFOUND;
//   - otherwise the built-in backends: VXI-11 (portmapper on port 111, or
//     TQVISA_PMAP_PORT), raw TCP sockets, serial lines (ASRLn is /dev/ttyS(n-1)
//     or the device TQVISA_ASRL<n> names), GPIB through linux-gpib's library
//     (libgpib.so.0 or TQVISA_GPIB_LIBRARY; VI_ERROR_LIBRARY_NFOUND without it).
//     TQIB resources need a system VISA library: VI_ERROR_NSUP_MECH.
// Unreachable resources give VI_ERROR_RSRC_NFOUND within the open's time-out
// (2 s when 0 is given), on VXI-11 the portmapper, the connection and
// create_link together; only a host name lookup that hangs can take longer.
ViStatus viPrintf(ViSession vi, ViConstString fmt, ...) __attribute__((format(printf, 2, 3)));
ViStatus viVPrintf(ViSession vi, ViConstString fmt, va_list args);
ViStatus viScanf(ViSession vi, ViConstString fmt, ...);
ViStatus viVScanf(ViSession vi, ViConstString fmt, va_list args);
ViStatus viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...);
ViStatus viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list args);

// Not a VISA operation: whether the interface marks the end of every write on vi by
// itself, so that an instrument knows where a message ends without a line feed in
// its bytes. True for GPIB (EOI) and the LAN instrument protocols (the END flag of
// VXI-11 and TQIB), and for a serial line whose VI_ATTR_SEND_END_EN is set with
// VI_ATTR_ASRL_END_OUT the termination character or a break; false for a serial
// line with END_OUT none and for a raw socket, which carry the bytes alone. True for
// an unknown session, so that a caller adds nothing on a guess.
bool writesMarkEnd(ViSession vi);

}  // namespace visa
