/*
 * Finds the running executable by reading the /proc/self/exe link and the working directory
 * through getcwd, each into a 4096-byte buffer, and returns an empty string whenever the call
 * fails.
 */
#include "sys/paths.h"

#include <unistd.h>

#include <system_error>
#include <vector>

namespace tq {

std::string exePath() {
  std::vector<char> buf(4096);
  // One byte is left over because readlink does not add a terminating NUL; the length n is used
  // instead.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string exeDir() {
  const std::string path = exePath();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // An executable in the root directory gives "/" rather than an empty string.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string currentDir() {
  std::vector<char> buf(4096);
  if (!::getcwd(buf.data(), buf.size())) return {};
  return std::string(buf.data());
}

bool setCurrentDir(const std::string& dir) { return !dir.empty() && ::chdir(dir.c_str()) == 0; }

}  // namespace tq
