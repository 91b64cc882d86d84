// Menu bars: menus, items and separators numbered together from 2, Ctrl+letter
// shortcuts, accelerators, dimming and menu callbacks.
#include "registry.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cctype>

namespace tqui {
namespace {

// Gives the entry stored under id in the bar, or nullptr when the bar has no such id.
MenuEntry* entryOf(MenuBarRec& b, int id) {
    auto it = b.entries.find(id);
    return it == b.entries.end() ? nullptr : &it->second;
}

// The action a new entry is placed before (nullptr: at the end).
QAction* beforeAction(MenuBarRec& b, int before) {
    // -1 and an id the bar does not hold both mean "append". NewMenu and NewMenuItem reject
    // unknown ids before they get here, but InsertSeparator does not, so its unknown ids fall
    // through to the end.
    if (before == -1) return nullptr;
    MenuEntry* e = entryOf(b, before);
    if (!e) return nullptr;
    // A menu sits in the bar as its menuAction, so placing something before a menu means placing
    // it before that action.
    if (e->kind == 1 && e->qmenu) return e->qmenu->menuAction();
    return e->action;
}

// Looks up the bar and entry by handle each time it runs, so a signal from a discarded bar or
// entry does nothing. A dimmed entry or one without a callback is skipped.
void runMenuCallback(int bar, int id) {
    MenuBarRec* b = findBar(bar);
    if (!b) return;
    MenuEntry* e = entryOf(*b, id);
    if (!e || !e->callback || e->dimmed) return;
    // The callback, data and panel are read into locals first, so nothing is read from the entry
    // while the callback runs, even if it discards the bar.
    MenuCallbackPtr cb = e->callback;
    void* data = e->callbackData;
    int panel = b->panel;
    cb(bar, id, data, panel);
}

// Turns a shortcut value into Ctrl+key. Without VAL_MENUKEY_MODIFIER the low byte is ignored. For
// example, VAL_MENUKEY_MODIFIER | 'S' is lowercased to 's' and becomes Ctrl+S. Anything other than
// a letter or digit gives an empty sequence, meaning no shortcut.
QKeySequence keyOf(int shortcut) {
    if (!(shortcut & VAL_MENUKEY_MODIFIER)) return {};
    int ch = std::tolower(shortcut & 0xFF);
    int key = 0;
    if (ch >= 'a' && ch <= 'z') key = Qt::Key_A + (ch - 'a');
    else if (ch >= '0' && ch <= '9') key = Qt::Key_0 + (ch - '0');
    else return {};
    return QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(key)));
}

// Whether an item of a shown menu bar in the widget's window has the key as
// its shortcut. (A dimmed item's key reaches the widget all the same: Qt
// gives a key that no enabled shortcut takes to the focus.)
bool boundInWindow(const QWidget* w, const QKeySequence& key) {
    // Bars are matched by top-level window, so a bar in any panel of the same window counts.
    // Hidden bars and bars without a widget are skipped, and only items (kind 2) carry shortcuts.
    const QWidget* win = w->window();
    for (auto& [h, b] : reg().bars) {
        QMenuBar* mb = b->bar;
        if (!mb || !mb->isVisible() || mb->window() != win) continue;
        for (auto& [id, e] : b->entries)
            if (e.kind == 2 && e.action && e.action->shortcut() == key) return true;
    }
    return false;
}

// Lets a field's window have the keys that its menu bar binds: a field would
// otherwise claim some of them (Ctrl+A as select-all) before the menu sees
// them. Every other key stays the field's.
class MenuKeysFirst : public QObject {
public:
    using QObject::QObject;

protected:
    // Acts only on ShortcutOverride sent to widgets; every other event passes on untouched.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad flag is dropped so that Ctrl plus a keypad digit matches the plain Ctrl+digit
        // sequence that keyOf builds.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (!(mods & Qt::ControlModifier) || k->key() == Qt::Key_unknown) return false;
        // The sequence keeps every remaining modifier, so Ctrl+Shift+A does not match a Ctrl+A
        // item and stays with the field.
        if (!boundInWindow(static_cast<QWidget*>(watched), QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(k->key())))))
            return false;
        // Returning true stops the field from seeing the override. Because the event is left
        // ignored, Qt does not treat the key as claimed and hands it to the matching shortcut.
        k->ignore();   // not overridden: the shortcut goes to the menu item
        return true;
    }
};

}  // namespace

