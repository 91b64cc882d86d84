// Controls: creation by kind, settings, values, look, placement, commits.
#include "graph_widget.h"
#include "registry.h"
#include "widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace tqui {

namespace {

bool isNumeric(int kind) { return kind == CTRL_NUMERIC || kind == CTRL_NUMERIC_STYLE2; }
bool isSwitch(int kind) { return kind == CTRL_BINARY_SWITCH || kind == CTRL_BINARY_SWITCH_VERT; }
bool hasValueType(int kind) { return isNumeric(kind) || isSwitch(kind) || kind == CTRL_RING; }
// Command buttons show their label on the face and text messages take it as their text; every
// other kind gets a separate label widget.
bool hasSeparateLabel(int kind) {
    return kind != CTRL_COMMAND_BUTTON && kind != CTRL_TEXT_MSG;
}

// Integer controls store whole numbers; std::round moves halves away from zero, so 2.5 gives 3 and
// -2.5 gives -3.
double roundIf(const Ctrl& c, double v) { return c.dataType == VAL_INTEGER ? std::round(v) : v; }

// NaN gives 0 and values beyond the int range saturate, e.g. 1e12 gives INT_MAX; the rest round to
// nearest, 2.5 giving 3.
int toInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(std::lround(v));
}

// Text the control shows for its raw value text.
QString shownText(const Ctrl& c, const std::string& raw) {
    QString s = qstr(raw);
    return isSymbolFont(c.textFont) ? symbolText(s) : s;
}

// Colours of a dimmed control: texts turn grey, faces and fields fade toward
// a light grey, so that a dimmed control reads as not operable.
QColor mixed(const QColor& a, const QColor& b, double t) {
    // Blends each channel linearly from a toward b by t and keeps a's alpha; e.g. red 0 mixed
    // toward 0xA0 (160) at 0.75 gives 120.
    auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                  a.alpha());
}
QColor dimmedText(const QColor& c) { return mixed(c, QColor(0xA0, 0xA0, 0xA0), 0.75); }
QColor dimmedFace(const QColor& c) { return mixed(c, QColor(0xD8, 0xD8, 0xD8), 0.6); }
QColor dimmedField(const QColor& c) { return mixed(c, QColor(0xD0, 0xD0, 0xD0), 0.45); }

// Sets a colour role for the active and inactive groups and its dimmed form
// for the disabled group.
void setRole(QPalette& pal, QPalette::ColorRole role, const QColor& c, const QColor& dimmed) {
    // Active and inactive groups share the colour, so a control does not change when its window
    // loses focus; Qt draws a disabled widget from the disabled group, which is how applyDimmed
    // shows the dimmed form.
    pal.setColor(QPalette::Active, role, c);
    pal.setColor(QPalette::Inactive, role, c);
    pal.setColor(QPalette::Disabled, role, dimmed);
}

void setTextRole(QWidget* w, QPalette::ColorRole role, int rgb) {
    QPalette pal = w->palette();
    QColor c = qcolor(rgb);
    setRole(pal, role, c, dimmedText(c));
    w->setPalette(pal);
}

// Sets the role for every colour group at once, so backgrounds set here are not dimmed.
void setBg(QWidget* w, QPalette::ColorRole role, int rgb) {
    QPalette pal = w->palette();
    pal.setColor(role, qcolor(rgb));
    w->setPalette(pal);
}

// Any value other than right or centre gives left alignment; text is always vertically centred.
Qt::Alignment alignmentOf(int justify) {
    switch (justify) {
    case VAL_RIGHT_JUSTIFIED: return Qt::AlignRight | Qt::AlignVCenter;
    case VAL_CENTER_JUSTIFIED: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Cuts UTF-8 text to at most n characters.
std::string cutChars(const std::string& s, int n) {
    // n of zero or less means no limit. Lengths count QString units, which are UTF-16 code units,
    // and a text that fits comes back as given without re-encoding.
    if (n <= 0) return s;
    QString q = qstr(s);
    if (q.size() <= n) return s;
    return sstr(q.left(n));
}

// Rebuilds the combobox from the item list with its signals blocked, so filling it reports no
// activations; a body that is not a combobox is left alone.
void refreshRing(Ctrl& c) {
    auto* cb = qobject_cast<QComboBox*>(c.body.data());
    if (!cb) return;
    QSignalBlocker b(cb);
    cb->clear();
    for (auto& it : c.items) cb->addItem(qstr(it.label));
    cb->setCurrentIndex(c.index);
}

// A text message that keeps its width draws a text a little wider than that
// in a narrower cut of its font (down to three quarters of the regular
// width) rather than cutting its end off.
void fitFixedText(Ctrl& c) {
    auto* l = static_cast<QLabel*>(c.body.data());
    const Panel* panel = findPanel(c.panel);
    QFont f = makeFont(c.textFont, scaledFontPx(c.textSize, panel ? panel->fontScale : 1.0),
                       c.textBold);
    const QString t = l->text();
    const int room = c.geom.width();
    // (a condensed face is drawn at 87 percent of the regular width)
    int stretch = QFontInfo(f).family().contains(QLatin1String("Condensed")) ? QFont::SemiCondensed
                                                                             : QFont::Unstretched;
    // Steps the stretch down one percent of the regular width at a time, from 100 or from 87 for a
    // condensed family, until the text fits the control's width or 75 is reached.
    while (!t.isEmpty() && QFontMetrics(f).horizontalAdvance(t) > room && stretch > 75)
        f.setStretch(--stretch);
    // The font is set only when it differs, so an unchanged label is not updated.
    if (l->font() != f) l->setFont(f);
}

int labelTextWidth(const Ctrl& c) {
    if (!c.label) return 0;
    // Two pixels beyond the text's advance, so the last glyph is not clipped.
    return c.label->fontMetrics().horizontalAdvance(c.label->text()) + 2;
}

void autoLabelGeom(Ctrl& c) {
    if (!c.label) return;
    // The width tracks the text unless ATTR_LABEL_WIDTH set it; the height is filled in only while
    // zero or less, so a set height stays.
    if (!c.labelWidthSet) c.labelGeom.setWidth(labelTextWidth(c));
    if (c.labelGeom.height() <= 0) c.labelGeom.setHeight(c.label->fontMetrics().height() + 1);
}

}  // namespace

double clampValue(const Ctrl& c, double v) {
    // NaN becomes 0 before clamping and an infinite limit leaves its side open. std::clamp needs
    // minV <= maxV, which rangeChanged keeps. E.g. with range 0..10 on an integer control, 7.6
    // gives 8 and 12 gives 10.
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, c.minV, c.maxV);
    return roundIf(c, v);
}

void fireCommit(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    // The control is looked up again by its ids, so a discarded one fires nothing; only hot,
    // undimmed controls with a callback commit.
    if (!c || !c->callback || c->mode != VAL_HOT || c->dimmed) return;
    // Callback and data are copied first, so nothing of the control is read after the callback,
    // which may change or discard it.
    CtrlCallbackPtr cb = c->callback;
    void* data = c->callbackData;
    cb(panel, control, EVENT_COMMIT, data, 0, 0);
}

void updateLabel(Ctrl& c) {
    // Command buttons show the label on their face with its mnemonic; other kinds show it as plain
    // text in the separate label, hidden while the text is empty.
    if (c.kind == CTRL_COMMAND_BUTTON) {
        if (auto* b = qobject_cast<QPushButton*>(c.body.data())) b->setText(accelText(c.labelRaw));
        return;
    }
    if (!c.label) return;
    c.label->setText(plainText(c.labelRaw));
    c.label->setVisible(c.visible && c.labelVisible && !c.labelRaw.empty());
    autoLabelGeom(c);
}

