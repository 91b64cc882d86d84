// Each model takes its own type's dialect and refuses the others': a refused command
// changes nothing, a refused query is not answered (the reader times out), and the
// command is listed as unknown. So a library that sends one type's command to
// another type fails against the simulator.
#include <gtest/gtest.h>

#include <string>

#include "sim/bench.h"
#include "sim/models.h"

namespace {

using sim::Bench;
using sim::Role;

struct StrictCase {
  int type;
  const char* command;
  bool known;
};

// The command headers of each type as the instrument operations send them.
constexpr StrictCase kCases[] = {
    // RF output: ":OUTP" (3-6, 8, 15, 16, 21, 24), "OUTP1" (7, 17-20, 23, 27),
    // ":OUTP2" (22, 25), "LEV:" (9-11), "L:" (12-14, 26)
    {21, ":OUTP ON", true},
    {21, "OUTP1 ON", false},
    {3, "OUTP1 ON", false},
    {24, "OUTP1 OFF", false},
    {7, "OUTP1 ON", true},
    {7, ":OUTP ON", false},
    {27, ":OUTP OFF", false},
    {23, "OUTP1 ON", true},
    {22, ":OUTP2 ON", true},
    {22, ":OUTP ON", false},
    {3, ":OUTP2 ON", false},
    {9, "LEV:ON", true},
    {9, "L:ON", false},
    {12, "L:ON", true},
    {12, "LEV:ON", false},
    // level, frequency and reference of the two paths and the older set
    {22, "POW -10.00", false},
    {3, "SOUR2:POW -10.00", false},
    {3, "L -10.00", false},
    {9, "POW -10.00", false},
    {3, "ROSC:SOUR2 EXT", false},
    {22, "ROSC:SOUR EXT", false},
    // SCPI analyzers
    {58, "DISP:TRAC:Y:RLEV 0.000", true},
    {58, "DISP:WIND1:TRAC:Y:RLEV 0.000", false},
    {45, "DISP:TRAC:Y:RLEV 0.000", false},
    {58, "SYST:DISP:UPD OFF", false},
    {54, "INST SAN", true},
    {44, "INST SAN", false},
    {46, "INST NAN", true},
    {46, "INST NET", false},
    {45, "INST NAN", false},
    {44, "DET SAMP", true},
    {45, "DET SAMP", false},
    {45, "INP:GAIN:STAT ON", false},
    {48, "ROSC:SOUR EXT", false},
    {45, "SOUR:POW -10.000000dBm", false},
    {31, "SOUR:TG:ATT 10.000000", false},
    {44, "SENS:DET1:FUNC RMS", true},
    {31, "SENS:DET1:FUNC RMS", false},
    {45, ":CALC1:MARK1:FUNC:POW:SEL ACP", false},
    // compact receivers, legacy receivers, KA60
    {30, "TER E", true},
    {45, "TER E", false},
    {32, "TER E", false},
    {30, "INST SAN", false},
    {35, "FREQ:CENT 1000.0", false},
    {30, "B:I 9000H", false},
    {39, "A 10", false},
    {39, "DET A", false},
    {32, "DET P", true},
    {32, "DET PEAK", false},
    {33, "DET PEAK", true},
    {33, "DET P", false},
    {36, "SPE 25,ON", true},
    {36, "SPE 20,ON", false},
    {32, "SPE 25,ON", false},
    {32, "F:C 1000.0", false},
    {60, "INST SAN", false},
    {60, "FREQ:CENT 1000.0", false},
    {60, "DET RMS", false},
    // power meters
    {63, "READ?", false},
    {63, "MEAS?", false},
    {66, "READ1?", false},
    {67, "W4", true},
    {67, "W3", false},
    {68, "W3", true},
    {68, "W4", false},
    {45, "W4", false},
    {67, "*RST", false},
    {69, "*IDN?", false},
    {3, "ZV", false},
    {67, "DF 1000.000000, ZM", false},
    {68, "DF 1000.000000", false},
};

TEST(StrictDialect, EachTypeKnowsOnlyItsOwnCommands) {
  for (const StrictCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.type) + " \"" + c.command + "\"");
    Bench bench;
    auto& inst = bench.add(c.type == 68 ? "ASRL1::INSTR" : "GPIB0::5::INSTR", c.type,
                           c.type < 30 ? Role::Gen1 : Role::Analyzer);
    const auto before = bench.gen(Role::Gen1);
    inst.receive(std::string(c.command) + "\n");
    const auto unknown = sim::unknownCommands(&inst);
    std::string answer;
    const bool answered = inst.nextReply(answer);
    if (c.known) {
      EXPECT_TRUE(unknown.empty()) << unknown.front();
    } else {
      ASSERT_EQ(unknown.size(), 1u);
      EXPECT_EQ(unknown[0], c.command);
      EXPECT_FALSE(answered) << answer;
      // Nothing changed at the generator's output.
      const auto after = bench.gen(Role::Gen1);
      EXPECT_EQ(after.rfOn, before.rfOn);
      EXPECT_EQ(after.levelDbm, before.levelDbm);
    }
  }
}

TEST(StrictDialect, RefusedCommandIsInTheErrorQueue) {
  Bench bench;
  auto& inst = bench.add("GPIB0::5::INSTR", 21, Role::Gen1);
  inst.receive("OUTP1 ON\n");
  EXPECT_FALSE(bench.gen(Role::Gen1).rfOn);
  inst.receive("SYST:ERR?\n");
  std::string answer;
  ASSERT_TRUE(inst.nextReply(answer));
  EXPECT_EQ(answer, "-113,\"Undefined header\"\n");
  inst.receive(":OUTP ON\n");
  EXPECT_TRUE(bench.gen(Role::Gen1).rfOn);
}

}  // namespace
