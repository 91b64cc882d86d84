// The three USB families, driven through the fake driver libraries: KM64 power
// sensor (watts), KA61/KA62 analyzers (sweep data as RMS voltages across 50 ohm),
// KG28 generator. Every call goes to the command log (when kept) as "<call> <args>".
#include <cmath>
#include <string>

#include "sim/model_ana.h"
#include "sim/model_gen.h"
#include "sim/models.h"

namespace sim {
namespace {

// Formats call arguments for the log with six decimals.
std::string num(double v) { return fixed(v, 6); }

// Every API call takes `mu_`, then logs, then acts, so `logLocked` always runs with the lock held.
// Text commands are all rejected, so only the API drives this sensor.
class Km64 : public ModelBase, public Km64Api {
 public:
  using ModelBase::ModelBase;

  std::int32_t init(bool reset) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked(std::string("init ") + (reset ? "1" : "0"));
    // A reset restores resolution 3, turns auto range off and clears the zero. The correction
    // frequency is kept.
    if (reset) res_ = 3, autoRange_ = false, zeroed_ = false;
    return kUsbOk;
  }
  // Fixed revision strings returned without taking the lock.
  std::string driverRevision() const override { return "1.4.0"; }
  std::string instrumentRevision() const override { return "sim 1.0"; }
  std::int32_t zero() override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("zero");
    // A refused zero returns `kUsbErrZero` and leaves `zeroed_` as it was.
    if (bench_.totalPower() > kZeroRefusedAboveDbm) return kUsbErrZero;
    zeroed_ = true;
    return kUsbOk;
  }
  std::int32_t configureAvgAuto(int channel, int resolution) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("configureAvgAuto " + std::to_string(channel) + "," + std::to_string(resolution));
    // Only channel 1 is accepted, with resolution 1 to 4.
    if (channel != 1 || resolution < 1 || resolution > 4) return kUsbErrParam;
    res_ = resolution;
    return kUsbOk;
  }
  std::int32_t setAutoRange(int channel, bool on) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("setAutoRange " + std::to_string(channel) + "," + (on ? "1" : "0"));
    if (channel != 1) return kUsbErrParam;
    autoRange_ = on;
    return kUsbOk;
  }
  std::int32_t setInitContinuous(int channel, bool on) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("setInitContinuous " + std::to_string(channel) + "," + (on ? "1" : "0"));
    return channel == 1 ? kUsbOk : kUsbErrParam;
  }
  std::int32_t setCorrectionFrequency(int channel, double hz) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("setCorrectionFrequency " + std::to_string(channel) + "," + num(hz));
    // Written as `!(hz > 0)`, this also rejects NaN as well as zero and negative values.
    if (channel != 1 || !(hz > 0)) return kUsbErrParam;
    corrHz_ = hz;
    return kUsbOk;
  }
  std::int32_t readMeasurement(int channel, std::uint32_t timeoutMs, double& watts) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("readMeasurement " + std::to_string(channel) + "," + std::to_string(timeoutMs));
    if (channel != 1) return kUsbErrParam;
    // Converts dBm to watts: 10^(dBm/10) mW, divided by 1000. So 0 dBm gives 1e-3 W and -30 dBm
    // gives 1e-6 W. The timeout is only logged.
    watts = std::pow(10.0, bench_.totalPower() / 10) / 1000;
    return kUsbOk;
  }
  std::int32_t abort(int channel) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("abort " + std::to_string(channel));
    return channel == 1 ? kUsbOk : kUsbErrParam;
  }
  bool zeroed() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return zeroed_;
  }

 protected:
  // Text commands are all rejected, so only the API drives this analyzer.
  bool unit(const Unit&, std::vector<std::string>&) override { return false; }

 private:
  int res_ = 3;
  bool autoRange_ = false, zeroed_ = false;
  double corrHz_ = 1e9;
};

