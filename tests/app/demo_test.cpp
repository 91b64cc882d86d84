// The demo: the demo configuration beside the program against the simulator's
// demo bench draws the band-pass filter; a screenshot of the run panel goes
// into the build folder. And the program itself as a process: without a
// display it says what is missing, and a second instance only calls the
// first to the front.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "sim/dut.h"
#include "support/app_fixture.h"
#include "ui/ui.h"

using apptest::AppTest;
using apptest::readFile;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::string demoCfg() {
  const std::string beside = env("TQ_BIN_DIR") + "/quanrel-demo.cfg";
  if (fs::exists(beside)) return beside;
  return env("TQ_SOURCE_DIR") + "/src/quanrel/app/demo/quanrel-demo.cfg";
}

// A child process with its output in a file; waits are bounded.
struct Child {
  pid_t pid = -1;
  int status = -1;

  // Starts program with argv0 and extra environment (NAME=value), stdin from
  // /dev/null and stdout/stderr into out.
  void spawn(const std::string& program, const std::vector<std::string>& envs, const std::string& out,
             bool clearDisplay) {
    pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "r", stdin);
      std::freopen(out.c_str(), "w", stdout);
      dup2(fileno(stdout), 2);
      if (clearDisplay) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
      }
      for (const auto& e : envs) putenv(const_cast<char*>(e.c_str()));
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // True when it ended within the time.
  bool wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void kill() {
    if (pid > 0 && status == -1) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
};

// The program copied under its own name into dir, so that its configuration
// file and its instance name are its own.
std::string copyProgram(const std::string& dir, const std::string& name) {
  const std::string from = env("TQ_BIN_DIR") + "/quanrel";
  const std::string to = dir + "/" + name;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to;
}

// Temporary and runtime folders of the started programs' own under dir (removed
// with it): their instance sockets go there, so that a program open beside the
// tests for the same user plays no part, and none is left in the system's folder.
std::vector<std::string> ownTempEnv(const std::string& dir) {
  const std::string tmp = dir + "/tmp";
  fs::create_directories(tmp);
  fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
  return {"TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + tmp};
}

}  // namespace

TEST_F(AppTest, DemoDrawsTheBandPassFilter) {
  ASSERT_TRUE(fs::exists(demoCfg())) << demoCfg();
  fs::copy_file(demoCfg(), cfgPath());
  apptest::setBench("demo");
  start();
  ASSERT_EQ(g1.Typ, 3);
  ASSERT_EQ(g2.Typ, 0);
  ASSERT_EQ(an.Typ, 52);
  ASSERT_TRUE(click(R_START));
  EXPECT_THAT(messageTexts(), IsEmpty());
  ASSERT_EQ(NSmp, 201);
  const sim::Dut filter = sim::Dut::parse("bandpass f0=1000 bw=100 il=2 order=3");
  const TrcLvl* lv = r.at(0, 0);
  ASSERT_NE(lv, nullptr);
  for (int i = 0; i < NSmp; ++i)
    EXPECT_NEAR(lv->Val[i], filter.response(G0Frq[i] * 1e6, g1.LMin), 0.01) << G0Frq[i];
  // By hand, a third-order Butterworth band-pass at -10 dBm: -10 - 2 - 10log10(1 + x^6)
  // with x = (f - 1000 MHz) / 50 MHz; point i is at 800 + 2i MHz.
  const struct { int i; double mhz, dBm; } kHand[] = {{0, 800, -48.1247},   {75, 950, -15.0103},
                                                     {100, 1000, -12.0},   {125, 1050, -15.0103},
                                                     {150, 1100, -30.1291}, {200, 1200, -48.1247}};
  for (const auto& h : kHand) {
    EXPECT_DOUBLE_EQ(G0Frq[h.i], h.mhz);
    EXPECT_NEAR(lv->Val[h.i], h.dBm, 0.01) << h.mhz;
  }
  ProcessDrawEvents();
  // The run panel as the operator sees it, into the build folder.
  int bitmap = 0;
  ASSERT_EQ(GetPanelDisplayBitmap(hRun, VAL_FULL_PANEL, MakeRect(0, 0, VAL_TO_EDGE, VAL_TO_EDGE), &bitmap), 0);
  const std::string png = fs::path(env("TQ_BIN_DIR")).parent_path().string() + "/demo-run-panel.png";
  EXPECT_EQ(SaveBitmapToFile(bitmap, png.c_str()), 0);
  DiscardBitmap(bitmap);
  EXPECT_TRUE(fs::exists(png));
  RecordProperty("screenshot", png);
}

TEST_F(AppTest, DemoInterfacesAreOnesTheirRingsOffer) {
  fs::copy_file(demoCfg(), cfgPath());
  apptest::setBench("demo");
  start();
  // Each role with an instrument shows its LAN interface in its ring, beside its address.
  for (const auto& [ring, ift] : {std::pair{D_G1_IFT, g1.Ift}, std::pair{D_AN_IFT, an.Ift}}) {
    EXPECT_EQ(ift, IFT_VXI11);
    int index = -1;
    EXPECT_EQ(GetIndexFromValue(hDev, ring, &index, ift), 0) << ring;
    std::string label;
    GetCtrlIndex(hDev, ring, &index);
    GetLabelFromIndex(hDev, ring, index, &label);
    EXPECT_EQ(label, "LAN (VXI-11)") << ring;
  }
}

TEST_F(AppTest, WithoutADisplayTheProgramSaysWhatIsMissing) {
  const std::string prog = copyProgram(dir, "quanrel");
  Child c;
  c.spawn(prog, ownTempEnv(dir), dir + "/out.txt", true);
  const bool ended = c.wait(std::chrono::seconds(30));
  c.kill();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(c.status));
  EXPECT_EQ(WEXITSTATUS(c.status), 255);  // -1
  EXPECT_THAT(readFile(dir + "/out.txt"), HasSubstr("The user interface cannot start: no display"));
  EXPECT_FALSE(fs::exists(dir + "/QUANREL.cfg"));
}

TEST_F(AppTest, ASecondProgramOnlyCallsTheFirstToTheFront) {
  const std::string name = "quanrel-dup-" + std::to_string(getpid());
  const std::string prog = copyProgram(dir, name);
  std::vector<std::string> envs = ownTempEnv(dir);
  envs.insert(envs.end(), {"QT_QPA_PLATFORM=offscreen", "TQVISA_SIM=demo"});
  Child first;
  first.spawn(prog, envs, dir + "/first.txt", false);
  // The first instance is up once it listens.
  const std::string sock = dir + "/tmp/tqui-" + name + "-" + std::to_string(getuid());
  bool up = false;
  for (int k = 0; k < 1500 && !up; ++k) {
    up = fs::exists(sock);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Child second;
  if (up) second.spawn(prog, envs, dir + "/second.txt", false);
  const bool secondEnded = up && second.wait(std::chrono::seconds(30));
  second.kill();
  first.kill();
  ASSERT_TRUE(up) << readFile(dir + "/first.txt");
  ASSERT_TRUE(secondEnded);
  ASSERT_TRUE(WIFEXITED(second.status));
  EXPECT_EQ(WEXITSTATUS(second.status), 0);
  // Neither wrote a configuration: the first was still running, the second built nothing.
  std::string appNam = name;
  for (char& ch : appNam) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_FALSE(fs::exists(dir + "/" + appNam + ".cfg"));
}
