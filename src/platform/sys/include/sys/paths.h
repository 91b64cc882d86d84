// Where the program runs from: the executable's directory and the current directory.
#pragma once

#include <string>

namespace tq {

// Directory of the running executable, without a trailing slash ("" when unknown).
std::string exeDir();
// Full path of the running executable ("" when unknown).
std::string exePath();
// Current working directory ("" when unknown).
std::string currentDir();
// Makes dir the current directory; true on success.
bool setCurrentDir(const std::string& dir);

}  // namespace tq
