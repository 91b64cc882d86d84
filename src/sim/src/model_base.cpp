// Program-unit splitting, SCPI header paths and the session-level commands shared
// by every instrument model.
#include "sim/model_base.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "sim/models.h"

namespace sim {
namespace {

// The unsigned char cast keeps std::isspace defined for bytes above 127.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Splits at ';' outside single or double quotes.
std::vector<std::string_view> splitUnits(std::string_view line) {
  // Always returns at least one part, and an empty unit after a trailing ';' is kept: "A;B;" gives
  // "A", "B", "". A quote of the other kind inside quotes does not end them, and an unclosed quote
  // runs to the end of the line.
  std::vector<std::string_view> parts;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      parts.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(line.substr(start));
  return parts;
}

// The header is the text up to the first whitespace, with leading colons removed and uppercased.
// The arguments are the trimmed rest and keep their case. raw keeps the leading colon so command()
// can tell absolute headers apart. Example: ":sour:freq 1 GHz" gives head "SOUR:FREQ", args "1
// GHz".
Unit makeUnit(std::string_view text) {
  Unit u;
  text = trim(text);
  u.raw = std::string(text);
  std::size_t sp = 0;
  while (sp < text.size() && !std::isspace(static_cast<unsigned char>(text[sp]))) ++sp;
  std::string_view head = text.substr(0, sp);
  while (!head.empty() && head.front() == ':') head.remove_prefix(1);
  u.head = upper(head);
  u.args = std::string(trim(text.substr(sp)));
  u.query = !u.head.empty() && u.head.back() == '?';
  return u;
}

}  // namespace

// Unlike a strict parse, trailing text is allowed. Only a GHZ, MHZ or KHZ prefix of it scales the
// value, in any case, and any other suffix is ignored: "1.5 ghz" gives 1.5e9 and "10 dBm" gives
// 10. out is untouched on failure.
bool parseNumber(std::string_view text, double& out) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return false;
  std::string rest = upper(trim(std::string_view(p, static_cast<std::size_t>(text.data() + text.size() - p))));
  if (rest.rfind("GHZ", 0) == 0) v *= 1e9;
  else if (rest.rfind("MHZ", 0) == 0) v *= 1e6;
  else if (rest.rfind("KHZ", 0) == 0) v *= 1e3;
  out = v;
  return true;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  // to_chars fails only when the text does not fit in buf, and then "0" is returned.
  if (ec != std::errc()) return "0";
  return std::string(buf, p);
}

ModelBase::ModelBase(Bench& bench, int type, Role role, std::string address)
    : bench_(bench), type_(type), role_(role), address_(std::move(address)) {}

// Bits are ORed in and stay set until clearStatus().
void ModelBase::setStatusBits(std::uint8_t bits) {
  std::lock_guard<std::mutex> lock(mu_);
  stb_ = static_cast<std::uint8_t>(stb_ | bits);
}

void ModelBase::clearStatus() {
  std::lock_guard<std::mutex> lock(mu_);
  stb_ = 0;
}

std::vector<std::string> ModelBase::unknownCommands() const {
  std::lock_guard<std::mutex> lock(mu_);
  return unknown_;
}

std::string ModelBase::identity() const {
  // The serial field is the first 40 characters of the address.
  std::string serial = address_.substr(0, 40);
  return "TQSIM," + typeName(type_) + "," + serial + ",1.00";
}

// Each unit is tried as a common command, then by the model, then relative to the previous unit's
// header path. The answers to all queries on the line go out as one reply joined by ';'. An
// unknown unit is recorded with error -113, and the rest of the line still runs.
void ModelBase::command(std::string_view cmd) {
  if (const int us = bench_.latencyUs(); us > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(us));
  {
    // A new command line ends any answer that was not read (query interrupted).
    std::lock_guard<std::mutex> lock(mu_);
    replies_.clear();
  }
  std::vector<std::string> out;
  std::string path;  // SCPI header path of the previous unit
  for (std::string_view part : splitUnits(cmd)) {
    Unit u = makeUnit(part);
    if (u.raw.empty()) continue;
    if (common(u, out)) continue;
    // A header with a leading colon is absolute and is never retried relative to the path.
    const bool absolute = !u.raw.empty() && u.raw.front() == ':';
    bool taken = unit(u, out);
    // Example: in "SOUR:FREQ 1e9;LEV -10" the second unit is tried as "LEV" and then as
    // "SOUR:LEV".
    if (!taken && !absolute && !path.empty()) {
      Unit rel = u;
      rel.head = path + u.head;
      taken = unit(rel, out);
      if (taken) u = rel;
    }
    if (!taken) {
      std::lock_guard<std::mutex> lock(mu_);
      unknown_.push_back(u.raw);
      lastError_ = -113;
      continue;
    }
    // The path comes from the header that was actually accepted, including a relative one. A
    // header without a colon resets it.
    if (const auto colon = u.head.rfind(':'); colon != std::string::npos)
      path = u.head.substr(0, colon + 1);
    else
      path.clear();
  }
  if (!out.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i) joined += ';';
      joined += out[i];
    }
    reply(std::move(joined));
  }
}

// Legacy meters (types 67 to 69) take only "ZV", their own write command and GTL here. "TER" is
// accepted only as "TER E" on types 30 and 35. On other types "ZV", "W3" and "W4" return false, so
// the model may handle them.
bool ModelBase::common(const Unit& u, std::vector<std::string>& out) {
  const std::string& h = u.head;
  // The legacy power meters know no IEEE 488.2 commands: they identify on "ZV" and
  // take "W3" (KM68) or "W4" (KM67, KM69); "TER E" belongs to the compact receivers.
  const bool legacyMeter = type_ >= 67 && type_ <= 69;
  if (legacyMeter && (h == "ZV" || h == (type_ == 68 ? "W3" : "W4"))) {
    if (h == "ZV") out.push_back(identity());
    return true;
  }
  if (h == "TER") return (type_ == 30 || type_ == 35) && u.args == "E";
  if (legacyMeter || h == "ZV" || h == "W3" || h == "W4") {
    if (h == "&GTL" || h == "GTL") {
      goToLocal();
      return true;
    }
    return false;
  }
  if (h == "*IDN?") {
    out.push_back(identity());
  } else if (h == "*RST") {
    onReset();
  } else if (h == "*CLS") {
    clearStatus();
    lastError_ = 0;
  } else if (h == "*OPC?") {
    out.push_back("1");
  } else if (h == "*OPC" || h == "*WAI") {
  } else if (h == "*STB?") {
    out.push_back(std::to_string(statusByte()));
  } else if (h == "&GTL" || h == "GTL") {
    goToLocal();
  } else if (h == "SYST:ERR?") {
    // Only the last error is kept. Any non-zero code is reported with the -113 text, and the query
    // clears it.
    out.push_back(lastError_ ? "-113,\"Undefined header\"" : "0,\"No error\"");
    lastError_ = 0;
  } else {
    return false;
  }
  return true;
}

// Builds the prefix from the code range plus two digits: 5 gives "KG05" and 63 gives "KM63". Types
// 1, 2 and 59 are named explicitly.
std::string typeName(int type) {
  if (type == 1) return "KT1";
  if (type == 2 || type == 59) return "KT2";
  char buf[16];
  const char* prefix = type <= 28 ? "KG" : type <= 44 ? "KR" : type <= 62 ? "KA" : type <= 69 ? "KM" : "KX";
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, type);
  return buf;
}

}  // namespace sim
