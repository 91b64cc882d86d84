// Reading a data file back: the three counts are checked against what the
// file can hold before anything is built, the values are read in sequence
// (line ends do not matter), and the result replaces the store only whole.
#include <limits>
#include <string>

#include "ini/atomic_file.h"
#include "quanrel/datafiles.h"
#include "quanrel/settings.h"
#include "sys/numtext.h"

namespace {

constexpr std::size_t kMaxFile = std::size_t(4) << 30;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

struct Cursor {
  const char* p;
  const char* end;
  void skip() {
    while (p < end && isSpace(*p)) ++p;
  }
  bool word() {  // a header word of any length
    skip();
    if (p == end) return false;
    while (p < end && !isSpace(*p)) ++p;
    return true;
  }
  bool integer(int& v) {
    skip();
    const char* s = p;
    bool neg = false;
    if (s < end && (*s == '+' || *s == '-')) neg = *s++ == '-';
    long long acc = 0;
    const char* d = s;
    while (s < end && *s >= '0' && *s <= '9') {
      acc = acc * 10 + (*s - '0');
      if (acc > std::numeric_limits<int>::max() + 1LL) return false;
      ++s;
    }
    if (s == d) return false;
    if (neg) acc = -acc;
    if (acc > std::numeric_limits<int>::max() || acc < std::numeric_limits<int>::min()) return false;
    v = static_cast<int>(acc);
    p = s;
    return true;
  }
  bool number(double& v) {
    skip();
    if (p == end) return false;
    const char* e = tq::scanDouble(p, end, v);
    if (!e) return false;
    p = e;
    return true;
  }
};

}  // namespace

int ParseDatText(std::string_view text, DatContent& out) {
  Cursor c{text.data(), text.data() + text.size()};
  int nTrc = 0, nLvl = 0, nSmp = 0;
  if (!(c.word() && c.word() && c.integer(nTrc) && c.word() && c.word() && c.word() &&
        c.integer(nLvl) && c.word() && c.word() && c.integer(nSmp)))
    return -1;
  if (nTrc < 0 || nLvl < 0 || nSmp < 0) return -1;
  // Every value takes at least one character and one blank before it.
  const unsigned long long perLine = 1ULL + static_cast<unsigned long long>(nTrc) * nLvl;
  const auto room = static_cast<unsigned long long>(c.end - c.p) / 2;
  if (nSmp && perLine > room / static_cast<unsigned long long>(nSmp)) return -1;

  DatContent d;
  d.shape = DatShape{nTrc, nLvl, nSmp};
  if (!MakTrcStore(nTrc, nLvl, nSmp, d.store)) return -1;
  try {
    d.anFrq.assign(static_cast<std::size_t>(nSmp), 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The file's order: per point, trace by trace with the level steps inside.
  std::vector<double*> cols;
  for (auto& t : d.store.traces())
    for (auto& l : t.Lvl) cols.push_back(l.Val.data());
  bool complete = true;
  for (int i = 0; i < nSmp && complete; ++i) {
    if (!c.number(d.anFrq[static_cast<std::size_t>(i)])) {
      complete = false;
      break;
    }
    for (double* col : cols)
      if (!c.number(col[i])) {
        complete = false;
        break;
      }
  }
  d.complete = complete;
  out = std::move(d);
  return 0;
}

int LoadDatFileFrom(const char* path) {
  if (!path) return -1;
  std::string text;
  if (!tq::ReadWholeFile(path, text, kMaxFile)) return -1;
  DatContent d;
  if (ParseDatText(text, d) != 0) return -1;
  std::vector<double> nrm;
  try {
    nrm.assign(static_cast<std::size_t>(d.shape.nSmp), 0.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  NTrc = d.shape.nTrc;
  NLvl = d.shape.nLvl;
  NSmp = d.shape.nSmp;
  AnFrq.swap(d.anFrq);
  r = std::move(d.store);
  Nrm.swap(nrm);
  return d.complete ? 0 : 1;
}
