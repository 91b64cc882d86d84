// The trace store: lifecycle, per-trace dimensions, refused accesses and
// failed allocations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <initializer_list>

#include "alloc_meter.h"
#include "case_name.h"
#include "core_reset.h"
#include "quanrel/tracestore.h"

namespace {

class Store : public ::testing::Test {
 protected:
  void SetUp() override { testutil::resetCore(); }
  void TearDown() override { TrcStoreLimit(std::size_t(512) << 20); }
};

}  // namespace

TEST_F(Store, EmptyBeforeTheFirstMeasurement) {
  EXPECT_EQ(NTrc, 0);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.at(0, 0), nullptr);
  EXPECT_EQ(DelAllArr(), 0);
}

TEST_F(Store, StartRepeatAndDelete) {
  NLvl = 2;
  NSmp = 5;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  EXPECT_EQ(Nrm.size(), 5u);
  ASSERT_EQ(AddTrcArr(), 0);
  ASSERT_EQ(AddTrcArr(), 0);
  EXPECT_EQ(NTrc, 3);
  EXPECT_EQ(r.size(), 3);
  for (int t = 0; t < 3; ++t)
    for (int l = 0; l < 2; ++l) {
      const TrcLvl* lv = r.at(t, l);
      ASSERT_NE(lv, nullptr);
      EXPECT_EQ(lv->Val, std::vector<double>(5, 0.0));
      EXPECT_EQ(lv->hPnt, 0);
      EXPECT_EQ(lv->hPlt, 0);
    }
  DelTrcArr();
  DelTrcArr();
  EXPECT_EQ(NTrc, 1);
  r.put(0, 1, 4, -3.5);
  DelTrcArr();
  EXPECT_EQ(NTrc, 1);
  double v = 0;
  EXPECT_TRUE(r.get(0, 1, 4, v));
  EXPECT_EQ(v, -3.5);
  EXPECT_EQ(DelAllArr(), 0);
  EXPECT_EQ(NTrc, 0);
  EXPECT_TRUE(r.empty());
}

TEST_F(Store, EachTraceKeepsItsOwnDimensions) {
  NLvl = 2;
  NSmp = 4;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  NLvl = 3;  // a new plan between two traces
  NSmp = 10;
  ASSERT_EQ(AddTrcArr(), 0);
  EXPECT_EQ(r.nLvl(0), 2);
  EXPECT_EQ(r.nSmp(0), 4);
  EXPECT_EQ(r.nLvl(1), 3);
  EXPECT_EQ(r.nSmp(1), 10);
  // Readers and writers using the current counts get nothing beyond a trace.
  double v = 99;
  EXPECT_FALSE(r.get(0, 2, 0, v));
  EXPECT_FALSE(r.get(0, 0, 4, v));
  EXPECT_FALSE(r.put(0, 0, 9, 1.0));
  EXPECT_EQ(r.at(0, 2), nullptr);
  EXPECT_EQ(v, 99);
  EXPECT_TRUE(r.put(1, 2, 9, 1.0));
  EXPECT_EQ(r.at(1, 2)->Val[9], 1.0);
  EXPECT_EQ(r.values(), 2u * 4 + 3u * 10);
}

// A trace that Start or Repeat makes is measured at the levels in force then
// and keeps them; a trace read from a data file holds none and takes the
// levels in force at each use, also beside measured ones in one store.
TEST_F(Store, MeasuredTracesKeepTheirLevelsAndLoadedOnesTakeThoseInForce) {
  NLvl = 2;
  NSmp = 3;
  NTrc = 1;
  g1.LMin = -10;
  g1.LSte = 5;
  g2.LMin = 3;
  ASSERT_EQ(MakAllArr(), 0);
  g1.LMin = -20;
  ASSERT_EQ(AddTrcArr(), 0);
  TrcStore file;
  ASSERT_TRUE(MakTrcStore(1, 2, 3, file));
  EXPECT_FALSE(file.traces().front().lvl.has_value());
  r.traces().push_back(std::move(file.traces().front()));
  NTrc = r.size();
  struct Want {
    int t;
    double lMin, lSte, loLvl;
  };
  auto expectLevels = [](std::initializer_list<Want> wants) {
    for (const Want& w : wants) {
      const LvlSet got = r.lvlOf(w.t);
      EXPECT_EQ(got.lMin, w.lMin) << "trace " << w.t;
      EXPECT_EQ(got.lSte, w.lSte) << "trace " << w.t;
      EXPECT_EQ(got.loLvl, w.loLvl) << "trace " << w.t;
    }
  };
  g1.LMin = -30;
  g1.LSte = 2;
  g2.LMin = -7;
  expectLevels({{0, -10, 5, 3}, {1, -20, 5, 3}, {2, -30, 2, -7}});
  g1.LMin = -40;
  expectLevels({{0, -10, 5, 3}, {1, -20, 5, 3}, {2, -40, 2, -7}});
  EXPECT_EQ(r.lvlOf(2).level(1), -38);
}

