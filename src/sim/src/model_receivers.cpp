// EMI test receivers. Compact receivers (types 30, 35): the short command set
// ("F:C", "B:R", "SP Z", "MA:PE;MA?"). Legacy receivers (32, 33, 36, 37, 39, 41-43):
// the older command set, with attenuation and IF bandwidth read back as the
// receiver's own values (attenuation in 10 dB steps 0..70, IF bandwidths 200 Hz,
// 9 kHz, 120 kHz, 1 MHz: the smallest not below the request).
#include <algorithm>
#include <cmath>

#include "sim/model_ana.h"

namespace sim {
namespace {

// Tuning, bandwidth and dBuV state live in `AnaModel`, and `MA?` reports `reading()` from there.
// The other settings here are only stored.
class CompactRcv : public AnaModel {
 public:
  using AnaModel::AnaModel;

 protected:
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    double v = 0;
    if (h == "INST") return a == "NET";
    if (h == "DET") return a == "RMS";
    if (h == "UNIT:POW") {
      if (a != "DBM" && a != "DBUV") return false;
      dbuv_ = a == "DBUV";
      return true;
    }
    if (h == "LE:RE") return parseNumber(a, refDbm_);
    if (h == "SP") {
      // "SP Z" selects zero span. The comma expression stores 0 and then yields true.
      if (a == "Z") return spanHz_ = 0, true;
      // A numeric span must be positive, so zero span can only be requested with "Z".
      return parseNumber(a, spanHz_) && spanHz_ > 0;
    }
    if (h == "B:R") return parseNumber(a, rbwHz_) && rbwHz_ > 0;
    if (h == "B:V") return parseNumber(a, vbwHz_) && vbwHz_ > 0;
    if (h == "SW:T") return parseNumber(a, swtS_) && swtS_ > 0;
    if (h == "A") return parseNumber(a, attDb_);
    if (h == "F:C") {
      if (!parseNumber(a, v)) return false;
      tunedHz_ = v;
      return true;
    }
    if (h == "REFE") return a == "E" || a == "I";
    if (h == "MA:PE") return true;
    if (h == "MA?") {
      // The reply is "MA <Hz>,<level>", with one decimal on the frequency and three on the level.
      out.push_back("MA " + fixed(tunedHz_, 1) + "," + fixed(reading(), 3));
      return true;
    }
    return false;
  }

 private:
  // `attDb_` starts at 10 dB.
  double refDbm_ = 0, spanHz_ = 0, vbwHz_ = 0, swtS_ = 0, attDb_ = 10;
};

class LegacyRcv : public AnaModel {
 public:
  // `rbwHz_` starts at 120 kHz, one of the four IF bandwidths, so "B:I?" answers 120000 before any
  // "B:I".
  LegacyRcv(Bench& b, int type, Role r, std::string a) : AnaModel(b, type, r, std::move(a)) {
    rbwHz_ = 120000;
  }

 protected:
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    const bool full = type_ != 39;  // type 39 knows no attenuation, bandwidth or detector
    double v = 0;
    // Only "H OF" is accepted.
    if (h == "H") return a == "OF";
    if (h == "SPE") {
      // The field number is 25 on types 36 and 42 and 20 elsewhere. "<n>,OFF" selects dBuV and
      // "<n>,ON" selects dBm.
      const int n = isIn(type_, {36, 42}) ? 25 : 20;
      const std::string on = std::to_string(n) + ",ON", off = std::to_string(n) + ",OFF";
      if (a != on && a != off) return false;
      dbuv_ = a == off;
      return true;
    }
    if (h == "FR") {
      if (!parseNumber(a, v)) return false;
      tunedHz_ = v;
      return true;
    }
    if (h == "LE?") {
      out.push_back(fixed(reading(), 3));
      return true;
    }
    // Type 39 stops here, so attenuation, bandwidth and detector commands are rejected on it.
    if (!full) return false;
    if (h == "A:A") {
      if (a != "ON" && a != "OFF") return false;
      attAuto_ = a == "ON";
      return true;
    }
    if (h == "A") {
      if (!parseNumber(a, v)) return false;
      // The value is rounded to the nearest 10 dB, then clamped to 0..70. So 23 gives 20, 25 gives
      // 30, 85 gives 70 and -7 gives 0.
      attDb_ = std::clamp(10 * std::floor(v / 10 + 0.5), 0.0, 70.0);
      // An explicit attenuation turns automatic attenuation off.
      attAuto_ = false;
      return true;
    }
    if (h == "A?") {
      // The reply is a whole number, such as "30".
      out.push_back(std::to_string(static_cast<int>(attDb_)));
      return true;
    }
    if (h == "B:I") {
      if (!parseNumber(a, v)) return false;
      // This picks the smallest bandwidth not below the request. 10000 gives 120000, 200 gives
      // 200, and 2e6 matches nothing, so it keeps the 1 MHz preset on the line below.
      static const double kBw[] = {200, 9000, 120000, 1000000};
      rbwHz_ = kBw[3];
      for (double bw : kBw)
        if (bw >= v) {
          rbwHz_ = bw;
          break;
        }
      return true;
    }
    if (h == "B:I?") {
      // The reply is a whole number, such as "9000".
      out.push_back(std::to_string(static_cast<long>(rbwHz_)));
      return true;
    }
    if (h == "DET") {
      const bool longPeak = isIn(type_, {33, 41, 43});
      // A and Q are accepted everywhere. Peak is spelled "PEAK" on types 33, 41 and 43 and "P" on
      // the rest.
      if (a == "A" || a == "Q" || a == (longPeak ? "PEAK" : "P")) {
        det_ = a;
        return true;
      }
      return false;
    }
    return false;
  }

 private:
  double attDb_ = 10;
  bool attAuto_ = true;
  std::string det_ = "A";
};

}  // namespace

std::unique_ptr<Instrument> makeCompactRcv(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<CompactRcv>(b, type, r, a);
}

std::unique_ptr<Instrument> makeLegacyRcv(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<LegacyRcv>(b, type, r, a);
}

}  // namespace sim