class Ka61 : public AnaModel, public Ka61Api {
 public:
  // Sets the inherited `autoRbwHz_` to 100 kHz, the value at index 0 of `rbwForIndex`.
  Ka61(Bench& b, int type, Role r, std::string a) : AnaModel(b, type, r, std::move(a)) {
    autoRbwHz_ = 100e3;
  }

  std::int32_t init(bool reset) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked(std::string("init ") + (reset ? "1" : "0"));
    // A reset clears the bandwidth to 0, sets continuous sweep and automatic sweep time. Span,
    // centre and reference level are kept.
    if (reset) rbwHz_ = 0, single_ = false, swtS_ = 0;
    return kUsbOk;
  }
  std::int32_t confSweep(int single, int reserved) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("confSweep " + std::to_string(single) + "," + std::to_string(reserved));
    // `single` must be 0 or 1. `reserved` is only logged.
    if (single != 0 && single != 1) return kUsbErrParam;
    single_ = single == 1;
    return kUsbOk;
  }
  std::int32_t confSweepPoints(int points) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("confSweepPoints " + std::to_string(points));
    // Only `kPoints` is accepted, and nothing is stored.
    return points == kPoints ? kUsbOk : kUsbErrParam;
  }
  std::int32_t configureBandwidth(int rbwIndex, int vbwIndex) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("configureBandwidth " + std::to_string(rbwIndex) + "," + std::to_string(vbwIndex));
    // RBW indices run 0..16, matching `rbwForIndex`, and VBW indices 0..22. VBW is only validated.
    if (rbwIndex < 0 || rbwIndex > 16 || vbwIndex < 0 || vbwIndex > 22) return kUsbErrParam;
    // Index 0 stores 0 instead of the table's 100 kHz at that index.
    rbwHz_ = rbwIndex == 0 ? 0 : rbwForIndex(rbwIndex);
    return kUsbOk;
  }
  std::int32_t confSpanCenter(int mode, double spanHz, double centerHz) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("confSpanCenter " + std::to_string(mode) + "," + num(spanHz) + "," + num(centerHz));
    // Each call sets one value: mode 1 sets the span and mode 2 the centre. The other argument is
    // ignored, and a negative value or any other mode is an error.
    if (mode == 1 && spanHz >= 0) spanHz_ = spanHz;
    else if (mode == 2 && centerHz >= 0) tunedHz_ = centerHz;
    else return kUsbErrParam;
    return kUsbOk;
  }
  // Every point gets the same value: the power at the centre in the current RBW, as RMS volts
  // across 50 ohm. For example, 0 dBm gives sqrt(1e-3 × 50) ≈ 0.2236 V. The caller's buffer must
  // hold `kPoints` values.
  std::int32_t readCompleteSweepData(double* values, std::int32_t& count) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("readCompleteSweepData");
    // A null buffer is rejected before anything is written, and `count` is left untouched.
    if (!values) return kUsbErrParam;
    for (int i = 0; i < kPoints; ++i) {
      const double mw = std::pow(10.0, bench_.powerAt(tunedHz_, rbwHz()) / 10);
      values[i] = std::sqrt(mw / 1000 * 50);
    }
    count = kPoints;
    return kUsbOk;
  }
  std::int32_t confRefLevel(double dBm) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("confRefLevel " + num(dBm));
    // Reference levels from -130 to 30 dBm are accepted.
    if (dBm < -130 || dBm > 30) return kUsbErrParam;
    refDbm_ = dBm;
    return kUsbOk;
  }
  std::int32_t confReferenceOsc(bool external) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked(std::string("confReferenceOsc ") + (external ? "1" : "0"));
    extRef_ = external;
    return kUsbOk;
  }
  std::int32_t confSweepTime(double seconds) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("confSweepTime " + num(seconds));
    // Sweep times from 0 to 100 s are accepted, and 0 means automatic.
    if (seconds < 0 || seconds > 100) return kUsbErrParam;
    swtS_ = seconds;
    return kUsbOk;
  }
  std::int32_t getSweepTime(double& seconds) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("getSweepTime");
    // While sweep time is automatic, 0.01 s is reported.
    seconds = swtS_ > 0 ? swtS_ : 0.01;
    return kUsbOk;
  }
  std::int32_t sendTrigger() override {
    std::lock_guard<std::mutex> lock(mu_);
    // The trigger is only logged.
    logLocked("sendTrigger");
    return kUsbOk;
  }

 protected:
  bool unit(const Unit&, std::vector<std::string>&) override { return false; }

 private:
  bool single_ = false, extRef_ = false;
  double spanHz_ = 0, refDbm_ = 0, swtS_ = 0;
};

