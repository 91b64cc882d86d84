// The time limit of one operation: the session time-out, counted once from the
// start of a whole read, write or query, however many backend calls it takes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sys/clock.h"
#include "visa/backend.h"

namespace visa::detail {

class Deadline {
 public:
  explicit Deadline(ViUInt32 timeoutMs)
      : timeoutMs_(timeoutMs), end_(tq::monoMs() + (infinite() ? 0 : timeoutMs)) {}

  bool infinite() const { return timeoutMs_ == VI_TMO_INFINITE; }

  // What is left, as the time-out of the next wait: 0 once the deadline passed (a
  // wait then only takes what is already there), VI_TMO_INFINITE without a limit.
  ViUInt32 leftMs() const {
    if (infinite()) return VI_TMO_INFINITE;
    const std::int64_t left = end_ - tq::monoMs();
    return static_cast<ViUInt32>(std::clamp<std::int64_t>(left, 0, VI_TMO_INFINITE - 1));
  }

  // True once the time-out has run out. A time-out of 0 never runs out: such an
  // operation takes what is already waiting and ends when nothing more is there.
  bool expired() const { return !infinite() && timeoutMs_ != 0 && tq::monoMs() >= end_; }

  // True when a call made of several passes (a read of RPCs, each ending when its
  // own wait does) must not begin another: the time-out has run out, or it is 0,
  // which allows one pass that takes what is waiting.
  bool passesOver() const { return timeoutMs_ == 0 || expired(); }

  // The session's settings with the time that is left as their time-out.
  IoSettings within(const IoSettings& io) const {
    IoSettings s = io;
    s.timeoutMs = leftMs();
    return s;
  }

 private:
  ViUInt32 timeoutMs_;
  std::int64_t end_;
};

}  // namespace visa::detail
