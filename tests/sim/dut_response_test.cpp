// Responses of the device-under-test models and the parser of their bench lines.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <stdexcept>

#include "case_name.h"
#include "sim/dut.h"

namespace {

using sim::Dut;

// One row: the DUT line, the RF in MHz, and the input and output levels in dBm.
struct ResponseCase {
  const char* line;
  double rfMHz;
  double inDbm;
  double outDbm;
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.line << " at " << c.rfMHz << " MHz"; }

class DutResponse : public testing::TestWithParam<ResponseCase> {};

TEST_P(DutResponse, MatchesTheFormula) {
  const auto& c = GetParam();
  const Dut d = Dut::parse(c.line);
  // Each line is parsed, and its response at the given RF must match the row within 1e-4 dB.
  EXPECT_NEAR(d.response(c.rfMHz * 1e6, c.inDbm), c.outDbm, 1e-4) << c.line << " at " << c.rfMHz;
}

// The bandpass rows fit a loss beyond il of 10·log10(1 + x^(2·order)), with x = 2(f - f0)/bw. At a
// band edge x = 1, giving 10·log10(2) = 3.0103 dB. At 1100 MHz x = 2, so order 3 gives 1 + 64 and
// order 1 gives 1 + 4 = 5.
INSTANTIATE_TEST_SUITE_P(
    Table, DutResponse,
    testing::Values(
        ResponseCase{"through", 1000, -10, -10},
        ResponseCase{"attenuator att=10", 500, -10, -20},
        // IL at the centre, IL + 3.0103 dB at the band edges, order 3 beyond
        ResponseCase{"bandpass f0=1000 bw=100 il=2 order=3", 1000, 0, -2},
        ResponseCase{"bandpass f0=1000 bw=100 il=2 order=3", 1050, 0, -2 - 3.0103},
        ResponseCase{"bandpass f0=1000 bw=100 il=2 order=3", 950, 0, -2 - 3.0103},
        ResponseCase{"bandpass f0=1000 bw=100 il=0 order=3", 1100, 0, -10 * std::log10(1 + 64.0)},
        ResponseCase{"bandpass f0=1000 bw=100 il=0 order=1", 1100, -10, -10 - 10 * std::log10(5.0)},
        ResponseCase{"mixer loss=7 k=1 sideband=lsb", 1000, -10, -17}),
    tqtest::Printed());

// With 20 dB gain, an input of -9 dBm would give 11 dBm linearly, one dB above p1db, and the model
// gives 10 dBm.
TEST(Amplifier, CompressesByOneDecibelAtItsP1dB) {
  const Dut d = Dut::parse("amplifier gain=20 p1db=10");
  // input where the linear output would be p1db + 1 dB: actual output p1db
  EXPECT_NEAR(d.response(1e9, -9), 10.0, 1e-9);
  // small signal: the gain within a thousandth of a dB
  EXPECT_NEAR(d.response(1e9, -60), -40.0, 1e-3);
  // saturation: the output never exceeds psat = p1db + 1 - 10log10(10^0.1 - 1) dB
  const double psat = 10 + 1 - 10 * std::log10(std::pow(10.0, 0.1) - 1);
  EXPECT_NEAR(psat, 16.8682, 1e-4);
  // At 30 dBm input the output is below psat but within 0.01 dB of it.
  EXPECT_LT(d.response(1e9, 30), psat);
  EXPECT_GT(d.response(1e9, 30), psat - 0.01);
  // The output still rises with the input, from 0 to 30 dBm.
  EXPECT_GT(d.response(1e9, 30), d.response(1e9, 0));
}

struct FreqCase {
  const char* line;
  double rfMHz, loMHz, outMHz;
};

void PrintTo(const FreqCase& c, std::ostream* os) { *os << c.line << " rf " << c.rfMHz << " lo " << c.loMHz; }

class DutFrequency : public testing::TestWithParam<FreqCase> {};

TEST_P(DutFrequency, GivesTheOutputFrequency) {
  const auto& c = GetParam();
  // outputFreq takes and gives Hz, and is checked to within a thousandth of a hertz.
  EXPECT_NEAR(Dut::parse(c.line).outputFreq(c.rfMHz * 1e6, c.loMHz * 1e6), c.outMHz * 1e6, 1e-3) << c.line;
}

// USB adds k·LO to the RF (100 + 2·50 = 250 for k=2). LSB gives |LO - RF|, so both 1000 MHz with a
// 2000 MHz LO and 900 MHz with a 100 MHz LO come from it. The num and den row gives 400 MHz for a
// 1000 MHz RF and a 100 MHz LO.
INSTANTIATE_TEST_SUITE_P(Table, DutFrequency,
                         testing::Values(FreqCase{"through", 1000, 50, 1000},
                                         FreqCase{"mixer sideband=usb", 100, 50, 150},
                                         FreqCase{"mixer sideband=lsb", 1000, 2000, 1000},
                                         FreqCase{"mixer sideband=lsb", 1000, 100, 900},
                                         FreqCase{"mixer k=2 sideband=usb", 100, 50, 250},
                                         FreqCase{"mixer num=1 den=2 sideband=lsb", 1000, 100, 400}),
    tqtest::Printed());

// lo=750 is kept in Hz as 750e6, and sideband=usb leaves lsb false. A fixed LO still counts as
// needing an LO. Parsing describe()'s text gives back the same description.
TEST(DutParse, KeepsTheGivenValues) {
  const Dut d = Dut::parse("mixer loss=6.5 k=3 sideband=usb lo=750");
  EXPECT_EQ(d.kind, Dut::Kind::Mixer);
  EXPECT_DOUBLE_EQ(d.lossDb, 6.5);
  EXPECT_DOUBLE_EQ(d.k, 3);
  EXPECT_FALSE(d.lsb);
  EXPECT_DOUBLE_EQ(d.fixedLoHz, 750e6);
  EXPECT_TRUE(d.needsLo());
  EXPECT_EQ(Dut::parse(d.describe()).describe(), d.describe());
}

class DutParseError : public testing::TestWithParam<const char*> {};

TEST_P(DutParseError, IsRefusedWithAReason) {
  EXPECT_THROW(Dut::parse(GetParam()), std::invalid_argument) << GetParam();
}

// Each line must be refused: empty, an unknown kind, zero bandwidth or order, a fractional order,
// a non-numeric or out-of-range value, a key that does not belong to the kind, an unknown
// sideband, k=0, and a key without a value.
INSTANTIATE_TEST_SUITE_P(Table, DutParseError,
                         testing::Values("", "filter", "bandpass bw=0", "bandpass order=0", "bandpass order=2.5",
                                         "bandpass f0=abc", "attenuator gain=3", "mixer sideband=dsb",
                                         "mixer k=0", "amplifier gain", "through att=3", "bandpass f0=1e999"),
    tqtest::Printed());

}  // namespace
