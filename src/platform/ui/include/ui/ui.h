// The user-interface layer: panels, controls, menus, popups, the measurement
// graph, printing, clipboard and small utilities, on Qt 6 Widgets.
//
// Everything is addressed by integer handles, as the panel builders and the
// application callbacks expect: a panel handle (positive), a control id on a
// panel (2 + creation order), a menu-bar handle (positive) and menu/item/
// separator ids on a bar (2 + creation order across the whole bar).
// Every operation returns 0 (or a handle/id > 0) on success and a negative
// UIE_* status on failure.
//
// Colours are 0xRRGGBB; VAL_TRANSPARENT lets the background show through.
// Texts are UTF-8; a text that is not valid UTF-8 is read as Latin-1.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Callback forms
// ---------------------------------------------------------------------------
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void* callbackData, int panel);

// ---------------------------------------------------------------------------
// Status codes
// ---------------------------------------------------------------------------
enum : int {
    UIE_NO_ERROR = 0,
    UIE_NOT_INITIALIZED = -1,     // no application object could be made
    UIE_PANEL_NOT_FOUND = -4,
    UIE_CTRL_NOT_FOUND = -5,
    UIE_BAD_ATTRIBUTE = -6,       // setting unknown or not valid for this object
    UIE_BAD_VALUE = -7,           // value of the wrong type or outside what is allowed
    UIE_INDEX_OUT_OF_RANGE = -8,
    UIE_PLOT_NOT_FOUND = -9,
    UIE_MENU_BAR_NOT_FOUND = -10,
    UIE_MENU_ITEM_NOT_FOUND = -11,
    UIE_OUT_OF_MEMORY = -12,
    UIE_BITMAP_NOT_FOUND = -13,
    UIE_PRINT_FAILED = -14,
    UIE_PRINT_CANCELLED = -15,
    UIE_WRONG_KIND = -16,         // operation not offered by this control kind
    UIE_FILE_ERROR = -17,
    UIE_NO_SCREEN = -18,
    UIE_BAD_AXIS_RANGE = -19,     // scaling refused (min >= max, log range <= 0)
    UIE_BUFFER_TOO_SMALL = -20,   // text was cut to fit the caller's buffer
    UIE_NO_PRINTER = -21,         // no printer is set up on this machine
    UIE_NO_VIEWER = -22,          // no program opens documents (the desktop's opener is missing or failed)
};

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
enum : int {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,   // the operator committed a value or pressed a control
};

// ---------------------------------------------------------------------------
// Control kinds (NewCtrl)
// ---------------------------------------------------------------------------
enum : int {
    CTRL_NUMERIC = 1,
    CTRL_NUMERIC_STYLE2 = 2,       // the same value in a flatter second style
    CTRL_STRING = 3,
    CTRL_TEXT_MSG = 4,             // static text; NewCtrl's label is the text
    CTRL_COMMAND_BUTTON = 5,       // the label is the button face
    CTRL_CHECK_BOX = 6,
    CTRL_BINARY_SWITCH = 7,        // horizontal
    CTRL_BINARY_SWITCH_VERT = 8,   // vertical
    CTRL_RING = 9,
    CTRL_DECORATION_FRAME = 10,    // rectangular frame
    CTRL_DECORATION_SHAPE = 11,    // round 32 x 32 shape
    CTRL_GRAPH = 12,
    CTRL_PICTURE = 13,
};

// ---------------------------------------------------------------------------
// Settings (attributes). Some numbers equal the ones the application uses
// literally: panel title 573, width 533, height 540, maximum 730, graph
// divisions 1090/1098, Y name 1093, map modes 1141/1096, active Y axis 1149,
// print settings 1300-1304.
// ---------------------------------------------------------------------------
enum : int {
    // common to panels, controls and menus
    ATTR_CONSTANT_NAME = 100,      // text
    ATTR_VISIBLE = 101,            // int 0/1
    ATTR_DIMMED = 102,             // int 0/1
    ATTR_TOP = 103,                // int pixels
    ATTR_LEFT = 104,               // int pixels
    ATTR_WIDTH = 533,              // int pixels
    ATTR_HEIGHT = 540,             // int pixels
    ATTR_FRAME_COLOR = 105,        // colour
    ATTR_CALLBACK_FUNCTION_POINTER = 106,  // CtrlCallbackPtr / MenuCallbackPtr
    ATTR_CALLBACK_DATA = 107,      // void*

