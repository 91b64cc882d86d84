// The data file, the correction table and the normalization file against
// fixtures; reading back; failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "alloc_meter.h"
#include "core_reset.h"
#include "quanrel/datafiles.h"
#include "stdio_reference.h"
#include "tmpdir.h"
#include "watchdog.h"

using testutil::TmpDir;

namespace {

std::string fixture(const char* name) { return testutil::slurp(std::string(TQ_FIXTURES "/") + name); }

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override { testutil::resetCore(); }
  // A store of the given shape with AnFrq; values from fn(t, l, i).
  template <class Fn>
  void make(int nTrc, int nLvl, std::vector<double> frq, Fn fn) {
    NTrc = nTrc;
    NLvl = nLvl;
    NSmp = static_cast<int>(frq.size());
    AnFrq = std::move(frq);
    ASSERT_EQ(MakAllArr(), 0);
    for (int t = 0; t < nTrc; ++t)
      for (int l = 0; l < nLvl; ++l)
        for (int i = 0; i < NSmp; ++i) ASSERT_TRUE(r.put(t, l, i, fn(t, l, i)));
  }
  TmpDir dir;
};

double threeByTwo(int t, int l, int i) { return -(100.0 * i + 10.0 * t + l) - 0.5; }

// Trace 0, level step 0, point 0 of the store; NaN when the store lacks it.
double firstReading() {
  double v = std::nan("");
  r.get(0, 0, 0, v);
  return v;
}

}  // namespace

TEST_F(DataFiles, DataFileOfTwoTraces) {
  const double v[2][2] = {{-10.5, -11.0}, {-10.25, -10.75}};
  make(2, 1, {100, 200}, [&](int t, int, int i) { return v[t][i]; });
  const std::string p = dir.path("Results.dat");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_EQ(testutil::slurp(p), fixture("two_traces.dat"));
}

TEST_F(DataFiles, ThreeTracesTwoLevelStepsWriteAndReadBack) {
  make(3, 2, {100, 150}, threeByTwo);
  const std::string p = dir.path("Results.xls");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_EQ(testutil::slurp(p), fixture("three_by_two.dat"));

  testutil::resetCore();
  G0Frq = {1, 2, 3};
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  EXPECT_EQ(NTrc, 3);
  EXPECT_EQ(NLvl, 2);
  EXPECT_EQ(NSmp, 2);
  EXPECT_EQ(AnFrq, (std::vector<double>{100, 150}));
  EXPECT_EQ(G0Frq, (std::vector<double>{1, 2, 3}));  // not the loader's
  EXPECT_EQ(Nrm, std::vector<double>(2, 0.0));
  for (int t = 0; t < 3; ++t)
    for (int l = 0; l < 2; ++l) {
      ASSERT_NE(r.at(t, l), nullptr);
      EXPECT_EQ(r.at(t, l)->hPnt, 0);
      EXPECT_EQ(r.at(t, l)->hPlt, 0);
      for (int i = 0; i < 2; ++i) {
        double v = 0;
        ASSERT_TRUE(r.get(t, l, i, v));
        EXPECT_EQ(v, threeByTwo(t, l, i)) << t << " " << l << " " << i;
      }
    }
}

TEST_F(DataFiles, FixtureReadIntoTheRightPlaces) {
  const std::string p = dir.path("in.dat");
  testutil::spit(p, fixture("three_by_two.dat"));
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  double v = 0;
  ASSERT_TRUE(r.get(2, 1, 0, v));
  EXPECT_EQ(v, -21.5);
  ASSERT_TRUE(r.get(1, 0, 1, v));
  EXPECT_EQ(v, -110.5);
}

TEST_F(DataFiles, OtherNamesGiveTheDataFile) {
  make(1, 1, {5}, [](int, int, int) { return 1.0; });
  for (const char* name : {"Results.txt", "Results", "fda.dat"}) {
    const std::string p = dir.path(name);
    ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
    EXPECT_EQ(testutil::slurp(p).rfind("Repetition  Count: 1\n", 0), 0u) << name;
  }
}

TEST_F(DataFiles, NoTraceYet) {
  NLvl = 1;
  NSmp = 2;
  AnFrq = {100, 200};
  const std::string p = dir.path("empty.dat");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_EQ(testutil::slurp(p),
            "Repetition  Count: 0\nLevel Sweep Count: 1\nMeasurement Count: 2\n100.000000\n200.000000\n");
}

TEST_F(DataFiles, CorrectionTable) {
  const double v[3] = {-10.5, -11.25, -0.0005};
  make(1, 1, {100, 200.5, 1000}, [&](int, int, int i) { return v[i]; });
  const std::string p = dir.path("Cable1.fda");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_EQ(testutil::slurp(p), fixture("cable1.fda"));
}

TEST_F(DataFiles, CorrectionTableHoldsTraceZeroLevelZeroMinusRlv) {
  make(3, 2, {100}, threeByTwo);
  g1.Rlv = -1;
  const std::string p = dir.path("x.FDA");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  const std::string t = testutil::slurp(p);
  EXPECT_NE(t.find("<TableName value=\"x\" type=\"bstr\" />"), std::string::npos);
  EXPECT_NE(t.find("<Vector count=\"1\" type=\"r8\" data=\"100000000.000000\" />"), std::string::npos);
  EXPECT_NE(t.find("<Vector count=\"1\" type=\"r8\" data=\"0.500\" />"), std::string::npos);
}

