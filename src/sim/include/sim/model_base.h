// Common ground of the instrument models: splits a command line into program units
// (';' outside quotes), resolves SCPI header paths, answers the session-level
// commands every model shares, and hands the rest to the model's own dialect.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench.h"
#include "sim/instrument.h"

namespace sim {

// One program unit of a command line.
struct Unit {
  std::string raw;   // as received, trimmed
  std::string head;  // header upper-cased, leading ':' removed ("POW", "FREQ?", "L:ON")
  std::string args;  // rest after the first blank, trimmed
  bool query = false;  // head ends with '?'
};

// Locale-independent number I/O for replies and arguments.
// Parses the leading number of text (units such as "dBm", "Hz", "MHz", "H" after it
// are scaled: kHz 1e3, MHz 1e6, GHz 1e9; others ignored). False when no finite number.
bool parseNumber(std::string_view text, double& out);
std::string fixed(double v, int decimals);  // "%.<decimals>f" in the C locale

class ModelBase : public Instrument {
 public:
  ModelBase(Bench& bench, int type, Role role, std::string address);
  int type() const { return type_; }
  Role role() const { return role_; }
  // Commands this model did not understand, in order (for tests).
  std::vector<std::string> unknownCommands() const;

 protected:
  void command(std::string_view cmd) final;
  // One unit of the model's own dialect; returns false when not understood.
  // Query answers go to out (joined with ';' into one reply per command line).
  virtual bool unit(const Unit& u, std::vector<std::string>& out) = 0;
  // *RST: back to power-on settings.
  virtual void onReset() {}
  virtual std::string identity() const;
  // Status byte bits (the base adds 0x10 while a reply waits); thread-safe.
  void setStatusBits(std::uint8_t bits);
  void clearStatus();

  Bench& bench_;
  const int type_;
  const Role role_;
  const std::string address_;

 private:
  bool common(const Unit& u, std::vector<std::string>& out);
  std::vector<std::string> unknown_;
  int lastError_ = 0;
};

// Model makers of each group (model_*.cpp).
std::unique_ptr<Instrument> makeScpiGen(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makePathTwoGen(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeLegacyGen(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeKt1(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeKt2(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeKg28(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeScpiAna(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeCompactRcv(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeLegacyRcv(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeKa60(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeKa61(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeKm64(Bench& b, int type, Role r, const std::string& a);
std::unique_ptr<Instrument> makeMeter(Bench& b, int type, Role r, const std::string& a);

// Device type name as the type table gives it ("KG03", "KT2", "KM64").
std::string typeName(int type);

}  // namespace sim
