// The instrument models, one per device type group, and the C++ API of the three
// USB families that the fake driver libraries call.
//
// Generator limits (set values outside are clipped to the limit, as the range checks
// of a device configuration expect of a real instrument):
//   SCPI generators, KT1, KT2, KG28:  level -130 .. +20 dBm, frequency 9 kHz .. 6 GHz
//   second-path generators:           level -130 .. +18 dBm, frequency 100 kHz .. 6 GHz
//   legacy generators:                level -140 .. +13 dBm, frequency 100 kHz .. 2.08 GHz
// Each model takes only its own type's dialect, as the instrument would: a command of
// another type's dialect (":OUTP" on a type that knows "OUTP1", "INST SAN" on a type
// without other modes, "DISP:WIND1:..." on KA58) is unknown like any other.
// Session level: *IDN? answers "TQSIM,<type name>,<address>,1.00"; *RST (power-on
// settings), *CLS (status byte 0), *OPC? ("1"), *OPC, *WAI, *STB?, SYST:ERR?, and
// "&GTL"/"GTL" (local) on every model but the legacy power meters KM67, KM68, KM69,
// which know none of the '*' commands: they identify on "ZV" (same answer) and take
// "W4" (KM67, KM69) or "W3" (KM68); "TER E" belongs to the compact receivers.
// A command line splits into units at ';' outside quotes; a unit unknown as written is
// tried under the SCPI header path of the unit before it ("CALC:MARK:MAX;Y?").
// Queries of one line answer in one reply joined by ';'. A new command line drops an
// answer nobody read (IEEE 488.2 query interrupted). Unknown commands set
// SYST:ERR? to -113 and are listed by unknownCommands(); nothing else happens.
// Numbers: the C locale, non-finite values refused; replies in fixed notation
// (levels 2 decimals at generators, 3 at analyzers and meters; Hz 3 decimals).
//
// Analyzers read Bench::powerAt at the frequency they are tuned to, with their RBW
// (automatic RBW 1 MHz; KA61/KA62 100 kHz; legacy receivers their IF bandwidth);
// dBuV = dBm + 107. Power meters read Bench::totalPower (no tuning). Models of note:
//   SCPI analyzers: tracking generator in "INST NET" (46: "INST NAN") for 31, 38, 44,
//     50-53, 56 ("SOUR:POW", -60..+10 dBm) and 46 ("SOUR:TG:ATT", 0..60 dB below 0 dBm);
//     ACP reply "<channel dBm>,<lower>,<upper>" (relative dB in REL mode);
//     automatic sweep time 0.01 s; 58 knows neither "SYST:DISP:UPD" nor the WIND1 form.
//   Legacy receivers: attenuation in 10 dB steps 0..70 (nearest); IF bandwidth the
//     smallest of 200 Hz, 9 kHz, 120 kHz, 1 MHz not below the request.
//   KA60: "SI" sets status bit 0x80 (sweep complete) until "*CLS"; "MFL?" answers
//     "<Hz>,<dBm>". Compact receivers: "MA?" answers "MA <Hz>,<dBm>". KT2 as analyzer:
//     "READ:GPRF:MEAS:POW:RMS:CURR?" answers "0,<dBm>".
//   Meters: KM67/68/69 put a reading in the output buffer on "DF"; KM66 zeroing
//     answers 1 (failed) while more than kZeroRefusedAboveDbm reaches it, as KM64's
//     zero() returns kUsbErrZero.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/instrument.h"

