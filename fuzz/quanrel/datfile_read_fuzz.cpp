// Fuzz target: the data file reader, and writing back what it read. What is
// written must read back as what was parsed, to the file's precision: the
// counts exactly, frequencies to 6 decimals and readings to 3 (half a unit of
// the last decimal, plus the rounding of the double read back).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "quanrel/datafiles.h"

namespace {

constexpr int kLines = 64;  // point lines written back (keeps each run short)

[[noreturn]] void mismatch(const char* what, int i, double parsed, double back) {
  std::fprintf(stderr, "round trip differs: %s at point %d: parsed %.17g, read back %.17g\n", what, i,
               parsed, back);
  std::abort();
}

// back is what the file gives for v written with prec decimals.
bool sameToPrecision(double v, double back, int prec) {
  if (std::isnan(v)) return std::isnan(back);
  if (std::isinf(v)) return back == v;
  const double half = 0.5 * std::pow(10.0, -prec) * (1 + 1e-9);
  return std::fabs(back - v) <= half + std::fabs(v) * 4 * std::numeric_limits<double>::epsilon();
}

double reading(const TrcStore& st, int t, int l, int i) {
  double v = 0;
  st.get(t, l, i, v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (TrcStoreLimit(std::size_t(1) << 18), true);  // keep inputs small
  (void)limited;
  DatContent d;
  if (ParseDatText(std::string_view(reinterpret_cast<const char*>(data), size), d) != 0) return 0;
  std::string out;
  FmtDatHeader(out, d.shape);
  const int lines = d.shape.nSmp < kLines ? d.shape.nSmp : kLines;
  for (int i = 0; i < lines; ++i) FmtDatLine(out, d.store, d.shape, d.anFrq, i);
  DatContent again;
  if (ParseDatText(out, again) != 0) mismatch("the written file is refused", -1, 0, 0);
  if (again.shape.nTrc != d.shape.nTrc || again.shape.nLvl != d.shape.nLvl || again.shape.nSmp != d.shape.nSmp)
    mismatch("the counts", -1, 0, 0);
  // Every value of the lines written is read back; the points not written are missing.
  if (again.complete != (lines == d.shape.nSmp)) mismatch("completeness", lines, 0, 0);
  for (int i = 0; i < lines; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!sameToPrecision(d.anFrq[k], again.anFrq[k], 6)) mismatch("frequency", i, d.anFrq[k], again.anFrq[k]);
    for (int t = 0; t < d.shape.nTrc; ++t)
      for (int l = 0; l < d.shape.nLvl; ++l) {
        const double v = reading(d.store, t, l, i), back = reading(again.store, t, l, i);
        if (!sameToPrecision(v, back, 3)) mismatch("reading", i, v, back);
      }
  }
  std::string fda;
  FmtFdaTable(fda, d.store, d.shape, d.anFrq, "fuzz&<>", 0);
  return 0;
}
