// Fault injection for simulated instruments, shared by every transport (in-process
// VISA backend, tqsimd's VXI-11 / socket / serial listeners, fake GPIB library).
//
// Kinds:
//   silent   the instrument stops answering: writes are taken and dropped, reads and
//            status-byte reads time out
//   drop     the connection is lost: the operation fails with a lost connection and
//            so does every later one on that session (new sessions may be opened,
//            and drop again at their first write)
//   garbage  replies are replaced by garbage text of the same length (at least 8
//            bytes, line feed at the end)
//   endless  a due reply never ends: reads return full buffers, never END, never
//            a line feed
//   refuse   opening a session (VXI-11 create_link, socket connection) is refused
//   delay    every reply is held back ms milliseconds (longer than the reader's
//            time-out: the read times out)
// after=N: the first N messages (for refuse: the first N openings) since the fault
// was set are served normally; the fault acts from then on.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace sim {

enum class FaultKind { None, Silent, Drop, Garbage, Endless, Refuse, Delay };

struct FaultSpec {
  std::string address;  // canonical key
  FaultKind kind = FaultKind::None;
  int after = 0;
  int ms = 0;  // delay only
};

// "silent" -> FaultKind::Silent ...; None for an unknown word.
FaultKind faultKindFromName(std::string_view name);
const char* faultKindName(FaultKind kind);

// Parses the arguments of a "fault" line: "<address> kind=<kind> [after=N] [ms=N]",
// or "<address> kind=none" / "<address> off" to clear it. Throws
// std::invalid_argument with the reason.
FaultSpec parseFault(std::string_view args);

class Faults {
 public:
  void set(FaultSpec spec);  // kind None clears
  void clear(const std::string& address);
  void clearAll();

  // A message reached the instrument: counts it and returns the fault that acts on
  // it (None while fewer than `after` messages went before).
  FaultKind onMessage(const std::string& address, int* ms = nullptr);
  // A session is being opened: true when it must be refused.
  bool refuseOpen(const std::string& address);
  // The fault in force now for reads (counted messages past `after`).
  FaultKind active(const std::string& address, int* ms = nullptr) const;
  bool any() const;

 private:
  struct State {
    FaultSpec spec;
    int messages = 0;
    int opens = 0;
  };
  mutable std::mutex mu_;
  std::map<std::string, State> faults_;
};

// The process-wide fault table.
Faults& processFaults();

}  // namespace sim
