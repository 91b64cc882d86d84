// The measurement graph: plots by handle, bottom/top X and left/right Y axes,
// manual and automatic scaling, linear and logarithmic mapping, grid.
//
// Plots are drawn into a cached image of the plot area. A new plot is drawn
// into that image alone, so adding a point costs the same however many plots
// there are; the whole image is drawn again only when the axes change (range,
// mapping, size) or plots are deleted. The spots that new plots change reach
// the screen together, at most once a frame.
//
// Points plotted one after another with the same look are kept as one run of
// values (16 bytes a point), and a line made of the same values as the run
// just before it shares the run's values.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tqui {

class GraphWidget : public QWidget {
public:
    explicit GraphWidget(QWidget* parent);

    struct Axis {
        QString name;
        int mode = 0;          // VAL_MANUAL / VAL_AUTOSCALE
        double min = 0, max = 100;
        bool log = false;
        bool visible = true;
        int divisions = -1;
    };
    // How a plot is drawn.
    struct Look {
        int yAxis = 1;         // VAL_LEFT_YAXIS / VAL_RIGHT_YAXIS
        int plotStyle = 0;
        int pointStyle = 0;
        int lineStyle = 0;
        int pointFreq = 1;
        QRgb color = 0;
        bool single = true;    // one point (PlotPoint)
        bool operator==(const Look&) const = default;
    };
    // One plot as the graph holds it: xs and ys point at its n values (one
    // for a single point), valid until the graph's plots change; none (n 0)
    // for a plot drawn in place whose values have gone.
    struct PlotView {
        int handle = 0;
        Look look;
        const double* xs = nullptr;
        const double* ys = nullptr;
        std::size_t n = 0;
    };

    int addPoint(double x, double y, int pointStyle, int color);
    int addXY(const double* x, const double* y, int n, int plotStyle, int pointStyle,
              int lineStyle, int pointFreq, int color);
    // An XY plot drawn from x and y where they lie, while both owners live.
    int addXYInPlace(const double* x, std::weak_ptr<const void> xOwner, const double* y,
                     std::weak_ptr<const void> yOwner, int n, int plotStyle, int pointStyle,
                     int lineStyle, int pointFreq, int color);
    // Room for count more plots; throws std::bad_alloc when there is none.
    void reservePlots(std::size_t count);
    // Heap bytes one plot's record takes (its values aside).
    static std::size_t plotBytes();
    int deletePlot(int handle);   // -1 all; UIE_PLOT_NOT_FOUND when gone
    int numPlots() const { return alive_; }
    // The plots on the graph, in handle order.
    void forEachPlot(const std::function<void(const PlotView&)>& visit) const;
    // false when the handle is not on the graph.
    bool plotOf(int handle, PlotView* out) const;

    // axis index 0 bottom X, 1 left Y, 2 right Y, 3 top X
    int setScaling(int axis, int mode, double min, double max);
    void rangeInForce(int axis, double* min, double* max);
    Axis& axis(int i) { return axes_[i]; }
    void axesChanged();           // after a name/map/visibility change

    int activeX = 0;
    int activeY = 1;
    bool xGrid = true, yGrid = true;
    QColor gridColor{0x80, 0x80, 0x80};
    QColor plotBg{0, 0, 0};
    QColor graphBg{0xC0, 0xC0, 0xC0};
    QColor nameColor{0, 0, 0};
    QColor labelColor{0, 0, 0};

    // Renders the whole plot image again (benchmarks, refresh).
    void rebuildCache();
    // Plot area in widget coordinates.
    QRect plotRect() const;
    // Asks for the spots drawn since the last frame to be shown now.
    void showPending();
    // Milliseconds the spots drawn since the last frame wait for the next one to
    // be shown; -1 when nothing waits.
    int frameWaitMs() const { return frameTimer_.isActive() ? frameTimer_.interval() : -1; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Bounds {
        double min = 0, max = 0, minPos = 0;
        bool any = false, anyPos = false;
        void add(double v);
    };
    struct Map {
        double a = 0, b = 1, scale = 1, off = 0;
        bool log = false, ok = false;
        double operator()(double v) const;
    };

    Axis axes_[4];
    // Values of plots; a run of points and the line made of the same values
    // share one.
    struct Series {
        std::vector<double> x, y;
    };
    // Plots with consecutive handles: a run of single points of one look (one
    // handle per point, value i is handle first + i) or one XY plot.
    struct Group {
        int first = 0;                  // handle of the first plot
        int count = 0;                  // handles in the group
        int alive = 0;                  // of them not deleted
        Look look;
        std::shared_ptr<Series> data;   // null once every plot of the group is gone
        std::size_t n = 0;              // values of data the group uses
        std::vector<bool> dead;         // points deleted one by one; empty while none
        // A plot drawn in place (data null): values it does not hold, and
        // their owners, which say whether they are still there.
        const double* xs = nullptr;
        const double* ys = nullptr;
        std::weak_ptr<const void> xOwner, yOwner;
        bool has(std::size_t i) const { return dead.empty() || !dead[i]; }
    };
    // The values of a group to read now, kept while this lives.
    struct Vals {
        const double* x = nullptr;
        const double* y = nullptr;
        std::shared_ptr<const void> keepX, keepY;
    };
    // A new XY plot's group: the next handle, the look given, on the active Y axis.
    Group xyGroup(int n, int plotStyle, int pointStyle, int lineStyle, int pointFreq, int color) const;
    // Adds a new XY plot's group and draws it; its handle.
    int pushXY(Group g);
    // false when the group has no values (all deleted, or drawn in place from
    // values that have gone).
    static bool valsOf(const Group& g, Vals* v);
    // In handle order (handles only grow, so new ones go to the end). A group
    // whose plots are all gone stays empty until such groups outnumber the others.
    std::vector<Group> groups_;
    int alive_ = 0;
    int emptyGroups_ = 0;
    int nextHandle_ = 1;
    const Group* groupOf(int handle) const;
    Group* groupOf(int handle);
    Bounds xb_, yb_[2];           // left, right
    bool boundsDirty_ = false;

    mutable QFont marginFont_;
    mutable int marginLh_ = 0, marginW_ = 0;

    QImage cache_;
    bool cacheValid_ = false;
    // Spots of the plot area drawn but not yet shown, and when they were last shown.
    QRect pending_;
    QTimer frameTimer_;
    std::chrono::steady_clock::time_point lastShown_{};
    void showSpot(const QRect& r);
    double keyX0_ = 0, keyX1_ = 0, keyY0_[2] = {0, 0}, keyY1_[2] = {0, 0};
    bool keyXLog_ = false, keyYLog_[2] = {false, false};

    void recomputeBounds();
    void autoRange(const Axis& a, const Bounds& b, double* mn, double* mx) const;
    Map xMap() const;
    Map yMap(int y) const;
    bool keyChanged();
    void storeKey();
    void drawGroup(QPainter* p, const Group& g, const Map& mx, const Map& my, QImage* img);
    void drawNewPoint(const Group& g, double x, double y);
    void drawNewLine(const Group& g);
    void noteBounds(const Group& g);
    void drawAxes(QPainter& p, const QRect& pr);
};

}  // namespace tqui
