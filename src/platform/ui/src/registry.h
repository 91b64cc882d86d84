// Internal records of the UI layer: panels, controls, menu bars and bitmaps
// behind their integer handles, and the shared helpers of the layer's files.
#pragma once

#include "ui/ui.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenuBar;
class QMenu;
class QAction;

namespace tqui {

class GraphWidget;

// One control on a panel.
struct Ctrl {
    int id = 0;
    int kind = 0;
    int panel = 0;
    QPointer<QWidget> body;
    QPointer<QLabel> label;
    QPointer<QLabel> onLabel;    // binary switch texts
    QPointer<QLabel> offLabel;

    std::string constName;
    std::string labelRaw;        // as given, "__" marker included
    CtrlCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    int mode = VAL_HOT;
    bool dimmed = false;
    bool visible = true;
    int shortcut = 0;

    // value model
    int dataType = VAL_DOUBLE;
    double minV = -VAL_INF;
    double maxV = VAL_INF;
    double incr = 1.0;
    int precision = 2;
    double value = 0.0;          // numeric, check box, switch (value of the state)
    double dflt = 0.0;
    std::string text;            // string / text message value (raw UTF-8)
    std::string dfltText;
    int dfltIndex = 0;
    int maxLen = 0;              // 0 = no limit
    double onV = 1.0, offV = 0.0;
    std::string onText, offText;
    bool on = false;             // switch state
    struct Item {
        std::string label;
        double value;
    };
    std::vector<Item> items;     // ring
    int index = -1;              // ring selection

    // look
    std::string labelFont, textFont;
    int labelSize = 0, textSize = 0;   // pixel sizes, 0 = default
    bool labelBold = false, textBold = false;
    int labelColor = VAL_BLACK, labelBg = VAL_TRANSPARENT;
    int textColor = VAL_BLACK, textBg = VAL_WHITE;
    int frameColor = VAL_GRAY;
    int buttonColor = VAL_GRAY;
    bool sizeToText = true;      // text message
    int justify = VAL_LEFT_JUSTIFIED;
    // A text message that follows its text: the edge it grows from, in half
    // pixels (twice the x of the left or right edge, or left+right for the
    // centre), and the width it keeps while its text is empty.
    int anchor2 = 0;
    int emptyWidth = 10;
    bool labelWidthSet = false;
    bool labelVisible = true;

