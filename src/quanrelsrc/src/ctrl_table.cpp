// Turns panel and control table rows into panels and controls of the ui layer,
// in the builders' order of work: constant name, data type, range, items,
// default, geometry, label, looks, state; then z-order and tab order; then the
// screen scaling.
#include "ctrl_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qsrc {
namespace {

// Maps a row's kind to the ui layer's control type; the return after the switch is reached only
// for a value outside the enumerators, which then becomes a numeric control.
int uiKind(Kind k) {
  switch (k) {
    case Kind::Numeric: return CTRL_NUMERIC;
    case Kind::Numeric2: return CTRL_NUMERIC_STYLE2;
    case Kind::String: return CTRL_STRING;
    case Kind::TextMsg: return CTRL_TEXT_MSG;
    case Kind::Button: return CTRL_COMMAND_BUTTON;
    case Kind::Check: return CTRL_CHECK_BOX;
    case Kind::HSwitch: return CTRL_BINARY_SWITCH;
    case Kind::VSwitch: return CTRL_BINARY_SWITCH_VERT;
    case Kind::Ring: return CTRL_RING;
    case Kind::Frame: return CTRL_DECORATION_FRAME;
    case Kind::Shape: return CTRL_DECORATION_SHAPE;
    case Kind::Graph: return CTRL_GRAPH;
    case Kind::Picture: return CTRL_PICTURE;
  }
  return CTRL_NUMERIC;
}

// These kinds hold a value: buildControl makes them indicators when they have no callback and
// clears their shortcut key.
bool hasValue(Kind k) {
  switch (k) {
    case Kind::Numeric:
    case Kind::Numeric2:
    case Kind::String:
    case Kind::Check:
    case Kind::HSwitch:
    case Kind::VSwitch:
    case Kind::Ring:
      return true;
    default:
      return false;
  }
}

bool isSwitch(Kind k) { return k == Kind::HSwitch || k == Kind::VSwitch; }
bool isNumeric(Kind k) { return k == Kind::Numeric || k == Kind::Numeric2; }

// Collects the first negative status of a run of calls.
class Chain {
 public:
  Chain(int panel, int ctrl) : panel_(panel), ctrl_(ctrl) {}
  template <class V>
  void set(int attr, V value) {
    // Once a status is negative, later attribute calls are skipped, so st_ keeps the first
    // failure.
    if (st_ >= 0) st_ = SetCtrlAttribute(panel_, ctrl_, attr, value);
  }
  // A number in the control's data type.
  void num(int attr, Dt type, double v) {
    // An Int control gets the value cut toward zero, e.g. 2.7 becomes 2; infinities and NaN stay
    // double because converting them to int is undefined.
    if (type == Dt::Int && std::isfinite(v))
      set(attr, static_cast<int>(v));
    else
      set(attr, v);
  }
  // The call in the argument has already run by now, even after a failure; only its status is
  // dropped.
  void call(int st) {
    if (st_ >= 0) st_ = st;
  }
  bool ok() const { return st_ >= 0; }
  // 0 when every call succeeded, else the first negative status.
  int status() const { return st_ < 0 ? st_ : 0; }

 private:
  int panel_;
  int ctrl_;
  int st_ = 0;
};

// The face is always set; size, bold and colour only when the row gives them, and bold is only
// ever switched on.
void applyFont(Chain& ch, const Font& f, int faceAttr, int sizeAttr, int boldAttr, int colorAttr) {
  ch.set(faceAttr, kPanelFace);
  if (f.size > 0) ch.set(sizeAttr, f.size);
  if (f.bold) ch.set(boldAttr, 1);
  if (f.color != kUnset) ch.set(colorAttr, f.color);
}

}  // namespace

int newPanel(int parent, const PanelDef& d) {
  const int panel = NewPanel(parent, d.title, d.top, d.left, d.height, d.width);
  if (panel < 0) return panel;
  // Each panel attribute is set only while st is non-negative, so the first failure is returned
  // instead of the handle.
  int st = SetPanelAttribute(panel, ATTR_CONSTANT_NAME, d.name);
  if (st >= 0) st = SetPanelAttribute(panel, ATTR_BACKCOLOR, d.bg);
  if (st >= 0) st = SetPanelAttribute(panel, ATTR_SIZABLE, d.sizable ? 1 : 0);
  if (st >= 0 && !d.titleBar) st = SetPanelAttribute(panel, ATTR_TITLEBAR_VISIBLE, 0);
  // Dialogs offer neither minimising nor maximising; the message panel has no
  // title bar to offer them; the settings panels also stay where D puts them.
  if (!d.sizable) {
    if (st >= 0) st = SetPanelAttribute(panel, ATTR_CAN_MAXIMIZE, 0);
    if (st >= 0 && d.titleBar) st = SetPanelAttribute(panel, ATTR_CAN_MINIMIZE, 0);
    // parent != 0 marks a child panel; only fixed-size child panels with a title bar are made
    // immovable.
    if (st >= 0 && d.titleBar && parent != 0) st = SetPanelAttribute(panel, ATTR_MOVABLE, 0);
  }
  if (st >= 0 && parent != 0) st = SetPanelAttribute(panel, ATTR_FRAME_COLOR, 0xC0C0C0);
  return st < 0 ? st : panel;
}

