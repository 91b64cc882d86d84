// Every row of dialect_bytes_rows.h that sends commands, against the simulator's
// model of the row's type (in-process backend). The models take only their own
// type's dialect, so every command of the library must be one the model knows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "dialect_ops.h"
#include "sim/bench.h"
#include "sim/inprocess.h"
#include "sim/models.h"
#include "visa/visa.h"

using dialect::Op;
using dialect::Row;
using dialect::opName;

namespace {

// KM68 is reached over a serial line only.
std::string rsrc(int type) {
  return type == 68 ? "ASRL1::INSTR" : "TCPIP::sim-t" + std::to_string(type) + "::INSTR";
}

// The types a model serves through VISA: generators 1 to 27, analyzers 30 to 60,
// power meters 63 and 65 to 69.
bool visaModel(int t) { return (t >= 1 && t <= 27) || (t >= 30 && t <= 60) || t == 63 || (t >= 65 && t <= 69); }

class DialectSim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string text = "dut through";
    for (int t = 0; t <= 70; ++t)
      if (visaModel(t))
        text += ";instrument " + rsrc(t) + " type=" + std::to_string(t) + (t < 30 ? " role=gen1" : " role=analyzer");
    setenv("TQVISA_SIM", text.c_str(), 1);
    sim::installInProcess();
    tq::setPace({[](double) {}, nullptr});
  }
  static void TearDownTestSuite() {
    tq::setPace({});
    unsetenv("TQVISA_SIM");
  }
};

TEST_F(DialectSim, EveryCommandIsOneTheTypesModelKnows) {
  visa::ViSession rm = 0;
  ASSERT_EQ(visa::viOpenDefaultRM(&rm), visa::VI_SUCCESS);
  std::map<int, visa::ViSession> sessions;
  for (const Row& r : dialect::kRows) {
    // Openings and the local release have tests of their own on the simulator.
    if (!r.expect[0] || !visaModel(r.type) || r.op == Op::DevInit || r.op == Op::DevLocal) continue;
    visa::ViSession& vi = sessions[r.type];
    if (vi == 0) {
      ASSERT_EQ(visa::viOpen(rm, rsrc(r.type).c_str(), 0, 0, &vi), visa::VI_SUCCESS) << r.type;
      visa::viSetAttribute(vi, visa::VI_ATTR_TMO_VALUE, 200);
    }
    sim::Instrument* inst = sim::processBench().find(rsrc(r.type));
    ASSERT_NE(inst, nullptr) << r.type;
    const std::size_t before = sim::unknownCommands(inst).size();
    dialect::run(r, static_cast<int>(vi));
    const auto unknown = sim::unknownCommands(inst);
    EXPECT_EQ(unknown.size(), before) << opName(r.op) << " type " << r.type << " value " << r.value
                                      << ": the model did not know \"" << unknown.back() << "\"";
  }
  for (auto& [type, vi] : sessions) visa::viClose(vi);
  visa::viClose(rm);
}

}  // namespace