    // geometry in panel coordinates (current, unscaled by scale-contents)
    QRect geom;
    QRect labelGeom;
    // reference geometry while the panel scales its contents
    QRectF refGeom, refLabelGeom;
};

struct Panel {
    int handle = 0;
    int parent = 0;
    QPointer<QWidget> outer;     // the window or the child frame
    QPointer<QWidget> client;    // where controls live
    QPointer<QLabel> titleStrip; // child panels with a title bar
    std::map<int, std::unique_ptr<Ctrl>> ctrls;
    std::vector<int> zorder;     // control ids, frontmost first
    std::vector<int> taborder;
    int nextId = 2;
    int closeCtrl = 0;
    bool scaleContents = false;
    QSizeF refSize;
    // Fonts follow the panel's size: every text is drawn at its design size
    // times fontScale (the smaller of the two size factors against the
    // reference, times the scale in force when the reference was taken).
    double fontScale = 1.0;
    double refFontScale = 1.0;
    std::string constName;
    std::string title;
    int bg = VAL_GRAY;
    int frameColor = VAL_GRAY;
    bool sizable = true;
    bool titleBar = true;
    bool canMin = true, canMax = true, movable = true;
    int menuBar = 0;
    std::vector<int> children;
    // A child panel in a panel whose contents follow its size: its place and
    // size in the parent's reference coordinates (empty otherwise).
    QRectF refRect;
    bool displayed = false;
};

struct MenuEntry {
    int id = 0;
    int kind = 0;                // 1 menu, 2 item, 3 separator
    int menu = 0;                // owning menu of items and separators
    QPointer<QMenu> qmenu;
    QPointer<QAction> action;
    std::string constName;
    std::string labelRaw;
    MenuCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    int shortcut = 0;
    bool dimmed = false;
    bool checked = false;
};

struct MenuBarRec {
    int handle = 0;
    int panel = 0;
    QPointer<QMenuBar> bar;
    std::map<int, MenuEntry> entries;
    int nextId = 2;
    std::string constName;
    std::string font;
};

struct Registry {
    std::map<int, std::unique_ptr<Panel>> panels;
    std::map<int, std::unique_ptr<MenuBarRec>> bars;
    std::map<int, QImage> bitmaps;
    int nextPanel = 1;
    int nextBar = 1;
    int nextBitmap = 1;
};

// The layer's records; created with the application object, cleared before it goes.
Registry& reg();
// Makes sure an application object exists (creates one when needed).
bool ensureApp();

Panel* findPanel(int handle);
Ctrl* findCtrl(int panel, int control, int* status);
MenuBarRec* findBar(int handle);

// Texts: UTF-8, or Latin-1 when not valid UTF-8.
QString qstr(const char* s);
QString qstr(const std::string& s);
std::string sstr(const QString& s);
// "__X" accelerator marker into Qt's "&X" (a literal '&' doubled).
QString accelText(const std::string& raw);
// The marker removed.
QString plainText(const std::string& raw);
// Symbol-font codes turned into the arrows they draw.
QString symbolText(const QString& s);
bool isSymbolFont(const std::string& font);

QColor qcolor(int rgb);
bool isTransparent(int rgb);
// Font family for a given name; size in pixels (0 = default).
QFont makeFont(const std::string& name, int pixelSize, bool bold);
QFont defaultFont();
// Pixel size of the layer's default font.
inline constexpr int kDefaultFontPx = 11;
// A design pixel size (0 = the default) drawn at a scale: exact at 1,
// otherwise rounded down so that a text never outgrows its scaled box.
int scaledFontPx(int designPx, double scale);

// Control operations shared by files.
void applyCtrlLook(Ctrl& c);
void applyCtrlValue(Ctrl& c);
void placeCtrl(Panel& p, Ctrl& c);
// A text message's anchor edge taken from its current geometry and justification.
void setAnchor(Ctrl& c);
void restack(Panel& p);
void updateLabel(Ctrl& c);
void fireCommit(int panel, int control);
double clampValue(const Ctrl& c, double v);
GraphWidget* graphOf(int panel, int control, int* status);

// Panel scaling support.
void scalePanelContents(Panel& p);
void setScaleContents(Panel& p, bool on);
// Whether a panel's contents follow its size: its own setting, or the panel
// lies in one whose contents do (a child moves and scales with its parent).
bool contentsFollowSize(const Panel& p);
// A rectangle on the panel at its present size, in its reference coordinates.
QRectF refGeomOf(const Panel& p, const QRect& g);

// Test mode state shared by popups, printing and utilities.
namespace testmode {
bool on();
struct FileAnswer {
    int result;
    std::string path;
};
bool popFileAnswer(FileAnswer* a);
bool popPrintAnswer();
std::string printFile();
bool printerAvailable();
void record(const std::string& kind, const std::string& title, const std::string& text,
            int result, const std::string& path);
void recordOpen(const std::string& what);
bool runOpener();
void clearPrintedLines();
bool recordsPrintedLines();
void recordPrintedLine(const std::string& text, double width, double pageWidth);
void recordLaunch(const std::string& what);
int monitorWidth();
int monitorHeight();
}  // namespace testmode

int printAttribute(int attribute);

// Copies text into a caller's buffer (terminated, cut at a character
// boundary); UIE_BUFFER_TOO_SMALL when cut.
int copyOut(const std::string& s, char* buf, std::size_t size);
// Places a panel's menu bar across its top.
void placeMenuBar(Panel& p);
// Makes the shortcuts of the menu bars in a field's window win over the
// field's own use of the same keys.
void letMenuKeysThrough(QWidget* field);

}  // namespace tqui
