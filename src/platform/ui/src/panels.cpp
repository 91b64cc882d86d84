// Panels: top-level windows and child panels, their settings, display,
// close control and scale-contents-on-resize.
#include "registry.h"
#include "widgets.h"

#include <QLabel>
#include <QMenuBar>

#include <algorithm>
#include <cmath>

namespace tqui {

namespace {

// A child panel's title strip at the design size: its height and the
// smallest size its title shrinks to before it is cut.
constexpr int kTitleStrip = 18;
constexpr int kTitleMinPx = 8;

// The strip and its title scale with the panel's texts.
int titleStripHeight(const Panel& p) {
    if (p.fontScale == 1.0) return kTitleStrip;
    return std::max(1, static_cast<int>(std::lround(kTitleStrip * p.fontScale)));
}

int titleOffset(const Panel& p) { return p.parent != 0 && p.titleBar ? titleStripHeight(p) : 0; }

void applyWindowFlags(Panel& p) {
    if (p.parent != 0 || !p.outer) return;
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint;
    if (p.canMin) f |= Qt::WindowMinimizeButtonHint;
    if (p.canMax && p.sizable) f |= Qt::WindowMaximizeButtonHint;
    if (!p.titleBar) f = Qt::Window | Qt::FramelessWindowHint;
    bool shown = p.outer->isVisible();
    QRect g = p.outer->geometry();
    p.outer->setWindowFlags(f);
    p.outer->setGeometry(g);
    if (shown) p.outer->show();
}

void applySizable(Panel& p) {
    if (p.parent != 0 || !p.outer) return;
    if (p.sizable) {
        p.outer->setMinimumSize(1, 1);
        p.outer->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        p.outer->setFixedSize(p.outer->size());
    }
}

// A child panel's title in bold, in the default size at the panel's text
// scale; a title longer than the strip is drawn in a narrower cut and then in
// smaller sizes (down to 8 pixels at that scale) before it is cut.
void fitTitle(Panel& p) {
    QLabel* strip = p.titleStrip;
    if (!strip) return;
    QFont f = makeFont("", scaledFontPx(kDefaultFontPx, p.fontScale), true);
    const QString t = strip->text();
    const int room = strip->width() - 2;
    auto fits = [&] { return QFontMetrics(f).horizontalAdvance(t) <= room; };
    if (room > 0 && !fits()) {
        f.setStretch(QFont::SemiCondensed);
        const int least = scaledFontPx(kTitleMinPx, p.fontScale);
        for (int px = QFontInfo(f).pixelSize(); !fits() && px > least;) f.setPixelSize(--px);
    }
    strip->setFont(f);
}

void layoutChild(Panel& p, int top, int left, int height, int width) {
    int off = titleOffset(p);
    p.outer->setGeometry(left, top, width + 2, height + off + 2);
    if (p.titleStrip) {
        p.titleStrip->setGeometry(1, 1, width, titleStripHeight(p));
        p.titleStrip->setVisible(p.titleBar);
        fitTitle(p);
    }
    p.client->setGeometry(1, off + 1, width, height);
}

void applyBackground(Panel& p) {
    QPalette pal = p.client->palette();
    pal.setColor(QPalette::Window, qcolor(p.bg));
    p.client->setPalette(pal);
    p.client->setAutoFillBackground(!isTransparent(p.bg));
    if (p.parent != 0 && p.outer != p.client) {
        QPalette op = p.outer->palette();
        op.setColor(QPalette::Window, qcolor(p.frameColor));
        p.outer->setPalette(op);
        p.outer->setAutoFillBackground(true);
    }
}

QRect clientRect(const Panel& p) {
    if (p.parent == 0) return p.outer->geometry();
    QRect o = p.outer->geometry();
    return QRect(o.left(), o.top(), p.client->width(), p.client->height());
}

// Factors of a panel's present size against its reference size.
bool refFactors(const Panel& p, double* fx, double* fy) {
    if (!p.client || p.refSize.width() <= 0 || p.refSize.height() <= 0) return false;
    *fx = p.client->width() / p.refSize.width();
    *fy = p.client->height() / p.refSize.height();
    return true;
}

// A reference rectangle at the given factors, each edge rounded on its own.
QRect scaledRect(const QRectF& r, double fx, double fy) {
    int l = static_cast<int>(std::lround(r.left() * fx));
    int t = static_cast<int>(std::lround(r.top() * fy));
    int rr = static_cast<int>(std::lround((r.left() + r.width()) * fx));
    int b = static_cast<int>(std::lround((r.top() + r.height()) * fy));
    return QRect(l, t, std::max(0, rr - l), std::max(0, b - t));
}

// The panel's present contents become the reference its scaling starts from.
void takeContentsRef(Panel& p) {
    p.refSize = QSizeF(p.client->size());
    p.refFontScale = p.fontScale;
    for (auto& [id, c] : p.ctrls) {
        c->refGeom = QRectF(c->geom);
        c->refLabelGeom = QRectF(c->labelGeom);
    }
}

// The parent whose scaling a child panel follows, or nullptr.
Panel* followedParent(const Panel& p) {
    Panel* par = p.parent != 0 ? findPanel(p.parent) : nullptr;
    return par && contentsFollowSize(*par) ? par : nullptr;
}

// A child panel placed from code in a parent that scales its contents: the
// place becomes its reference in the parent; one that does not scale its own
// contents keeps the layout it has now, and follows the parent from there.
void takeChildRef(Panel& p) {
    Panel* par = followedParent(p);
    if (!par) return;
    p.refRect = refGeomOf(*par, clientRect(p));
    if (!p.scaleContents) takeContentsRef(p);
}

void setClientRect(Panel& p, const QRect& r) {
    if (p.parent == 0) {
        if (!p.sizable) p.outer->setFixedSize(r.size());
        p.outer->setGeometry(r);
    } else {
        layoutChild(p, r.top(), r.left(), r.height(), r.width());
    }
    // Scaling follows at once, also while the panel is hidden.
    scalePanelContents(p);
    placeMenuBar(p);
    takeChildRef(p);
}

// Controls, labels and child panels to the panel's present size, from their
// reference places, with the texts at the smaller factor.
void scaleContentsNow(Panel& p) {
    double fx = 1, fy = 1;
    if (!refFactors(p, &fx, &fy)) return;
    // Texts scale with the smaller factor, so that they keep fitting boxes that
    // shrink more in one direction than in the other; at the reference size
    // they are back at exactly the sizes they had there.
    const double fontScale = fx == 1.0 && fy == 1.0 ? p.refFontScale : p.refFontScale * std::min(fx, fy);
    const bool fontsChanged = fontScale != p.fontScale;
    p.fontScale = fontScale;
    // A child panel's title strip follows the new text size.
    if (fontsChanged && p.parent != 0 && p.titleStrip) {
        const QRect r = clientRect(p);
        layoutChild(p, r.top(), r.left(), r.height(), r.width());
    }
    for (auto& [id, c] : p.ctrls) {
        if (fontsChanged) applyCtrlLook(*c);
        c->geom = scaledRect(c->refGeom, fx, fy);
        setAnchor(*c);
        if (c->label) c->labelGeom = scaledRect(c->refLabelGeom, fx, fy);
        placeCtrl(p, *c);
    }
    // Child panels (the run panel's message panel) keep their places and
    // sizes relative to the panel, and their contents follow them.
    for (int h : p.children) {
        Panel* ch = findPanel(h);
        if (!ch || !ch->outer || ch->refRect.width() <= 0 || ch->refRect.height() <= 0) continue;
        const QRect r = scaledRect(ch->refRect, fx, fy);
        layoutChild(*ch, r.top(), r.left(), r.height(), r.width());
        scaleContentsNow(*ch);
    }
}

}  // namespace

bool contentsFollowSize(const Panel& p) {
    if (p.scaleContents) return true;
    const Panel* par = p.parent != 0 ? findPanel(p.parent) : nullptr;
    return par && contentsFollowSize(*par);
}

QRectF refGeomOf(const Panel& p, const QRect& g) {
    double fx = 1, fy = 1;
    if (!refFactors(p, &fx, &fy)) return QRectF(g);
    return QRectF(g.left() / fx, g.top() / fy, g.width() / fx, g.height() / fy);
}

void placeMenuBar(Panel& p) {
    MenuBarRec* mb = findBar(p.menuBar);
    if (!mb || !mb->bar || !p.client) return;
    mb->bar->setGeometry(0, 0, p.client->width(), mb->bar->sizeHint().height());
    mb->bar->raise();
}

void setScaleContents(Panel& p, bool on) {
    p.scaleContents = on;
    if (!on) return;
    takeContentsRef(p);
    for (int h : p.children) {
        if (Panel* ch = findPanel(h)) takeChildRef(*ch);
    }
}

void scalePanelContents(Panel& p) {
    if (p.scaleContents) scaleContentsNow(p);
}

}  // namespace tqui

