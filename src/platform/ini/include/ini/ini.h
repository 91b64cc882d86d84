// The configuration file's INI dialect.
//
// Written form: sections in the order of their first item, each "[name]", its
// items as "key = value" and one empty line; every line ends in CR LF. Integers
// "%ld", doubles "%.16g", texts quoted with \" \\ \t \n \r and \xhh escapes;
// an escaped text longer than 80 characters becomes the items "key Line0001",
// "key Line0002", ... of 80 characters each.
//
// Read form: bytes, after a leading UTF-8 byte-order mark; a line ends at CR, LF or NUL (CR LF and LF CR are one end);
// only the first 255 characters of a line count; leading white space ignored;
// ";" starts a comment line; "[name]" with only white space after the last "]"
// opens a section; "key = value" with non-empty key and value is an item; the
// value loses one pair of surrounding double quotes; continuation runs
// ("key Line1", "key Line2", ...) are joined; names ignore letter case and
// surrounding white space; the first occurrence of a section or key counts.
// Escapes are resolved only when a value is taken as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::ini {

inline constexpr std::size_t kMaxLine = 255;   // characters of a line that count
inline constexpr std::size_t kChunk = 80;      // escaped characters per written item
// Largest file readFromFile reads. A configuration file takes a few kilobytes;
// a larger one is not one, and reading it would take memory and time out of
// all proportion (every line becomes an item).
inline constexpr std::size_t kMaxFile = std::size_t(1) << 20;

struct Item {
  std::string key;
  std::string value;    // read: quotes removed, escapes kept; put: escaped text
  bool quoted = false;  // put: written between double quotes
};

struct Section {
  std::string name;
  std::vector<Item> items;
};

// Results of the typed getters.
inline constexpr int kTaken = 0;        // value accepted and stored
inline constexpr int kMissing = 1;      // no such item; output unchanged
inline constexpr int kNotAccepted = 2;  // value refused (int: output unchanged;
                                        // double: output set to the leading number)

class Ini {
 public:
  // ---- building content to write ----
  void putInt(std::string_view section, std::string_view key, long value);
  void putDouble(std::string_view section, std::string_view key, double value);
  void putString(std::string_view section, std::string_view key, std::string_view text);
  std::string toText() const;
  // Through a temporary file in the same directory and a rename; 0 or -1.
  int writeToFile(const std::string& path) const;

  // ---- reading ----
  static Ini parse(std::string_view bytes);
  // 0 when read, -1 when the file cannot be opened or read, is not a regular
  // file or is larger than kMaxFile (content unchanged).
  int readFromFile(const std::string& path);

  bool sectionExists(std::string_view section) const;
  // Raw value of the first matching item (quotes removed, escapes unresolved).
  const std::string* rawValue(std::string_view section, std::string_view key) const;
  int getInt(std::string_view section, std::string_view key, int& out) const;
  int getDouble(std::string_view section, std::string_view key, double& out) const;
  int getString(std::string_view section, std::string_view key, std::string& out) const;

  const std::vector<Section>& sections() const { return sections_; }

 private:
  Item& slot(std::string_view section, std::string_view key);
  const Section* findSection(std::string_view name) const;

  std::vector<Section> sections_;
};

// ---- value rules, usable on their own ----
bool sameName(std::string_view a, std::string_view b);  // case and outer blanks ignored
std::string_view trim(std::string_view s);
std::string formatInt(long v);        // "%ld"
std::string formatDouble(double v);   // "%.16g", whatever the process locale
std::string escapeText(std::string_view text);
std::string unescapeText(std::string_view escaped);
// Integer: optional blanks, optional sign, digits, optional blanks, 32-bit range.
bool parseInt(std::string_view value, int& out);
// Double: "Inf"/"+Inf"/"-Inf" in any case, or a number filling the whole value
// (true). Otherwise out = the number formed by the longest leading part, 0 when
// none (false).
bool parseDouble(std::string_view value, double& out);

}  // namespace tq::ini
