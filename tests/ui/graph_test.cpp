// The graph: plot handles, deletion, scaling read back, log mapping, active Y
// axis, plots read back, and what a live sweep leaves on the screen.
#include "ui_fixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <limits>
#include <memory>
#include <cmath>
#include <thread>

class GraphTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        p = panel(0, "R", 29, 19, 470, 650);
        g = NewCtrl(p, CTRL_GRAPH, "", 28, 122);
        SetCtrlAttribute(p, g, ATTR_WIDTH, 518);
        SetCtrlAttribute(p, g, ATTR_HEIGHT, 375);
    }
    int p = 0, g = 0;
};

TEST_F(GraphTest, HandlesIncreaseAndDeletionIsQuietForGoneHandles) {
    int h1 = PlotPoint(p, g, 1, 1, VAL_SMALL_SOLID_SQUARE, VAL_RED);
    int h2 = PlotPoint(p, g, 2, 2, VAL_SMALL_SOLID_SQUARE, VAL_RED);
    double xs[3] = {1, 2, 3}, ys[3] = {1, 4, 9};
    int h3 = PlotXY(p, g, xs, ys, 3, VAL_DOUBLE, VAL_DOUBLE, VAL_CONNECTED_POINTS, VAL_NO_POINT,
                    VAL_SOLID, 1, VAL_RED);
    EXPECT_GT(h1, 0);
    EXPECT_LT(h1, h2);
    EXPECT_LT(h2, h3);
    int n = 0;
    GetCtrlAttribute(p, g, ATTR_NUM_PLOTS, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(DeleteGraphPlot(p, g, h2, VAL_IMMEDIATE_DRAW), 0);
    EXPECT_EQ(DeleteGraphPlot(p, g, h2, VAL_IMMEDIATE_DRAW), UIE_PLOT_NOT_FOUND);
    EXPECT_EQ(DeleteGraphPlot(p, g, -1, VAL_IMMEDIATE_DRAW), 0);
    GetCtrlAttribute(p, g, ATTR_NUM_PLOTS, &n);
    EXPECT_EQ(n, 0);
    // Handles are not reused after deletion.
    EXPECT_GT(PlotPoint(p, g, 1, 1, VAL_SMALL_SOLID_SQUARE, VAL_RED), h3);
    EXPECT_EQ(PlotXY(p, g, xs, ys, 3, VAL_INTEGER, VAL_DOUBLE, 0, 0, 0, 1, 0), UIE_BAD_VALUE);
    int t = NewCtrl(p, CTRL_NUMERIC, "n", 1, 1);
    EXPECT_EQ(PlotPoint(p, t, 1, 1, 0, 0), UIE_WRONG_KIND);
}

TEST_F(GraphTest, ManualAndAutomaticRangesReadBack) {
    EXPECT_EQ(SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 100), 0);
    EXPECT_EQ(SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 100), 0);
    int mode = -1;
    double lo = 0, hi = 0;
    // Autoscaled without data: the given range.
    GetAxisScalingMode(p, g, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_AUTOSCALE);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    PlotPoint(p, g, 10, -23.4, VAL_SMALL_SOLID_SQUARE, VAL_RED);
    PlotPoint(p, g, 20, -5.2, VAL_SMALL_SOLID_SQUARE, VAL_RED);
    GetAxisScalingMode(p, g, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_LE(lo, -23.4);
    EXPECT_GE(hi, -5.2);
    EXPECT_GT(lo, -30);
    EXPECT_LT(hi, 0);
    // The range in force can be given to the right axis, as the run does.
    EXPECT_EQ(SetAxisScalingMode(p, g, VAL_RIGHT_YAXIS, VAL_MANUAL, lo, hi), 0);
    double rlo = 0, rhi = 0;
    GetAxisScalingMode(p, g, VAL_RIGHT_YAXIS, &mode, &rlo, &rhi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(rlo, lo);
    EXPECT_EQ(rhi, hi);
    GetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, &mode, &lo, &hi);
    EXPECT_EQ(mode, VAL_MANUAL);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    // Deleting the plots takes the data range away again.
    DeleteGraphPlot(p, g, -1, 1);
    GetAxisScalingMode(p, g, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    // Refused scalings leave the axis as it was.
    EXPECT_EQ(SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 5, 5), UIE_BAD_AXIS_RANGE);
    EXPECT_EQ(SetAxisScalingMode(p, g, 7, VAL_MANUAL, 0, 1), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(SetAxisTimeFormat(p, g, VAL_BOTTOM_XAXIS, VAL_ABSOLUTE_TIME_FORMAT, 0, "%X"), 0);
}

namespace {
// Column of the first red pixel in the graph's image, scanning left to right.
int redColumn(int panel, int graph) {
    QWidget* w = tqui::test::CtrlWidget(panel, graph);
    QImage img = w->grab().toImage();
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == qRgb(255, 0, 0)) return x;
    return -1;
}
}  // namespace

