// User level-correction tables of the SCPI generators (first and second RF path).
#include <string>
#include <string_view>

#include "cmdtable.h"
#include "tqdevlib/devtypes.h"
#include "sys/numtext.h"
#include "tqdevlib/generator.h"
#include "unended.h"
#include "visa/visa.h"

using namespace tq::cmd;
using visa::viPrintf;
using visa::viQueryf;

namespace {

constexpr Table kUCorSta = table({
    {{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}, W("CORR %s\n")},
    {{22, 25}, W("SOUR2:CORR %s\n")},
});

constexpr Table kUCorCat = table({
    {{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}, Q("CORR:CSET:CAT?\n", "%100c")},
    {{22, 25}, Q("SOUR2:CORR:CSET:CAT?\n", "%100c")},
});

constexpr int kCatLen = 100;  // catalogue text: the first 100 characters of the reply

// RF path number of the correction commands: 1 SCPI generators, 2 second path.
int pathOf(int type) {
  if (kScpiGenTypes.has(type)) return 1;
  if (kSour2GenTypes.has(type)) return 2;
  return 0;
}

// "SOUR<p>:CORR:CSET:DATA:<what>" then " <v><unit>," per value (v with prec
// decimals, in the C locale's form) and no comma after the last one; false when the
// list does not fit the command text.
bool buildList(std::string& text, int path, const char* what, int prec, const char* unit,
               const double* v, int count, double sign) {
  text = "SOUR" + std::to_string(path) + ":CORR:CSET:DATA:" + what;
  for (int i = 0; i < count; ++i) {
    text += ' ';
    tq::appendFixed(text, sign * v[i], prec);
    text += unit;
    if (i + 1 < count) text += ',';
    if (text.size() > static_cast<std::size_t>(kUCorCmdLen)) return false;
  }
  return true;
}

}  // namespace

int tqGen_UCorSta(int session, int type, int on) {
  const Cmd& c = at(kUCorSta, type);
  if (c.kind != Kind::Write) return 0;
  return viPrintf(static_cast<visa::ViSession>(session), c.fmt, onOff(on));
}

int tqGen_UCorDel(int session, int type) {
  const Cmd& c = at(kUCorCat, type);
  if (c.kind != Kind::Query) return 0;
  const auto vi = static_cast<visa::ViSession>(session);
  char cat[kCatLen + 1] = {};
  const int st = viQueryf(vi, c.fmt, c.rd, cat);
  if (st != 0) return st;
  // Every "UCOR" in the 100 characters names a table of five characters.
  const std::string_view text(cat, kCatLen);
  for (std::size_t pos = text.find("UCOR"); pos != std::string_view::npos;
       pos = text.find("UCOR", pos + 5)) {
    char name[6] = {};
    text.copy(name, 5, pos);
    viPrintf(vi, ":CORR:CSET:DEL '%s'\n", name);  // result ignored
  }
  return st;
}

int tqGen_UCorSet(int session, int type, const double* freqMHz, const double* lossdB, int count) {
  const int path = pathOf(type);
  if (path == 0) return 0;
  if (count < 1 || !freqMHz || !lossdB) return visa::VI_ERROR_INV_PARAMETER;
  // Both lists are built before anything is sent, so that a table too long for the
  // command text leaves the instrument untouched.
  std::string freq, pow;
  if (!buildList(freq, path, "FREQ", 6, "MHz", freqMHz, count, 1.0) ||
      !buildList(pow, path, "POW", 2, "dB", lossdB, count, -1.0))
    return visa::VI_ERROR_INV_PARAMETER;
  const auto vi = static_cast<visa::ViSession>(session);
  // The table's name is written without a line feed where the line ends the write.
  const std::string name = "SOUR" + std::to_string(path) + ":CORR:CSET 'UCOR0'";
  const int st = tq::writeUnended(vi, "%s", name.c_str());
  if (st != 0) return st;
  viPrintf(vi, "%s\n", freq.c_str());  // result ignored
  viPrintf(vi, "%s\n", pow.c_str());   // result ignored
  return st;
}
