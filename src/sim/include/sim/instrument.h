// One simulated instrument: it takes whole messages, queues its replies, and keeps
// a log of what it received when asked to. Models of each device type group
// derive from it; the in-process backend, the VXI-11 / socket / serial servers and
// the fake driver libraries all drive instruments through this interface only.
//
// Locking: mu_ guards the reply queue, the log and the flags below, and is never
// held while command() runs, so a model may call reply() and the bench freely.
// The transports never run two operations on one instrument at the same time.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Bench;  // shared state: generators, analyzer, device under test (bench.h)

class Instrument {
 public:
  virtual ~Instrument() = default;

  // One message as the instrument received it (bytes exactly, terminator included).
  // The default logs it, puts the instrument in remote state, splits it into
  // commands at line feeds (a missing final line feed ends the last command too)
  // and calls command() for each non-empty one. ';'-separated command units are
  // left to the model.
  virtual void receive(std::string_view message);
  // Next reply ready to be read (whole, with its terminator), or false when none.
  virtual bool nextReply(std::string& out);
  // IEEE 488.2 status byte.
  virtual std::uint8_t statusByte();
  // Device clear: drops pending replies.
  virtual void deviceClear();
  virtual void goToLocal();
  virtual void goToRemote();
  bool remote() const;

  // The command log: everything received, one entry per message (the USB models
  // log their calls), for tests. It is kept only once asked for (keepLog(true), or
  // Bench::keepLogs for every instrument of a bench): a program run on the
  // simulator keeps none, so that a long sweep does not grow the stand-in
  // instruments. While kept, every entry stays until clearLog(). keepLog(false)
  // drops the log and its memory.
  void keepLog(bool on);
  bool keepsLog() const;
  // The log so far. Throws std::logic_error when it is not kept, so that a reader
  // who forgot to ask never takes an empty log for "nothing was sent".
  std::vector<std::string> commandLog() const;
  std::size_t logSize() const;  // entries held now; 0 when not kept
  void clearLog();
  // Number of replies waiting to be read.
  std::size_t pendingReplies() const;

 protected:
  // One command (no terminator, leading/trailing blanks removed).
  virtual void command(std::string_view cmd) = 0;
  void reply(std::string text);  // queues text + "\n"
  void replyRaw(std::string bytes);  // queues bytes exactly (no terminator added)
  // Adds entry to the command log when it is kept; mu_ held by the caller.
  void logLocked(std::string_view entry);
  std::uint8_t stb_ = 0;
  bool remote_ = false;
  mutable std::mutex mu_;
  std::deque<std::string> replies_;
  std::vector<std::string> log_;
  bool keepLog_ = false;
};

// Splits a message into its commands the way receive() does (for models that
// override receive()).
std::vector<std::string_view> splitCommands(std::string_view message);

}  // namespace sim
