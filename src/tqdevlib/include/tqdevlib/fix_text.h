// A text field with a fixed limit, as the records keep them: assigning a longer
// value cuts it to the limit, before a UTF-8 character that would not fit
// whole; the buffer always holds a terminated text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tq {

template <std::size_t N>
class FixText {
 public:
  static constexpr std::size_t kMax = N;  // most characters kept

  FixText() = default;
  FixText(std::string_view s) { assign(s); }  // NOLINT: implicit like a char field
  FixText(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
  FixText& operator=(std::string_view s) { assign(s); return *this; }
  FixText& operator=(const char* s) { assign(s ? std::string_view(s) : std::string_view()); return *this; }
  FixText& operator=(const std::string& s) { assign(std::string_view(s)); return *this; }

  void assign(std::string_view s) {
    len_ = std::min(s.size(), N);
    if (len_ < s.size()) len_ -= utf8Drop(s, len_);
    std::memcpy(buf_, s.data(), len_);
    buf_[len_] = '\0';
  }
  void clear() { assign({}); }

  const char* c_str() const { return buf_; }
  std::string_view view() const { return {buf_, len_}; }
  std::string str() const { return std::string(buf_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }

  // Raw access for a reader that fills the buffer itself (at most N characters
  // plus the terminator, N + 1 bytes in all); call sync() afterwards.
  char* data() { return buf_; }
  static constexpr std::size_t bufferSize() { return N + 1; }
  void sync() {
    buf_[N] = '\0';
    len_ = std::strlen(buf_);
  }

  friend bool operator==(const FixText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const FixText& a, const char* b) {
    return a.view() == std::string_view(b ? b : "");
  }
  friend bool operator==(const FixText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const FixText& a, const FixText& b) { return a.view() == b.view(); }

 private:
  // How many bytes before n (n < size) to drop so that a cut of s at n does
  // not split a UTF-8 sequence; bytes that are no UTF-8 sequence are cut at n.
  static std::size_t utf8Drop(std::string_view s, std::size_t n) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if ((byte(n) & 0xC0) != 0x80) return 0;  // s[n] starts a character
    std::size_t k = n;
    while (k > 0 && n - k < 3 && (byte(k) & 0xC0) == 0x80) --k;
    const unsigned char lead = byte(k);
    const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return lead >= 0xC0 && k + len > n ? n - k : 0;
  }

  char buf_[N + 1] = {};
  std::size_t len_ = 0;
};

}  // namespace tq