int buildControl(int panel, const CtrlDef& c) {
  // A text message shows its text as NewCtrl's label.
  const char* label = c.kind == Kind::TextMsg ? (c.text ? c.text : "") : c.label;
  const int id = NewCtrl(panel, uiKind(c.kind), label, c.top, c.left);
  if (id < 0) return id;
  // The id is stored before any attribute is set, so the caller's variable holds it even when
  // buildControl fails; orderControls dereferences c.id for every row with a z or tab entry.
  if (c.id) *c.id = id;

  Chain ch(panel, id);
  ch.set(ATTR_CONSTANT_NAME, c.name);
  if (c.closeCtrl) ch.call(setCloseCtrl(panel, id));
  // A callback makes the control hot; a value kind without one becomes an indicator; other kinds
  // keep the ui layer's mode.
  if (c.cb) {
    ch.set(ATTR_CALLBACK_FUNCTION_POINTER, c.cb);
    ch.set(ATTR_CTRL_MODE, static_cast<int>(VAL_HOT));
  } else if (hasValue(c.kind)) {
    ch.set(ATTR_CTRL_MODE, static_cast<int>(VAL_INDICATOR));
  }

  // Value: data type first, then range, switch states, items, default.
  if (c.type != Dt::None)
    ch.set(ATTR_DATA_TYPE, static_cast<int>(c.type == Dt::Int ? VAL_INTEGER : VAL_DOUBLE));
  if (isNumeric(c.kind)) {
    // NaN marks a bound or increment the row leaves unset.
    if (!std::isnan(c.min)) ch.num(ATTR_MIN_VALUE, c.type, c.min);
    if (!std::isnan(c.max)) ch.num(ATTR_MAX_VALUE, c.type, c.max);
    if (!std::isnan(c.inc)) ch.num(ATTR_INCR_VALUE, c.type, c.inc);
    if (c.prec != kUnset) ch.set(ATTR_PRECISION, c.prec);
  }
  if (isSwitch(c.kind)) {
    // Switches always get both values, unlike range attributes, which are optional.
    ch.num(ATTR_ON_VALUE, c.type, c.onVal);
    if (c.onText) ch.set(ATTR_ON_TEXT, c.onText);
    ch.num(ATTR_OFF_VALUE, c.type, c.offVal);
    if (c.offText) ch.set(ATTR_OFF_TEXT, c.offText);
  }
  if (c.kind == Kind::String && c.maxLen != kUnset) ch.set(ATTR_MAX_ENTRY_LENGTH, c.maxLen);
  int index = 0;
  for (const Item& it : c.items) {
    // This check stops the loop, since call alone would still run InsertListItem after a failure.
    if (!ch.ok()) break;
    if (c.type == Dt::Dbl)
      ch.call(InsertListItem(panel, id, index, it.text, it.value));
    else
      ch.call(InsertListItem(panel, id, index, it.text, static_cast<int>(it.value)));
    ++index;
  }
  bool hasDefault = false;
  // A check box's default is passed as int even when its data type is unset, where num would pass
  // a double.
  if (c.def) {
    if (c.kind == Kind::Check)
      ch.set(ATTR_DFLT_VALUE, static_cast<int>(*c.def));
    else
      ch.num(ATTR_DFLT_VALUE, c.type, *c.def);
    hasDefault = true;
  }
  // For a string control the text becomes its default; if def is also given, this later setting
  // replaces it.
  if (c.kind == Kind::String && c.text) {
    ch.set(ATTR_DFLT_VALUE, c.text);
    hasDefault = true;
  }
  if (c.defItem != kUnset) {
    ch.set(ATTR_DFLT_INDEX, c.defItem);
    hasDefault = true;
  }
  // DefaultCtrl runs even after a failed step, but its status is then dropped.
  if (hasDefault || !c.items.empty()) ch.call(DefaultCtrl(panel, id));

  // Looks.
  const bool hasLabel = c.kind != Kind::TextMsg && c.kind != Kind::Frame &&
                        c.kind != Kind::Shape && c.kind != Kind::Picture;
  const bool hasText = c.kind != Kind::Frame && c.kind != Kind::Shape && c.kind != Kind::Picture &&
                       c.kind != Kind::Check && c.kind != Kind::Button;
  if (hasLabel) applyFont(ch, c.labelFont, ATTR_LABEL_FONT, ATTR_LABEL_POINT_SIZE, ATTR_LABEL_BOLD,
            ATTR_LABEL_COLOR);
  if (hasText) applyFont(ch, c.textFont, ATTR_TEXT_FONT, ATTR_TEXT_POINT_SIZE, ATTR_TEXT_BOLD,
            ATTR_TEXT_COLOR);
  if (c.labelBg != kUnset) ch.set(ATTR_LABEL_BGCOLOR, c.labelBg);
  if (c.textBg != kUnset) ch.set(ATTR_TEXT_BGCOLOR, c.textBg);
  if (c.frame != kUnset) ch.set(ATTR_FRAME_COLOR, c.frame);
  if (c.justify != kUnset) ch.set(ATTR_TEXT_JUSTIFY, c.justify);
  if (c.body != kUnset)
    ch.set(c.kind == Kind::Button ? ATTR_CMD_BUTTON_COLOR : ATTR_BINARY_SWITCH_COLOR, c.body);
  if (hasValue(c.kind) || c.kind == Kind::Button) ch.set(ATTR_SHORTCUT_KEY, 0);

  // Geometry: a text message that follows its text takes the given size first
  // and then grows or shrinks with whatever is written into it.
  if (c.kind == Kind::TextMsg) ch.set(ATTR_SIZE_TO_TEXT, 0);
  if (c.width != kUnset) ch.set(ATTR_WIDTH, c.width);
  if (c.height != kUnset) ch.set(ATTR_HEIGHT, c.height);
  if (c.kind == Kind::TextMsg && !c.fixedWidth) ch.set(ATTR_SIZE_TO_TEXT, 1);
  if (c.lTop != kUnset) ch.set(ATTR_LABEL_TOP, c.lTop);
  if (c.lLeft != kUnset) ch.set(ATTR_LABEL_LEFT, c.lLeft);
  if (c.lWidth != kUnset) ch.set(ATTR_LABEL_WIDTH, c.lWidth);
  if (c.lHeight != kUnset) ch.set(ATTR_LABEL_HEIGHT, c.lHeight);

  if (c.dimmed) ch.set(ATTR_DIMMED, 1);
  if (c.hidden) ch.set(ATTR_VISIBLE, 0);
  // Returns the new control's id, or the first negative status of its steps.
  return ch.ok() ? id : ch.status();
}

