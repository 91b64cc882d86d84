// Runs every row of dialect_bytes_rows.h against the recording session: the bytes
// each operation sends for each device type code, in order, and nothing for a type
// it does not handle.
#include <gtest/gtest.h>

#include <string>

#include "dialect_ops.h"
#include "ops_recording.h"

using dialect::Op;
using dialect::Row;
using dialect::opName;
using opstest::Lines;

namespace {

class DialectBytes : public opstest::Recording {};

TEST_F(DialectBytes, EveryTypeOfEveryOperation) {
  for (const Row& r : dialect::kRows) {
    visa::rec::start();
    // Every read is answered: a catalogue for the correction-table deletion, "1"
    // for every other query (it parses as a number, an acknowledgement and a
    // word); every status-byte read has bit 7 (sweep done) and bit 4 (reply) set.
    for (int i = 0; i < 6; ++i) reply(r.op == Op::GenUCorDel ? "UCOR0,UCOR1\n" : "1\n");
    for (int i = 0; i < 4; ++i) visa::rec::pushStb(0x90);
    const int st = dialect::run(r, ses);
    Lines want;
    for (const char* l : r.expect)
      if (l) want.push_back(l);
    const Lines got = log();
    EXPECT_EQ(got, want) << opName(r.op) << " type " << r.type << " value " << r.value;
    // A type the operation does not handle: nothing sent, result 0 (the USB types
    // go to their driver libraries, none loaded here).
    if (want.empty() && !isUsbType(r.type)) {
      EXPECT_EQ(st, 0) << opName(r.op) << " type " << r.type << " value " << r.value;
    }
  }
}

TEST(DialectRows, EveryOperationHasEveryTypeCode) {
  constexpr int kOps = static_cast<int>(Op::MtrZero) + 1;
  bool seen[kOps][71] = {};
  for (const Row& r : dialect::kRows) seen[static_cast<int>(r.op)][r.type] = true;
  for (int op = 0; op < kOps; ++op)
    for (int t = 0; t < 71; ++t) {
      // The KT1 opening, the USB openings and the openings left open to choice
      // (48, 70) have tests of their own.
      if (static_cast<Op>(op) == Op::DevInit && (t == 1 || t == 28 || t == 48 || t == 61 || t == 62 || t == 64 || t == 70))
        continue;
      EXPECT_TRUE(seen[op][t]) << opName(static_cast<Op>(op)) << " type " << t;
    }
}

}  // namespace
