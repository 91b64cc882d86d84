/*
 * Reads what an operator sees on a panel through the UI library's attribute and value getters, and
 * drives controls through the test hooks for typing and choosing. Each getter starts from a
 * sentinel, so a call that writes nothing yields false, -12345 or an empty text.
 */
#include "devpanel_helpers.h"

#include <cstdio>

#include "ui/testing.h"
#include "ui/ui.h"

namespace apptest {

bool isVisible(int panel, int control) {
  int v = -1;
  GetCtrlAttribute(panel, control, ATTR_VISIBLE, &v);
  return v == 1;
}

bool isDimmed(int panel, int control) {
  int v = -1;
  GetCtrlAttribute(panel, control, ATTR_DIMMED, &v);
  return v == 1;
}

bool panelShown(int panel) {
  int v = -1;
  GetPanelAttribute(panel, ATTR_VISIBLE, &v);
  return v == 1;
}

std::vector<std::string> ringLabels(int panel, int control) {
  int n = 0;
  GetNumListItems(panel, control, &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s;
    GetLabelFromIndex(panel, control, i, &s);
    out.push_back(s);
  }
  return out;
}

int intVal(int panel, int control) {
  int v = -12345;
  GetCtrlVal(panel, control, &v);
  return v;
}

double dblVal(int panel, int control) {
  double v = -12345;
  GetCtrlVal(panel, control, &v);
  return v;
}

std::string textVal(int panel, int control) {
  std::string s;
  GetCtrlVal(panel, control, &s);
  return s;
}

bool typeNumber(int panel, int control, double value) {
  char buf[64];
  // %g keeps six significant digits, so 1e-6 is typed as "1e-06" and 123.4567 as "123.457".
  std::snprintf(buf, sizeof buf, "%g", value);
  return tqui::test::TypeText(panel, control, buf);
}

bool chooseValue(int panel, int control, int v) {
  int idx = -1;
  // A negative return of the lookup and a negative index both count as no such value, so
  // ChooseItem only gets an index that was found.
  if (GetIndexFromValue(panel, control, &idx, v) < 0 || idx < 0) return false;
  return tqui::test::ChooseItem(panel, control, idx);
}

void PanelTest::startWith(const std::function<void()>& tweak, StartOpt opt) {
  // The defaults are set first and tweak runs after them, so a case can override generator 2's
  // type or range before start.
  writeCfg([&] {
    g2.Typ = 22;
    g2.FMin = 100;
    g2.FMax = 200;
    if (tweak) tweak();
  });
  start(opt);
}

}  // namespace apptest
