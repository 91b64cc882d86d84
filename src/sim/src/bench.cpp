// The shared bench: instruments by address, generator outputs, device under test.
#include "sim/bench.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "sim/models.h"

namespace sim {
namespace {

// Keys are stored and looked up upper-cased, so "gpib0::5::instr" and "GPIB0::5::INSTR" reach the
// same entry.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits at any run of whitespace and keeps no empty words, e.g. "noise  sigma=0.5 " gives
// {"noise", "sigma=0.5"}.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) w.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// key=value arguments of one configure line.
double argValue(const std::vector<std::string>& w, const std::string& key, double def, bool* seen = nullptr) {
  // Starts at 1 to skip the line's keyword; with a key given twice, the first one wins.
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].rfind(key + "=", 0) == 0) {
      const std::string_view v = std::string_view(w[i]).substr(key.size() + 1);
      double d = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
      // The whole value must parse as a finite number in the C locale, so "sigma=1.5dB" or
      // "sigma=inf" throws.
      if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(d))
        throw std::invalid_argument(w[0] + ": '" + key + "' needs a number");
      if (seen) *seen = true;
      return d;
    }
  }
  return def;
}

// Every word after the keyword must have the form key=..., so a bare word such as "off" throws
// unless the caller handled it first.
void onlyKeys(const std::vector<std::string>& w, std::initializer_list<const char*> keys) {
  for (std::size_t i = 1; i < w.size(); ++i) {
    bool ok = false;
    for (const char* k : keys)
      if (w[i].rfind(std::string(k) + "=", 0) == 0) ok = true;
    if (!ok) throw std::invalid_argument(w[0] + ": unexpected '" + w[i] + "'");
  }
}

// Gen2 maps to slot 1 and every other role to slot 0; callers keep Analyzer out of the slots.
int genIndex(Role r) { return r == Role::Gen2 ? 1 : 0; }

}  // namespace

Bench::Bench() = default;
Bench::~Bench() = default;

Instrument& Bench::add(const std::string& address, int type, Role role) {
  if (address.empty()) throw std::invalid_argument("instrument: empty address");
  // Checked before the model is made, so a rejected KM68 leaves the bench unchanged.
  if (type == 68 && upper(address).rfind("ASRL", 0) != 0)
    throw std::invalid_argument("instrument: KM68 has a serial line only (ASRLn::INSTR)");
  std::shared_ptr<Instrument> inst = makeModel(*this, type, role, address);
  if (!inst) throw std::invalid_argument("instrument: no model serves device type " + std::to_string(type));
  inst->keepLog(keepLogs_);
  std::lock_guard<std::mutex> lock(mu_);
  const std::string key = upper(address);
  // Adding an address that is already present replaces its entry.
  inst_[key] = Entry{type, role, inst};
  if (type == 1) {
    const std::string group = kt1GroupAddress(key);
    // KT1 also registers the same instrument under its function-group key, so both keys reach one
    // model.
    if (!group.empty()) inst_[group] = Entry{type, role, inst};
  }
  // Adding a generator clears the output that was published for its role; adding an analyzer
  // leaves both generators alone.
  if (role != Role::Analyzer) gen_[genIndex(role)] = GenState{};
  return *inst;
}

void Bench::keepLogs(bool on) {
  // Stored first, so instruments added later inherit the setting.
  keepLogs_ = on;
  std::vector<std::shared_ptr<Instrument>> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& [key, e] : inst_) all.push_back(e.inst);
  }
  // Pointers are copied under mu_ and keepLog() is called after it is released, so mu_ is never
  // held while an instrument's own lock is taken.
  for (const auto& in : all) in->keepLog(on);  // outside the bench's lock (lock order)
}

// The caller holds mu_.
const Bench::Entry* Bench::entryLocked(const std::string& address) const {
  auto it = inst_.find(upper(address));
  return it == inst_.end() ? nullptr : &it->second;
}

Instrument* Bench::find(const std::string& address) {
  std::lock_guard<std::mutex> lock(mu_);
  const Entry* e = entryLocked(address);
  return e ? e->inst.get() : nullptr;
}

// Shared ownership keeps the instrument alive across a reset() for as long as the caller holds it.
std::shared_ptr<Instrument> Bench::share(const std::string& address) {
  std::lock_guard<std::mutex> lock(mu_);
  const Entry* e = entryLocked(address);
  return e ? e->inst : nullptr;
}

Instrument* Bench::findType(int type) {
  std::lock_guard<std::mutex> lock(mu_);
  // In key order, so with several entries of one type the alphabetically first key wins.
  for (auto& [key, e] : inst_)
    if (e.type == type) return e.inst.get();
  return nullptr;
}

std::vector<std::string> Bench::addresses() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> r;
  for (auto& [key, e] : inst_) r.push_back(key);
  return r;
}

int Bench::typeAt(const std::string& address) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Entry* e = entryLocked(address);
  return e ? e->type : -1;
}

