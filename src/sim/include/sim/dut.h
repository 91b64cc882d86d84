// The device under test between generator 1 (and generator 2 as local oscillator)
// and the analyzer: a response of output level over input level and frequency.
#pragma once

#include <string>
#include <string_view>

namespace sim {

struct Dut {
  enum class Kind { Through, Attenuator, Bandpass, Amplifier, Mixer };
  Kind kind = Kind::Through;
  double attDb = 0;        // attenuator: loss in dB
  double f0Hz = 1e9;       // band-pass: centre frequency
  double bwHz = 100e6;     // band-pass: 3 dB bandwidth
  double ilDb = 0;         // band-pass: insertion loss at the centre
  int order = 3;           // band-pass: Butterworth order
  double gainDb = 0;       // amplifier: small-signal gain
  double p1dbDbm = 10;     // amplifier: output level at 1 dB compression
  double lossDb = 0;       // mixer: conversion loss
  double k = 1;            // mixer: RF frequency factor
  bool lsb = true;         // mixer: IF = |k*RF - LO| (lsb) or k*RF + LO (usb)
  double fixedLoHz = 0;    // mixer: an LO the system does not control ("lo=", MHz);
                           // 0: generator 2 is the LO and must be on

  // Output level in dBm for an input of levelDbm at rfHz (mixer: the IF level,
  // assuming the LO is present).
  double response(double rfHz, double levelDbm) const;
  // Frequency of the output signal: rfHz, or the mixer's IF for the given LO.
  double outputFreq(double rfHz, double loHz) const;
  // True when the output needs the LO (mixer).
  bool needsLo() const { return kind == Kind::Mixer; }

  // Parses the arguments of a "dut" line, frequencies in MHz:
  //   through | attenuator att=10 | bandpass f0=1000 bw=100 il=2 order=3 |
  //   amplifier gain=20 p1db=10 | mixer loss=7 k=1 (or num=2 den=1) sideband=lsb|usb lo=500
  // Throws std::invalid_argument with a readable message.
  static Dut parse(std::string_view args);
  std::string describe() const;
};

// Butterworth band-pass loss in dB (>= il) at f.
double bandpassLossDb(double fHz, double f0Hz, double bwHz, double ilDb, int order);
// Amplifier output with soft compression: out = in + g - 10log10(1 + 10^((in+g-psat)/10)),
// psat = p1db + 6.8682, so that out is exactly 1 dB below linear at out = p1db.
double amplifierOutDbm(double inDbm, double gainDb, double p1dbDbm);

}  // namespace sim