void applyCtrlLook(Ctrl& c) {
    // Texts at their design sizes times the panel's font scale.
    const Panel* panel = findPanel(c.panel);
    // A control whose panel is not found draws at scale 1.
    const double scale = panel ? panel->fontScale : 1.0;
    const QFont lf = makeFont(c.labelFont, scaledFontPx(c.labelSize, scale), c.labelBold);
    if (c.label) {
        c.label->setFont(lf);
        setTextRole(c.label, QPalette::WindowText, c.labelColor);
        c.label->setAutoFillBackground(!isTransparent(c.labelBg));
        if (!isTransparent(c.labelBg)) setBg(c.label, QPalette::Window, c.labelBg);
        autoLabelGeom(c);
    }
    // The on and off texts of a switch use the label font and colour.
    for (QLabel* l : {c.onLabel.data(), c.offLabel.data()}) {
        if (!l) continue;
        l->setFont(lf);
        setTextRole(l, QPalette::WindowText, c.labelColor);
    }
    QWidget* w = c.body;
    if (!w) return;
    const QFont tf = makeFont(c.textFont, scaledFontPx(c.textSize, scale), c.textBold);
    // Arrows of numeric fields and rings scale with their texts.
    if (isNumeric(c.kind) || c.kind == CTRL_RING)
        setArrowWidth(w, scale == 1.0 ? kSpinArrowWidth
                                      : std::max(3, static_cast<int>(kSpinArrowWidth * scale)));
    switch (c.kind) {
    case CTRL_NUMERIC:
    case CTRL_NUMERIC_STYLE2:
    case CTRL_STRING:
    case CTRL_RING: {
        if (isNumeric(c.kind)) {
            // Numbers in the narrow cut of the value font, the same in every field.
            QFont nf = tf;
            nf.setStretch(kNumberStretch);
            w->setFont(nf);
        } else {
            w->setFont(tf);
        }
        // The edit's own two-pixel inset beside the text scales like the rest.
        if (QLineEdit* e = c.kind == CTRL_STRING ? static_cast<QLineEdit*>(w)
                           : c.kind == CTRL_RING ? nullptr
                                                 : static_cast<NumericBox*>(w)->edit()) {
            // Negative margins eat into the edit's own two-pixel inset: scale 1 or more gives 0,
            // scale 0.5 gives lround(1) = 1 and a margin of -1, scale 0.2 gives lround(0.4) = 0
            // and a margin of -2.
            const int inset = -(2 - static_cast<int>(std::lround(2 * std::min(1.0, scale))));
            // Only a changed margin is set.
            if (e->textMargins().left() != inset) e->setTextMargins(inset, 0, inset, 0);
        }
        if (isNumeric(c.kind)) static_cast<NumericBox*>(w)->fitArrows();
        QPalette pal = w->palette();
        // A transparent background gives alpha 0, and its dimmed form stays transparent instead of
        // fading toward grey.
        const QColor base = isTransparent(c.textBg) ? QColor(0, 0, 0, 0) : qcolor(c.textBg);
        const QColor text = qcolor(c.textColor);
        setRole(pal, QPalette::Base, base, isTransparent(c.textBg) ? base : dimmedField(base));
        setRole(pal, QPalette::Text, text, dimmedText(text));
        setRole(pal, QPalette::ButtonText, text, dimmedText(text));
        // The ring's button face follows the background only when that is opaque.
        if (c.kind == CTRL_RING && !isTransparent(c.textBg))
            setRole(pal, QPalette::Button, base, dimmedField(base));
        w->setPalette(pal);
        if (c.kind == CTRL_STRING) static_cast<QLineEdit*>(w)->setAlignment(alignmentOf(c.justify));
        // The kinds left in this case are the two numeric ones, whose box takes the alignment.
        if (c.kind != CTRL_STRING && c.kind != CTRL_RING)
            static_cast<NumericBox*>(w)->setAlignment(alignmentOf(c.justify));
        break;
    }
    case CTRL_TEXT_MSG: {
        auto* l = static_cast<QLabel*>(w);
        l->setFont(tf);
        l->setAlignment(alignmentOf(c.justify));
        setTextRole(l, QPalette::WindowText, c.textColor);
        l->setAutoFillBackground(!isTransparent(c.textBg));
        if (!isTransparent(c.textBg)) setBg(l, QPalette::Window, c.textBg);
        // The text is set again because switching the text font to or from the symbol font changes
        // the shown characters.
        l->setText(shownText(c, c.text));
        break;
    }
    case CTRL_COMMAND_BUTTON: {
        w->setFont(lf);
        QPalette pal = w->palette();
        const QColor face = qcolor(c.buttonColor);
        const QColor text = qcolor(c.labelColor);
        setRole(pal, QPalette::Button, face, dimmedFace(face));
        setRole(pal, QPalette::ButtonText, text, dimmedText(text));
        w->setPalette(pal);
        break;
    }
    case CTRL_BINARY_SWITCH:
    case CTRL_BINARY_SWITCH_VERT:
        // The switch colour is a field of the widget, so it needs an explicit repaint.
        static_cast<BinarySwitch*>(w)->body = qcolor(c.buttonColor);
        w->update();
        break;
    case CTRL_DECORATION_FRAME:
    case CTRL_DECORATION_SHAPE:
        static_cast<Decoration*>(w)->frame = qcolor(c.frameColor);
        w->update();
        break;
    case CTRL_GRAPH:
        // The axis texts; the plot area's margins follow them.
        if (w->font() != tf) {
            w->setFont(tf);
            static_cast<GraphWidget*>(w)->axesChanged();
        }
        break;
    default:
        break;
    }
}

void applyCtrlValue(Ctrl& c) {
    QWidget* w = c.body;
    if (!w) return;
    // The widget's Qt signals are blocked while it is brought in line with the stored state, so
    // the handlers connected in NewCtrl do not take these changes for user input.
    QSignalBlocker block(w);
    // Only hot controls accept input; indicators show their value read-only.
    bool hot = c.mode == VAL_HOT;
    switch (c.kind) {
    case CTRL_NUMERIC:
    case CTRL_NUMERIC_STYLE2: {
        auto* n = static_cast<NumericBox*>(w);
        n->integer = c.dataType == VAL_INTEGER;
        n->digits = c.precision;
        // Qt redoes its text and size work on every range change: only on a change.
        const double lo = std::isfinite(c.minV) ? c.minV : -DBL_MAX;
        const double hi = std::isfinite(c.maxV) ? c.maxV : DBL_MAX;
        if (n->minimum() != lo || n->maximum() != hi) n->setRange(lo, hi);
        if (n->singleStep() != c.incr) n->setSingleStep(c.incr);
        n->setReadOnly(!hot);
        n->showValue(c.value);
        n->setArrows(hot);
        break;
    }
    case CTRL_STRING: {
        auto* e = static_cast<QLineEdit*>(w);
        // A maxLen of 0 means no limit and gives QLineEdit its default maximum of 32767.
        e->setMaxLength(c.maxLen > 0 ? c.maxLen : 32767);
        e->setReadOnly(!hot);
        e->setText(shownText(c, c.text));
        // Puts the cursor at the start, so a long text shows its beginning.
        e->setCursorPosition(0);
        break;
    }
    case CTRL_TEXT_MSG:
        static_cast<QLabel*>(w)->setText(shownText(c, c.text));
        break;
    case CTRL_CHECK_BOX:
        static_cast<QCheckBox*>(w)->setChecked(c.value != 0);
        break;
    case CTRL_BINARY_SWITCH:
    case CTRL_BINARY_SWITCH_VERT: {
        auto* s = static_cast<BinarySwitch*>(w);
        s->on = c.on;
        s->interactive = hot;
        s->update();
        if (c.onLabel) c.onLabel->setText(qstr(c.onText));
        if (c.offLabel) c.offLabel->setText(qstr(c.offText));
        break;
    }
    case CTRL_RING: {
        auto* cb = static_cast<QComboBox*>(w);
        // The combobox is rebuilt only when its count differs from the list; InsertListItem and
        // DeleteListItem keep it in step themselves.
        if (cb->count() != static_cast<int>(c.items.size())) refreshRing(c);
        cb->setCurrentIndex(c.index);
        break;
    }
    default:
        break;
    }
    // Indicator rings, check boxes and buttons ignore the mouse and take no focus; hot ones take
    // focus by click and by tab.
    if (c.kind == CTRL_RING || c.kind == CTRL_CHECK_BOX || c.kind == CTRL_COMMAND_BUTTON) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !hot);
        w->setFocusPolicy(hot ? Qt::StrongFocus : Qt::NoFocus);
    }
    // An indicator field takes the focus only when clicked (to select and copy
    // its text), never from the tab chain or when the focused control is dimmed.
    if (isNumeric(c.kind) || c.kind == CTRL_STRING)
        w->setFocusPolicy(hot ? Qt::StrongFocus : Qt::ClickFocus);
}