namespace sim {

class Bench;
enum class Role;

// Limits of a generator model.
struct GenLimits {
  double minDbm, maxDbm, minHz, maxHz;
};
// Limits of the generator model for type (SCPI limits for a type no generator model serves).
GenLimits genLimits(int type);

// Name of the model group that serves type ("scpi-gen", "path2-gen", "legacy-gen",
// "kt1", "kt2", "kg28", "scpi-ana", "compact-rcv", "legacy-rcv", "ka60", "ka61",
// "km63" ... "km69"), or "" when none does.
std::string modelGroup(int type);

// KT1: "SYST:REM:ADDR:SEC? n" answers "\"RF_NSig\"" at this secondary address. The
// bench serves the function group at "GPIBb::p::3::INSTR" beside "GPIBb::p::INSTR"
// (and "TCPIP::H::INST3::INSTR" beside a LAN key): the same model behind both.
inline constexpr int kKt1RfGroupSecondary = 3;
// The key of the KT1 function group for the tester's key (empty when no such form).
std::string kt1GroupAddress(const std::string& testerAddress);

// Commands a model did not understand, in order (empty for a non-model instrument).
std::vector<std::string> unknownCommands(Instrument* inst);

// Creates the model for type in role on bench; null when no model serves the type.
std::unique_ptr<Instrument> makeModel(Bench& bench, int type, Role role, const std::string& address);

// Status codes the USB models return (VISA convention).
inline constexpr std::int32_t kUsbOk = 0;
inline constexpr std::int32_t kUsbErrParam = -1073807240;  // 0xBFFF0078, invalid parameter
inline constexpr std::int32_t kUsbErrTmo = -1073807339;    // 0xBFFF0015, time-out
inline constexpr std::int32_t kUsbErrZero = -1073807360;   // 0xBFFF0000, zeroing failed
// A meter refuses to zero (KM64 kUsbErrZero, KM66 answers 1) while it sees more than this.
inline constexpr double kZeroRefusedAboveDbm = -70.0;

// USB power sensor (type 64).
class Km64Api {
 public:
  virtual ~Km64Api() = default;
  virtual std::int32_t init(bool reset) = 0;
  virtual std::string driverRevision() const = 0;  // fits 59 characters
  virtual std::string instrumentRevision() const = 0;
  virtual std::int32_t zero() = 0;
  virtual std::int32_t configureAvgAuto(int channel, int resolution) = 0;
  virtual std::int32_t setAutoRange(int channel, bool on) = 0;
  virtual std::int32_t setInitContinuous(int channel, bool on) = 0;
  virtual std::int32_t setCorrectionFrequency(int channel, double hz) = 0;
  // Power in W (the DUT output at the sensor).
  virtual std::int32_t readMeasurement(int channel, std::uint32_t timeoutMs, double& watts) = 0;
  virtual std::int32_t abort(int channel) = 0;
  virtual bool zeroed() const = 0;
};

// USB spectrum analyzers (types 61, 62).
class Ka61Api {
 public:
  static constexpr int kPoints = 250;
  virtual ~Ka61Api() = default;
  virtual std::int32_t init(bool reset) = 0;
  virtual std::int32_t confSweep(int single, int reserved) = 0;
  virtual std::int32_t confSweepPoints(int points) = 0;
  virtual std::int32_t configureBandwidth(int rbwIndex, int vbwIndex) = 0;
  // mode 1: span (spanHz, 0 = zero span); mode 2: centre (centerHz).
  virtual std::int32_t confSpanCenter(int mode, double spanHz, double centerHz) = 0;
  // Fills kPoints values: the level at each point as an RMS voltage across 50 ohm.
  virtual std::int32_t readCompleteSweepData(double* values, std::int32_t& count) = 0;
  virtual std::int32_t confRefLevel(double dBm) = 0;
  virtual std::int32_t confReferenceOsc(bool external) = 0;
  virtual std::int32_t confSweepTime(double seconds) = 0;
  virtual std::int32_t getSweepTime(double& seconds) = 0;
  virtual std::int32_t sendTrigger() = 0;
  // Resolution bandwidth in Hz for a ring position: 0 auto (100 kHz), 1 200 Hz, 2 300 Hz,
  // 3 500 Hz, 4 1 kHz ... 16 1 MHz (1-2-3-5 steps); 0 for a position outside 0..16.
  static double rbwForIndex(int index);
};

// USB signal generator (type 28).
class Kg28Api {
 public:
  virtual ~Kg28Api() = default;
  virtual std::int32_t init(bool reset) = 0;
  virtual std::int32_t setRfOutputState(bool on) = 0;
  virtual std::int32_t setRfLevel(double dBm) = 0;
  virtual std::int32_t getRfLevel(double& dBm) = 0;
  virtual std::int32_t setCwFreq(double hz) = 0;
  virtual std::int32_t getCwFreq(double& hz) = 0;
  virtual std::int32_t configureRefOsc(int source, int external, int mode) = 0;
  virtual std::int32_t setVectorState(bool on) = 0;
};

// The USB models are Instruments too (their command log records each call as
// "name arg,arg"); reach their API with these (null when inst is another kind).
Km64Api* asKm64(Instrument* inst);
Ka61Api* asKa61(Instrument* inst);
Kg28Api* asKg28(Instrument* inst);

}  // namespace sim
