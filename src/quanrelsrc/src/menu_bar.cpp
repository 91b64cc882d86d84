// The menu bar M of the run panel: File, Settings, Results, Help. Menus,
// items and separators share one numbering in creation order.
#include "ctrl_table.h"
#include "quanrel/callbacks.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"

namespace qsrc {
namespace {

// A Menu row opens a new menu; the Item and Separator rows after it go into that menu.
enum class Entry { Menu, Item, Separator };

struct MenuRow {
  int* id;
  Entry entry;
  const char* label;
  const char* name;   // constant name without bar and menu prefixes
  char key;           // Ctrl+key shortcut, 0 for none
  bool dimmed;
  bool menuCallback;  // the menu itself calls cbMen when opened
};

// Only Print is dimmed, and only Settings has menuCallback. Separators have no label or name, so
// they get no constant name.
constexpr MenuRow kMenuRows[] = {
    {&M_FILE, Entry::Menu, "__File", "FILE", 0, false, false},
    {&M_FILE_OPEN, Entry::Item, "__Open", "OPEN", 'o', false, false},
    {&M_FILE_SAVE, Entry::Item, "__Save", "SAVE", 's', false, false},
    {&M_FILE_SAVEAS, Entry::Item, "Save__As...", "SAVEAS", 'a', false, false},
    {&M_FILE_SEPARATOR, Entry::Separator, nullptr, nullptr, 0, false, false},
    {&M_FILE_DEF, Entry::Item, "__Default Size", "DEF", 0, false, false},
    {&M_FILE_PRINT, Entry::Item, "__Print", "PRINT", 'p', true, false},
    {&M_FILE_SEPARATOR_2, Entry::Separator, nullptr, nullptr, 0, false, false},
    {&M_FILE_QUIT, Entry::Item, "Quit", "QUIT", 0, false, false},
    {&M_SET, Entry::Menu, "__Settings", "SET", 0, false, true},
    {&M_SET_DEV, Entry::Item, "__Devices", "DEV", 0, false, false},
    {&M_SET_SWP, Entry::Item, "__Sweep", "SWP", 0, false, false},
    {&M_RES, Entry::Menu, "__Results", "RES", 0, false, false},
    {&M_RES_CLPBRD, Entry::Item, "Graph to __Clipboard", "CLPBRD", 0, false, false},
    {&M_RES_SEPARATOR_4, Entry::Separator, nullptr, nullptr, 0, false, false},
    {&M_RES_PRTGRF, Entry::Item, "__Print Graph", "PRTGRF", 0, false, false},
    {&M_RES_PRTDAT, Entry::Item, "Print __Data", "PRTDAT", 0, false, false},
    {&M_RES_SEPARATOR_5, Entry::Separator, nullptr, nullptr, 0, false, false},
    {&M_RES_LOADAT, Entry::Item, "__Load Data", "LOADAT", 0, false, false},
    {&M_RES_SAVDAT, Entry::Item, "__Save Data", "SAVDAT", 0, false, false},
    {&M_RES_SEPARATOR_3, Entry::Separator, nullptr, nullptr, 0, false, false},
    {&M_RES_SAVNRM, Entry::Item, "Save Normalization", "SAVNRM", 0, false, false},
    {&M_HLP, Entry::Menu, "__Help", "HLP", 0, false, false},
    {&M_HLP_HELP, Entry::Item, "Contents", "HELP", 0, false, false},
    {&M_HLP_ABOUT, Entry::Item, "About", "ABOUT", 0, false, false},
};

}  // namespace
}  // namespace qsrc

int BuildM(int parent) {
  using namespace qsrc;
  // Constant name and font are set on item 0, which stands for the bar itself.
  const int bar = NewMenuBar(parent);
  if (bar < 0) return bar;
  int st = SetMenuBarAttribute(bar, 0, ATTR_CONSTANT_NAME, "M");
  if (st >= 0) st = SetMenuBarAttribute(bar, 0, ATTR_MENU_BAR_FONT, VAL_MENU_FONT);
  if (st < 0) return st;

  // Stays 0 until the first Menu row; the table starts with one, so every item has a real menu.
  int menu = 0;
  for (const MenuRow& row : kMenuRows) {
    int id = 0;
    switch (row.entry) {
      case Entry::Menu:
        id = NewMenu(bar, row.label, -1);
        menu = id;
        break;
      case Entry::Item: {
        // A letter becomes a Ctrl shortcut, e.g. 'o' gives VAL_MENUKEY_MODIFIER | 'o'; key 0 gives
        // VAL_NO_SHORTCUT.
        const int shortcut = row.key ? (VAL_MENUKEY_MODIFIER | row.key) : VAL_NO_SHORTCUT;
        // Each item is appended (-1) to the current menu and calls cbMen with null callback data.
        id = NewMenuItem(bar, menu, row.label, -1, shortcut, cbMen, nullptr);
        break;
      }
      case Entry::Separator:
        id = InsertSeparator(bar, menu, -1);
        break;
    }
    // Stops at the first failure; ids stored by earlier rows stay in their variables.
    if (id < 0) return id;
    *row.id = id;
    // st is nonnegative here, because any failed row already returned; a separator without a name
    // leaves it unchanged.
    if (row.name) st = SetMenuBarAttribute(bar, id, ATTR_CONSTANT_NAME, row.name);
    if (st >= 0 && row.dimmed) st = SetMenuBarAttribute(bar, id, ATTR_DIMMED, 1);
    // Lets cbMen run when the Settings menu itself is opened, not only for its items.
    if (st >= 0 && row.menuCallback)
      st = SetMenuBarAttribute(bar, id, ATTR_CALLBACK_FUNCTION_POINTER, cbMen);
    if (st < 0) return st;
  }
  return bar;
}
