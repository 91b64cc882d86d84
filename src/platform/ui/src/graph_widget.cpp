// Drawing and scaling of the measurement graph.
#include "graph_widget.h"

#include "ui/ui.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace tqui {

namespace {

// Pixel coordinates are clamped to ±1e5 before use, so a value mapped far outside the plot still
// fits in an int and keeps the painter's coordinates bounded.
constexpr double kPixLimit = 1e5;

// The screen shows new plots at most this often; a point plotted within a
// frame of the last one shown waits at most this long.
constexpr std::chrono::milliseconds kFrame{16};

double clampPix(double v) { return std::clamp(v, -kPixLimit, kPixLimit); }

// Rounds a raw step up to 1, 2, 5 or 10 times a power of ten. For example, 37 gives e 10 and f
// 3.7, so 50, and 0.12 gives e 0.1 and f 1.2, so 0.2. Zero, negative, NaN or infinite input yields
// 1.
double niceStep(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
    double e = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / e;
    double n = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return n * e;
}

// Returns at most 200 tick values between lo and hi, and none unless hi > lo. A log axis with
// positive lo gets decades, plus 2 and 5 times each decade when the range spans at most two
// decades: lo 3, hi 40 gives 5, 10, 20, while lo 3, hi 400 gives only 10 and 100. A log axis whose
// lo is not positive gets linear ticks.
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
                // The 1e-9 relative slack keeps a decade that lands on lo or hi after rounding in
                // pow and log10.
                if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) t.push_back(v);
            }
        }
        return t;
    }
    // With divisions set, the range is split evenly from lo. Otherwise about eight nice steps
    // begin at the first multiple of the step at or above lo, so 0..100 gives step 20 and ticks 0,
    // 20, ..., 100.
    double step = divisions > 0 ? (hi - lo) / divisions : niceStep((hi - lo) / 8);
    double start = divisions > 0 ? lo : std::ceil(lo / step - 1e-9) * step;
    for (double v = start; v <= hi + step * 1e-6 && t.size() < 200; v += step) {
        // A tick that is zero except for accumulated rounding is written as exactly 0, so its
        // label does not read like 1e-17.
        t.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return t;
}

// Writes an n x n square straight into an RGB32 image's pixels.
void fillSquare(QImage* img, int cx, int cy, int half, QRgb c) {
    // Clips the square to the image and returns when none of it lies inside. Half 0 fills one
    // pixel, 1 a 3x3 block and 2 a 5x5 block. Each pixel is written as one QRgb, which needs a
    // 32-bit format such as the RGB32 cache.
    const int w = img->width(), h = img->height();
    int x0 = std::max(cx - half, 0), x1 = std::min(cx + half, w - 1);
    int y0 = std::max(cy - half, 0), y1 = std::min(cy + half, h - 1);
    if (x0 > x1 || y0 > y1) return;
    // bits() once per square: the cache image is never shared, so no copy is made.
    uchar* bits = img->bits();
    const qsizetype bpl = img->bytesPerLine();
    for (int y = y0; y <= y1; ++y) {
        // Rows are found with bytesPerLine, since a scan line may hold more bytes than its pixels
        // need.
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl);
        for (int x = x0; x <= x1; ++x) line[x] = c;
    }
}

// Rounds to the nearest pixel with halves going up (2.5 gives 3, -2.5 gives -2), after clamping so
// the cast to int cannot overflow.
int toPix(double v) { return static_cast<int>(std::floor(clampPix(v) + 0.5)); }

// Unknown line styles draw solid.
Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
    case VAL_DASH: return Qt::DashLine;
    case VAL_DOT: return Qt::DotLine;
    case VAL_DASH_DOT: return Qt::DashDotLine;
    default: return Qt::SolidLine;
    }
}

// Skips a marker the map cannot place, such as a value not above zero on a log axis. With an
// image, the three square styles go straight to its pixels with no painter, so a caller may pass a
// null painter for them. Without a painter, every other style is dropped.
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
    // Any other style, and the square styles when no image is given, becomes a 3x3 filled square.
    default:
        p->fillRect(ix - 1, iy - 1, 3, 3, col);
        break;
    }
}

}  // namespace

// Widens the bounds by v, ignoring NaN and infinities. minPos separately tracks the smallest
// positive value, since only positive values can be shown on a log axis.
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

