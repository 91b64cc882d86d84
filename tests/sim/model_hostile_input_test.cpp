// Every model survives malformed, oversized and binary command lines: nothing
// crashes, nothing that is not a finite number reaches the generator state, and
// the model keeps answering afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/bench.h"
#include "sim/models.h"

namespace {

using sim::Bench;
using sim::Role;

std::vector<std::string> hostileLines() {
  std::string binary;
  for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
  return {"", ";;;;", "\"unterminated ; quote", "'", ":", "::::", "?", "*", "POW nan", "POW inf",
          "POW -inf", "FREQ 1e999", "FREQ", "L", "RF ;", "A?;A?;A?", "DF", "DF , ZM",
          "SOUR:POW 1e400dBm", "CORR:CSET:DATA:FREQ ,,,", "SOUR1:CORR:CSET:DATA:POW 1,,2",
          "SYST:REM:ADDR:SEC? -99999999999999999999", "B:I -5H", "A 1e300", "SOUR:TG:ATT nan",
          std::string(20000, 'X'), std::string(5000, ';'), binary};
}

class HostileInput : public testing::TestWithParam<int> {};

TEST_P(HostileInput, LeavesTheModelWorking) {
  const int type = GetParam();
  Bench bench;
  const Role role = type < 30 ? Role::Gen1 : Role::Analyzer;
  auto& inst = bench.add(type == 68 ? "ASRL1::INSTR" : "GPIB0::1::INSTR", type, role);
  for (const auto& line : hostileLines()) {
    inst.receive(line + "\n");
    inst.receive(line);  // without a line feed too
  }
  const auto st = bench.gen(Role::Gen1);
  EXPECT_TRUE(std::isfinite(st.levelDbm)) << type;
  EXPECT_TRUE(std::isfinite(st.freqHz)) << type;
  EXPECT_TRUE(std::isfinite(bench.powerAt(1e9))) << type;
  // The legacy power meters identify on "ZV" only.
  inst.receive(type >= 67 && type <= 69 ? "ZV\n" : "*IDN?\n");
  std::string r;
  ASSERT_TRUE(inst.nextReply(r)) << type;
  EXPECT_NE(r.find("TQSIM,"), std::string::npos) << type;
  EXPECT_LE(inst.pendingReplies(), 1u);
}

std::vector<int> modelTypes() {
  std::vector<int> t;
  for (int c = 1; c < 70; ++c)
    if (c != 29) t.push_back(c);
  return t;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, HostileInput, testing::ValuesIn(modelTypes()), [](const testing::TestParamInfo<int>& p) {
  return "type" + std::to_string(p.param);
});

TEST(HostileInputSetup, EveryTypeFrom1To69ButExternalHasAModel) {
  for (int t = 1; t < 70; ++t) EXPECT_EQ(sim::modelGroup(t).empty(), t == 29) << t;
}

}  // namespace