TEST_F(DataFiles, TableNames) {
  EXPECT_TRUE(IsFdaPath("Results.FDA"));
  EXPECT_TRUE(IsFdaPath("/x.fda/y.dat"));
  EXPECT_FALSE(IsFdaPath("Results.fd"));
  EXPECT_FALSE(IsFdaPath("fda"));
  EXPECT_EQ(FdaTableName("/home/u/Cable1.fda"), "Cable1");
  EXPECT_EQ(FdaTableName("a.FDA"), "a");
  EXPECT_EQ(FdaTableName("b.fda.fda"), "b");
  EXPECT_EQ(FdaTableName("c.Fda.bak"), "c");
  EXPECT_EQ(FdaTableName("/x.fda/y.dat"), "y.dat");
  EXPECT_EQ(XmlEscape("R&D <1> \"q\" 'a'"), "R&amp;D &lt;1&gt; &quot;q&quot; &apos;a&apos;");
}

TEST_F(DataFiles, TableNameWithReservedCharactersIsEscaped) {
  make(1, 1, {1}, [](int, int, int) { return 0.0; });
  const std::string p = dir.path("R&D\"<x>.fda");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_NE(testutil::slurp(p).find("<TableName value=\"R&amp;D&quot;&lt;x&gt;\" type=\"bstr\" />"),
            std::string::npos);
}

TEST_F(DataFiles, CorrectionTableOfEmptyStoreIsRefused) {
  NSmp = 2;
  AnFrq = {1, 2};
  EXPECT_EQ(SaveDatFileTo(dir.path("e.fda").c_str()), -1);
  EXPECT_EQ(testutil::fileCount(dir.dir()), 0);
  NLvl = 0;  // a trace without level steps is no better
  NTrc = 1;
  ASSERT_EQ(MakAllArr(), 0);
  EXPECT_EQ(SaveDatFileTo(dir.path("e.fda").c_str()), -1);
  NLvl = 1;
  NSmp = 0;
  AnFrq.clear();
  ASSERT_EQ(MakAllArr(), 0);
  EXPECT_EQ(SaveDatFileTo(dir.path("e.fda").c_str()), -1);
  EXPECT_EQ(testutil::fileCount(dir.dir()), 0);
}

TEST_F(DataFiles, NormalizationFile) {
  const double v[2][2] = {{-10, -10.5}, {-11, -11.5}};
  g1.LMin = -90;
  g2.LMin = 10;
  make(1, 2, {100, 200}, [&](int, int l, int i) { return v[l][i]; });
  g1.LMin = -30;  // changed after measuring: the file keeps the levels measured with
  g2.LMin = 0;
  for (const char* name : {"n.dat", "n.fda"}) {
    const std::string p = dir.path(name);
    ASSERT_EQ(SaveNormTo(p.c_str()), 0);
    EXPECT_EQ(testutil::slurp(p), fixture("norm_1x2.txt")) << name;
  }
}

// A data file holds no levels: its normalization file is against the levels
// in force when it is written, not those in force when it was loaded.
TEST_F(DataFiles, NormalizationFileOfALoadedFileIsAgainstTheLevelsInForce) {
  const std::string in = dir.path("in.dat"), out = dir.path("n.dat");
  testutil::spit(in, "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 2\n"
                     "100.000000 -31.000\n200.000000 -30.500\n");
  g1.LMin = -10;
  g2.LMin = 0;
  ASSERT_EQ(LoadDatFileFrom(in.c_str()), 0);
  g1.LMin = -30;
  g2.LMin = 3;
  ASSERT_EQ(SaveNormTo(out.c_str()), 0);
  EXPECT_EQ(testutil::slurp(out), "100.000000 -1.000 -34.000\n200.000000 -0.500 -33.500\n");
}

TEST_F(DataFiles, WritersFollowTheStoresSweepNotALaterPlan) {
  NTrc = 1;
  NLvl = 1;
  NSmp = 2;
  AnFrq = {1, 2};
  ASSERT_EQ(MakAllArr(), 0);
  r.put(0, 0, 1, -3);
  NLvl = 2;  // re-planned after the trace was made
  NSmp = 3;
  AnFrq = {5, 6, 7};
  const std::string p = dir.path("m.dat");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_EQ(testutil::slurp(p),
            "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 2\n"
            "1.000000 0.000\n2.000000 -3.000\n");
  ASSERT_EQ(SaveNormTo(p.c_str()), 0);
  EXPECT_EQ(testutil::slurp(p), "1.000000 0.000 0.000\n2.000000 -3.000 -3.000\n");
}

