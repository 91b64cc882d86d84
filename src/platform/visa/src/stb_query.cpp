// Status byte by query, for lines without a hardware serial poll.
#include <cstdlib>

#include "backends.h"

namespace visa::detail {

ViStatus readStbByQuery(Backend& line, ViUInt16& stb, const IoSettings& io) {
  // Only sessions that use the IEEE 488.2 strings protocol are queried; every other protocol
  // refuses the operation.
  if (io.ioProt != VI_PROT_4882_STRS) return VI_ERROR_NSUP_OPER;
  static constexpr char query[] = "*STB?\n";
  std::size_t n = 0;
  ViStatus st = line.write(reinterpret_cast<const ViByte*>(query), sizeof query - 1, n, io);
  if (st < VI_SUCCESS) return st;
  // The reply is read with a copy of the settings that forces a newline terminator. The read then
  // stops at the end of the line even where the session has termination turned off.
  IoSettings lineEnd = io;
  lineEnd.termCharEnabled = true;
  lineEnd.termChar = '\n';
  char reply[64] = {};
  // One byte is held back, so the zero-filled array keeps a terminator for strtol.
  st = line.read(reinterpret_cast<ViByte*>(reply), sizeof reply - 1, n, lineEnd);
  if (st < VI_SUCCESS) return st;
  char* end = nullptr;
  const long v = std::strtol(reply, &end, 10);
  if (end == reply) return VI_ERROR_IO;
  // Only the low eight bits are kept: a reply of 272 gives 16.
  stb = static_cast<ViUInt16>(v & 0xFF);
  return VI_SUCCESS;
}

}  // namespace visa::detail
