// Command tables of the instrument operations: each operation keeps one row per
// group of device type codes, and the rows are folded at compile time into an array
// indexed by the type code, so choosing the dialect costs one array access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tq::cmd {

inline constexpr int kTypeCount = 71;  // device type codes 0..70

// A list of device type codes as written in a table row.
struct Codes {
  std::array<std::uint8_t, 32> v{};
  std::size_t n = 0;
  constexpr Codes(std::initializer_list<int> codes) {
    for (int c : codes) v[n++] = static_cast<std::uint8_t>(c);
  }
};

// Codes from first to last inclusive, for rows such as "44 to 57".
constexpr Codes span(int first, int last, std::initializer_list<int> more = {}) {
  Codes c{};
  for (int t = first; t <= last; ++t) c.v[c.n++] = static_cast<std::uint8_t>(t);
  for (int t : more) c.v[c.n++] = static_cast<std::uint8_t>(t);
  return c;
}

// What one operation does for one group of types.
enum class Kind : std::uint8_t {
  None,    // nothing is sent, result 0
  Write,   // viPrintf(fmt, ...)
  Query,   // viQueryf(fmt, rd, ...)
  Driver,  // the USB driver library entry point of the operation
  Own,     // a sequence of its own, written out in the operation
};

struct Cmd {
  Kind kind = Kind::None;
  const char* fmt = nullptr;  // write format (with its line feed when it has one; a row
                              // without one is ended where the line needs it, unended.h)
  const char* rd = nullptr;   // read format of a query
  const char* alt = nullptr;  // second format where a row has two (e.g. "automatic")
};

constexpr Cmd W(const char* fmt, const char* alt = nullptr) { return {Kind::Write, fmt, nullptr, alt}; }
constexpr Cmd Q(const char* fmt, const char* rd) { return {Kind::Query, fmt, rd, nullptr}; }
constexpr Cmd Q2(const char* fmt, const char* rd, const char* alt) { return {Kind::Query, fmt, rd, alt}; }
inline constexpr Cmd kDrv{Kind::Driver, nullptr, nullptr, nullptr};
inline constexpr Cmd kOwn{Kind::Own, nullptr, nullptr, nullptr};

struct Row {
  Codes codes;
  Cmd cmd;
};

using Table = std::array<Cmd, kTypeCount>;

constexpr Table table(std::initializer_list<Row> rows) {
  Table t{};
  for (const Row& r : rows)
    for (std::size_t i = 0; i < r.codes.n; ++i) t[r.codes.v[i]] = r.cmd;
  return t;
}

inline constexpr Cmd kNoCmd{};

// The row of a type code; codes outside 0..70 get the empty row.
constexpr const Cmd& at(const Table& t, int type) {
  return (type >= 0 && type < kTypeCount) ? t[static_cast<std::size_t>(type)] : kNoCmd;
}

constexpr const char* onOff(int flag) { return flag ? "ON" : "OFF"; }

}  // namespace tq::cmd
