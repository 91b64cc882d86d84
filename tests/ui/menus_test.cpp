// Menu bars: shared numbering, shortcuts, accelerators, dimming, menu callbacks.
#include "ui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

namespace {

// One recorded menu callback; the callback's arguments arrive in a different order from these
// fields.
struct MenuCall {
    int bar, item, panel;
    void* data;
};
std::vector<MenuCall>& menuCalls() {
    // A function-local static shared by every test in the file, so tests that count calls clear it
    // first.
    static std::vector<MenuCall> v;
    return v;
}
void menuCallback(int bar, int item, void* data, int panel) {
    menuCalls().push_back({bar, item, panel, data});
}

// The File and Settings menus of the run panel, in their creation order.
struct Bar {
    // Ids in the order buildBar creates them; the first test pins them from 2 (file) to 12 (dev).
    int bar, file, open, save, saveAs, sep, def, print, sep2, quit, set, dev;
};

Bar buildBar(int panel) {
    Bar b{};
    b.bar = NewMenuBar(panel);
    // A double underscore marks the accelerator letter, which the menu bar shows as "&File".
    b.file = NewMenu(b.bar, "__File", -1);
    // The shortcut is the menu-key modifier OR'd with the lower-case letter, and reading
    // ATTR_SHORTCUT returns this same value.
    b.open = NewMenuItem(b.bar, b.file, "__Open", -1, VAL_MENUKEY_MODIFIER | 'o', menuCallback, nullptr);
    b.save = NewMenuItem(b.bar, b.file, "__Save", -1, VAL_MENUKEY_MODIFIER | 's', menuCallback, nullptr);
    b.saveAs = NewMenuItem(b.bar, b.file, "Save__As...", -1, VAL_MENUKEY_MODIFIER | 'a', menuCallback, nullptr);
    b.sep = InsertSeparator(b.bar, b.file, -1);
    b.def = NewMenuItem(b.bar, b.file, "__Default Size", -1, 0, menuCallback, nullptr);
    b.print = NewMenuItem(b.bar, b.file, "__Print", -1, VAL_MENUKEY_MODIFIER | 'p', menuCallback, nullptr);
    b.sep2 = InsertSeparator(b.bar, b.file, -1);
    b.quit = NewMenuItem(b.bar, b.file, "Quit", -1, 0, menuCallback, nullptr);
    b.set = NewMenu(b.bar, "__Settings", -1);
    b.dev = NewMenuItem(b.bar, b.set, "__Devices", -1, 0, menuCallback, nullptr);
    return b;
}

// Gives a field the focus in its shown, active window; nullptr when it does
// not take it.
QWidget* focusField(int panel, int control) {
    QWidget* w = tqui::test::CtrlWidget(panel, control);
    if (!w) return nullptr;
    QWidget* win = w->window();
    // The window is activated both through the widget and through QApplication, since focus only
    // lands in an active window.
    win->activateWindow();
    QApplication::setActiveWindow(win);
    w->setFocus(Qt::TabFocusReason);
    // Lets the focus events be delivered before focusWidget is compared.
    ProcessSystemEvents();
    return QApplication::focusWidget() == w ? w : nullptr;
}

QLineEdit* editOf(QWidget* field) {
    auto* e = qobject_cast<QLineEdit*>(field);
    // A string field's widget is itself the line edit, while a numeric field holds one as a child.
    return e ? e : field->findChild<QLineEdit*>();
}

}  // namespace

