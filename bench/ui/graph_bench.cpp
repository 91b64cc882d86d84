// Graph and event-loop costs: adding a point to a graph that holds few or
// 100,000 plots, as the measurement loop does, a full repaint of 100,000 points,
// and one event pass with nothing pending.
//
// The graph shows new points at most once a frame (16 ms). The per-point
// benchmarks therefore come in two kinds:
//   - "...Shown": each point on the screen in a frame of its own, as in a sweep
//     whose points are 16 ms or more apart. Before each point the benchmark lets
//     a frame pass (not timed); the time is the plot, the drawing pass that
//     brings the point's spot to the screen, and the event pass. Each such
//     point must be painted, or the benchmark fails.
//   - "...BackToBack": points as fast as the loop goes (a sweep at zero dwell):
//     each is drawn into the graph's image at once, and the screen takes the
//     points of a frame together, so most iterations draw nothing on screen;
//     the label gives the paints per point.
#include "ui/testing.h"
#include "ui/ui.h"

#include <benchmark/benchmark.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct Graph {
    int panel = 0, ctrl = 0;
};

Graph makeGraph(int preload) {
    Graph g;
    g.panel = NewPanel(0, "bench", 20, 20, 470, 650);
    g.ctrl = NewCtrl(g.panel, CTRL_GRAPH, "", 28, 122);
    SetCtrlAttribute(g.panel, g.ctrl, ATTR_WIDTH, 518);
    SetCtrlAttribute(g.panel, g.ctrl, ATTR_HEIGHT, 375);
    SetAxisScalingMode(g.panel, g.ctrl, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 1000);
    SetAxisScalingMode(g.panel, g.ctrl, VAL_LEFT_YAXIS, VAL_MANUAL, -100, 10);
    DisplayPanel(g.panel);
    // Let the window be shown and exposed before anything is measured.
    for (int i = 0; i < 5; ++i) ProcessSystemEvents();
    for (int i = 0; i < preload; ++i)
        PlotPoint(g.panel, g.ctrl, (i % 1000) * 1.0, -(i % 97) * 1.0, VAL_SMALL_SOLID_SQUARE, 0xFF0000);
    ProcessSystemEvents();
    return g;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : w_(w) {
        if (w_) w_->installEventFilter(this);
    }
    ~PaintCounter() override {
        if (w_) w_->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint) ++paints;
        return false;
    }
    long paints = 0;

private:
    QWidget* w_;
};

// Longer than the graph's frame: a point plotted after it goes to the screen at once.
constexpr auto kAfterFrame = std::chrono::milliseconds(17);

// One point as the measurement loop plots it when not normalizing: the left Y
// axis range read and given to the right Y axis, the drawing pass, the events.
void measPoint(const Graph& g, int i, bool mirror) {
    const int h = PlotPoint(g.panel, g.ctrl, (i % 1000) * 1.0, -50.0 + (i % 7), VAL_SMALL_SOLID_SQUARE,
                            0x00FF00);
    benchmark::DoNotOptimize(h);
    if (mirror) {
        int mode = 0;
        double lo = 0, hi = 0;
        GetAxisScalingMode(g.panel, g.ctrl, VAL_LEFT_YAXIS, &mode, &lo, &hi);
        SetAxisScalingMode(g.panel, g.ctrl, VAL_RIGHT_YAXIS, VAL_MANUAL, lo, hi);
    }
    ProcessDrawEvents();
    if (mirror) ProcessSystemEvents();
}

// Each point on the screen in its own frame.
void pointsShown(benchmark::State& state, int preload, bool mirror) {
    Graph g = makeGraph(preload);
    PaintCounter painted(tqui::test::CtrlWidget(g.panel, g.ctrl));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessSystemEvents();   // a frame still due (the preload's) is shown first
        std::this_thread::sleep_for(kAfterFrame);
        const long before = painted.paints;
        state.ResumeTiming();
        measPoint(g, i++, mirror);
        if (painted.paints == before) {
            state.SkipWithError("a point was not painted in its frame");
            break;
        }
    }
    DiscardPanel(g.panel);
    ProcessSystemEvents();
}

// Points back to back; the screen takes them once a frame.
void pointsBackToBack(benchmark::State& state, int preload, bool mirror) {
    Graph g = makeGraph(preload);
    PaintCounter painted(tqui::test::CtrlWidget(g.panel, g.ctrl));
    int i = 0;
    for (auto _ : state) measPoint(g, i++, mirror);
    // A label rather than a counter: the CSV format wants every benchmark's counters alike.
    char label[64];
    std::snprintf(label, sizeof label, "%.4f paints a point",
                  static_cast<double>(painted.paints) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    state.SetLabel(label);
    DiscardPanel(g.panel);
    ProcessSystemEvents();
}

void BM_MeasPoint_Shown_FirstPoints(benchmark::State& state) { pointsShown(state, 0, true); }
void BM_MeasPoint_Shown_After100kPlots(benchmark::State& state) { pointsShown(state, 100000, true); }
void BM_AddPoint_Shown_FirstPoints(benchmark::State& state) { pointsShown(state, 0, false); }
void BM_AddPoint_Shown_After100kPlots(benchmark::State& state) { pointsShown(state, 100000, false); }
BENCHMARK(BM_MeasPoint_Shown_FirstPoints)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasPoint_Shown_After100kPlots)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddPoint_Shown_FirstPoints)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddPoint_Shown_After100kPlots)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_MeasPoint_BackToBack_FirstPoints(benchmark::State& state) { pointsBackToBack(state, 0, true); }
void BM_MeasPoint_BackToBack_After100kPlots(benchmark::State& state) { pointsBackToBack(state, 100000, true); }
BENCHMARK(BM_MeasPoint_BackToBack_FirstPoints)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasPoint_BackToBack_After100kPlots)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint_100kPoints(benchmark::State& state) {
    Graph g = makeGraph(100000);
    for (auto _ : state) RefreshGraph(g.panel, g.ctrl);   // axes changed: everything drawn again
    DiscardPanel(g.panel);
    ProcessSystemEvents();
}
BENCHMARK(BM_FullRepaint_100kPoints)->Unit(benchmark::kMillisecond);

void BM_FullRepaint_100Lines1000Points(benchmark::State& state) {
    Graph g = makeGraph(0);
    std::vector<double> xs(1000), ys(1000);
    for (int t = 0; t < 100; ++t) {
        for (int i = 0; i < 1000; ++i) {
            xs[static_cast<size_t>(i)] = i;
            ys[static_cast<size_t>(i)] = -t * 0.9 - (i % 13) * 0.1;
        }
        PlotXY(g.panel, g.ctrl, xs.data(), ys.data(), 1000, VAL_DOUBLE, VAL_DOUBLE,
               VAL_CONNECTED_POINTS, VAL_NO_POINT, VAL_SOLID, 1, 0xFFFF00);
    }
    for (auto _ : state) RefreshGraph(g.panel, g.ctrl);
    DiscardPanel(g.panel);
    ProcessSystemEvents();
}
BENCHMARK(BM_FullRepaint_100Lines1000Points)->Unit(benchmark::kMillisecond);

void BM_ProcessSystemEvents_Idle(benchmark::State& state) {
    int p = NewPanel(0, "idle", 20, 20, 100, 100);
    DisplayPanel(p);
    ProcessSystemEvents();
    for (auto _ : state) ProcessSystemEvents();
    DiscardPanel(p);
    ProcessSystemEvents();
}
BENCHMARK(BM_ProcessSystemEvents_Idle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    InitUserInterface(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
