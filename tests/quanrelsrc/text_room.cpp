// Text room of each kind of control, taken from the widget and its style the
// way the widget paints: a line edit's text inside its contents less the two
// pixels of margin on each side; a combo box's item inside its edit field
// less one pixel on each side; a button's face inside its contents; a label
// inside its own rectangle.
#include "text_room.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <sstream>

#include "ui/testing.h"
#include "ui/ui.h"

namespace pt {
namespace {

// Records an overflow when the text's advance width is larger than roomW or the font's line height
// is larger than roomH; either one alone is enough. The height is one line of the font, whatever
// the text holds.
void check(std::vector<Overflow>* out, int ctrl, const char* part, const QString& text,
           const QFontMetrics& fm, int roomW, int roomH) {
  // An empty text takes no room, so it is not reported even when the room is zero or negative.
  if (text.isEmpty()) return;
  const int w = fm.horizontalAdvance(text);
  const int h = fm.height();
  if (w > roomW || h > roomH) out->push_back({ctrl, part, text.toStdString(), w, h, roomW, roomH});
}

// Rebuilds the frame option the line edit paints with, so the contents rectangle comes from the
// same style, frame width and sunken state the widget itself uses.
QRect lineEditText(const QLineEdit* e) {
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->rect();
  // Only a framed edit loses its frame width; a frameless edit keeps its whole rectangle.
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
  const QMargins m = e->textMargins();
  // The edit's own text margins come off first, then two pixels on each side. For example, a
  // contents rectangle 100 px wide with no text margins leaves 96 px for the text.
  return r.marginsRemoved(m).adjusted(2, 0, -2, 0);
}

void lineEdit(std::vector<Overflow>* out, int ctrl, const QLineEdit* e) {
  const QRect r = lineEditText(e);
  check(out, ctrl, "value", e->text(), QFontMetrics(e->font()), r.width(), r.height());
}

// Every item is measured, not just the current one, so a ring fails on its widest entry even while
// a shorter one is selected. All items share one room: the style's edit field less one pixel on
// each side.
void comboItems(std::vector<Overflow>* out, int ctrl, const QComboBox* cb) {
  QStyleOptionComboBox opt;
  opt.initFrom(cb);
  opt.editable = cb->isEditable();
  opt.frame = cb->hasFrame();
  opt.subControls = QStyle::SC_All;
  const QRect r = cb->style()
                      ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb)
                      .adjusted(1, 0, -1, 0);
  const QFontMetrics fm(cb->font());
  for (int i = 0; i < cb->count(); ++i) check(out, ctrl, "item", cb->itemText(i), fm, r.width(), r.height());
}

// The option carries the text and the auto-default feature, because the style can size the
// contents rectangle differently for an auto-default button.
void button(std::vector<Overflow>* out, int ctrl, const QPushButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.features = QStyleOptionButton::None;
  if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
  const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
  QString face = b->text();
  // Qt draws an ampersand as a shortcut underline, not as a character, so ampersands are dropped
  // before measuring.
  face.remove(QLatin1Char('&'));
  check(out, ctrl, "face", face, QFontMetrics(b->font()), r.width(), r.height());
}

// A missing label is skipped. A label's room is its whole rectangle, with no indent or margin
// taken off.
void label(std::vector<Overflow>* out, int ctrl, const char* part, const QLabel* l) {
  if (!l) return;
  check(out, ctrl, part, l->text(), QFontMetrics(l->font()), l->width(), l->height());
}

}  // namespace

// Scans control ids upward from 2 and stops at the first id with no widget, so a gap in the ids
// ends the scan. Each control gives its label, when it has label text, and then the text its kind
// draws.
std::vector<Overflow> overflowingTexts(int panel) {
  std::vector<Overflow> out;
  for (int id = 2;; ++id) {
    QWidget* w = tqui::test::CtrlWidget(panel, id);
    if (!w) break;
    // A hidden control lays out its parts when it is first shown: lay them out now.
    if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
      // A resize event with equal old and new sizes makes the widget lay out its parts at its
      // current size. Clearing the flag keeps Qt from sending a second one when the panel is
      // shown.
      QResizeEvent re(w->size(), w->size());
      QCoreApplication::sendEvent(w, &re);
      w->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    std::string labelText;
    GetCtrlAttribute(panel, id, ATTR_LABEL_TEXT, &labelText);
    if (!labelText.empty())
      label(&out, id, "label", qobject_cast<QLabel*>(tqui::test::LabelWidget(panel, id)));
    int kind = 0;
    GetCtrlAttribute(panel, id, ATTR_CTRL_KIND, &kind);
    switch (kind) {
      // Numeric controls hold their line edit as a child, while a string control is the line edit
      // itself.
      case CTRL_NUMERIC:
      case CTRL_NUMERIC_STYLE2:
        lineEdit(&out, id, w->findChild<QLineEdit*>());
        break;
      case CTRL_STRING: lineEdit(&out, id, static_cast<QLineEdit*>(w)); break;
      case CTRL_RING: comboItems(&out, id, static_cast<QComboBox*>(w)); break;
      case CTRL_COMMAND_BUTTON: button(&out, id, static_cast<QPushButton*>(w)); break;
      case CTRL_TEXT_MSG: label(&out, id, "value", static_cast<QLabel*>(w)); break;
      // Other kinds draw no text that is checked here.
      default: break;
    }
  }
  return out;
}

// Writes one line per overflow: the control id, the part, the quoted text, then text size against
// room. An empty list gives an empty string.
std::string describe(const std::vector<Overflow>& list) {
  std::ostringstream os;
  for (const Overflow& o : list)
    os << "  control " << o.ctrl << " " << o.part << " \"" << o.text << "\": " << o.textWidth
       << " x " << o.textHeight << " in " << o.roomWidth << " x " << o.roomHeight << "\n";
  return os.str();
}

}  // namespace pt
