// Where the build put libraries: $TQ_LIB_DIR when set, else the lib folder beside
// the bin folder of this test executable.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string testLibDir() {
  if (const char* d = std::getenv("TQ_LIB_DIR"); d != nullptr && *d != '\0') return d;
  char exe[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "lib";
  std::string p(exe, static_cast<std::size_t>(n));
  p = p.substr(0, p.rfind('/'));  // .../bin
  p = p.substr(0, p.rfind('/'));  // build dir
  return p + "/lib";
}
