// The live sweep on a real X server: starts Xvfb on a free display, then runs
// the program as a user runs the demo (in child processes of its own, on the xcb
// platform, TQVISA_SIM=demo, the demo configuration) with its sweep made N
// points from 800 MHz in 4 kHz steps at zero dwell (100,001 points by default:
// 800 to 1200 MHz), and prints
//   - the start-up time, from starting the process to the run panel shown,
//   - the cost of one live point (one pass of the run loop: setting the
//     generator, reading the analyzer, storing, plotting, drawing, events) at
//     points 1, 10,000 and 100,000 and the run loop's CPU time per point,
//   - the memory one measured point costs (resident size after the sweep less
//     before Start, over the points). It holds what the program keeps for each
//     point: the reading (8 bytes), the zero normalization array that Start
//     makes (8), the sweep record's frequency tables (16 when the IF table is
//     the RF table, as here, else 24) and the graph's x and y of the point
//     (16); and, spread over the points, what a first sweep takes once: the
//     code pages it runs for the first time, Qt's buffers (together some
//     0.8 MB, 8 bytes a point at 100,001 points). Nothing is emptied during the
//     sweep: the simulated instruments keep no command log unless a test asks.
// Each figure is the median of several runs. A timed tool, not a test.
//
//   bench_livesweep [--points N] [--runs K] [--startups K]
// LIVESWEEP_DUMP=file writes every pass of the run loop (microseconds) there.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "quanrel/cfgfile.h"
#include "quanrel/settings.h"
#include "quanrelsrc/ids.h"
#include "sim/inprocess.h"
#include "temp_dir.h"
#include "ui/testing.h"
#include "ui/ui.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- the run loop's point times, taken where the loop plots each point ----

std::vector<Clock::time_point> gPointAt;
std::size_t gPoints = 0;

}  // namespace

// The bench links with --wrap on PlotPoint(int, int, double, double, int, int):
// every live point passes here on its way to the graph.
extern "C" int __real__Z9PlotPointiiddii(int panel, int control, double x, double y,
                                         int pointStyle, int color);
extern "C" int __wrap__Z9PlotPointiiddii(int panel, int control, double x, double y,
                                         int pointStyle, int color) {
  if (gPoints < gPointAt.size()) gPointAt[gPoints] = Clock::now();
  ++gPoints;
  return __real__Z9PlotPointiiddii(panel, control, x, y, pointStyle, color);
}

