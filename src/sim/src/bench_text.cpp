// Parser of the bench description and the canonical resource key.
#include "sim/bench_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

// Uses the unsigned char cast because std::toupper is undefined for negative char values; only
// letters change, so "tcpip0" becomes "TCPIP0".
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the caller's buffer, so the result is valid only while that buffer is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Keeps empty pieces: "A::::B" gives "A", "", "B" and "A::" gives "A", "". This lets
// canonicalAddress reject doubled or trailing separators. A string without "::" yields one piece.
std::vector<std::string> splitColons(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    std::size_t next = s.find("::", pos);
    parts.push_back(s.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) break;
    pos = next + 2;
  }
  return parts;
}

// Empty text is not a number; signs, blanks and anything other than ASCII digits all fail.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal text without leading zeros; "" when not a number.
std::string number(std::string_view s) {
  // The nine-digit cap keeps std::stol in range of any long, so it never throws here. "007" gives
  // "7", "0" gives "0", and a ten-digit string gives "".
  if (!allDigits(s) || s.size() > 9) return {};
  return std::to_string(std::stol(std::string(s)));
}

// "0x0B7E" -> "0XB7E"; decimal kept as decimal; "" when neither.
std::string hexId(const std::string& s) {
  // canonicalAddress has already uppercased the input, so only "0X" is tested. from_chars must
  // consume every remaining character, and an out-of-range value also fails; both cases give "".
  if (s.size() > 2 && s[0] == '0' && s[1] == 'X') {
    unsigned long v = 0;
    auto [p, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return {};
    // Twenty-four bytes hold "0X", the hex digits of a 64-bit unsigned long and the terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, "0X%lX", v);
    return buf;
  }
  return number(s);
}

// Splits "GPIB12" into "GPIB" and "12" (digits may be empty).
bool prefixBoard(const std::string& first, std::string_view prefix, std::string& board) {
  // Matches when first starts with prefix and the rest is empty or all digits: "GPIB12" gives
  // board "12", "GPIB" gives "" and "GPIB-VXI" fails.
  if (first.compare(0, prefix.size(), prefix) != 0) return false;
  std::string_view rest = std::string_view(first).substr(prefix.size());
  if (!rest.empty() && !allDigits(rest)) return false;
  board = rest.empty() ? "" : number(rest);
  return true;
}

}  // namespace

// Produces one key per resource, so different spellings find the same instrument. The text is
// trimmed, uppercased and split on "::", and it is rejected ("") if any piece is empty or holds a
// blank. TCPIP, TQIB and USB drop the board number, GPIB defaults it to 0, and ASRL requires it.
std::string canonicalAddress(std::string_view rsrc) {
  std::string s = upper(trim(rsrc));
  if (s.empty()) return {};
  std::vector<std::string> p = splitColons(s);
  for (const auto& part : p)
    if (part.empty() || part.find_first_of(" \t") != std::string::npos) return {};
  std::string board;
  const std::string& last = p.back();
  if (prefixBoard(p[0], "TCPIP", board)) {
    if (last == "SOCKET") {
      // For example, "tcpip0::host::05025::socket" becomes "TCPIP::HOST::5025::SOCKET"; the port
      // must be a number.
      if (p.size() != 4 || number(p[2]).empty()) return {};
      return "TCPIP::" + p[1] + "::" + number(p[2]) + "::SOCKET";
    }
    if (last != "INSTR") return {};
    // The device name INST0 is folded away, so "TCPIP::h::INSTR" and "TCPIP0::h::inst0::INSTR"
    // share the key "TCPIP::H::INSTR"; any other device name is kept.
    if (p.size() == 3 || (p.size() == 4 && p[2] == "INST0")) return "TCPIP::" + p[1] + "::INSTR";
    if (p.size() == 4) return "TCPIP::" + p[1] + "::" + p[2] + "::INSTR";
    return {};
  }
  if (prefixBoard(p[0], "GPIB", board)) {
    if (last != "INSTR" || p.size() < 3 || p.size() > 4) return {};
    std::string pad = number(p[1]);
    if (pad.empty()) return {};
    // A missing board becomes 0, so "GPIB::7::INSTR" gives "GPIB0::7::INSTR". A fourth piece must
    // be numeric and is kept as the sad part, as in "GPIB1::7::2::INSTR".
    std::string key = "GPIB" + (board.empty() ? std::string("0") : board) + "::" + pad;
    if (p.size() == 4) {
      std::string sad = number(p[2]);
      if (sad.empty()) return {};
      key += "::" + sad;
    }
    return key + "::INSTR";
  }
  if (prefixBoard(p[0], "ASRL", board)) {
    if (p.size() != 2 || last != "INSTR" || board.empty()) return {};
    return "ASRL" + board + "::INSTR";
  }
  if (prefixBoard(p[0], "TQIB", board)) {
    if (p.size() != 3 || last != "INSTR") return {};
    return "TQIB::" + p[1] + "::INSTR";
  }
  if (prefixBoard(p[0], "USB", board)) {
    // USB keys never end in INSTR. With four pieces left after the pop, the vendor and product go
    // through hexId: "usb0::0x0aad::0x0028::100::INSTR" gives "USB::0XAAD::0X28::100". Shorter
    // forms are copied unchanged.
    if (p.size() > 1 && last == "INSTR") p.pop_back();
    if (p.size() < 2) return {};
    std::string key = "USB";
    for (std::size_t i = 1; i < p.size(); ++i) {
      std::string part = p[i];
      if (i <= 2 && p.size() >= 4) {
        part = hexId(p[i]);
        if (part.empty()) return {};
      }
      key += "::" + part;
    }
    return key;
  }
  return {};
}

