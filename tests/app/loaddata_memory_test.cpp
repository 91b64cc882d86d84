// What Load Data and Print Data take from memory, read as the process's peak
// in a child process, and Load Data under an address-space limit: the program
// lives on and keeps what it showed when the file does not fit. The loaded
// plots are drawn from the store itself.
#include <gmock/gmock.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "quanrel/datafiles.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "support/app_fixture.h"
#include "support/child_measure.h"
#include "ui/ui.h"

using apptest::AppTest;
using apptest::canResetPeak;
using apptest::resetPeak;
using apptest::statusKb;
using apptest::tell;
using apptest::told;
using apptest::writeFile;

namespace {

std::string datHeader(int nTrc, int nLvl, long nSmp) {
  return "Repetition  Count: " + std::to_string(nTrc) + "\nLevel Sweep Count: " + std::to_string(nLvl) +
         "\nMeasurement Count: " + std::to_string(nSmp) + "\n";
}

// The data file header and one point line, then a hole up to size bytes: a
// file that seems long enough to hold what the header names, whose values
// end at the hole's NUL bytes. Such a file loads only while the values it
// lacks are few (the rest of the store stays 0).
void sparseDataFile(const std::string& path, int nTrc, int nLvl, long nSmp, off_t size) {
  writeFile(path, datHeader(nTrc, nLvl, nSmp) + "100 -1\n");
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// A data file that holds every value it names: 100 and -1 on the first point
// line, 0 on the others.
void fullDataFile(const std::string& path, int nTrc, int nLvl, long nSmp) {
  const long steps = long(nTrc) * nLvl;
  std::string first = "100", zeros = "0";
  for (long k = 0; k < steps; ++k) {
    first += " -1";
    zeros += " 0";
  }
  first += '\n';
  zeros += '\n';
  std::string block;
  for (int k = 0; k < 4096; ++k) block += zeros;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << datHeader(nTrc, nLvl, nSmp);
  if (nSmp > 0) f << first;
  long left = nSmp - 1;
  for (; left >= 4096; left -= 4096) f << block;
  for (; left > 0; --left) f << zeros;
  ASSERT_TRUE(f.good());
}

int numPlots() {
  int n = -1;
  GetCtrlAttribute(hRun, R_GRF, ATTR_NUM_PLOTS, &n);
  return n;
}

// Handles and values of the plots shown (for small graphs).
std::vector<std::vector<double>> shownPlots() {
  std::vector<std::vector<double>> out;
  for (const auto& p : tqui::test::GraphPlots(hRun, R_GRF)) {
    std::vector<double> v{static_cast<double>(p.handle)};
    v.insert(v.end(), p.x.begin(), p.x.end());
    v.insert(v.end(), p.y.begin(), p.y.end());
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

TEST_F(AppTest, LoadDataTakesTheStoreAndItsFrequencyTablesAndNoCopies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!canResetPeak()) GTEST_SKIP() << "the kernel does not reset the peak of a process";
  writeCfg();
  start();
  constexpr long kN = 4'000'000;
  const std::string path = dir + "/wide.dat";
  sparseDataFile(path, 1, 1, kN, off_t(64) << 20);
  const auto child = [&] {
    ::alarm(60);
    ProcessDrawEvents();
    resetPeak();
    const long before = statusKb("VmHWM:");
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
    menu(M_RES_LOADAT);
    ProcessDrawEvents();
    const long grew = (statusKb("VmHWM:") - before) * 1024;
    // The readings and three tables of 8 bytes a point: the plan's
    // frequencies, the store's sweep record's and Nrm.
    const long want = 4 * 8 * kN;
    tell("Load Data of 1 x 1 x 4,000,000: the peak grew by " + std::to_string(grew) +
         " bytes for the readings and tables of " + std::to_string(want));
    exitChild(NSmp == kN && numPlots() == 1 && grew <= want + (24L << 20) ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  std::printf("%s\n", told().c_str());
}

TEST_F(AppTest, LoadDataOfAFileThatIsMostlyAHoleIsRefusedAtOnceAndKeepsTheTraces) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!canResetPeak()) GTEST_SKIP() << "the kernel does not reset the peak of a process";
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));  // a measured trace and its plots
  // A header claiming 10^8 points, two values, then a hole up to 4 GiB: the
  // file takes a few kB on disk.
  const std::string path = dir + "/hole.dat";
  sparseDataFile(path, 1, 1, 100'000'000, off_t(4) << 30);
  const auto child = [&] {
    ::alarm(60);
    const TrcStore before = r;
    const auto shown = shownPlots();
    ProcessDrawEvents();
    clearPopups();
    resetPeak();
    const long peak = statusKb("VmHWM:");
    const auto t0 = std::chrono::steady_clock::now();
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
    menu(M_RES_LOADAT);
    ProcessDrawEvents();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long grew = (statusKb("VmHWM:") - peak) * 1024;
    bool kept = NSmp == 21 && NTrc == 1 && r.nSmp(0) == 21 && shownPlots() == shown;
    for (int i = 0; i < 21 && kept; ++i) kept = r.at(0, 0)->Val[i] == before.at(0, 0)->Val[i];
    const auto texts = messageTexts();
    const bool said = texts == std::vector<std::string>{"Load Data File / The file cannot be read as a data file: " +
                                                        path + ". Its values end after 2 of the 200000000 that "
                                                               "its counts name."};
    char figures[160];
    std::snprintf(figures, sizeof figures, "Load Data of a 4 GiB hole naming 10^8 points: %.2f s, peak grew by %ld MB",
                  took, grew >> 20);
    tell(std::string(figures) + ", kept " + std::to_string(kept) + ", popup \"" +
         (texts.empty() ? std::string() : texts[0]) + "\"");
    exitChild(kept && said && grew < (64L << 20) ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  std::printf("%s\n", told().c_str());
}

TEST_F(AppTest, LoadDataChargesTheGraphsRecordOfEveryPlotToTheStoreLimit) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));  // a measured trace and its plots
  // 20,000 level steps of one point: a small store, drawn as 20,000 plots.
  constexpr int kSteps = 20000;
  const std::string path = dir + "/steps.dat";
  fullDataFile(path, 1, kSteps, 1);
  // The smallest limit under which the store alone can be read.
  std::size_t lo = 0, hi = std::size_t(1) << 24;  // readings; hi takes it
  const std::size_t old = TrcStoreLimit(hi);
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    TrcStoreLimit(mid);
    DatContent d;
    (ReadDatFile(path.c_str(), d) >= 0 ? hi : lo) = mid;
  }
  // Under it, the plots' records take the load beyond the limit.
  TrcStoreLimit(hi);
  const TrcStore before = r;
  const auto shown = shownPlots();
  clearPopups();
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  TrcStoreLimit(old);
  const auto texts = messageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_THAT(texts[0], ::testing::StartsWith("Load Data File / The file cannot be read as a data file: " + path +
                                              ". It holds more readings than the memory limit allows: "));
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(r.nLvl(0), before.nLvl(0));
  EXPECT_EQ(r.at(0, 0)->Val, before.at(0, 0)->Val);
  EXPECT_EQ(shownPlots(), shown);
  // Within the usual limit it loads: one plot for each level step.
  clearPopups();
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  EXPECT_TRUE(messageTexts().empty());
  EXPECT_EQ(r.nLvl(0), kSteps);
  EXPECT_EQ(numPlots(), kSteps);
}