TEST_F(DataFiles, SavingReplacesTheOldFileOnlyWhenComplete) {
  make(1, 1, {1, 2}, [](int, int, int i) { return i; });
  const std::string p = dir.path("old.dat");
  testutil::spit(p, "old");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  EXPECT_NE(testutil::slurp(p), "old");

  EXPECT_EQ(SaveDatFileTo(dir.path("none/x.dat").c_str()), -1);
  EXPECT_EQ(SaveNormTo(dir.path("none/x.dat").c_str()), -1);
  EXPECT_EQ(SaveDatFileTo(""), -1);
  EXPECT_EQ(SaveDatFileTo(nullptr), -1);

  const std::string ro = dir.path("ro.dat");
  testutil::spit(ro, "keep");
  ::chmod(ro.c_str(), 0444);
  EXPECT_EQ(SaveDatFileTo(ro.c_str()), -1);
  EXPECT_EQ(testutil::slurp(ro), "keep");
}

TEST_F(DataFiles, WriteErrorIsReportedAndTheOldFileStays) {
  make(10, 10, std::vector<double>(2000, 123.456), [](int, int, int) { return -99.999; });
  const std::string p = dir.path("big.dat");
  testutil::spit(p, "previous");
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 200000;  // the file needs about 1.6 MB
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int dat = SaveDatFileTo(p.c_str());
  const int nrm = SaveNormTo(p.c_str());
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(dat, -1);
  EXPECT_EQ(nrm, -1);
  EXPECT_EQ(testutil::slurp(p), "previous");
  EXPECT_EQ(testutil::fileCount(dir.dir()), 1);
}

TEST_F(DataFiles, BytesEqualFprintf) {
  std::uint64_t x = 12345;
  auto rnd = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<double>(x >> 11) / 9007199254740992.0;
  };
  std::vector<double> frq(700);
  for (auto& f : frq) f = 1e5 * rnd();
  frq[0] = -0.0;
  frq[1] = 0.0000005;
  make(4, 3, frq, [&](int t, int l, int i) {
    if (i == 0) return -0.0;
    if (i == 1) return (2 * t + 1) / 16.0;  // exact ties
    if (i == 2) return -1e12 * (l + 1);
    return -200 + 220 * rnd();
  });
  const std::string fastPath = dir.path("fast.dat"), refPath = dir.path("ref.dat");
  ASSERT_EQ(SaveDatFileTo(fastPath.c_str()), 0);
  ASSERT_EQ(testutil::stdioWriteDat(refPath.c_str(), r, NTrc, NLvl, NSmp, AnFrq), 0);
  EXPECT_EQ(testutil::slurp(fastPath), testutil::slurp(refPath));

  // And the fast reader takes what fscanf takes.
  TrcStore ref;
  int nt = 0, nl = 0, ns = 0;
  std::vector<double> rf;
  ASSERT_EQ(testutil::stdioReadDat(refPath.c_str(), ref, nt, nl, ns, rf), 0);
  ASSERT_EQ(LoadDatFileFrom(fastPath.c_str()), 0);
  EXPECT_EQ(AnFrq, rf);
  for (int t = 0; t < nt; ++t)
    for (int l = 0; l < nl; ++l) EXPECT_EQ(r.at(t, l)->Val, ref.at(t, l)->Val);
}

TEST_F(DataFiles, ReaderLineEndsAndHeaderWords) {
  const std::string word(5000, 'W');
  const std::string p = dir.path("odd.dat");
  testutil::spit(p, word + " " + word + " 1\r\nLevel Sweep Count: 1 Measurement\tCount:\r\n2 \r\n 10.5\r\n-1\n\n20 +2.5e0");
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  EXPECT_EQ(AnFrq, (std::vector<double>{10.5, 20}));
  EXPECT_EQ(r.at(0, 0)->Val, (std::vector<double>{-1, 2.5}));
}

TEST_F(DataFiles, ReaderMissingValuesStayZero) {
  const std::string p = dir.path("short.dat");
  testutil::spit(p, "R C: 1\nL S C: 2\nM C: 3\n1 -1 -2\n2 -3 x -4\n3 -5 -6\n              ");
  EXPECT_EQ(LoadDatFileFrom(p.c_str()), 1);
  EXPECT_EQ(NSmp, 3);
  EXPECT_EQ(AnFrq, (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(r.at(0, 0)->Val, (std::vector<double>{-1, -3, 0}));
  EXPECT_EQ(r.at(0, 1)->Val, (std::vector<double>{-2, 0, 0}));
}

TEST_F(DataFiles, ReaderRefusesBadHeadersAndCounts) {
  make(1, 1, {7}, [](int, int, int) { return -7.0; });
  const std::string p = dir.path("bad.dat");
  for (const std::string& text :
       {std::string(""), std::string("Repetition  Count: x\n"),
        std::string("Repetition  Count: 1\nLevel Sweep Count: 1\n"),
        std::string("R C: 2147483647\nL S C: 2147483647\nM C: 2147483647\n1 2\n"),
        std::string("R C: 99999999999\nL S C: 1\nM C: 1\n1 2\n"),
        // 67108864 traces of one empty level step: 5 GiB of records from 70 bytes.
        std::string("Repetition  Count: 67108864\nLevel Sweep Count: 1\nMeasurement Count: 0\n")}) {
    testutil::spit(p, text);
    EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1) << text;
    // Nothing has changed.
    EXPECT_EQ(NTrc, 1);
    EXPECT_EQ(NSmp, 1);
    EXPECT_EQ(AnFrq, std::vector<double>{7});
    EXPECT_EQ(r.at(0, 0)->Val[0], -7);
  }
  EXPECT_EQ(LoadDatFileFrom(dir.path("missing.dat").c_str()), -1);
  EXPECT_EQ(LoadDatFileFrom(dir.dir().c_str()), -1);
}

TEST_F(DataFiles, ReaderTakesZeroCounts) {
  const std::string p = dir.path("z.dat");
  testutil::spit(p, "Repetition  Count: 0\nLevel Sweep Count: 1\nMeasurement Count: 2\n100.000000\n200.000000\n");
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  EXPECT_EQ(NTrc, 0);
  EXPECT_EQ(AnFrq, (std::vector<double>{100, 200}));
  EXPECT_TRUE(r.empty());
}

TEST_F(DataFiles, ReaderRefusesHugeStoresWithoutPoints) {
  const std::string p = dir.path("levels.dat");
  testutil::spit(p, "R C: 100000\nL S C: 100000\nM C: 0\n");
  EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1);
  testutil::spit(p, "R C: 2\nL S C: 8\nM C: 0\n");  // saved with no point planned
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  EXPECT_EQ(r.nLvl(1), 8);
  EXPECT_EQ(r.nSmp(1), 0);
}

