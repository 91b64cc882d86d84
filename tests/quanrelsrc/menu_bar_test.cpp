// The menu bar: shared numbering of menus, items and separators, names,
// shortcuts, the dimmed Print item and the Settings menu's own callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbacks_stub.h"
#include "panel_expect.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;

// One bar entry in id order. Separators have no label and no name, so the entry check skips them.
// key is the lower-case shortcut letter, or 0 for none.
struct MenuRow {
  int id;
  const char* label;  // nullptr: separator
  const char* name;
  char key;
};

// Menus, items and separators share one run of ids from 2 to 26 with no gaps. The menus are 2, 11,
// 14 and 24, and the tests below single these out.
const std::vector<MenuRow> kMenu = {
    {2, "__File", "FILE", 0},          {3, "__Open", "OPEN", 'o'},
    {4, "__Save", "SAVE", 's'},        {5, "Save__As...", "SAVEAS", 'a'},
    {6, nullptr, nullptr, 0},          {7, "__Default Size", "DEF", 0},
    {8, "__Print", "PRINT", 'p'},      {9, nullptr, nullptr, 0},
    {10, "Quit", "QUIT", 0},           {11, "__Settings", "SET", 0},
    {12, "__Devices", "DEV", 0},       {13, "__Sweep", "SWP", 0},
    {14, "__Results", "RES", 0},       {15, "Graph to __Clipboard", "CLPBRD", 0},
    {16, nullptr, nullptr, 0},         {17, "__Print Graph", "PRTGRF", 0},
    {18, "Print __Data", "PRTDAT", 0}, {19, nullptr, nullptr, 0},
    {20, "__Load Data", "LOADAT", 0},  {21, "__Save Data", "SAVDAT", 0},
    {22, nullptr, nullptr, 0},         {23, "Save Normalization", "SAVNRM", 0},
    {24, "__Help", "HLP", 0},          {25, "Contents", "HELP", 0},
    {26, "About", "ABOUT", 0},
};

// Builds the run panel at top level (parent 0) and puts the bar on it. An ASSERT failing in SetUp
// stops the test before its body runs.
class MenuBar : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel = BuildR(0);
    ASSERT_GT(panel, 0);
    bar = BuildM(panel);
    ASSERT_GT(bar, 0);
  }
  // Id 0 addresses the bar itself, as the constant-name check of "M" shows. The -12345 start value
  // stays in place if the read fails, so a failed read also fails the caller's comparison.
  int menuInt(int id, int attr) {
    int v = -12345;
    EXPECT_GE(GetMenuBarAttribute(bar, id, attr, &v), 0) << id;
    return v;
  }
  std::string menuStr(int id, int attr) {
    std::string v;
    EXPECT_GE(GetMenuBarAttribute(bar, id, attr, &v), 0) << id;
    return v;
  }
  int panel = 0;
  int bar = 0;
};

// Shortcut and dimming are checked only for items, never for the four menus. A shortcut is
// VAL_MENUKEY_MODIFIER ORed with the key letter, for example modifier | 's' for Save, or 0 when
// the row has no key. Only Print (8) starts dimmed. Id 27 must fail to read, so the bar has
// nothing after About.
TEST_F(MenuBar, EntriesNamesAndShortcuts) {
  EXPECT_EQ(menuStr(0, ATTR_CONSTANT_NAME), "M");
  for (const MenuRow& m : kMenu) {
    if (!m.label) continue;
    SCOPED_TRACE(m.name);
    EXPECT_EQ(menuStr(m.id, ATTR_ITEM_NAME), m.label);
    EXPECT_EQ(menuStr(m.id, ATTR_CONSTANT_NAME), m.name);
    const bool isMenu = m.id == 2 || m.id == 11 || m.id == 14 || m.id == 24;
    if (!isMenu) {
      EXPECT_EQ(menuInt(m.id, ATTR_SHORTCUT), m.key ? (VAL_MENUKEY_MODIFIER | m.key) : 0);
      EXPECT_EQ(menuInt(m.id, ATTR_DIMMED), m.id == 8 ? 1 : 0);
    }
  }
  int kind = 0;
  EXPECT_LT(GetMenuBarAttribute(bar, 27, ATTR_DIMMED, &kind), 0) << "no entry after About";
}

// The exported id variables must hold the same numbers as kMenu, separators included.
TEST_F(MenuBar, IdVariables) {
  const std::pair<int*, int> ids[] = {
      {&M_FILE, 2},  {&M_FILE_OPEN, 3}, {&M_FILE_SAVE, 4}, {&M_FILE_SAVEAS, 5},
      {&M_FILE_SEPARATOR, 6}, {&M_FILE_DEF, 7}, {&M_FILE_PRINT, 8},
      {&M_FILE_SEPARATOR_2, 9}, {&M_FILE_QUIT, 10}, {&M_SET, 11}, {&M_SET_DEV, 12},
      {&M_SET_SWP, 13}, {&M_RES, 14}, {&M_RES_CLPBRD, 15}, {&M_RES_SEPARATOR_4, 16},
      {&M_RES_PRTGRF, 17}, {&M_RES_PRTDAT, 18}, {&M_RES_SEPARATOR_5, 19},
      {&M_RES_LOADAT, 20}, {&M_RES_SAVDAT, 21}, {&M_RES_SEPARATOR_3, 22},
      {&M_RES_SAVNRM, 23}, {&M_HLP, 24}, {&M_HLP_HELP, 25}, {&M_HLP_ABOUT, 26}};
  for (auto [var, id] : ids) EXPECT_EQ(*var, id);
}

// Expects exactly two calls, read only after the pending events are processed. Default Size gives
// (bar, 7, panel). Dimmed Print is refused and adds nothing. Opening Settings gives a call with
// 11, while opening File gives none.
TEST_F(MenuBar, ItemsReachTheMenuCallback) {
  ASSERT_GE(DisplayPanel(panel), 0);
  stub::calls.clear();
  EXPECT_TRUE(tqui::test::ChooseMenuItem(bar, 7));
  EXPECT_FALSE(tqui::test::ChooseMenuItem(bar, 8)) << "Print stays dimmed";
  EXPECT_TRUE(tqui::test::OpenMenu(bar, 11));  // Settings has a callback of its own
  EXPECT_TRUE(tqui::test::OpenMenu(bar, 2));   // File has none
  ProcessSystemEvents();
  ASSERT_EQ(stub::calls.size(), 2u);
  EXPECT_EQ(stub::calls[0].cb, "cbMen");
  EXPECT_EQ(stub::calls[0].a, bar);
  EXPECT_EQ(stub::calls[0].b, 7);
  EXPECT_EQ(stub::calls[0].c, panel);
  EXPECT_EQ(stub::calls[1].b, 11);
  HidePanel(panel);
}

// The upper-case letters are sent with the third argument true. P reaches the dimmed Print, so
// only Open, Save and Save As (3, 4, 5) reach the callback, in that order.
TEST_F(MenuBar, ShortcutsReachTheItems) {
  ASSERT_GE(DisplayPanel(panel), 0);
  stub::calls.clear();
  for (char k : {'O', 'S', 'A', 'P'}) tqui::test::PressKey(panel, k, true);
  ProcessSystemEvents();
  std::vector<int> got;
  for (const auto& c : stub::calls) got.push_back(c.b);
  EXPECT_EQ(got, (std::vector<int>{3, 4, 5}));
  HidePanel(panel);
}

}  // namespace