    // panels
    ATTR_TITLE = 573,              // text
    ATTR_BACKCOLOR = 110,          // colour
    ATTR_SIZABLE = 111,            // int 0/1 (operator may resize)
    ATTR_TITLEBAR_VISIBLE = 112,   // int 0/1
    ATTR_CLOSE_CTRL = 113,         // control id (0 = none): closing commits it
    ATTR_SCALE_CONTENTS_ON_RESIZE = 114,  // int 0/1
    ATTR_CAN_MINIMIZE = 115,       // int 0/1
    ATTR_CAN_MAXIMIZE = 116,       // int 0/1
    ATTR_MOVABLE = 117,            // int 0/1
    ATTR_PANEL_PARENT = 118,       // read only: parent panel handle or 0

    // control label
    ATTR_LABEL_TEXT = 200,         // text ("__" marks the accelerator)
    ATTR_LABEL_VISIBLE = 201,
    ATTR_LABEL_TOP = 202,
    ATTR_LABEL_LEFT = 203,
    ATTR_LABEL_WIDTH = 204,        // setting it stops the width following the text
    ATTR_LABEL_HEIGHT = 205,
    ATTR_LABEL_FONT = 206,         // text: font family or a VAL_*_FONT name
    ATTR_LABEL_POINT_SIZE = 207,
    ATTR_LABEL_BOLD = 208,
    ATTR_LABEL_COLOR = 209,
    ATTR_LABEL_BGCOLOR = 210,

    // control value text
    ATTR_TEXT_FONT = 220,
    ATTR_TEXT_POINT_SIZE = 221,
    ATTR_TEXT_BOLD = 222,
    ATTR_TEXT_COLOR = 223,
    ATTR_TEXT_BGCOLOR = 224,
    ATTR_SIZE_TO_TEXT = 225,       // text message: width follows its text (default 1)
    ATTR_TEXT_JUSTIFY = 226,       // VAL_LEFT/RIGHT/CENTER_JUSTIFIED: where the text lies
                                   // in its field; a text message that follows its text
                                   // grows from its left edge, its right edge or its centre

    // control value
    ATTR_DATA_TYPE = 230,          // VAL_INTEGER / VAL_DOUBLE
    ATTR_MIN_VALUE = 231,          // int or double (VAL_INF for infinite)
    ATTR_MAX_VALUE = 730,
    ATTR_INCR_VALUE = 232,
    ATTR_PRECISION = 233,          // digits after the point (doubles)
    ATTR_DFLT_VALUE = 234,         // int, double or text by kind
    ATTR_DFLT_INDEX = 235,         // ring / binary switch default item
    ATTR_MAX_ENTRY_LENGTH = 236,   // string control
    ATTR_ON_VALUE = 237,
    ATTR_OFF_VALUE = 238,
    ATTR_ON_TEXT = 239,
    ATTR_OFF_TEXT = 240,
    ATTR_CTRL_MODE = 241,          // VAL_HOT / VAL_INDICATOR
    ATTR_CTRL_KIND = 242,          // read only: CTRL_* kind
    ATTR_ZPLANE_POSITION = 243,    // 0 frontmost
    ATTR_TAB_ORDER_POSITION = 244, // 0 first
    ATTR_CMD_BUTTON_COLOR = 245,
    ATTR_BINARY_SWITCH_COLOR = 246,
    ATTR_SHORTCUT_KEY = 247,       // accepted; 0 = none
    ATTR_CTRL_INDEX = 248,         // ring / switch: selected index

    // graph
    ATTR_ACTIVE_XAXIS = 300,       // VAL_BOTTOM_XAXIS / VAL_TOP_XAXIS
    ATTR_ACTIVE_YAXIS = 1149,      // VAL_LEFT_YAXIS / VAL_RIGHT_YAXIS
    ATTR_XNAME = 301,              // name of the active X axis
    ATTR_YNAME = 1093,             // name of the active Y axis
    ATTR_XMAP_MODE = 1141,         // active X axis: VAL_LINEAR / VAL_LOG
    ATTR_YMAP_MODE = 1096,         // active Y axis: VAL_LINEAR / VAL_LOG
    ATTR_XDIVISIONS = 1090,        // grid divisions of X, -1 automatic
    ATTR_YDIVISIONS = 1098,        // grid divisions of Y, -1 automatic
    ATTR_XAXIS_VISIBLE = 302,      // active X axis shown
    ATTR_YAXIS_VISIBLE = 303,      // active Y axis shown
    ATTR_XGRID_VISIBLE = 304,
    ATTR_YGRID_VISIBLE = 305,
    ATTR_GRID_COLOR = 306,
    ATTR_PLOT_BGCOLOR = 307,
    ATTR_GRAPH_BGCOLOR = 308,
    ATTR_XYNAME_COLOR = 309,
    ATTR_XYLABEL_COLOR = 310,
    ATTR_NUM_PLOTS = 311,          // read only

