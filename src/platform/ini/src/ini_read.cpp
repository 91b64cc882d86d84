// Reading the INI dialect: line splitting, sections, items, continuation runs,
// and the lookups by name.
#include <cstdlib>

#include "ini/atomic_file.h"
#include "ini/ini.h"

namespace tq::ini {
namespace {

// Line ends never reach this test, because forEachLine has already split them off.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// One logical line: handles CR, LF, NUL, CR LF and LF CR, and the 255-character cut.
void forEachLine(std::string_view bytes, auto&& fn) {
  std::size_t i = 0, n = bytes.size();
  while (i < n) {
    std::size_t start = i;
    while (i < n && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0') ++i;
    std::string_view line = bytes.substr(start, i - start);
    // Only the first kMaxLine characters are kept; i already stands at the line end, so the rest
    // of an over-long line is dropped rather than read as a new line.
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    fn(line);
    if (i < n) {
      char end = bytes[i++];
      // A CR LF or LF CR pair counts as one line end, so "a\r\nb" gives two lines, while "\r\r"
      // gives an empty line between them; a NUL always ends a line on its own.
      if (i < n && ((end == '\r' && bytes[i] == '\n') || (end == '\n' && bytes[i] == '\r'))) ++i;
    }
  }
}

// "Name Line<digits>" (case ignored): the number, or -1 when the key is no
// continuation item; base receives the key without the suffix.
long continuationNumber(std::string_view key, std::string_view& base) {
  std::size_t e = key.size(), d = e;
  while (d > 0 && key[d - 1] >= '0' && key[d - 1] <= '9') --d;
  // No trailing digits, or too few characters before them to hold " Line".
  if (d == e || d < 5) return -1;
  // sameName trims blanks, so it would also accept a tab before "Line"; the second test insists
  // the separator is a real space. Example: "Notes Line0002" gives base "Notes" and number 2.
  if (!sameName(key.substr(d - 5, 5), " line") || key[d - 5] != ' ') return -1;
  base = key.substr(0, d - 5);
  long number = 0;
  for (std::size_t k = d; k < e; ++k) {
    number = number * 10 + (key[k] - '0');
    // Clamping stops long digit runs from overflowing; callers only tell 1 from anything else.
    if (number > 1000000000L) number = 1000000000L;  // large numbers are just "not 1"
  }
  return number;
}

// A run starts at an item numbered 1 (" Line1" or " Line0001") and takes in each following
// continuation item numbered other than 1. The base names of those later items are not compared.
// Example: "Notes Line0001=ab", "Notes Line0002=cd", "X=1" become Notes=abcd and X=1.
void joinContinuations(Section& sec) {
  std::vector<Item> out;
  out.reserve(sec.items.size());
  std::size_t i = 0;
  while (i < sec.items.size()) {
    std::string_view base;
    if (continuationNumber(sec.items[i].key, base) != 1) {
      out.push_back(std::move(sec.items[i++]));
      continue;
    }
    Item joined{std::string(trim(base)), std::move(sec.items[i].value), false};
    ++i;
    std::string_view other;
    while (i < sec.items.size()) {
      long num = continuationNumber(sec.items[i].key, other);
      // A plain key, or another item numbered 1, ends the run.
      if (num < 0 || num == 1) break;
      joined.value += sec.items[i].value;
      ++i;
    }
    out.push_back(std::move(joined));
  }
  sec.items = std::move(out);
}

}  // namespace

Ini Ini::parse(std::string_view bytes) {
  Ini ini;
  // Editors may put a UTF-8 byte-order mark before the first section.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Zero means no section yet, so item lines before the first header are dropped at the check
  // further down.
  std::size_t cur = 0;  // 1 + index of the current section, 0 before the first
  forEachLine(bytes, [&](std::string_view raw) {
    std::size_t b = 0;
    while (b < raw.size() && isBlank(raw[b])) ++b;
    std::string_view line = raw.substr(b);
    if (line.empty() || line[0] == ';') return;
    if (line[0] == '[') {
      // Using the last ']' lets a section name contain ']'. A '[' line without any ']' falls
      // through and is tried as an item line.
      std::size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        // The whole line is skipped, so the items below it stay in the previous section.
        if (!trim(line.substr(close + 1)).empty()) return;  // text after "]": ignored
        std::string_view name = trim(line.substr(1, close - 1));
        if (name.empty()) return;
        ini.sections_.push_back(Section{std::string(name), {}});
        cur = ini.sections_.size();
        return;
      }
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !cur) return;
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // "k=" is dropped, but k="" survives this check and is stored as an empty value once its
    // quotes are stripped.
    if (key.empty() || value.empty()) return;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Duplicate keys are all kept in file order; rawValue returns the first.
    ini.sections_[cur - 1].items.push_back(Item{std::string(key), std::string(value), false});
  });
  // Joining runs after every line is read. Chunk values have already lost their quotes, so an
  // escape split between chunks is whole again.
  for (auto& sec : ini.sections_) joinContinuations(sec);
  return ini;
}

int Ini::readFromFile(const std::string& path) {
  std::string bytes;
  // On a failed read, -1 is returned and the object keeps its old content; on success it is
  // replaced wholesale.
  if (!ReadWholeFile(path, bytes, kMaxFile)) return -1;
  *this = parse(bytes);
  return 0;
}

const Section* Ini::findSection(std::string_view name) const {
  // The first match wins, ignoring case and outer blanks; a later section with the same name is
  // never found.
  for (const auto& s : sections_)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

bool Ini::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

const std::string* Ini::rawValue(std::string_view section, std::string_view key) const {
  const Section* sec = findSection(section);
  if (!sec) return nullptr;
  for (const auto& it : sec->items)
    if (sameName(it.key, key)) return &it.value;
  return nullptr;
}

int Ini::getInt(std::string_view section, std::string_view key, int& out) const {
  const std::string* v = rawValue(section, key);
  if (!v) return kMissing;
  // out is written only when parseInt accepts the text, so a caller's default survives
  // kNotAccepted.
  return parseInt(*v, out) ? kTaken : kNotAccepted;
}

int Ini::getDouble(std::string_view section, std::string_view key, double& out) const {
  const std::string* v = rawValue(section, key);
  if (!v) return kMissing;
  return parseDouble(*v, out) ? kTaken : kNotAccepted;
}

int Ini::getString(std::string_view section, std::string_view key, std::string& out) const {
  const std::string* v = rawValue(section, key);
  if (!v) return kMissing;
  // Escapes kept in the file, such as \n or \x1b, are turned back into their characters here.
  out = unescapeText(*v);
  return kTaken;
}

}  // namespace tq::ini