// Turns a data value into a pixel offset within the plot image. A log axis maps log10(v), and a
// value not above zero gives NaN, which the drawing code treats as not drawable.
double GraphWidget::Map::operator()(double v) const {
    if (log) {
        if (!(v > 0)) return std::nan("");
        v = std::log10(v);
    }
    return off + v * scale;
}

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel it is asked for, either from the cache image or by filling the
    // whole widget, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    axes_[VAL_RIGHT_YAXIS].visible = false;
    axes_[VAL_TOP_XAXIS].visible = false;
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &GraphWidget::showPending);
}

QRect GraphWidget::plotRect() const {
    // Font metrics are measured again only when the font changes; marginLh_ 0 marks that they were
    // never measured.
    if (marginFont_ != font() || marginLh_ == 0) {
        QFontMetrics fm(font());
        marginLh_ = fm.height();
        // Room for the Y axes' widest usual labels (levels such as "-112.5").
        marginW_ = fm.horizontalAdvance("-888.8");
        marginFont_ = font();
    }
    int lh = marginLh_;
    // The left margin holds the Y labels, the rotated left axis name (one line high) and a gap.
    // The right margin matches it only while the right Y axis is shown. With line height 16 and
    // label width 40, left is 64, top is 10 and bottom is 42.
    int left = marginW_ + lh + 8;
    int right = axes_[VAL_RIGHT_YAXIS].visible ? left : 12;
    int top = std::max(8, lh / 2 + 2);
    int bottom = 2 * lh + 10;
    QRect r(left, top, width() - left - right, height() - top - bottom);
    // Kept at least 2x2 so that the maps' w - 1 and h - 1 stay positive.
    if (r.width() < 2) r.setWidth(2);
    if (r.height() < 2) r.setHeight(2);
    return r;
}

// Owned values are read directly. Values drawn in place are read only while both owners live, and
// the locks in v hold them until v goes away.
bool GraphWidget::valsOf(const Group& g, Vals* v) {
    if (g.data) {
        v->x = g.data->x.data();
        v->y = g.data->y.data();
        return true;
    }
    if (!g.xs || !g.ys) return false;
    v->keepX = g.xOwner.lock();
    v->keepY = g.yOwner.lock();
    if (!v->keepX || !v->keepY) return false;
    v->x = g.xs;
    v->y = g.ys;
    return true;
}

void GraphWidget::noteBounds(const Group& g) {
    Vals v;
    if (!valsOf(g, &v)) return;
    // Any Y axis other than the right one counts as the left.
    Bounds& yb = yb_[g.look.yAxis == VAL_RIGHT_YAXIS ? 1 : 0];
    const double* xs = v.x;
    const double* ys = v.y;
    // Deleted points of a run are left out. has is always true for an XY plot, since deletePlot
    // fills dead only for point runs.
    for (std::size_t i = 0; i < g.n; ++i) {
        if (!g.has(i)) continue;
        xb_.add(xs[i]);
        yb.add(ys[i]);
    }
}

// Rebuilds all bounds from the live groups. Deletions set boundsDirty_ because the bounds cannot
// shrink incrementally.
void GraphWidget::recomputeBounds() {
    xb_ = Bounds{};
    yb_[0] = yb_[1] = Bounds{};
    for (const Group& g : groups_)
        if (g.alive > 0) noteBounds(g);
    boundsDirty_ = false;
}

// Gives the range in force for one axis. A manual axis, or an autoscaled one with no usable data,
// keeps its stored min and max.
void GraphWidget::autoRange(const Axis& a, const Bounds& b, double* mn, double* mx) const {
    *mn = a.min;
    *mx = a.max;
    if (a.mode != VAL_AUTOSCALE) return;
    if (a.log) {
        if (!b.anyPos) return;
        // Widens to whole decades around the smallest positive value and the largest value. Data
        // from 3 to 40 gives 1 to 100; data all at 10 gives 10 to 10, so hi becomes 100.
        double lo = std::pow(10.0, std::floor(std::log10(b.minPos)));
        double hi = std::pow(10.0, std::ceil(std::log10(b.max)));
        if (!(hi > lo)) hi = lo * 10;
        *mn = lo;
        *mx = hi;
        return;
    }
    if (!b.any) return;
    double lo = b.min, hi = b.max;
    // Flat data is widened by a tenth of its value each way, or by 1 around zero.
    if (!(hi > lo)) {
        double d = std::abs(lo) > 0 ? std::abs(lo) * 0.1 : 1.0;
        lo -= d;
        hi += d;
    }
    // The ends snap outward to a nice step, and the 1e-9 keeps an end already on a step from
    // moving out a whole step through rounding. Data all at 5 becomes 4.5..5.5 with step 0.2,
    // giving 4.4..5.6.
    double step = niceStep((hi - lo) / 8);
    *mn = std::floor(lo / step + 1e-9) * step;
    *mx = std::ceil(hi / step - 1e-9) * step;
    if (!(*mx > *mn)) *mx = *mn + step;
}