    // menu bar (SetMenuBarAttribute with id 0 = the bar itself)
    ATTR_MENU_BAR_FONT = 400,      // text
    ATTR_ITEM_NAME = 401,          // text: the entry's label
    ATTR_CHECKED = 402,            // int 0/1
    ATTR_SHORTCUT = 403,           // read only: shortcut value

    // system and monitors
    ATTR_RESOLUTION_ADJUSTMENT = 500,  // percent, 0 when unset (-1 counts as 0)
    ATTR_NUM_MONITORS = 501,
    ATTR_PRIMARY_MONITOR = 502,

    // printing (SetPrintAttribute)
    ATTR_PRINT_ORIENTATION = 1300, // VAL_PORTRAIT / VAL_LANDSCAPE
    ATTR_PRINT_XOFFSET = 1301,     // accepted, ignored
    ATTR_PRINT_WIDTH = 1302,       // -1 = fit the page (only value used)
    ATTR_PRINT_YOFFSET = 1303,     // accepted, ignored
    ATTR_PRINT_HEIGHT = 1304,      // -1 = fit the page (only value used)
};

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
enum : int {
    VAL_INTEGER = 2,
    VAL_DOUBLE = 4,

    VAL_HOT = 1,
    VAL_INDICATOR = 2,

    VAL_LEFT_JUSTIFIED = 0,
    VAL_RIGHT_JUSTIFIED = 1,
    VAL_CENTER_JUSTIFIED = 2,

    VAL_BOTTOM_XAXIS = 0,
    VAL_LEFT_YAXIS = 1,
    VAL_RIGHT_YAXIS = 2,
    VAL_TOP_XAXIS = 3,

    VAL_MANUAL = 0,
    VAL_AUTOSCALE = 1,

    VAL_LINEAR = 0,
    VAL_LOG = 1,

    VAL_DELAYED_DRAW = 0,
    VAL_IMMEDIATE_DRAW = 1,
    VAL_NO_DRAW = 2,

    // plot styles
    VAL_THIN_LINE = 0,
    VAL_CONNECTED_POINTS = 1,
    VAL_SCATTER = 2,
    VAL_THICK_LINE = 3,

    // point styles
    VAL_EMPTY_SQUARE = 0,
    VAL_SOLID_SQUARE = 1,
    VAL_EMPTY_CIRCLE = 2,
    VAL_SOLID_CIRCLE = 3,
    VAL_CROSS = 4,
    VAL_X = 5,
    VAL_SIMPLE_DOT = 6,
    VAL_SMALL_SOLID_SQUARE = 19,   // the live measurement point
    VAL_NO_POINT = 24,

    // line styles
    VAL_SOLID = 0,
    VAL_DASH = 1,
    VAL_DOT = 2,
    VAL_DASH_DOT = 3,

    // time format types for SetAxisTimeFormat (accepted, ignored)
    VAL_ABSOLUTE_TIME_FORMAT = 65524,

    // FileSelectPopup button labels
    VAL_SELECT_BUTTON = 0,
    VAL_SAVE_BUTTON = 1,
    VAL_OK_BUTTON = 2,
    VAL_LOAD_BUTTON = 3,

    // FileSelectPopup results
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,

    // GetPanelDisplayBitmap scope
    VAL_VISIBLE_AREA = 0,
    VAL_FULL_PANEL = 1,

    // PrintPanel area
    VAL_VISIBLE_AREA_PRINT = 0,

    VAL_PORTRAIT = 1,
    VAL_LANDSCAPE = 2,

    // menu shortcut: modifier flag + lower-case letter, e.g. VAL_MENUKEY_MODIFIER | 'o'
    VAL_NO_SHORTCUT = 0,
    VAL_MENUKEY_MODIFIER = 0x00100000,

    // a rectangle edge that reaches to the object's edge
    VAL_TO_EDGE = -1,

    // CheckForDuplicateAppInstance
    DO_NOT_ACTIVATE_OTHER_INSTANCE = 0,
    ACTIVATE_OTHER_INSTANCE = 1,

    MAX_PATHNAME_LEN = 260,        // bytes for a path buffer including the terminator
};