TEST_F(DataFiles, TextFormattersGiveTheFileBytes) {
  g1.LMin = -90;
  g2.LMin = 10;
  make(3, 2, {100, 150}, threeByTwo);
  const DatShape s{NTrc, NLvl, NSmp};
  std::string dat, nrm;
  FmtDatHeader(dat, s);
  for (int i = 0; i < NSmp; ++i) {
    FmtDatLine(dat, r, s, AnFrq, i);
    FmtNormLine(nrm, r, s, AnFrq, i);
  }
  ASSERT_EQ(SaveDatFileTo(dir.path("a.dat").c_str()), 0);
  ASSERT_EQ(SaveNormTo(dir.path("a.nrm").c_str()), 0);
  EXPECT_EQ(dat, testutil::slurp(dir.path("a.dat")));
  EXPECT_EQ(nrm, testutil::slurp(dir.path("a.nrm")));
  DatContent d;
  ASSERT_EQ(ParseDatText(dat, d), 0);
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.store.at(2, 1)->Val, r.at(2, 1)->Val);
}

TEST_F(DataFiles, ReaderTakesANegativeLevelCountAsItComes) {
  // A level sweep from -10 to -90 dBm in steps of +10 plans -7 level steps:
  // the file saved then has the header and the frequencies only.
  NTrc = 1;
  NLvl = -7;
  NSmp = 3;
  AnFrq = {100, 200, 300};
  ASSERT_EQ(MakAllArr(), 0);
  const std::string p = dir.path("down.dat");
  ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
  ASSERT_EQ(testutil::slurp(p),
            "Repetition  Count: 1\nLevel Sweep Count: -7\nMeasurement Count: 3\n"
            "100.000000\n200.000000\n300.000000\n");
  testutil::resetCore();
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(NLvl, -7);
  EXPECT_EQ(NSmp, 3);
  EXPECT_EQ(AnFrq, (std::vector<double>{100, 200, 300}));
  EXPECT_EQ(r.nLvl(0), 0);
}

TEST_F(DataFiles, NegativeTraceOrPointCountsAreRefusedAndTheStoreStays) {
  // The program never writes them: such a file is not one of its data files.
  make(1, 1, {7}, [](int, int, int) { return -7.0; });
  const std::string p = dir.path("neg.dat");
  for (const std::string& text :
       {fixture("negative_traces.dat"), fixture("negative_points.dat"),
        std::string("R C: -1\nL S C: 1\nM C: 2\n100\n200\n"), std::string("R C: 1\nL S C: -3\nM C: -1\n")}) {
    testutil::spit(p, text);
    EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1) << text;
    EXPECT_EQ(NTrc, 1);
    EXPECT_EQ(NSmp, 1);
    EXPECT_EQ(AnFrq, std::vector<double>{7});
    EXPECT_EQ(firstReading(), -7);
  }
}

TEST_F(DataFiles, ShortFilesLoadWithZerosFromTheFirstMissingValue) {
  const std::string p = dir.path("short.dat");
  testutil::spit(p, "R C: 1\nL S C: 1\nM C: 1000\n1 2\n");
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 1);
  ASSERT_EQ(NSmp, 1000);
  EXPECT_EQ(AnFrq[0], 1);
  EXPECT_EQ(AnFrq[1], 0);
  EXPECT_EQ(r.at(0, 0)->Val[0], 2);
  EXPECT_EQ(r.at(0, 0)->Val[999], 0);
  // The header alone: a store of zeros of the size it names.
  testutil::spit(p, "Repetition  Count: 20\nLevel Sweep Count: 30\nMeasurement Count: 4000\n");
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 1);
  EXPECT_EQ(NTrc, 20);
  EXPECT_EQ(r.values(), 20u * 30u * 4000u);
  EXPECT_EQ(AnFrq, std::vector<double>(4000, 0.0));
  EXPECT_EQ(Nrm.size(), 4000u);
}

