// Drawing and scaling of the measurement graph.
#include "graph_widget.h"

#include "ui/ui.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tqui {

namespace {

constexpr double kPixLimit = 1e5;

double clampPix(double v) { return std::clamp(v, -kPixLimit, kPixLimit); }

double niceStep(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
    double e = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / e;
    double n = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return n * e;
}

std::vector<double> tickValues(double lo, double hi, bool log, int divisions) {
    std::vector<double> t;
    if (!(hi > lo)) return t;
    if (log && lo > 0) {
        double k0 = std::floor(std::log10(lo)), k1 = std::ceil(std::log10(hi));
        bool fine = (k1 - k0) <= 2;
        for (double k = k0; k <= k1 && t.size() < 200; ++k) {
            double d = std::pow(10.0, k);
            for (double m : {1.0, 2.0, 5.0}) {
                if (!fine && m != 1.0) continue;
                double v = d * m;
                if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) t.push_back(v);
            }
        }
        return t;
    }
    double step = divisions > 0 ? (hi - lo) / divisions : niceStep((hi - lo) / 8);
    double start = divisions > 0 ? lo : std::ceil(lo / step - 1e-9) * step;
    for (double v = start; v <= hi + step * 1e-6 && t.size() < 200; v += step) {
        t.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return t;
}

// Writes an n x n square straight into an RGB32 image's pixels.
void fillSquare(QImage* img, int cx, int cy, int half, QRgb c) {
    const int w = img->width(), h = img->height();
    int x0 = std::max(cx - half, 0), x1 = std::min(cx + half, w - 1);
    int y0 = std::max(cy - half, 0), y1 = std::min(cy + half, h - 1);
    if (x0 > x1 || y0 > y1) return;
    // bits() once per square: the cache image is never shared, so no copy is made.
    uchar* bits = img->bits();
    const qsizetype bpl = img->bytesPerLine();
    for (int y = y0; y <= y1; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl);
        for (int x = x0; x <= x1; ++x) line[x] = c;
    }
}

int toPix(double v) { return static_cast<int>(std::floor(clampPix(v) + 0.5)); }

Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
    case VAL_DASH: return Qt::DashLine;
    case VAL_DOT: return Qt::DotLine;
    case VAL_DASH_DOT: return Qt::DashDotLine;
    default: return Qt::SolidLine;
    }
}

void drawMarker(QPainter* p, QImage* img, double x, double y, int style, QRgb c) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    int ix = toPix(x);
    int iy = toPix(y);
    if (img && (style == VAL_SMALL_SOLID_SQUARE || style == VAL_SIMPLE_DOT ||
                style == VAL_SOLID_SQUARE)) {
        int half = style == VAL_SIMPLE_DOT ? 0 : style == VAL_SOLID_SQUARE ? 2 : 1;
        fillSquare(img, ix, iy, half, c);
        return;
    }
    if (!p || style == VAL_NO_POINT) return;
    QColor col = QColor::fromRgb(c);
    p->setPen(QPen(col, 1));
    switch (style) {
    case VAL_EMPTY_SQUARE:
        p->setBrush(Qt::NoBrush);
        p->drawRect(ix - 2, iy - 2, 4, 4);
        break;
    case VAL_EMPTY_CIRCLE:
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QPoint(ix, iy), 2, 2);
        break;
    case VAL_SOLID_CIRCLE:
        p->setBrush(col);
        p->drawEllipse(QPoint(ix, iy), 2, 2);
        break;
    case VAL_CROSS:
        p->drawLine(ix - 3, iy, ix + 3, iy);
        p->drawLine(ix, iy - 3, ix, iy + 3);
        break;
    case VAL_X:
        p->drawLine(ix - 2, iy - 2, ix + 2, iy + 2);
        p->drawLine(ix - 2, iy + 2, ix + 2, iy - 2);
        break;
    default:
        p->fillRect(ix - 1, iy - 1, 3, 3, col);
        break;
    }
}

}  // namespace

void GraphWidget::Bounds::add(double v) {
    if (!std::isfinite(v)) return;
    if (!any) {
        min = max = v;
        any = true;
    } else {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    if (v > 0) {
        minPos = anyPos ? std::min(minPos, v) : v;
        anyPos = true;
    }
}

double GraphWidget::Map::operator()(double v) const {
    if (log) {
        if (!(v > 0)) return std::nan("");
        v = std::log10(v);
    }
    return off + v * scale;
}

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    axes_[VAL_RIGHT_YAXIS].visible = false;
    axes_[VAL_TOP_XAXIS].visible = false;
}

