// Application object, handle registry, event loop, timing and text helpers.
#include "registry.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QStringDecoder>
#include <QStyleFactory>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <thread>

namespace tqui {

namespace {

// Created on the first call to reg() and deleted by clearRegistry when the application object is
// destroyed; findPanel and findBar treat null as nothing registered, so lookups work before first
// use and after teardown.
Registry* g_reg = nullptr;
// Made by the layer when the program made none. Never destroyed: a Qt
// application object taken down among the static destructors crashes.
QApplication* g_app = nullptr;
// Arguments for an application object the layer makes itself; they have static storage because
// QApplication keeps referring to argc and argv for its whole life.
int g_argc = 1;
char g_arg0[] = "tqui";
char* g_argv[] = {g_arg0, nullptr};

// Nested RunUserInterface loops, innermost last; each entry points at a loop on RunUserInterface's
// stack and is popped before that frame ends.
std::vector<QEventLoop*> g_loops;
// A quit asked for while no loop runs, kept until the next RunUserInterface returns at once with
// g_quitCode.
bool g_quitPending = false;
int g_quitCode = 0;

void clearRegistry() {
    // Runs while the application object goes away; windows still open at
    // that point are left to the process exit.
    if (g_reg) {
        delete g_reg;
        g_reg = nullptr;
    }
}

void setUpApp() {
    // Constructing the application object set the process locale from the
    // environment; numbers keep the C locale's decimal point, as the formats of
    // files and instrument commands require.
    std::setlocale(LC_NUMERIC, "C");
    // The Fusion style and a fixed default font make widget looks independent of the platform's
    // native style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setFont(defaultFont());
    // Registers clearRegistry to run as the application object is destroyed, so the registry goes
    // with it.
    qAddPostRoutine(clearRegistry);
}

}  // namespace

Registry& reg() {
    if (!g_reg) g_reg = new Registry();
    return *g_reg;
}

// Sets up the application object once, however it came to exist: one made by the program is set up
// on the first call through the static flag, one made here at once.
bool ensureApp() {
    if (QApplication::instance()) {
        static bool done = false;
        if (!done) {
            done = true;
            setUpApp();
        }
        return true;
    }
    g_app = new QApplication(g_argc, g_argv);
    setUpApp();
    return true;
}

// A panel whose client widget is null counts as missing, so callers never get a panel without a
// parent for its controls.
Panel* findPanel(int handle) {
    if (!g_reg) return nullptr;
    auto it = g_reg->panels.find(handle);
    if (it == g_reg->panels.end() || !it->second->client) return nullptr;
    return it->second.get();
}

// status, when given, receives 0 on success or an error naming the lookup that failed, the panel
// checked first.
Ctrl* findCtrl(int panel, int control, int* status) {
    Panel* p = findPanel(panel);
    if (!p) {
        if (status) *status = UIE_PANEL_NOT_FOUND;
        return nullptr;
    }
    auto it = p->ctrls.find(control);
    if (it == p->ctrls.end()) {
        if (status) *status = UIE_CTRL_NOT_FOUND;
        return nullptr;
    }
    if (status) *status = 0;
    return it->second.get();
}

MenuBarRec* findBar(int handle) {
    if (!g_reg) return nullptr;
    auto it = g_reg->bars.find(handle);
    return it == g_reg->bars.end() ? nullptr : it->second.get();
}

// Input that is not valid UTF-8 is read again byte by byte as Latin-1, so any byte string yields
// text; e.g. the lone byte 0xE9 becomes "é". Null gives an empty string.
QString qstr(const char* s) {
    if (!s) return {};
    QByteArray b(s);
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString r = dec.decode(b);
    if (dec.hasError()) return QString::fromLatin1(b);
    return r;
}

QString qstr(const std::string& s) { return qstr(s.c_str()); }

std::string sstr(const QString& s) { return s.toUtf8().toStdString(); }

// A literal "&" is doubled so Qt shows it, and "__" becomes "&", marking the next character as the
// mnemonic; e.g. "Save __As & Quit" gives "Save &As && Quit". A single "_" is kept.
QString accelText(const std::string& raw) {
    QString in = qstr(raw);
    QString out;
    out.reserve(in.size() + 2);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            out += "&&";
        } else if (in[i] == '_' && i + 1 < in.size() && in[i + 1] == '_') {
            out += '&';
            ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Every "__" marker is dropped and "&" stays literal, e.g. "__Run" shows "Run".
QString plainText(const std::string& raw) {
    QString in = qstr(raw);
    in.replace("__", "");
    return in;
}

bool isSymbolFont(const std::string& font) { return font == VAL_SYMBOL_FONT; }

// Turns the code points 0xAC to 0xAF into 0x2190 to 0x2193, one for one in order; every other
// character is kept.
QString symbolText(const QString& s) {
    QString out = s;
    for (auto& ch : out) {
        switch (ch.unicode()) {
        case 0xAC: ch = QChar(0x2190); break;
        case 0xAD: ch = QChar(0x2191); break;
        case 0xAE: ch = QChar(0x2192); break;
        case 0xAF: ch = QChar(0x2193); break;
        default: break;
        }
    }
    return out;
}

// Reads the low 24 bits as 0xRRGGBB, e.g. 0x336699 gives red 0x33, green 0x66, blue 0x99;
// transparent values give alpha 0.
QColor qcolor(int rgb) {
    if (isTransparent(rgb)) return QColor(0, 0, 0, 0);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Any bit set in the top byte counts as transparent, as does the VAL_TRANSPARENT value itself.
bool isTransparent(int rgb) { return (rgb & 0xFF000000) != 0 || rgb == VAL_TRANSPARENT; }

QFont defaultFont() {
    QFont f("DejaVu Sans");
    f.setPixelSize(kDefaultFontPx);
    return f;
}

// A nonpositive design size means the default size. The 1e-9 keeps products meant to be whole from
// flooring one pixel low through rounding error; otherwise the result is floored, e.g. 13 * 1.5 =
// 19.5 gives 19, and never drops below 1.
int scaledFontPx(int designPx, double scale) {
    const int px = designPx > 0 ? designPx : kDefaultFontPx;
    if (scale == 1.0) return px;
    return std::max(1, static_cast<int>(std::floor(px * scale + 1e-9)));
}

// Empty names and the dialog, menu and symbol pseudo fonts keep the default family; only a
// positive size and the weight change.
QFont makeFont(const std::string& name, int pixelSize, bool bold) {
    QFont f = defaultFont();
    if (!name.empty() && name != VAL_DIALOG_FONT && name != VAL_MENU_FONT &&
        name != VAL_SYMBOL_FONT) {
        f.setFamily(qstr(name));
    }
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

}  // namespace tqui

using namespace tqui;

Rect MakeRect(int top, int left, int height, int width) { return Rect{top, left, height, width}; }

// With an application object already present only the one-time setup runs. Otherwise real
// arguments build it from the caller's argv, with argc copied to a static because Qt keeps a
// reference to it; without them ensureApp uses the built-in list.
int InitUserInterface(int argc, char** argv) {
    if (QApplication::instance()) return ensureApp() ? 0 : UIE_NOT_INITIALIZED;
    if (argc > 0 && argv) {
        static int s_argc;
        s_argc = argc;
        g_app = new QApplication(s_argc, argv);
    }
    return ensureApp() ? 0 : UIE_NOT_INITIALIZED;
}

// A quit already requested is consumed here without entering a loop. Otherwise the loop is pushed
// so QuitUserInterface can reach it, and exec returns the code passed to exit.
int RunUserInterface() {
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    if (g_quitPending) {
        g_quitPending = false;
        return g_quitCode;
    }
    QEventLoop loop;
    g_loops.push_back(&loop);
    int rc = loop.exec();
    g_loops.pop_back();
    return rc;
}

// Only the innermost running loop is ended; loops further out keep running.
int QuitUserInterface(int code) {
    if (g_loops.empty()) {
        // Asked before the loop runs (from a callback inside ProcessSystemEvents):
        // the next RunUserInterface returns at once.
        g_quitPending = true;
        g_quitCode = code;
        return 0;
    }
    g_loops.back()->exit(code);
    return 0;
}

int ProcessSystemEvents() {
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    // Handles all pending events, then delivers queued repaint requests at once, so changes made
    // by callbacks show before this returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    return 0;
}

int ProcessDrawEvents() {
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    // Layout requests go before repaint requests so widgets paint at their new sizes; input events
    // stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    return 0;
}

// Seconds since the first call, on the steady clock, so wall-clock changes do not affect it; the
// first call returns about 0.
double Timer() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point t0 = clock::now();
    return std::chrono::duration<double>(clock::now() - t0).count();
}

int Delay(double seconds) {
    // Zero, negative and NaN durations, and ones of 1e7 seconds or more, return at once; the sleep
    // blocks the thread, so no events are processed meanwhile.
    if (seconds > 0 && seconds < 1e7) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    return 0;
}
