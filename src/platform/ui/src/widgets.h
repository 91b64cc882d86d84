// Qt widgets of our own behind the control kinds and panels.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QWidget>

#include <functional>

namespace tqui {

// Panel surface: a top-level window or a child panel's client area.
class PanelSurface : public QWidget {
public:
    explicit PanelSurface(QWidget* parent) : QWidget(parent) {}
    std::function<bool()> onClose;     // true: the close is taken over (not closed)
    std::function<void()> onResize;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// Width of the narrow up/down arrows of numeric fields and of the drop-down
// arrow of rings at the design size, in pixels.
inline constexpr int kSpinArrowWidth = 7;

// Width of the cut in which numeric fields draw their values (percent of the
// regular width): narrow enough that a field shows every value of its range
// at its precision, as the panels lay the fields out.
inline constexpr int kNumberStretch = 70;

// The layer's style for numeric fields and rings: narrow arrows and a thin
// inset, so that values stay readable in fields a few digits wide. A field's
// arrow width follows setArrowWidth (it scales with the panel).
QStyle* compactFieldStyle();
void setArrowWidth(QWidget* field, int pixels);

// Numeric entry: any number may be typed; on Enter or leaving the field it is
// brought into the range. Up/down keys and buttons step by the increment.
// Every value is drawn in the field's own font, so a row of fields shows one
// text size; a value longer than the field shows its start.
class NumericBox : public QDoubleSpinBox {
public:
    explicit NumericBox(QWidget* parent);
    int digits = 2;                    // shown after the point
    bool integer = false;
    std::function<void(double)> onUserValue;   // operator finished an edit or stepped

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double v) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    // Shows v with the control's digits, without signals.
    void showValue(double v);
    QLineEdit* edit() const { return lineEdit(); }
    // Up/down arrows wanted; they are drawn only while the field leaves room
    // beside them for the widest value of its range (for an unbounded range,
    // of the value shown); keys and the wheel step either way.
    void setArrows(bool on);
    bool arrowsShown() const { return buttonSymbols() != QAbstractSpinBox::NoButtons; }
    // Shows or hides the arrows for the field's present size, font and range.
    void fitArrows();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool edited_ = false;
    bool arrows_ = false;
    QString typed_;
};

// Check box whose label is a text of its own beside it: the indicator is the
// largest square that fits the control's box, centred in it, so that its
// whole frame and check mark show at every size the panel gives the box.
class CheckBox : public QCheckBox {
public:
    explicit CheckBox(QWidget* parent) : QCheckBox(parent) {}
    QRect indicatorRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    // The whole box takes the click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Two-state switch drawn as a slide; horizontal or vertical.
class BinarySwitch : public QWidget {
public:
    BinarySwitch(QWidget* parent, bool vertical);
    bool on = false;
    bool vertical;
    bool interactive = true;
    QColor body{0xC0, 0xC0, 0xC0};
    std::function<void()> onUserToggle;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Frame or round shape without value.
class Decoration : public QWidget {
public:
    Decoration(QWidget* parent, bool round);
    bool round;
    QColor frame{0xC0, 0xC0, 0xC0};

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tqui
