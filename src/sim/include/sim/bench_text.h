// The bench description: which simulated instruments exist, where, and how the
// device under test and the faults are set. A small text format, one item a line,
// '#' starts a comment, blank lines are skipped; inline text (an environment value)
// may separate lines with ';' instead of line feeds.
//
//   instrument <resource> type=<device type code> [role=gen1|gen2|analyzer]
//       A simulated instrument of that type at that resource. role defaults to
//       gen1 for the types 1 to 28, analyzer for 30 to 69. USB instruments (types
//       28, 61, 62, 64) are keyed by the resource their driver library is given,
//       e.g. "USB::0xB7E::0x0006::100001" (vendor and product ids compare as
//       numbers); a USB instrument not found by its key is found by its type.
//   fault <resource> kind=silent|drop|garbage|endless|refuse|delay [after=N] [ms=N]
//       Fault injection (sim/fault.h).
//   dut ..., noise ..., floor ..., tolerance ..., latency ...
//       Passed to Bench::configure (sim/bench.h).
//
// tqsimd serves a resource as it is named: TCPIP[n]::<127.x.y.z|localhost>[::device]::INSTR
// through VXI-11 (device name selects the instrument, default inst0; "gpib0,20"
// reaches GPIB0::20::INSTR), TCPIP::<host>::<port>::SOCKET on that port (0: any free
// one) and ASRLn::INSTR on a pseudo-terminal. Instruments on hosts that are not
// loopback addresses are served on 127.0.0.1 and found by device name alone.
//
// Canonical key (canonicalAddress): upper case, TCPIP board number and the default
// device name "inst0" removed ("TCPIP0::h::inst0::INSTR" -> "TCPIP::H::INSTR"),
// GPIB board number kept, 0 when omitted ("GPIB::5::INSTR" -> "GPIB0::5::INSTR"),
// numbers without leading zeros, "::INSTR" removed from USB names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/bench.h"
#include "sim/fault.h"

namespace sim {

// The canonical key of a resource name; "" when it is empty or malformed.
std::string canonicalAddress(std::string_view rsrc);

// Splits at blanks.
std::vector<std::string_view> splitWords(std::string_view text);

// Default role of a device type (gen1 for 1..28, analyzer otherwise).
Role defaultRole(int type);

struct InstrumentSpec {
  std::string resource;  // as written
  std::string address;   // canonical key
  int type = 0;
  Role role = Role::Gen1;
};

struct BenchDesc {
  std::vector<InstrumentSpec> instruments;
  std::vector<FaultSpec> faults;
  std::vector<std::string> config;  // lines for Bench::configure, in order
};

// Parses a description. Throws std::invalid_argument("line N: reason").
BenchDesc parseBenchDesc(std::string_view text);

// The named bench "demo": generator 1 (type 3, SCPI) over VXI-11 at host
// "sim-gen1", analyzer (type 52, SCPI) over VXI-11 at host "sim-ana", a band-pass
// device under test of 1000 MHz centre and 100 MHz bandwidth.
std::string_view demoBenchText();

// The description a TQVISA_SIM-style value stands for: "demo", the contents of the
// file it names, or the value itself as inline text. Throws std::invalid_argument
// when a file is named but cannot be read.
std::string resolveBenchText(std::string_view value);

// Resets bench and faults and sets them up as spec says. Throws
// std::invalid_argument when the bench refuses an item.
void applyBenchDesc(const BenchDesc& spec, Bench& bench, Faults& faults);
// parse + apply in one.
void loadBench(std::string_view text, Bench& bench, Faults& faults);

}  // namespace sim
