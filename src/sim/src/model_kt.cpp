// Radio communication testers. KT1 (type 1): the tester answers the secondary-address
// search and serves its RF generator function group at one secondary address. KT2
// (type 2 as generator, 59 as analyzer): RF connector routing, generator and power
// measurement commands.
#include <cstdio>

#include "sim/model_gen.h"

namespace sim {
namespace {

class Kt1 : public GenModel {
 public:
  using GenModel::GenModel;

 protected:
  // The secondary-address query maps a number to a function-group name, and unknown numbers get an
  // empty quoted string. A fractional argument is truncated toward zero.
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    double v = 0;
    if (h == "SYST:REM:ADDR:SEC?") {
      if (!parseNumber(u.args, v)) return false;
      const int n = static_cast<int>(v);
      out.push_back(n == kKt1RfGroupSecondary ? "\"RF_NSig\""
                    : n == 1                  ? "\"GSM_Sig\""
                    : n == 2                  ? "\"WCDMA_Sig\""
                                              : "\"\"");
    } else if (h == "SYST:GTRM:COMP") {
    } else if (h == "OUTP") {
      // The connector name is compared with its case kept, so "rf1" is refused.
      if (u.args != "RF1" && u.args != "RF2" && u.args != "RF3") return false;
      connector_ = u.args;
    } else if (h == "INIT:RFG") {
      setOn(true);
    } else if (h == "ABORT:RFG") {
      setOn(false);
    } else if (h == "SOUR:RFG:LEV") {
      if (!parseNumber(u.args, v)) return false;
      setLevel(v);
    } else if (h == "SOUR:RFG:LEV?") {
      out.push_back(levelText());
    } else if (h == "SOUR:RFG:FREQ") {
      if (!parseNumber(u.args, v)) return false;
      setFreq(v);
    } else if (h == "SOUR:RFG:FREQ?") {
      out.push_back(freqText());
    } else {
      return false;
    }
    return true;
  }

 private:
  std::string connector_ = "RF1";
};

class Kt2 : public GenModel {
 public:
  using GenModel::GenModel;

 protected:
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    double v = 0;
    bool on = false;
    // routing: "ROUT:GPRF:GEN<n>:SCEN:SAL <connector>, TX<n>", "ROUT:GPRF:MEAS:SCEN:SAL <connector>, RX<n>"
    if (h == "ROUT:GPRF:GEN1:SCEN:SAL" || h == "ROUT:GPRF:GEN2:SCEN:SAL") {
      // Index 13 is the generator digit right after "ROUT:GPRF:GEN".
      const char n = h[13];
      static const char* const path1[] = {"RF1C", "RF1O", "RF2C"};
      static const char* const path2[] = {"RF3C", "RF3O", "RF4C"};
      // Generator 1 accepts its connectors only with port TX1, and generator 2 only with TX2.
      return routed(u.args, n == '1' ? path1 : path2, std::string("TX") + n);
    }
    if (h == "ROUT:GPRF:MEAS:SCEN:SAL") {
      static const char* const path1[] = {"RF1C", "RF2C", ""};
      static const char* const path2[] = {"RF3C", "RF4C", ""};
      // The measurement path takes RX1 with RF1C/RF2C or RX2 with RF3C/RF4C. The empty third
      // entries match nothing.
      return routed(u.args, path1, "RX1") || routed(u.args, path2, "RX2");
    }
    if (h == "SOUR:GPRF:GEN:STAT" || h == "SOUR:GPRF:GEN1:STAT" || h == "SOUR:GPRF:GEN2:STAT" ||
        h == "SOUR:GPRF:STAT") {
      if (!onOff(u.args, on)) return false;
      setOn(on);
    } else if (h == "SOUR:GPRF:GEN:LIST") {
      // Any on/off value is accepted and then ignored.
      return onOff(u.args, on);
    } else if (h == "SOUR:GPRF:GEN:BBM") {
      return u.args == "CW";
    } else if (h == "SOUR:GPRF:GEN:RFS:LEV") {
      if (!parseNumber(u.args, v)) return false;
      setLevel(v);
    } else if (h == "SOUR:GPRF:GEN:RFS:LEV?") {
      out.push_back(levelText());
    } else if (h == "SOUR:GPRF:GEN:RFS:FREQ") {
      if (!parseNumber(u.args, v)) return false;
      setFreq(v);
    } else if (h == "SOUR:GPRF:GEN:RFS:FREQ?") {
      out.push_back(freqText());
    } else if (h == "SOUR:GPRF:GEN:RFS:EATT" || h == "CONF:GPRF:MEAS0:RFS:EATT") {
      // The attenuation is checked to be a number but is not stored.
      return parseNumber(u.args, v);
    } else if (h == "CONF:GPRF:MEAS0:POW:FILT:BAND:BWID") {
      if (!parseNumber(u.args, v) || v < 0) return false;
      rbwHz_ = v;
    } else if (h == "CONF:GPRF:MEAS:RFS:FREQ") {
      if (!parseNumber(u.args, v)) return false;
      measHz_ = v;
    } else if (h == "READ:GPRF:MEAS:POW:RMS:CURR?") {
      // The reply is "0," followed by the bench power at measHz_ in rbwHz_.
      out.push_back("0," + fixed(bench_.powerAt(measHz_, rbwHz_), 3));
    } else {
      return false;
    }
    return true;
  }

 private:
  // "<connector>, <port>" with connector one of three (empty entries match nothing).
  bool routed(const std::string& args, const char* const (&conn)[3], const std::string& port) {
    const auto comma = args.find(',');
    if (comma == std::string::npos) return false;
    std::string c = args.substr(0, comma);
    std::string p = args.substr(comma + 1);
    while (!p.empty() && p.front() == ' ') p.erase(0, 1);
    if (p != port) return false;
    for (const char* k : conn)
      if (*k && c == k) {
        connector_ = c;
        return true;
      }
    return false;
  }

  std::string connector_;
  double rbwHz_ = 1e6;
  double measHz_ = 1e9;
};

}  // namespace

// Only "GPIB…" and "TCPIP…" addresses ending in "::INSTR" are rewritten, with the secondary
// inserted before the suffix. Any other address gives "".
std::string kt1GroupAddress(const std::string& tester) {
  // "GPIBb::p::INSTR" -> "GPIBb::p::3::INSTR"; "TCPIP::H::INSTR" -> "TCPIP::H::INST3::INSTR"
  const std::string tail = "::INSTR";
  // The <= test also rejects a bare "::INSTR" that has nothing before it.
  if (tester.size() <= tail.size() || tester.compare(tester.size() - tail.size(), tail.size(), tail) != 0)
    return "";
  const std::string head = tester.substr(0, tester.size() - tail.size());
  char sec[16];
  if (tester.rfind("GPIB", 0) == 0) {
    std::snprintf(sec, sizeof sec, "::%d", kKt1RfGroupSecondary);
    return head + sec + tail;
  }
  if (tester.rfind("TCPIP", 0) == 0) {
    std::snprintf(sec, sizeof sec, "::INST%d", kKt1RfGroupSecondary);
    return head + sec + tail;
  }
  return "";
}

std::unique_ptr<Instrument> makeKt1(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<Kt1>(b, type, r, a);
}

std::unique_ptr<Instrument> makeKt2(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<Kt2>(b, type, r, a);
}

}  // namespace sim
