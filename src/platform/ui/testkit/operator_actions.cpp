// Operator actions of the test mode: controls, keys, menus and windows operated
// through Qt's own event path, as an operator would. Tests link this kit; the
// program does not, so it never carries Qt's test library.
#include "ui/testing.h"

#include "registry.h"
#include "widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace tqui::test {
namespace {

// Returns the control only when it exists and has a body widget, so callers can use c->body
// without a further check. The status that findCtrl writes to st is not looked at.
Ctrl* ctrlOf(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    return c && c->body ? c : nullptr;
}

}  // namespace

QWidget* PanelWidget(int panel) {
    Panel* p = findPanel(panel);
    return p ? p->client.data() : nullptr;
}

QWidget* CtrlWidget(int panel, int control) {
    Ctrl* c = ctrlOf(panel, control);
    return c ? c->body.data() : nullptr;
}

// Uses findCtrl directly rather than ctrlOf, so a control without a body still yields its label
// widget, which may itself be null.
QWidget* LabelWidget(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    return c ? static_cast<QWidget*>(c->label.data()) : nullptr;
}

// Only the four kinds listed are clicked; any other kind returns false with no event sent. QTest
// sends the press and release to the centre of the body, so the widget handles them as it would a
// real click.
bool Click(int panel, int control) {
    Ctrl* c = ctrlOf(panel, control);
    if (!c) return false;
    if (c->kind != CTRL_COMMAND_BUTTON && c->kind != CTRL_CHECK_BOX &&
        c->kind != CTRL_BINARY_SWITCH && c->kind != CTRL_BINARY_SWITCH_VERT)
        return false;
    QWidget* w = c->body;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    return true;
}

// Replaces the whole content: selectAll and Backspace clear the old text, then each character is
// typed as a key. Return goes to the line edit of a string control but to the NumericBox body of a
// numeric one. Other kinds, or a NumericBox whose edit() is null, return false.
bool TypeText(int panel, int control, const std::string& text) {
    Ctrl* c = ctrlOf(panel, control);
    if (!c) return false;
    QLineEdit* le = nullptr;
    if (c->kind == CTRL_STRING) le = static_cast<QLineEdit*>(c->body.data());
    else if (c->kind == CTRL_NUMERIC || c->kind == CTRL_NUMERIC_STYLE2)
        le = static_cast<NumericBox*>(c->body.data())->edit();
    if (!le) return false;
    le->setFocus();
    le->selectAll();
    QTest::keyClick(le, Qt::Key_Backspace);
    QTest::keyClicks(le, qstr(text));
    QTest::keyClick(c->kind == CTRL_STRING ? static_cast<QWidget*>(le) : c->body.data(),
                    Qt::Key_Return);
    return true;
}

// Sends a single Up or Down key to the body of a numeric control; any other kind returns false.
static bool step(int panel, int control, Qt::Key key) {
    Ctrl* c = ctrlOf(panel, control);
    if (!c || (c->kind != CTRL_NUMERIC && c->kind != CTRL_NUMERIC_STYLE2)) return false;
    QTest::keyClick(c->body.data(), key);
    return true;
}

bool StepUp(int panel, int control) { return step(panel, control, Qt::Key_Up); }
bool StepDown(int panel, int control) { return step(panel, control, Qt::Key_Down); }

// An index outside 0..count-1, or a disabled combo box, is refused before the popup opens. For
// example, index 5 of 5 items returns false.
bool ChooseItem(int panel, int control, int index) {
    Ctrl* c = ctrlOf(panel, control);
    if (!c || c->kind != CTRL_RING) return false;
    auto* cb = static_cast<QComboBox*>(c->body.data());
    if (index < 0 || index >= cb->count() || !cb->isEnabled()) return false;
    // Open the list and click the item, as the operator does.
    cb->showPopup();
    QAbstractItemView* view = cb->view();
    // If the popup did not become visible, there is nothing to click, so the call fails.
    if (!view || !view->isVisible()) return false;
    // Uses the combo's model column and the view's root index, so the index names the row the
    // popup shows.
    QModelIndex mi = view->model()->index(index, cb->modelColumn(), view->rootIndex());
    // Scrolling comes before visualRect so that, in a long list, the rectangle lies inside the
    // viewport and the click lands on the item.
    view->scrollTo(mi);
    QRect r = view->visualRect(mi);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    // Hides the popup when the click left it open, so no popup is left behind for the next action.
    if (view->isVisible()) cb->hidePopup();
    return true;
}

// Returns true once close() was called, whether or not the window accepted the close.
bool CloseWindow(int panel) {
    Panel* p = findPanel(panel);
    if (!p || !p->outer) return false;
    p->outer->close();
    return true;
}

// Targets the top-level window of the panel and refuses a hidden one. The window is activated
// first so that its focus widget receives the key, and the window itself receives it when nothing
// has focus.
static bool keyOnWindow(int panel, int qtKey, Qt::KeyboardModifiers mods) {
    Panel* p = findPanel(panel);
    if (!p || !p->outer) return false;
    QWidget* win = p->outer->window();
    if (!win->isVisible()) return false;
    win->activateWindow();
    QApplication::setActiveWindow(win);
    QWidget* target = win->focusWidget() ? win->focusWidget() : win;
    QTest::keyClick(target, static_cast<Qt::Key>(qtKey), mods);
    return true;
}

bool PressKey(int panel, int qtKey, bool ctrl) {
    return keyOnWindow(panel, qtKey, ctrl ? Qt::ControlModifier : Qt::NoModifier);
}

bool PressAltKey(int panel, int qtKey) { return keyOnWindow(panel, qtKey, Qt::AltModifier); }

// Only an entry whose kind is 2 and that holds an action can be chosen. A disabled action returns
// false; otherwise the action is triggered directly without opening any menu.
bool ChooseMenuItem(int menuBar, int item) {
    MenuBarRec* b = findBar(menuBar);
    if (!b) return false;
    auto it = b->entries.find(item);
    if (it == b->entries.end() || it->second.kind != 2 || !it->second.action) return false;
    QAction* a = it->second.action;
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
}

// Emits aboutToShow without showing the menu, so slots connected to it run while the menu stays
// closed. An entry must be of kind 1 with a QMenu, and its menu action must be enabled.
bool OpenMenu(int menuBar, int menu) {
    MenuBarRec* b = findBar(menuBar);
    if (!b) return false;
    auto it = b->entries.find(menu);
    if (it == b->entries.end() || it->second.kind != 1 || !it->second.qmenu) return false;
    QMenu* m = it->second.qmenu;
    if (!m->menuAction()->isEnabled()) return false;
    emit m->aboutToShow();
    return true;
}

}  // namespace tqui::test
