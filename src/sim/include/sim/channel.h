// One open session on a simulated instrument, as every transport sees it: message
// assembly, reply delivery in pieces, and the faults of sim/fault.h. Not thread-safe:
// a transport runs one operation at a time on a channel, and tqsimd serialises all
// channels of a bench.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/bench.h"
#include "sim/fault.h"
#include "sim/instrument.h"

namespace sim {

enum class IoResult { Ok, Timeout, ConnLost, NotFound, Refused, BadName };

// The instrument a canonical key reaches: the bench entry with that key; for a GPIB
// name with a secondary address, else the instrument at the primary address (a
// tester's function groups); null when none. *benchKey: the entry's key.
Instrument* lookupInstrument(Bench& bench, const std::string& key, std::string* benchKey = nullptr);
// The bench entry whose address has canonical key `key` (entries added in code may
// be spelt otherwise); null when none.
Instrument* findCanonical(Bench& bench, const std::string& key, std::string* benchKey = nullptr);

class Channel {
 public:
  // Opens a channel on the instrument named by rsrc (any spelling of the resource).
  static IoResult open(Bench& bench, Faults& faults, std::string_view rsrc, std::unique_ptr<Channel>& out);
  // address: the canonical key opened (faults are keyed by it); benchKey: the bench
  // entry it reaches. The instrument is looked up at every operation, so a channel
  // left open across a bench reset reports a lost connection instead of touching a
  // removed instrument.
  Channel(Bench& bench, Faults& faults, std::string address, std::string benchKey);

  // Bytes of a message; end marks its last byte (END / EOI). The instrument gets
  // the message when it ends.
  IoResult write(std::string_view data, bool end = true);

  struct ReadOut {
    std::size_t got = 0;
    bool end = false;       // the reply's last byte was delivered
    bool termChar = false;  // the read stopped at the termination character
    int delayMs = 0;        // hold the data back this long before handing it over
  };
  // Reads at most max bytes of the current reply; stops after termChar when it is
  // 0..255. Timeout when nothing can come within timeoutMs.
  IoResult read(char* buf, std::size_t max, int termChar, std::uint32_t timeoutMs, ReadOut& out);
  IoResult readStb(std::uint8_t& stb);
  IoResult clear();
  IoResult local();
  IoResult remote();

  const std::string& address() const { return address_; }
  // Null when the bench no longer has it.
  Instrument* instrument() const { return bench_->find(benchKey_); }
  bool lost() const { return lost_; }

 private:
  bool takeReply(Instrument& inst);
  // The instrument, or null (and lost) when it went away.
  Instrument* live();

  Bench* bench_;
  Faults* faults_;
  std::string address_;
  std::string benchKey_;
  std::string in_;       // message being assembled
  std::string pending_;  // reply being delivered
  std::size_t off_ = 0;
  bool endless_ = false;
  std::size_t endlessPos_ = 0;
  bool lost_ = false;
};

}  // namespace sim