TEST_F(DataFiles, ReaderRefusesWhatTheStoreCannotHoldBeforeBuildingIt) {
  const std::string p = dir.path("huge.dat");
  testutil::spit(p, "Repetition  Count: 67108864\nLevel Sweep Count: 1\nMeasurement Count: 0\n");
  int st = 0;
  std::size_t asked = 0;
  {
    testutil::AllocMeter meter(std::size_t(64) << 20);
    st = LoadDatFileFrom(p.c_str());
    asked = meter.requested();
  }
  EXPECT_EQ(st, -1);
  EXPECT_LT(asked, std::size_t(1) << 20);
}

TEST_F(DataFiles, ReaderReadsTheFileInPieces) {
  // 2000 points of one reading, each value followed by 2000 blanks: a file
  // of 8 MB for a store of a few kB.
  std::string text = "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 2000\n";
  const std::string gap(2000, ' ');
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + gap + std::to_string(-i) + gap + "\n";
  const std::string p = dir.path("wide.dat");
  testutil::spit(p, text);
  int st = -1;
  std::size_t asked = 0;
  {
    testutil::AllocMeter meter;
    st = LoadDatFileFrom(p.c_str());
    asked = meter.requested();
  }
  ASSERT_EQ(st, 0);
  EXPECT_LT(asked, std::size_t(1) << 20) << "of a file of " << text.size() << " bytes";
  EXPECT_EQ(AnFrq[1999], 1999);
  EXPECT_EQ(r.at(0, 0)->Val[1999], -1999);
  // A value that spans the pieces in which the file is read is one value.
  std::string split = "R C: 1\nL S C: 1\nM C: 2\n" + std::string(65530, ' ') + "12345.678 -1.5e+02 7 8";
  testutil::spit(p, split);
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0);
  EXPECT_EQ(AnFrq, (std::vector<double>{12345.678, 7}));
  EXPECT_EQ(r.at(0, 0)->Val, (std::vector<double>{-150, 8}));
}

TEST_F(DataFiles, ValuesUpToTheLongestTokenAreReadWhereverThePiecesEnd) {
  // The file is read in pieces of 64 KiB after the first 16,385 bytes, so a
  // piece ends after byte 81,921. A value of 65,535 characters ("100.000...")
  // that ends on that byte, just before it or just after it is read whole. A
  // value longer than any piece that follows it is no number: the values end
  // there.
  const std::size_t kLen = (std::size_t(64) << 10) - 1;
  auto value = [&](int k) {
    std::string v = std::to_string(k) + ".";
    return v + std::string(kLen - v.size(), '0');
  };
  const std::string head = "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 2\n";
  const std::string p = dir.path("long.dat");
  for (const std::size_t lastByte : {81919, 81920, 81921, 81922, 81923}) {
    const std::string text = head + std::string(lastByte - kLen - head.size(), ' ') + value(100) + " " + value(-1) +
                             "\n" + value(200) + " " + value(-2) + "\n";
    testutil::spit(p, text);
    ASSERT_EQ(LoadDatFileFrom(p.c_str()), 0) << "first value ends on byte " << lastByte;
    EXPECT_EQ(AnFrq, (std::vector<double>{100, 200})) << "first value ends on byte " << lastByte;
    EXPECT_EQ(r.at(0, 0)->Val, (std::vector<double>{-1, -2})) << "first value ends on byte " << lastByte;
  }
  testutil::spit(p, head + "100 -1 " + std::string(200000, '7') + " -2\n");
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 1);
  EXPECT_EQ(AnFrq, (std::vector<double>{100, 0}));
  EXPECT_EQ(r.at(0, 0)->Val, (std::vector<double>{-1, 0}));
}

TEST_F(DataFiles, EveryFailedAllocationRefusesTheFileAndKeepsTheStore) {
  make(1, 1, {7}, [](int, int, int) { return -7.0; });
  const std::string p = dir.path("ok.dat");
  testutil::spit(p, "Repetition  Count: 2\nLevel Sweep Count: 2\nMeasurement Count: 2\n1 2 3 4 5\n6 7 8 9 10\n");
  bool loaded = false;
  for (long k = 0; k < 1000 && !loaded; ++k) {
    int st = 0;
    bool refused = false, threw = false;
    {
      testutil::AllocMeter meter(SIZE_MAX, k);
      try {
        st = LoadDatFileFrom(p.c_str());
      } catch (...) {
        threw = true;
      }
      refused = meter.refused();
    }
    EXPECT_FALSE(threw) << "allocation " << k;
    if (!refused) {
      EXPECT_EQ(st, 0);
      loaded = true;
      break;
    }
    EXPECT_EQ(st, -1) << "allocation " << k;
    EXPECT_EQ(NTrc, 1);
    EXPECT_EQ(AnFrq, std::vector<double>{7});
    EXPECT_EQ(firstReading(), -7);
  }
  ASSERT_TRUE(loaded);
  EXPECT_EQ(r.at(1, 1)->Val, (std::vector<double>{5, 10}));
}

