// Graph and event-loop costs: adding a point to a graph that holds few or
// 100,000 plots (each with its drawing pass, as the measurement loop does),
// a full repaint of 100,000 points, and one event pass with nothing pending.
#include "ui/ui.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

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

// Per point: PlotPoint and a drawing pass.
void addPoints(benchmark::State& state, int preload) {
    Graph g = makeGraph(preload);
    int i = 0;
    for (auto _ : state) {
        int h = PlotPoint(g.panel, g.ctrl, (i % 1000) * 1.0, -50.0 + (i % 7), VAL_SMALL_SOLID_SQUARE,
                          0x00FF00);
        benchmark::DoNotOptimize(h);
        ProcessDrawEvents();
        ++i;
    }
    DiscardPanel(g.panel);
    ProcessSystemEvents();
}

// As the measurement loop does per point when not normalizing: the left Y
// axis range is read and given to the right Y axis before the drawing pass.
void addPointsMirrored(benchmark::State& state, int preload) {
    Graph g = makeGraph(preload);
    int i = 0;
    for (auto _ : state) {
        PlotPoint(g.panel, g.ctrl, (i % 1000) * 1.0, -50.0 + (i % 7), VAL_SMALL_SOLID_SQUARE, 0x00FF00);
        int mode = 0;
        double lo = 0, hi = 0;
        GetAxisScalingMode(g.panel, g.ctrl, VAL_LEFT_YAXIS, &mode, &lo, &hi);
        SetAxisScalingMode(g.panel, g.ctrl, VAL_RIGHT_YAXIS, VAL_MANUAL, lo, hi);
        ProcessDrawEvents();
        ProcessSystemEvents();
        ++i;
    }
    DiscardPanel(g.panel);
    ProcessSystemEvents();
}

void BM_MeasPoint_FirstPoints(benchmark::State& state) { addPointsMirrored(state, 0); }
void BM_MeasPoint_After100kPlots(benchmark::State& state) { addPointsMirrored(state, 100000); }
BENCHMARK(BM_MeasPoint_FirstPoints)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasPoint_After100kPlots)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_AddPoint_FirstPoints(benchmark::State& state) { addPoints(state, 0); }
void BM_AddPoint_After100kPlots(benchmark::State& state) { addPoints(state, 100000); }
BENCHMARK(BM_AddPoint_FirstPoints)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddPoint_After100kPlots)->Iterations(2000)->Unit(benchmark::kMicrosecond);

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
