/*
 * Sets up and drives the whole program for the application tests. Each test gets a private folder,
 * a process-unique instance key, the simulated bench and a cleared program state. start()/stop()
 * wrap AppStart/AppStop, and writeCfg() prepares the configuration file before start. DuringRun
 * hooks an action into a running measurement through a zero-interval timer. fastPace() gives a
 * fake clock that only moves on waits and readings.
 */
#include "app_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quanrel/cfgfile.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/inprocess.h"
#include "temp_dir.h"
#include "tqdevlib/sessions.h"
#include "ui/ui.h"

namespace apptest {

// The three instruments are addressed by their VISA resource names with a type and a role each;
// the device under test line ends the description.
std::string benchText(const std::string& dut) {
  return "instrument TCPIP::sim-gen1::INSTR type=3 role=gen1\n"
         "instrument TCPIP::sim-ana::INSTR type=45 role=analyzer\n"
         "instrument TCPIP::sim-gen2::INSTR type=22 role=gen2\n"
         "dut " + dut + "\n";
}

void setBench(const std::string& text) {
  std::string error;
  ASSERT_TRUE(sim::loadProcessBench(text, &error)) << error;
}

// 900 to 1100 MHz in 10 MHz steps gives (1100 - 900) / 10 + 1 = 21 points at one level, -10 dBm.
void benchSettings() {
  g1.Typ = 3;
  g1.Ift = IFT_VXI11;
  g1.Ipa = "sim-gen1";
  g1.FMin = 900;
  g1.FMax = 1100;
  g1.FCnt = 1000;
  g1.LMin = g1.LMax = -10;
  g1.LSte = 10;
  g2.Typ = 0;  // "None": no LO, the IF equals the RF
  g2.FMin = g2.FMax = g2.FCnt = 0;
  g2.Ift = IFT_VXI11;
  g2.Ipa = "sim-gen2";
  an.Typ = 45;
  an.Ift = IFT_VXI11;
  an.Ipa = "sim-ana";
  sw.StepFreq = 10;
  sw.FixedLO = 1;
  sw.FixedIF = 0;
  sw.UpperSB = 1;
  sw.Num = sw.Den = 1;
  sw.LogSweep = 0;
  sw.LevelSweep = 0;
  sw.DisplayAna = 0;
  sw.Delay = 0;
  ds.FMin = 900;
  ds.FMax = 1100;
  ds.XAuto = 0;
  ds.Y1Auto = 1;
  ds.Y2Min = -80;
  ds.Y2Max = 0;
}

namespace {
// Clears the program's globals: settings, traces, normalisation, the planned frequencies and the
// measurement flag.
void resetProgramState() {
  ClrPrgState();
  DelAllArr();
  Nrm.clear();
  NrmSwp.reset();
  NLvl = NSmp = 0;
  G0Frq.clear();
  G1Frq.clear();
  AnFrq.clear();
  MeasActFlg = 0;
}
// Counts keys within this process; with the pid in the key, no two tests or processes share an
// instance key.
std::atomic<int> gCount{0};
}  // namespace

void AppTest::SetUp() {
  tqui::test::SetTestMode(true);
  resetProgramState();
  setBench(benchText());
  dir = testtmp::make("quanrel-app-");
  ASSERT_FALSE(dir.empty()) << "no folder under " << testtmp::root();
  key = "quanrel-test-" + std::to_string(getpid()) + "-" + std::to_string(gCount++);
}

void AppTest::TearDown() {
  if (running) stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  resetProgramState();
  tqui::test::ClearPopups();
}

// std::_Exit ends the child at once, without atexit handlers or static destructors.
void AppTest::exitChild(int code) {
  if (running) stop();
  tqui::test::EndInstance();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::_Exit(code);
}

// The program state is reset after the save, so start has to read every setting back from the
// file.
void AppTest::writeCfg(const std::function<void()>& tweak) {
  SetCfgDefaults();
  benchSettings();
  if (tweak) tweak();
  ASSERT_EQ(SaveCfgFile(cfgPath().c_str()), 0);
  ASSERT_EQ(CfgLastResult(), CFG_OK);
  resetProgramState();
}

// startKey lives until start returns, and opt.instanceKey may point into it; AppStart is the only
// code that uses it.
void AppTest::start(StartOpt opt) {
  if (opt.workDir == nullptr) opt.workDir = dir.c_str();
  // Each start has a key of its own: this process keeps listening under the
  // key of an earlier start, as a running first instance would.
  const std::string startKey = key + "-" + std::to_string(starts++);
  if (opt.instanceKey == nullptr || *opt.instanceKey == '\0') opt.instanceKey = startKey.c_str();
  int duplicate = 0;
  ASSERT_EQ(AppStart("quanrel", opt, &duplicate), 0);
  ASSERT_EQ(duplicate, 0);
  running = true;
  ProcessSystemEvents();
}

// Safe to call twice: the flag is cleared before AppStop, and a second call returns at once.
void AppTest::stop() {
  if (!running) return;
  running = false;
  AppStop();
  DiscardPanel(hPar);
  DiscardPanel(hDev);
  DiscardPanel(hRun);
  ProcessSystemEvents();
}

bool AppTest::click(int control) { return tqui::test::Click(hRun, control); }
bool AppTest::menu(int item) { return tqui::test::ChooseMenuItem(hMen, item); }

std::vector<std::string> AppTest::messageTexts() {
  std::vector<std::string> out;
  for (const auto& p : popups())
    if (p.kind == "message") out.push_back(p.title + " / " + p.text);
  return out;
}

bool AppTest::dimmed(int control) {
  int v = 0;
  GetCtrlAttribute(hRun, control, ATTR_DIMMED, &v);
  return v != 0;
}

// A zero-interval timer fires on every pass of the event loop. The action runs once only, and only
// while MeasActFlg is set. Without when(), it runs once trace 0, step 0 exists with a positive
// point handle.
DuringRun::DuringRun(std::function<void()> act, std::function<bool()> when)
    : act_(std::move(act)), when_(std::move(when)) {
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (done_ || MeasActFlg == 0) return;
    if (when_ ? !when_() : (r.at(0, 0) == nullptr || r.at(0, 0)->hPnt <= 0)) return;
    done_ = true;
    act_();
  });
  timer_.start();
}

namespace {
// Each wait adds its length rounded to whole milliseconds: 0.0015 s adds 2, 0.0004 s adds nothing.
// Each reading of the clock adds 1.
std::int64_t gFakeMs = 0;
void fakeWait(double s) {
  if (s > 0) gFakeMs += static_cast<std::int64_t>(s * 1000.0 + 0.5);
}
std::int64_t fakeNow() { return ++gFakeMs; }
}  // namespace

tq::Pace fastPace() { return {fakeWait, fakeNow}; }

// A missing or unreadable file gives "".
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace apptest
