// Painting and operator handling of the layer's own widgets.
#include "widgets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStylePainter>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tqui {

// onClose, when set, runs first; the close event is ignored whichever way it answers, so the close
// box never closes the window here.
void PanelSurface::closeEvent(QCloseEvent* e) {
    if (onClose && onClose()) {
        e->ignore();
        return;
    }
    // A panel without close control keeps its window; the close box does nothing.
    e->ignore();
}

// The base handler runs first, so onResize sees the new size.
void PanelSurface::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (onResize) onResize();
}

namespace {

// Reads the width stored by setArrowWidth; a null widget or unset property gives kSpinArrowWidth.
int arrowWidthOf(const QWidget* w) {
    const QVariant v = w ? w->property("tqArrowWidth") : QVariant();
    return v.isValid() ? v.toInt() : kSpinArrowWidth;
}

// Compact numeric fields and rings: narrow arrows and a thin inset. The
// numeric arrows' divider runs between the frame's top and bottom edges
// (the base style draws it half a pixel above the up arrow and one and a half
// below the down arrow, so the arrows leave those rows free).
class CompactFieldStyle : public QProxyStyle {
public:
    // The proxy wraps Fusion and passes everything not overridden below to it.
    CompactFieldStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    // Example: a framed 60x20 field with 7-pixel arrows gives x = 52 and mid = 10, so up is
    // (52,2,7,8), down is (52,10,7,8) and the edit field is (1,2,51,16). Without buttons, the edit
    // field spans the width less the frame.
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override {
        if (cc == CC_ComboBox) return comboRect(opt, sc, w);
        const auto* sb = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
        if (cc != CC_SpinBox || !sb) return QProxyStyle::subControlRect(cc, opt, sc, w);
        const QRect r = sb->rect;
        const int fx = sb->frame ? 1 : 0;
        const int fy = sb->frame ? 2 : 0;
        const bool buttons = sb->buttonSymbols != QAbstractSpinBox::NoButtons;
        const int aw = arrowWidthOf(w);
        const int x = r.width() - 1 - aw;
        const int mid = r.height() / 2;
        QRect out;
        switch (sc) {
        case SC_SpinBoxUp:
            if (!buttons) return QRect();
            out = QRect(x, 2, aw, mid - 2);
            break;
        case SC_SpinBoxDown:
            if (!buttons) return QRect();
            out = QRect(x, mid, aw, r.height() - mid - 2);
            break;
        case SC_SpinBoxEditField:
            out = buttons ? QRect(fx, fy, std::max(0, x - fx), r.height() - 2 * fy)
                          : QRect(fx, fy, std::max(0, r.width() - 2 * fx), r.height() - 2 * fy);
            break;
        case SC_SpinBoxFrame:
            out = r;
            break;
        default:
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        }
        // visualRect mirrors the rectangle for right-to-left layouts.
        return visualRect(sb->direction, r, out);
    }

    // The up, down and edit rectangles are tried in that order; a point in none of them counts as
    // the frame.
    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt,
                                     const QPoint& pt, const QWidget* w) const override {
        // Any point outside the drop-down arrow counts as the edit field.
        if (cc == CC_ComboBox) {
            return comboRect(opt, SC_ComboBoxArrow, w).contains(pt) ? SC_ComboBoxArrow
                                                                   : SC_ComboBoxEditField;
        }
        if (cc != CC_SpinBox) return QProxyStyle::hitTestComplexControl(cc, opt, pt, w);
        for (SubControl sc : {SC_SpinBoxUp, SC_SpinBoxDown, SC_SpinBoxEditField}) {
            if (subControlRect(cc, opt, sc, w).contains(pt)) return sc;
        }
        return SC_SpinBoxFrame;
    }

private:
    // A ring: the drop-down arrow as wide as a numeric field's arrows (plus
    // its frame), the item text in the rest inside the frame.
    QRect comboRect(const QStyleOptionComplex* opt, SubControl sc, const QWidget* w) const {
        // Example: an 80x20 ring with 7-pixel arrows gives aw = 9, the arrow at (69,2,9,16) and
        // the text at (1,2,68,16).
        const QRect r = opt->rect;
        const int aw = arrowWidthOf(w) + 2;
        QRect out;
        switch (sc) {
        case SC_ComboBoxArrow: out = QRect(r.width() - 2 - aw, 2, aw, r.height() - 4); break;
        case SC_ComboBoxEditField:
            out = QRect(1, 2, std::max(0, r.width() - 3 - aw), r.height() - 4);
            break;
        case SC_ComboBoxFrame: out = r; break;
        // The popup list takes the whole box unmirrored.
        case SC_ComboBoxListBoxPopup: return r;
        default: return QProxyStyle::subControlRect(CC_ComboBox, opt, sc, w);
        }
        return visualRect(opt->direction, r, out);
    }
};

}  // namespace

