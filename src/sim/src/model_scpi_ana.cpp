// SCPI spectrum analyzers and receivers (types 31, 34, 38, 40, 44-58): zero span,
// marker at a position, RMS summary, sweep time, display update, tracking
// generator, adjacent-channel power.
#include <algorithm>
#include <cmath>

#include "sim/model_ana.h"

namespace sim {
namespace {

class ScpiAna : public AnaModel {
 public:
  using AnaModel::AnaModel;

 protected:
  // These types set the tracking generator level with "SOUR:POW". Type 46 has a tracking generator
  // but sets it through "SOUR:TG:ATT".
  bool hasTgLevel() const { return isIn(type_, {31, 38, 44, 50, 51, 52, 53, 56}); }
  bool hasTg() const { return hasTgLevel() || type_ == 46; }
  // The adjacent-channel set-up (detector function, power selection) and result query.
  bool hasAcpSetup() const { return isIn(type_, {44, 47, 49, 50, 51, 52, 53, 55, 56, 57}); }
  // `type_ >= 46` covers all of 46-58, and the list adds the lower types with ACP results.
  bool hasAcpResult() const { return type_ >= 46 || isIn(type_, {34, 38, 40, 44}); }

  // Only an instrument in the analyzer role drives the bench's tracking generator. It is on when
  // the type has one and the mode is not "SAN". It is called after every mode or level change, so
  // the bench always sees the current state.
  void publishTg() {
    if (role_ == Role::Analyzer) bench_.setTracking(hasTg() && mode_ != "SAN", tgDbm_);
  }

