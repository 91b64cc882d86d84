// Looks at the sweep-parameter and device panels the way an operator sees
// them: visible, dimmed, ring items, shown values.
#pragma once

#include <string>
#include <vector>

#include "app_fixture.h"

namespace apptest {

bool isVisible(int panel, int control);
bool isDimmed(int panel, int control);
bool panelShown(int panel);
std::vector<std::string> ringLabels(int panel, int control);
int intVal(int panel, int control);
double dblVal(int panel, int control);
std::string textVal(int panel, int control);
// Types a number into a numeric control and commits it with Enter.
bool typeNumber(int panel, int control, double value);
// Picks the ring item whose value is v (false when the ring has none).
bool chooseValue(int panel, int control, int v);

// The program started over the bench of app_fixture.h with generator 2 of
// type 22 at sim-gen2 unless tweak says otherwise.
class PanelTest : public AppTest {
 protected:
  void startWith(const std::function<void()>& tweak = {}, StartOpt opt = {});
};

}  // namespace apptest