// One style shared by every field, parented to the application so it goes with it; the QPointer
// makes a new one if it was deleted.
QStyle* compactFieldStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new CompactFieldStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void setArrowWidth(QWidget* field, int pixels) {
    if (!field || field->property("tqArrowWidth").toInt() == pixels) return;
    field->setProperty("tqArrowWidth", pixels);
    // The style's rectangles changed: let the widget lay itself out again.
    QEvent e(QEvent::StyleChange);
    QCoreApplication::sendEvent(field, &e);
    field->update();
}

NumericBox::NumericBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setStyle(compactFieldStyle());
    // Twelve decimals and the full double range keep the base class from rounding or clamping
    // first, and with keyboard tracking off the value changes only when editing ends.
    setDecimals(12);
    setRange(-DBL_MAX, DBL_MAX);
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAccelerated(false);
    // textEdited fires only for operator typing, not for setText, so edited_ marks real edits.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        edited_ = true;
        typed_ = t;
    });
    // Runs on Enter or focus loss, and reports only when the operator typed since the last report.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (!edited_) return;
        edited_ = false;
        // The typed text, not the reformatted one: digits beyond the shown
        // precision are kept.
        bool ok = false;
        double v = typed_.trimmed().toDouble(&ok);
        // Unparsable or infinite text falls back to the current value.
        if (!ok || !std::isfinite(v)) v = value();
        if (onUserValue) onUserValue(v);
    });
}

namespace {
// Complete numbers such as "1.", ".5" or "-3e4", with surrounding spaces.
const QRegularExpression& numberPattern() {
    static const QRegularExpression re(
        R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)");
    return re;
}
const QRegularExpression& partialPattern() {
    // Prefixes that can still grow into a number, such as "", "-", "." or "1e".
    static const QRegularExpression re(R"(^\s*[+-]?(\d*\.?\d*)([eE][+-]?\d*)?\s*$)");
    return re;
}
}  // namespace

// Acceptable for a whole number, Intermediate for a prefix so typing can go on, Invalid otherwise
// (e.g. "1x"), which blocks the keystroke.
QValidator::State NumericBox::validate(QString& input, int&) const {
    if (numberPattern().match(input).hasMatch()) return QValidator::Acceptable;
    if (partialPattern().match(input).hasMatch()) return QValidator::Intermediate;
    return QValidator::Invalid;
}

// Example: an integer field with range 0 to 10 turns "12.6" into 10 and "3.6" into 4.
double NumericBox::valueFromText(const QString& text) const {
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return value();
    v = std::clamp(v, minimum(), maximum());
    if (integer) v = std::round(v);
    return v;
}

QString NumericBox::textFromValue(double v) const {
    // digits is held to 0..15 and integer fields show no decimals; with digits 2, 3.14159 shows
    // "3.14".
    return QString::number(v, 'f', integer ? 0 : std::clamp(digits, 0, 15));
}

// Text left unfinished when editing ends is replaced by the current value's formatting.
void NumericBox::fixup(QString& input) const { input = textFromValue(value()); }

void NumericBox::showValue(double v) {
    // With the blocker, neither setValue nor setText emits signals, so onUserValue is not
    // triggered by programmatic display.
    QSignalBlocker b(this);
    setValue(v);
    lineEdit()->setText(textFromValue(v));
    // A value longer than the field shows its start (sign and leading digits).
    if (!lineEdit()->hasFocus()) lineEdit()->setCursorPosition(0);
}

void NumericBox::setArrows(bool on) {
    arrows_ = on;
    fitArrows();
}