TEST_F(UiTest, MenusItemsAndSeparatorsShareOneNumberingFromTwo) {
    int p = panel();
    Bar b = buildBar(p);
    EXPECT_GT(b.bar, 0);
    // Menus, items and separators draw from one counter per bar, starting at 2: File 2, Open 3,
    // Save 4, Save As 5, separator 6, up to Devices 12.
    EXPECT_EQ(b.file, 2);
    EXPECT_EQ(b.open, 3);
    EXPECT_EQ(b.saveAs, 5);
    EXPECT_EQ(b.sep, 6);
    EXPECT_EQ(b.quit, 10);
    EXPECT_EQ(b.set, 11);
    EXPECT_EQ(b.dev, 12);
    // A parent menu id that the bar does not hold, and a bar that does not exist, give distinct
    // errors.
    EXPECT_EQ(NewMenuItem(b.bar, 77, "x", -1, 0, menuCallback, nullptr), UIE_MENU_ITEM_NOT_FOUND);
    EXPECT_EQ(NewMenu(999, "x", -1), UIE_MENU_BAR_NOT_FOUND);
    std::string label;
    GetMenuBarAttribute(b.bar, b.saveAs, ATTR_ITEM_NAME, &label);
    // The item name is returned as given, with its double underscore.
    EXPECT_EQ(label, "Save__As...");
    auto* mb = tqui::test::PanelWidget(p)->findChild<QMenuBar*>();
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(mb->actions().size(), 2);
    EXPECT_EQ(mb->actions()[0]->text().toStdString(), "&File");
}

TEST_F(UiTest, CtrlLetterShortcutsReachTheMenuCallback) {
    menuCalls().clear();
    int p = panel();
    Bar b = buildBar(p);
    SetMenuBarAttribute(b.bar, b.print, ATTR_DIMMED, 1);
    DisplayPanel(p);
    ProcessSystemEvents();
    ASSERT_TRUE(tqui::test::PressKey(p, Qt::Key_O, true));
    ASSERT_TRUE(tqui::test::PressKey(p, Qt::Key_S, true));
    ASSERT_TRUE(tqui::test::PressKey(p, Qt::Key_A, true));
    // PressKey still succeeds, but a dimmed item's shortcut calls nothing.
    ASSERT_TRUE(tqui::test::PressKey(p, Qt::Key_P, true));   // dimmed: nothing
    ASSERT_EQ(menuCalls().size(), 3u);
    EXPECT_EQ(menuCalls()[0].item, 3);
    EXPECT_EQ(menuCalls()[1].item, 4);
    EXPECT_EQ(menuCalls()[2].item, 5);
    EXPECT_EQ(menuCalls()[0].bar, b.bar);
    EXPECT_EQ(menuCalls()[0].panel, p);
    // The callback gets the panel of the bar and the null data passed to NewMenuItem.
    EXPECT_EQ(menuCalls()[0].data, nullptr);
    int sc = 0;
    GetMenuBarAttribute(b.bar, b.open, ATTR_SHORTCUT, &sc);
    EXPECT_EQ(sc, VAL_MENUKEY_MODIFIER | 'o');
}

