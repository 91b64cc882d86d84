// One simulated instrument: it takes whole messages, queues its replies, and keeps
// a log of what it received. Models of each device type group derive from it; the
// in-process backend, the VXI-11 / socket / serial servers and the fake driver
// libraries all drive instruments through this interface only.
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
  // The default splits it into commands and calls command() for each.
  virtual void receive(std::string_view message);
  // Next reply ready to be read (whole, with its terminator), or false when none.
  virtual bool nextReply(std::string& out);
  // IEEE 488.2 status byte.
  virtual std::uint8_t statusByte() { return stb_; }
  virtual void deviceClear() { replies_.clear(); }
  virtual void goToLocal() { remote_ = false; }
  bool remote() const { return remote_; }

  // Everything received, one entry per message, for tests.
  std::vector<std::string> commandLog() const;

 protected:
  // One command (no terminator, leading/trailing blanks removed).
  virtual void command(std::string_view cmd) = 0;
  void reply(std::string text);  // queues text + "\n"
  std::uint8_t stb_ = 0;
  bool remote_ = false;
  mutable std::mutex mu_;
  std::deque<std::string> replies_;
  std::vector<std::string> log_;
};

}  // namespace sim