void placeCtrl(Panel& p, Ctrl& c) {
    QWidget* w = c.body;
    if (!w) return;
    if (c.kind == CTRL_TEXT_MSG && c.sizeToText) {
        // The width follows the text; the message grows from its anchor edge.
        // An empty message keeps the width it was given.
        QFontMetrics fm(w->font());
        const QString t = static_cast<QLabel*>(w)->text();
        // Four pixels of slack beyond the text's advance; the height grows to at least one line of
        // the font.
        const int width = t.isEmpty() ? c.emptyWidth : fm.horizontalAdvance(t) + 4;
        // anchor2 holds twice the anchor's x, so a centre on a half pixel is kept exactly.
        // Left-justified, anchor2 80 puts left at 40. Right-justified, anchor2 200 and width 80
        // put left at 20, keeping the right edge at 100. Centred, anchor2 140 and width 80 give
        // floor(60 / 2) = 30, keeping the centre at 70.
        int left = c.anchor2 / 2;
        if (c.justify == VAL_RIGHT_JUSTIFIED) left = c.anchor2 / 2 - width;
        else if (c.justify == VAL_CENTER_JUSTIFIED)
            left = static_cast<int>(std::floor((c.anchor2 - width) / 2.0));
        c.geom = QRect(left, c.geom.top(), width, std::max(c.geom.height(), fm.height()));
    }
    w->setGeometry(c.geom);
    // A fixed-size message fits its text after the geometry is set, since fitFixedText reads the
    // new width.
    if (c.kind == CTRL_TEXT_MSG && !c.sizeToText) fitFixedText(c);
    if (c.label) {
        autoLabelGeom(c);
        c.label->setGeometry(c.labelGeom);
    }
    // A horizontal switch has its off text to the left and on text to the right, both centred on
    // it; a vertical one has both to the right, on at the upper quarter line and off at the lower,
    // e.g. top 0, height 40 and text height 16 put on at y 2 and off at y 22.
    if (c.onLabel && c.offLabel) {
        QFontMetrics fm(c.onLabel->font());
        int h = fm.height();
        int wOn = fm.horizontalAdvance(c.onLabel->text()) + 2;
        int wOff = fm.horizontalAdvance(c.offLabel->text()) + 2;
        const QRect& g = c.geom;
        if (c.kind == CTRL_BINARY_SWITCH) {
            // QRect::right() is left + width - 1, so these offsets leave a two-pixel gap on each
            // side.
            c.offLabel->setGeometry(g.left() - wOff - 2, g.center().y() - h / 2, wOff, h);
            c.onLabel->setGeometry(g.right() + 3, g.center().y() - h / 2, wOn, h);
        } else {
            c.onLabel->setGeometry(g.right() + 3, g.top() + g.height() / 4 - h / 2, wOn, h);
            c.offLabel->setGeometry(g.right() + 3, g.top() + 3 * g.height() / 4 - h / 2, wOff, h);
        }
    }
    (void)p;
}

// Stores twice the x of the point a sized-to-text message keeps when it resizes: the left edge,
// the right edge, or 2 * left + width for the centre; e.g. left 40 and width 60 give 80, 200 and
// 140.
void setAnchor(Ctrl& c) {
    if (c.kind != CTRL_TEXT_MSG) return;
    const QRect& g = c.geom;
    switch (c.justify) {
    case VAL_RIGHT_JUSTIFIED: c.anchor2 = 2 * (g.left() + g.width()); break;
    case VAL_CENTER_JUSTIFIED: c.anchor2 = 2 * g.left() + g.width(); break;
    default: c.anchor2 = 2 * g.left(); break;
    }
}

// zorder lists controls front first; raising them from the back forward leaves the first entry on
// top. Within one control the labels are raised after the body, so they sit above it.
void restack(Panel& p) {
    for (auto it = p.zorder.rbegin(); it != p.zorder.rend(); ++it) {
        auto f = p.ctrls.find(*it);
        if (f == p.ctrls.end()) continue;
        Ctrl& c = *f->second;
        for (QWidget* w : {static_cast<QWidget*>(c.body.data()), static_cast<QWidget*>(c.label.data()),
                           static_cast<QWidget*>(c.onLabel.data()),
                           static_cast<QWidget*>(c.offLabel.data())}) {
            if (w) w->raise();
        }
    }
    // Child panels and the menu bar lie in front of the controls.
    for (int ch : p.children) {
        if (Panel* cp = findPanel(ch); cp && cp->outer) cp->outer->raise();
    }
    if (MenuBarRec* mb = findBar(p.menuBar); mb && mb->bar) mb->bar->raise();
}

