// A recording VISA for unit tests: while it is on, every VISA call is logged in
// order, writes keep their exact bytes, and reads are served from scripted replies.
//
// Log lines, one per call:
//   "RM"                              viOpenDefaultRM
//   "OPEN <rsrc> <mode> <timeout>"    viOpen
//   "CLOSE RM" / "CLOSE"              viClose of a resource manager / of a session
//   "SET <attr name> <value>"         viSetAttribute, value in decimal
//                                     (e.g. "SET VI_ATTR_TMO_VALUE 10000")
//   "GET <attr name>"                 viGetAttribute
//   "SETBUF <mask> <size>"            viSetBuf
//   "W <bytes>"                       one write (viWrite, or one viPrintf, or the
//                                     write half of viQueryf), bytes exactly as sent
//   "R"                               one read (viRead, viScanf, the read half of viQueryf)
//   "STB"                             viReadSTB
//   "REN <mode>"                      viGpibControlREN
//   "CLEAR"                           viClear
//   "FLUSH <mask>"                    viFlush
// Attribute names are the VI_ATTR_* names; an unknown attribute is written as
// hexadecimal "0x3FFC0002".
// viOpen succeeds for any well-formed resource name (each session gets its own
// nonzero handle); a malformed one is logged and refused with
// VI_ERROR_INV_RSRC_NAME. Recording sessions accept every attribute. A raw viRead
// shorter than its reply returns VI_SUCCESS_MAX_CNT and keeps the rest for the
// next read; a formatted read drops the rest of its reply.
#pragma once

#include <string>
#include <vector>

#include "visa/visa.h"

namespace visa::rec {

// Turns recording on (clears log, replies and failures) / off.
void start();
void stop();
bool active();

// Everything logged since start(), and the session each line belongs to (0 for
// lines without one, such as "RM").
std::vector<std::string> log();
std::vector<ViSession> logSessions();
// Only the "W " lines, without the "W " prefix.
std::vector<std::string> writes();
void clearLog();

// Replies served to reads in order; a read with none left returns VI_ERROR_TMO.
void pushReply(std::string bytes);
// Status bytes served to viReadSTB in order; when none are left, 0 is returned.
void pushStb(ViUInt16 stb);
// The next call whose log line starts with prefix returns status (and does not
// do its work); count times, then the call behaves normally again. The line is
// logged all the same. A warning status (positive) lets the call do its work and
// is returned instead of VI_SUCCESS (e.g. an "OPEN" that returns
// VI_WARN_CONFIG_NLOADED still opens the session).
void failOn(std::string prefix, ViStatus status, int count = 1);

}  // namespace visa::rec