// Both X axes (0 and 3) share the same X bounds.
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

// Maps the bottom X axis range onto pixel columns 0 to w-1, so 0..100 over 101 columns gives scale
// 1 and off 0. It reads xb_ as it stands, so its callers here bring the bounds up to date first.
// Once the cache exists its width is used, so the map fits the image being drawn.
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
    // ok is false when the range is empty or reversed, and nothing is drawn with such a map.
    m.ok = hi > lo;
    return m;
}

// Works like xMap but flipped: lo maps to the bottom row h-1 and hi to row 0, since pixel rows
// grow downward.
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

// Returns true when the cache no longer matches what would be drawn: the plot area changed size,
// or the bottom, left or right axis changed its range in force or log flag. The top X axis is not
// part of the key.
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

// Skips the group when either map is unusable, the group is all deleted, or its in-place values
// are gone. A point run draws only each live point's marker.
void GraphWidget::drawGroup(QPainter* p, const Group& g, const Map& mx, const Map& my,
                            QImage* img) {
    Vals v;
    if (!mx.ok || !my.ok || g.alive == 0 || !valsOf(g, &v)) return;
    const double* xs = v.x;
    const double* ys = v.y;
    const Look& lk = g.look;
    if (lk.single) {
        for (std::size_t i = 0; i < g.n; ++i)
            if (g.has(i)) drawMarker(p, img, mx(xs[i]), my(ys[i]), lk.pointStyle, lk.color);
        return;
    }
    const size_t n = g.n;
    // Every style except scatter draws a line. Markers appear only for scatter and connected
    // points, and never when the point style is none.
    bool line = lk.plotStyle != VAL_SCATTER;
    bool markers = lk.pointStyle != VAL_NO_POINT &&
                   (lk.plotStyle == VAL_SCATTER || lk.plotStyle == VAL_CONNECTED_POINTS);
    if (line && p) {
        QPen pen(QColor::fromRgb(lk.color), lk.plotStyle == VAL_THICK_LINE ? 2 : 1,
                 penStyle(lk.lineStyle));
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // The line goes out in pieces of a bounded number of points, each
        // beginning where the last ended, so that drawing takes the same
        // memory however many points a plot has.
        constexpr qsizetype kPiece = 4096;
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(std::min<size_t>(n, kPiece)));
        bool goesOn = false;  // poly begins with the last point of a piece drawn
        for (size_t i = 0; i < n; ++i) {
            double x = mx(xs[i]), y = my(ys[i]);
            // A point the map cannot place breaks the line: the part drawn so far is drawn, and a
            // new part begins after it.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                if (poly.size() > 1) p->drawPolyline(poly);
                poly.clear();
                goesOn = false;
                continue;
            }
            poly.append(QPointF(clampPix(x), clampPix(y)));
            // A full piece is drawn and its last point starts the next piece, so the pieces join
            // with no gap.
            if (poly.size() == kPiece) {
                p->drawPolyline(poly);
                const QPointF last = poly.back();
                poly.clear();
                poly.append(last);
                goesOn = true;
            }
        }
        if (poly.size() > 1) p->drawPolyline(poly);
        // A lone point left after a full piece is the end of a line already drawn. Only an
        // isolated point, with no placeable neighbour on either side, is drawn as a dot.
        if (poly.size() == 1 && !goesOn) p->drawPoint(poly[0]);
    }
    if (markers) {
        // Puts a marker on every pointFreq-th value from the first, and a frequency below 1 counts
        // as 1. For example, 10 values at frequency 3 get markers at 0, 3, 6 and 9.
        int freq = std::max(1, lk.pointFreq);
        for (size_t i = 0; i < n; i += static_cast<size_t>(freq)) {
            drawMarker(p, img, mx(xs[i]), my(ys[i]), lk.pointStyle, lk.color);
        }
    }
}