class Kg28 : public GenModel, public Kg28Api {
 public:
  using GenModel::GenModel;

  std::int32_t init(bool reset) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked(std::string("init ") + (reset ? "1" : "0"));
    // `init(true)` runs the generator's reset while holding the lock.
    if (reset) onReset();
    return kUsbOk;
  }
  std::int32_t setRfOutputState(bool on) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked(std::string("setRFOutputState ") + (on ? "1" : "0"));
    setOn(on);
    return kUsbOk;
  }
  std::int32_t setRfLevel(double dBm) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("setRFLevel " + num(dBm));
    setLevel(dBm);
    return kUsbOk;
  }
  std::int32_t getRfLevel(double& dBm) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("getRFLevel");
    // Returns the set level, not any corrected one.
    dBm = st_.levelDbm;
    return kUsbOk;
  }
  std::int32_t setCwFreq(double hz) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("setCWFreq " + num(hz));
    setFreq(hz);
    return kUsbOk;
  }
  std::int32_t getCwFreq(double& hz) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked("getCWFreq");
    hz = st_.freqHz;
    return kUsbOk;
  }
  std::int32_t configureRefOsc(int source, int external, int mode) override {
    std::lock_guard<std::mutex> lock(mu_);
    // The log text is spelled as shown here. `source` and `mode` are only logged.
    logLocked("configureRefOscilator " + std::to_string(source) + "," + std::to_string(external) + "," +
                   std::to_string(mode));
    // `external` must be 0 or 1.
    if (external != 0 && external != 1) return kUsbErrParam;
    extRef_ = external == 1;
    return kUsbOk;
  }
  std::int32_t setVectorState(bool on) override {
    std::lock_guard<std::mutex> lock(mu_);
    logLocked(std::string("setVectorState ") + (on ? "1" : "0"));
    vector_ = on;
    return kUsbOk;
  }

 protected:
  // Text commands are all rejected, so only the API drives this generator.
  bool unit(const Unit&, std::vector<std::string>&) override { return false; }

 private:
  bool extRef_ = false, vector_ = false;
};

}  // namespace

// Indices 0 and 12 both give 100 kHz, index 4 gives 1 kHz, and any index outside 0..16 gives 0.
double Ka61Api::rbwForIndex(int index) {
  static const double kHz[] = {100e3, 200, 300, 500, 1e3, 2e3, 3e3, 5e3, 10e3,
                               20e3, 30e3, 50e3, 100e3, 200e3, 300e3, 500e3, 1e6};
  return index >= 0 && index <= 16 ? kHz[index] : 0;
}

std::unique_ptr<Instrument> makeKa61(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<Ka61>(b, type, r, a);
}
std::unique_ptr<Instrument> makeKm64(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<Km64>(b, type, r, a);
}
std::unique_ptr<Instrument> makeKg28(Bench& b, int type, Role r, const std::string& a) {
  return std::make_unique<Kg28>(b, type, r, a);
}

// `dynamic_cast` returns `nullptr` when the instrument is not of that family, or when `inst` is
// null, so callers can test the result before using it.
Km64Api* asKm64(Instrument* inst) { return dynamic_cast<Km64Api*>(inst); }
Ka61Api* asKa61(Instrument* inst) { return dynamic_cast<Ka61Api*>(inst); }
Kg28Api* asKg28(Instrument* inst) { return dynamic_cast<Kg28Api*>(inst); }

}  // namespace sim
