// Steps the openings share (internal to the instrument library).
#pragma once

#include <string>

#include "tqdevlib/devrec.h"
#include "visa/visa.h"

namespace tqdev::detail {

// Handle kinds: VISA sessions and the handles of each driver library live in
// separate number spaces.
enum class HandleKind { Visa, Kg28, Ka61, Km64 };
void noteOpened(HandleKind kind, int handle);
void noteClosed(HandleKind kind, int handle);
bool wasClosed(HandleKind kind, int handle);

inline visa::ViSession vs(int ses) { return static_cast<visa::ViSession>(ses); }

// The VISA resource name of a record's interface code; empty for an unassigned
// code and for USB.
std::string resourceOf(const DevRec& dev);

// Time-out, buffers and their flush modes, as a chain (first nonzero status).
int ioSettingsChain(visa::ViSession vi);
// The same four settings, each run whatever the others returned.
void ioSettingsIgnored(visa::ViSession vi);

// Reads the identification into Msg with a query, bounded to 100 characters.
int queryIdent(visa::ViSession vi, const char* cmd, DevRec& dev);

}  // namespace tqdev::detail