// Colours
enum : int {
    VAL_TRANSPARENT = 0x1000000,
    VAL_BLACK = 0x000000,
    VAL_WHITE = 0xFFFFFF,
    VAL_RED = 0xFF0000,
    VAL_GREEN = 0x00FF00,
    VAL_BLUE = 0x0000FF,
    VAL_YELLOW = 0xFFFF00,
    VAL_CYAN = 0x00FFFF,
    VAL_MAGENTA = 0xFF00FF,
    VAL_GRAY = 0xC0C0C0,
    VAL_DK_GRAY = 0x808080,
    VAL_LT_GRAY = 0xD4D0C8,
    VAL_PANEL_GRAY = 0xC0C0C0,
};

// The infinite limit of numeric controls (negate it for minus infinite).
inline constexpr double VAL_INF = std::numeric_limits<double>::infinity();

// Logical font names; any other name is taken as a font family.
inline constexpr const char* VAL_DIALOG_FONT = "TqDialog";   // labels and texts
inline constexpr const char* VAL_MENU_FONT = "TqMenu";       // menu bars
inline constexpr const char* VAL_SYMBOL_FONT = "Symbol";     // arrow glyphs by symbol code
                                                             // (0xAC left, 0xAD up, 0xAE right, 0xAF down)

// A rectangle for bitmaps: height/width VAL_TO_EDGE reach the object's edge.
struct Rect {
    int top = 0;
    int left = 0;
    int height = VAL_TO_EDGE;
    int width = VAL_TO_EDGE;
};
Rect MakeRect(int top, int left, int height, int width);

// ---------------------------------------------------------------------------
// Start, event loop, timing
// ---------------------------------------------------------------------------
// Makes the application object (once). Optional: the first layer call makes
// one with no arguments. Returns 0 or UIE_NOT_INITIALIZED.
int InitUserInterface(int argc, char** argv);
// Runs the event loop until QuitUserInterface; returns its code.
int RunUserInterface();
// Ends the innermost RunUserInterface with code (also when called from a
// callback running inside ProcessSystemEvents).
int QuitUserInterface(int code);
// SIGTERM and SIGINT end the program through its own exit path: quit is called on
// the user-interface thread (from the event loop, or between the events that a
// running callback processes) and should end RunUserInterface as the program's
// Quit does. A second signal before the program has ended removes the instance
// socket and ends the process at once. Without this, once the instance check has
// made its socket, either signal removes it and ends the process at once.
// UIE_BAD_VALUE for no quit.
int QuitOnTermSignals(void (*quit)());
// Runs every pending event, including operator commits and their callbacks.
int ProcessSystemEvents();
// Draws what is pending (graph updates, changed texts) without operator events.
int ProcessDrawEvents();
// Seconds on a monotonic clock (first call near 0).
double Timer();
// Waits this many seconds without processing events.
int Delay(double seconds);

// ---------------------------------------------------------------------------
// Panels
// ---------------------------------------------------------------------------
// parent 0 = top-level window at screen coordinates; otherwise a child panel
// inside the parent at coordinates relative to it.
int NewPanel(int parent, const char* title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, const char* value);
int GetPanelAttribute(int panel, int attribute, int* value);
int GetPanelAttribute(int panel, int attribute, std::string* value);
int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size);
// Screen scaling of a built panel: scale-contents on, factors from the
// resolution adjustment and the panel's monitor, height/width/top/left set
// from the design values, scale-contents off again unless keepScaleContents.
int ScalePanelToScreen(int panel, int designTop, int designLeft, int designHeight,
                       int designWidth, int keepScaleContents);
// The two factors, single precision: fy = 1 + 0.01*(H/1172-1)*adj,
// fx = 1 + 0.01*(W/1920-1)*adj (adj -1 counts as 0).
void ScreenScaleFactors(int adjustment, int monitorHeight, int monitorWidth, float* fy,
                        float* fx);
// A design value on the screen: trunc(design * factor), the product taken in
// single precision like the factor (580 * 0.65f gives 377). ScalePanelToScreen
// scales every value this way.
int ScaleToScreen(int design, float factor);

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------
int NewCtrl(int panel, int kind, const char* label, int top, int left);
int DiscardCtrl(int panel, int control);
int DefaultCtrl(int panel, int control);

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* value);
int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value);
int SetCtrlAttribute(int panel, int control, int attribute, void* value);
int SetCtrlAttribute(int panel, int control, int attribute, std::nullptr_t);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);
int GetCtrlAttribute(int panel, int control, int attribute, std::string* value);
int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size);
int GetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr* value);
int GetCtrlAttribute(int panel, int control, int attribute, void** value);

