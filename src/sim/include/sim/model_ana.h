// What the analyzer models share: the frequency they are tuned to, their
// resolution bandwidth and the level they read from the bench.
#pragma once

#include <string>

#include "sim/model_base.h"

namespace sim {

class AnaModel : public ModelBase {
 public:
  using ModelBase::ModelBase;
  double tunedHz() const { return tunedHz_; }

 protected:
  // Level at the tuned frequency in dBm (dBuV when the unit says so).
  double reading() const {
    const double dbm = bench_.powerAt(tunedHz_, rbwHz());
    return dbuv_ ? dbm + 107.0 : dbm;
  }
  virtual double rbwHz() const { return rbwHz_ > 0 ? rbwHz_ : autoRbwHz_; }
  static bool isIn(int t, std::initializer_list<int> set) {
    for (int v : set)
      if (v == t) return true;
    return false;
  }

  double tunedHz_ = 1e9;
  double rbwHz_ = 0;          // 0: automatic
  double autoRbwHz_ = 1e6;
  bool dbuv_ = false;
};

}  // namespace sim
