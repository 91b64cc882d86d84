// Writing the data file, the correction table and the normalization file.
// Numbers are formatted as printf's "%lf" and "%0.3lf" would; each file goes
// through a temporary file and a rename, and any write error gives -1.
#include <cctype>
#include <cstdio>
#include <string>

#include "ini/atomic_file.h"
#include "quanrel/datafiles.h"
#include "quanrel/numfmt.h"
#include "quanrel/settings.h"

namespace {

constexpr std::size_t kBuf = std::size_t(1) << 20;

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

DatShape current() { return DatShape{NTrc, NLvl, NSmp}; }

// Writes what fill() produces in pieces, through a temporary file.
template <class Fill>
int writeFile(const char* path, Fill&& fill) {
  if (!path || !*path) return -1;
  tq::AtomicFile f(path, kBuf);
  if (f.open() != 0) return -1;
  std::string chunk;
  chunk.reserve(kBuf + 65536);
  bool good = fill(chunk, [&](bool last) {
    if (chunk.size() >= kBuf || last) {
      if (!f.write(chunk)) return false;
      chunk.clear();
    }
    return true;
  });
  if (!good || !f.ok()) return -1;
  return f.commit();
}

}  // namespace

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
  out += "      <FrequencyNodes type=\"array|r8\">\n";
  out += "        <Vector count=\"";
  putInt(out, s.nSmp);
  out += "\" type=\"r8\" data=\"";
  for (int i = 0; i < s.nSmp; ++i) {
    if (i) out += ';';
    putFixed(out, at(anFrq, i) * 1000000, 6);
  }
  out += "\" />\n";
  out += "      </FrequencyNodes>\n";
  out += "      <CorrectionValues type=\"array|r8\">\n";
  out += "        <Vector count=\"";
  putInt(out, s.nSmp);
  out += "\" type=\"r8\" data=\"";
  for (int i = 0; i < s.nSmp; ++i) {
    if (i) out += ';';
    putFixed(out, reading(st, 0, 0, i) - rlv, 3);
  }
  out += "\" />\n";
  out += "      </CorrectionValues>\n";
  out += "    </properties>\n";
  out += "  </FrequencyDependantExternalAttenuationCorrectionTable>\n";
  out += "</swpl>\n";
  return 0;
}

int SaveDatFileTo(const char* path) {
  const DatShape s = current();
  if (path && IsFdaPath(path)) {
    std::string text;
    if (FmtFdaTable(text, r, s, AnFrq, FdaTableName(path), g1.Rlv) != 0) return -1;
    return tq::ReplaceFile(path, text);
  }
  return writeFile(path, [&](std::string& out, auto&& drain) {
    FmtDatHeader(out, s);
    for (int i = 0; i < s.nSmp; ++i) {
      FmtDatLine(out, r, s, AnFrq, i);
      if (!drain(false)) return false;
    }
    return drain(true);
  });
}

int SaveNormTo(const char* path) {
  const DatShape s = current();
  const double l1 = g1.LMin, l2 = g2.LMin;
  return writeFile(path, [&](std::string& out, auto&& drain) {
    for (int i = 0; i < s.nSmp; ++i) {
      FmtNormLine(out, r, s, AnFrq, i, l1, l2);
      if (!drain(false)) return false;
    }
    return drain(true);
  });
}