namespace {

// Chains focusable bodies in tab order; controls that are gone, have no body or take no focus are
// skipped, so the chain links their neighbours directly.
void applyTabOrder(Panel& p) {
    QWidget* prev = nullptr;
    for (int id : p.taborder) {
        auto f = p.ctrls.find(id);
        if (f == p.ctrls.end() || !f->second->body) continue;
        QWidget* w = f->second->body;
        if (w->focusPolicy() == Qt::NoFocus) continue;
        if (prev) QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

// Removes id, then inserts it at pos clamped to the list length; e.g. [5, 3, 8] with 5 moved to 2
// gives [3, 8, 5], and pos 10 puts it last. An id not yet listed is added.
void moveInOrder(std::vector<int>& order, int id, int pos) {
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
    pos = std::clamp(pos, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + pos, id);
}

// -1 when id is not listed.
int positionIn(const std::vector<int>& order, int id) {
    auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// Geometry change from code; keeps the scale-contents reference in step.
void setGeom(Panel& p, Ctrl& c, const QRect& g, bool label) {
    // Label geometry does not move the anchor; only the body's does.
    if (label) {
        c.labelGeom = g;
    } else {
        c.geom = g;
        setAnchor(c);
    }
    // When the panel's contents follow its size, the new geometry becomes the reference, so the
    // next rescale starts from it rather than putting the control back.
    if (contentsFollowSize(p)) {
        const QRectF r = refGeomOf(p, g);
        if (label) c.refLabelGeom = r;
        else c.refGeom = r;
    }
    placeCtrl(p, c);
}

void applyVisibility(Ctrl& c) {
    if (c.body) c.body->setVisible(c.visible);
    // A label shows only when the control and the label are visible and the label text is not
    // empty.
    if (c.label) c.label->setVisible(c.visible && c.labelVisible && !c.labelRaw.empty());
    if (c.onLabel) c.onLabel->setVisible(c.visible);
    if (c.offLabel) c.offLabel->setVisible(c.visible);
}

void applyDimmed(Ctrl& c) {
    for (QWidget* w : {static_cast<QWidget*>(c.body.data()), static_cast<QWidget*>(c.label.data()),
                       static_cast<QWidget*>(c.onLabel.data()),
                       static_cast<QWidget*>(c.offLabel.data())}) {
        // A disabled widget draws with the disabled palette group, which setRole filled with the
        // dimmed colours.
        if (w) w->setEnabled(!c.dimmed);
    }
}

void rangeChanged(Ctrl& c) {
    // Keeps minV <= maxV for std::clamp; e.g. setting the minimum to 20 under a maximum of 10
    // leaves 10..20. Only numeric values and defaults are clamped into the new range.
    if (c.minV > c.maxV) std::swap(c.minV, c.maxV);
    if (isNumeric(c.kind)) {
        c.value = clampValue(c, c.value);
        c.dflt = clampValue(c, c.dflt);
    }
    applyCtrlValue(c);
}

// Handles the attributes that carry a floating value; both numeric SetCtrlAttribute overloads call
// it first. Returns 0 or a negative error when it handled the attribute and 1 otherwise, so
// callers go on only on a positive result.
int setValueAttr(Ctrl& c, int attribute, double v) {
    switch (attribute) {
    case ATTR_MIN_VALUE:
        if (!isNumeric(c.kind)) return UIE_BAD_ATTRIBUTE;
        // Infinite limits are stored as given, leaving that side unbounded.
        c.minV = std::isinf(v) ? v : roundIf(c, v);
        rangeChanged(c);
        return 0;
    case ATTR_MAX_VALUE:
        if (!isNumeric(c.kind)) return UIE_BAD_ATTRIBUTE;
        c.maxV = std::isinf(v) ? v : roundIf(c, v);
        rangeChanged(c);
        return 0;
    case ATTR_INCR_VALUE:
        if (!isNumeric(c.kind)) return UIE_BAD_ATTRIBUTE;
        // The increment must be finite and not negative; NaN fails the v >= 0 test.
        if (!(v >= 0) || std::isinf(v)) return UIE_BAD_VALUE;
        c.incr = roundIf(c, v);
        applyCtrlValue(c);
        return 0;
    case ATTR_DFLT_VALUE:
        if (isNumeric(c.kind)) {
            // A numeric default is clamped into the current range, a check box default is 0 or 1;
            // the shown value stays until DefaultCtrl.
            c.dflt = clampValue(c, v);
        } else if (c.kind == CTRL_CHECK_BOX) {
            c.dflt = v != 0 ? 1 : 0;
        } else {
            return UIE_BAD_ATTRIBUTE;
        }
        return 0;
    case ATTR_ON_VALUE:
    case ATTR_OFF_VALUE:
        if (!isSwitch(c.kind)) return UIE_BAD_ATTRIBUTE;
        (attribute == ATTR_ON_VALUE ? c.onV : c.offV) = roundIf(c, v);
        // The value follows whichever of the on and off values the switch is in.
        c.value = c.on ? c.onV : c.offV;
        return 0;
    default:
        return 1;   // not a value attribute
    }
}

int setTextAttr(Panel& p, Ctrl& c, int attribute, const char* value) {
    // A null value counts as an empty string.
    std::string v = value ? value : "";
    switch (attribute) {
    case ATTR_CONSTANT_NAME: c.constName = v; return 0;
    case ATTR_LABEL_TEXT:
        c.labelRaw = v;
        updateLabel(c);
        placeCtrl(p, c);
        return 0;
    case ATTR_LABEL_FONT:
        c.labelFont = v;
        applyCtrlLook(c);
        placeCtrl(p, c);
        return 0;
    case ATTR_TEXT_FONT:
        c.textFont = v;
        applyCtrlLook(c);
        applyCtrlValue(c);
        placeCtrl(p, c);
        return 0;
    case ATTR_ON_TEXT:
    case ATTR_OFF_TEXT:
        if (!isSwitch(c.kind)) return UIE_BAD_ATTRIBUTE;
        (attribute == ATTR_ON_TEXT ? c.onText : c.offText) = v;
        applyCtrlValue(c);
        placeCtrl(p, c);
        return 0;
    case ATTR_DFLT_VALUE:
        // Only text kinds have a text default; a string control's is cut to its maximum length, a
        // message's is not.
        if (c.kind != CTRL_STRING && c.kind != CTRL_TEXT_MSG) return UIE_BAD_ATTRIBUTE;
        c.dfltText = c.kind == CTRL_STRING ? cutChars(v, c.maxLen) : v;
        return 0;
    default:
        return UIE_BAD_ATTRIBUTE;
    }
}

}  // namespace

// A control of another kind, or one without a body, gives UIE_WRONG_KIND.
GraphWidget* graphOf(int panel, int control, int* status) {
    Ctrl* c = findCtrl(panel, control, status);
    if (!c) return nullptr;
    if (c->kind != CTRL_GRAPH || !c->body) {
        *status = UIE_WRONG_KIND;
        return nullptr;
    }
    return static_cast<GraphWidget*>(c->body.data());
}

}  // namespace tqui

using namespace tqui;

// Builds the widget for the kind on the panel's client widget and registers it under the panel's
// next id. Handlers capture the panel and control ids, not pointers, and look the control up on
// each event, so they do nothing once it is discarded.
int NewCtrl(int panel, int kind, const char* label, int top, int left) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    // Kinds outside CTRL_NUMERIC..CTRL_PICTURE are refused here; values inside it with no case
    // below are refused by the switch's default.
    if (kind < CTRL_NUMERIC || kind > CTRL_PICTURE) return UIE_BAD_VALUE;
    auto cp = std::make_unique<Ctrl>();
    Ctrl& c = *cp;
    c.id = p->nextId;
    c.kind = kind;
    c.panel = panel;
    c.labelRaw = label ? label : "";
    QWidget* parent = p->client;
    const int pid = panel, cid = c.id;
    QFontMetrics fm(defaultFont());
    // Field height: one line of the default font plus eight pixels.
    int lineH = fm.height() + 8;
    QSize size;
    switch (kind) {
    case CTRL_NUMERIC:
    case CTRL_NUMERIC_STYLE2: {
        auto* n = new NumericBox(parent);
        if (kind == CTRL_NUMERIC_STYLE2) n->setFrame(false);
        // The user's number is clamped and rounded, written back so the field shows the stored
        // value, and then committed.
        n->onUserValue = [pid, cid](double v) {
            int st = 0;
            Ctrl* cc = findCtrl(pid, cid, &st);
            if (!cc) return;
            cc->value = clampValue(*cc, v);
            applyCtrlValue(*cc);
            fireCommit(pid, cid);
        };
        letMenuKeysThrough(n);
        c.body = n;
        size = QSize(80, lineH);
        break;
    }
    case CTRL_STRING: {
        auto* e = new QLineEdit(parent);
        // editingFinished also comes when focus leaves an unchanged field; the flag, set only by
        // user edits and shared by both handlers, limits commits to real edits.
        auto edited = std::make_shared<bool>(false);
        QObject::connect(e, &QLineEdit::textEdited, e, [edited] { *edited = true; });
        QObject::connect(e, &QLineEdit::editingFinished, e, [e, edited, pid, cid] {
            if (!*edited) return;
            *edited = false;
            int st = 0;
            Ctrl* cc = findCtrl(pid, cid, &st);
            if (!cc) return;
            // The stored text is cut to the maximum length before the commit.
            cc->text = cutChars(sstr(e->text()), cc->maxLen);
            fireCommit(pid, cid);
        });
        letMenuKeysThrough(e);
        c.body = e;
        c.dataType = 0;
        size = QSize(80, lineH);
        break;
    }
    case CTRL_TEXT_MSG: {
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A text message takes its label text as value and default and has no label of its own; it
        // starts as a transparent indicator.
        c.text = c.dfltText = c.labelRaw;
        c.labelRaw.clear();
        c.textBg = VAL_TRANSPARENT;
        c.mode = VAL_INDICATOR;
        c.dataType = 0;
        c.body = l;
        // A width of 10 becomes the width an empty sized-to-text message keeps.
        size = QSize(10, fm.height());
        break;
    }
    case CTRL_COMMAND_BUTTON: {
        auto* b = new QPushButton(accelText(c.labelRaw), parent);
        // Auto-default is off, so focusing the button does not make it a default button pressed by
        // the Return key.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [pid, cid] { fireCommit(pid, cid); });
        c.body = b;
        c.dataType = 0;
        // Buttons are at least 50 pixels wide and two pixels taller than fields.
        size = QSize(std::max(50, b->sizeHint().width()), lineH + 2);
        break;
    }
    case CTRL_CHECK_BOX: {
        auto* b = new CheckBox(parent);
        QObject::connect(b, &QCheckBox::clicked, b, [pid, cid](bool checked) {
            int st = 0;
            Ctrl* cc = findCtrl(pid, cid, &st);
            if (!cc) return;
            cc->value = checked ? 1 : 0;
            fireCommit(pid, cid);
        });
        c.body = b;
        c.dataType = VAL_INTEGER;
        c.minV = 0;
        c.maxV = 1;
        size = QSize(16, 16);
        break;
    }
    case CTRL_BINARY_SWITCH:
    case CTRL_BINARY_SWITCH_VERT: {
        auto* s = new BinarySwitch(parent, kind == CTRL_BINARY_SWITCH_VERT);
        s->onUserToggle = [pid, cid, s] {
            int st = 0;
            Ctrl* cc = findCtrl(pid, cid, &st);
            if (!cc) return;
            cc->on = s->on;
            cc->value = cc->on ? cc->onV : cc->offV;
            fireCommit(pid, cid);
        };
        c.body = s;
        c.onLabel = new QLabel(parent);
        c.offLabel = new QLabel(parent);
        c.onText = "On";
        c.offText = "Off";
        c.dataType = VAL_INTEGER;
        c.buttonColor = VAL_GRAY;
        size = s->sizeHint();
        break;
    }
    case CTRL_RING: {
        auto* cb = new QComboBox(parent);
        cb->setStyle(compactFieldStyle());
        QObject::connect(cb, &QComboBox::activated, cb, [pid, cid](int index) {
            int st = 0;
            Ctrl* cc = findCtrl(pid, cid, &st);
            // Activations outside the item list are ignored; a valid one changes only the stored
            // index before the commit.
            if (!cc || index < 0 || index >= static_cast<int>(cc->items.size())) return;
            cc->index = index;
            fireCommit(pid, cid);
        });
        c.body = cb;
        c.dataType = VAL_INTEGER;
        size = QSize(80, lineH);
        break;
    }
    case CTRL_DECORATION_FRAME:
    case CTRL_DECORATION_SHAPE: {
        bool round = kind == CTRL_DECORATION_SHAPE;
        c.body = new Decoration(parent, round);
        c.mode = VAL_INDICATOR;
        c.dataType = 0;
        size = round ? QSize(32, 32) : QSize(100, 100);
        break;
    }
    case CTRL_GRAPH: {
        auto* g = new GraphWidget(parent);
        c.body = g;
        c.mode = VAL_INDICATOR;
        c.dataType = 0;
        size = QSize(300, 200);
        break;
    }
    case CTRL_PICTURE: {
        auto* l = new QLabel(parent);
        l->setScaledContents(true);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        c.body = l;
        c.mode = VAL_INDICATOR;
        c.dataType = 0;
        size = QSize(100, 100);
        break;
    }
    default:
        return UIE_BAD_VALUE;
    }
    c.geom = QRect(left, top, size.width(), size.height());
    // A check box's label sits three pixels right of its box on the same top; every other label
    // sits directly above its control, one line high. The width of 0 is filled in from the text by
    // autoLabelGeom.
    if (hasSeparateLabel(kind)) {
        c.label = new QLabel(parent);
        c.label->setTextFormat(Qt::PlainText);
        c.label->setAttribute(Qt::WA_TransparentForMouseEvents);
        c.label->setText(plainText(c.labelRaw));
        QFontMetrics lfm(c.label->font());
        int lh = lfm.height() + 1;
        if (kind == CTRL_CHECK_BOX) {
            c.labelGeom = QRect(left + size.width() + 3, top, 0, lh);
        } else {
            c.labelGeom = QRect(left, top - lh, 0, lh);
        }
    }
    p->nextId++;
    // Index 0 of zorder is the front, so a new control lies above all earlier ones.
    p->zorder.insert(p->zorder.begin(), c.id);
    p->taborder.push_back(c.id);
    int id = c.id;
    // The reference is taken before the unique_ptr moves into the map; the Ctrl itself does not
    // move, so the reference stays valid.
    Ctrl& ref = *cp;
    p->ctrls.emplace(id, std::move(cp));
    // Fonts come first so texts are measured in them, the label before the anchor and placement,
    // and restacking and tab order last, once the control is registered.
    applyCtrlLook(ref);
    applyCtrlValue(ref);
    updateLabel(ref);
    // The initial width is what an empty sized-to-text message falls back to.
    ref.emptyWidth = size.width();
    setAnchor(ref);
    if (contentsFollowSize(*p)) {
        ref.refGeom = refGeomOf(*p, ref.geom);
        ref.refLabelGeom = refGeomOf(*p, ref.labelGeom);
    }
    placeCtrl(*p, ref);
    applyVisibility(ref);
    restack(*p);
    applyTabOrder(*p);
    return id;
}

// Hides the widgets at once but deletes them through the event loop, so a control can be discarded
// from inside one of its own handlers; the Ctrl record is destroyed when it leaves the map.
int DiscardCtrl(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    Panel* p = findPanel(panel);
    for (QWidget* w : {static_cast<QWidget*>(c->body.data()), static_cast<QWidget*>(c->label.data()),
                       static_cast<QWidget*>(c->onLabel.data()),
                       static_cast<QWidget*>(c->offLabel.data())}) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    p->zorder.erase(std::remove(p->zorder.begin(), p->zorder.end(), control), p->zorder.end());
    p->taborder.erase(std::remove(p->taborder.begin(), p->taborder.end(), control),
                      p->taborder.end());
    // A discarded control stops being the panel's close control; 0 means none.
    if (p->closeCtrl == control) p->closeCtrl = 0;
    p->ctrls.erase(control);
    return 0;
}

// Numeric values are clamped, a ring's default index is used only when inside the list, and a
// switch is on only for default index 1. A text message is placed again because its size may
// follow the text.
int DefaultCtrl(int panel, int control) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    switch (c->kind) {
    case CTRL_NUMERIC:
    case CTRL_NUMERIC_STYLE2: c->value = clampValue(*c, c->dflt); break;
    case CTRL_CHECK_BOX: c->value = c->dflt; break;
    case CTRL_STRING:
    case CTRL_TEXT_MSG: c->text = c->dfltText; break;
    case CTRL_RING:
        if (c->dfltIndex >= 0 && c->dfltIndex < static_cast<int>(c->items.size()))
            c->index = c->dfltIndex;
        break;
    case CTRL_BINARY_SWITCH:
    case CTRL_BINARY_SWITCH_VERT:
        c->on = c->dfltIndex == 1;
        c->value = c->on ? c->onV : c->offV;
        break;
    default: break;
    }
    applyCtrlValue(*c);
    if (c->kind == CTRL_TEXT_MSG) placeCtrl(*findPanel(panel), *c);
    return 0;
}

