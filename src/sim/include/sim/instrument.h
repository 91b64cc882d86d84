// One simulated instrument: it takes whole messages, queues its replies, and keeps
// a log of what it received. Models of each device type group derive from it; the
// in-process backend, the VXI-11 / socket / serial servers and the fake driver
// libraries all drive instruments through this interface only.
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

  // Everything received, one entry per message, for tests (the latest kMaxLog / 2
  // at least, once more came).
  static constexpr std::size_t kMaxLog = 200000;
  std::vector<std::string> commandLog() const;
  void clearLog();
  // Number of replies waiting to be read.
  std::size_t pendingReplies() const;

 protected:
  // One command (no terminator, leading/trailing blanks removed).
  virtual void command(std::string_view cmd) = 0;
  void reply(std::string text);  // queues text + "\n"
  void replyRaw(std::string bytes);  // queues bytes exactly (no terminator added)
  std::uint8_t stb_ = 0;
  bool remote_ = false;
  mutable std::mutex mu_;
  std::deque<std::string> replies_;
  std::vector<std::string> log_;
};

// Splits a message into its commands the way receive() does (for models that
// override receive()).
std::vector<std::string_view> splitCommands(std::string_view message);

}  // namespace sim
