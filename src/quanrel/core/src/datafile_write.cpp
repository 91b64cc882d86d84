// Writing the data file, the correction table and the normalization file.
// Numbers are formatted as printf's "%lf" and "%0.3lf" would; each file is
// written as a stream through fixed buffers (nothing grows with the store)
// into a temporary file and a rename. Any write error gives -1, memory that
// runs out -2.
#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <new>
#include <string>
#include <system_error>

#include "ini/atomic_file.h"
#include "quanrel/datafiles.h"
#include "quanrel/settings.h"
#include "sys/numtext.h"

namespace {

constexpr std::size_t kBuf = std::size_t(4) << 20;

void putFixed(std::string& out, double v, int prec) {
  char tmp[tq::kFixedMax];
  char* e = tq::fmtFixed(tmp, v, prec);
  out.append(tmp, e);
}

void putBlankFixed(std::string& out, double v, int prec) {
  char tmp[tq::kFixedMax + 1];
  tmp[0] = ' ';
  char* e = tq::fmtFixed(tmp + 1, v, prec);
  out.append(tmp, e);
}

void putInt(std::string& out, int v) {
  char tmp[16];
  int n = std::snprintf(tmp, sizeof tmp, "%d", v);
  out.append(tmp, static_cast<std::size_t>(n));
}

double at(const std::vector<double>& v, int i) {
  return (i >= 0 && static_cast<std::size_t>(i) < v.size()) ? v[static_cast<std::size_t>(i)] : 0.0;
}

double reading(const TrcStore& st, int t, int l, int i) {
  double v = 0;
  st.get(t, l, i, v);  // a reading the trace lacks counts as not measured: 0
  return v;
}

// The readings of point i in the files' order, each trace t and, within it,
// each level step l of the shape: visit(t, l, reading), false ends the walk
// (and gives false). A reading that a trace lacks is 0.
template <class Visit>
bool eachReading(const TrcStore& st, DatShape s, std::size_t i, Visit visit) {
  for (int t = 0; t < s.nTrc; ++t) {
    const Trace* tr = st.trace(t);
    const int have = tr ? tr->nLvl() : 0;
    for (int l = 0; l < s.nLvl; ++l) {
      double v = 0.0;
      if (l < have) {
        const std::vector<double>& val = tr->Lvl[static_cast<std::size_t>(l)].Val;
        if (i < val.size()) v = val[i];
      }
      if (!visit(t, l, v)) return false;
    }
  }
  return true;
}

// A reading relative to generator 1's start level and to generator 2's level,
// as the normalization file writes it: p gets the two numbers, each after a
// blank; the end is returned.
char* putNormPair(char* p, const LvlSet& lvl, double v) {
  *p++ = ' ';
  p = tq::fmtFixed(p, v - lvl.lMin, 3);
  *p++ = ' ';
  return tq::fmtFixed(p, v - lvl.loLvl, 3);
}


// Text into a string.
struct StrSink {
  std::string& out;
  void text(std::string_view t) { out += t; }
  void fixed(double v, int prec) { putFixed(out, v, prec); }
  void integer(int v) { putInt(out, v); }
};

// One array property of the correction table: n values of value(i), ';'-separated,
// prec decimals each.
template <typename Sink, typename Value>
void putR8Array(Sink& out, std::string_view name, int n, int prec, Value value) {
  out.text("      <");
  out.text(name);
  out.text(" type=\"array|r8\">\n");
  out.text("        <Vector count=\"");
  out.integer(n);
  out.text("\" type=\"r8\" data=\"");
  for (int i = 0; i < n; ++i) {
    if (i) out.text(";");
    out.fixed(value(i), prec);
  }
  out.text("\" />\n");
  out.text("      </");
  out.text(name);
  out.text(">\n");
}

// The sixteen lines of the correction table; -1 (nothing written) when the
// store has no trace 0 level 0 or the shape has no point.
template <typename Sink>
int fdaTable(Sink& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq,
             std::string_view tableName, double rlv) {
  if (!st.at(0, 0) || s.nSmp <= 0) return -1;
  out.text("<?xml version=\"1.0\" standalone=\"no\"?>\n");
  out.text("<!DOCTYPE swpl>\n");
  out.text("<swpl>\n");
  out.text("  <FrequencyDependantExternalAttenuationCorrectionTable properties=\"true\">\n");
  out.text("    <properties>\n");
  out.text("      <TableName value=\"");
  out.text(XmlEscape(tableName));
  out.text("\" type=\"bstr\" />\n");
  out.text("      <TableSize value=\"");
  out.integer(s.nSmp);
  out.text("\" type=\"i4\" />\n");
  putR8Array(out, "FrequencyNodes", s.nSmp, 6, [&](int i) { return at(anFrq, i) * 1000000; });
  putR8Array(out, "CorrectionValues", s.nSmp, 3, [&](int i) { return reading(st, 0, 0, i) - rlv; });
  out.text("    </properties>\n");
  out.text("  </FrequencyDependantExternalAttenuationCorrectionTable>\n");
  out.text("</swpl>\n");
  return 0;
}

}  // namespace

