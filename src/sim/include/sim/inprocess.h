// The in-process simulated bench behind the VISA layer: with TQVISA_SIM set, every
// viOpen reaches an instrument of sim::processBench() through this backend.
//
// TQVISA_SIM values:
//   demo          the demo bench (sim/bench_text.h)
//   process       the bench the program set up itself (processBench(), processFaults())
//   <file path>   a bench description file
//   <text>        an inline bench description (lines separated by ';' or line feeds)
// The description is loaded at the first viOpen after the value changed.
//
// Reads never wait: when no reply can come, VI_ERROR_TMO is returned at once.
// A refused or unknown resource gives VI_ERROR_RSRC_NFOUND, a lost connection
// VI_ERROR_CONN_LOST; a delayed reply sleeps its delay (or times out at once when the
// delay exceeds the session time-out).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "visa/backend.h"

namespace sim {

class Channel;

// Registers the simulator factory with the VISA layer (and the bridge of the fake
// driver libraries, sim/bridge.h). Safe to call more than once.
void installInProcess();

// Loads a TQVISA_SIM-style value into processBench()/processFaults() now.
// Returns false and sets *error when it cannot be loaded.
bool loadProcessBench(std::string_view value, std::string* error = nullptr);

// The backend on one channel (exposed for tests).
std::unique_ptr<visa::Backend> makeInProcessBackend(std::unique_ptr<Channel> channel);

// What the factory does for one resource name.
visa::ViStatus openInProcess(std::string_view rsrc, std::unique_ptr<visa::Backend>& out);

}  // namespace sim
