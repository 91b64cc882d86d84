// Test mode: answered popups, recorded printing and launches, monitor
// override, and operator actions through Qt's event path.
#include "ui/testing.h"

#include "graph_widget.h"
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

#include <deque>

namespace tqui {
namespace {

struct TestState {
    bool on = false;
    std::vector<test::PopupRecord> popups;
    std::deque<testmode::FileAnswer> files;
    std::deque<bool> prints;
    std::string printFile;
    std::vector<std::string> opened;
    std::vector<std::string> launches;
    int monW = 0, monH = 0;
};

TestState& ts() {
    static TestState s;
    return s;
}

Ctrl* ctrlOf(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    return c && c->body ? c : nullptr;
}

}  // namespace

namespace testmode {
bool on() { return ts().on; }
bool popFileAnswer(FileAnswer* a) {
    if (ts().files.empty()) return false;
    *a = ts().files.front();
    ts().files.pop_front();
    return true;
}
bool popPrintAnswer() {
    if (ts().prints.empty()) return true;
    bool a = ts().prints.front();
    ts().prints.pop_front();
    return a;
}
std::string printFile() { return ts().printFile; }
void record(const std::string& kind, const std::string& title, const std::string& text,
            int result, const std::string& path) {
    ts().popups.push_back(test::PopupRecord{kind, title, text, result, path});
}
void recordOpen(const std::string& what) { ts().opened.push_back(what); }
void recordLaunch(const std::string& what) { ts().launches.push_back(what); }
int monitorWidth() { return ts().monW; }
int monitorHeight() { return ts().monH; }
}  // namespace testmode

}  // namespace tqui

namespace tqui::test {

void SetTestMode(bool on) {
    TestState& s = ts();
    s.on = on;
    if (on) {
        s.popups.clear();
        s.files.clear();
        s.prints.clear();
        s.opened.clear();
        s.launches.clear();
        s.printFile.clear();
    }
}

bool TestMode() { return ts().on; }

const std::vector<PopupRecord>& Popups() { return ts().popups; }
void ClearPopups() { ts().popups.clear(); }
void QueueFileAnswer(int result, const std::string& path) { ts().files.push_back({result, path}); }
void QueuePrintDialogAnswer(bool accept) { ts().prints.push_back(accept); }
void SetPrintFile(const std::string& pdfPath) { ts().printFile = pdfPath; }
const std::vector<std::string>& OpenedDocuments() { return ts().opened; }
const std::vector<std::string>& Launches() { return ts().launches; }

void SetMonitorSize(int width, int height) {
    ts().monW = width;
    ts().monH = height;
}

std::vector<PlotRecord> GraphPlots(int panel, int control) {
    std::vector<PlotRecord> out;
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return out;
    g->forEachPlot([&out](const GraphWidget::PlotView& v) {
        PlotRecord rec;
        rec.handle = v.handle;
        rec.single = v.look.single;
        rec.yAxis = v.look.yAxis;
        rec.plotStyle = v.look.plotStyle;
        rec.pointStyle = v.look.pointStyle;
        rec.lineStyle = v.look.lineStyle;
        rec.pointFrequency = v.look.pointFreq;
        rec.color = static_cast<int>(v.look.color & 0xFFFFFFu);
        rec.x.assign(v.xs, v.xs + v.n);
        rec.y.assign(v.ys, v.ys + v.n);
        out.push_back(std::move(rec));
    });
    return out;
}

QWidget* PanelWidget(int panel) {
    Panel* p = findPanel(panel);
    return p ? p->client.data() : nullptr;
}

QWidget* CtrlWidget(int panel, int control) {
    Ctrl* c = ctrlOf(panel, control);
    return c ? c->body.data() : nullptr;
}

QWidget* LabelWidget(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    return c ? static_cast<QWidget*>(c->label.data()) : nullptr;
}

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

static bool step(int panel, int control, Qt::Key key) {
    Ctrl* c = ctrlOf(panel, control);
    if (!c || (c->kind != CTRL_NUMERIC && c->kind != CTRL_NUMERIC_STYLE2)) return false;
    QTest::keyClick(c->body.data(), key);
    return true;
}

bool StepUp(int panel, int control) { return step(panel, control, Qt::Key_Up); }
bool StepDown(int panel, int control) { return step(panel, control, Qt::Key_Down); }

bool ChooseItem(int panel, int control, int index) {
    Ctrl* c = ctrlOf(panel, control);
    if (!c || c->kind != CTRL_RING) return false;
    auto* cb = static_cast<QComboBox*>(c->body.data());
    if (index < 0 || index >= cb->count() || !cb->isEnabled()) return false;
    // Open the list and click the item, as the operator does.
    cb->showPopup();
    QAbstractItemView* view = cb->view();
    if (!view || !view->isVisible()) return false;
    QModelIndex mi = view->model()->index(index, cb->modelColumn(), view->rootIndex());
    view->scrollTo(mi);
    QRect r = view->visualRect(mi);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    if (view->isVisible()) cb->hidePopup();
    return true;
}

bool CloseWindow(int panel) {
    Panel* p = findPanel(panel);
    if (!p || !p->outer) return false;
    p->outer->close();
    return true;
}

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