void NumericBox::fitArrows() {
    bool show = arrows_;
    if (show) {
        // Text room beside the arrows: the edit field less the edit's margins.
        const QMargins m = lineEdit()->textMargins();
        // Example: width 60, 7-pixel arrows and no margins give room 47, so arrows show only while
        // the widest formatted value is at most 47 pixels.
        const int room = width() - 1 - arrowWidthOf(this) - 1 - 4 - m.left() - m.right();
        const QFontMetrics fm(font());
        int widest = fm.horizontalAdvance(textFromValue(value()));
        for (double end : {minimum(), maximum()}) {
            // Range ends at ±DBL_MAX (an unbounded side) are skipped; only the shown value and
            // finite ends count.
            if (std::abs(end) < DBL_MAX) widest = std::max(widest, fm.horizontalAdvance(textFromValue(end)));
        }
        show = room >= widest;
    }
    const auto want = show ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons;
    // Set only on a change, since each setButtonSymbols call makes the spin box redo its layout.
    if (buttonSymbols() != want) setButtonSymbols(want);
}

void NumericBox::resizeEvent(QResizeEvent* e) {
    QDoubleSpinBox::resizeEvent(e);
    fitArrows();
}

void NumericBox::changeEvent(QEvent* e) {
    QDoubleSpinBox::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fitArrows();
}

// The value is not changed here: onUserValue gets value + steps × increment, e.g. 2 + (−3 × 0.5) =
// 0.5. Clearing edited_ keeps a pending typed text from being reported too.
void NumericBox::stepBy(int steps) {
    if (isReadOnly()) return;
    edited_ = false;
    if (onUserValue) onUserValue(value() + steps * singleStep());
}

QRect CheckBox::indicatorRect() const {
    // Example: a 40x16 box gives the square (12,0,16,16).
    const int side = std::min(width(), height());
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void CheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.rect = indicatorRect();
    // Only the indicator is painted; the label is drawn elsewhere.
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, opt);
}

BinarySwitch::BinarySwitch(QWidget* parent, bool vert) : QWidget(parent), vertical(vert) {
    setFocusPolicy(Qt::StrongFocus);
}

QSize BinarySwitch::sizeHint() const { return vertical ? QSize(15, 30) : QSize(32, 15); }

void BinarySwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the one-pixel antialiased outline on whole pixels.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Dimmed: a faded body with a light outline.
    const bool enabled = isEnabled();
    const QColor face = enabled ? body : body.lighter(112);
    p.setPen(QPen(enabled ? body.darker(170) : body.darker(125), 1));
    p.setBrush(face.darker(115));
    p.drawRoundedRect(r, 3, 3);
    // The knob sits at the "on" end: right when horizontal, top when vertical.
    QRectF knob;
    if (vertical) {
        double h = r.height() / 2;
        // Vertical: the knob fills the top half when on, the bottom half when off.
        knob = QRectF(r.left() + 1, on ? r.top() + 1 : r.top() + h, r.width() - 2, h - 1);
    } else {
        double w = r.width() / 2;
        // Horizontal: the knob fills the right half when on, the left half when off.
        knob = QRectF(on ? r.left() + w : r.left() + 1, r.top() + 1, w - 1, r.height() - 2);
    }
    p.setBrush(enabled ? body.lighter(120) : face);
    p.drawRoundedRect(knob, 2, 2);
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void BinarySwitch::mousePressEvent(QMouseEvent* e) {
    // Toggles on press, not on release; right and middle clicks and a non-interactive switch do
    // nothing.
    if (!interactive || e->button() != Qt::LeftButton) return;
    on = !on;
    update();
    if (onUserToggle) onUserToggle();
}

void BinarySwitch::keyPressEvent(QKeyEvent* e) {
    // Other keys go to the base class so focus moves and shortcuts keep working.
    if (interactive && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)) {
        on = !on;
        update();
        if (onUserToggle) onUserToggle();
        return;
    }
    QWidget::keyPressEvent(e);
}

Decoration::Decoration(QWidget* parent, bool rnd) : QWidget(parent), round(rnd) {
    // Mouse clicks pass through the shape to the controls under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Decoration::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (round) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(frame.darker(160), 1.5));
        p.setBrush(frame);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        return;
    }
    // A raised frame: light edge top-left, dark edge bottom-right.
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(frame.lighter(130));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(frame.darker(150));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(frame.darker(120));
    // An inner outline two pixels in from the edges.
    p.drawRect(r.adjusted(2, 2, -2, -2));
}

}  // namespace tqui
