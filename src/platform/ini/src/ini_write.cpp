// Building INI content and writing it in the dialect's exact text form.
#include <cstdio>

#include "ini/atomic_file.h"
#include "ini/ini.h"

namespace tq::ini {

// Finds the section and key by sameName, or appends them with trimmed names. The returned
// reference points into vectors that a later slot call may grow, so it is used at once.
Item& Ini::slot(std::string_view section, std::string_view key) {
  Section* sec = nullptr;
  for (auto& s : sections_)
    if (sameName(s.name, section)) {
      sec = &s;
      break;
    }
  if (!sec) {
    sections_.push_back(Section{std::string(trim(section)), {}});
    sec = &sections_.back();
  }
  for (auto& it : sec->items)
    if (sameName(it.key, key)) return it;
  sec->items.push_back(Item{std::string(trim(key)), {}, false});
  return sec->items.back();
}

void Ini::putInt(std::string_view section, std::string_view key, long value) {
  Item& it = slot(section, key);
  it.value = formatInt(value);
  it.quoted = false;
}

void Ini::putDouble(std::string_view section, std::string_view key, double value) {
  Item& it = slot(section, key);
  it.value = formatDouble(value);
  it.quoted = false;
}

void Ini::putString(std::string_view section, std::string_view key, std::string_view text) {
  Item& it = slot(section, key);
  // The text is stored escaped, so toText writes it between quotes unchanged.
  it.value = escapeText(text);
  it.quoted = true;
}

std::string Ini::toText() const {
  std::string out;
  for (const auto& sec : sections_) {
    out += '[';
    out += sec.name;
    out += "]\r\n";
    for (const auto& it : sec.items) {
      // Long quoted values are written as numbered items that parse joins again. For example, a
      // value 2.5 times kChunk long gives Line0001, Line0002 and a shorter Line0003.
      if (it.quoted && it.value.size() > kChunk) {
        // "%s%s%04d": key, " Line", number from 0001; a chunk may split an escape.
        int number = 1;
        for (std::size_t at = 0; at < it.value.size(); at += kChunk, ++number) {
          char num[16];
          std::snprintf(num, sizeof num, "%04d", number);
          out += it.key;
          out += " Line";
          out += num;
          out += " = \"";
          // append stops at the value's end, so the last chunk simply comes out shorter.
          out.append(it.value, at, kChunk);
          out += "\"\r\n";
        }
        continue;
      }
      out += it.key;
      out += " = ";
      if (it.quoted) out += '"';
      out += it.value;
      if (it.quoted) out += '"';
      out += "\r\n";
    }
    // Each section ends with an empty CR LF line; names and values are written as stored, without
    // further checks.
    out += "\r\n";
  }
  return out;
}

int Ini::writeToFile(const std::string& path) const {
  // The result is ReplaceFile's own status code.
  return ReplaceFile(path, toText());
}

}  // namespace tq::ini
