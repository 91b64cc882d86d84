/*
 * Looks values up by frequency, with a tolerance of 1e-9: in a plot's points, or by the number
 * that opens a line of text.
 */
#include "plot_values.h"

#include <cmath>
#include <sstream>

namespace apptest {

double yAt(const tqui::test::PlotRecord& p, double x) {
  for (std::size_t i = 0; i < p.x.size() && i < p.y.size(); ++i)
    if (std::abs(p.x[i] - x) < 1e-9) return p.y[i];
  return std::nan("");
}

std::vector<double> rowAt(const std::string& text, double mhz) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    double f = 0;
    // Lines that do not open with a number, such as a "Measurement Count:" header, are skipped;
    // values are read up to the first non-number.
    if (!(ls >> f) || std::abs(f - mhz) > 1e-9) continue;
    std::vector<double> v;
    for (double x; ls >> x;) v.push_back(x);
    return v;
  }
  return {};
}

}  // namespace apptest