// Draws the background, the grid, then each group in handle order, so later plots cover earlier
// ones.
void GraphWidget::rebuildCache() {
    if (boundsDirty_) recomputeBounds();
    QRect pr = plotRect();
    if (cache_.size() != pr.size()) cache_ = QImage(pr.size(), QImage::Format_RGB32);
    cache_.fill(plotBg);
    // Stores the key before drawing, so later keyChanged calls compare against exactly the ranges
    // used here.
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
            // Rounding to whole pixels puts each dotted grid line on a single pixel column or row.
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
    for (const Group& g : groups_)
        drawGroup(&p, g, mx, my[g.look.yAxis == VAL_RIGHT_YAXIS ? 1 : 0], &cache_);
    cacheValid_ = true;
}

// The newest point of run g, at x, y: drawn into the image, its spot shown.
void GraphWidget::drawNewPoint(const Group& g, double x, double y) {
    // A stale image or a changed range, such as a point outside an autoscaled range, means the
    // whole image must be redrawn. It is marked invalid, and paintEvent rebuilds it with this
    // point included.
    if (!cacheValid_ || keyChanged()) {
        cacheValid_ = false;
        update();
        return;
    }
    Map mx = xMap();
    Map my = yMap(g.look.yAxis);
    if (!mx.ok || !my.ok) return;
    const double px = mx(x), py = my(y);
    const int style = g.look.pointStyle;
    // Square styles are written straight to pixels, which avoids building a painter for each
    // point.
    if (style == VAL_SMALL_SOLID_SQUARE || style == VAL_SIMPLE_DOT || style == VAL_SOLID_SQUARE) {
        drawMarker(nullptr, &cache_, px, py, style, g.look.color);
    } else {
        QPainter p(&cache_);
        drawMarker(&p, &cache_, px, py, style, g.look.color);
    }
    if (std::isfinite(px) && std::isfinite(py)) {
        // Every marker lies within 3 pixels of its point.
        const QRect pr = plotRect();
        // For example, a point at pixel 10, 20 in a plot area whose top left is 64, 10 schedules
        // the 7x7 widget rectangle at 71, 27, clipped to the plot area.
        showSpot(QRect(pr.left() + static_cast<int>(clampPix(px)) - 3,
                       pr.top() + static_cast<int>(clampPix(py)) - 3, 7, 7)
                     .intersected(pr));
    }
}

// Like drawNewPoint, it asks for a full rebuild when the image is stale. Afterwards the whole plot
// area is scheduled, since a line may cross all of it.
void GraphWidget::drawNewLine(const Group& g) {
    if (!cacheValid_ || keyChanged()) {
        cacheValid_ = false;
        update();
        return;
    }
    QPainter p(&cache_);
    drawGroup(&p, g, xMap(), yMap(g.look.yAxis), &cache_);
    showSpot(plotRect());
}

// If a frame has passed since the last show, the area is shown now. Otherwise the timer runs for
// the rest of the frame, rounded up, so 5 ms since the last show gives 11 ms. A timer already
// running keeps its time, and r simply joins the union.
void GraphWidget::showSpot(const QRect& r) {
    if (r.isEmpty()) return;
    pending_ |= r;
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - lastShown_;
    if (since >= kFrame) {
        showPending();
    } else if (!frameTimer_.isActive()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kFrame - since);
        frameTimer_.start(static_cast<int>(wait.count()));
    }
}

// A direct call ends any wait set by showSpot. The time is recorded even when nothing is pending,
// so the next spot waits out a frame.
void GraphWidget::showPending() {
    frameTimer_.stop();
    lastShown_ = std::chrono::steady_clock::now();
    if (pending_.isEmpty()) return;
    // Only the pending rectangles are repainted, and paintEvent copies them from the image.
    update(pending_);
    pending_ = QRect();
}

