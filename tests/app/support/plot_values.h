// Values read back from what the program showed or wrote: a plot's value at
// a frequency, and the numbers of a text table's line.
#pragma once

#include <string>
#include <vector>

#include "ui/testing.h"

namespace apptest {

// The value at x of a plot (NaN when the plot has no point at x).
double yAt(const tqui::test::PlotRecord& p, double x);
// The numbers after the frequency on the line of a text table that begins
// with mhz (empty when there is none).
std::vector<double> rowAt(const std::string& text, double mhz);

}  // namespace apptest
