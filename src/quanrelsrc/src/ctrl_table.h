// A panel's contents as data: one row per control, in creation order, with
// every setting the builder gives it. buildControls() turns the rows into
// controls through the ui layer (see ctrl_table.cpp).
#pragma once

#include <limits>
#include <optional>
#include <span>

#include "ui/ui.h"

namespace qsrc {

using CtrlCb = CtrlCallbackPtr;

enum class Kind {
  Numeric,    // numeric field with up/down arrows
  Numeric2,   // numeric field in the second style
  String,     // one line of text
  TextMsg,    // static text: its text is the default value
  Button,     // command button; the label is its face text
  Check,      // check box, 0 or 1
  HSwitch,    // binary switch, horizontal
  VSwitch,    // binary switch, vertical
  Ring,       // list of (label, value) items
  Frame,      // decoration: rectangular frame
  Shape,      // decoration: 32 x 32 shape (mixer symbol)
  Graph,      // measurement graph
  Picture,    // image
};

enum class Dt { None, Int, Dbl };

inline constexpr int kUnset = -1;           // colour or size not given
inline constexpr int kClear = VAL_TRANSPARENT;
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNoNum = std::numeric_limits<double>::quiet_NaN();

struct Item {
  const char* text;
  double value;
};

struct Font {
  const char* face = nullptr;  // nullptr: the layer's default font
  int size = 0;                // points; 0: not set
  bool bold = false;
  int color = kUnset;
};

// The dialog font (the ui layer's default sans-serif font at a set size).
inline constexpr const char* kDlgFont = VAL_DIALOG_FONT;

// Face of every label and value text on the panels: the narrow cut of the
// default sans-serif family, so that texts fit the places the layout gives
// them (the layer falls back to its default face where it is missing).
inline constexpr const char* kPanelFace = "DejaVu Sans Condensed";

struct CtrlDef {
  int* id;                  // program-wide variable receiving the id
  const char* name;         // constant name without the panel prefix
  Kind kind;
  const char* label = "";   // label (button face text); "__" marks the accelerator
  int top = 0;
  int left = 0;
  int height = kUnset;      // kUnset: follows from the font
  int width = kUnset;
  CtrlCb cb = nullptr;      // nullptr: indicator
  // value
  Dt type = Dt::None;
  double min = kNoNum;
  double max = kNoNum;
  double inc = kNoNum;
  int prec = kUnset;
  std::optional<double> def{};        // default value (numeric, check box)
  const char* text = nullptr;         // default text (string, text message)
  int maxLen = kUnset;                // string: most characters accepted
  std::span<const Item> items{};      // ring items, inserted at 0, 1, 2, ...
  int defItem = kUnset;               // ring / switch: default item
  // binary switch: item 1 is the on state, item 0 the off state
  double onVal = 0;
  const char* onText = nullptr;
  double offVal = 0;
  const char* offText = nullptr;
  // look
  Font labelFont{};
  Font textFont{};
  int labelBg = kUnset;
  int textBg = kUnset;
  int frame = kUnset;
  int body = kUnset;        // button or switch colour
  bool fixedWidth = false;  // text message: keeps its width instead of following its text
  int justify = kUnset;     // VAL_*_JUSTIFIED; a right-justified message grows leftwards
  // label placement
  int lTop = kUnset;
  int lLeft = kUnset;
  int lWidth = kUnset;
  int lHeight = kUnset;
  // state at creation
  bool closeCtrl = false;   // the panel's close control, set right after the name
  bool dimmed = false;
  bool hidden = false;
  // stacking (0 frontmost); tab: takes a tab position (numbered in row order)
  int z = kUnset;
  bool tab = false;
};

// Design geometry and settings of one panel.
struct PanelDef {
  const char* name;   // constant name ("R", "P", ...)
  const char* title;
  int top, left, height, width;
  int bg;
  bool sizable;       // only the run panel
  bool titleBar;      // all but the message panel
  bool keepScaling;   // run panel: contents keep following its size
};

// Creates the panel of `def` under `parent`; returns its handle or the first
// negative status.
int newPanel(int parent, const PanelDef& def);

// Creates one control of a table row with its settings (constant name, data
// type, range, items, default, geometry, label, looks, state); stores the id.
// Returns the id or the first negative status.
int buildControl(int panel, const CtrlDef& c);

// Creates all rows in order; returns 0 or the first negative status.
int buildControls(int panel, std::span<const CtrlDef> rows);

// Sets the z-order positions (in order of position, 0 first) and then the
// tab positions of the rows that give them. Returns 0 or a negative status.
int orderControls(int panel, std::span<const CtrlDef> rows);

// Screen scaling of a finished panel to the monitor it lies on.
int scalePanel(int panel, const PanelDef& def);

// Makes `ctrl` the panel's close control: closing the window commits it.
int setCloseCtrl(int panel, int ctrl);

}  // namespace qsrc