// The colour is made opaque from its low 24 bits, so 0x12FF0000 draws as 0xFF0000.
int GraphWidget::addPoint(double x, double y, int pointStyle, int color) {
    Look lk;
    lk.yAxis = activeY;
    lk.pointStyle = pointStyle;
    lk.plotStyle = VAL_SCATTER;
    lk.color = 0xFF000000u | static_cast<QRgb>(color & 0xFFFFFF);
    lk.single = true;
    // The run of points just before takes it when it has the same look.
    Group* run = groups_.empty() ? nullptr : &groups_.back();
    // Starts a new run unless the last group is live, has the same look, ends just before the next
    // handle, and does not share its values with a line, since appending to shared values would
    // change that line.
    if (!run || run->alive == 0 || !(run->look == lk) || run->first + run->count != nextHandle_ ||
        run->data.use_count() != 1) {
        Group g;
        g.first = nextHandle_;
        g.look = lk;
        g.data = std::make_shared<Series>();
        groups_.push_back(std::move(g));
        run = &groups_.back();
    }
    // Memory that runs out leaves the graph as it was.
    Series& d = *run->data;
    try {
        d.x.push_back(x);
        d.y.push_back(y);
        // Once dead exists, it must hold one entry per value so that has(i) can index it.
        if (!run->dead.empty()) run->dead.push_back(false);
    } catch (...) {
        // On failure, the vectors are cut back to the values the run uses and a run created for
        // this point is removed, so no counter changes.
        d.x.resize(run->n);
        d.y.resize(run->n);
        if (run->count == 0) groups_.pop_back();
        throw;
    }
    ++run->count;
    ++run->alive;
    ++run->n;
    ++alive_;
    ++nextHandle_;
    // While the bounds are dirty a full recompute is due anyway, so the point updates them only
    // when they are current.
    if (!boundsDirty_) {
        xb_.add(x);
        yb_[lk.yAxis == VAL_RIGHT_YAXIS ? 1 : 0].add(y);
    }
    drawNewPoint(*run, x, y);
    return nextHandle_ - 1;
}

// Each XY plot takes one handle, so count and alive start at 1.
GraphWidget::Group GraphWidget::xyGroup(int n, int plotStyle, int pointStyle, int lineStyle, int pointFreq,
                                        int color) const {
    Group g;
    g.first = nextHandle_;
    g.count = 1;
    g.alive = 1;
    g.look.yAxis = activeY;
    g.look.plotStyle = plotStyle;
    g.look.pointStyle = pointStyle;
    g.look.lineStyle = lineStyle;
    g.look.pointFreq = pointFreq;
    g.look.color = 0xFF000000u | static_cast<QRgb>(color & 0xFFFFFF);
    g.look.single = false;
    g.n = static_cast<std::size_t>(n);
    return g;
}

// first equals nextHandle_ and handles only grow, so appending keeps groups_ sorted for groupOf.
int GraphWidget::pushXY(Group g) {
    groups_.push_back(std::move(g));
    ++alive_;
    ++nextHandle_;
    const Group& ref = groups_.back();
    if (!boundsDirty_) noteBounds(ref);
    drawNewLine(ref);
    return ref.first;
}

int GraphWidget::addXY(const double* x, const double* y, int n, int plotStyle, int pointStyle,
                       int lineStyle, int pointFreq, int color) {
    Group g = xyGroup(n, plotStyle, pointStyle, lineStyle, pointFreq, color);
    const auto count = g.n;
    // A line over the values of the run of points just before it (the
    // measurement's level step) shares the run's values.
    // Room for the new plot first: memory that runs out leaves the graph as it was.
    if (groups_.size() == groups_.capacity()) groups_.reserve(groups_.size() * 2 + 1);
    if (!groups_.empty()) {
        Group& run = groups_.back();
        if (run.look.single && run.alive > 0 && run.first + run.count == nextHandle_ &&
            run.data.use_count() == 1 && run.n <= count &&
            std::memcmp(run.data->x.data(), x, run.n * sizeof(double)) == 0 &&
            std::memcmp(run.data->y.data(), y, run.n * sizeof(double)) == 0) {
            Series& d = *run.data;
            try {
                d.x.insert(d.x.end(), x + run.n, x + count);
                d.y.insert(d.y.end(), y + run.n, y + count);
            } catch (...) {
                // On failure, the run's values are cut back to the n it uses, leaving the run as
                // it was.
                d.x.resize(run.n);
                d.y.resize(run.n);
                throw;
            }
            // The shared series grows no further, because its use count is now above 1 and both
            // adders require 1.
            d.x.shrink_to_fit();
            d.y.shrink_to_fit();
            g.data = run.data;
        }
    }
    if (!g.data) {
        g.data = std::make_shared<Series>();
        g.data->x.assign(x, x + count);
        g.data->y.assign(y, y + count);
    }
    return pushXY(std::move(g));
}