// Value attributes go through setValueAttr first. Attributes that break out of the switch only
// store a look setting, applied by applyCtrlLook and placeCtrl at the end; the others return after
// their own updates.
int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    int st = 0;
    Ctrl* cp = findCtrl(panel, control, &st);
    if (!cp) return st;
    Ctrl& c = *cp;
    Panel& p = *findPanel(panel);
    int r = setValueAttr(c, attribute, static_cast<double>(value));
    if (r <= 0) return r;
    switch (attribute) {
    case ATTR_VISIBLE:
        c.visible = value != 0;
        applyVisibility(c);
        return 0;
    case ATTR_DIMMED:
        c.dimmed = value != 0;
        applyDimmed(c);
        return 0;
    // translated keeps the size and moves by the difference, e.g. top 30 set to 50 moves down by
    // 20.
    case ATTR_TOP: setGeom(p, c, c.geom.translated(0, value - c.geom.top()), false); return 0;
    case ATTR_LEFT: setGeom(p, c, c.geom.translated(value - c.geom.left(), 0), false); return 0;
    case ATTR_WIDTH:
        if (value < 0) return UIE_BAD_VALUE;
        // The width also becomes the width an empty sized-to-text message keeps.
        c.emptyWidth = value;
        setGeom(p, c, QRect(c.geom.topLeft(), QSize(value, c.geom.height())), false);
        return 0;
    case ATTR_HEIGHT:
        if (value < 0) return UIE_BAD_VALUE;
        setGeom(p, c, QRect(c.geom.topLeft(), QSize(c.geom.width(), value)), false);
        return 0;
    case ATTR_LABEL_TOP:
    case ATTR_LABEL_LEFT:
    case ATTR_LABEL_WIDTH:
    case ATTR_LABEL_HEIGHT: {
        // Command buttons and text messages have no separate label; label geometry is accepted for
        // them and ignored.
        if (!c.label) return c.kind == CTRL_COMMAND_BUTTON || c.kind == CTRL_TEXT_MSG ? 0 : UIE_BAD_ATTRIBUTE;
        QRect g = c.labelGeom;
        if (attribute == ATTR_LABEL_TOP) g.moveTop(value);
        if (attribute == ATTR_LABEL_LEFT) g.moveLeft(value);
        if (attribute == ATTR_LABEL_WIDTH) {
            if (value < 0) return UIE_BAD_VALUE;
            g.setWidth(value);
            // Marks the width as set, so autoLabelGeom no longer sizes it to the text.
            c.labelWidthSet = true;
        }
        if (attribute == ATTR_LABEL_HEIGHT) {
            if (value < 0) return UIE_BAD_VALUE;
            g.setHeight(value);
        }
        setGeom(p, c, g, true);
        return 0;
    }
    case ATTR_LABEL_VISIBLE:
        c.labelVisible = value != 0;
        applyVisibility(c);
        return 0;
    case ATTR_LABEL_POINT_SIZE: c.labelSize = value; break;
    case ATTR_LABEL_BOLD: c.labelBold = value != 0; break;
    case ATTR_LABEL_COLOR: c.labelColor = value; break;
    case ATTR_LABEL_BGCOLOR: c.labelBg = value; break;
    case ATTR_TEXT_POINT_SIZE: c.textSize = value; break;
    case ATTR_TEXT_BOLD: c.textBold = value != 0; break;
    case ATTR_TEXT_COLOR: c.textColor = value; break;
    case ATTR_TEXT_BGCOLOR: c.textBg = value; break;
    case ATTR_FRAME_COLOR: c.frameColor = value; break;
    case ATTR_CMD_BUTTON_COLOR:
    case ATTR_BINARY_SWITCH_COLOR: c.buttonColor = value; break;
    case ATTR_SIZE_TO_TEXT:
        c.sizeToText = value != 0;
        setAnchor(c);
        placeCtrl(p, c);
        return 0;
    case ATTR_TEXT_JUSTIFY:
        if (c.kind != CTRL_TEXT_MSG && c.kind != CTRL_STRING && !isNumeric(c.kind))
            return UIE_BAD_ATTRIBUTE;
        if (value != VAL_LEFT_JUSTIFIED && value != VAL_RIGHT_JUSTIFIED &&
            value != VAL_CENTER_JUSTIFIED)
            return UIE_BAD_VALUE;
        c.justify = value;
        // The anchor is taken again from the current geometry under the new justification, so
        // later resizes keep the new edge.
        setAnchor(c);
        break;
    case ATTR_DATA_TYPE:
        if (!hasValueType(c.kind)) return UIE_BAD_ATTRIBUTE;
        if (value != VAL_INTEGER && value != VAL_DOUBLE) return UIE_BAD_VALUE;
        c.dataType = value;
        // Switching to integers rounds limits, switch values and item values, and makes the
        // increment a whole number of at least 1, e.g. 0.25 gives 1 and 2.6 gives 3; rangeChanged
        // then clamps value and default again.
        if (value == VAL_INTEGER) {
            if (std::isfinite(c.minV)) c.minV = std::round(c.minV);
            if (std::isfinite(c.maxV)) c.maxV = std::round(c.maxV);
            c.incr = std::max(1.0, std::round(c.incr));
            c.onV = std::round(c.onV);
            c.offV = std::round(c.offV);
            for (auto& it : c.items) it.value = std::round(it.value);
        }
        rangeChanged(c);
        return 0;
    case ATTR_PRECISION:
        if (!isNumeric(c.kind)) return UIE_BAD_ATTRIBUTE;
        // Precision is limited to 0..15 digits.
        if (value < 0 || value > 15) return UIE_BAD_VALUE;
        c.precision = value;
        applyCtrlValue(c);
        return 0;
    case ATTR_DFLT_INDEX:
        if (c.kind != CTRL_RING && !isSwitch(c.kind)) return UIE_BAD_ATTRIBUTE;
        // A switch's default index is 0 (off) or 1 (on); a ring's must name an existing item.
        if (isSwitch(c.kind) && (value < 0 || value > 1)) return UIE_INDEX_OUT_OF_RANGE;
        if (c.kind == CTRL_RING && (value < 0 || value >= static_cast<int>(c.items.size())))
            return UIE_INDEX_OUT_OF_RANGE;
        c.dfltIndex = value;
        return 0;
    case ATTR_MAX_ENTRY_LENGTH:
        if (c.kind != CTRL_STRING) return UIE_BAD_ATTRIBUTE;
        if (value < 0) return UIE_BAD_VALUE;
        c.maxLen = value;
        c.text = cutChars(c.text, c.maxLen);
        c.dfltText = cutChars(c.dfltText, c.maxLen);
        applyCtrlValue(c);
        return 0;
    case ATTR_CTRL_MODE:
        if (value != VAL_HOT && value != VAL_INDICATOR) return UIE_BAD_VALUE;
        c.mode = value;
        applyCtrlValue(c);
        // The mode sets the focus policy, which decides whether the control is in the tab chain.
        applyTabOrder(p);
        return 0;
    case ATTR_ZPLANE_POSITION:
        if (value < 0) return UIE_BAD_VALUE;
        moveInOrder(p.zorder, control, value);
        restack(p);
        return 0;
    case ATTR_TAB_ORDER_POSITION:
        if (value < 0) return UIE_BAD_VALUE;
        moveInOrder(p.taborder, control, value);
        applyTabOrder(p);
        return 0;
    case ATTR_SHORTCUT_KEY: c.shortcut = value; return 0;
    case ATTR_CTRL_INDEX: return SetCtrlIndex(panel, control, value);
    case ATTR_CALLBACK_FUNCTION_POINTER:
    case ATTR_CALLBACK_DATA:
        // Only 0 is accepted and clears the callback or its data as a null pointer.
        if (value != 0) return UIE_BAD_VALUE;
        return SetCtrlAttribute(panel, control, attribute, nullptr);
    default:
        // Axis settings act on the axis selected as active for x or y, so ATTR_ACTIVE_XAXIS or
        // ATTR_ACTIVE_YAXIS must select it first.
        if (c.kind == CTRL_GRAPH) {
            GraphWidget* g = static_cast<GraphWidget*>(c.body.data());
            switch (attribute) {
            case ATTR_ACTIVE_XAXIS:
                if (value != VAL_BOTTOM_XAXIS && value != VAL_TOP_XAXIS) return UIE_BAD_VALUE;
                g->activeX = value;
                return 0;
            case ATTR_ACTIVE_YAXIS:
                if (value != VAL_LEFT_YAXIS && value != VAL_RIGHT_YAXIS) return UIE_BAD_VALUE;
                g->activeY = value;
                return 0;
            case ATTR_XMAP_MODE:
            case ATTR_YMAP_MODE: {
                if (value != VAL_LINEAR && value != VAL_LOG) return UIE_BAD_VALUE;
                auto& a = g->axis(attribute == ATTR_XMAP_MODE ? g->activeX : g->activeY);
                a.log = value == VAL_LOG;
                g->axesChanged();
                return 0;
            }
            case ATTR_XDIVISIONS:
            case ATTR_YDIVISIONS:
                // -1 or 1 to 100 divisions.
                if (value != -1 && (value < 1 || value > 100)) return UIE_BAD_VALUE;
                g->axis(attribute == ATTR_XDIVISIONS ? g->activeX : g->activeY).divisions = value;
                g->axesChanged();
                return 0;
            case ATTR_XAXIS_VISIBLE:
                g->axis(g->activeX).visible = value != 0;
                g->axesChanged();
                return 0;
            case ATTR_YAXIS_VISIBLE:
                g->axis(g->activeY).visible = value != 0;
                g->axesChanged();
                return 0;
            case ATTR_XGRID_VISIBLE: g->xGrid = value != 0; g->axesChanged(); return 0;
            case ATTR_YGRID_VISIBLE: g->yGrid = value != 0; g->axesChanged(); return 0;
            case ATTR_GRID_COLOR: g->gridColor = qcolor(value); g->axesChanged(); return 0;
            case ATTR_PLOT_BGCOLOR: g->plotBg = qcolor(value); g->axesChanged(); return 0;
            case ATTR_GRAPH_BGCOLOR: g->graphBg = qcolor(value); g->update(); return 0;
            case ATTR_XYNAME_COLOR: g->nameColor = qcolor(value); g->update(); return 0;
            case ATTR_XYLABEL_COLOR: g->labelColor = qcolor(value); g->update(); return 0;
            default: break;
            }
        }
        return UIE_BAD_ATTRIBUTE;
    }
    applyCtrlLook(c);
    placeCtrl(p, c);
    return 0;
}