// Values in the control's data type (converted when the caller's type differs).
// A numeric value outside the range is brought into it. No commit is raised.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);
int SetCtrlVal(int panel, int control, const std::string& value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, std::string* value);
// Text into a buffer of size bytes (always terminated); UIE_BUFFER_TOO_SMALL when cut.
int GetCtrlVal(int panel, int control, char* value, std::size_t size);
template <std::size_t N>
int GetCtrlVal(int panel, int control, char (&value)[N]) {
    return GetCtrlVal(panel, control, static_cast<char*>(value), N);
}

// Rings (and, for the index calls, binary switches: 0 off, 1 on).
// index -1 appends. DeleteListItem count -1 deletes to the end.
int InsertListItem(int panel, int control, int index, const char* label, int value);
int InsertListItem(int panel, int control, int index, const char* label, double value);
int DeleteListItem(int panel, int control, int index, int count);
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int* count);
int GetCtrlIndex(int panel, int control, int* index);   // -1 when the ring is empty
int SetCtrlIndex(int panel, int control, int index);
int GetLabelFromIndex(int panel, int control, int index, std::string* label);
int GetLabelFromIndex(int panel, int control, int index, char* label, std::size_t size);
int GetValueFromIndex(int panel, int control, int index, int* value);
int GetValueFromIndex(int panel, int control, int index, double* value);
int GetIndexFromValue(int panel, int control, int* index, int value);
int GetIndexFromValue(int panel, int control, int* index, double value);

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------
int NewMenuBar(int panel);   // replaces a bar the panel already shows
int SetPanelMenuBar(int panel, int menuBar);   // 0 removes the bar
int DiscardMenuBar(int menuBar);
int NewMenu(int menuBar, const char* label, int before);
int NewMenuItem(int menuBar, int menu, const char* label, int before, int shortcut,
                MenuCallbackPtr callback, void* callbackData);
int InsertSeparator(int menuBar, int menu, int before);
// menuOrItem 0 = the bar itself. A callback on a menu runs when it opens.
int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int value);
int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, const char* value);
int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, MenuCallbackPtr value);
int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, void* value);
int GetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int* value);
int GetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, std::string* value);

// ---------------------------------------------------------------------------
// Popups
// ---------------------------------------------------------------------------
int MessagePopup(const char* title, const char* message);
// Arguments: default directory ("" = current), default file spec ("*.cfg" or a
// name), file type list ("*.cfg;*.txt"), title, button label (VAL_*_BUTTON),
// restrict directory, restrict extension, allow cancel, allow making a
// directory, path out. Result VAL_NO_FILE_SELECTED (path untouched),
// VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED; negative on failure.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char* pathName, std::size_t pathSize);
// pathName: a buffer of MAX_PATHNAME_LEN bytes.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char* pathName);
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, std::string* pathName);

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------
// Plots attach to the active Y axis. Handles increase from 1 and are never reused.
int PlotPoint(int panel, int control, double x, double y, int pointStyle, int color);
// xType and yType must be VAL_DOUBLE. pointFrequency: a marker every n points.
int PlotXY(int panel, int control, const double* x, const double* y, int numPoints,
           int xType, int yType, int plotStyle, int pointStyle, int lineStyle,
           int pointFrequency, int color);
// A plot of numPoints values of x and y that the graph draws where they lie,
// without a copy: it reads them only while both owners live, and the caller
// keeps them unchanged and in place until then. A plot whose values have gone
// draws nothing until it is deleted.
int PlotXYInPlace(int panel, int control, const double* x, std::weak_ptr<const void> xOwner,
                  const double* y, std::weak_ptr<const void> yOwner, int numPoints, int plotStyle,
                  int pointStyle, int lineStyle, int pointFrequency, int color);
// Makes room for count more plots, so that adding them (PlotXYInPlace) takes
// no memory; UIE_OUT_OF_MEMORY when there is none, and nothing changes.
int ReserveGraphPlots(int panel, int control, int count);
// Heap bytes a graph takes for one plot besides its values.
std::size_t GraphPlotBytes();
// plotHandle -1 deletes all; a handle that is gone gives UIE_PLOT_NOT_FOUND.
int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh);
int RefreshGraph(int panel, int control);
// axis: VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS, VAL_TOP_XAXIS.
// In VAL_AUTOSCALE the range follows the data; min and max are kept as the
// range for a graph without data.
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
// The range in force (the data range when autoscaled).
int GetAxisScalingMode(int panel, int control, int axis, int* mode, double* min, double* max);
// Accepted and ignored: the axes show numbers.
int SetAxisTimeFormat(int panel, int control, int axis, int formatType, double reserved,
                      const char* format);

