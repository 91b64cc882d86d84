// Graph operations by panel and control id.
#include "graph_widget.h"
#include "registry.h"

#include <cmath>
#include <new>
#include <stdexcept>

using namespace tqui;

namespace {
// A plot that cannot get the memory it needs is not made; the graph stays as it was.
template <class Fn>
int orOutOfMemory(Fn&& fn) {
    // Only allocation failure and std::length_error become UIE_OUT_OF_MEMORY; any other exception
    // thrown by fn passes through to the caller.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return UIE_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return UIE_OUT_OF_MEMORY;
    }
}
}  // namespace

int PlotPoint(int panel, int control, double x, double y, int pointStyle, int color) {
    int st = 0;
    // When no graph widget is found for the panel and control, the status graphOf left in st is
    // returned unchanged.
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    return orOutOfMemory([&] { return g->addPoint(x, y, pointStyle, color); });
}

int PlotXY(int panel, int control, const double* x, const double* y, int numPoints, int xType,
           int yType, int plotStyle, int pointStyle, int lineStyle, int pointFrequency,
           int color) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    // Only double arrays are accepted for either axis, and the graph is untouched when they are
    // not.
    if (xType != VAL_DOUBLE || yType != VAL_DOUBLE) return UIE_BAD_VALUE;
    // An empty plot may pass null arrays, so numPoints 0 with x null is accepted, while -1 or a
    // null array with 5 points gives UIE_BAD_VALUE.
    if (numPoints < 0 || (numPoints > 0 && (!x || !y))) return UIE_BAD_VALUE;
    return orOutOfMemory([&] {
        return g->addXY(x, y, numPoints, plotStyle, pointStyle, lineStyle, pointFrequency, color);
    });
}

int PlotXYInPlace(int panel, int control, const double* x, std::weak_ptr<const void> xOwner,
                  const double* y, std::weak_ptr<const void> yOwner, int numPoints, int plotStyle,
                  int pointStyle, int lineStyle, int pointFrequency, int color) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    // The array checks match PlotXY, but no value types are checked because the pointers are
    // always taken as doubles.
    if (numPoints < 0 || (numPoints > 0 && (!x || !y))) return UIE_BAD_VALUE;
    return orOutOfMemory([&] {
        // The owner handles are moved into the widget together with the raw pointers they belong
        // to.
        return g->addXYInPlace(x, std::move(xOwner), y, std::move(yOwner), numPoints, plotStyle,
                               pointStyle, lineStyle, pointFrequency, color);
    });
}

int ReserveGraphPlots(int panel, int control, int count) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    if (count < 0) return UIE_BAD_VALUE;
    return orOutOfMemory([&] {
        // The cast happens only after the negative check, so a count such as -1 never turns into a
        // huge size.
        g->reservePlots(static_cast<std::size_t>(count));
        return 0;
    });
}

std::size_t GraphPlotBytes() { return GraphWidget::plotBytes(); }

int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    // The redraw waits for the next drawing pass, so deleting many plots one
    // by one costs one redraw.
    (void)refresh;
    return g->deletePlot(plotHandle);
}

int RefreshGraph(int panel, int control) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    // The axes are marked changed before the repaint, so the drawing works from updated axes.
    g->axesChanged();
    g->repaint();
    return 0;
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    return g->setScaling(axis, mode, min, max);
}

int GetAxisScalingMode(int panel, int control, int axis, int* mode, double* min, double* max) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    // Axis indices 0 to 3 are valid; anything else returns UIE_BAD_ATTRIBUTE before the widget is
    // read.
    if (axis < 0 || axis > 3) return UIE_BAD_ATTRIBUTE;
    double lo = 0, hi = 0;
    // The reported limits are the range currently in force, which can differ from the limits
    // passed to SetAxisScalingMode.
    g->rangeInForce(axis, &lo, &hi);
    // Each output pointer may be null, and that value is then skipped.
    if (mode) *mode = g->axis(axis).mode;
    if (min) *min = lo;
    if (max) *max = hi;
    return 0;
}

int SetAxisTimeFormat(int panel, int control, int axis, int, double, const char*) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return st;
    // Only the axis index is checked; the remaining arguments are unnamed, and success is returned
    // without changing the graph.
    if (axis < 0 || axis > 3) return UIE_BAD_ATTRIBUTE;
    return 0;
}
