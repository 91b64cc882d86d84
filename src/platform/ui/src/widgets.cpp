// Painting and operator handling of the layer's own widgets.
#include "widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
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

NumericBox::NumericBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(12);
    setRange(-DBL_MAX, DBL_MAX);
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAccelerated(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        edited_ = true;
        typed_ = t;
    });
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
    p.setPen(QPen(body.darker(170), 1));
    p.setBrush(body.darker(115));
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
    p.setBrush(isEnabled() ? body.lighter(120) : body);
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
