// What every generator model shares: output state within the model's limits,
// published to the bench so that the analyzer models see it.
#pragma once

#include <algorithm>
#include <string>

#include "sim/model_base.h"
#include "sim/models.h"

namespace sim {

class GenModel : public ModelBase {
 public:
  GenModel(Bench& b, int type, Role r, std::string a)
      : ModelBase(b, type, r, std::move(a)), lim_(genLimits(type)) {}

  Bench::GenState state() const { return st_; }

 protected:
  void onReset() override {
    st_ = Bench::GenState{};
    publish();
  }
  void setOn(bool on) {
    st_.rfOn = on;
    publish();
  }
  // Clips to the limits, as the instruments do.
  void setLevel(double dBm) {
    st_.levelDbm = std::clamp(dBm, lim_.minDbm, lim_.maxDbm);
    publish();
  }
  void setFreq(double hz) {
    st_.freqHz = std::clamp(hz, lim_.minHz, lim_.maxHz);
    publish();
  }
  void publish() {
    Bench::GenState out = st_;
    out.levelDbm = effectiveLevel();
    bench_.setGen(role_, out);
  }
  // Level actually put out (a user correction may add to the set level).
  virtual double effectiveLevel() const { return st_.levelDbm; }
  // "ON"/"OFF"/"1"/"0"; false when neither.
  static bool onOff(const std::string& arg, bool& on) {
    std::string a = arg;
    for (auto& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (a == "ON" || a == "1") on = true;
    else if (a == "OFF" || a == "0") on = false;
    else return false;
    return true;
  }
  std::string levelText() const { return fixed(st_.levelDbm, 2); }
  std::string freqText() const { return fixed(st_.freqHz, 3); }

  GenLimits lim_;
  Bench::GenState st_;
};

}  // namespace sim
