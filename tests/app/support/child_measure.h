// What a death-test child measures of its own process (memory figures of
// /proc/self/status and their peak), and a line of text it tells its parent
// to show (the child runs the test from its start, with a working directory
// of its own).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace apptest {

// A value of /proc/self/status in kB ("VmHWM:", "VmSize:"); -1 when missing.
inline long statusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string k(key);
  while (std::getline(f, line))
    if (line.rfind(k, 0) == 0) return std::strtol(line.c_str() + k.size(), nullptr, 10);
  return -1;
}

// Starts the peak (VmHWM) again from the memory in use now.
inline bool resetPeak() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
  f.flush();
  return f.good();
}

inline bool canResetPeak() { return resetPeak() && statusKb("VmHWM:") > 0; }

inline std::string toldPath(pid_t parent) {
  return ::testing::TempDir() + "quanrel-told-" + std::to_string(parent) + ".txt";
}
// In the child: the text for the parent.
inline void tell(const std::string& text) {
  std::ofstream f(toldPath(::getppid()));
  f << text;
}
// In the parent: what the child told, then forgotten; "" when it told nothing.
inline std::string told() {
  const std::string path = toldPath(::getpid());
  std::stringstream ss;
  {
    std::ifstream f(path);
    ss << f.rdbuf();
  }
  std::remove(path.c_str());
  return ss.str();
}

}  // namespace apptest
