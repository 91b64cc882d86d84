// Axis set-up of the run panel's measurement graph.
#pragma once

namespace qsrc {

// Names, visibility, scaling modes and time formats of the four axes; leaves
// the bottom X and left Y axes active. Returns 0 or the first negative status.
int setupRunGraph(int panel, int graph, int height, int width);

}  // namespace qsrc