TEST_F(GraphTest, LogarithmicMappingPlacesADecadeMidway) {
    SetCtrlAttribute(p, g, ATTR_PLOT_BGCOLOR, VAL_BLACK);
    SetCtrlAttribute(p, g, ATTR_XGRID_VISIBLE, 0);
    SetCtrlAttribute(p, g, ATTR_YGRID_VISIBLE, 0);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 1, 100);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 10);
    int lo = -1, mid = -1, hi = -1;
    for (double x : {1.0, 10.0, 100.0}) {
        DeleteGraphPlot(p, g, -1, 1);
        SetCtrlAttribute(p, g, ATTR_XMAP_MODE, VAL_LOG);
        PlotPoint(p, g, x, 5, VAL_SIMPLE_DOT, VAL_RED);
        int c = redColumn(p, g);
        (x == 1.0 ? lo : x == 10.0 ? mid : hi) = c;
    }
    ASSERT_GE(lo, 0);
    EXPECT_NEAR(mid, (lo + hi) / 2.0, 1.0);
    int m = -1;
    GetCtrlAttribute(p, g, ATTR_XMAP_MODE, &m);
    EXPECT_EQ(m, VAL_LOG);
    // Linear: 10 lies near a tenth of the way.
    DeleteGraphPlot(p, g, -1, 1);
    SetCtrlAttribute(p, g, ATTR_XMAP_MODE, VAL_LINEAR);
    PlotPoint(p, g, 10, 5, VAL_SIMPLE_DOT, VAL_RED);
    int lin = redColumn(p, g);
    EXPECT_NEAR(lin, lo + (hi - lo) * 9.0 / 99.0, 1.0);
    // A log axis refuses a range reaching zero.
    SetCtrlAttribute(p, g, ATTR_XMAP_MODE, VAL_LOG);
    EXPECT_EQ(SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 100), UIE_BAD_AXIS_RANGE);
}

TEST_F(GraphTest, ActiveYAxisTakesNamesAndNewPlots) {
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(p, g, ATTR_YNAME, "Rel. Level / dB");
    SetCtrlAttribute(p, g, ATTR_YAXIS_VISIBLE, 1);
    SetAxisScalingMode(p, g, VAL_RIGHT_YAXIS, VAL_AUTOSCALE, 0, 100);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 100);
    PlotPoint(p, g, 1, 500, VAL_SMALL_SOLID_SQUARE, VAL_RED);   // on the right axis
    double lo = 0, hi = 0;
    int mode = 0;
    GetAxisScalingMode(p, g, VAL_RIGHT_YAXIS, &mode, &lo, &hi);
    EXPECT_LE(lo, 500);
    EXPECT_GE(hi, 500);
    GetAxisScalingMode(p, g, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    EXPECT_EQ(lo, 0);   // untouched: no data on the left axis
    EXPECT_EQ(hi, 100);
    std::string name;
    GetCtrlAttribute(p, g, ATTR_YNAME, &name);
    EXPECT_EQ(name, "Rel. Level / dB");
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    GetCtrlAttribute(p, g, ATTR_YNAME, &name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, 5), UIE_BAD_VALUE);
}

TEST_F(GraphTest, NewPointsAppearWithoutAFullRedraw) {
    SetCtrlAttribute(p, g, ATTR_PLOT_BGCOLOR, VAL_BLACK);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 100);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 100);
    DisplayPanel(p);
    ProcessDrawEvents();
    for (int i = 0; i < 50; ++i) PlotPoint(p, g, i * 2, 50, VAL_SMALL_SOLID_SQUARE, VAL_GREEN);
    ProcessDrawEvents();
    QImage img = tqui::test::CtrlWidget(p, g)->grab().toImage();
    int green = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == qRgb(0, 255, 0)) ++green;
    EXPECT_GE(green, 50 * 9 - 20);
}