TEST_F(DataFiles, NamedPipeOrDeviceIsRefusedWithoutWaiting) {
  const std::string fifo = dir.path("pipe.dat");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening for reading with no writer would wait for ever; a writer that
  // comes and goes after a while frees such a wait.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int k = 0; k < 100 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  const auto t0 = std::chrono::steady_clock::now();
  const int st = LoadDatFileFrom(fifo.c_str());
  const auto took = std::chrono::steady_clock::now() - t0;
  done = true;
  writer.join();
  EXPECT_EQ(st, -1);
  EXPECT_LT(took, std::chrono::seconds(4));
  // A device that never ends: refused before any of it is read.
  EXPECT_EQ(tqtest::within(std::chrono::seconds(10), "reading /dev/zero", [] { return LoadDatFileFrom("/dev/zero"); }),
            -1);
}

namespace {

// A file of the given head followed by a hole up to size bytes (which reads
// as NUL bytes and takes no disk space).
void sparseFile(const std::string& path, const std::string& head, off_t size) {
  testutil::spit(path, head);
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

}  // namespace

TEST_F(DataFiles, ShortFilesClaimingHugeCountsAreRefusedUntried) {
  make(1, 1, {7}, [](int, int, int) { return -7.0; });
  // 75 bytes asking for 10^8 points; 71 bytes asking for 3 x 1000 x 170000 readings.
  for (const char* name : {"claims_100m_points.dat", "claims_3x1000x170000.dat"}) {
    const std::string p = dir.path(name);
    testutil::spit(p, fixture(name));
    int st = 0;
    bool refused = false;
    std::size_t asked = 0;
    {
      testutil::AllocMeter meter(std::size_t(64) << 20);
      st = LoadDatFileFrom(p.c_str());
      refused = meter.refused();
      asked = meter.requested();
    }
    EXPECT_EQ(st, -1) << name;
    EXPECT_FALSE(refused) << name << ": the store was attempted";
    EXPECT_LT(asked, std::size_t(1) << 20) << name;
    EXPECT_EQ(NTrc, 1);
    EXPECT_EQ(AnFrq, std::vector<double>{7});
    EXPECT_EQ(firstReading(), -7);
  }
}

TEST_F(DataFiles, LargeCountsLoadOnlyFromAFileThatCanHoldTheirValues) {
  // 9 million points of one reading: 18 million numbers, at least 36 MB of
  // text. A file that long loads (values missing from the hole on are 0); the
  // same header in a file of 1 MB cannot hold them and is refused.
  const std::string head = "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 9000000\n100 -1\n";
  const std::string p = dir.path("large.dat");
  sparseFile(p, head, off_t(40) << 20);
  ASSERT_EQ(LoadDatFileFrom(p.c_str()), 1);
  EXPECT_EQ(NSmp, 9000000);
  EXPECT_EQ(AnFrq[0], 100);
  EXPECT_EQ(r.at(0, 0)->Val[0], -1);
  EXPECT_EQ(r.at(0, 0)->Val[8999999], 0);
  sparseFile(p, head, off_t(1) << 20);
  EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1);
  EXPECT_EQ(NSmp, 9000000);  // the store loaded before stays
}

TEST_F(DataFiles, AHeaderLongerThanAFewKilobytesIsRefused) {
  make(1, 1, {7}, [](int, int, int) { return -7.0; });
  const std::string p = dir.path("long.dat");
  const std::string counts = " 1\nLevel Sweep Count: 1\nMeasurement Count: 1\n100 -1\n";
  for (const std::string& text : {std::string(20000, 'W') + " Count:" + counts,
                                  "Repetition" + std::string(20000, ' ') + "Count:" + counts,
                                  "Repetition  Count:" + std::string(20000, '\n') + counts}) {
    testutil::spit(p, text);
    EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1) << text.size();
    EXPECT_EQ(AnFrq, std::vector<double>{7});
  }
  // A point count whose digits run across the 16 KiB mark: read up to the
  // mark it would be 1 instead of 12, so the header is refused, not cut.
  const std::string head = "Repetition  Count: 1\nLevel Sweep Count: 1\n";
  const std::string label = "Measurement Count: ";
  std::string text = head + std::string((16 << 10) - 1 - head.size() - label.size(), ' ') + label + "12\n";
  for (int i = 0; i < 12; ++i) text += "100 -1\n";
  testutil::spit(p, text);
  EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1);
  EXPECT_EQ(AnFrq, std::vector<double>{7});
}