  bool unit(const Unit& u, std::vector<std::string>& out) override {
    const std::string& h = u.head;
    const std::string& a = u.args;
    double v = 0;
    if (h == "INST") {
      // The spectrum mode is selected on the types that have others (31, 34, 38, 40,
      // 45, 54, 58); the tracking generator's mode is "NAN" on 46, "NET" elsewhere.
      if ((a == "SAN" && isIn(type_, {31, 34, 38, 40, 45, 54, 58})) || (a == "NAN" && type_ == 46) ||
          (a == "NET" && type_ != 46)) {
        mode_ = a;
        publishTg();
        return true;
      }
      return false;
    }
    // SAMP is accepted only on types 40, 44 and 50.
    if (h == "DET") return a == "RMS" || (a == "SAMP" && isIn(type_, {40, 44, 50}));
    if (h == "SENS:DET1:FUNC") return a == "RMS" && hasAcpSetup();
    if (h == "UNIT:POW") {
      if (a != "DBM" && a != "DBUV") return false;
      dbuv_ = a == "DBUV";
      return true;
    }
    // Type 58 uses the header without "WIND1".
    if (h == (type_ == 58 ? "DISP:TRAC:Y:RLEV" : "DISP:WIND1:TRAC:Y:RLEV")) return parseNumber(a, refDbm_);
    // Zero is allowed here and means zero span.
    if (h == "FREQ:SPAN") return parseNumber(a, spanHz_) && spanHz_ >= 0;
    if (h == "FREQ:CENT") {
      if (!parseNumber(a, v)) return false;
      tunedHz_ = v;
      return true;
    }
    if (h == "BAND:RES:AUTO" || h == "BAND:VID:AUTO" || h == "SWE:TIME:AUTO" || h == "INP:ATT:AUTO") {
      if (a != "ON") return false;
      // Character 5 separates BAND:RES:AUTO ('R') from BAND:VID:AUTO ('V'). S means sweep time,
      // and the remaining case is INP:ATT:AUTO. A zero bandwidth or sweep time stands for
      // automatic.
      if (h[0] == 'B' && h[5] == 'R') rbwHz_ = 0;
      else if (h[0] == 'B') vbwHz_ = 0;
      else if (h[0] == 'S') swtS_ = 0;
      else attAuto_ = true;
      return true;
    }
    if (h == "BAND:RES") return parseNumber(a, rbwHz_) && rbwHz_ > 0;
    if (h == "BAND:VID") return parseNumber(a, vbwHz_) && vbwHz_ > 0;
    if (h == "SWE:TIME") return parseNumber(a, swtS_) && swtS_ > 0;
    if (h == "SWE:TIME?") {
      // With automatic sweep time the reply is `kAutoSweepS` with six decimals, which is
      // "0.010000".
      out.push_back(fixed(swtS_ > 0 ? swtS_ : kAutoSweepS, 6));
      return true;
    }
    if (h == "INP:ATT") {
      if (!parseNumber(a, v)) return false;
      // The attenuation is stored as given, without stepping.
      attDb_ = v;
      attAuto_ = false;
      return true;
    }
    if (h == "INP:GAIN:STAT" && isIn(type_, {40, 44, 50})) return a == "ON" || a == "OFF";
    if (h == "INIT:CONT") {
      if (a != "ON" && a != "OFF") return false;
      continuous_ = a == "ON";
      return true;
    }
    if (h == "INIT") {
      // INIT only counts sweeps.
      ++sweeps_;
      return true;
    }
    // On type 58 the header falls through the remaining checks and is rejected.
    if (h == "SYST:DISP:UPD" && type_ != 58) {
      if (a != "ON" && a != "OFF") return false;
      displayUpdate_ = a == "ON";
      return true;
    }
    if (h == "ROSC:SOUR" && !isIn(type_, {48, 58})) return a == "EXT" || a == "INT";
    // markers: in zero span every position shows the level at the centre frequency
    if (h == "CALC:MARK:X") return parseNumber(a, markerX_);
    // Accepted with no effect. In zero span the marker reading does not depend on position.
    if (h == "CALC:MARK:MAX") return true;
    if (h == "CALC:MARK:Y?" || h == "CALC:MARK:FUNC:SUMM:RMS:RES?") {
      // Both queries give the same `reading()`, whatever `markerX_` holds.
      out.push_back(fixed(reading(), 3));
      return true;
    }
    // tracking generator
    if (h == "SOUR:POW" && hasTgLevel()) {
      if (!parseNumber(a, v)) return false;
      // The level is clamped to -60..10 dBm, so 15 becomes 10. The bench is updated at once.
      tgDbm_ = std::clamp(v, -60.0, 10.0);
      publishTg();
      return true;
    }
    if (h == "SOUR:POW?" && hasTgLevel()) {
      out.push_back(fixed(tgDbm_, 2));
      return true;
    }
    if (h == "SOUR:TG:ATT" && type_ == 46) {
      if (!parseNumber(a, v)) return false;
      // On type 46, an attenuation of 0..60 dB gives the level as its negative: 20 gives -20 dBm
      // and 75 gives -60 dBm.
      tgDbm_ = -std::clamp(v, 0.0, 60.0);
      publishTg();
      return true;
    }
    // adjacent-channel power
    if (h == "POW:ACH:BWID" || h == "POW:ACH:BWID:ACH") return parseNumber(a, acpBwHz_) && acpBwHz_ > 0;
    if (h == "POW:ACH:SPAC:CHAN") return parseNumber(a, acpSpacingHz_) && acpSpacingHz_ > 0;
    if (h == "POW:ACH:MODE") {
      if (a != "REL" && a != "ABS") return false;
      acpRel_ = a == "REL";
      return true;
    }
    if (h == "CALC1:MARK1:FUNC:POW:SEL") return a == "ACP" && hasAcpSetup();
    // The value is parsed only to check that it is a number.
    if (h == "SENS1:POW:ACH:ACP") return parseNumber(a, v) && hasAcpSetup();
    if (h == "CALC1:MARK1:FUNC:POW:RES:PHZ") return (a == "ON" || a == "OFF") && hasAcpSetup();
    if (h == "CALC1:MARK1:FUNC:POW:RES?") {
      // The query's argument must be "ACP".
      if (a != "ACP" || !hasAcpResult()) return false;
      // The main channel and both neighbours at ± `acpSpacingHz_` are measured in the same
      // bandwidth.
      const double ch = bench_.powerAt(tunedHz_, acpBwHz_);
      double lo = bench_.powerAt(tunedHz_ - acpSpacingHz_, acpBwHz_);
      double up = bench_.powerAt(tunedHz_ + acpSpacingHz_, acpBwHz_);
      // In relative mode the neighbours are given against the channel. A channel at -10 dBm with a
      // lower neighbour at -50 dBm reports -40.
      if (acpRel_) lo -= ch, up -= ch;
      // The reply is "<channel>,<lower>,<upper>", each with three decimals.
      out.push_back(fixed(ch, 3) + "," + fixed(lo, 3) + "," + fixed(up, 3));
      return true;
    }
    return false;
  }

  // Going back to "SAN" and publishing first turns the bench's tracking generator off. The
  // tracking generator level, attenuation, reference level, ACP settings, tuned frequency and
  // sweep count keep their values.
  void onReset() override {
    mode_ = "SAN";
    publishTg();
    rbwHz_ = vbwHz_ = swtS_ = 0;
    spanHz_ = 1e9;
    continuous_ = true;
    displayUpdate_ = true;
    dbuv_ = false;
  }

 private:
  // The sweep time reported while sweep time is automatic.
  static constexpr double kAutoSweepS = 0.01;
  // Starting in "SAN" keeps the tracking generator off until another mode is selected.
  std::string mode_ = "SAN";
  double spanHz_ = 1e9, vbwHz_ = 0, swtS_ = 0, refDbm_ = 0, attDb_ = 10, markerX_ = 0;
  double tgDbm_ = -20;
  // The defaults are a 3.84 MHz channel bandwidth at 5 MHz spacing.
  double acpBwHz_ = 3.84e6, acpSpacingHz_ = 5e6;
  bool acpRel_ = true, attAuto_ = true, continuous_ = true, displayUpdate_ = true;
  // Counts INIT commands and is never reset here.
  long sweeps_ = 0;
};

}  // namespace

std::unique_ptr<Instrument> makeScpiAna(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<ScpiAna>(b, type, r, a);
}

}  // namespace sim
