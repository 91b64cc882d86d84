// Record of the calls the stub callbacks received.
#pragma once

#include <string>
#include <vector>

namespace stub {
struct Call {
  std::string cb;
  int a;  // panel (menu: bar)
  int b;  // control (menu: item)
  int c;  // event (menu: panel)
};
using CallLog = std::vector<Call>;
extern CallLog calls;
}  // namespace stub
