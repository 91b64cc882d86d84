// SIGTERM and SIGINT: the first instance's socket is not left behind.
#pragma once

#include <string>

namespace tqui {

// From now on SIGTERM and SIGINT remove the socket at path before they end the
// process (or, once the program has asked for it, end the event loop instead).
void removeSocketOnSignals(const std::string& path);
// The socket is gone: a later signal removes nothing.
void forgetSignalSocket();

}  // namespace tqui
