// Save and load of a store of 100 traces x 10 level steps x 10,001 points,
// fast path against fprintf/fscanf. Checks first that both writers give the
// same bytes and both readers the same values; prints the speed-ups at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "quanrel/datafiles.h"
#include "stdio_reference.h"
#include "temp_dir.h"

namespace {

// Gives 100 × 10 × 10,001 = 10,010,000 stored values, which is the size of each save and load that
// is timed.
constexpr int kTrc = 100, kLvl = 10, kSmp = 10001;

// Set once by main before fill or any benchmark runs; every file path below is built from it.
std::string g_dir;
std::string path(const char* name) { return g_dir + "/" + name; }

// Reads the whole file as raw bytes so the two writers' outputs can be compared exactly; a file
// that cannot be opened gives an empty string.
std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void fill() {
  NTrc = kTrc;
  NLvl = kLvl;
  NSmp = kSmp;
  AnFrq.resize(kSmp);
  // Frequencies rise from 100 in steps of 0.09: point 0 is 100 and point 10,000 is 100 + 900 =
  // 1000.
  for (int i = 0; i < kSmp; ++i) AnFrq[static_cast<std::size_t>(i)] = 100 + 0.09 * i;
  // Runs only after the counts and AnFrq are set; a non-zero return aborts before any file is
  // written.
  if (MakAllArr() != 0) std::abort();  // the store keeps the sweep of this plan
  std::uint64_t x = 0x2545F4914F6CDD1DULL;
  for (auto& t : r.traces())
    for (auto& l : t.Lvl)
      for (auto& v : l.Val) {
        // One xorshift step per value, so every run fills the store with the same sequence.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // The top 53 bits divided by 2^53 give a fraction in [0, 1), so each level lands in [-120,
        // 0).
        v = -120 + 120 * (static_cast<double>(x >> 11) / 9007199254740992.0);
      }
}

void BM_SaveFast(benchmark::State& st) {
  for (auto _ : st)
    if (SaveDatFileTo(path("fast.dat").c_str()) != 0) st.SkipWithError("save failed");
}
void BM_SaveFprintf(benchmark::State& st) {
  for (auto _ : st)
    if (testutil::stdioWriteDat(path("stdio.dat").c_str(), r, NTrc, NLvl, NSmp, AnFrq) != 0)
      st.SkipWithError("save failed");
}
// Both load benchmarks read the same fprintf-written file; main has already checked that it
// matches the fast writer's file byte for byte.
void BM_LoadFast(benchmark::State& st) {
  for (auto _ : st)
    if (LoadDatFileFrom(path("stdio.dat").c_str()) != 0) st.SkipWithError("load failed");
}
void BM_LoadFscanf(benchmark::State& st) {
  TrcStore s;
  std::vector<double> f;
  int a = 0, b = 0, c = 0;
  for (auto _ : st)
    if (testutil::stdioReadDat(path("stdio.dat").c_str(), s, a, b, c, f) != 0)
      st.SkipWithError("load failed");
}

// Iterations(3) adds the suffix "/iterations:3" to each name, and the ratio lookups in main use
// those full names.
BENCHMARK(BM_SaveFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveFprintf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFscanf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Collects the times to print the ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps each run's real time per iteration, keyed by name, then prints the normal table; a later
  // run with the same name replaces the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  g_dir = testtmp::make("tqbench.");
  if (g_dir.empty()) return 1;
  fill();

  // Same bytes, same values.
  if (SaveDatFileTo(path("fast.dat").c_str()) != 0 ||
      testutil::stdioWriteDat(path("stdio.dat").c_str(), r, NTrc, NLvl, NSmp, AnFrq) != 0) {
    std::fprintf(stderr, "cannot write the files\n");
    return 1;
  }
  const std::string a = slurp(path("fast.dat")), b = slurp(path("stdio.dat"));
  std::printf("file size %zu bytes, identical bytes: %s\n", a.size(), a == b ? "yes" : "NO");
  if (a != b) return 1;
  {
    TrcStore s;
    std::vector<double> f;
    int nt = 0, nl = 0, ns = 0;
    // Its return is not checked: on failure nt stays 0 and f stays empty, so the f != AnFrq test
    // below returns 1.
    testutil::stdioReadDat(path("stdio.dat").c_str(), s, nt, nl, ns, f);
    // The fast load replaces the global store, so the generated data is saved here and put back
    // afterwards; the benchmarks then start from the same state.
    const TrcStore before = r;
    if (LoadDatFileFrom(path("fast.dat").c_str()) != 0 || f != AnFrq) return 1;
    // Compares only the Val arrays, over the counts that the fscanf reader returned.
    for (int t = 0; t < nt; ++t)
      for (int l = 0; l < nl; ++l)
        if (s.at(t, l)->Val != r.at(t, l)->Val) {
          std::fprintf(stderr, "readers differ\n");
          return 1;
        }
    std::printf("identical values read back: yes\n");
    r = before;
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto ratio = [&](const char* slow, const char* quick) {
    auto s = rep.times.find(slow), q = rep.times.find(quick);
    // Gives 0 when a name is missing, for example when a filter skipped it, or when the fast time
    // is not positive; this avoids a division by zero.
    if (s == rep.times.end() || q == rep.times.end() || q->second <= 0) return 0.0;
    return s->second / q->second;
  };
  // For example, 300 ms for fprintf against 50 ms for the fast path prints 6.0x; the millisecond
  // unit cancels out.
  const double save = ratio("BM_SaveFprintf/iterations:3", "BM_SaveFast/iterations:3");
  const double load = ratio("BM_LoadFscanf/iterations:3", "BM_LoadFast/iterations:3");
  std::printf("save speed-up %.1fx, load speed-up %.1fx (target 5x)\n", save, load);
  std::filesystem::remove_all(g_dir);
  benchmark::Shutdown();
  return 0;
}
