// Writing the data file, the correction table and the normalization file.
// Numbers are formatted as printf's "%lf" and "%0.3lf" would; each file goes
// through a temporary file and a rename, and any write error gives -1.
#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>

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


// One array property of the correction table: n values of value(i), ';'-separated,
// prec decimals each.
template <typename Value>
void putR8Array(std::string& out, const char* name, int n, int prec, Value value) {
  out += "      <";
  out += name;
  out += " type=\"array|r8\">\n";
  out += "        <Vector count=\"";
  putInt(out, n);
  out += "\" type=\"r8\" data=\"";
  for (int i = 0; i < n; ++i) {
    if (i) out += ';';
    putFixed(out, value(i), prec);
  }
  out += "\" />\n";
  out += "      </";
  out += name;
  out += ">\n";
}

}  // namespace

DatSource StoreSource() {
  DatSource src;
  if (r.swp) {
    src.shape = DatShape{NTrc, r.swp->nLvl, r.swp->nSmp()};
    src.anFrq = &r.swp->ifq.values();
    src.lmin1 = r.swp->lMin;
    src.lmin2 = r.swp->loLvl;
  } else {
    src.shape = DatShape{NTrc, NLvl, NSmp};
    src.anFrq = &AnFrq;
    src.lmin1 = g1.LMin;
    src.lmin2 = g2.LMin;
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
  for (int t = 0; t < s.nTrc; ++t)
    for (int l = 0; l < s.nLvl; ++l) putBlankFixed(out, reading(st, t, l, i), 3);
  out += '\n';
}

void FmtNormLine(std::string& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq,
                 int i, double lmin1, double lmin2) {
  putFixed(out, at(anFrq, i), 6);
  for (int t = 0; t < s.nTrc; ++t)
    for (int l = 0; l < s.nLvl; ++l) {
      const double v = reading(st, t, l, i);
      putBlankFixed(out, v - lmin1, 3);
      putBlankFixed(out, v - lmin2, 3);
    }
  out += '\n';
}

int FmtFdaTable(std::string& out, const TrcStore& st, DatShape s, const std::vector<double>& anFrq,
                std::string_view tableName, double rlv) {
  if (!st.at(0, 0) || s.nSmp <= 0) return -1;
  out += "<?xml version=\"1.0\" standalone=\"no\"?>\n";
  out += "<!DOCTYPE swpl>\n";
  out += "<swpl>\n";
  out += "  <FrequencyDependantExternalAttenuationCorrectionTable properties=\"true\">\n";
  out += "    <properties>\n";
  out += "      <TableName value=\"";
  out += XmlEscape(tableName);
  out += "\" type=\"bstr\" />\n";
  out += "      <TableSize value=\"";
  putInt(out, s.nSmp);
  out += "\" type=\"i4\" />\n";
  putR8Array(out, "FrequencyNodes", s.nSmp, 6, [&](int i) { return at(anFrq, i) * 1000000; });
  putR8Array(out, "CorrectionValues", s.nSmp, 3, [&](int i) { return reading(st, 0, 0, i) - rlv; });
  out += "    </properties>\n";
  out += "  </FrequencyDependantExternalAttenuationCorrectionTable>\n";
  out += "</swpl>\n";
  return 0;
}

namespace {

// The readings of one column (trace t, level step l) for points 0..n-1: the
// trace's own array when it holds all n points, else nullptr and each point is
// looked up (a point the trace lacks counts as 0).
struct Column {
  const double* full = nullptr;
  int t = 0, l = 0;
};

std::vector<Column> columns(const TrcStore& st, DatShape s) {
  std::vector<Column> cols;
  for (int t = 0; t < s.nTrc; ++t)
    for (int l = 0; l < s.nLvl; ++l) {
      const TrcLvl* lv = st.at(t, l);
      Column c;
      c.t = t;
      c.l = l;
      if (lv && s.nSmp >= 0 && lv->Val.size() >= static_cast<std::size_t>(s.nSmp)) c.full = lv->Val.data();
      cols.push_back(c);
    }
  return cols;
}

// Text collected in a fixed buffer. A full buffer goes to the file on a
// helper thread while the next one is filled, so formatting and the file
// system work at the same time; the helper is always joined before the
// buffer it writes is touched again, and before the file is committed.
class LineBuf {
 public:
  explicit LineBuf(tq::AtomicFile& f)
      : f_(f), cur_(kBuf + 2 * tq::kFixedMax + 64), spare_(cur_.size()) {}
  ~LineBuf() { wait(); }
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
      const std::size_t n = std::min(t.size() - at, kBuf);
      std::memcpy(p_, t.data() + at, n);
      p_ += n;
      at += n;
    }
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

template <class Body>
int writeWith(const char* path, Body&& body) {
  if (!path || !*path) return -1;
  // Not synced: a data file can be tens of megabytes, and the rename already
  // keeps the old file until the new one is complete.
  tq::AtomicFile f(path, kBuf, false);
  if (f.open() != 0) return -1;
  LineBuf out(f);
  const bool written = body(out);
  const bool flushed = out.finish();  // also joins the helper thread
  if (!written || !flushed || !f.ok()) return -1;
  return f.commit();
}

// One line per sample: its analyzer frequency, then put(p, reading) for each column
// (put writes at p, at most two numbers with their separators, and returns the end).
template <class Put>
bool putRows(LineBuf& out, const std::vector<Column>& cols, int nSmp, const std::vector<double>& anFrq,
             Put put) {
  for (int i = 0; i < nSmp; ++i) {
    if (!out.room()) return false;
    char* p = tq::fmtFixed(out.p(), at(anFrq, i), 6);
    for (const Column& c : cols) {
      out.set(p);
      if (!out.room()) return false;
      p = put(out.p(), c.full ? c.full[i] : reading(r, c.t, c.l, i));
    }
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
    std::string text;
    if (FmtFdaTable(text, r, s, *src.anFrq, FdaTableName(path), g1.Rlv) != 0) return -1;
    return tq::ReplaceFile(path, text);
  }
  const std::vector<Column> cols = columns(r, s);
  return writeWith(path, [&](LineBuf& out) {
    std::string head;
    FmtDatHeader(head, s);
    out.text(head);
    return putRows(out, cols, s.nSmp, *src.anFrq, [](char* p, double v) {
      *p++ = ' ';
      return tq::fmtFixed(p, v, 3);
    });
  });
}

int SaveNormTo(const char* path) {
  const DatSource src = StoreSource();
  const DatShape s = src.shape;
  const double l1 = src.lmin1, l2 = src.lmin2;
  const std::vector<Column> cols = columns(r, s);
  return writeWith(path, [&](LineBuf& out) {
    return putRows(out, cols, s.nSmp, *src.anFrq, [l1, l2](char* p, double v) {
      *p++ = ' ';
      p = tq::fmtFixed(p, v - l1, 3);
      *p++ = ' ';
      return tq::fmtFixed(p, v - l2, 3);
    });
  });
}
