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
#include <QRegularExpression>

#include <cfloat>
#include <cmath>

namespace tqui {

void PanelSurface::closeEvent(QCloseEvent* e) {
    if (onClose && onClose()) {
        e->ignore();
        return;
    }
    // A panel without close control keeps its window; the close box does nothing.
    e->ignore();
}

void PanelSurface::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (onResize) onResize();
}

namespace {

// The layer's style with compact numeric fields: narrow arrows and a thin
// inset, so that values stay readable in fields a few digits wide.
class CompactSpinStyle : public QProxyStyle {
public:
    CompactSpinStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override {
        const auto* sb = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
        if (cc != CC_SpinBox || !sb) return QProxyStyle::subControlRect(cc, opt, sc, w);
        const QRect r = sb->rect;
        const int fx = sb->frame ? 1 : 0;
        const int fy = sb->frame ? 2 : 0;
        const bool buttons = sb->buttonSymbols != QAbstractSpinBox::NoButtons;
        const int x = r.width() - 1 - kSpinArrowWidth;
        const int mid = r.height() / 2;
        QRect out;
        switch (sc) {
        case SC_SpinBoxUp:
            if (!buttons) return QRect();
            out = QRect(x, 1, kSpinArrowWidth, mid - 1);
            break;
        case SC_SpinBoxDown:
            if (!buttons) return QRect();
            out = QRect(x, mid, kSpinArrowWidth, r.height() - mid - 1);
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
        return visualRect(sb->direction, r, out);
    }

    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt,
                                     const QPoint& pt, const QWidget* w) const override {
        if (cc != CC_SpinBox) return QProxyStyle::hitTestComplexControl(cc, opt, pt, w);
        for (SubControl sc : {SC_SpinBoxUp, SC_SpinBoxDown, SC_SpinBoxEditField}) {
            if (subControlRect(cc, opt, sc, w).contains(pt)) return sc;
        }
        return SC_SpinBoxFrame;
    }
};

QStyle* compactSpinStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new CompactSpinStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

NumericBox::NumericBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setStyle(compactSpinStyle());
    setDecimals(12);
    setRange(-DBL_MAX, DBL_MAX);
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAccelerated(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        edited_ = true;
        typed_ = t;
    });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { fitText(); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (!edited_) return;
        edited_ = false;
        // The typed text, not the reformatted one: digits beyond the shown
        // precision are kept.
        bool ok = false;
        double v = typed_.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) v = value();
        if (onUserValue) onUserValue(v);
    });
}

namespace {
const QRegularExpression& numberPattern() {
    static const QRegularExpression re(
        R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)");
    return re;
}
const QRegularExpression& partialPattern() {
    static const QRegularExpression re(R"(^\s*[+-]?(\d*\.?\d*)([eE][+-]?\d*)?\s*$)");
    return re;
}
}  // namespace

QValidator::State NumericBox::validate(QString& input, int&) const {
    if (numberPattern().match(input).hasMatch()) return QValidator::Acceptable;
    if (partialPattern().match(input).hasMatch()) return QValidator::Intermediate;
    return QValidator::Invalid;
}

double NumericBox::valueFromText(const QString& text) const {
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return value();
    v = std::clamp(v, minimum(), maximum());
    if (integer) v = std::round(v);
    return v;
}

QString NumericBox::textFromValue(double v) const {
    return QString::number(v, 'f', integer ? 0 : std::clamp(digits, 0, 15));
}

void NumericBox::fixup(QString& input) const { input = textFromValue(value()); }

void NumericBox::showValue(double v) {
    QSignalBlocker b(this);
    setValue(v);
    lineEdit()->setText(textFromValue(v));
    fitText();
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
        const int room = width() - 1 - kSpinArrowWidth - 1 - 4;
        show = room >= QFontMetrics(font()).horizontalAdvance(QStringLiteral("0"));
    }
    const auto want = show ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons;
    if (buttonSymbols() != want) setButtonSymbols(want);
    fitText();
}

void NumericBox::fitText() {
    QLineEdit* e = lineEdit();
    const QFont base = font();
    QFont f = base;
    const QString t = e->text();
    const int room = e->width() - 4;   // less the edit's own margins
    int px = QFontInfo(base).pixelSize();
    const int smallest = std::max(7, px - 3);
    auto fits = [&] { return QFontMetrics(f).horizontalAdvance(t) <= room; };
    if (room > 0 && !fits()) {
        // First a narrower cut of the face, then smaller sizes of it.
        if (base.stretch() == QFont::AnyStretch || base.stretch() > QFont::SemiCondensed)
            f.setStretch(QFont::SemiCondensed);
        while (!fits() && px > smallest) f.setPixelSize(--px);
    }
    if (e->font() != f) e->setFont(f);
}

void NumericBox::resizeEvent(QResizeEvent* e) {
    QDoubleSpinBox::resizeEvent(e);
    fitArrows();
}

void NumericBox::changeEvent(QEvent* e) {
    QDoubleSpinBox::changeEvent(e);
    if (e->type() == QEvent::FontChange) fitArrows();   // fits the text too
}

void NumericBox::stepBy(int steps) {
    if (isReadOnly()) return;
    edited_ = false;
    if (onUserValue) onUserValue(value() + steps * singleStep());
}

BinarySwitch::BinarySwitch(QWidget* parent, bool vert) : QWidget(parent), vertical(vert) {
    setFocusPolicy(Qt::StrongFocus);
}

QSize BinarySwitch::sizeHint() const { return vertical ? QSize(15, 30) : QSize(32, 15); }

void BinarySwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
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
        knob = QRectF(r.left() + 1, on ? r.top() + 1 : r.top() + h, r.width() - 2, h - 1);
    } else {
        double w = r.width() / 2;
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
    if (!interactive || e->button() != Qt::LeftButton) return;
    on = !on;
    update();
    if (onUserToggle) onUserToggle();
}

void BinarySwitch::keyPressEvent(QKeyEvent* e) {
    if (interactive && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)) {
        on = !on;
        update();
        if (onUserToggle) onUserToggle();
        return;
    }
    QWidget::keyPressEvent(e);
}

Decoration::Decoration(QWidget* parent, bool rnd) : QWidget(parent), round(rnd) {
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
    p.drawRect(r.adjusted(2, 2, -2, -2));
}

}  // namespace tqui