DatSource StoreSource() {
  DatSource src;
  if (r.swp) {
    src.shape = DatShape{NTrc, r.swp->nLvl, r.swp->nSmp()};
    src.anFrq = &r.swp->ifq.values();
  } else {
    src.shape = DatShape{NTrc, NLvl, NSmp};
    src.anFrq = &AnFrq;
  }
  return src;
}

bool IsFdaPath(std::string_view path) {
  for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
    if (path[i] == '.' && std::tolower(static_cast<unsigned char>(path[i + 1])) == 'f' &&
        std::tolower(static_cast<unsigned char>(path[i + 2])) == 'd' &&
        std::tolower(static_cast<unsigned char>(path[i + 3])) == 'a')
      return true;
  }
  return false;
}

std::string FdaTableName(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::size_t i = 0; i + 4 <= name.size(); ++i)
    if (IsFdaPath(name.substr(i, 4))) return std::string(name.substr(0, i));
  return std::string(name);  // the ".fda" was in the directory part only
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

void FmtDatHeader(std::string& out, DatShape s) {
  out += "Repetition  Count: ";
  putInt(out, s.nTrc);
  out += "\nLevel Sweep Count: ";
  putInt(out, s.nLvl);
  out += "\nMeasurement Count: ";
  putInt(out, s.nSmp);
  out += '\n';
}

void FmtDatLine(std::string& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq,
                int i) {
  putFixed(out, at(anFrq, i), 6);
  if (i >= 0)
    eachReading(st, s, static_cast<std::size_t>(i), [&](int, int, double v) {
      putBlankFixed(out, v, 3);
      return true;
    });
  out += '\n';
}

void FmtNormLine(std::string& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq,
                 int i) {
  putFixed(out, at(anFrq, i), 6);
  if (i >= 0)
    eachReading(st, s, static_cast<std::size_t>(i), [&](int t, int, double v) {
      char tmp[2 * tq::kFixedMax + 2];
      out.append(tmp, putNormPair(tmp, st.lvlOf(t), v));
      return true;
    });
  out += '\n';
}

int FmtFdaTable(std::string& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq,
                std::string_view tableName, double rlv) {
  StrSink sink{out};
  return fdaTable(sink, st, s, anFrq, tableName, rlv);
}

namespace {

// Text collected in a fixed buffer. A full buffer goes to the file on a
// helper thread while the next one is filled, so formatting and the file
// system work at the same time; the helper is always joined before the
// buffer it writes is touched again, and before the file is committed.
class LineBuf {
 public:
  explicit LineBuf(tq::AtomicFile& f)
      : f_(f), cur_(kBuf + 2 * tq::kFixedMax + 64), spare_(cur_.size()) {}
  ~LineBuf() {
    try {
      wait();
    } catch (...) {  // a write that failed on the helper: the file is abandoned anyway
    }
  }
  char* p() { return p_; }
  void set(char* p) { p_ = p; }
  // Room for one more number and a separator; false after a failed write.
  bool room() {
    if (p_ - cur_.data() < static_cast<std::ptrdiff_t>(kBuf)) return true;
    return handOff();
  }
  void text(std::string_view t) {
    for (std::size_t at = 0; at < t.size();) {
      if (!room()) return;
      const std::size_t n = std::min(t.size() - at, cur_.size() - used());
      std::memcpy(p_, t.data() + at, n);
      p_ += n;
      at += n;
    }
  }
  void fixed(double v, int prec) {
    if (room()) p_ = tq::fmtFixed(p_, v, prec);
  }
  void integer(int v) {
    if (room()) p_ += std::snprintf(p_, 16, "%d", v);
  }
  // Writes what is left and waits for the helper; false when any write failed.
  bool finish() {
    const bool good = wait();
    const bool last = f_.write(std::string_view(cur_.data(), used()));
    p_ = cur_.data();
    return good && last;
  }

