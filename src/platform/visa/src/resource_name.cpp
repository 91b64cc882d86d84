/*
 * Parses VISA resource strings into a Resource. The first field, matched without regard to case,
 * selects GPIB, ASRL, TCPIP or TQIB. The remaining fields are checked for count, range and
 * characters, and a canonical name with upper-case keywords and filled-in defaults is built.
 * Everything goes into a local Resource that is moved into out only on success, so out is left
 * untouched on any error. interfaceType maps the parsed kind to its VISA interface constant.
 */
#include "visa/resource_name.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace visa {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Splits at "::"; an empty field (":::" or a trailing "::") is kept as empty.
std::vector<std::string_view> splitFields(std::string_view s) {
  // "GPIB0::5::INSTR" gives three fields, and "GPIB0::" gives "GPIB0" and an empty field. The
  // result always holds at least one field.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = s.find("::", start);
    if (pos == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, pos - start));
    start = pos + 2;
  }
}

// A decimal number of at most 5 digits, within [lo, hi].
bool number(std::string_view s, unsigned lo, unsigned hi, unsigned& value) {
  // Five digits keep v at 99999 or below, so it cannot overflow. Signs and spaces are refused, and
  // leading zeros are accepted: "007" gives 7.
  if (s.empty() || s.size() > 5) return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v < lo || v > hi) return false;
  value = v;
  return true;
}

// "GPIB", "GPIB0", "GPIB12": the keyword and an optional board number.
bool keywordBoard(std::string_view field, std::string_view keyword, unsigned& board) {
  // "gpib3" gives board 3. "GPIBX" and "GPIB1000" are refused, because the rest must be a number
  // from 0 to 999.
  if (field.size() < keyword.size() || upper(field.substr(0, keyword.size())) != keyword)
    return false;
  const std::string_view rest = field.substr(keyword.size());
  board = 0;
  return rest.empty() || number(rest, 0, 999, board);
}

bool hostName(std::string_view s) {
  // Only the length and the character set are checked here. Nothing is resolved.
  if (s.empty() || s.size() > 200) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
}

bool deviceName(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ',' || c == '_' || c == '.' ||
           c == '[' || c == ']';
  });
}

bool isClass(std::string_view s, std::string_view cls) { return upper(s) == cls; }

}  // namespace

ViUInt16 Resource::interfaceType() const {
  switch (kind) {
    case RsrcKind::gpib: return VI_INTF_GPIB;
    case RsrcKind::asrl: return VI_INTF_ASRL;
    case RsrcKind::tcpipInstr:
    case RsrcKind::tcpipSocket:
    case RsrcKind::tqib: return VI_INTF_TCPIP;
  }
  // Reached only when kind holds a value the switch does not list.
  return 0;
}

ViStatus parseResource(const char* name, Resource& out) {
  if (!name) return VI_ERROR_INV_RSRC_NAME;
  // strnlen stops at one past the limit, so an over-long name is caught without scanning the whole
  // string.
  const std::size_t len = ::strnlen(name, kMaxRsrcName + 1);
  if (len == 0 || len > kMaxRsrcName) return VI_ERROR_INV_RSRC_NAME;
  std::vector<std::string_view> f = splitFields(std::string_view(name, len));
  Resource r;

  unsigned board = 0;
  // GPIB[board]::primary[::secondary][::INSTR] is matched first.
  if (keywordBoard(f[0], "GPIB", board)) {
    // GPIB[board]::primary[::secondary][::INSTR]
    if (f.size() > 2 && isClass(f.back(), "INSTR")) f.pop_back();
    if (f.size() < 2 || f.size() > 3) return VI_ERROR_INV_RSRC_NAME;
    unsigned pad = 0, sad = 0;
    if (!number(f[1], 0, 30, pad)) return VI_ERROR_INV_RSRC_NAME;
    r.primary = static_cast<int>(pad);
    if (f.size() == 3) {
      if (!number(f[2], 0, 30, sad)) return VI_ERROR_INV_RSRC_NAME;
      r.secondary = static_cast<int>(sad);
    }
    r.kind = RsrcKind::gpib;
    r.board = board;
    // The secondary field appears only when r.secondary is non-negative, so "gpib::5::3" becomes
    // "GPIB0::5::3::INSTR".
    r.canonical = "GPIB" + std::to_string(board) + "::" + std::to_string(pad) +
                  (r.secondary >= 0 ? "::" + std::to_string(sad) : std::string()) + "::INSTR";
  } else if (f[0].size() > 4 && upper(f[0].substr(0, 4)) == "ASRL") {
    // ASRLn[::INSTR]
    if (f.size() == 2 && isClass(f[1], "INSTR")) f.pop_back();
    // Requiring more than four characters before this point guarantees digits after "ASRL". The
    // range check refuses "ASRL0", and "asrl2::instr" becomes "ASRL2::INSTR".
    if (f.size() != 1) return VI_ERROR_INV_RSRC_NAME;
    if (!number(f[0].substr(4), 1, 256, board)) return VI_ERROR_INV_RSRC_NAME;
    r.kind = RsrcKind::asrl;
    r.board = board;
    r.canonical = "ASRL" + std::to_string(board) + "::INSTR";
  } else if (keywordBoard(f[0], "TCPIP", board)) {
    r.board = board;
    // A socket resource needs exactly four fields, with SOCKET last.
    if (f.size() == 4 && isClass(f[3], "SOCKET")) {
      unsigned port = 0;
      if (!hostName(f[1]) || !number(f[2], 1, 65535, port)) return VI_ERROR_INV_RSRC_NAME;
      r.kind = RsrcKind::tcpipSocket;
      r.host = std::string(f[1]);
      r.port = port;
      r.canonical = "TCPIP" + std::to_string(board) + "::" + r.host + "::" +
                    std::to_string(port) + "::SOCKET";
    } else {
      if (f.size() > 2 && isClass(f.back(), "INSTR")) f.pop_back();
      if (f.size() < 2 || f.size() > 3 || !hostName(f[1])) return VI_ERROR_INV_RSRC_NAME;
      if (f.size() == 3 && !deviceName(f[2])) return VI_ERROR_INV_RSRC_NAME;
      r.kind = RsrcKind::tcpipInstr;
      r.host = std::string(f[1]);
      r.deviceName = f.size() == 3 ? std::string(f[2]) : std::string("inst0");
      r.canonical =
          "TCPIP" + std::to_string(board) + "::" + r.host + "::" + r.deviceName + "::INSTR";
    }
  } else if (keywordBoard(f[0], "TQIB", board)) {
    if (f.size() == 3 && isClass(f[2], "INSTR")) f.pop_back();
    // TQIB takes only a host, optionally followed by INSTR.
    if (f.size() != 2 || !hostName(f[1])) return VI_ERROR_INV_RSRC_NAME;
    r.kind = RsrcKind::tqib;
    r.board = board;
    r.host = std::string(f[1]);
    r.canonical = "TQIB" + std::to_string(board) + "::" + r.host + "::INSTR";
  } else {
    return VI_ERROR_INV_RSRC_NAME;
  }
  out = std::move(r);
  return VI_SUCCESS;
}

}  // namespace visa
