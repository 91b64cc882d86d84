// Fuzz target: the data file reader, and writing back what it read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quanrel/datafiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool limited = (TrcStoreLimit(std::size_t(1) << 18), true);  // keep inputs small
  (void)limited;
  DatContent d;
  if (ParseDatText(std::string_view(reinterpret_cast<const char*>(data), size), d) != 0) return 0;
  std::string out;
  FmtDatHeader(out, d.shape);
  for (int i = 0; i < d.shape.nSmp && i < 64; ++i) FmtDatLine(out, d.store, d.shape, d.anFrq, i);
  FmtFdaTable(out, d.store, d.shape, d.anFrq, "fuzz&<>", 0);
  DatContent again;
  (void)ParseDatText(out, again);
  return 0;
}