// Value attributes take the double as it is; every other attribute needs a whole number within the
// int range, e.g. 3.0 passes on as 3 and 3.5 gives UIE_BAD_VALUE.
int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    int r = setValueAttr(*c, attribute, value);
    if (r <= 0) return r;
    if (!std::isfinite(value) || value != std::floor(value) || std::abs(value) > INT_MAX)
        return UIE_BAD_VALUE;
    return SetCtrlAttribute(panel, control, attribute, static_cast<int>(value));
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    Panel& p = *findPanel(panel);
    // Axis names go to the active x or y axis of a graph; other text attributes go through
    // setTextAttr.
    if (c->kind == CTRL_GRAPH && (attribute == ATTR_XNAME || attribute == ATTR_YNAME)) {
        auto* g = static_cast<GraphWidget*>(c->body.data());
        g->axis(attribute == ATTR_XNAME ? g->activeX : g->activeY).name = qstr(value);
        g->axesChanged();
        return 0;
    }
    return setTextAttr(p, *c, attribute, value);
}

int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return UIE_BAD_ATTRIBUTE;
    c->callback = value;
    return 0;
}

int SetCtrlAttribute(int panel, int control, int attribute, void* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (attribute != ATTR_CALLBACK_DATA) return UIE_BAD_ATTRIBUTE;
    c->callbackData = value;
    return 0;
}

// Matches a literal nullptr and clears the callback or its data.
int SetCtrlAttribute(int panel, int control, int attribute, std::nullptr_t) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (attribute == ATTR_CALLBACK_FUNCTION_POINTER) c->callback = nullptr;
    else if (attribute == ATTR_CALLBACK_DATA) c->callbackData = nullptr;
    else return UIE_BAD_ATTRIBUTE;
    return 0;
}

// Value attributes come back as stored; any other attribute is read through the int getter and
// widened.
int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!value) return UIE_BAD_VALUE;
    switch (attribute) {
    case ATTR_MIN_VALUE: *value = c->minV; return 0;
    case ATTR_MAX_VALUE: *value = c->maxV; return 0;
    case ATTR_INCR_VALUE: *value = c->incr; return 0;
    case ATTR_DFLT_VALUE: *value = c->dflt; return 0;
    case ATTR_ON_VALUE: *value = c->onV; return 0;
    case ATTR_OFF_VALUE: *value = c->offV; return 0;
    default: {
        int iv = 0;
        int r = GetCtrlAttribute(panel, control, attribute, &iv);
        if (r >= 0) *value = iv;
        return r;
    }
    }
}