TEST_F(DataFiles, AFileOfNulBytesIsRefusedAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 4 GiB of NUL bytes, one endless header word: the read must end within
  // its first kilobytes, long before the alarm ends the process.
  const std::string p = dir.path("nul.dat");
  sparseFile(p, "", off_t(4) << 30);
  EXPECT_EXIT(
      {
        ::alarm(3);
        const int st = LoadDatFileFrom(p.c_str());
        std::error_code ec;
        std::filesystem::remove_all(dir.dir(), ec);  // the child's own copy of the file
        std::_Exit(st == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DataFiles, EveryByteALoadTakesIsChargedToTheLimit) {
  // The smallest limit that takes the file, then what the load asks the heap
  // for under it: no more than the limit and the reader's own buffer.
  struct Shape {
    int nTrc, nLvl, nSmp;
  };
  for (const Shape& s : {Shape{1, 1, 50000}, Shape{2, 3, 5000}, Shape{1, 4000, 2}}) {
    testutil::resetCore();
    std::vector<double> frq(static_cast<std::size_t>(s.nSmp));
    for (std::size_t i = 0; i < frq.size(); ++i) frq[i] = 100.0 + static_cast<double>(i);
    make(s.nTrc, s.nLvl, frq, [](int t, int l, int i) { return -(t + l + i % 7); });
    const std::string p = dir.path("shape.dat");
    ASSERT_EQ(SaveDatFileTo(p.c_str()), 0);
    std::size_t lo = 0, hi = std::size_t(1) << 24;  // readings; hi takes it
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      testutil::resetCore();
      TrcStoreLimit(mid);
      (LoadDatFileFrom(p.c_str()) == 0 ? hi : lo) = mid;
    }
    testutil::resetCore();
    TrcStoreLimit(hi);
    int st = -1;
    std::size_t asked = 0;
    {
      testutil::AllocMeter meter;
      st = LoadDatFileFrom(p.c_str());
      asked = meter.requested();
    }
    TrcStoreLimit(std::size_t(512) << 20);
    ASSERT_EQ(st, 0);
    EXPECT_LE(asked, hi * sizeof(double) + (std::size_t(256) << 10))
        << s.nTrc << " x " << s.nLvl << " x " << s.nSmp << ": limit " << hi * sizeof(double) << " bytes";
  }
}

TEST_F(DataFiles, WritingTakesNoMemoryThatGrowsWithTheStore) {
  struct Case {
    const char* name;
    int nLvlSmall, nSmpSmall, nLvlLarge, nSmpLarge;
  };
  // Many level steps (columns) for the data and normalization files, many
  // points for the correction table.
  for (const Case& c : {Case{"w.dat", 1000, 2, 200000, 2}, Case{"w.nrm", 1000, 2, 200000, 2},
                        Case{"w.fda", 1, 1000, 1, 1000000}}) {
    std::size_t asked[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      testutil::resetCore();
      const int nLvl = k ? c.nLvlLarge : c.nLvlSmall, nSmp = k ? c.nSmpLarge : c.nSmpSmall;
      make(1, nLvl, std::vector<double>(static_cast<std::size_t>(nSmp), 100.0),
           [](int, int, int) { return -1.5; });
      const std::string p = dir.path(c.name);
      testutil::AllocMeter meter;
      const bool nrm = std::string(c.name) == "w.nrm";
      ASSERT_EQ(nrm ? SaveNormTo(p.c_str()) : SaveDatFileTo(p.c_str()), 0) << c.name;
      asked[k] = meter.requested();
    }
    EXPECT_LT(asked[1], asked[0] + (std::size_t(256) << 10))
        << c.name << ": " << asked[0] << " bytes for the small store, " << asked[1] << " for the large";
  }
}

TEST_F(DataFiles, EveryFailedAllocationInASaveIsReportedAndTheOldFileStays) {
  make(2, 2, {100, 200, 300}, threeByTwo);
  for (const char* name : {"s.dat", "s.fda"}) {
    const std::string p = dir.path(name);
    bool saved = false;
    for (long k = 0; k < 1000 && !saved; ++k) {
      testutil::spit(p, "old");
      int st = 0;
      bool refused = false, threw = false;
      {
        testutil::AllocMeter meter(SIZE_MAX, k);
        try {
          st = SaveDatFileTo(p.c_str());
        } catch (...) {
          threw = true;
        }
        refused = meter.refused();
      }
      ASSERT_FALSE(threw) << name << ": allocation " << k;
      if (!refused) {
        EXPECT_EQ(st, 0) << name;
        saved = true;
        break;
      }
      EXPECT_NE(st, 0) << name << ": allocation " << k;
      EXPECT_EQ(testutil::slurp(p), "old") << name << ": allocation " << k;
    }
    EXPECT_TRUE(saved) << name;
    EXPECT_NE(testutil::slurp(p), "old");
  }
}

namespace {

// What the reader says of a file it refuses; "" when it read the file.
std::string whyRefused(const std::string& path) {
  DatContent d;
  std::string why = "(not set)";
  const int st = ReadDatFile(path.c_str(), d, 0, &why);
  if (st < 0) return why;  // moved: takes no memory
  return "(read, status " + std::to_string(st) + ", why \"" + why + "\")";
}

}  // namespace

TEST_F(DataFiles, EveryRefusalSaysWhyAndKeepsTheStore) {
  struct Case {
    const char* what;
    std::string text;
    off_t size;  // a hole up to this size after the text; 0 none
    std::string why;
  };
  const std::string noCounts =
      "It does not begin with the Repetition, Level Sweep and Measurement counts of a data file.";
  const std::string longHeader = "Its header does not end within its first 16 KiB.";
  const std::string counts1 = "Level Sweep Count: 1\nMeasurement Count: 1\n100 -1\n";
  const Case cases[] = {
      {"empty", "", 0, noCounts},
      {"text", "this is not a data file\n", 0, noCounts},
      {"count not a number", "Repetition  Count: x\nLevel Sweep Count: 1\nMeasurement Count: 1\n", 0, noCounts},
      {"two counts only", "Repetition  Count: 1\nLevel Sweep Count: 1\n", 0, noCounts},
      {"negative traces", fixture("negative_traces.dat"), 0, "Its Repetition Count is negative (-5)."},
      {"negative points", fixture("negative_points.dat"), 0, "Its Measurement Count is negative (-2)."},
      {"long first word", std::string(20000, 'W') + " Count: 1\n" + counts1, 0, longHeader},
      {"long gap", "Repetition  Count:" + std::string(20000, '\n') + "1\n" + counts1, 0, longHeader},
      {"NUL bytes", "", off_t(1) << 20, longHeader},
      // 10^8 points of one reading: 2 x 10^8 values in 75 bytes.
      {"short, 10^8 points", fixture("claims_100m_points.dat"), 0,
       "It is too short to hold the 200000000 values that its counts name."},
      // 170,000 points of a frequency and 3 x 1000 readings.
      {"short, 3 x 1000 x 170000", fixture("claims_3x1000x170000.dat"), 0,
       "It is too short to hold the 510170000 values that its counts name."},
      // The same 10^8 points, two values and a hole up to 4 GiB: the file
      // seems long enough, but its values end at the hole's NUL bytes.
      {"hole after two values", "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 100000000\n100 -1\n",
       off_t(4) << 30, "Its values end after 2 of the 200000000 that its counts name."},
      {"text after two values",
       "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 100000000\n100 -1 end\n", off_t(4) << 30,
       "Its values end after 2 of the 200000000 that its counts name."},
  };
  make(1, 1, {7}, [](int, int, int) { return -7.0; });
  for (const Case& c : cases) {
    const std::string p = dir.path("bad.dat");
    std::filesystem::remove(p);
    testutil::spit(p, c.text);
    if (c.size) {
      ASSERT_EQ(::truncate(p.c_str(), c.size), 0);
    }
    EXPECT_EQ(whyRefused(p), c.why) << c.what;
    EXPECT_EQ(LoadDatFileFrom(p.c_str()), -1) << c.what;
    EXPECT_EQ(NTrc, 1) << c.what;
    EXPECT_EQ(AnFrq, std::vector<double>{7}) << c.what;
    EXPECT_EQ(firstReading(), -7) << c.what;
  }
}

TEST_F(DataFiles, AFileThatIsNotAFileToReadSaysWhat) {
  const std::string fifo = dir.path("pipe.dat");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(whyRefused(dir.dir()), "It is a folder, not a file.");
  EXPECT_EQ(whyRefused(fifo), "It is not a regular file.");
  EXPECT_EQ(whyRefused("/dev/null"), "It is not a regular file.");
  EXPECT_EQ(whyRefused(dir.path("missing.dat")), "It cannot be opened (No such file or directory).");
}

TEST_F(DataFiles, AStoreBeyondTheLimitOrTheMemoryLeftSaysSo) {
  // 200,000 points of one reading: the readings, the frequencies, their copy
  // in the store's sweep and Nrm, 4 x 1.6 MB = 6.1 MiB.
  const std::string p = dir.path("wide.dat");
  testutil::spit(p, "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 200000\n");
  TrcStoreLimit((std::size_t(5) << 20) / sizeof(double));
  EXPECT_EQ(whyRefused(p), "It holds more readings than the memory limit allows: they need 7 MB, the limit is 5 MB.");
  TrcStoreLimit(std::size_t(512) << 20);
  std::string why;
  {
    testutil::AllocMeter meter(std::size_t(1) << 20);
    why = whyRefused(p);
  }
  EXPECT_EQ(why, "There is not enough memory to read it.");
  EXPECT_EQ(LoadDatFileFrom(p.c_str()), 1);  // with memory and within the limit: 200,000 zeros
}

TEST_F(DataFiles, APointCountEndingOnTheHeadersLastByteIsRead) {
  // The header lies within the first 16,384 bytes: a point count whose last
  // digit is byte 16,384 is whole; one whose last digit is byte 16,385 may
  // have been cut and is refused.
  const std::string head = "Repetition  Count: 1\nLevel Sweep Count: 1\n";
  const std::string label = "Measurement Count: ";
  struct Case {
    std::size_t lastDigit;  // byte of the count's last digit, from 1
    int st;
  };
  for (const Case c : {Case{16384, 0}, Case{16385, -1}, Case{16383, 0}}) {
    testutil::resetCore();
    std::string text = head + std::string(c.lastDigit - 2 - head.size() - label.size(), ' ') + label + "12\n";
    ASSERT_EQ(text.size(), c.lastDigit + 1);
    for (int i = 0; i < 12; ++i) text += std::to_string(100 + i) + " -1\n";
    const std::string p = dir.path("edge.dat");
    testutil::spit(p, text);
    EXPECT_EQ(LoadDatFileFrom(p.c_str()), c.st) << "last digit at byte " << c.lastDigit;
    if (c.st == 0) {
      EXPECT_EQ(NSmp, 12) << "last digit at byte " << c.lastDigit;
      ASSERT_EQ(AnFrq.size(), 12u) << "last digit at byte " << c.lastDigit;
      EXPECT_EQ(AnFrq.back(), 111) << "last digit at byte " << c.lastDigit;
    } else {
      EXPECT_EQ(whyRefused(p), "Its header does not end within its first 16 KiB.");
      EXPECT_EQ(NTrc, 0);
    }
  }
}