void Bench::configure(std::string_view line) {
  // '#' starts a comment that runs to the end of the line.
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  const auto w = words(line);
  if (w.empty()) return;
  const std::string& what = w[0];
  if (what == "dut") {
    // Parsed before the lock is taken, so a line that throws leaves the current DUT in place.
    const Dut d = Dut::parse(line.substr(line.find("dut") + 3));
    std::lock_guard<std::mutex> lock(mu_);
    dut_ = d;
  } else if (what == "noise") {
    // Handled before onlyKeys, which would reject the bare word.
    if (w.size() == 2 && w[1] == "off") {
      std::lock_guard<std::mutex> lock(mu_);
      sigma_ = 0;
      return;
    }
    onlyKeys(w, {"sigma", "seed"});
    const double sigma = argValue(w, "sigma", 0);
    const double seed = argValue(w, "seed", 1);
    if (sigma < 0) throw std::invalid_argument("noise: sigma must not be negative");
    std::lock_guard<std::mutex> lock(mu_);
    sigma_ = sigma;
    // The seed is truncated, so seed=2.7 seeds with 2; clearing gauss_ too makes the draws after a
    // given seed repeat.
    rng_.seed(static_cast<std::uint64_t>(seed));
    gauss_.reset();
  } else if (what == "floor") {
    onlyKeys(w, {"dbm"});
    bool seen = false;
    const double f = argValue(w, "dbm", 0, &seen);
    if (!seen) throw std::invalid_argument("floor: dbm= missing");
    std::lock_guard<std::mutex> lock(mu_);
    floor_ = f;
  } else if (what == "tolerance") {
    onlyKeys(w, {"hz"});
    bool seen = false;
    const double t = argValue(w, "hz", 0, &seen);
    if (!seen || t < 0) throw std::invalid_argument("tolerance: hz= missing or negative");
    std::lock_guard<std::mutex> lock(mu_);
    tolHz_ = t;
  } else if (what == "latency") {
    onlyKeys(w, {"us"});
    bool seen = false;
    const double us = argValue(w, "us", 0, &seen);
    // The range covers up to 10 s; the cast drops fractions, so us=1.9 stores 1.
    if (!seen || us < 0 || us > 10e6) throw std::invalid_argument("latency: us= missing or out of 0..10000000");
    std::lock_guard<std::mutex> lock(mu_);
    latencyUs_ = static_cast<int>(us);
  } else {
    throw std::invalid_argument("unknown bench line '" + what + "'");
  }
}

void Bench::reset() {
  std::map<std::string, Entry> gone;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The map is swapped out, so the instruments are destroyed when gone leaves scope, after the
    // lock is released.
    gone.swap(inst_);
    gen_[0] = gen_[1] = GenState{};
    tgOn_ = false;
    tgLevel_ = -20;
    dut_ = Dut{};
    sigma_ = 0;
    rng_.seed(1);
    gauss_.reset();
    floor_ = -120;
    tolHz_ = 1000;
    latencyUs_ = 0;
  }
  // instruments are destroyed here, outside the lock
}

Bench::GenState Bench::gen(Role r) const {
  std::lock_guard<std::mutex> lock(mu_);
  // For the analyzer role this reports the tracking generator: on, level and frequency 0.
  return r == Role::Analyzer ? GenState{tgOn_, tgLevel_, 0} : gen_[genIndex(r)];
}

void Bench::setGen(Role r, const GenState& s) {
  if (r == Role::Analyzer) return;
  std::lock_guard<std::mutex> lock(mu_);
  gen_[genIndex(r)] = s;
}

void Bench::setTracking(bool on, double levelDbm) {
  std::lock_guard<std::mutex> lock(mu_);
  tgOn_ = on;
  tgLevel_ = levelDbm;
}

// With sigma 0 no draw is taken, so the generator state does not advance.
double Bench::noiseLocked() const { return sigma_ > 0 ? sigma_ * gauss_(rng_) : 0.0; }

// Level at the analyzer input, noise-free. tuned: only what falls within the
// analyzer's passband around freqHz counts.
double Bench::signalLocked(double freqHz, double rbwHz, bool tuned) const {
  double srcHz, srcDbm;
  // Only a tuned read sees the tracking generator; totalPower() always uses generator 1.
  if (tgOn_ && tuned) {
    srcHz = freqHz;  // the tracking generator follows the analyzer's tuning
    srcDbm = tgLevel_;
  } else {
    const GenState& g = gen_[0];
    if (!g.rfOn) return floor_;
    srcHz = g.freqHz;
    srcDbm = g.levelDbm;
  }
  double outHz = srcHz;
  if (dut_.needsLo()) {
    double loHz;
    // A mixer with no fixed LO needs generator 2 on; without it only the floor is seen.
    if (dut_.fixedLoHz > 0) loHz = dut_.fixedLoHz;
    else if (gen_[1].rfOn) loHz = gen_[1].freqHz;
    else return floor_;
    outHz = dut_.outputFreq(srcHz, loHz);
  }
  // The window is the larger of half the RBW and the tolerance. With RBW 1 MHz and 1000 Hz it is
  // 500 kHz, so a signal at 1.0003 GHz counts when the analyzer is tuned to 1 GHz.
  if (tuned && std::fabs(outHz - freqHz) > std::max(rbwHz / 2, tolHz_)) return floor_;
  // The response is never below the floor, before noise is added.
  return std::max(dut_.response(srcHz, srcDbm), floor_);
}

double Bench::powerAt(double freqHz, double rbwHz) const {
  std::lock_guard<std::mutex> lock(mu_);
  return signalLocked(freqHz, rbwHz, true) + noiseLocked();
}

double Bench::totalPower() const {
  std::lock_guard<std::mutex> lock(mu_);
  return signalLocked(0, 0, false) + noiseLocked();
}

// Computed from the DUT and the floor only: no generators, LO, frequency window or noise.
double Bench::expected(double rfHz, double levelDbm) const {
  std::lock_guard<std::mutex> lock(mu_);
  return std::max(dut_.response(rfHz, levelDbm), floor_);
}

Dut Bench::dut() const {
  std::lock_guard<std::mutex> lock(mu_);
  return dut_;
}

double Bench::floorDbm() const {
  std::lock_guard<std::mutex> lock(mu_);
  return floor_;
}

int Bench::latencyUs() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latencyUs_;
}

Bench& processBench() {
  // Built on the first call and shared by the whole process.
  static Bench bench;
  return bench;
}

}  // namespace sim