QRect GraphWidget::plotRect() const {
    if (marginFont_ != font() || marginLh_ == 0) {
        QFontMetrics fm(font());
        marginLh_ = fm.height();
        marginW_ = fm.horizontalAdvance("-88888.8");
        marginFont_ = font();
    }
    int lh = marginLh_;
    int left = marginW_ + lh + 8;
    int right = axes_[VAL_RIGHT_YAXIS].visible ? left : 12;
    int top = std::max(8, lh / 2 + 2);
    int bottom = 2 * lh + 10;
    QRect r(left, top, width() - left - right, height() - top - bottom);
    if (r.width() < 2) r.setWidth(2);
    if (r.height() < 2) r.setHeight(2);
    return r;
}

void GraphWidget::noteBounds(const Plot& pl) {
    Bounds& yb = yb_[pl.yAxis == VAL_RIGHT_YAXIS ? 1 : 0];
    if (pl.single) {
        xb_.add(pl.px);
        yb.add(pl.py);
    } else {
        for (double v : pl.xs) xb_.add(v);
        for (double v : pl.ys) yb.add(v);
    }
}

void GraphWidget::recomputeBounds() {
    xb_ = Bounds{};
    yb_[0] = yb_[1] = Bounds{};
    for (const Entry& e : plots_)
        if (e.alive) noteBounds(e.plot);
    boundsDirty_ = false;
}

void GraphWidget::autoRange(const Axis& a, const Bounds& b, double* mn, double* mx) const {
    *mn = a.min;
    *mx = a.max;
    if (a.mode != VAL_AUTOSCALE) return;
    if (a.log) {
        if (!b.anyPos) return;
        double lo = std::pow(10.0, std::floor(std::log10(b.minPos)));
        double hi = std::pow(10.0, std::ceil(std::log10(b.max)));
        if (!(hi > lo)) hi = lo * 10;
        *mn = lo;
        *mx = hi;
        return;
    }
    if (!b.any) return;
    double lo = b.min, hi = b.max;
    if (!(hi > lo)) {
        double d = std::abs(lo) > 0 ? std::abs(lo) * 0.1 : 1.0;
        lo -= d;
        hi += d;
    }
    double step = niceStep((hi - lo) / 8);
    *mn = std::floor(lo / step + 1e-9) * step;
    *mx = std::ceil(hi / step - 1e-9) * step;
    if (!(*mx > *mn)) *mx = *mn + step;
}

void GraphWidget::rangeInForce(int axis, double* mn, double* mx) {
    if (boundsDirty_) recomputeBounds();
    const Axis& a = axes_[axis];
    const Bounds& b = (axis == VAL_BOTTOM_XAXIS || axis == VAL_TOP_XAXIS)
                          ? xb_
                          : yb_[axis == VAL_RIGHT_YAXIS ? 1 : 0];
    autoRange(a, b, mn, mx);
}

namespace {
// A log axis maps decades: a top that is not positive becomes 10, a bottom that is
// not positive or not below the top three decades under it.
void toDecades(double& lo, double& hi) {
    if (!(hi > 0)) hi = 10;
    if (!(lo > 0) || !(lo < hi)) lo = hi / 1000;
    lo = std::log10(lo);
    hi = std::log10(hi);
}
}  // namespace

GraphWidget::Map GraphWidget::xMap() const {
    Map m;
    const Axis& a = axes_[VAL_BOTTOM_XAXIS];
    double lo, hi;
    autoRange(a, xb_, &lo, &hi);
    m.log = a.log;
    if (m.log) toDecades(lo, hi);
    int w = cache_.isNull() ? plotRect().width() : cache_.width();
    m.scale = (w - 1) / (hi - lo);
    m.off = -lo * m.scale;
    m.ok = hi > lo;
    return m;
}