TEST_F(GraphTest, GridLinesAreDrawnBehindThePlots) {
    SetCtrlAttribute(p, g, ATTR_PLOT_BGCOLOR, VAL_BLACK);
    SetCtrlAttribute(p, g, ATTR_GRID_COLOR, 0x808080);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 3000);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, -60, 10);
    auto grey = [this] {
        QImage img = tqui::test::CtrlWidget(p, g)->grab().toImage();
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixel(x, y) == qRgb(0x80, 0x80, 0x80)) ++n;
        return n;
    };
    EXPECT_GT(grey(), 500);
    SetCtrlAttribute(p, g, ATTR_XGRID_VISIBLE, 0);
    SetCtrlAttribute(p, g, ATTR_YGRID_VISIBLE, 0);
    EXPECT_LT(grey(), 50);
}

TEST_F(GraphTest, DeletingManyPlotsOneByOneKeepsTheOthers) {
    std::vector<int> h;
    for (int i = 0; i < 3000; ++i) h.push_back(PlotPoint(p, g, i, i, VAL_SMALL_SOLID_SQUARE, VAL_RED));
    // Delete the newest 2000 in increasing order, as Del Last Trace does.
    for (int i = 1000; i < 3000; ++i) ASSERT_EQ(DeleteGraphPlot(p, g, h[static_cast<size_t>(i)], 1), 0);
    int n = 0;
    GetCtrlAttribute(p, g, ATTR_NUM_PLOTS, &n);
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(DeleteGraphPlot(p, g, h[2500], 1), UIE_PLOT_NOT_FOUND);
    EXPECT_EQ(DeleteGraphPlot(p, g, h[999], 1), 0);
    EXPECT_EQ(DeleteGraphPlot(p, g, h[0], 1), 0);
    GetCtrlAttribute(p, g, ATTR_NUM_PLOTS, &n);
    EXPECT_EQ(n, 998);
    int next = PlotPoint(p, g, 1, 1, VAL_SMALL_SOLID_SQUARE, VAL_RED);
    EXPECT_GT(next, h.back());
    EXPECT_EQ(DeleteGraphPlot(p, g, next, 1), 0);
    // The autoscaled range follows the plots that remain.
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_AUTOSCALE, 0, 1);
    double lo = 0, hi = 0;
    int mode = 0;
    GetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, &mode, &lo, &hi);
    EXPECT_LE(lo, 1);
    EXPECT_GE(hi, 998);
    EXPECT_LT(hi, 1500);
}