// Rows are built in order and the first failure stops the run; controls already made stay on the
// panel.
int buildControls(int panel, std::span<const CtrlDef> rows) {
  for (const CtrlDef& c : rows) {
    const int st = buildControl(panel, c);
    if (st < 0) return st;
  }
  return 0;
}

// Must follow buildControls, as it reads the ids stored through c.id.
int orderControls(int panel, std::span<const CtrlDef> rows) {
  std::vector<const CtrlDef*> byZ;
  for (const CtrlDef& c : rows)
    if (c.z != kUnset) byZ.push_back(&c);
  // The stable sort keeps rows with equal z in row order; positions are applied from the lowest z
  // up.
  std::stable_sort(byZ.begin(), byZ.end(),
                   [](const CtrlDef* a, const CtrlDef* b) { return a->z < b->z; });
  for (const CtrlDef* c : byZ) {
    const int st = SetCtrlAttribute(panel, *c->id, ATTR_ZPLANE_POSITION, c->z);
    if (st < 0) return st;
  }
  int pos = 0;
  // Tab positions count from 0 over only the rows marked tab, in row order.
  for (const CtrlDef& c : rows) {
    if (!c.tab) continue;
    const int st = SetCtrlAttribute(panel, *c.id, ATTR_TAB_ORDER_POSITION, pos++);
    if (st < 0) return st;
  }
  return 0;
}

int scalePanel(int panel, const PanelDef& d) {
  // Scales with the geometry from the panel row; any non-negative status becomes 0.
  const int st = ScalePanelToScreen(panel, d.top, d.left, d.height, d.width, d.keepScaling ? 1 : 0);
  return st < 0 ? st : 0;
}

int setCloseCtrl(int panel, int ctrl) {
  // Makes ctrl the panel's close control; returns 0 or the negative status.
  const int st = SetPanelAttribute(panel, ATTR_CLOSE_CTRL, ctrl);
  return st < 0 ? st : 0;
}

}  // namespace qsrc