GraphWidget::Map GraphWidget::yMap(int y) const {
    Map m;
    const Axis& a = axes_[y == VAL_RIGHT_YAXIS ? VAL_RIGHT_YAXIS : VAL_LEFT_YAXIS];
    double lo, hi;
    autoRange(a, yb_[y == VAL_RIGHT_YAXIS ? 1 : 0], &lo, &hi);
    m.log = a.log;
    if (m.log) toDecades(lo, hi);
    int h = cache_.isNull() ? plotRect().height() : cache_.height();
    m.scale = -(h - 1) / (hi - lo);
    m.off = (h - 1) - lo * m.scale;
    m.ok = hi > lo;
    return m;
}

bool GraphWidget::keyChanged() {
    if (boundsDirty_) recomputeBounds();
    if (cache_.size() != plotRect().size()) return true;
    double x0, x1, a0, a1, b0, b1;
    autoRange(axes_[0], xb_, &x0, &x1);
    autoRange(axes_[1], yb_[0], &a0, &a1);
    autoRange(axes_[2], yb_[1], &b0, &b1);
    return x0 != keyX0_ || x1 != keyX1_ || a0 != keyY0_[0] || a1 != keyY1_[0] ||
           b0 != keyY0_[1] || b1 != keyY1_[1] || axes_[0].log != keyXLog_ ||
           axes_[1].log != keyYLog_[0] || axes_[2].log != keyYLog_[1];
}

void GraphWidget::storeKey() {
    autoRange(axes_[0], xb_, &keyX0_, &keyX1_);
    autoRange(axes_[1], yb_[0], &keyY0_[0], &keyY1_[0]);
    autoRange(axes_[2], yb_[1], &keyY0_[1], &keyY1_[1]);
    keyXLog_ = axes_[0].log;
    keyYLog_[0] = axes_[1].log;
    keyYLog_[1] = axes_[2].log;
}

void GraphWidget::drawPlot(QPainter* p, const Plot& pl, const Map& mx, const Map& my,
                           QImage* img) {
    if (!mx.ok || !my.ok) return;
    if (pl.single) {
        drawMarker(p, img, mx(pl.px), my(pl.py), pl.pointStyle, pl.color);
        return;
    }
    const size_t n = std::min(pl.xs.size(), pl.ys.size());
    bool line = pl.plotStyle != VAL_SCATTER;
    bool markers = pl.pointStyle != VAL_NO_POINT &&
                   (pl.plotStyle == VAL_SCATTER || pl.plotStyle == VAL_CONNECTED_POINTS);
    if (line && p) {
        QPen pen(QColor::fromRgb(pl.color), pl.plotStyle == VAL_THICK_LINE ? 2 : 1,
                 penStyle(pl.lineStyle));
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(n));
        for (size_t i = 0; i < n; ++i) {
            double x = mx(pl.xs[i]), y = my(pl.ys[i]);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                if (poly.size() > 1) p->drawPolyline(poly);
                poly.clear();
                continue;
            }
            poly.append(QPointF(clampPix(x), clampPix(y)));
        }
        if (poly.size() > 1) p->drawPolyline(poly);
        if (poly.size() == 1) p->drawPoint(poly[0]);
    }
    if (markers) {
        int freq = std::max(1, pl.pointFreq);
        for (size_t i = 0; i < n; i += static_cast<size_t>(freq)) {
            drawMarker(p, img, mx(pl.xs[i]), my(pl.ys[i]), pl.pointStyle, pl.color);
        }
    }
}

void GraphWidget::rebuildCache() {
    if (boundsDirty_) recomputeBounds();
    QRect pr = plotRect();
    if (cache_.size() != pr.size()) cache_ = QImage(pr.size(), QImage::Format_RGB32);
    cache_.fill(plotBg);
    storeKey();
    Map mx = xMap();
    Map my[2] = {yMap(VAL_LEFT_YAXIS), yMap(VAL_RIGHT_YAXIS)};
    QPainter p(&cache_);
    // grid from the bottom X and left Y axes
    double x0, x1, y0, y1;
    autoRange(axes_[0], xb_, &x0, &x1);
    autoRange(axes_[1], yb_[0], &y0, &y1);
    p.setPen(QPen(gridColor, 1, Qt::DotLine));
    if (xGrid && mx.ok) {
        for (double v : tickValues(x0, x1, axes_[0].log, axes_[0].divisions)) {
            double x = std::round(mx(v));
            if (std::isfinite(x)) p.drawLine(QPointF(x, 0), QPointF(x, cache_.height()));
        }
    }
    if (yGrid && my[0].ok) {
        for (double v : tickValues(y0, y1, axes_[1].log, axes_[1].divisions)) {
            double y = std::round(my[0](v));
            if (std::isfinite(y)) p.drawLine(QPointF(0, y), QPointF(cache_.width(), y));
        }
    }
    for (const Entry& e : plots_) {
        if (!e.alive) continue;
        drawPlot(&p, e.plot, mx, my[e.plot.yAxis == VAL_RIGHT_YAXIS ? 1 : 0], &cache_);
    }
    cacheValid_ = true;
}