TEST_F(GraphTest, PlotsReadBackWithTheirValuesAndLook) {
    // A level step as the run makes it: its points, then its line over the
    // same values; the line of a stopped step goes on with zeros.
    const double xs[5] = {800.0, 800.004, 800.008, 800.012, 800.016};
    const double ys[5] = {-12.25, -11.5, -1.0 / 3.0, 0.0, 0.0};
    std::vector<int> pts;
    for (int i = 0; i < 3; ++i) pts.push_back(PlotPoint(p, g, xs[i], ys[i], VAL_SMALL_SOLID_SQUARE, 0xFF0000));
    int line = PlotXY(p, g, xs, ys, 5, VAL_DOUBLE, VAL_DOUBLE, VAL_CONNECTED_POINTS, VAL_NO_POINT,
                      VAL_SOLID, 1, 0xFF0000);
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    int other = PlotPoint(p, g, 900, -20, VAL_SOLID_SQUARE, 0x0000FF);
    const double ys2[2] = {1, 2};
    int line2 = PlotXY(p, g, xs, ys2, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT,
                       VAL_DASH, 1, 0xFFFF00);

    auto plots = tqui::test::GraphPlots(p, g);
    ASSERT_EQ(plots.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        const auto& pl = plots[static_cast<size_t>(i)];
        EXPECT_EQ(pl.handle, pts[static_cast<size_t>(i)]);
        EXPECT_TRUE(pl.single);
        EXPECT_EQ(pl.x, std::vector<double>{xs[i]});
        EXPECT_EQ(pl.y, std::vector<double>{ys[i]});
        EXPECT_EQ(pl.color, 0xFF0000);
        EXPECT_EQ(pl.pointStyle, VAL_SMALL_SOLID_SQUARE);
        EXPECT_EQ(pl.yAxis, VAL_LEFT_YAXIS);
    }
    EXPECT_EQ(plots[3].handle, line);
    EXPECT_FALSE(plots[3].single);
    EXPECT_EQ(plots[3].x, std::vector<double>(xs, xs + 5));
    EXPECT_EQ(plots[3].y, std::vector<double>(ys, ys + 5));
    EXPECT_EQ(plots[3].plotStyle, VAL_CONNECTED_POINTS);
    EXPECT_EQ(plots[3].pointStyle, VAL_NO_POINT);
    EXPECT_EQ(plots[3].lineStyle, VAL_SOLID);
    EXPECT_EQ(plots[4].handle, other);
    EXPECT_EQ(plots[4].yAxis, VAL_RIGHT_YAXIS);
    EXPECT_EQ(plots[4].color, 0x0000FF);
    EXPECT_EQ(plots[4].pointStyle, VAL_SOLID_SQUARE);
    EXPECT_EQ(plots[5].handle, line2);
    EXPECT_EQ(plots[5].y, std::vector<double>(ys2, ys2 + 2));
    EXPECT_EQ(plots[5].lineStyle, VAL_DASH);
    EXPECT_EQ(plots[5].color, 0xFFFF00);

    // The line goes, its points keep their values; a point goes, the others stay.
    EXPECT_EQ(DeleteGraphPlot(p, g, line, 1), 0);
    EXPECT_EQ(DeleteGraphPlot(p, g, pts[1], 1), 0);
    EXPECT_EQ(DeleteGraphPlot(p, g, pts[1], 1), UIE_PLOT_NOT_FOUND);
    plots = tqui::test::GraphPlots(p, g);
    ASSERT_EQ(plots.size(), 4u);
    EXPECT_EQ(plots[0].handle, pts[0]);
    EXPECT_EQ(plots[0].y, std::vector<double>{ys[0]});
    EXPECT_EQ(plots[1].handle, pts[2]);
    EXPECT_EQ(plots[1].x, std::vector<double>{xs[2]});
    EXPECT_EQ(plots[1].y, std::vector<double>{ys[2]});
    int n = 0;
    GetCtrlAttribute(p, g, ATTR_NUM_PLOTS, &n);
    EXPECT_EQ(n, 4);
    // A point after the line starts anew with its own handle.
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    int next = PlotPoint(p, g, 1, 2, VAL_SMALL_SOLID_SQUARE, 0xFF0000);
    EXPECT_GT(next, line2);
    plots = tqui::test::GraphPlots(p, g);
    ASSERT_EQ(plots.size(), 5u);
    EXPECT_EQ(plots[4].handle, next);
    EXPECT_EQ(plots[4].y, std::vector<double>{2.0});
}

