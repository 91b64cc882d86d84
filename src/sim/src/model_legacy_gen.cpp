// Signal generators with the older command set (types 9-14, 26): "LEV:ON" or "L:ON",
// "L <dBm>", "L?" answered "L <dBm>", "RF <Hz>", "RF?" answered "RF <Hz>".
#include "sim/model_gen.h"

namespace sim {
namespace {

class LegacyGen : public GenModel {
 public:
  using GenModel::GenModel;

 protected:
  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const bool levOn = type_ >= 9 && type_ <= 11;  // "LEV:ON"; the others "L:ON"
    double v = 0;
    if (levOn ? (h == "LEV:ON" || h == "LEV:OFF") : (h == "L:ON" || h == "L:OFF")) {
      setOn(h.substr(h.find(':') + 1) == "ON");
    } else if (h == "L") {
      if (!parseNumber(u.args, v)) return false;
      setLevel(v);
    } else if (h == "L?") {
      out.push_back("L " + levelText());
    } else if (h == "RF") {
      if (!parseNumber(u.args, v)) return false;
      setFreq(v);
    } else if (h == "RF?") {
      out.push_back("RF " + fixed(st_.freqHz, 1));
    } else if (type_ == 14 && (h == "IQ:ON" || h == "IQ:OFF")) {
      iq_ = h == "IQ:ON";
    } else {
      return false;
    }
    return true;
  }

 private:
  bool iq_ = false;
};

}  // namespace

std::unique_ptr<Instrument> makeLegacyGen(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<LegacyGen>(b, type, r, a);
}

}  // namespace sim