// Every field shares one filter, owned by the application object. QPointer turns null if that
// filter is ever deleted, and the next call then makes a new one. A QCoreApplication must already
// exist.
void letMenuKeysThrough(QWidget* field) {
    static QPointer<MenuKeysFirst> filter;
    if (!filter) filter = new MenuKeysFirst(QCoreApplication::instance());
    field->installEventFilter(filter);
}

}  // namespace tqui

using namespace tqui;

// The panel's previous bar is only hidden and stays registered, so SetPanelMenuBar can bring it
// back. The new bar becomes the panel's current one and is placed at the top of its client area.
int NewMenuBar(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    if (MenuBarRec* old = findBar(p->menuBar); old && old->bar) old->bar->hide();
    auto rec = std::make_unique<MenuBarRec>();
    rec->handle = reg().nextBar++;
    rec->panel = panel;
    auto* mb = new QMenuBar(p->client);
    // A non-native bar stays a child widget of the client area, where placeMenuBar sizes it to the
    // client's width.
    mb->setNativeMenuBar(false);
    rec->bar = mb;
    int h = rec->handle;
    reg().bars.emplace(h, std::move(rec));
    p->menuBar = h;
    placeMenuBar(*p);
    mb->show();
    return h;
}

// A menuBar of 0 detaches the panel's bar without discarding it. Otherwise the bar is moved into
// this panel.
int SetPanelMenuBar(int panel, int menuBar) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    if (MenuBarRec* old = findBar(p->menuBar); old && old->bar) old->bar->hide();
    if (menuBar == 0) {
        p->menuBar = 0;
        return 0;
    }
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    // Moving a bar clears the reference of the panel that last showed it, so a bar belongs to at
    // most one panel's menuBar.
    if (Panel* prev = findPanel(b->panel); prev && prev != p && prev->menuBar == menuBar)
        prev->menuBar = 0;
    b->panel = panel;
    b->bar->setParent(p->client);
    p->menuBar = menuBar;
    placeMenuBar(*p);
    b->bar->show();
    return 0;
}

// The widget is deleted later, so a call from one of its own menu callbacks does not destroy the
// QMenu or QAction still emitting. Erasing the record makes any signal still pending find no bar.
int DiscardMenuBar(int menuBar) {
    MenuBarRec* b = findBar(menuBar);
    if (!b) return UIE_MENU_BAR_NOT_FOUND;
    if (Panel* p = findPanel(b->panel); p && p->menuBar == menuBar) p->menuBar = 0;
    if (b->bar) {
        b->bar->hide();
        b->bar->deleteLater();
    }
    reg().bars.erase(menuBar);
    return 0;
}

// Menus, items and separators draw ids from the same b->nextId counter, so every id in a bar is
// unique across all three kinds.
int NewMenu(int menuBar, const char* label, int before) {
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    if (before != -1 && !entryOf(*b, before)) return UIE_MENU_ITEM_NOT_FOUND;
    MenuEntry e;
    e.id = b->nextId++;
    e.kind = 1;
    e.labelRaw = label ? label : "";
    auto* m = new QMenu(accelText(e.labelRaw), b->bar);
    if (QAction* ba = beforeAction(*b, before)) b->bar->insertMenu(ba, m);
    else b->bar->addMenu(m);
    const int bar = menuBar, id = e.id;
    // The menu's callback runs each time the menu is about to open. The lambda captures handles
    // rather than pointers, so it stays harmless once the bar is gone.
    QObject::connect(m, &QMenu::aboutToShow, m, [bar, id] { runMenuCallback(bar, id); });
    e.qmenu = m;
    b->entries.emplace(e.id, e);
    return id;
}

