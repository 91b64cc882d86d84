// Fields of a reply text read the way scanf's conversions read them, numbers by the
// shared locale-free parser, so that a process locale with a decimal comma cannot
// change what an instrument's "-47.25" means.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>

#include "sys/numtext.h"

namespace tq {

class ReplyScan {
 public:
  // A reply read into a zero-filled text of room characters and its terminator:
  // the text up to its first zero character. When the read filled all room
  // characters, the reply may have gone on, and a number that runs up to the end
  // of the text may have been cut (400 digits read as 100): it is not taken.
  ReplyScan(const char* text, std::size_t room) : p_(text), end_(text + room), full_(true) {
    if (const void* z = std::memchr(p_, '\0', room)) {
      end_ = static_cast<const char*>(z);
      full_ = false;
    }
  }

  // "%s" discarded: blanks, then one word.
  bool word() {
    skipBlanks();
    const char* s = p_;
    while (p_ < end_ && !isBlank(*p_)) ++p_;
    return p_ != s;
  }
  // "%lf" (and "%f"): blanks, then a number; v is written only when one is found.
  bool number(double& v) {
    skipBlanks();
    double x = 0.0;
    const char* e = tq::scanDouble(p_, end_, x);
    if (!e || (full_ && e == end_)) return false;
    v = x;
    p_ = e;
    return true;
  }
  // "%d": blanks, then a decimal integer with an optional sign.
  bool integer(int& v) {
    skipBlanks();
    const char* s = p_;
    if (s < end_ && *s == '+' && s + 1 < end_ && *(s + 1) != '-') ++s;
    const auto res = std::from_chars(s, end_, v);
    if (res.ec != std::errc()) return false;
    p_ = res.ptr;
    return true;
  }
  // "%c": the next character, blank or not.
  bool anyChar() {
    if (p_ >= end_) return false;
    ++p_;
    return true;
  }
  // A literal character of the format.
  bool literal(char c) {
    if (p_ >= end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

 private:
  static bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
  }
  void skipBlanks() {
    while (p_ < end_ && isBlank(*p_)) ++p_;
  }

  const char* p_;
  const char* end_;
  bool full_;
};

}  // namespace tq
