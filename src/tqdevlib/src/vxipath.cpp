// Where the VXIplug&play framework lives on this system.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tqdevlib/drvlib.h"

namespace {

// Read first; a variable that is set but empty counts as unset, so the standard folder is tried
// next.
constexpr const char* kVxiPathEnv = "VXIPNPPATH";
constexpr const char* kVxiStdDir = "/opt/vxipnp/linux";

bool isDir(const char* p) {
  struct stat st {};
  return ::stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

void copyCut(char* dst, const char* src) {
  // At most kVxiPathSize - 1 characters are copied, so the terminator always fits; a longer path
  // is cut, not refused.
  const std::size_t n = std::min(std::strlen(src), static_cast<std::size_t>(kVxiPathSize - 1));
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

// Returns 0 with the environment value or the existing standard folder in path, else -1 with path
// left empty.
int tqVXI_Path(char path[kVxiPathSize]) {
  if (path == nullptr) return -1;
  path[0] = '\0';
  const char* env = std::getenv(kVxiPathEnv);
  if (env != nullptr && *env != '\0') {
    copyCut(path, env);
    return 0;
  }
  if (isDir(kVxiStdDir)) {
    copyCut(path, kVxiStdDir);
    return 0;
  }
  return -1;
}