namespace {
// The graph as the screen shows it (the window system's copy of the window).
QImage onScreen(int panel, int graph) {
    QWidget* w = tqui::test::CtrlWidget(panel, graph);
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Lets the event loop run for a while, as an idle program does.
void idle(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
        ProcessSystemEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ProcessSystemEvents();   // once more after the time, however late the last pass ran
}
}  // namespace

TEST_F(GraphTest, LiveSweepLeavesOnTheScreenWhatAFullRedrawShows) {
    SetCtrlAttribute(p, g, ATTR_PLOT_BGCOLOR, VAL_BLACK);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 800, 1200);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, -80, 0);
    DisplayPanel(p);
    idle(std::chrono::milliseconds(50));
    // Two level steps of 2,000 points, as fast as the run loop goes: each point
    // plotted, the drawing pass, the events; then the step's line.
    const int n = 2000;
    std::vector<double> xs(n), ys(n);
    const int colours[2] = {0xFF0000, 0x00FFFF};
    for (int step = 0; step < 2; ++step) {
        for (int i = 0; i < n; ++i) {
            xs[static_cast<size_t>(i)] = 800 + 0.2 * i;
            ys[static_cast<size_t>(i)] = -40 + 30 * std::sin(i * 0.01 + step) - 5 * step;
            PlotPoint(p, g, xs[static_cast<size_t>(i)], ys[static_cast<size_t>(i)],
                      VAL_SMALL_SOLID_SQUARE, colours[step]);
            ProcessDrawEvents();
            ProcessSystemEvents();
        }
        PlotXY(p, g, xs.data(), ys.data(), n, VAL_DOUBLE, VAL_DOUBLE, VAL_CONNECTED_POINTS,
               VAL_NO_POINT, VAL_SOLID, 1, colours[step]);
        ProcessSystemEvents();
    }
    // One more point, then the program waits: it reaches the screen by itself.
    PlotPoint(p, g, 1190, -10, VAL_SMALL_SOLID_SQUARE, 0xFFFFFF);
    ProcessDrawEvents();
    ProcessSystemEvents();
    idle(std::chrono::milliseconds(100));
    const QImage live = onScreen(p, g);
    ASSERT_FALSE(live.isNull());

    RefreshGraph(p, g);   // everything drawn again from the plots
    idle(std::chrono::milliseconds(50));
    const QImage full = onScreen(p, g);
    ASSERT_EQ(live.size(), full.size());
    int differ = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (live.pixel(x, y) != full.pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    // And the picture holds the points: the last one in white among them.
    int white = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (full.pixel(x, y) == qRgb(255, 255, 255)) ++white;
    EXPECT_GE(white, 9);
}

TEST_F(GraphTest, InPlacePlotReadsTheCallersValuesWhileTheirOwnersLive) {
    auto xs = std::make_shared<std::vector<double>>(std::vector<double>{1, 2, 3});
    auto ys = std::make_shared<std::vector<double>>(std::vector<double>{-1, -2, -3});
    const int h = PlotXYInPlace(p, g, xs->data(), xs, ys->data(), ys, 3, VAL_CONNECTED_POINTS,
                                VAL_SMALL_SOLID_SQUARE, VAL_SOLID, 1, 0x00FF00);
    ASSERT_GT(h, 0);
    auto plots = tqui::test::GraphPlots(p, g);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0].handle, h);
    EXPECT_EQ(plots[0].x, *xs);
    EXPECT_EQ(plots[0].y, *ys);
    EXPECT_EQ(plots[0].color, 0x00FF00);
    // No copy: the graph sees the values where they lie.
    (*ys)[1] = -20;
    plots = tqui::test::GraphPlots(p, g);
    EXPECT_EQ(plots[0].y, (std::vector<double>{-1, -20, -3}));
    // Once the values go, the plot draws nothing and reads nothing, until deleted.
    ys.reset();
    DisplayPanel(p);
    RefreshGraph(p, g);
    ProcessDrawEvents();
    plots = tqui::test::GraphPlots(p, g);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_TRUE(plots[0].x.empty());
    EXPECT_TRUE(plots[0].y.empty());
    int n = 0;
    GetCtrlAttribute(p, g, ATTR_NUM_PLOTS, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(DeleteGraphPlot(p, g, h, 1), 0);
    EXPECT_EQ(PlotXYInPlace(p, g, nullptr, xs, nullptr, xs, 2, 0, 0, 0, 1, 0), UIE_BAD_VALUE);
}

namespace {
// The address space the process takes now.
rlim_t vmSizeBytes() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    return 0;
}
}  // namespace

TEST_F(GraphTest, RoomForPlotsIsReservedOrRefused) {
    EXPECT_EQ(ReserveGraphPlots(p, g, 1000), 0);
    EXPECT_EQ(ReserveGraphPlots(p, g, -1), UIE_BAD_VALUE);
    // Far more room than the process may take: refused, and the graph goes on.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    const int count = std::numeric_limits<int>::max();
    const rlim_t want = static_cast<rlim_t>(count) * GraphPlotBytes();
    rlimit lim = old;
    lim.rlim_cur = std::min<rlim_t>(old.rlim_cur, vmSizeBytes() + want / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lim), 0);
    const int st = ReserveGraphPlots(p, g, count);
    ::setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(st, UIE_OUT_OF_MEMORY);
    double xs[2] = {1, 2}, ys[2] = {3, 4};
    EXPECT_GT(PlotXY(p, g, xs, ys, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1,
                     VAL_RED),
              0);
    EXPECT_GT(GraphPlotBytes(), 0u);
}