TEST_F(Store, OutsideIndexesGiveNothing) {
  NLvl = 1;
  NSmp = 1;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  double v = 5;
  for (auto [t, l, i] : {std::tuple{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}) {
    EXPECT_FALSE(r.get(t, l, i, v));
    EXPECT_FALSE(r.put(t, l, i, 1));
  }
  EXPECT_EQ(v, 5);
  EXPECT_EQ(r.trace(-1), nullptr);
  EXPECT_EQ(r.nLvl(7), 0);
}

TEST_F(Store, LevelCountBelowOneGivesTracesWithoutLevels) {
  NLvl = -7;
  NSmp = 5;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  EXPECT_EQ(r.size(), 1);
  EXPECT_EQ(r.nLvl(0), 0);
  EXPECT_EQ(r.at(0, 0), nullptr);
}

TEST_F(Store, FailedMakKeepsThePreviousStore) {
  NLvl = 1;
  NSmp = 3;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  r.put(0, 0, 2, -7);
  TrcStoreLimit(1000);
  NTrc = 2;
  NLvl = 10;
  NSmp = 100;  // 2000 values > 1000
  EXPECT_EQ(MakAllArr(), -1);
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(Nrm.size(), 3u);
  double v = 0;
  EXPECT_TRUE(r.get(0, 0, 2, v));
  EXPECT_EQ(v, -7);
}

TEST_F(Store, FailedAddKeepsTheStore) {
  // One trace of 2 x 100 readings with Nrm takes some 2.6 kB, two some 4.3 kB.
  TrcStoreLimit(400);
  NLvl = 2;
  NSmp = 100;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  EXPECT_EQ(AddTrcArr(), -1);
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(r.size(), 1);
}

TEST_F(Store, HugeCountsAreRefusedNotAttempted) {
  NTrc = 1000000;
  NLvl = 1000000;
  NSmp = 1000000;
  EXPECT_EQ(MakAllArr(), -1);
  EXPECT_EQ(NTrc, 0);
  NTrc = 1;
  NLvl = 2147483647;
  NSmp = 2147483647;
  EXPECT_EQ(MakAllArr(), -1);
  // Many empty level steps are not free either.
  NTrc = 100000;
  NLvl = 100000;
  NSmp = 0;
  EXPECT_EQ(MakAllArr(), -1);
  // Nor are very many traces without any level step.
  NTrc = 2000000000;
  NLvl = 0;
  NSmp = 0;
  EXPECT_EQ(MakAllArr(), -1);
}

TEST_F(Store, MakReplacesNrm) {
  NSmp = 4;
  NLvl = 1;
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  Nrm[3] = 2;
  NSmp = 6;
  ASSERT_EQ(MakAllArr(), 0);
  EXPECT_EQ(Nrm, std::vector<double>(6, 0.0));
}

struct Shape {
  int nTrc, nLvl, nSmp;
};

class StoreHeap : public ::testing::TestWithParam<Shape> {
 protected:
  void TearDown() override { TrcStoreLimit(std::size_t(512) << 20); }
};

// Whatever the store takes from the heap counts against the limit: a limit
// a little below what a store really takes refuses it, one a little above
// takes it.
TEST_P(StoreHeap, LimitCountsWhatTheHeapReallyGives) {
  const Shape s = GetParam();
  TrcStoreLimit(SIZE_MAX / 8);
  std::size_t taken = 0;
  {
    const std::size_t before = testutil::HeapInUse();
    TrcStore st;
    ASSERT_TRUE(MakTrcStore(s.nTrc, s.nLvl, s.nSmp, st));
    taken = testutil::HeapInUse() - before;
  }
  TrcStore st;
  TrcStoreLimit(taken / 8 * 95 / 100);
  EXPECT_FALSE(MakTrcStore(s.nTrc, s.nLvl, s.nSmp, st)) << taken << " bytes";
  TrcStoreLimit(taken / 8 * 105 / 100 + 8);
  EXPECT_TRUE(MakTrcStore(s.nTrc, s.nLvl, s.nSmp, st)) << taken << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Shapes, StoreHeap,
                         ::testing::Values(Shape{200000, 1, 0}, Shape{100000, 0, 0}, Shape{20000, 3, 1},
                                           Shape{2000, 2, 100}, Shape{10, 1, 100000}, Shape{1, 50000, 2}),
    [](const auto& p) {
                           return std::to_string(p.param.nTrc) + "Traces" + std::to_string(p.param.nLvl) + "Levels" +
                                  std::to_string(p.param.nSmp) + "Points";
                         });

TEST_F(Store, RepeatCountsWhatTheStoreAlreadyHolds) {
  NTrc = 1;
  NLvl = 1;
  NSmp = 0;
  ASSERT_EQ(MakAllArr(), 0);
  // Each trace of one empty level step takes its table entry (64 bytes: its
  // level records, its point count and its own generator levels) and a block
  // for its level record (48 bytes): 112 bytes, fourteen readings' worth.
  TrcStoreLimit(20000);  // 160 kB
  // Bounded here: Repeat that is never refused fails after four times the expected count.
  constexpr int kBound = 20000 / 13 * 4;
  int added = 0;
  while (added < kBound && AddTrcArr() == 0) ++added;
  ASSERT_LT(added, kBound) << "Repeat was never refused: the store limit does not hold";
  EXPECT_GT(added, 20000 / 15);
  EXPECT_LT(added, 20000 / 13);
  EXPECT_LE(r.bytes(), std::size_t(160000));
}

TEST_F(Store, NoStoreTakesMoreThanAQuarterOfThePhysicalMemory) {
  const double phys = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
  TrcStoreLimit(SIZE_MAX / 8);
  // Level steps of 100 M readings (800 MB) each, enough of them to pass a
  // quarter of the machine's memory.
  const int nSmp = 100000000;
  const int nLvl = static_cast<int>(phys / 4 / (8.0 * nSmp)) + 1;
  TrcStore st;
  bool made = true;
  long attempts = 0;
  {
    testutil::AllocMeter meter(0);  // any attempt is seen and fails
    made = MakTrcStore(1, nLvl, nSmp, st);
    attempts = meter.count();
  }
  EXPECT_FALSE(made);
  EXPECT_EQ(attempts, 0) << "the store was attempted";
  EXPECT_LE(static_cast<double>(TrcStoreMaxBytes()), phys / 4);
}
