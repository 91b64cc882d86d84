// Cost of writing a value into a numeric field with its drawing pass: one
// that fits at full size, one too wide for its field (drawn in a fitted
// smaller font), and the latter without the drawing pass.
#include "ui/ui.h"

#include <benchmark/benchmark.h>

namespace {

void setNumeric(benchmark::State& state, int width, double base, bool draw) {
    const int panel = NewPanel(0, "bench", 20, 20, 200, 300);
    const int n = NewCtrl(panel, CTRL_NUMERIC, "", 20, 20);
    SetCtrlAttribute(panel, n, ATTR_PRECISION, 6);
    SetCtrlAttribute(panel, n, ATTR_WIDTH, width);
    DisplayPanel(panel);
    ProcessSystemEvents();
    int i = 0;
    for (auto _ : state) {
        SetCtrlVal(panel, n, base + (i++ % 100));
        if (draw) ProcessDrawEvents();
    }
    DiscardPanel(panel);
    ProcessSystemEvents();
}

void BM_SetNumericVal_Fits(benchmark::State& state) { setNumeric(state, 160, 99000.0, true); }
void BM_SetNumericVal_Fitted(benchmark::State& state) { setNumeric(state, 85, 100000.0, true); }
void BM_SetNumericVal_NoDraw(benchmark::State& state) { setNumeric(state, 85, 100000.0, false); }
BENCHMARK(BM_SetNumericVal_NoDraw)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetNumericVal_Fits)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetNumericVal_Fitted)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