using namespace tqui;

int NewPanel(int parent, const char* title, int top, int left, int height, int width) {
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    if (height < 0 || width < 0) return UIE_BAD_VALUE;
    Panel* par = nullptr;
    if (parent != 0) {
        par = findPanel(parent);
        if (!par) return UIE_PANEL_NOT_FOUND;
    }
    auto pp = std::make_unique<Panel>();
    Panel& p = *pp;
    p.handle = reg().nextPanel++;
    p.parent = parent;
    p.title = title ? title : "";
    const int handle = p.handle;
    if (parent == 0) {
        auto* win = new PanelSurface(nullptr);
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->setWindowTitle(qstr(p.title));
        win->setGeometry(left, top, width, height);
        p.outer = win;
        p.client = win;
        applyWindowFlags(p);
    } else {
        auto* frame = new PanelSurface(par->client);
        auto* client = new PanelSurface(frame);
        auto* strip = new QLabel(frame);
        strip->setText(" " + qstr(p.title));
        strip->setAutoFillBackground(true);
        QPalette sp = strip->palette();
        sp.setColor(QPalette::Window, QColor(0x0A, 0x24, 0x6A));
        sp.setColor(QPalette::WindowText, Qt::white);
        strip->setPalette(sp);
        QFont f = defaultFont();
        f.setBold(true);
        strip->setFont(f);
        p.outer = frame;
        p.client = client;
        p.titleStrip = strip;
        layoutChild(p, top, left, height, width);
        frame->hide();
        par->children.push_back(handle);
    }
    auto* surface = static_cast<PanelSurface*>(p.client.data());
    surface->onResize = [handle] {
        if (Panel* q = findPanel(handle)) {
            scalePanelContents(*q);
            placeMenuBar(*q);
        }
    };
    if (auto* outer = dynamic_cast<PanelSurface*>(p.outer.data())) {
        outer->onClose = [handle] {
            Panel* q = findPanel(handle);
            if (!q || q->closeCtrl == 0) return false;
            fireCommit(handle, q->closeCtrl);
            return true;
        };
    }
    applyBackground(p);
    if (par) takeChildRef(p);
    reg().panels.emplace(handle, std::move(pp));
    if (par) restack(*par);
    return handle;
}

int DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    p->displayed = true;
    p->outer->show();
    p->outer->raise();
    if (p->parent == 0) p->outer->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    p->displayed = false;
    p->outer->hide();
    return 0;
}

int DiscardPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    std::vector<int> kids = p->children;
    for (int k : kids) DiscardPanel(k);
    for (auto it = reg().bars.begin(); it != reg().bars.end();) {
        if (it->second->panel == panel) it = reg().bars.erase(it);
        else ++it;
    }
    if (Panel* par = findPanel(p->parent)) {
        auto& ch = par->children;
        ch.erase(std::remove(ch.begin(), ch.end(), panel), ch.end());
    }
    // Deleted later: the call may come from a callback of one of its controls.
    p->outer->hide();
    p->outer->deleteLater();
    reg().panels.erase(panel);
    return 0;
}

int SetPanelAttribute(int panel, int attribute, int value) {
    Panel* pp = findPanel(panel);
    if (!pp) return UIE_PANEL_NOT_FOUND;
    Panel& p = *pp;
    QRect r = clientRect(p);
    switch (attribute) {
    case ATTR_TOP: r.moveTop(value); setClientRect(p, r); return 0;
    case ATTR_LEFT: r.moveLeft(value); setClientRect(p, r); return 0;
    case ATTR_WIDTH:
        if (value < 0) return UIE_BAD_VALUE;
        r.setWidth(value);
        setClientRect(p, r);
        return 0;
    case ATTR_HEIGHT:
        if (value < 0) return UIE_BAD_VALUE;
        r.setHeight(value);
        setClientRect(p, r);
        return 0;
    case ATTR_VISIBLE: return value ? DisplayPanel(panel) : HidePanel(panel);
    case ATTR_BACKCOLOR: p.bg = value; applyBackground(p); return 0;
    case ATTR_FRAME_COLOR: p.frameColor = value; applyBackground(p); return 0;
    case ATTR_SIZABLE:
        p.sizable = value != 0;
        applyWindowFlags(p);
        applySizable(p);
        return 0;
    case ATTR_TITLEBAR_VISIBLE:
        p.titleBar = value != 0;
        if (p.parent == 0) applyWindowFlags(p);
        else layoutChild(p, r.top(), r.left(), r.height(), r.width());
        return 0;
    case ATTR_CLOSE_CTRL:
        if (value != 0 && p.ctrls.find(value) == p.ctrls.end()) return UIE_CTRL_NOT_FOUND;
        p.closeCtrl = value;
        return 0;
    case ATTR_SCALE_CONTENTS_ON_RESIZE: setScaleContents(p, value != 0); return 0;
    case ATTR_CAN_MINIMIZE: p.canMin = value != 0; applyWindowFlags(p); return 0;
    case ATTR_CAN_MAXIMIZE: p.canMax = value != 0; applyWindowFlags(p); return 0;
    case ATTR_MOVABLE: p.movable = value != 0; return 0;
    case ATTR_CALLBACK_FUNCTION_POINTER:
    case ATTR_CALLBACK_DATA:
        // Panels carry no callback of their own.
        return value == 0 ? 0 : UIE_BAD_VALUE;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int SetPanelAttribute(int panel, int attribute, const char* value) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    std::string v = value ? value : "";
    switch (attribute) {
    case ATTR_TITLE:
        p->title = v;
        if (p->parent == 0) p->outer->setWindowTitle(qstr(v));
        else if (p->titleStrip) {
            p->titleStrip->setText(" " + qstr(v));
            fitTitle(*p);
        }
        return 0;
    case ATTR_CONSTANT_NAME: p->constName = v; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int GetPanelAttribute(int panel, int attribute, int* value) {
    Panel* pp = findPanel(panel);
    if (!pp) return UIE_PANEL_NOT_FOUND;
    if (!value) return UIE_BAD_VALUE;
    Panel& p = *pp;
    QRect r = clientRect(p);
    switch (attribute) {
    case ATTR_TOP: *value = r.top(); return 0;
    case ATTR_LEFT: *value = r.left(); return 0;
    case ATTR_WIDTH: *value = r.width(); return 0;
    case ATTR_HEIGHT: *value = r.height(); return 0;
    case ATTR_VISIBLE: *value = p.displayed; return 0;
    case ATTR_BACKCOLOR: *value = p.bg; return 0;
    case ATTR_FRAME_COLOR: *value = p.frameColor; return 0;
    case ATTR_SIZABLE: *value = p.sizable; return 0;
    case ATTR_TITLEBAR_VISIBLE: *value = p.titleBar; return 0;
    case ATTR_CLOSE_CTRL: *value = p.closeCtrl; return 0;
    case ATTR_SCALE_CONTENTS_ON_RESIZE: *value = p.scaleContents; return 0;
    case ATTR_CAN_MINIMIZE: *value = p.canMin; return 0;
    case ATTR_CAN_MAXIMIZE: *value = p.canMax; return 0;
    case ATTR_MOVABLE: *value = p.movable; return 0;
    case ATTR_PANEL_PARENT: *value = p.parent; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int GetPanelAttribute(int panel, int attribute, std::string* value) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    if (!value) return UIE_BAD_VALUE;
    switch (attribute) {
    case ATTR_TITLE: *value = p->title; return 0;
    case ATTR_CONSTANT_NAME: *value = p->constName; return 0;
    default: return UIE_BAD_ATTRIBUTE;
    }
}

int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size) {
    std::string s;
    int r = GetPanelAttribute(panel, attribute, &s);
    if (r < 0) return r;
    return copyOut(s, value, size);
}
