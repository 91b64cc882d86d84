// An instrument on a serial or socket line that misbehaves on request, for the
// VISA layer's tests: it answers each command line it receives by its mode.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tqtest {

enum class LineMode {
  normal,   // "*IDN?" -> "TQ,LINE,1,1.0\n", "ECHO <text>" -> "<text>\n"
  silent,   // never answers
  trickle,  // one byte every 0.5 s, never a line feed
  stream,   // readings ended by CR only, one after another, never a line feed
  huge,     // 3 MiB and then a line feed
};

class HostileLine {
 public:
  // Sends bytes to the client; false when they could not go now.
  using Send = std::function<bool(const std::string&)>;

  // Takes effect at once: once it returns, no byte of the former mode is sent.
  void set(LineMode m) {
    std::lock_guard lock(mu_);
    mode_ = m;
  }

  // Answers one command line (without its line feed); returns when the answer is
  // complete or the mode changed.
  void answer(const std::string& line, const Send& send) {
    LineMode m;
    {
      std::lock_guard lock(mu_);
      m = mode_;
    }
    switch (m) {
      case LineMode::normal:
        if (line == "*IDN?") send("TQ,LINE,1,1.0\n");
        if (line.rfind("ECHO ", 0) == 0) send(line.substr(5) + "\n");
        return;
      case LineMode::silent:
        return;
      case LineMode::huge: {
        std::string r(3u << 20, 'h');
        r.back() = '\n';
        send(r);
        return;
      }
      case LineMode::trickle:
      case LineMode::stream:
        for (int tick = 1;; ++tick) {
          std::this_thread::sleep_for(std::chrono::milliseconds(m == LineMode::trickle ? 50 : 2));
          std::lock_guard lock(mu_);
          if (mode_ != m) return;
          if (m == LineMode::stream) send("+1.234E-03\r");
          else if (tick % 10 == 0) send("t");
        }
    }
  }

 private:
  std::mutex mu_;
  LineMode mode_ = LineMode::normal;
};

}  // namespace tqtest