// The values are not copied. The plot is drawn only while both owners live, and it reports no
// values once either is gone.
int GraphWidget::addXYInPlace(const double* x, std::weak_ptr<const void> xOwner, const double* y,
                              std::weak_ptr<const void> yOwner, int n, int plotStyle,
                              int pointStyle, int lineStyle, int pointFreq, int color) {
    Group g = xyGroup(n, plotStyle, pointStyle, lineStyle, pointFreq, color);
    g.xs = x;
    g.ys = y;
    g.xOwner = std::move(xOwner);
    g.yOwner = std::move(yOwner);
    return pushXY(std::move(g));
}

void GraphWidget::reservePlots(std::size_t count) {
    // Checked before adding, so size plus count cannot overflow.
    if (count > groups_.max_size() - groups_.size()) throw std::bad_alloc();
    groups_.reserve(groups_.size() + count);
}

std::size_t GraphWidget::plotBytes() { return sizeof(Group); }

// groups_ is sorted by first, so upper_bound finds the first group starting after handle, and the
// group before it is the only candidate. With groups starting at 1 (5 handles) and 6, handle 4
// lands in the first group and handle 0 finds none. An all-deleted group may be returned, so
// callers check alive.
const GraphWidget::Group* GraphWidget::groupOf(int handle) const {
    auto it = std::upper_bound(groups_.begin(), groups_.end(), handle,
                               [](int h, const Group& g) { return h < g.first; });
    if (it == groups_.begin()) return nullptr;
    --it;
    return handle < it->first + it->count ? &*it : nullptr;
}

GraphWidget::Group* GraphWidget::groupOf(int handle) {
    return const_cast<Group*>(std::as_const(*this).groupOf(handle));
}

// An XY plot is visited once with all its values, or with n 0 when its in-place values are gone. A
// point run is visited once per live point, each with its own handle and one value.
void GraphWidget::forEachPlot(const std::function<void(const PlotView&)>& visit) const {
    for (const Group& g : groups_) {
        if (g.alive == 0) continue;
        PlotView v;
        v.look = g.look;
        if (!g.look.single) {
            v.handle = g.first;
            Vals vals;
            if (valsOf(g, &vals)) {
                v.xs = vals.x;
                v.ys = vals.y;
                v.n = g.n;
            }
            visit(v);
            continue;
        }
        v.n = 1;
        for (std::size_t i = 0; i < g.n; ++i) {
            if (!g.has(i)) continue;
            v.handle = g.first + static_cast<int>(i);
            v.xs = &g.data->x[i];
            v.ys = &g.data->y[i];
            visit(v);
        }
    }
}

// Returns false for a handle in no group, in an all-deleted group, or for a deleted point. out may
// be null to test presence only.
bool GraphWidget::plotOf(int handle, PlotView* out) const {
    const Group* g = groupOf(handle);
    if (!g || g->alive == 0) return false;
    const auto i = static_cast<std::size_t>(handle - g->first);
    if (g->look.single && !g->has(i)) return false;
    if (out) {
        *out = PlotView{};
        out->handle = handle;
        out->look = g->look;
        Vals vals;
        if (valsOf(*g, &vals)) {
            out->xs = vals.x + (g->look.single ? i : 0);
            out->ys = vals.y + (g->look.single ? i : 0);
            out->n = g->look.single ? 1 : g->n;
        }
    }
    return true;
}

int GraphWidget::deletePlot(int handle) {
    // Clearing keeps nextHandle_, so handles of deleted plots are never reused.
    if (handle == -1) {
        groups_.clear();
        alive_ = 0;
        emptyGroups_ = 0;
    } else {
        Group* g = groupOf(handle);
        if (!g || g->alive == 0) return UIE_PLOT_NOT_FOUND;
        if (g->look.single) {
            const auto i = static_cast<std::size_t>(handle - g->first);
            if (!g->has(i)) return UIE_PLOT_NOT_FOUND;
            // The dead flags are created on the first point deletion, one per value.
            if (g->dead.empty()) g->dead.assign(g->n, false);
            g->dead[i] = true;
        }
        --g->alive;
        --alive_;
        // A group with nothing left drops its values and owners but stays in groups_ as an empty
        // record.
        if (g->alive == 0) {
            g->data.reset();
            g->xs = g->ys = nullptr;
            g->xOwner.reset();
            g->yOwner.reset();
            g->dead = {};
            g->n = 0;
            ++emptyGroups_;
            const int used = static_cast<int>(groups_.size()) - emptyGroups_;
            // Empty groups are erased once there are more than 64 and they outnumber the live
            // ones: 100 groups with 65 empty leaves 35 live, so all 65 go. erase_if keeps the
            // order, so groupOf still works.
            if (emptyGroups_ > 64 && emptyGroups_ > used) {
                std::erase_if(groups_, [](const Group& e) { return e.alive == 0; });
                emptyGroups_ = 0;
            }
        }
    }
    // A deletion may shrink autoscaled ranges and must remove pixels, so the bounds and the image
    // are rebuilt at the next paint.
    boundsDirty_ = true;
    cacheValid_ = false;
    update();
    return 0;
}

