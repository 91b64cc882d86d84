// Responses of the simulated devices under test.
#include "sim/dut.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

// Strips a leading '+', which from_chars does not accept. It fails unless the whole view is
// consumed and the value is finite, so "3dB", "" and "inf" all return false.
bool toNumber(std::string_view s, double& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}

// Splits on runs of spaces and tabs only, so leading, trailing or repeated blanks never yield
// empty words. The views point into s and live only as long as the caller's text.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// Every parse error surfaces as std::invalid_argument with a "dut: " prefix, so callers catch a
// single type.
[[noreturn]] void bad(const std::string& why) { throw std::invalid_argument("dut: " + why); }

}  // namespace

// Shapes the loss like a Butterworth response. x is the offset from f0 in half-bandwidths, so the
// loss is exactly ilDb at f0 and ilDb + 10log10(2) ≈ ilDb + 3.01 dB at either band edge (x = ±1),
// whatever the order. Example: order 2, one full bandwidth off centre gives x = 2, x² = 4, 4² =
// 16, so the loss is ilDb + 10log10(17) ≈ ilDb + 12.3 dB.
double bandpassLossDb(double fHz, double f0Hz, double bwHz, double ilDb, int order) {
  const double x = (fHz - f0Hz) / (bwHz / 2);
  return ilDb + 10 * std::log10(1 + std::pow(x * x, order));
}

// Soft compression: the output is the linear output minus 10log10(1 + 10^((lin - psat)/10)). Well
// below psat this is about lin, and far above it the output tends to psat. Example: gain 20 and
// p1db 10 with input -9 give lin = 11 and lin - psat = kD, so the subtracted term is exactly 1 dB
// and the output is 10 dBm.
double amplifierOutDbm(double inDbm, double gainDb, double p1dbDbm) {
  // 1 dB of compression where 10log10(1 + 10^(d/10)) = 1, i.e. d = 10log10(10^0.1 - 1).
  static const double kD = 10 * std::log10(std::pow(10.0, 0.1) - 1);  // -5.8682 dB
  // kD is negative, so psat sits about 6.87 dB above p1db. That offset puts the 1 dB compression
  // point at an output of exactly p1dbDbm.
  const double psat = p1dbDbm + 1 - kD;
  const double lin = inDbm + gainDb;
  return lin - 10 * std::log10(1 + std::pow(10.0, (lin - psat) / 10));
}

// The return after the switch covers an enum value outside the listed cases, which then passes the
// level unchanged.
double Dut::response(double rfHz, double levelDbm) const {
  switch (kind) {
    case Kind::Through: return levelDbm;
    case Kind::Attenuator: return levelDbm - attDb;
    case Kind::Bandpass: return levelDbm - bandpassLossDb(rfHz, f0Hz, bwHz, ilDb, order);
    case Kind::Amplifier: return amplifierOutDbm(levelDbm, gainDb, p1dbDbm);
    case Kind::Mixer: return levelDbm - lossDb;
  }
  return levelDbm;
}

double Dut::outputFreq(double rfHz, double loHz) const {
  if (kind != Kind::Mixer) return rfHz;
  // usb gives k·rf + lo. lsb takes the absolute difference, so the result stays non-negative
  // whichever side of lo the signal lies. Example: k = 1, rf 1 GHz, lo 1.2 GHz, lsb gives 200 MHz.
  return lsb ? std::fabs(k * rfHz - loHz) : k * rfHz + loHz;
}

