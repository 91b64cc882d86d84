// Fuzz target: the INI reader, the typed getters, and the writer's round trip
// of every text that the reader produced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tq::ini::Ini ini = tq::ini::Ini::parse(bytes);
  std::vector<std::string> texts;
  for (const auto& sec : ini.sections()) {
    (void)ini.sectionExists(sec.name);
    for (const auto& it : sec.items) {
      int i = 0;
      double d = 0;
      std::string s;
      ini.getInt(sec.name, it.key, i);
      ini.getDouble(sec.name, it.key, d);
      ini.getString(sec.name, it.key, s);
      texts.push_back(std::move(s));
    }
  }
  // Any text, written under plain names, reads back unchanged.
  tq::ini::Ini out;
  for (std::size_t k = 0; k < texts.size(); ++k) out.putString("S", std::string(1, 'K').append(std::to_string(k)), texts[k]);
  const tq::ini::Ini back = tq::ini::Ini::parse(out.toText());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    std::string got;
    if (back.getString("S", std::string(1, 'K').append(std::to_string(k)), got) != tq::ini::kTaken || got != texts[k])
      std::abort();
  }
  return 0;
}
