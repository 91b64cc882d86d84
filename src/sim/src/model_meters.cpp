// Power meters reached through VISA: KM63 (SCPI), KM65 and KM66 (command sets of
// their own), KM67/KM69 (shared legacy set) and KM68 (legacy, serial line only).
// They read the whole output of the device under test (no tuning).
#include <cmath>

#include "sim/model_base.h"
#include "sim/models.h"

namespace sim {
namespace {

// Base for every meter in this file. The reading is the bench's whole output power, so no meter
// here tunes. `zeroed_` and `corrHz_` are kept per instrument and written by each family's own
// commands.
class MeterBase : public ModelBase {
 public:
  using ModelBase::ModelBase;
  // True once a zeroing command has been accepted. Km66's zero query can also set it back to
  // false.
  bool zeroed() const { return zeroed_; }

 protected:
  // The result is the bench total power in dBm with three decimals. It is the same whatever
  // correction frequency has been set.
  std::string level() const { return fixed(bench_.totalPower(), 3); }
  // Km66 uses this to refuse zeroing while power above `kZeroRefusedAboveDbm` reaches the meter.
  bool signalPresent() const { return bench_.totalPower() > kZeroRefusedAboveDbm; }
  bool zeroed_ = false;
  double corrHz_ = 1e9;
};

class Km63 : public MeterBase {
 public:
  using MeterBase::MeterBase;

 protected:
  // Recognised headers return true and unknown ones return false. `READ1?` is the only query and
  // adds exactly one reply line.
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    // These switches only check for ON or OFF and keep no state.
    if (h == "SENS:AVER:COUN:AUTO" || h == "SENS:RANG:AUTO" || h == "INIT:CONT") return a == "ON" || a == "OFF";
    if (h == "FREQ") return parseNumber(a, corrHz_);
    if (h == "TRIG:IMM") return true;
    if (h == "READ1?") {
      out.push_back(level());
      return true;
    }
    if (h == "CAL:ZERO:AUTO") {
      // Only "ONCE" is accepted, so "CAL:ZERO:AUTO ON" is rejected and `zeroed_` stays as it was.
      // Unlike Km66, this meter zeroes even with a signal present.
      if (a != "ONCE") return false;
      zeroed_ = true;
      return true;
    }
    return false;
  }
};

class Km65 : public MeterBase {
 public:
  using MeterBase::MeterBase;

 protected:
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    // Every Km65 setting is only validated, and nothing is stored.
    if (h == "TRG:SOUR") return a == "EXT" || a == "INT";
    if (h == "SENS1:FUNC:OFF:ALL1") return true;
    // The argument must carry its literal double quotes, as in SENS1 "POW:REFL".
    if (h == "SENS1") return a == "\"POW:REFL\"";
    if (h == "UNIT1:POW:REFL") return a == "RL" || a == "DBM";
    if (h == "TRIG") return true;
    if (h == "SENS1:DATA?") {
      out.push_back(level());
      return true;
    }
    return false;
  }
};

class Km66 : public MeterBase {
 public:
  using MeterBase::MeterBase;

 protected:
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    if (h == "INP:NSEL") return a == "1" || a == "2";
    if (h == "AMPL:RANG:AUTO" || h == "CALC:FILT:AUTO") return a == "ON" || a == "OFF";
    // The attenuation is parsed only to check that it is a number, and the value is dropped.
    if (h == "AMPL:ATT") {
      double v = 0;
      return parseNumber(a, v);
    }
    if (h == "POW:UNIT" || h == "AMPL:UNIT") return a == "DBM";
    if (h == "SENS:CORR:FREF") return parseNumber(a, corrHz_);  // "1.000000e+03 MHZ"
    if (h == "MEAS?") {
      out.push_back(level());
      return true;
    }
    // The reply is "0" when zeroing succeeds and "1" when a signal is present. `zeroed_` is
    // overwritten in both cases, so a refused zero also clears an earlier one.
    if (h == "CORR:ZERO:INIT?") {
      const bool ok = !signalPresent();
      zeroed_ = ok;
      out.push_back(ok ? "0" : "1");
      return true;
    }
    return false;
  }
};

// KM67, KM69 and KM68: setup strings, "DF <Hz>" (KM68 "DF <Hz>, ZM") puts a reading
// in the output buffer; "O1" zeroes.
class LegacyMeter : public MeterBase {
 public:
  using MeterBase::MeterBase;

 protected:
  // Setup strings are compared through an upper-cased copy, so "o1" matches "O1". DF is matched on
  // the unparsed head and arguments.
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const bool km68 = type_ == 68;
    std::string raw;
    // Each char goes to `std::toupper` as `unsigned char`, because the function is only defined
    // for values in that range or EOF.
    for (char c : u.raw) raw += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The match is exact, including the space after each comma. KM68's string lacks "W8".
    if (raw == (km68 ? "C1, N1, Q3, U1, KF1, X3" : "C1, W8, N1, Q3, U1, KF1, X3")) return true;
    if (u.head == "DF") {
      std::string a = u.args;
      // This splits at the last comma. For KM68, "DF 1e9, ZM" leaves "1e9" for the frequency,
      // while "DF 1e9" or "DF 1e9, X" is rejected.
      const auto comma = a.rfind(',');
      if (km68) {
        if (comma == std::string::npos || a.substr(comma + 1).find("ZM") == std::string::npos) return false;
        a = a.substr(0, comma);
      } else if (comma != std::string::npos) {
        return false;
      }
      // The reading is queued only after the frequency parses. A bad number leaves no reply.
      if (!parseNumber(a, corrHz_)) return false;
      out.push_back(level());
      return true;
    }
    if (raw == "O1") {
      zeroed_ = true;
      return true;
    }
    // These two setup strings are accepted only on KM67 and KM69.
    if (!km68 && (raw == "N0, U1" || raw == "G1")) return true;
    return false;
  }
};

}  // namespace

// Types other than 63 and 65-69 give `nullptr`, which the caller has to check.
std::unique_ptr<Instrument> makeMeter(Bench& b, int type, Role r, const std::string& a) {
  switch (type) {
    case 63: return std::make_unique<Km63>(b, type, r, a);
    case 65: return std::make_unique<Km65>(b, type, r, a);
    case 66: return std::make_unique<Km66>(b, type, r, a);
    case 67:
    case 68:
    case 69: return std::make_unique<LegacyMeter>(b, type, r, a);
    default: return nullptr;
  }
}

}  // namespace sim