// The first word names the kind and every later word must be key=value. Keys that are not given
// keep Dut's defaults. f0, bw and lo are read in MHz and stored in Hz.
Dut Dut::parse(std::string_view args) {
  const auto w = words(args);
  if (w.empty()) bad("kind missing (through, attenuator, bandpass, amplifier, mixer)");
  Dut d;
  if (w[0] == "through") d.kind = Kind::Through;
  else if (w[0] == "attenuator") d.kind = Kind::Attenuator;
  else if (w[0] == "bandpass") d.kind = Kind::Bandpass;
  else if (w[0] == "amplifier") d.kind = Kind::Amplifier;
  else if (w[0] == "mixer") d.kind = Kind::Mixer;
  else bad("unknown kind '" + std::string(w[0]) + "'");
  // num and den are combined only after all words are read, so "num=3 den=2" works in either
  // order. A "k=" word resets den to 1: a den given before it is dropped, while one given after it
  // still divides.
  double num = 1, den = 1;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const auto eq = w[i].find('=');
    if (eq == std::string_view::npos) bad("expected key=value, got '" + std::string(w[i]) + "'");
    const std::string key(w[i].substr(0, eq));
    const std::string_view val = w[i].substr(eq + 1);
    // sideband is handled before number parsing because its value is text, not a number.
    if (key == "sideband") {
      if (val == "lsb") d.lsb = true;
      else if (val == "usb") d.lsb = false;
      else bad("sideband must be lsb or usb");
      continue;
    }
    double v = 0;
    if (!toNumber(val, v)) bad("'" + key + "' needs a number");
    // Rejects a key that belongs to another kind, e.g. "att=3" on a bandpass.
    auto need = [&](Kind k, const char* what) {
      if (d.kind != k) bad(std::string("'") + what + "' does not apply to this kind");
    };
    if (key == "att") { need(Kind::Attenuator, "att"); d.attDb = v; }
    else if (key == "f0") { need(Kind::Bandpass, "f0"); d.f0Hz = v * 1e6; }
    else if (key == "bw") {
      need(Kind::Bandpass, "bw");
      if (v <= 0) bad("bw must be positive");
      d.bwHz = v * 1e6;
    } else if (key == "il") { need(Kind::Bandpass, "il"); d.ilDb = v; }
    else if (key == "order") {
      need(Kind::Bandpass, "order");
      // Order must be a whole number from 1 to 20, so 0, 21 and 2.5 are all refused.
      if (v < 1 || v > 20 || v != std::floor(v)) bad("order must be 1 to 20");
      d.order = static_cast<int>(v);
    } else if (key == "gain") { need(Kind::Amplifier, "gain"); d.gainDb = v; }
    else if (key == "p1db") { need(Kind::Amplifier, "p1db"); d.p1dbDbm = v; }
    else if (key == "loss") { need(Kind::Mixer, "loss"); d.lossDb = v; }
    else if (key == "k" || key == "num" || key == "den") {
      need(Kind::Mixer, key.c_str());
      if (v <= 0) bad(key + " must be positive");
      // The comma operator sets both: "k=" gives a plain ratio over 1.
      if (key == "k") num = v, den = 1;
      else if (key == "num") num = v;
      else den = v;
    } else if (key == "lo") {
      need(Kind::Mixer, "lo");
      if (v < 0) bad("lo must not be negative");
      d.fixedLoHz = v * 1e6;
    } else {
      bad("unknown key '" + key + "'");
    }
  }
  // With no ratio keys, num = den = 1 gives k = 1 for every kind. Example: num=3 den=2 gives k =
  // 1.5.
  d.k = num / den;
  return d;
}

// Prints the same key names and MHz units that parse reads. lo is printed only when fixedLoHz is
// positive.
std::string Dut::describe() const {
  std::ostringstream s;
  switch (kind) {
    case Kind::Through: s << "through"; break;
    case Kind::Attenuator: s << "attenuator att=" << attDb; break;
    case Kind::Bandpass:
      s << "bandpass f0=" << f0Hz / 1e6 << " bw=" << bwHz / 1e6 << " il=" << ilDb << " order=" << order;
      break;
    case Kind::Amplifier: s << "amplifier gain=" << gainDb << " p1db=" << p1dbDbm; break;
    case Kind::Mixer:
      s << "mixer loss=" << lossDb << " k=" << k << " sideband=" << (lsb ? "lsb" : "usb");
      if (fixedLoHz > 0) s << " lo=" << fixedLoHz / 1e6;
      break;
  }
  return s.str();
}

}  // namespace sim
