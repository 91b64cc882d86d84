// SCPI signal generators: the first RF path (types 3-8, 15-21, 23, 24, 27) and the
// second RF path ("SOUR2", "OUTP2"; types 22, 25), with user correction tables.
#include <cmath>
#include <map>
#include <vector>

#include "sim/model_gen.h"

namespace sim {
namespace {

// A linear search through the listed type numbers.
bool isIn(int t, std::initializer_list<int> set) {
  for (int v : set)
    if (v == t) return true;
  return false;
}

// Comma-separated numbers ("1.0MHz, 2.0MHz" or "-3.00dB,-4.00dB"); false on garbage.
bool numberList(const std::string& text, std::vector<double>& out) {
  // The list is cleared first. After a failure it holds the items parsed before the bad one.
  out.clear();
  std::size_t start = 0;
  // The `<=` test lets the item after the last comma be parsed. For "1,2", start goes 0, 2, then
  // 4, which is past the size of 3 and ends the loop.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    double v = 0;
    if (!parseNumber(std::string_view(text).substr(start, comma - start), v)) return false;
    out.push_back(v);
    start = comma + 1;
  }
  return !out.empty();
}

// Strips one pair of matching single or double quotes. Text with mismatched or single quotes comes
// back unchanged.
std::string unquote(std::string s) {
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

class ScpiGen : public GenModel {
 public:
  // `path` is 1 for the first RF path and 2 for the second, as chosen by the two factories at the
  // end.
  ScpiGen(Bench& b, int type, Role r, std::string a, int path)
      : GenModel(b, type, r, std::move(a)), path_(path) {}

 protected:
  // Strips the path's optional source prefix: "SOUR:", "SOUR1:" (path 1) or "SOUR2:".
  bool pathHead(const std::string& head, std::string& rest) const {
    // Path 1 accepts a head with or without one of these prefixes. Heads that start with "SOUR2:"
    // are refused so the second path's commands do not reach it.
    if (path_ == 1) {
      for (const char* p : {"SOUR:", "SOUR1:", "SOURCE:", "SOURCE1:"})
        if (head.rfind(p, 0) == 0) {
          rest = head.substr(std::string(p).size());
          return true;
        }
      rest = head;
      return head.rfind("SOUR2:", 0) != 0;
    }
    // Path 2 requires the prefix. 6 is the length of "SOUR2:".
    if (head.rfind("SOUR2:", 0) == 0) {
      rest = head.substr(6);
      return true;
    }
    return false;
  }

  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    bool on = false;
    double v = 0;
    // RF output: ":OUTP" (3-6, 8, 15, 16, 21, 24), "OUTP1" (7, 17-20, 23, 27), ":OUTP2"
    // (second path); each type knows only its own header.
    const char* outp = path_ == 2 ? "OUTP2" : isIn(type_, {7, 17, 18, 19, 20, 23, 27}) ? "OUTP1" : "OUTP";
    if (h == outp || h == std::string(outp) + ":STAT") {
      if (!onOff(u.args, on)) return false;
      setOn(on);
      return true;
    }
    // The second path uses "ROSC:SOUR2".
    if (h == (path_ == 1 ? "ROSC:SOUR" : "ROSC:SOUR2")) {
      if (u.args != "EXT" && u.args != "INT") return false;
      extRef_ = u.args == "EXT";
      return true;
    }
    // Deleting an unknown name still succeeds. `selected_` is not cleared, so a deleted selection
    // gives the uncorrected level in `effectiveLevel`.
    if (h == "CORR:CSET:DEL") {
      tables_.erase(unquote(u.args));
      return true;
    }
    if ((h == "DM:IQ:STAT" && isIn(type_, {15, 16, 21, 22, 23})) || (h == "IQ:STAT" && type_ == 5)) {
      if (!onOff(u.args, on)) return false;
      iq_ = on;
      return true;
    }
    // The argument is checked as on/off but nothing is stored.
    if (h == "DM:IQ:PRAM" && isIn(type_, {15, 16, 21, 22, 23})) return onOff(u.args, on);
    if (type_ == 19 && h == "INP:IF:STAT") {
      if (!onOff(u.args, on)) return false;
      ifIn_ = on;
      return true;
    }
    // Type 19 stores this attenuation.
    if (type_ == 19 && h == "OUTP1:ATT") return parseNumber(u.args, outAtt_);
    std::string r;
    // Every command below needs a head that passes the path prefix check.
    if (!pathHead(h, r)) return false;
    if (r == "POW" || r == "POW:LEV") {
      if (!parseNumber(u.args, v)) return false;
      setLevel(v);
    } else if (r == "POW?" || r == "POW:LEV?") {
      out.push_back(levelText());
    } else if (r == "FREQ" || r == "FREQ:CW") {
      if (!parseNumber(u.args, v)) return false;
      setFreq(v);
    } else if (r == "FREQ?" || r == "FREQ:CW?") {
      out.push_back(freqText());
    } else if (r == "CORR" || r == "CORR:STAT") {
      if (!onOff(u.args, on)) return false;
      corrOn_ = on;
      // Publishing after the switch lets the bench pick up the corrected level from
      // `effectiveLevel`.
      publish();
    } else if (r == "CORR?") {
      out.push_back(corrOn_ ? "1" : "0");
    } else if (r == "CORR:CSET:CAT?") {
      std::string cat;
      // Table names come out in the map's sorted order, separated by commas. With no tables the
      // reply is an empty line.
      for (auto& [name, t] : tables_) cat += (cat.empty() ? "" : ",") + name;
      out.push_back(cat);
    } else if (r == "CORR:CSET") {
      selected_ = unquote(u.args);
      if (selected_.empty()) return false;
      // `operator[]` creates an empty table for a new name, so selecting it is enough to list it
      // in the catalogue.
      tables_[selected_];
    } else if (r == "CORR:CSET:DATA:FREQ" || r == "CORR:CSET:DATA:POW") {
      // Table data can only be written once a table has been selected.
      if (selected_.empty()) return false;
      std::vector<double> list;
      if (!numberList(u.args, list)) return false;
      (r.back() == 'Q' ? tables_[selected_].freqHz : tables_[selected_].dB) = list;
      publish();
    } else {
      return false;
    }
    return true;
  }

  // Correction and IQ are cleared before the base reset. Tables, selection and the reference
  // setting are kept.
  void onReset() override {
    corrOn_ = false;
    iq_ = false;
    GenModel::onReset();
  }

  // Linear interpolation in the selected table (flat beyond its ends).
  double effectiveLevel() const override {
    // The base is the set level. Correction applies only when it is switched on and the selected
    // table exists.
    double lvl = st_.levelDbm;
    if (!corrOn_ || selected_.empty()) return lvl;
    auto it = tables_.find(selected_);
    if (it == tables_.end()) return lvl;
    const auto& f = it->second.freqHz;
    const auto& d = it->second.dB;
    // Columns of different length are used only up to the shorter one.
    const std::size_t n = std::min(f.size(), d.size());
    if (n == 0) return lvl;
    const double x = st_.freqHz;
    // With frequencies {1e6, 2e6} and corrections {-3, -4}, 0.5 MHz gets -3, 1.5 MHz gets t = 0.5
    // and -3.5, and 3 MHz gets -4. The frequencies are assumed ascending.
    if (x <= f[0]) return lvl + d[0];
    for (std::size_t i = 1; i < n; ++i)
      if (x <= f[i]) {
        const double span = f[i] - f[i - 1];
        // Two equal frequencies give a zero span, and then the upper point's correction is used.
        const double t = span > 0 ? (x - f[i - 1]) / span : 1;
        return lvl + d[i - 1] + t * (d[i] - d[i - 1]);
      }
    return lvl + d[n - 1];
  }

 private:
  // One named correction table: frequencies in Hz and their corrections in dB, paired by index.
  struct Table {
    std::vector<double> freqHz, dB;
  };
  // Fixed at construction as 1 or 2, and it selects the output, reference and prefix headers.
  const int path_;
  bool extRef_ = false, iq_ = false, ifIn_ = false, corrOn_ = false;
  double outAtt_ = 0;
  std::map<std::string, Table> tables_;
  std::string selected_;
};

}  // namespace

std::unique_ptr<Instrument> makeScpiGen(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<ScpiGen>(b, type, r, a, 1);
}

std::unique_ptr<Instrument> makePathTwoGen(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<ScpiGen>(b, type, r, a, 2);
}

}  // namespace sim