void GraphWidget::addToCache(const Plot& pl) {
    if (!cacheValid_ || keyChanged()) {
        cacheValid_ = false;
        update();
        return;
    }
    Map mx = xMap();
    Map my = yMap(pl.yAxis);
    QRect pr = plotRect();
    if (pl.single && (pl.pointStyle == VAL_SMALL_SOLID_SQUARE ||
                      pl.pointStyle == VAL_SIMPLE_DOT || pl.pointStyle == VAL_SOLID_SQUARE)) {
        drawPlot(nullptr, pl, mx, my, &cache_);
        double x = mx(pl.px), y = my(pl.py);
        if (std::isfinite(x) && std::isfinite(y)) {
            update(QRect(pr.left() + static_cast<int>(clampPix(x)) - 3,
                         pr.top() + static_cast<int>(clampPix(y)) - 3, 7, 7)
                       .intersected(pr));
        }
        return;
    }
    QPainter p(&cache_);
    drawPlot(&p, pl, mx, my, &cache_);
    update(pr);
}

int GraphWidget::addPoint(double x, double y, int pointStyle, int color) {
    Plot pl;
    pl.yAxis = activeY;
    pl.pointStyle = pointStyle;
    pl.plotStyle = VAL_SCATTER;
    pl.color = 0xFF000000u | static_cast<QRgb>(color & 0xFFFFFF);
    pl.single = true;
    pl.px = x;
    pl.py = y;
    Plot& ref = append(std::move(pl));
    if (!boundsDirty_) noteBounds(ref);
    addToCache(ref);
    return plots_.back().handle;
}

int GraphWidget::addXY(const double* x, const double* y, int n, int plotStyle, int pointStyle,
                       int lineStyle, int pointFreq, int color) {
    Plot pl;
    pl.yAxis = activeY;
    pl.plotStyle = plotStyle;
    pl.pointStyle = pointStyle;
    pl.lineStyle = lineStyle;
    pl.pointFreq = pointFreq;
    pl.color = 0xFF000000u | static_cast<QRgb>(color & 0xFFFFFF);
    pl.single = false;
    pl.xs.assign(x, x + n);
    pl.ys.assign(y, y + n);
    Plot& ref = append(std::move(pl));
    if (!boundsDirty_) noteBounds(ref);
    addToCache(ref);
    return plots_.back().handle;
}

GraphWidget::Plot& GraphWidget::append(Plot&& pl) {
    plots_.push_back(Entry{nextHandle_++, true, std::move(pl)});
    ++alive_;
    return plots_.back().plot;
}

int GraphWidget::deletePlot(int handle) {
    if (handle == -1) {
        plots_.clear();
        alive_ = 0;
    } else {
        auto it = std::lower_bound(plots_.begin(), plots_.end(), handle,
                                   [](const Entry& e, int h) { return e.handle < h; });
        if (it == plots_.end() || it->handle != handle || !it->alive) return UIE_PLOT_NOT_FOUND;
        it->alive = false;
        it->plot = Plot{};
        --alive_;
        const int dead = static_cast<int>(plots_.size()) - alive_;
        if (dead > 1024 && dead > alive_) {
            std::erase_if(plots_, [](const Entry& e) { return !e.alive; });
        }
    }
    boundsDirty_ = true;
    cacheValid_ = false;
    update();
    return 0;
}