namespace {

// Resident size once the allocator has given its free memory back, so that
// memory freed during the run does not count.
long residentBytes() {
  malloc_trim(0);
  long pages = 0, rss = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
  std::fclose(f);
  return rss * sysconf(_SC_PAGESIZE);
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::string programDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : p.parent_path().string();
}

// A working directory with the demo configuration as the program's own file;
// with points > 0 its sweep is changed to that many points at zero dwell.
std::string makeWorkDir(int points) {
  const std::string dir = testtmp::make("quanrel-livesweep-");
  if (dir.empty()) return {};
  const std::string demo = programDir() + "/quanrel-demo.cfg";
  SetCfgDefaults();
  if (LoadCfgFile(demo.c_str()) != 0) std::fprintf(stderr, "cannot read %s\n", demo.c_str());
  if (points > 0) {
    const double step = 0.004;  // MHz
    sw.LogSweep = 0;
    sw.LevelSweep = 0;
    sw.Delay = 0;
    sw.StepFreq = step;
    g1.FMax = g1.FMin + step * (points - 1) + step / 2;
    ds.FMin = g1.FMin;
    ds.FMax = g1.FMax;
  }
  SaveCfgFile((dir + "/QUANREL.cfg").c_str());
  return dir;
}

// Starts the program as main does and waits until its run panel is on screen.
bool startProgram(const std::string& dir) {
  static int argc = 1;
  static char arg0[] = "quanrel";
  static char* argv[] = {arg0, nullptr};
  std::string why;
  if (UiStartCheck(&why) != 0 || InitUserInterface(argc, argv) != 0) {
    std::fprintf(stderr, "cannot start: %s\n", why.c_str());
    return false;
  }
  tqui::test::SetTestMode(true);  // a popup is recorded, never waited for
  sim::installInProcess();
  const std::string key = "quanrel-livesweep-" + std::to_string(getpid());
  StartOpt opt;
  opt.workDir = dir.c_str();
  opt.instanceKey = key.c_str();
  int dup = 0;
  if (AppStart((dir + "/quanrel").c_str(), opt, &dup) != 0 || dup != 0) return false;
  QWidget* w = tqui::test::PanelWidget(hRun);
  for (int i = 0; i < 100000; ++i) {
    ProcessSystemEvents();
    if (w && w->window()->windowHandle() && w->window()->windowHandle()->isExposed()) break;
    usleep(100);
  }
  ProcessSystemEvents();
  return true;
}

double meanUs(const std::vector<double>& d, std::size_t from, std::size_t to) {
  to = std::min(to, d.size());
  if (from >= to) return 0;
  double s = 0;
  for (std::size_t i = from; i < to; ++i) s += d[i];
  return s / static_cast<double>(to - from) * 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Child: start-up only. Tells fd the moment the panel is shown, then prints
// the CPU time it took (all threads, loading the libraries included).
int childStartup(int fd) {
  const std::string dir = std::getenv("LIVESWEEP_DIR");
  if (!startProgram(dir)) return 1;
  const char ok = 'x';
  if (write(fd, &ok, 1) != 1) return 1;
  std::printf("cpu %.6f\n", cpuSeconds());
  std::fflush(stdout);
  AppStop();
  return 0;
}

// Child: one sweep of n points. Prints its figures, one "name value" a line.
int childSweep(int n) {
  const char* given = std::getenv("LIVESWEEP_DIR");
  const std::string dir = given != nullptr ? std::string(given) : makeWorkDir(n);
  if (!startProgram(dir)) return 1;
  gPointAt.assign(static_cast<std::size_t>(n) + 16, Clock::time_point{});
  gPoints = 0;
  for (int i = 0; i < 20; ++i) ProcessSystemEvents();
  const long rss0 = residentBytes();
  const double cpu0 = cpuSeconds();
  const auto t0 = Clock::now();
  tqui::test::Click(hRun, R_START);
  const double wall = secondsSince(t0);
  const double cpu = cpuSeconds() - cpu0;
  const long rss1 = residentBytes();
  for (const auto& p : tqui::test::Popups())
    std::fprintf(stderr, "popup: %s / %s\n", p.title.c_str(), p.text.c_str());
  const std::size_t got = std::min(gPoints, gPointAt.size());
  // d[i]: from plotting point i to plotting point i + 1, that is one pass of the loop.
  std::vector<double> d;
  for (std::size_t i = 1; i < got; ++i)
    d.push_back(std::chrono::duration<double>(gPointAt[i] - gPointAt[i - 1]).count());
  if (const char* dump = std::getenv("LIVESWEEP_DUMP")) {  // every pass, in microseconds
    if (FILE* f = std::fopen(dump, "w")) {
      for (double v : d) std::fprintf(f, "%.3f\n", v * 1e6);
      std::fclose(f);
    }
  }
  // Mean and median of 1,000 passes (d[k] ends at point k + 2): those right
  // after the first (which also repaints the window after the set-up, printed
  // on its own), and those that end at points 10,000 and 100,000.
  struct Window {
    const char* name;
    std::size_t lo, hi;
  };
  const Window windows[] = {{"1", 1, 1001}, {"10000", 8999, 9999}, {"100000", 98999, 99999}};
  for (const Window& wd : windows) {
    if (d.size() < wd.hi) continue;
    std::vector<double> part(d.begin() + static_cast<long>(wd.lo), d.begin() + static_cast<long>(wd.hi));
    std::printf("mean%s %.3f\nmedian%s %.3f\n", wd.name, meanUs(part, 0, part.size()), wd.name,
                median(part) * 1e6);
  }
  const double pts = static_cast<double>(std::max<std::size_t>(got, 1));
  std::printf("points %zu\nfirst %.3f\ncpu %.3f\nbytes %.3f\nwall %.3f\nseconds %.3f\n", got,
              d.empty() ? 0.0 : d[0] * 1e6, cpu / pts * 1e6,
              static_cast<double>(rss1 - rss0) / pts, wall / pts * 1e6, wall);
  std::fflush(stdout);
  AppStop();
  if (given == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}

// ---- parent: Xvfb, the child runs, medians ----

pid_t gXvfb = 0;

// An argument vector over args (which must outlive it).
std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

std::string startXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string fdText = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv = argvOf(args);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&gXvfb, "Xvfb", &fa, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return {};
  }
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string num;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') num += c;
  close(fds[0]);
  return num.empty() ? std::string() : ":" + num;
}

// Runs this program again with the given role; returns its output, and the
// seconds from spawning it until it wrote to fd 3 (start-up role).
std::string runChild(const std::string& role, const std::string& arg, const std::string& dir,
                     double* shownAfter) {
  int out[2], sig[2];
  if (pipe(out) != 0 || pipe(sig) != 0) return {};
  setenv("LIVESWEEP_DIR", dir.c_str(), 1);
  std::string self = programDir() + "/bench_livesweep";
  std::vector<std::string> args = {self, "--child", role, arg};
  std::vector<char*> argv = argvOf(args);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, sig[0]);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, sig[1], 3);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(sig[1]);
  if (rc != 0) return {};
  char c = 0;
  if (read(sig[0], &c, 1) == 1 && shownAfter) *shownAfter = secondsSince(t0);
  std::string text;
  char buf[512];
  ssize_t k;
  while ((k = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(k));
  close(out[0]);
  close(sig[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return text;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "startup") == 0) return childStartup(3);
    close(3);
    return childSweep(std::atoi(argv[3]));
  }
  int points = 100001, runs = 3, startups = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--points") == 0) points = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--startups") == 0) startups = std::atoi(argv[i + 1]);
  }
  const std::string display = startXvfb();
  if (display.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("TQVISA_SIM", "demo", 1);
  std::string runtimeDir;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    runtimeDir = testtmp::make("quanrel-livesweep-rt-");
    if (!runtimeDir.empty()) setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  }
  std::printf("Live sweep on Xvfb %s (xcb), in-process simulator, zero dwell, %d points\n",
              display.c_str(), points);

  const std::string startDir = makeWorkDir(0);
  std::vector<double> shown, shownCpu;
  for (int i = 0; i < startups; ++i) {
    double s = 0;
    const std::string text = runChild("startup", "0", startDir, &s);
    double cpu = 0;
    if (std::sscanf(text.c_str(), "cpu %lf", &cpu) == 1) shownCpu.push_back(cpu);
    if (s > 0) shown.push_back(s);
  }
  const std::string sweepDir = makeWorkDir(points);
  std::map<std::string, std::vector<double>> fig;
  for (int i = 0; i < runs; ++i) {
    const std::string text = runChild("sweep", std::to_string(points), sweepDir, nullptr);
    std::istringstream in(text);
    std::string name;
    double v = 0;
    while (in >> name >> v) fig[name].push_back(v);
    if (fig["seconds"].size() != static_cast<std::size_t>(i + 1)) {
      std::fprintf(stderr, "sweep run %d gave no figures\n", i + 1);
      fig["seconds"].resize(static_cast<std::size_t>(i + 1));
      continue;
    }
    std::printf("  run %d: %.0f points in %.2f s\n", i + 1, fig["points"].back(),
                fig["seconds"].back());
  }
  kill(gXvfb, SIGTERM);
  waitpid(gXvfb, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(startDir, ec);
  std::filesystem::remove_all(sweepDir, ec);
  if (!runtimeDir.empty()) std::filesystem::remove_all(runtimeDir, ec);

  std::printf("start-up to the run panel shown:        %8.1f ms (median of %zu; CPU %.1f ms)\n",
              median(shown) * 1e3, shown.size(), median(shownCpu) * 1e3);
  auto m = [&](const char* name) { return median(fig[name]); };
  std::printf("cost per live point, mean (median) of 1,000 passes of the run loop:\n");
  for (const std::string at : {"1", "10000", "100000"}) {
    if (fig["mean" + at].empty()) continue;
    std::printf("  at point %-7s                        %8.2f us (%.2f us)\n", at.c_str(),
                median(fig["mean" + at]), median(fig["median" + at]));
  }
  std::printf("first pass (window repainted after the set-up): %8.2f us\n", m("first"));
  std::printf("whole sweep per point (wall):           %8.2f us\n", m("wall"));
  std::printf("whole sweep per point (CPU, program):   %8.2f us\n", m("cpu"));
  std::printf("memory per measured point:              %8.1f bytes\n", m("bytes"));
  return 0;
}