// With the focus in a numeric or string field of the panel, or of a child
// panel in its window, the bar's shortcuts reach the menu (a field would take
// Ctrl+A as select-all); the field keeps its editing keys and every key that
// no enabled item binds.
TEST_F(UiTest, MenuShortcutsWinInTheFieldsOfThePanel) {
    int p = panel();
    const int num = NewCtrl(p, CTRL_NUMERIC, "Dwell", 40, 10);
    const int str = NewCtrl(p, CTRL_STRING, "Name", 80, 10);
    // A child panel inside p; its field's shortcuts must still reach p's bar, and callbacks report
    // p as the panel.
    const int child = NewPanel(p, "", 150, 10, 100, 200);
    const int inChild = NewCtrl(child, CTRL_NUMERIC, "Limit", 10, 10);
    Bar b = buildBar(p);
    SetMenuBarAttribute(b.bar, b.print, ATTR_DIMMED, 1);
    DisplayPanel(p);
    DisplayPanel(child);
    ProcessSystemEvents();
    const struct {
        int panel, control;
    } cases[] = {{p, num}, {p, str}, {child, inChild}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        menuCalls().clear();
        QWidget* field = focusField(c.panel, c.control);
        ASSERT_NE(field, nullptr);
        QLineEdit* edit = editOf(field);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        // Editing keys stay the field's.
        QTest::keyClicks(field, "12");
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_5);
        EXPECT_EQ(edit->text().toStdString(), "15");
        for (Qt::Key k : {Qt::Key_O, Qt::Key_S, Qt::Key_A, Qt::Key_P})
            ASSERT_TRUE(tqui::test::PressKey(c.panel, k, true));
        ASSERT_EQ(menuCalls().size(), 3u);   // Ctrl+P is dimmed
        EXPECT_EQ(menuCalls()[0].item, b.open);
        EXPECT_EQ(menuCalls()[1].item, b.save);
        EXPECT_EQ(menuCalls()[2].item, b.saveAs);
        EXPECT_EQ(menuCalls()[2].bar, b.bar);
        EXPECT_EQ(menuCalls()[2].panel, p);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(edit->text().toStdString(), "15");
        // No selection shows that Ctrl+A went to Save As and not to the field's select-all.
        EXPECT_TRUE(edit->selectedText().isEmpty());
        // A key that no item binds does what the field does: Ctrl+A selects all.
        SetMenuBarAttribute(b.bar, b.saveAs, ATTR_SHORTCUT, 0);
        ASSERT_TRUE(tqui::test::PressKey(c.panel, Qt::Key_A, true));
        EXPECT_EQ(menuCalls().size(), 3u);
        EXPECT_EQ(edit->selectedText().toStdString(), "15");
        SetMenuBarAttribute(b.bar, b.saveAs, ATTR_SHORTCUT, VAL_MENUKEY_MODIFIER | 'a');
        // And so does it for a dimmed item's key.
        edit->deselect();
        SetMenuBarAttribute(b.bar, b.saveAs, ATTR_DIMMED, 1);
        ASSERT_TRUE(tqui::test::PressKey(c.panel, Qt::Key_A, true));
        EXPECT_EQ(menuCalls().size(), 3u);
        EXPECT_EQ(edit->selectedText().toStdString(), "15");
        // Restored so that the next case starts from the same bar.
        SetMenuBarAttribute(b.bar, b.saveAs, ATTR_DIMMED, 0);
    }
}

TEST_F(UiTest, ChoosingItemsAndOpeningAMenuWithItsOwnCallback) {
    menuCalls().clear();
    int p = panel();
    Bar b = buildBar(p);
    // Only the Settings menu gets a callback of its own, so opening File records nothing.
    SetMenuBarAttribute(b.bar, b.set, ATTR_CALLBACK_FUNCTION_POINTER, menuCallback);
    SetMenuBarAttribute(b.bar, b.print, ATTR_DIMMED, 1);
    EXPECT_TRUE(tqui::test::ChooseMenuItem(b.bar, b.def));
    // Choosing a dimmed item fails and does not call its callback.
    EXPECT_FALSE(tqui::test::ChooseMenuItem(b.bar, b.print));
    EXPECT_TRUE(tqui::test::OpenMenu(b.bar, b.set));
    EXPECT_TRUE(tqui::test::OpenMenu(b.bar, b.file));   // no callback of its own
    ASSERT_EQ(menuCalls().size(), 2u);
    EXPECT_EQ(menuCalls()[0].item, 7);
    // Choosing Default Size reports item 7, and opening Settings reports the menu's own id, 11.
    EXPECT_EQ(menuCalls()[1].item, 11);
    int d = 0;
    GetMenuBarAttribute(b.bar, b.print, ATTR_DIMMED, &d);
    EXPECT_EQ(d, 1);
}

TEST_F(UiTest, ASecondBarOnThePanelReplacesTheFirst) {
    int p = panel();
    Bar first = buildBar(p);
    Bar second = buildBar(p);
    EXPECT_NE(first.bar, second.bar);
    // Each bar numbers its own items, so the second bar's Open is again 3.
    EXPECT_EQ(second.open, 3);
    // Item 0 addresses the bar itself.
    SetMenuBarAttribute(second.bar, 0, ATTR_CONSTANT_NAME, "M");
    std::string n;
    GetMenuBarAttribute(second.bar, 0, ATTR_CONSTANT_NAME, &n);
    EXPECT_EQ(n, "M");
    int visibleBars = 0;
    for (auto* mb : tqui::test::PanelWidget(p)->findChildren<QMenuBar*>())
        if (!mb->isHidden()) ++visibleBars;
    EXPECT_EQ(visibleBars, 1);
}
