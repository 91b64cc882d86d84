// Parsing of VISA resource names:
//   GPIB[board]::primary[::secondary][::INSTR]
//   ASRLn[::INSTR]
//   TCPIP[board]::host[::device name][::INSTR]     (VXI-11, device name inst0)
//   TCPIP[board]::host::port::SOCKET
//   TQIB[board]::host[::INSTR]
// Keywords are case-insensitive; the host and device name keep their case.
#pragma once

#include <string>
#include <string_view>

#include "visa/visa.h"

namespace visa {

enum class RsrcKind { gpib, asrl, tcpipInstr, tcpipSocket, tqib };

struct Resource {
  RsrcKind kind = RsrcKind::gpib;
  unsigned board = 0;          // GPIB/TCPIP/TQIB board number; ASRL port number
  int primary = -1;            // GPIB primary address 0..30
  int secondary = -1;          // GPIB secondary address 0..30, -1 when none
  std::string host;            // TCPIP/TQIB host name or address
  std::string deviceName;      // VXI-11 device name ("inst0" unless given)
  unsigned port = 0;           // SOCKET port 1..65535
  std::string canonical;       // normalised name, e.g. "GPIB0::5::INSTR"

  ViUInt16 interfaceType() const;
};

// Longest resource name accepted (the size of a VISA resource-name buffer less
// its terminator).
inline constexpr std::size_t kMaxRsrcName = VI_FIND_BUFLEN - 1;

// VI_SUCCESS and out filled, or VI_ERROR_INV_RSRC_NAME for anything malformed
// (null, empty, too long, unknown interface, address out of range).
ViStatus parseResource(const char* name, Resource& out);

}  // namespace visa