// menu must name a menu entry (kind 1) of the same bar; an item or separator id is rejected.
int NewMenuItem(int menuBar, int menu, const char* label, int before, int shortcut,
                MenuCallbackPtr callback, void* callbackData) {
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    MenuEntry* m = entryOf(*b, menu);
    if (!m || m->kind != 1 || !m->qmenu) return UIE_MENU_ITEM_NOT_FOUND;
    if (before != -1 && !entryOf(*b, before)) return UIE_MENU_ITEM_NOT_FOUND;
    MenuEntry e;
    e.id = b->nextId++;
    e.kind = 2;
    e.menu = menu;
    e.labelRaw = label ? label : "";
    e.callback = callback;
    e.callbackData = callbackData;
    e.shortcut = shortcut;
    auto* a = new QAction(accelText(e.labelRaw), m->qmenu);
    QKeySequence ks = keyOf(shortcut);
    if (!ks.isEmpty()) {
        a->setShortcut(ks);
        // With WindowShortcut the key fires from anywhere in the bar's window; MenuKeysFirst keeps
        // fields from taking it first.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (QAction* ba = beforeAction(*b, before)) m->qmenu->insertAction(ba, a);
    else m->qmenu->addAction(a);
    const int bar = menuBar, id = e.id;
    QObject::connect(a, &QAction::triggered, a, [bar, id] { runMenuCallback(bar, id); });
    e.action = a;
    b->entries.emplace(e.id, e);
    return id;
}

// Unlike NewMenu and NewMenuItem, before is not validated here.
int InsertSeparator(int menuBar, int menu, int before) {
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    MenuEntry* m = entryOf(*b, menu);
    if (!m || m->kind != 1 || !m->qmenu) return UIE_MENU_ITEM_NOT_FOUND;
    MenuEntry e;
    e.id = b->nextId++;
    e.kind = 3;
    e.menu = menu;
    if (QAction* ba = beforeAction(*b, before)) e.action = m->qmenu->insertSeparator(ba);
    else e.action = m->qmenu->addSeparator();
    int id = e.id;
    b->entries.emplace(id, e);
    return id;
}

int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int value) {
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    // menuOrItem 0 addresses the bar itself, which takes only dimming and visibility.
    if (menuOrItem == 0) {
        switch (attribute) {
        case ATTR_DIMMED: b->bar->setEnabled(value == 0); return 0;
        case ATTR_VISIBLE: b->bar->setVisible(value != 0); return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    }
    MenuEntry* e = entryOf(*b, menuOrItem);
    if (!e) return UIE_MENU_ITEM_NOT_FOUND;
    // For a menu, the action is its title in the bar, so dimming or hiding a menu acts on that
    // title.
    QAction* a = e->kind == 1 ? (e->qmenu ? e->qmenu->menuAction() : nullptr) : e->action.data();
    switch (attribute) {
    case ATTR_DIMMED:
        // The flag is stored as well, so runMenuCallback also skips a dimmed entry whose action
        // has not fired.
        e->dimmed = value != 0;
        if (a) a->setEnabled(!e->dimmed);
        return 0;
    case ATTR_CHECKED:
        if (e->kind != 2) return UIE_BAD_ATTRIBUTE;
        e->checked = value != 0;
        // An item becomes checkable the first time it is checked or unchecked; before that Qt
        // would ignore setChecked.
        a->setCheckable(true);
        a->setChecked(e->checked);
        return 0;
    case ATTR_SHORTCUT:
        if (e->kind != 2) return UIE_BAD_ATTRIBUTE;
        e->shortcut = value;
        // A value that keyOf cannot map gives an empty sequence, which removes the item's
        // shortcut.
        a->setShortcut(keyOf(value));
        return 0;
    case ATTR_VISIBLE:
        if (a) a->setVisible(value != 0);
        return 0;
    case ATTR_CALLBACK_FUNCTION_POINTER:
    case ATTR_CALLBACK_DATA:
        // The int form can only clear a callback or its data, by passing 0; setting them takes the
        // pointer overloads.
        if (value != 0) return UIE_BAD_VALUE;
        if (attribute == ATTR_CALLBACK_DATA) e->callbackData = nullptr;
        else e->callback = nullptr;
        return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, const char* value) {
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    std::string v = value ? value : "";
    if (menuOrItem == 0) {
        switch (attribute) {
        case ATTR_CONSTANT_NAME: b->constName = v; return 0;
        case ATTR_MENU_BAR_FONT:
            b->font = v;
            b->bar->setFont(makeFont(v, 0, false));
            return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    }
    MenuEntry* e = entryOf(*b, menuOrItem);
    if (!e) return UIE_MENU_ITEM_NOT_FOUND;
    switch (attribute) {
    case ATTR_CONSTANT_NAME: e->constName = v; return 0;
    case ATTR_ITEM_NAME:
        if (e->kind == 3) return UIE_BAD_ATTRIBUTE;
        e->labelRaw = v;
        // The raw label is kept for GetMenuBarAttribute, while the widget gets accelText's form of
        // it.
        if (e->kind == 1 && e->qmenu) e->qmenu->setTitle(accelText(v));
        else if (e->action) e->action->setText(accelText(v));
        return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, MenuCallbackPtr value) {
    MenuBarRec* b = findBar(menuBar);
    if (!b) return UIE_MENU_BAR_NOT_FOUND;
    MenuEntry* e = entryOf(*b, menuOrItem);
    if (!e) return UIE_MENU_ITEM_NOT_FOUND;
    // Menus and items can take a callback, separators cannot. A menu's callback runs when the menu
    // opens.
    if (attribute != ATTR_CALLBACK_FUNCTION_POINTER || e->kind == 3) return UIE_BAD_ATTRIBUTE;
    e->callback = value;
    return 0;
}

int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, void* value) {
    MenuBarRec* b = findBar(menuBar);
    if (!b) return UIE_MENU_BAR_NOT_FOUND;
    MenuEntry* e = entryOf(*b, menuOrItem);
    if (!e) return UIE_MENU_ITEM_NOT_FOUND;
    if (attribute != ATTR_CALLBACK_DATA) return UIE_BAD_ATTRIBUTE;
    e->callbackData = value;
    return 0;
}

int GetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int* value) {
    MenuBarRec* b = findBar(menuBar);
    if (!b || !b->bar) return UIE_MENU_BAR_NOT_FOUND;
    if (!value) return UIE_BAD_VALUE;
    if (menuOrItem == 0) {
        switch (attribute) {
        // The bar's dimming is read back from the widget's enabled state; an entry's comes from
        // its stored flag.
        case ATTR_DIMMED: *value = !b->bar->isEnabled(); return 0;
        case ATTR_PANEL_PARENT: *value = b->panel; return 0;
        default: return UIE_BAD_ATTRIBUTE;
        }
    }
    MenuEntry* e = entryOf(*b, menuOrItem);
    if (!e) return UIE_MENU_ITEM_NOT_FOUND;
    switch (attribute) {
    case ATTR_DIMMED: *value = e->dimmed; return 0;
    case ATTR_CHECKED: *value = e->checked; return 0;
    case ATTR_SHORTCUT: *value = e->shortcut; return 0;
    // Reports the entry's kind: 1 for a menu, 2 for an item, 3 for a separator.
    case ATTR_CTRL_KIND: *value = e->kind; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int GetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, std::string* value) {
    MenuBarRec* b = findBar(menuBar);
    if (!b) return UIE_MENU_BAR_NOT_FOUND;
    if (!value) return UIE_BAD_VALUE;
    if (menuOrItem == 0) {
        if (attribute == ATTR_CONSTANT_NAME) *value = b->constName;
        else if (attribute == ATTR_MENU_BAR_FONT) *value = b->font;
        else return UIE_BAD_ATTRIBUTE;
        return 0;
    }
    MenuEntry* e = entryOf(*b, menuOrItem);
    if (!e) return UIE_MENU_ITEM_NOT_FOUND;
    // ATTR_ITEM_NAME returns the label as it was given, not the accelText form shown in the menu.
    if (attribute == ATTR_CONSTANT_NAME) *value = e->constName;
    else if (attribute == ATTR_ITEM_NAME) *value = e->labelRaw;
    else return UIE_BAD_ATTRIBUTE;
    return 0;
}