TEST_F(GraphTest, ALineOfManyPointsIsDrawnWhole) {
    // 20,000 points on one level: drawn in pieces, the line has no gap. The
    // points go evenly, or in clusters of 64 at one place each, about 1.6
    // pixels apart, where only the segment from one cluster to the next
    // covers the columns between them (also where one piece ends and the
    // next begins, for pieces of any multiple of 64 points).
    SetCtrlAttribute(p, g, ATTR_PLOT_BGCOLOR, VAL_BLACK);
    SetCtrlAttribute(p, g, ATTR_XGRID_VISIBLE, 0);
    SetCtrlAttribute(p, g, ATTR_YGRID_VISIBLE, 0);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 100);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 100);
    DisplayPanel(p);
    const int n = 20000;
    for (const int cluster : {1, 64}) {
        SCOPED_TRACE(cluster);
        DeleteGraphPlot(p, g, -1, VAL_IMMEDIATE_DRAW);
        const int places = (n + cluster - 1) / cluster;
        std::vector<double> xs(n), ys(n, 50.0);
        for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = 100.0 * (i / cluster) / (places - 1);
        PlotXY(p, g, xs.data(), ys.data(), n, VAL_DOUBLE, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1,
               0x00FF00);
        ProcessDrawEvents();
        const QImage img = tqui::test::CtrlWidget(p, g)->grab().toImage();
        int first = -1, last = -1, columns = 0;
        for (int x = 0; x < img.width(); ++x) {
            bool green = false;
            for (int y = 0; y < img.height() && !green; ++y) green = img.pixel(x, y) == qRgb(0, 255, 0);
            if (!green) continue;
            if (first < 0) first = x;
            last = x;
            ++columns;
        }
        ASSERT_GE(first, 0);
        EXPECT_GT(last - first, 400);
        EXPECT_EQ(columns, last - first + 1);
    }
}

namespace {
int countPixels(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c) ++n;
    return n;
}
}  // namespace

// The graph shows new points at most once a frame of 16 ms: a point plotted a
// frame or more after the last one shown goes to the screen at once, one plotted
// sooner waits for the frame, at most 16 ms, and then comes by itself.
TEST_F(GraphTest, APointReachesTheScreenWithinOneFrame) {
    SetCtrlAttribute(p, g, ATTR_PLOT_BGCOLOR, VAL_BLACK);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 100);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, 0, 100);
    DisplayPanel(p);
    idle(std::chrono::milliseconds(50));
    // Two points one right after the other. Should 16 ms pass between them (a
    // loaded machine), the second is shown at once too, and the pair is tried again.
    // Each second point has a colour of its own.
    int wait = -1, colour = 0;
    for (int attempt = 0; attempt < 50 && wait < 0; ++attempt) {
        idle(std::chrono::milliseconds(20));   // more than a frame since the last one shown
        PlotPoint(p, g, 10 + attempt, 20, VAL_SMALL_SOLID_SQUARE, VAL_RED);
        ASSERT_EQ(tqui::test::GraphFrameWait(p, g), -1) << "a point after a quiet frame waits";
        colour = 0xFFFF00 - attempt;
        PlotPoint(p, g, 60, 30 + attempt, VAL_SMALL_SOLID_SQUARE, colour);
        wait = tqui::test::GraphFrameWait(p, g);
    }
    ASSERT_GE(wait, 1) << "a point plotted right after another was never held for the frame";
    EXPECT_LE(wait, 16);
    // The event loop alone brings it to the screen once the frame has come.
    for (int k = 0; k < 500 && tqui::test::GraphFrameWait(p, g) >= 0; ++k) idle(std::chrono::milliseconds(2));
    ASSERT_EQ(tqui::test::GraphFrameWait(p, g), -1) << "the frame never came";
    ProcessSystemEvents();
    EXPECT_GE(countPixels(onScreen(p, g), 0xFF000000u | static_cast<QRgb>(colour)), 9);
}
