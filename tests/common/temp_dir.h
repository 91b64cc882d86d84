// Scratch folders of the tests: under $TMPDIR, or /tmp when it is unset or empty.
#pragma once

#include <cstdlib>
#include <string>

namespace testtmp {

inline std::string root() {
  const char* d = std::getenv("TMPDIR");
  return d != nullptr && *d != '\0' ? std::string(d) : std::string("/tmp");
}

// A new folder named prefix and six random characters, made with mkdtemp; "" when
// it cannot be made.
inline std::string make(const std::string& prefix) {
  std::string path = root() + "/" + prefix + "XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) return {};
  return path;
}

}  // namespace testtmp