TEST_F(AppTest, LoadDataUnderAnAddressSpaceLimitKeepsTheProgramAndWhatItShows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (statusKb("VmSize:") <= 0) GTEST_SKIP() << "no /proc/self/status";
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));  // a measured trace and its plots
  constexpr long kN = 20'000'000;
  const std::string path = dir + "/huge.dat";
  fullDataFile(path, 1, 1, kN);
  // The load takes the readings and three frequency tables: 4 x 160 MB.
  constexpr long kNeed = 4 * 8 * kN;
  struct Case {
    long headroomMb;
    bool fits;
  };
  for (const Case c : {Case{400, false}, Case{1000, true}}) {
    const auto child = [&] {
      ::alarm(120);
      const TrcStore before = r;
      const auto shown = shownPlots();
      clearPopups();
      rlimit old{};
      ::getrlimit(RLIMIT_AS, &old);
      rlimit lim = old;
      lim.rlim_cur = static_cast<rlim_t>(statusKb("VmSize:")) * 1024 + (static_cast<rlim_t>(c.headroomMb) << 20);
      ::setrlimit(RLIMIT_AS, &lim);
      tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
      menu(M_RES_LOADAT);
      ProcessDrawEvents();
      ::setrlimit(RLIMIT_AS, &old);
      const bool loaded = NSmp == kN && NTrc == 1 && numPlots() == 1 && r.nSmp(0) == kN;
      bool kept = NSmp == 21 && NTrc == 1 && r.nSmp(0) == 21 && shownPlots() == shown;
      for (int i = 0; i < 21 && kept; ++i) kept = r.at(0, 0)->Val[i] == before.at(0, 0)->Val[i];
      const auto texts = messageTexts();
      const bool said = !texts.empty() && texts[0].rfind("Load Data File / ", 0) == 0;
      const bool mayLoad = TrcStoreMaxBytes() >= static_cast<std::size_t>(kNeed);
      const bool ok = c.fits && mayLoad ? loaded : kept && said;
      tell("headroom " + std::to_string(c.headroomMb) + " MB: loaded " + std::to_string(loaded) + ", kept " +
           std::to_string(kept) + ", popup \"" + (texts.empty() ? std::string() : texts[0]) + "\"");
      exitChild(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << "headroom " << c.headroomMb << " MB";
    std::printf("%s\n", told().c_str());
  }
}

TEST_F(AppTest, PrintDataTakesNoMemoryThatGrowsWithTheStore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!canResetPeak()) GTEST_SKIP() << "the kernel does not reset the peak of a process";
  writeCfg();
  start();
  const std::string pdf = dir + "/data.pdf";
  tqui::test::SetPrintFile(pdf);
  const auto child = [&] {
    ::alarm(120);
    // Printed once small first, so that the printer and its fonts are set up.
    NTrc = 1;
    NLvl = 1;
    NSmp = 2;
    AnFrq = {100, 200};
    MakAllArr();
    menu(M_RES_PRTDAT);
    // 10 points of 400,000 level steps: lines of 3.2 MB, a text of 32 MB.
    NLvl = 400000;
    NSmp = 10;
    AnFrq.assign(10, 100.0);
    MakAllArr();
    for (int l = 0; l < NLvl; ++l)
      for (int i = 0; i < NSmp; ++i) r.put(0, l, i, -12.345);
    resetPeak();
    const long before = statusKb("VmHWM:");
    menu(M_RES_PRTDAT);
    const long grew = (statusKb("VmHWM:") - before) * 1024;
    tell("Print Data of 1 x 400,000 x 10: the peak grew by " + std::to_string(grew) +
         " bytes for a data text of 32 MB");
    std::ifstream f(pdf);
    std::string head(4, '\0');
    f.read(head.data(), 4);
    exitChild(head == "%PDF" && messageTexts().empty() && grew < (16L << 20) ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  std::printf("%s\n", told().c_str());
  tqui::test::SetPrintFile("");
}

TEST_F(AppTest, LoadedTracesArePlottedFromTheStoreItself) {
  writeCfg();
  start();
  const std::string path = dir + "/three.dat";
  writeFile(path,
            "Repetition  Count: 3\nLevel Sweep Count: 2\nMeasurement Count: 2\n"
            "100 -1 -2 -3 -4 -5 -6\n200 -7 -8 -9 -10 -11 -12\n");
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  auto plots = tqui::test::GraphPlots(hRun, R_GRF);
  ASSERT_EQ(plots.size(), 6u);
  for (int t = 0; t < 3; ++t)
    for (int l = 0; l < 2; ++l) {
      const auto& p = plots[static_cast<std::size_t>(2 * t + l)];
      EXPECT_EQ(p.x, (std::vector<double>{100, 200}));
      EXPECT_EQ(p.y, (std::vector<double>{-1.0 - 2 * t - l, -7.0 - 2 * t - l}));
      EXPECT_EQ(p.color, GrfCol[t]);
    }
  // The plot is the store's readings, not a copy of them.
  r.put(2, 1, 0, 5);
  EXPECT_EQ(tqui::test::GraphPlots(hRun, R_GRF)[5].y, (std::vector<double>{5, -12}));
  // Once the store goes, its plots read nothing (and draw nothing) until deleted.
  DelAllArr();
  RefreshGraph(hRun, R_GRF);
  ProcessDrawEvents();
  plots = tqui::test::GraphPlots(hRun, R_GRF);
  ASSERT_EQ(plots.size(), 6u);
  for (const auto& p : plots) EXPECT_TRUE(p.y.empty());
  // Start after loading draws the new trace alone.
  ASSERT_TRUE(click(R_START));
  for (const auto& p : tqui::test::GraphPlots(hRun, R_GRF)) EXPECT_FALSE(p.y.empty());
}

TEST_F(AppTest, NormalizeAndConvLossOfALoadedTraceTooLargeForTheMemoryLeftSaySoAndChangeNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (statusKb("VmSize:") <= 0) GTEST_SKIP() << "no /proc/self/status";
  writeCfg();
  start();
  // 20 M points: each array the commands make takes 160 MB.
  constexpr long kN = 20'000'000;
  const std::string path = dir + "/wide.dat";
  fullDataFile(path, 1, 1, kN);
  for (const int cmd : {R_NORM, R_CLOSS}) {
    const auto child = [&] {
      ::alarm(120);
      tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
      menu(M_RES_LOADAT);
      ProcessDrawEvents();
      if (NSmp != kN || numPlots() != 1) {
        tell("the file did not load");
        exitChild(2);
      }
      clearPopups();
      const std::vector<double> nrm = Nrm;
      rlimit old{};
      ::getrlimit(RLIMIT_AS, &old);
      rlimit lim = old;
      lim.rlim_cur = static_cast<rlim_t>(statusKb("VmSize:")) * 1024 + (rlim_t(64) << 20);
      ::setrlimit(RLIMIT_AS, &lim);
      // The command is called as the button's commit calls it (Conv. Loss is
      // dimmed after Load Data only when the store is empty).
      cbRun(hRun, cmd, EVENT_COMMIT, nullptr, 0, 0);
      ::setrlimit(RLIMIT_AS, &old);
      const auto texts = messageTexts();
      const bool said = !texts.empty() && texts[0].find("not enough memory") != std::string::npos;
      const bool kept = NrmFlg == 0 && CLossFlg == 0 && Nrm == nrm && numPlots() == 1;
      tell(std::string(cmd == R_NORM ? "Normalize" : "Conv. Loss") + ": kept " + std::to_string(kept) +
           ", popup \"" + (texts.empty() ? std::string() : texts[0]) + "\"");
      exitChild(said && kept ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << (cmd == R_NORM ? "Normalize" : "Conv. Loss");
    std::printf("%s\n", told().c_str());
  }
}