int GraphWidget::setScaling(int axis, int mode, double mn, double mx) {
    // Only axis indices 0 to 3 are accepted. A manual range must be finite and increasing, and
    // positive on a log axis. An autoscale range is stored only when it is finite and increasing,
    // and autoRange falls back to it while the axis has no data.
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
    // A name, map or visibility change may move every pixel, so the image is rebuilt at the next
    // paint.
    cacheValid_ = false;
    update();
}

// The next paint redraws the image at the new size.
void GraphWidget::resizeEvent(QResizeEvent*) { cacheValid_ = false; }

// Labels use up to 6 significant digits, so 0.1234567 reads 0.123457. The top X axis is not drawn
// here.
void GraphWidget::drawAxes(QPainter& p, const QRect& pr) {
    QFontMetrics fm(font());
    p.setPen(labelColor);
    double x0, x1;
    // rangeInForce also brings stale bounds up to date before xMap reads them.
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
                // Left labels end 6 pixels left of the plot and right labels begin 6 pixels right
                // of it, both roughly centred on their tick.
                p.drawText(pr.left() - 6 - w, iy + fm.ascent() / 2 - 1, s);
            } else {
                p.drawLine(pr.right() + 1, iy, pr.right() + 4, iy);
                p.drawText(pr.right() + 6, iy + fm.ascent() / 2 - 1, s);
            }
        }
    }
    p.setPen(nameColor);
    if (axes_[0].visible && !axes_[0].name.isEmpty()) {
        // The X name is centred under the plot on the widget's last text line.
        QRect nr(pr.left(), height() - fm.height() - 2, pr.width(), fm.height());
        p.drawText(nr, Qt::AlignHCenter | Qt::AlignVCenter, axes_[0].name);
    }
    if (axes_[1].visible && !axes_[1].name.isEmpty()) {
        p.save();
        // The left name is turned to read upward along the left edge; save and restore undo the
        // transform.
        p.translate(2, pr.center().y());
        p.rotate(-90);
        p.drawText(QRect(-pr.height() / 2, 0, pr.height(), fm.height()), Qt::AlignCenter,
                   axes_[1].name);
        p.restore();
    }
    if (axes_[2].visible && !axes_[2].name.isEmpty()) {
        p.save();
        // The right name is turned to read downward along the right edge.
        p.translate(width() - 2, pr.center().y());
        p.rotate(90);
        p.drawText(QRect(-pr.height() / 2, 0, pr.height(), fm.height()), Qt::AlignCenter,
                   axes_[2].name);
        p.restore();
    }
}

void GraphWidget::paintEvent(QPaintEvent* e) {
    // A stale image or changed key is redrawn first, so both kinds of paint show current plots.
    if (!cacheValid_ || keyChanged()) rebuildCache();
    QPainter p(this);
    QRect pr = plotRect();
    // A paint area wholly inside the plot area is served from the image alone, and the frame and
    // axes are left as they are.
    if (pr.contains(e->rect())) {
        // A new point: only its spot of the plot image changes.
        QRect r = e->rect();
        p.drawImage(r.topLeft(), cache_, r.translated(-pr.topLeft()));
        return;
    }
    // Otherwise the whole widget is painted: background, image, a one-pixel frame just outside the
    // plot area, then the axes.
    p.fillRect(rect(), graphBg);
    p.drawImage(pr.topLeft(), cache_);
    p.setPen(labelColor);
    p.drawRect(pr.adjusted(-1, -1, 0, 0));
    drawAxes(p, pr);
}

}  // namespace tqui