 private:
  std::size_t used() const { return static_cast<std::size_t>(p_ - cur_.data()); }
  bool wait() {
    if (!pending_.valid()) return good_;
    good_ = pending_.get() && good_;
    return good_;
  }
  bool handOff() {
    if (!wait()) return false;
    const std::size_t n = used();
    cur_.swap(spare_);
    p_ = cur_.data();
    const char* data = spare_.data();
    pending_ = std::async(std::launch::async, [this, data, n] { return f_.write(std::string_view(data, n)); });
    return true;
  }

  tq::AtomicFile& f_;
  std::vector<char> cur_, spare_;
  char* p_ = cur_.data();
  std::future<bool> pending_;
  bool good_ = true;
};

// durable: synced before the rename. A data file can be tens of megabytes and
// is not synced: the rename already keeps the old file until the new one is
// complete.
template <class Body>
int writeWith(const char* path, bool durable, Body&& body) {
  if (!path || !*path) return -1;
  try {
    tq::AtomicFile f(path, kBuf, durable);
    if (f.open() != 0) return -1;
    LineBuf out(f);
    const bool written = body(out);
    const bool flushed = out.finish();  // also joins the helper thread
    if (!written || !flushed || !f.ok()) return -1;
    return f.commit();
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (const std::system_error&) {  // no helper thread could be started
    return -2;
  }
}

// One line per sample: its analyzer frequency, then put(p, t, l, reading) for
// each trace t and, within it, each level step l of the shape (put writes at
// p, at most two numbers with their separators, and returns the end). A
// reading that a trace lacks is 0.
template <class Put>
bool putRows(LineBuf& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq, Put put) {
  const std::size_t n = static_cast<std::size_t>(std::max(s.nSmp, 0));
  for (std::size_t i = 0; i < n; ++i) {
    if (!out.room()) return false;
    char* p = tq::fmtFixed(out.p(), i < anFrq.size() ? anFrq[i] : 0.0, 6);
    const bool whole = eachReading(st, s, i, [&](int t, int l, double v) {
      out.set(p);
      if (!out.room()) return false;
      p = put(out.p(), t, l, v);
      return true;
    });
    if (!whole) return false;
    *p++ = '\n';
    out.set(p);
  }
  return true;
}

}  // namespace

int SaveDatFileTo(const char* path) {
  const DatSource src = StoreSource();
  const DatShape s = src.shape;
  if (path && IsFdaPath(path)) {
    if (!r.at(0, 0) || s.nSmp <= 0) return -1;
    return writeWith(path, true, [&](LineBuf& out) {
      return fdaTable(out, r, s, *src.anFrq, FdaTableName(path), g1.Rlv) == 0;
    });
  }
  return writeWith(path, false, [&](LineBuf& out) {
    std::string head;
    FmtDatHeader(head, s);
    out.text(head);
    return putRows(out, r, s, *src.anFrq, [](char* p, int, int, double v) {
      *p++ = ' ';
      return tq::fmtFixed(p, v, 3);
    });
  });
}

int SaveNormTo(const char* path) {
  const DatSource src = StoreSource();
  const DatShape s = src.shape;
  return writeWith(path, false, [&](LineBuf& out) {
    // Each reading relative to the levels its trace was measured at; a loaded
    // trace's relative to those in force.
    return putRows(out, r, s, *src.anFrq, [](char* p, int t, int, double v) {
      return putNormPair(p, r.lvlOf(t), v);
    });
  });
}
