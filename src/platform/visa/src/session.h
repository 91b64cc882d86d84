// One VISA session (resource manager or instrument) and the table of all sessions.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "system_visa.h"
#include "visa/backend.h"
#include "visa/resource_name.h"

namespace visa::detail {

// Where a session's calls go.
enum class Mode {
  recording,  // scripted replies, everything logged
  system,     // the system VISA library
  builtin,    // this layer's own backends (or the simulator)
};

struct SerialSettings {
  ViUInt32 baud = 9600;
  ViUInt16 dataBits = 8;
  ViUInt16 parity = VI_ASRL_PAR_NONE;
  ViUInt16 stopBits = VI_ASRL_STOP_ONE;
  ViUInt16 flow = VI_ASRL_FLOW_NONE;
  ViUInt16 endIn = VI_ASRL_END_TERMCHAR;
  ViUInt16 endOut = VI_ASRL_END_NONE;
  ViUInt8 xonChar = 0x11;
  ViUInt8 xoffChar = 0x13;
};

struct Session {
  ViSession handle = 0;
  bool isRm = false;
  Mode mode = Mode::builtin;
  bool simulated = false;
  ViSession rm = 0;           // owning resource manager (0 for a manager)
  const sys::Api* api = nullptr;
  ViSession sysHandle = 0;    // the system library's own handle
  Resource rsrc;
  std::string rsrcName;       // as given to viOpen
  std::unique_ptr<Backend> backend;

  IoSettings io;
  SerialSettings serial;
  ViUInt32 maxQueueLength = 50;
  ViUInt16 rdBufMode = VI_FLUSH_ON_ACCESS;
  ViUInt16 wrBufMode = VI_FLUSH_WHEN_FULL;
  ViUInt32 rdBufSize = 4096;
  ViUInt32 wrBufSize = 4096;
  ViAttrState userData = 0;
  // Set when a write, read, status-byte query or query failed: what the
  // instrument still sends of it (the rest of a reply, a reply to a command it
  // accepted late) is dropped before the next command written (not before a
  // read), once; the system library's viClear resets it.
  bool leftovers = false;
};

using SessionPtr = std::shared_ptr<Session>;

class SessionTable {
 public:
  // Stores s under a new handle (never reused during the process) and returns it.
  ViSession add(SessionPtr s);
  SessionPtr find(ViSession vi) const;
  // Removes vi; for a resource manager also every session it opened, which are
  // returned (the manager first) so the caller can close them outside the lock.
  std::vector<SessionPtr> remove(ViSession vi);

 private:
  mutable std::mutex mu_;
  ViSession next_ = 0x1000;
  std::unordered_map<ViSession, SessionPtr> sessions_;
};

SessionTable& table();

}  // namespace visa::detail
