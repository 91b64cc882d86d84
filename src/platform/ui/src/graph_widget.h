// The measurement graph: plots by handle, bottom/top X and left/right Y axes,
// manual and automatic scaling, linear and logarithmic mapping, grid.
//
// Plots are drawn into a cached image of the plot area. A new plot is drawn
// into that image alone, so adding a point costs the same however many plots
// there are; the whole image is drawn again only when the axes change (range,
// mapping, size) or plots are deleted.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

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
    struct Plot {
        int yAxis = 1;         // VAL_LEFT_YAXIS / VAL_RIGHT_YAXIS
        int plotStyle = 0;
        int pointStyle = 0;
        int lineStyle = 0;
        int pointFreq = 1;
        QRgb color = 0;
        bool single = true;    // one point (PlotPoint)
        double px = 0, py = 0;
        std::vector<double> xs, ys;
    };

    int addPoint(double x, double y, int pointStyle, int color);
    int addXY(const double* x, const double* y, int n, int plotStyle, int pointStyle,
              int lineStyle, int pointFreq, int color);
    int deletePlot(int handle);   // -1 all; UIE_PLOT_NOT_FOUND when gone
    int numPlots() const { return alive_; }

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
    // Plots in handle order (handles only grow, so new ones go to the end).
    // A deleted plot stays as a gap until gaps outnumber the plots.
    struct Entry {
        int handle;
        bool alive;
        Plot plot;
    };
    std::vector<Entry> plots_;
    int alive_ = 0;
    Plot& append(Plot&& pl);
    int nextHandle_ = 1;
    Bounds xb_, yb_[2];           // left, right
    bool boundsDirty_ = false;

    mutable QFont marginFont_;
    mutable int marginLh_ = 0, marginW_ = 0;

    QImage cache_;
    bool cacheValid_ = false;
    double keyX0_ = 0, keyX1_ = 0, keyY0_[2] = {0, 0}, keyY1_[2] = {0, 0};
    bool keyXLog_ = false, keyYLog_[2] = {false, false};

    void recomputeBounds();
    void autoRange(const Axis& a, const Bounds& b, double* mn, double* mx) const;
    Map xMap() const;
    Map yMap(int y) const;
    bool keyChanged();
    void storeKey();
    void drawPlot(QPainter* p, const Plot& pl, const Map& mx, const Map& my, QImage* img);
    void addToCache(const Plot& pl);
    void noteBounds(const Plot& pl);
    void drawAxes(QPainter& p, const QRect& pr);
};

}  // namespace tqui
