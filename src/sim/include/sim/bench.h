// The simulated bench: every simulated instrument of the process, what the
// generators put out now, the device under test, noise and per-command latency.
// Thread-safe: the servers drive instruments from their own threads. Lock order is
// instrument -> bench; the bench never calls into an instrument while locked.
//
// configure() lines (frequencies in MHz, levels in dBm, losses and gains in dB):
//   dut through
//   dut attenuator att=10
//   dut bandpass f0=1000 bw=100 il=2 order=3
//   dut amplifier gain=20 p1db=10
//   dut mixer loss=7 k=1 sideband=lsb|usb
//   noise sigma=0.05 seed=1           (Gaussian, dB, added to every analyzer reading)
//   noise off
//   floor dbm=-120                    (reading when no signal reaches the analyzer)
//   tolerance hz=1000                 (mixer/tuning: how far off the analyzer may be
//                                      tuned and still see the signal, beside its RBW)
//   latency us=0                      (sleep before every command is handled)
// A malformed line throws std::invalid_argument with the reason.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sim/dut.h"
#include "sim/instrument.h"

namespace sim {

enum class Role { Gen1, Gen2, Analyzer };

class Bench {
 public:
  Bench();
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Creates the model of device type `type` at `address` (canonical key) in `role`.
  // A second add at the same address replaces the first. Throws std::invalid_argument
  // for a type no model serves (0, 29, 70, out of range) and for a KM68 (type 68,
  // serial line only) at an address that is not "ASRL...".
  Instrument& add(const std::string& address, int type, Role role);
  Instrument* find(const std::string& address);  // null when none (case-insensitive)
  // The same, keeping the instrument alive while the caller holds it (transports
  // that may outlive a reset()).
  std::shared_ptr<Instrument> share(const std::string& address);
  // First instrument of device type `type` (USB bridge: the driver's resource name
  // need not match the bench key); null when none.
  Instrument* findType(int type);
  std::vector<std::string> addresses() const;
  int typeAt(const std::string& address) const;  // -1 when none

  // Every instrument of the bench, those there now and those added later, keeps
  // its command log (on) or none (off, the default). Tests that read a log turn it
  // on; reset() leaves the choice as it is.
  void keepLogs(bool on);

  void configure(std::string_view line);
  void reset();  // removes all instruments, DUT back to through, no noise, no latency

  // What the generators put out now (written by the generator models).
  struct GenState {
    bool rfOn = false;
    double levelDbm = -30;
    double freqHz = 1e9;
  };
  GenState gen(Role r) const;
  void setGen(Role r, const GenState& s);
  // The analyzer's own tracking generator as the source (follows the analyzer's tuning).
  void setTracking(bool on, double levelDbm);

  // Power the analyzer sees when tuned to freqHz with resolution bandwidth rbwHz
  // (0: only the tolerance): DUT applied, noise added; the floor when nothing arrives.
  double powerAt(double freqHz, double rbwHz = 0) const;
  // Power a broadband meter sees (no tuning): the DUT output, or the floor.
  double totalPower() const;
  // The exact model response without noise: the DUT's output level for an input of
  // levelDbm at rfHz (mixer: IF level with the LO on).
  double expected(double rfHz, double levelDbm) const;

  Dut dut() const;
  double floorDbm() const;
  int latencyUs() const;

 private:
  double signalLocked(double freqHz, double rbwHz, bool tuned) const;
  double noiseLocked() const;

  mutable std::mutex mu_;
  struct Entry {
    int type;
    Role role;
    std::shared_ptr<Instrument> inst;
  };
  const Entry* entryLocked(const std::string& address) const;
  std::map<std::string, Entry> inst_;
  GenState gen_[2];
  bool tgOn_ = false;
  double tgLevel_ = -20;
  Dut dut_;
  double sigma_ = 0;
  mutable std::mt19937_64 rng_{1};
  mutable std::normal_distribution<double> gauss_{0.0, 1.0};
  double floor_ = -120;
  double tolHz_ = 1000;
  int latencyUs_ = 0;
  std::atomic<bool> keepLogs_{false};
};

// The process-wide bench (in-process backend, fake driver libraries, tqsimd).
Bench& processBench();

}  // namespace sim
