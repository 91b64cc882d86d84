// XDR encoding of the few types the VXI-11 and port-mapper messages use: 32-bit
// integers (also for bool, char and short), opaque data and strings, big-endian,
// padded to four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace simserver {

class XdrOut {
 public:
  void u32(std::uint32_t v) {
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                 static_cast<char>(v)};
    buf_.append(b, 4);
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void opaque(std::string_view data) {
    u32(static_cast<std::uint32_t>(data.size()));
    buf_.append(data);
    buf_.append((4 - data.size() % 4) % 4, '\0');
  }
  void str(std::string_view s) { opaque(s); }
  std::string& bytes() { return buf_; }

 private:
  std::string buf_;
};

class XdrIn {
 public:
  explicit XdrIn(std::string_view data = {}) : data_(data) {}
  std::uint32_t u32() {
    if (data_.size() - off_ < 4 || off_ > data_.size()) {
      ok_ = false;
      return 0;
    }
    auto b = reinterpret_cast<const unsigned char*>(data_.data() + off_);
    off_ += 4;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // Variable-length opaque data or string of at most max bytes.
  std::string_view opaque(std::size_t max) {
    std::uint32_t n = u32();
    std::size_t padded = (static_cast<std::size_t>(n) + 3) & ~std::size_t{3};
    if (!ok_ || n > max || padded > data_.size() - off_) {
      ok_ = false;
      return {};
    }
    std::string_view out = data_.substr(off_, n);
    off_ += padded;
    return out;
  }
  bool ok() const { return ok_; }
  // What has not been read yet.
  std::string_view rest() const { return off_ <= data_.size() ? data_.substr(off_) : std::string_view(); }

 private:
  std::string_view data_;
  std::size_t off_ = 0;
  bool ok_ = true;
};

}  // namespace simserver