int GraphWidget::setScaling(int axis, int mode, double mn, double mx) {
    if (axis < 0 || axis > 3) return UIE_BAD_ATTRIBUTE;
    Axis& a = axes_[axis];
    Axis next = a;
    if (mode == VAL_MANUAL) {
        if (!std::isfinite(mn) || !std::isfinite(mx) || !(mn < mx)) return UIE_BAD_AXIS_RANGE;
        if (a.log && !(mn > 0)) return UIE_BAD_AXIS_RANGE;
        next.min = mn;
        next.max = mx;
    } else if (mode == VAL_AUTOSCALE) {
        if (std::isfinite(mn) && std::isfinite(mx) && mn < mx) {
            next.min = mn;
            next.max = mx;
        }
    } else {
        return UIE_BAD_VALUE;
    }
    next.mode = mode;
    // The run sets the same range after every point: nothing to redraw then.
    if (next.mode == a.mode && next.min == a.min && next.max == a.max) return 0;
    a = next;
    // The plot image is drawn again only when a range in force changed.
    update();
    return 0;
}

void GraphWidget::axesChanged() {
    cacheValid_ = false;
    update();
}

void GraphWidget::resizeEvent(QResizeEvent*) { cacheValid_ = false; }

void GraphWidget::drawAxes(QPainter& p, const QRect& pr) {
    QFontMetrics fm(font());
    p.setPen(labelColor);
    double x0, x1;
    rangeInForce(VAL_BOTTOM_XAXIS, &x0, &x1);
    Map mx = xMap();
    if (axes_[0].visible && mx.ok) {
        for (double v : tickValues(x0, x1, axes_[0].log, axes_[0].divisions)) {
            double x = mx(v);
            if (!std::isfinite(x)) continue;
            int ix = pr.left() + static_cast<int>(std::lround(x));
            p.drawLine(ix, pr.bottom() + 1, ix, pr.bottom() + 4);
            QString s = QString::number(v, 'g', 6);
            int w = fm.horizontalAdvance(s);
            p.drawText(ix - w / 2, pr.bottom() + 5 + fm.ascent(), s);
        }
    }
    for (int ax : {VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS}) {
        if (!axes_[ax].visible) continue;
        double y0, y1;
        rangeInForce(ax, &y0, &y1);
        Map my = yMap(ax);
        if (!my.ok) continue;
        for (double v : tickValues(y0, y1, axes_[ax].log, axes_[ax].divisions)) {
            double y = my(v);
            if (!std::isfinite(y)) continue;
            int iy = pr.top() + static_cast<int>(std::lround(y));
            QString s = QString::number(v, 'g', 6);
            int w = fm.horizontalAdvance(s);
            if (ax == VAL_LEFT_YAXIS) {
                p.drawLine(pr.left() - 4, iy, pr.left() - 1, iy);
                p.drawText(pr.left() - 6 - w, iy + fm.ascent() / 2 - 1, s);
            } else {
                p.drawLine(pr.right() + 1, iy, pr.right() + 4, iy);
                p.drawText(pr.right() + 6, iy + fm.ascent() / 2 - 1, s);
            }
        }
    }
    p.setPen(nameColor);
    if (axes_[0].visible && !axes_[0].name.isEmpty()) {
        QRect nr(pr.left(), height() - fm.height() - 2, pr.width(), fm.height());
        p.drawText(nr, Qt::AlignHCenter | Qt::AlignVCenter, axes_[0].name);
    }
    if (axes_[1].visible && !axes_[1].name.isEmpty()) {
        p.save();
        p.translate(2, pr.center().y());
        p.rotate(-90);
        p.drawText(QRect(-pr.height() / 2, 0, pr.height(), fm.height()), Qt::AlignCenter,
                   axes_[1].name);
        p.restore();
    }
    if (axes_[2].visible && !axes_[2].name.isEmpty()) {
        p.save();
        p.translate(width() - 2, pr.center().y());
        p.rotate(90);
        p.drawText(QRect(-pr.height() / 2, 0, pr.height(), fm.height()), Qt::AlignCenter,
                   axes_[2].name);
        p.restore();
    }
}

void GraphWidget::paintEvent(QPaintEvent* e) {
    if (!cacheValid_ || keyChanged()) rebuildCache();
    QPainter p(this);
    QRect pr = plotRect();
    if (pr.contains(e->rect())) {
        // A new point: only its spot of the plot image changes.
        QRect r = e->rect();
        p.drawImage(r.topLeft(), cache_, r.translated(-pr.topLeft()));
        return;
    }
    p.fillRect(rect(), graphBg);
    p.drawImage(pr.topLeft(), cache_);
    p.setPen(labelColor);
    p.drawRect(pr.adjusted(-1, -1, 0, 0));
    drawAxes(p, pr);
}

}  // namespace tqui