// Stored doubles come back rounded and saturated by toInt; booleans as 0 or 1.
int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!value) return UIE_BAD_VALUE;
    Panel& p = *findPanel(panel);
    switch (attribute) {
    case ATTR_MIN_VALUE: *value = toInt(c->minV); return 0;
    case ATTR_MAX_VALUE: *value = toInt(c->maxV); return 0;
    case ATTR_INCR_VALUE: *value = toInt(c->incr); return 0;
    case ATTR_DFLT_VALUE: *value = toInt(c->dflt); return 0;
    case ATTR_ON_VALUE: *value = toInt(c->onV); return 0;
    case ATTR_OFF_VALUE: *value = toInt(c->offV); return 0;
    case ATTR_VISIBLE: *value = c->visible; return 0;
    case ATTR_DIMMED: *value = c->dimmed; return 0;
    case ATTR_TOP: *value = c->geom.top(); return 0;
    case ATTR_LEFT: *value = c->geom.left(); return 0;
    case ATTR_WIDTH: *value = c->geom.width(); return 0;
    case ATTR_HEIGHT: *value = c->geom.height(); return 0;
    case ATTR_LABEL_TOP: *value = c->labelGeom.top(); return 0;
    case ATTR_LABEL_LEFT: *value = c->labelGeom.left(); return 0;
    case ATTR_LABEL_WIDTH: *value = c->labelGeom.width(); return 0;
    case ATTR_LABEL_HEIGHT: *value = c->labelGeom.height(); return 0;
    case ATTR_LABEL_VISIBLE: *value = c->labelVisible; return 0;
    case ATTR_LABEL_POINT_SIZE: *value = c->labelSize; return 0;
    case ATTR_LABEL_BOLD: *value = c->labelBold; return 0;
    case ATTR_LABEL_COLOR: *value = c->labelColor; return 0;
    case ATTR_LABEL_BGCOLOR: *value = c->labelBg; return 0;
    case ATTR_TEXT_POINT_SIZE: *value = c->textSize; return 0;
    case ATTR_TEXT_BOLD: *value = c->textBold; return 0;
    case ATTR_TEXT_COLOR: *value = c->textColor; return 0;
    case ATTR_TEXT_BGCOLOR: *value = c->textBg; return 0;
    case ATTR_FRAME_COLOR: *value = c->frameColor; return 0;
    case ATTR_CMD_BUTTON_COLOR:
    case ATTR_BINARY_SWITCH_COLOR: *value = c->buttonColor; return 0;
    case ATTR_SIZE_TO_TEXT: *value = c->sizeToText; return 0;
    case ATTR_TEXT_JUSTIFY: *value = c->justify; return 0;
    case ATTR_DATA_TYPE: *value = c->dataType; return 0;
    case ATTR_PRECISION: *value = c->precision; return 0;
    case ATTR_DFLT_INDEX: *value = c->dfltIndex; return 0;
    case ATTR_MAX_ENTRY_LENGTH: *value = c->maxLen; return 0;
    case ATTR_CTRL_MODE: *value = c->mode; return 0;
    case ATTR_CTRL_KIND: *value = c->kind; return 0;
    // Position 0 is the front of the z-order and the start of the tab chain.
    case ATTR_ZPLANE_POSITION: *value = positionIn(p.zorder, control); return 0;
    case ATTR_TAB_ORDER_POSITION: *value = positionIn(p.taborder, control); return 0;
    case ATTR_SHORTCUT_KEY: *value = c->shortcut; return 0;
    case ATTR_CTRL_INDEX: return GetCtrlIndex(panel, control, value);
    default:
        if (c->kind == CTRL_GRAPH) {
            auto* g = static_cast<GraphWidget*>(c->body.data());
            switch (attribute) {
            case ATTR_ACTIVE_XAXIS: *value = g->activeX; return 0;
            case ATTR_ACTIVE_YAXIS: *value = g->activeY; return 0;
            case ATTR_XMAP_MODE: *value = g->axis(g->activeX).log ? VAL_LOG : VAL_LINEAR; return 0;
            case ATTR_YMAP_MODE: *value = g->axis(g->activeY).log ? VAL_LOG : VAL_LINEAR; return 0;
            case ATTR_XDIVISIONS: *value = g->axis(g->activeX).divisions; return 0;
            case ATTR_YDIVISIONS: *value = g->axis(g->activeY).divisions; return 0;
            case ATTR_XAXIS_VISIBLE: *value = g->axis(g->activeX).visible; return 0;
            case ATTR_YAXIS_VISIBLE: *value = g->axis(g->activeY).visible; return 0;
            case ATTR_XGRID_VISIBLE: *value = g->xGrid; return 0;
            case ATTR_YGRID_VISIBLE: *value = g->yGrid; return 0;
            case ATTR_NUM_PLOTS: *value = g->numPlots(); return 0;
            default: break;
            }
        }
        return UIE_BAD_ATTRIBUTE;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, std::string* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!value) return UIE_BAD_VALUE;
    switch (attribute) {
    case ATTR_CONSTANT_NAME: *value = c->constName; return 0;
    case ATTR_LABEL_TEXT: *value = c->labelRaw; return 0;
    case ATTR_LABEL_FONT: *value = c->labelFont; return 0;
    case ATTR_TEXT_FONT: *value = c->textFont; return 0;
    case ATTR_ON_TEXT: *value = c->onText; return 0;
    case ATTR_OFF_TEXT: *value = c->offText; return 0;
    case ATTR_DFLT_VALUE:
        if (c->kind != CTRL_STRING && c->kind != CTRL_TEXT_MSG) return UIE_BAD_ATTRIBUTE;
        *value = c->dfltText;
        return 0;
    case ATTR_XNAME:
    case ATTR_YNAME:
        if (c->kind == CTRL_GRAPH) {
            auto* g = static_cast<GraphWidget*>(c->body.data());
            *value = sstr(g->axis(attribute == ATTR_XNAME ? g->activeX : g->activeY).name);
            return 0;
        }
        return UIE_BAD_ATTRIBUTE;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

namespace tqui {
// Copies text into a caller's buffer, cut at a character boundary.
int copyOut(const std::string& s, char* buf, std::size_t size) {
    // Succeeds only when the whole text and its terminator fit. Otherwise size - 1 bytes are kept,
    // backed off past UTF-8 continuation bytes so no character is split, e.g. "aé!" (61 C3 A9 21)
    // into 3 bytes keeps "a"; the cut text is written and UIE_BUFFER_TOO_SMALL returned.
    if (!buf || size == 0) return UIE_BAD_VALUE;
    if (s.size() < size) {
        std::memcpy(buf, s.c_str(), s.size() + 1);
        return 0;
    }
    std::size_t n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return UIE_BUFFER_TOO_SMALL;
}
}  // namespace tqui

// A negative result comes straight from the string getter and leaves the buffer untouched.
int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size) {
    std::string s;
    int r = GetCtrlAttribute(panel, control, attribute, &s);
    if (r < 0) return r;
    return copyOut(s, value, size);
}

int GetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (attribute != ATTR_CALLBACK_FUNCTION_POINTER || !value) return UIE_BAD_ATTRIBUTE;
    *value = c->callback;
    return 0;
}

int GetCtrlAttribute(int panel, int control, int attribute, void** value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (attribute != ATTR_CALLBACK_DATA || !value) return UIE_BAD_ATTRIBUTE;
    *value = c->callbackData;
    return 0;
}

// NaN is refused. Numerics clamp, check boxes store 0 or 1, a switch takes only its on or off
// value after rounding, and a ring selects the first item whose value equals the rounded value;
// other kinds give UIE_WRONG_KIND.
int SetCtrlVal(int panel, int control, double value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (std::isnan(value)) return UIE_BAD_VALUE;
    switch (c->kind) {
    case CTRL_NUMERIC:
    case CTRL_NUMERIC_STYLE2: c->value = clampValue(*c, value); break;
    case CTRL_CHECK_BOX: c->value = value != 0 ? 1 : 0; break;
    case CTRL_BINARY_SWITCH:
    case CTRL_BINARY_SWITCH_VERT: {
        double v = roundIf(*c, value);
        // E.g. an integer switch with on 1 and off 0 turns on for 0.6, which rounds to 1, and
        // refuses 2.
        if (v == c->onV) c->on = true;
        else if (v == c->offV) c->on = false;
        else return UIE_BAD_VALUE;
        c->value = v;
        break;
    }
    case CTRL_RING: {
        double v = roundIf(*c, value);
        auto it = std::find_if(c->items.begin(), c->items.end(),
                               [v](const Ctrl::Item& i) { return i.value == v; });
        if (it == c->items.end()) return UIE_BAD_VALUE;
        c->index = static_cast<int>(it - c->items.begin());
        break;
    }
    default: return UIE_WRONG_KIND;
    }
    applyCtrlValue(*c);
    return 0;
}

int SetCtrlVal(int panel, int control, int value) {
    return SetCtrlVal(panel, control, static_cast<double>(value));
}

int SetCtrlVal(int panel, int control, const char* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    std::string v = value ? value : "";
    // A string control's text is cut to its maximum length; a message keeps the whole text and is
    // placed again, since its size may follow the text.
    if (c->kind == CTRL_STRING) c->text = cutChars(v, c->maxLen);
    else if (c->kind == CTRL_TEXT_MSG) c->text = v;
    else return UIE_WRONG_KIND;
    applyCtrlValue(*c);
    if (c->kind == CTRL_TEXT_MSG) placeCtrl(*findPanel(panel), *c);
    return 0;
}

