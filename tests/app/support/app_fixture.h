// The whole program under test: a private working directory with its own
// configuration file, the simulated bench, the start-up without the event
// loop, operator actions and what the program showed.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "tqdevlib/power.h"
#include "ui/testing.h"

namespace apptest {

// A bench with generator 1 (SCPI, type 3) at sim-gen1, the analyzer (SCPI,
// type 45) at sim-ana, generator 2 (second-path SCPI, type 22) at sim-gen2 and
// the given device under test, noise-free.
std::string benchText(const std::string& dut = "bandpass f0=1000 bw=100 il=2 order=3");
// Loads a bench description into the in-process simulator.
void setBench(const std::string& text);

// Settings of a short sweep over the bench above: 900 to 1100 MHz in 10 MHz
// steps (21 points) at -10 dBm, generator 2 "None".
void benchSettings();

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The default configuration file of the working directory, written from
  // the defaults, benchSettings() and then tweak.
  void writeCfg(const std::function<void()>& tweak = {});
  // Starts the program (AppStart) in the working directory; fails the test
  // when it does not start.
  void start(StartOpt opt = {});
  // Shuts it down (AppStop) and discards its panels.
  void stop();
  // Ends a death-test child with code, after removing what its own run of the
  // test made (the program's instance socket, the working directory).
  [[noreturn]] void exitChild(int code);

  std::string cfgPath() const { return dir + "/QUANREL.cfg"; }
  std::string instanceKey() const { return key; }

  // Operator actions.
  bool click(int control);
  bool menu(int item);
  // Popups shown since the last clear.
  static const std::vector<tqui::test::PopupRecord>& popups() { return tqui::test::Popups(); }
  static std::vector<std::string> messageTexts();
  static void clearPopups() { tqui::test::ClearPopups(); }
  // Dimmed state of a run panel control.
  static bool dimmed(int control);

  std::string dir;
  std::string key;
  bool running = false;
  int starts = 0;
};

// Runs act once from inside a running measurement's event processing, as soon
// as when() holds (by default: once the first point is measured).
class DuringRun {
 public:
  explicit DuringRun(std::function<void()> act, std::function<bool()> when = {});
  bool done() const { return done_; }

 private:
  std::function<void()> act_;
  std::function<bool()> when_;
  QTimer timer_;
  bool done_ = false;
};

// Instrument waits that cost no time: a clock that moves by each wait's length
// (and by 1 ms at every reading, so that a poll without waits reaches its
// time-out). The runner installs it; a test that needs real waits installs
// tq::setPace({}) and this again at its end.
tq::Pace fastPace();

// Reads a whole file ("" when missing).
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace apptest
