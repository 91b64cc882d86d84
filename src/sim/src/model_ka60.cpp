// KA60 (type 60): a spectrum analyzer with a command set of its own. A single sweep
// ("SI") sets bit 7 of the status byte when it completes; "*CLS" clears it. "MFL?"
// answers "<marker frequency>,<marker level>".
#include "sim/model_ana.h"

namespace sim {
namespace {

class Ka60 : public AnaModel {
 public:
  using AnaModel::AnaModel;

 protected:
  // Setters return the parse result, so a malformed value makes the unit unknown and sets the
  // error. RB, VB and SW require a positive value and SP a non-negative one. BA, VA and AS store
  // zero, for which "SW?" reports 0.01 s. Arguments are compared with their case kept, so "AUNITS
  // dbm" is refused.
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    double v = 0;
    if (h == "SN") {
      continuous_ = true;
    } else if (h == "SI") {
      continuous_ = false;
      setStatusBits(0x80);  // the sweep is complete at once
    } else if (h == "RL") {
      return parseNumber(a, refDbm_);
    } else if (h == "AA") {
      attAuto_ = true;
    } else if (h == "AT") {
      attAuto_ = false;
      return parseNumber(a, attDb_);
    } else if (h == "BA") {
      rbwHz_ = 0;
    } else if (h == "RB") {
      return parseNumber(a, rbwHz_) && rbwHz_ > 0;
    } else if (h == "VA") {
      vbwHz_ = 0;
    } else if (h == "VB") {
      return parseNumber(a, vbwHz_) && vbwHz_ > 0;
    } else if (h == "AS") {
      swtS_ = 0;
    } else if (h == "SW") {
      return parseNumber(a, swtS_) && swtS_ > 0;
    } else if (h == "SW?") {
      out.push_back(fixed(swtS_ > 0 ? swtS_ : 0.01, 6));
    } else if (h == "CF") {
      if (!parseNumber(a, v)) return false;
      // tunedHz_ is written only after the number parses.
      tunedHz_ = v;
    } else if (h == "SP") {
      return parseNumber(a, spanHz_) && spanHz_ >= 0;
    } else if (h == "RFE" || h == "RFI") {
      extRef_ = h == "RFE";
    } else if (h == "AUNITS") {
      if (a != "DBM" && a != "DBUV") return false;
      dbuv_ = a == "DBUV";
    } else if (h == "INST") {
      return a == "NET";
    } else if (h == "OPR8") {
    } else if (h == "MLN") {
      return a == "ON" || a == "OFF";
    } else if (h == "PS") {
    } else if (h == "MFL?") {
      // The marker frequency is the tuned frequency with one decimal, and the level comes from
      // reading() with three decimals.
      out.push_back(fixed(tunedHz_, 1) + "," + fixed(reading(), 3));
    } else {
      return false;
    }
    return true;
  }

  // Clears every status bit, including the sweep-complete bit. Reference level, attenuation, span
  // and tuning keep their values.
  void onReset() override {
    clearStatus();
    continuous_ = true;
    rbwHz_ = vbwHz_ = swtS_ = 0;
    dbuv_ = false;
  }

 private:
  bool continuous_ = true, attAuto_ = true, extRef_ = false;
  double refDbm_ = 0, attDb_ = 10, vbwHz_ = 0, swtS_ = 0, spanHz_ = 0;
};

}  // namespace

std::unique_ptr<Instrument> makeKa60(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<Ka60>(b, type, r, a);
}

}  // namespace sim