int SetCtrlVal(int panel, int control, const std::string& value) {
    return SetCtrlVal(panel, control, value.c_str());
}

int GetCtrlVal(int panel, int control, double* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!value) return UIE_BAD_VALUE;
    switch (c->kind) {
    case CTRL_NUMERIC:
    case CTRL_NUMERIC_STYLE2:
    case CTRL_CHECK_BOX:
    case CTRL_BINARY_SWITCH:
    case CTRL_BINARY_SWITCH_VERT: *value = c->value; return 0;
    // A ring returns its selected item's value; an empty ring has index -1 and gives
    // UIE_INDEX_OUT_OF_RANGE.
    case CTRL_RING:
        if (c->index < 0 || c->index >= static_cast<int>(c->items.size()))
            return UIE_INDEX_OUT_OF_RANGE;
        *value = c->items[static_cast<size_t>(c->index)].value;
        return 0;
    default: return UIE_WRONG_KIND;
    }
}

// The double is rounded and saturated into an int by toInt.
int GetCtrlVal(int panel, int control, int* value) {
    double d = 0;
    int r = GetCtrlVal(panel, control, &d);
    if (r < 0) return r;
    if (!value) return UIE_BAD_VALUE;
    *value = toInt(d);
    return 0;
}

int GetCtrlVal(int panel, int control, std::string* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!value) return UIE_BAD_VALUE;
    if (c->kind != CTRL_STRING && c->kind != CTRL_TEXT_MSG) return UIE_WRONG_KIND;
    *value = c->text;
    return 0;
}

int GetCtrlVal(int panel, int control, char* value, std::size_t size) {
    std::string s;
    int r = GetCtrlVal(panel, control, &s);
    if (r < 0) return r;
    return copyOut(s, value, size);
}

// --- rings ------------------------------------------------------------------

namespace {
// Gives UIE_WRONG_KIND for controls that are not rings; a failed lookup keeps findCtrl's status.
Ctrl* ringOf(int panel, int control, int* st) {
    Ctrl* c = findCtrl(panel, control, st);
    if (c && c->kind != CTRL_RING) {
        *st = UIE_WRONG_KIND;
        return nullptr;
    }
    return c;
}
}  // namespace

// Index -1 appends. The selection stays on the same item: an empty ring selects the new item, and
// an insert at or before the selection moves the index up, e.g. [A, B, C] with B selected and an
// insert at 0 leaves B selected at index 2. Values are rounded for integer rings.
int InsertListItem(int panel, int control, int index, const char* label, double value) {
    int st = 0;
    Ctrl* c = ringOf(panel, control, &st);
    if (!c) return st;
    int n = static_cast<int>(c->items.size());
    if (index == -1) index = n;
    if (index < 0 || index > n) return UIE_INDEX_OUT_OF_RANGE;
    if (std::isnan(value)) return UIE_BAD_VALUE;
    c->items.insert(c->items.begin() + index, Ctrl::Item{label ? label : "", roundIf(*c, value)});
    if (c->index < 0) c->index = 0;
    else if (index <= c->index) c->index++;
    // The combobox is changed in place with signals blocked rather than rebuilt.
    auto* cb = static_cast<QComboBox*>(c->body.data());
    {
        QSignalBlocker b(cb);
        cb->insertItem(index, qstr(label ? label : ""));
        cb->setCurrentIndex(c->index);
    }
    return 0;
}

int InsertListItem(int panel, int control, int index, const char* label, int value) {
    return InsertListItem(panel, control, index, label, static_cast<double>(value));
}

// A negative count deletes to the end and a count past the end is cut to it. A selection after the
// range shifts down, one inside it moves to the item now at index or to the last item; e.g. [A, B,
// C, D, E] with C selected, 2 deleted from 1, leaves [A, D, E] with D selected.
int DeleteListItem(int panel, int control, int index, int count) {
    int st = 0;
    Ctrl* c = ringOf(panel, control, &st);
    if (!c) return st;
    int n = static_cast<int>(c->items.size());
    // Deleting "from index to the end" of a ring that ends there deletes nothing.
    if (index == n && count < 0) return 0;
    if (index < 0 || index >= n) return UIE_INDEX_OUT_OF_RANGE;
    if (count < 0) count = n - index;
    count = std::min(count, n - index);
    c->items.erase(c->items.begin() + index, c->items.begin() + index + count);
    int m = static_cast<int>(c->items.size());
    if (c->index >= index + count) c->index -= count;
    else if (c->index >= index) c->index = std::min(index, m - 1);
    if (m == 0) c->index = -1;
    if (c->dfltIndex >= m) c->dfltIndex = 0;
    refreshRing(*c);
    return 0;
}

// An empty ring has no selection; the default index returns to 0.
int ClearListCtrl(int panel, int control) {
    int st = 0;
    Ctrl* c = ringOf(panel, control, &st);
    if (!c) return st;
    c->items.clear();
    c->index = -1;
    c->dfltIndex = 0;
    refreshRing(*c);
    return 0;
}

int GetNumListItems(int panel, int control, int* count) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!count) return UIE_BAD_VALUE;
    // A switch always reports two items, off and on.
    if (isSwitch(c->kind)) *count = 2;
    else if (c->kind == CTRL_RING) *count = static_cast<int>(c->items.size());
    else return UIE_WRONG_KIND;
    return 0;
}

namespace {
// Index checks shared by the index setter and the *FromIndex getters: a switch has
// items 0 (off) and 1 (on), a ring its list; other kinds have none.
int checkItemIndex(const Ctrl& c, int index) {
    if (isSwitch(c.kind)) return index < 0 || index > 1 ? UIE_INDEX_OUT_OF_RANGE : 0;
    if (c.kind != CTRL_RING) return UIE_WRONG_KIND;
    if (index < 0 || index >= static_cast<int>(c.items.size())) return UIE_INDEX_OUT_OF_RANGE;
    return 0;
}
}  // namespace

// A ring reports -1 while empty; a switch reports 1 when on.
int GetCtrlIndex(int panel, int control, int* index) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!index) return UIE_BAD_VALUE;
    if (isSwitch(c->kind)) *index = c->on ? 1 : 0;
    else if (c->kind == CTRL_RING) *index = c->index;
    else return UIE_WRONG_KIND;
    return 0;
}

int SetCtrlIndex(int panel, int control, int index) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    // checkItemIndex gives 0 for a valid index, so any other result is returned as the error.
    if (int e = checkItemIndex(*c, index)) return e;
    if (isSwitch(c->kind)) {
        c->on = index == 1;
        c->value = c->on ? c->onV : c->offV;
    } else {
        c->index = index;
    }
    applyCtrlValue(*c);
    return 0;
}

int GetLabelFromIndex(int panel, int control, int index, std::string* label) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!label) return UIE_BAD_VALUE;
    if (int e = checkItemIndex(*c, index)) return e;
    // Index 1 of a switch names its on text, 0 its off text.
    if (isSwitch(c->kind)) *label = index ? c->onText : c->offText;
    else *label = c->items[static_cast<size_t>(index)].label;
    return 0;
}

int GetLabelFromIndex(int panel, int control, int index, char* label, std::size_t size) {
    std::string s;
    int r = GetLabelFromIndex(panel, control, index, &s);
    if (r < 0) return r;
    return copyOut(s, label, size);
}

int GetValueFromIndex(int panel, int control, int index, double* value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!value) return UIE_BAD_VALUE;
    if (int e = checkItemIndex(*c, index)) return e;
    if (isSwitch(c->kind)) *value = index ? c->onV : c->offV;
    else *value = c->items[static_cast<size_t>(index)].value;
    return 0;
}

int GetValueFromIndex(int panel, int control, int index, int* value) {
    double d = 0;
    int r = GetValueFromIndex(panel, control, index, &d);
    if (r < 0) return r;
    if (!value) return UIE_BAD_VALUE;
    *value = toInt(d);
    return 0;
}

// The value is compared exactly, not rounded as in SetCtrlVal, and the first matching item wins; a
// switch whose on and off values are equal reports 1.
int GetIndexFromValue(int panel, int control, int* index, double value) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (!index) return UIE_BAD_VALUE;
    if (isSwitch(c->kind)) {
        if (value == c->onV) *index = 1;
        else if (value == c->offV) *index = 0;
        else return UIE_BAD_VALUE;
        return 0;
    }
    if (c->kind != CTRL_RING) return UIE_WRONG_KIND;
    for (size_t i = 0; i < c->items.size(); ++i) {
        if (c->items[i].value == value) {
            *index = static_cast<int>(i);
            return 0;
        }
    }
    return UIE_BAD_VALUE;
}

int GetIndexFromValue(int panel, int control, int* index, int value) {
    return GetIndexFromValue(panel, control, index, static_cast<double>(value));
}