// ---------------------------------------------------------------------------
// Bitmaps, clipboard, printing
// ---------------------------------------------------------------------------
// Our picture text: base64 of a PNG (or any format Qt reads).
int GetUserBitmapFromText(const char* imageText, int reserved, int* bitmap);
int GetBitmapFromFile(const char* fileName, int* bitmap);
int GetBitmapSize(int bitmap, int* height, int* width);
int SaveBitmapToFile(int bitmap, const char* fileName);   // format from the extension
int SetCtrlBitmap(int panel, int control, int imageId, int bitmap);
int DiscardBitmap(int bitmap);
int GetPanelDisplayBitmap(int panel, int scope, Rect area, int* bitmap);
int ClipboardPutBitmap(int bitmap);
// available 0 and bitmap 0 when the clipboard holds no image.
int ClipboardGetBitmap(int* bitmap, int* available);
int SetPrintAttribute(int attribute, int value);
// fileName "" = the printer; a name writes a PDF. showDialog 1 = print dialog
// first (cancel gives UIE_PRINT_CANCELLED). UIE_NO_PRINTER when the machine
// has no printer.
int PrintPanel(int panel, const char* fileName, int scaling, int area, int showDialog);
int PrintTextBuffer(const char* text, const char* fileName);
// Prints the text that next gives, a piece a call, until it returns false.
// next appends the piece to an empty string: text of about maxChars
// characters at most (a printed line's worth), '\n' ending a line. A line
// wider than the page goes on over further printed lines, indented and
// broken at a blank or tab between values; a value wider than the page is
// cut between characters. The text is asked for as it is printed, so that
// only a few printed lines' worth of it is held at a time.
// UIE_OUT_OF_MEMORY when memory runs out (also when next throws std::bad_alloc).
int PrintTextLines(const std::function<bool(std::string& piece, std::size_t maxChars)>& next,
                   const char* fileName);

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------
int GetSystemAttribute(int attribute, int* value);
int GetMonitorFromPanel(int panel, int* monitor);
int GetMonitorAttribute(int monitor, int attribute, int* value);   // ATTR_HEIGHT / ATTR_WIDTH
// Resolution adjustment of the layer: set here, else env TQUI_RESOLUTION_ADJUST, else 0.
void SetResolutionAdjustment(int percent);

// ---------------------------------------------------------------------------
// Utilities
// ---------------------------------------------------------------------------
// Another instance with the same key running? Then isDuplicate = 1 and, with
// ACTIVATE_OTHER_INSTANCE, that one is asked to come to the front. Otherwise
// this instance starts listening. key "" = the executable's name.
int CheckForDuplicateAppInstance(int activateOther, int* isDuplicate, const char* key = "");
// Directory of the executable, without a trailing slash.
int GetProjectDir(std::string* dir);
int GetProjectDir(char* dir, std::size_t size);
int GetDir(std::string* dir);
int GetDir(char* dir, std::size_t size);
int SetDir(const char* dir);
// Starts a program without a shell. 0 started, -2 program not found, -1 start failed.
int LaunchExecutable(const std::string& program, const std::vector<std::string>& arguments);
// Command line split like a shell's words (double quotes group), never run by a shell.
int LaunchExecutable(const char* commandLine);
// Opens a file or URL in the desktop's default viewer or browser through the
// desktop's opener (xdg-open), without waiting for it: 0 when the opener
// started, UIE_NO_VIEWER when it is missing or cannot start. The opener ends
// once it has handed the document to a viewer; when it ends with a failure
// instead (it found no viewer), onFailure runs then, from the event loop. A
// document that does not exist (the opener's status 2) is not such a failure.
int OpenDocumentInDefaultViewer(const char* pathOrUrl, std::function<void()> onFailure = {});
int LaunchDefaultWebBrowser(const char* pathOrUrl, std::function<void()> onFailure = {});
// Index of pattern in buffer[start, start+numBytes) (-1 numBytes: to the terminator);
// -1 when absent.
int FindPattern(const char* buffer, int startIndex, int numBytes, const char* pattern,
                int caseSensitive, int startFromRight);
void StringUpperCase(char* text);
long RoundRealToNearestInteger(double value);   // halves away from zero
