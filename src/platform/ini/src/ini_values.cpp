// Value rules of the INI dialect: numbers written in the C locale's form and
// read by the dialect's own grammar, text escaping and unescaping.
#include <charconv>
#include <cmath>
#include <limits>

#include "ini/ini.h"
#include "sys/numtext.h"

namespace tq::ini {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool sameName(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string formatInt(long v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string formatDouble(double v) {
  std::string out;
  tq::appendGeneral(out, v, 16);
  return out;
}

std::string escapeText(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string unescapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;  // a lone backslash at the end stays as it is
      continue;
    }
    char n = s[++i];
    switch (n) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (i + 2 < s.size() && hexVal(s[i + 1]) >= 0 && hexVal(s[i + 2]) >= 0) {
          out += static_cast<char>(hexVal(s[i + 1]) * 16 + hexVal(s[i + 2]));
          i += 2;
        } else {
          out += 'x';
        }
        break;
      default: out += n; break;
    }
  }
  return out;
}

bool parseInt(std::string_view v, int& out) {
  std::size_t i = 0, n = v.size();
  while (i < n && isBlank(v[i])) ++i;
  bool neg = false;
  if (i < n && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
  const std::size_t digits = i;
  long long acc = 0;
  while (i < n && isDigit(v[i])) {
    acc = acc * 10 + (v[i] - '0');
    if (acc > 2147483648LL) return false;
    ++i;
  }
  if (i == digits) return false;
  while (i < n && isBlank(v[i])) ++i;
  if (i != n) return false;
  if (neg) acc = -acc;
  if (acc > std::numeric_limits<int>::max() || acc < std::numeric_limits<int>::min()) return false;
  out = static_cast<int>(acc);
  return true;
}

bool parseDouble(std::string_view v, double& out) {
  if (sameName(v, "inf") || sameName(v, "+inf")) {
    out = std::numeric_limits<double>::infinity();
    return true;
  }
  if (sameName(v, "-inf")) {
    out = -std::numeric_limits<double>::infinity();
    return true;
  }
  // Longest leading part of the form [sign] digits [. digits] [e [sign] digits],
  // where either the integer or the fraction digits may be absent (not both).
  std::size_t i = 0, n = v.size();
  if (i < n && (v[i] == '+' || v[i] == '-')) ++i;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < n && isDigit(v[i])) ++i, ++intDigits;
  std::size_t end = intDigits ? i : 0;
  if (i < n && v[i] == '.') {
    ++i;
    while (i < n && isDigit(v[i])) ++i, ++fracDigits;
    if (intDigits || fracDigits) end = i;
  }
  if (intDigits || fracDigits) {
    if (i < n && (v[i] == 'e' || v[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < n && (v[j] == '+' || v[j] == '-')) ++j;
      std::size_t expDigits = 0;
      while (j < n && isDigit(v[j])) ++j, ++expDigits;
      if (expDigits) end = j;
    }
    // The prefix is a plain decimal number; the shared parser reads it as strtod
    // would in the C locale, so a decimal comma locale cannot change what a file means.
    tq::scanDouble(v.data(), v.data() + end, out);
  } else {
    out = 0;
    end = 0;
  }
  return end == n && n > 0;
}

}  // namespace tq::ini