// Returns views into text; a run of whitespace counts as one separator, and blank text gives an
// empty vector.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Types 1 through 28 default to the first generator role; 0 and every other type default to
// analyzer.
Role defaultRole(int type) { return (type >= 1 && type <= 28) ? Role::Gen1 : Role::Analyzer; }

// Items are separated by newline or ';', so lineNo counts items rather than physical lines. A '#'
// comments out the rest of an item. Any error throws std::invalid_argument prefixed with that item
// number, and nothing is applied to a bench here.
BenchDesc parseBenchDesc(std::string_view text) {
  BenchDesc spec;
  int lineNo = 0;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\n;");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) {
      throw std::invalid_argument("line " + std::to_string(lineNo) + ": " + why);
    };
    // The trimmed line is non-empty, so words has at least one entry and words[0] exists.
    std::vector<std::string_view> words = splitWords(line);
    std::string_view head = words[0];
    // rest is the item without its keyword; this is the text parseFault receives.
    std::string_view rest = trim(line.substr(head.size()));
    if (head == "instrument") {
      if (words.size() < 2) fail("instrument: resource missing");
      InstrumentSpec in;
      in.resource = std::string(words[1]);
      in.address = canonicalAddress(words[1]);
      if (in.address.empty()) fail("instrument: bad resource \"" + in.resource + "\"");
      bool haveType = false, haveRole = false;
      // Each later word must be key=value; a repeated key is accepted and the last one wins.
      for (std::size_t i = 2; i < words.size(); ++i) {
        std::string_view w = words[i];
        std::size_t eq = w.find('=');
        if (eq == std::string_view::npos) fail("instrument: expected key=value, got \"" + std::string(w) + "\"");
        std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
        if (key == "type") {
          // from_chars rejects a leading '+', blanks or trailing characters, and the range check
          // then allows only 0 to 70.
          auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), in.type);
          if (ec != std::errc() || p != value.data() + value.size() || in.type < 0 || in.type > 70)
            fail("instrument: bad type \"" + std::string(value) + "\"");
          haveType = true;
        } else if (key == "role") {
          haveRole = true;
          if (value == "gen1") in.role = Role::Gen1;
          else if (value == "gen2") in.role = Role::Gen2;
          else if (value == "analyzer") in.role = Role::Analyzer;
          else fail("instrument: bad role \"" + std::string(value) + "\"");
        } else {
          fail("instrument: unknown key \"" + std::string(key) + "\"");
        }
      }
      if (!haveType) fail("instrument: type= missing");
      // The default role depends on the type, so it is chosen only after all words are read.
      if (!haveRole) in.role = defaultRole(in.type);
      spec.instruments.push_back(std::move(in));
    } else if (head == "fault") {
      try {
        spec.faults.push_back(parseFault(rest));
      } catch (const std::invalid_argument& e) {
        // Re-thrown through fail so the parseFault message gains the item number.
        fail(e.what());
      }
    } else if (head == "dut" || head == "noise" || head == "floor" || head == "tolerance" || head == "latency") {
      // These items are not checked here; the whole trimmed line is kept for Bench::configure.
      spec.config.emplace_back(line);
    } else {
      fail("unknown item \"" + std::string(head) + "\"");
    }
  }
  return spec;
}

std::string_view demoBenchText() {
  return "# Demo bench: SCPI generator and SCPI analyzer over VXI-11, band-pass DUT.\n"
         "instrument TCPIP::sim-gen1::INSTR type=3 role=gen1\n"
         "instrument TCPIP::sim-ana::INSTR type=52 role=analyzer\n"
         "dut bandpass f0=1000 bw=100 il=2 order=3\n";
}

// Returns bench text for a value that is "demo", a file path or the text itself. A value with no
// newline, ';' or space is taken as a path even when no such file exists. So a missing "bench.txt"
// throws, while "instrument X type=3" is returned as text.
std::string resolveBenchText(std::string_view value) {
  std::string_view v = trim(value);
  if (v == "demo") return std::string(demoBenchText());
  // An existing file is read; a value with blanks or line separators is inline text.
  std::error_code ec;
  // The error_code overload reports failures through ec instead of throwing, so a path that cannot
  // be checked counts as not a regular file.
  bool isFile = std::filesystem::is_regular_file(std::filesystem::path(std::string(v)), ec);
  bool looksInline = v.find('\n') != std::string_view::npos || v.find(';') != std::string_view::npos ||
                     v.find(' ') != std::string_view::npos;
  if (isFile || !looksInline) {
    std::ifstream in{std::string(v)};
    if (!in) throw std::invalid_argument("bench file \"" + std::string(v) + "\" cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  return std::string(v);
}

void applyBenchDesc(const BenchDesc& spec, Bench& bench, Faults& faults) {
  // The bench and the fault set are replaced, not merged: both are emptied, then config items,
  // instruments and faults are applied in that order.
  bench.reset();
  faults.clearAll();
  for (const auto& line : spec.config) bench.configure(line);
  for (const auto& in : spec.instruments) bench.add(in.address, in.type, in.role);
  for (const auto& f : spec.faults) faults.set(f);
}

void loadBench(std::string_view text, Bench& bench, Faults& faults) {
  // Parsing finishes before applyBenchDesc runs, so a bad description throws without resetting the
  // existing bench.
  applyBenchDesc(parseBenchDesc(text), bench, faults);
}

}  // namespace sim
