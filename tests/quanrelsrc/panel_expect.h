// Checks of built panels against tables written in the tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui.h"

namespace pt {

inline constexpr int kFont = -1;  // height or width that follows from the font

// One row of a panel's control table.
struct Ctl {
  int id;
  const char* name;  // constant name without the panel prefix
  int kind;          // CTRL_*
  const char* label; // label, or the text of a text message
  int top, left, height, width;
  int z;             // z-order position, -1 not checked
  bool hot;          // carries the panel's callback
};

struct LabelAt {
  int id;
  int top, left;
  int width = kFont;   // not checked when kFont
  int height = kFont;
};

struct Num {
  int id;
  int type;            // VAL_INTEGER / VAL_DOUBLE
  double min, max, inc;
  int prec;            // -1: not checked
  double def;
};

struct Ring {
  int id;
  int type;
  std::vector<std::pair<std::string, double>> items;
  int defItem;
};

struct Switch {
  int id;
  double onVal;
  const char* onText;
  double offVal;
  const char* offText;
  int defItem;
};

struct Attr {
  int id;
  int attr;
  int value;
};

// Panel-level expectations.
struct PanelRow {
  const char* name;
  const char* title;
  int top, left, height, width;
  int bg;
  int sizable;
  int titleBar;
};

void expectPanel(int panel, const PanelRow& row);
// All controls of the table, and no control after the last one.
void expectControls(int panel, CtrlCallbackPtr cb, const std::vector<Ctl>& rows);
void expectLabels(int panel, const std::vector<LabelAt>& rows);
void expectNumerics(int panel, const std::vector<Num>& rows);
void expectRings(int panel, const std::vector<Ring>& rows);
void expectSwitches(int panel, const std::vector<Switch>& rows);
void expectAttrs(int panel, const std::vector<Attr>& rows);
// Z-order positions 0 .. n-1, each used once.
void expectZOrderComplete(int panel, int firstId, int lastId);

int intAttr(int panel, int ctrl, int attr);
double dblAttr(int panel, int ctrl, int attr);
std::string strAttr(int panel, int ctrl, int attr);
int panelInt(int panel, int attr);
std::string panelStr(int panel, int attr);

// The ui layer in test mode with adjustment 0, set up once per process.
class UiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
};

}  // namespace pt
