// Axis set-up of the run panel's measurement graph: the bottom X and left Y
// axes carry the names and the manual 0..100 range the application rescales;
// the top X and right Y axes autoscale.
#include "graph_setup.h"

#include "ui/ui.h"

namespace qsrc {

int setupRunGraph(int panel, int graph, int height, int width) {
  int st = 0;
  auto set = [&](int attr, auto value) {
    if (st >= 0) st = SetCtrlAttribute(panel, graph, attr, value);
  };
  auto scale = [&](int axis, int mode) {
    if (st >= 0) st = SetAxisScalingMode(panel, graph, axis, mode, 0.0, 100.0);
  };
  auto timeFormat = [&](int axis) {
    if (st >= 0) st = SetAxisTimeFormat(panel, graph, axis, VAL_ABSOLUTE_TIME_FORMAT, 0.0, "%X");
  };

  // Fixed look: light plot area so that the first (black) trace shows.
  set(ATTR_GRAPH_BGCOLOR, static_cast<int>(VAL_PANEL_GRAY));
  set(ATTR_PLOT_BGCOLOR, static_cast<int>(VAL_WHITE));
  set(ATTR_GRID_COLOR, 0xA0A0A0);
  set(ATTR_XGRID_VISIBLE, 1);
  set(ATTR_YGRID_VISIBLE, 1);

  set(ATTR_ACTIVE_XAXIS, static_cast<int>(VAL_BOTTOM_XAXIS));
  set(ATTR_XNAME, "Frequency / MHz");
  set(ATTR_ACTIVE_XAXIS, static_cast<int>(VAL_TOP_XAXIS));
  set(ATTR_XNAME, "");
  set(ATTR_ACTIVE_YAXIS, static_cast<int>(VAL_LEFT_YAXIS));
  set(ATTR_YNAME, "Level / dBm");
  set(ATTR_ACTIVE_YAXIS, static_cast<int>(VAL_RIGHT_YAXIS));
  set(ATTR_YNAME, "Level / dBm");
  set(ATTR_YAXIS_VISIBLE, 1);
  set(ATTR_HEIGHT, height);
  set(ATTR_WIDTH, width);
  set(ATTR_LABEL_VISIBLE, 0);

  scale(VAL_BOTTOM_XAXIS, VAL_MANUAL);
  scale(VAL_TOP_XAXIS, VAL_MANUAL);
  scale(VAL_TOP_XAXIS, VAL_AUTOSCALE);
  scale(VAL_RIGHT_YAXIS, VAL_MANUAL);
  scale(VAL_RIGHT_YAXIS, VAL_AUTOSCALE);
  scale(VAL_LEFT_YAXIS, VAL_MANUAL);

  timeFormat(VAL_BOTTOM_XAXIS);
  timeFormat(VAL_TOP_XAXIS);
  timeFormat(VAL_LEFT_YAXIS);
  timeFormat(VAL_RIGHT_YAXIS);

  set(ATTR_ACTIVE_XAXIS, static_cast<int>(VAL_BOTTOM_XAXIS));
  set(ATTR_ACTIVE_YAXIS, static_cast<int>(VAL_LEFT_YAXIS));
  return st < 0 ? st : 0;
}

}  // namespace qsrc
