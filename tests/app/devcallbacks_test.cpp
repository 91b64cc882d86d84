// Device panel and settings panel callbacks operated as the operator does:
// type choice with the driver-library check, connection settings, Test with
// the identification, Meter Zero, the tracking generator, the settings panels.
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <ostream>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "sim/bench.h"
#include "sim/bench_text.h"
#include "sim/inprocess.h"
#include "sim/instrument.h"
#include "support/devpanel_helpers.h"
#include "ui/testing.h"
#include "ui/ui.h"
#include "visa/recording.h"
#include "visa/visa.h"

using namespace apptest;
using tqui::test::Click;
using tqui::test::TypeText;

namespace {

// Given as each driver library's init entry in StartOpt; returning 0 for any name makes the type
// check report the library as missing.
int noLibrary(const char*) { return 0; }

// Popup text that Meter Zero shows after the failing role's title when an instrument cannot be
// opened.
constexpr const char* kInitErr =
    "Initialization error. Check your connections and make sure you have the right GPIB address.";

// Commands the simulated instrument at rsrc has received, found by its canonical address; an
// address with no instrument on the bench yields an empty log, which reads as "nothing received".
std::vector<std::string> simLog(const char* rsrc) {
  sim::Instrument* in = sim::processBench().find(sim::canonicalAddress(rsrc));
  return in != nullptr ? in->commandLog() : std::vector<std::string>{};
}
// Does nothing when no instrument on the bench has that address.
void clearSimLog(const char* rsrc) {
  if (sim::Instrument* in = sim::processBench().find(sim::canonicalAddress(rsrc))) in->clearLog();
}
bool logHas(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Logs are switched on before the base fixture starts and off only after it has torn down, so
// every command from start to end is kept for the assertions.
class DevCallbacks : public PanelTest {
 protected:
  // These tests read what the simulated instruments received.
  void SetUp() override {
    sim::processBench().keepLogs(true);
    PanelTest::SetUp();
  }
  void TearDown() override {
    PanelTest::TearDown();
    sim::processBench().keepLogs(false);
  }
  // The last message popup as "title / text" ("" when none).
  std::string lastMessage() {
    const auto m = messageTexts();
    return m.empty() ? std::string() : m.back();
  }
  // Calls the device panel callback directly with a commit event, as a control change would; the
  // tests expect 0 for success or a refused action and -1 for a failed one.
  int commit(int control) { return cbDev(hDev, control, EVENT_COMMIT, nullptr, 0, 0); }
};

// ---- device types and their driver libraries ----

struct DrvCase {
  // Test-name suffix; role is 1, 2 or 3 for generator 1, generator 2 or the analyzer, as DevRecOf
  // maps it; text is the expected popup body.
  const char* name;
  int role;
  int typ;
  const char* text;
};
void PrintTo(const DrvCase& c, std::ostream* os) { *os << c.name; }

class DevDriverMissing : public DevCallbacks, public ::testing::WithParamInterface<DrvCase> {};

// With all three driver libraries absent, choosing a driver type must leave the record's type, its
// session and the ring's shown value as they were.
TEST_P(DevDriverMissing, TypeRefusedWithPopupAndRecordKept) {
  const DrvCase& c = GetParam();
  StartOpt opt;
  opt.kgInit = noLibrary;
  opt.kaInit = noLibrary;
  opt.kmInit = noLibrary;
  // The tracking generator starts on so the generator 1 cases can show it is cleared even though
  // the type change is refused.
  startWith([] { an.Tgn = 1; }, opt);
  DevRec& rec = *DevRecOf(c.role);
  DevCtl ctl{};
  DevCtlOf(c.role, &ctl);
  const int typBefore = rec.Typ;
  // A session number nobody opened, checked unchanged after the refusal and set back to 0 at the
  // end of the test.
  rec.Ses = 4242;  // a session that must survive the refusal
  OpnDevPnl();
  clearPopups();
  ASSERT_TRUE(chooseValue(hDev, ctl.Typ, c.typ));
  EXPECT_EQ(lastMessage(), std::string("Device Driver Error / ") + c.text);
  EXPECT_EQ(rec.Typ, typBefore);
  EXPECT_EQ(rec.Ses, 4242);
  EXPECT_EQ(intVal(hDev, ctl.Typ), typBefore);
  if (c.role == 1) {
    EXPECT_EQ(an.Tgn, 0);  // cleared by every generator 1 type commit
  }
  if (c.role == 3) {
    EXPECT_TRUE(panelShown(hKax));  // the panel of the kept type 45
  }
  rec.Ses = 0;
}

// KA62 expects the KA61 text: both types load their handle through the same pKaInit entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevDriverMissing,
    ::testing::Values(DrvCase{"Gen1Kg28", 1, 28, "Please install KG28 device driver."},
                      DrvCase{"Gen2Kg28", 2, 28, "Please install KG28 device driver."},
                      DrvCase{"AnaKa61", 3, 61, "Please install KA61 device driver."},
                      DrvCase{"AnaKa62", 3, 62, "Please install KA61 device driver."},
                      DrvCase{"AnaKm64", 3, 64, "Please install KM64-x device driver."}),
    [](const auto& p) { return std::string(p.param.name); });

// viReadSTB serves as a probe: it succeeds on the open session before the type change and must
// fail on the same handle afterwards.
TEST_F(DevCallbacks, TypeChangeClosesTheOpenSessionAndClearsTheId) {
  startWith();
  OpnDevPnl();
  ASSERT_TRUE(Click(hDev, D_G1_TST));
  ASSERT_NE(g1.Ses, 0);
  ASSERT_FALSE(textVal(hDev, D_G1_MSG).empty());
  const auto old = static_cast<visa::ViSession>(g1.Ses);
  visa::ViUInt16 stb = 0;
  ASSERT_EQ(visa::viReadSTB(old, &stb), visa::VI_SUCCESS);
  ASSERT_TRUE(chooseValue(hDev, D_G1_TYP, 4));
  EXPECT_EQ(g1.Typ, 4);
  EXPECT_EQ(g1.Ses, 0);
  EXPECT_NE(visa::viReadSTB(old, &stb), visa::VI_SUCCESS);  // no instrument left held
  EXPECT_EQ(textVal(hDev, D_G1_MSG), "");
}

// Generator 2 "None" forces a fixed LO, which the parameter panel shows by ticking P_FXD_LO and
// dimming generator 2's level.
TEST_F(DevCallbacks, TypeChangeReplansTheSweep) {
  startWith([] { sw.FixedLO = 0; });
  ASSERT_EQ(g2.Typ, 22);
  ASSERT_TRUE(chooseValue(hDev, D_G2_TYP, 0));  // "None": LO at 0 MHz, fixed
  EXPECT_EQ(sw.FixedLO, 1);
  EXPECT_EQ(intVal(hPar, P_FXD_LO), 1);
  EXPECT_TRUE(isDimmed(hPar, P_G2_LMIN));
}

// Type 66 shows Meter Zero and hides the oscillator switch; 64 also sets the USB interface and
// shows the sensor panel; 45 reverses both and brings back the analyzer panel.
TEST_F(DevCallbacks, MeterTypesShowMeterZeroAndTheSensorPanel) {
  startWith();
  OpnDevPnl();
  ASSERT_TRUE(chooseValue(hDev, D_AN_TYP, 66));
  EXPECT_TRUE(isVisible(hDev, D_AZERO));
  EXPECT_FALSE(isVisible(hDev, D_AN_OSC));
  ASSERT_TRUE(chooseValue(hDev, D_AN_TYP, 64));  // the fake sensor library is loaded
  EXPECT_EQ(an.Typ, 64);
  EXPECT_EQ(an.Ift, IFT_USB);
  EXPECT_TRUE(panelShown(hKm));
  ASSERT_TRUE(chooseValue(hDev, D_AN_TYP, 45));
  EXPECT_FALSE(isVisible(hDev, D_AZERO));
  EXPECT_TRUE(isVisible(hDev, D_AN_OSC));
  EXPECT_FALSE(panelShown(hKm));
  EXPECT_TRUE(panelShown(hKax));
}

// Turning the tracking generator on sets generator 1 to "None", releases its session and hides its
// connection controls; turning it off leaves generator 1 at "None".
TEST_F(DevCallbacks, TrackingGeneratorReplacesGenerator1) {
  startWith();
  ASSERT_TRUE(Click(hDev, D_G1_TST));
  const auto old = static_cast<visa::ViSession>(g1.Ses);
  ASSERT_NE(old, 0u);
  ASSERT_TRUE(Click(hDev, D_AN_TGN));
  EXPECT_EQ(an.Tgn, 1);
  EXPECT_EQ(g1.Typ, 0);
  EXPECT_EQ(g1.Ses, 0);
  visa::ViUInt16 stb = 0;
  EXPECT_NE(visa::viReadSTB(old, &stb), visa::VI_SUCCESS);  // generator 1 released
  EXPECT_EQ(intVal(hDev, D_G1_TYP), 0);
  for (int c : {D_G1_IFT, D_G1_IPA, D_G1_TST, D_G1_MSG, D_G1_RST, D_G1_OSC})
    EXPECT_FALSE(isVisible(hDev, c)) << c;
  ASSERT_TRUE(Click(hDev, D_AN_TGN));  // cleared: generator 1 stays "None"
  EXPECT_EQ(an.Tgn, 0);
  EXPECT_EQ(g1.Typ, 0);
  ASSERT_TRUE(Click(hDev, D_AN_TGN));
  // Choosing a generator type while the tracking generator is on switches it off and shows
  // generator 1's controls again.
  ASSERT_TRUE(chooseValue(hDev, D_G1_TYP, 3));  // a generator again: no tracking generator
  EXPECT_EQ(an.Tgn, 0);
  EXPECT_EQ(intVal(hDev, D_AN_TGN), 0);
  EXPECT_TRUE(isVisible(hDev, D_G1_IPA));
}

// ---- connection settings ----

TEST_F(DevCallbacks, ConnectionSettingsAreStored) {
  // Generator 2 is put on RS-232 so the serial controls are the ones shown.
  startWith([] { g2.Typ = 15; g2.Ift = IFT_RS232; });
  OpnDevPnl();
  ASSERT_TRUE(typeNumber(hDev, D_G2_DAT, 7));
  ASSERT_TRUE(chooseValue(hDev, D_G2_POR, 3));
  // The narrow serial rings' lists are not reliably hit by a test click
  // offscreen: their value is set and committed.
  for (auto [ctl, v] : {std::pair{D_G2_BAU, 19200}, std::pair{D_G2_PAR, 2}, std::pair{D_G2_STP, 20}}) {
    // Set then committed by hand, so each value reaches the record through the same callback a
    // click would reach.
    SetCtrlVal(hDev, ctl, v);
    EXPECT_EQ(commit(ctl), 0);
  }
  ASSERT_TRUE(chooseValue(hDev, D_G2_FLO, 2));
  ASSERT_TRUE(Click(hDev, D_G2_RST));
  ASSERT_TRUE(Click(hDev, D_G2_OSC));
  EXPECT_EQ(g2.Dat, 7);
  EXPECT_EQ(g2.Por, 3);
  EXPECT_EQ(g2.Bau, 19200);
  EXPECT_EQ(g2.Par, 2);
  EXPECT_EQ(g2.Stp, 20);
  EXPECT_EQ(g2.Flo, 2);
  EXPECT_EQ(g2.Rst, 1);
  EXPECT_EQ(g2.Osc, 1);
  // Switching to GPIB0 shows the primary-address control and hides the serial-port one.
  ASSERT_TRUE(chooseValue(hDev, D_G2_IFT, IFT_GPIB0));
  EXPECT_EQ(g2.Ift, IFT_GPIB0);
  EXPECT_TRUE(isVisible(hDev, D_G2_PAD));
  EXPECT_FALSE(isVisible(hDev, D_G2_POR));
  ASSERT_TRUE(typeNumber(hDev, D_G2_PAD, 19));
  EXPECT_EQ(g2.Pad, 19);
}

// Typed texts are cut to the record's room: 60 characters typed into the address keep the first
// 49, and seven digits of a USB serial keep the first six.
TEST_F(DevCallbacks, AddressTextsKeepTheRecordsLimits) {
  startWith();
  const std::string longName(60, 'h');
  ASSERT_TRUE(TypeText(hDev, D_G1_IPA, longName));
  EXPECT_EQ(g1.Ipa.size(), 49u);
  EXPECT_EQ(g1.Ipa.view(), longName.substr(0, 49));
  ASSERT_TRUE(TypeText(hDev, D_G1_IPA, "sim-gen1"));
  EXPECT_EQ(g1.Ipa.view(), "sim-gen1");
  ASSERT_TRUE(chooseValue(hDev, D_AN_TYP, 64));
  ASSERT_TRUE(TypeText(hDev, D_AN_USN, "1234567"));
  EXPECT_LE(an.Usn.size(), 6u);
  EXPECT_EQ(an.Usn.view(), "123456");
}

TEST_F(DevCallbacks, RfPortIsStored) {
  startWith([] { g1.Typ = 2; g1.Ift = IFT_GPIB0; });
  ASSERT_TRUE(tqui::test::ChooseItem(hDev, D_G1_RFP, 5));
  EXPECT_EQ(g1.Rfp, 5);
}

// ---- Test ----

TEST_F(DevCallbacks, TestShowsTheIdentification) {
  // The simulator answers each role with an identification that starts with its own model, and the
  // Test raises no popup.
  startWith();
  ASSERT_TRUE(Click(hDev, D_G1_TST));
  EXPECT_EQ(g1.Tst, 1);
  EXPECT_EQ(textVal(hDev, D_G1_MSG).rfind("TQSIM,KG03", 0), 0u) << textVal(hDev, D_G1_MSG);
  ASSERT_TRUE(Click(hDev, D_AN_TST));
  EXPECT_EQ(textVal(hDev, D_AN_MSG).rfind("TQSIM,KA45", 0), 0u) << textVal(hDev, D_AN_MSG);
  ASSERT_TRUE(Click(hDev, D_G2_TST));
  EXPECT_EQ(textVal(hDev, D_G2_MSG).rfind("TQSIM,KG22", 0), 0u) << textVal(hDev, D_G2_MSG);
  EXPECT_TRUE(messageTexts().empty());
  // The instrument went back to local control after the identification.
  const auto log = simLog("TCPIP::sim-gen1::INSTR");
  // The log's first entry is the identification query, so nothing reached this instrument before
  // it during the Test.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "*IDN?\n");
}

struct FailCase {
  const char* name;
  int role;
  const char* title;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class DevTestFails : public DevCallbacks, public ::testing::WithParamInterface<FailCase> {};

// A Test against an address with no instrument returns -1, empties the message control, raises a
// popup titled after the role and runs no new sweep plan.
TEST_P(DevTestFails, PopupNoIdAndNoNewPlan) {
  const FailCase& c = GetParam();
  startWith();
  DevRec& rec = *DevRecOf(c.role);
  DevCtl ctl{};
  DevCtlOf(c.role, &ctl);
  rec.Ipa = "sim-nowhere";
  SetCtrlVal(hDev, ctl.Msg, "old");
  // A plan made after the Test would count 11 points, so NSmp still being 21 shows none was made.
  g1.FMax = 1000;  // a plan after the Test would count 11 points
  clearPopups();
  EXPECT_EQ(commit(ctl.Tst), -1);
  EXPECT_EQ(textVal(hDev, ctl.Msg), "");
  EXPECT_EQ(NSmp, 21);
  ASSERT_FALSE(messageTexts().empty());
  EXPECT_EQ(popups().back().title, c.title);
}

INSTANTIATE_TEST_SUITE_P(Cases, DevTestFails,
                         ::testing::Values(FailCase{"Gen1", 1, "Generator1 (RF)"},
                                           FailCase{"Gen2", 2, "Generator2 (LO)"},
                                           FailCase{"Analyzer", 3, "Analyzer/Power Meter"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The analyzer's failure text has no GPIB advice, unlike Meter Zero's kInitErr.
TEST_F(DevCallbacks, AnalyzerTestFailureText) {
  startWith([] { an.Ipa = "sim-nowhere"; });
  clearPopups();
  EXPECT_EQ(commit(D_AN_TST), -1);
  EXPECT_EQ(lastMessage(), "Analyzer/Power Meter / Initialization Error.");
}

// The same positive warning from the resource manager lets the analyzer's Test succeed but fails
// generator 1's with -1, an empty message and a popup.
TEST_F(DevCallbacks, OpeningWarningIsSuccessOnlyForTheAnalyzer) {
  startWith();
  // The opening ends with a VISA warning (positive status).
  unsetenv("TQVISA_SIM");  // the recording VISA answers, not the simulator
  // From here the recording VISA answers every call, so failOn can choose the status of the
  // resource manager's opening.
  visa::rec::start();
  visa::rec::failOn("RM", visa::VI_WARN_CONFIG_NLOADED);
  clearPopups();
  EXPECT_EQ(commit(D_AN_TST), 0);
  EXPECT_TRUE(messageTexts().empty());
  visa::rec::failOn("RM", visa::VI_WARN_CONFIG_NLOADED);
  EXPECT_EQ(commit(D_G1_TST), -1);
  EXPECT_EQ(textVal(hDev, D_G1_MSG), "");
  EXPECT_EQ(lastMessage(), "Generator1 (RF) / Initialization Error.");
  visa::rec::stop();
  // Sets TQVISA_SIM back to "process" so the tests after this one talk to the in-process simulator
  // again.
  setenv("TQVISA_SIM", "process", 1);
}

// With Rst on, the recorded writes run reset, identification query and finally "&GTL": tqDev_Local
// sends it when the resource name starts with TCPIP.
TEST_F(DevCallbacks, TestSendsTheIdentificationQuery) {
  startWith([] { g1.Rst = 1; });
  unsetenv("TQVISA_SIM");
  visa::rec::start();
  // The queued reply answers the identification query in place of an instrument.
  visa::rec::pushReply("TQREC,KG03,1,1.0\n");
  EXPECT_EQ(commit(D_G1_TST), 0);
  EXPECT_EQ(textVal(hDev, D_G1_MSG), "TQREC,KG03,1,1.0");  // shown without its terminator
  const auto w = visa::rec::writes();
  visa::rec::stop();
  setenv("TQVISA_SIM", "process", 1);
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[0], "*RST\n");
  EXPECT_EQ(w[1], "*IDN?\n");
  EXPECT_EQ(w.back(), "&GTL\n");  // back to local control
}

// ---- Meter Zero ----

class MeterZero : public DevCallbacks {
 protected:
  // Adds a type 63 meter at sim-pm on VXI-11 and sets generator 2 to "None"; tweak runs last, so
  // it can override any of this, and logs and popups are cleared so only Meter Zero's own traffic
  // is checked.
  void startMeter(const std::function<void()>& tweak = {}) {
    setBench(benchText() + "instrument TCPIP::sim-pm::INSTR type=63 role=analyzer\n");
    startWith([&] {
      g2.Typ = 0;
      an.Typ = 63;
      an.Ift = IFT_VXI11;
      an.Ipa = "sim-pm";
      if (tweak) tweak();
    });
    for (const char* r : {"TCPIP::sim-pm::INSTR", "TCPIP::sim-gen1::INSTR", "TCPIP::sim-gen2::INSTR"})
      clearSimLog(r);
    clearPopups();
  }
};

// Meter Zero switches generator 1's output off before zeroing the meter, sets the wait text on the
// message panel and hides that panel again once done, with no Test flags left set.
TEST_F(MeterZero, GeneratorsOffThenZeroed) {
  startMeter();
  ASSERT_TRUE(isVisible(hDev, D_AZERO));
  EXPECT_EQ(commit(D_AZERO), 0);
  EXPECT_TRUE(messageTexts().empty());
  EXPECT_EQ(textVal(hMsg, MS_TXT), "Wait for meter zeroing");
  EXPECT_FALSE(panelShown(hMsg));
  EXPECT_EQ(g1.Tst, 0);
  EXPECT_EQ(an.Tst, 0);
  EXPECT_TRUE(logHas(simLog("TCPIP::sim-gen1::INSTR"), ":OUTP OFF\n"));
  EXPECT_TRUE(logHas(simLog("TCPIP::sim-pm::INSTR"), "CAL:ZERO:AUTO ONCE\n"));
  EXPECT_TRUE(simLog("TCPIP::sim-gen2::INSTR").empty());  // generator 2 "None" is left alone
}

TEST_F(MeterZero, OperatorButtonRunsIt) {
  startMeter();
  OpnDevPnl();
  ASSERT_TRUE(Click(hDev, D_AZERO));
  EXPECT_TRUE(logHas(simLog("TCPIP::sim-pm::INSTR"), "CAL:ZERO:AUTO ONCE\n"));
}

// With generator 2 present, its second output gets its own off command.
TEST_F(MeterZero, Generator2SwitchedOffWhenPresent) {
  startMeter([] { g2.Typ = 22; });
  EXPECT_EQ(commit(D_AZERO), 0);
  EXPECT_TRUE(logHas(simLog("TCPIP::sim-gen2::INSTR"), ":OUTP2 OFF\n"))
      << ::testing::PrintToString(simLog("TCPIP::sim-gen2::INSTR"));
}

struct ZeroFail {
  const char* name;
  int role;
  const char* title;
};
void PrintTo(const ZeroFail& c, std::ostream* os) { *os << c.name; }

class MeterZeroFails : public MeterZero, public ::testing::WithParamInterface<ZeroFail> {};

// Whichever instrument cannot be opened, the run stops with -1 and a popup titled by role; the
// meter never receives its zero command.
TEST_P(MeterZeroFails, PopupAndMessagePanelHidden) {
  const ZeroFail& c = GetParam();
  startMeter([&] {
    g2.Typ = 22;
    DevRecOf(c.role)->Ipa = "sim-nowhere";
  });
  EXPECT_EQ(commit(D_AZERO), -1);
  EXPECT_EQ(lastMessage(), std::string(c.title) + " / " + kInitErr);
  EXPECT_FALSE(panelShown(hMsg));
  EXPECT_FALSE(logHas(simLog("TCPIP::sim-pm::INSTR"), "CAL:ZERO:AUTO ONCE\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterZeroFails,
                         ::testing::Values(ZeroFail{"Gen1", 1, "Generator1 (RF) Error"},
                                           ZeroFail{"Gen2", 2, "Generator2 (LO) Error"},
                                           ZeroFail{"Meter", 3, "Power Meter Error"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A refusal by the meter itself returns -1 without a popup; the meter still received its
// select-and-zero query, so the refusal came from its reply.
TEST_F(MeterZero, ZeroingRefusedByTheMeterFailsSilently) {
  // Generator 1 is not ours ("None") and still drives the meter: the meter
  // refuses to zero under a signal.
  setBench(benchText() + "instrument TCPIP::sim-pm::INSTR type=66 role=analyzer\n");
  startWith([] {
    g1.Typ = 0;
    g2.Typ = 0;
    an.Typ = 66;
    an.Ift = IFT_VXI11;
    an.Ipa = "sim-pm";
  });
  visa::ViSession rm = 0, gen = 0;
  ASSERT_EQ(visa::viOpenDefaultRM(&rm), visa::VI_SUCCESS);
  // Opened by the test, not through the program's records, so the program still treats generator 1
  // as "None" while its output is on.
  ASSERT_EQ(visa::viOpen(rm, "TCPIP::sim-gen1::INSTR", 0, 2000, &gen), visa::VI_SUCCESS);
  for (const char* cmd : {":FREQ 1000 MHz\n", ":POW 0\n", ":OUTP ON\n"}) visa::viPrintf(gen, "%s", cmd);
  clearPopups();
  clearSimLog("TCPIP::sim-pm::INSTR");
  EXPECT_EQ(commit(D_AZERO), -1);
  EXPECT_TRUE(messageTexts().empty());
  EXPECT_FALSE(panelShown(hMsg));
  EXPECT_TRUE(logHas(simLog("TCPIP::sim-pm::INSTR"), ":INP:NSEL 1;:CORR:ZERO:INIT?\n"))
      << ::testing::PrintToString(simLog("TCPIP::sim-pm::INSTR"));
  visa::viClose(gen);
  visa::viClose(rm);
}

// ---- during a measurement ----

TEST_F(DevCallbacks, InstrumentActionsWaitForTheMeasurement) {
  // With MeasActFlg set, instrument actions are refused and the type ring springs back to 3, while
  // plain settings such as the address are still stored.
  startWith();
  MeasActFlg = 1;
  clearPopups();
  ASSERT_TRUE(chooseValue(hDev, D_G1_TYP, 4));
  EXPECT_EQ(g1.Typ, 3);
  EXPECT_EQ(intVal(hDev, D_G1_TYP), 3);
  g1.Ses = 4242;  // the same type committed again keeps the session in use
  EXPECT_EQ(commit(D_G1_TYP), 0);
  EXPECT_EQ(g1.Ses, 4242);
  g1.Ses = 0;
  EXPECT_EQ(commit(D_G1_TST), 0);
  EXPECT_EQ(textVal(hDev, D_G1_MSG), "");
  EXPECT_EQ(commit(D_AZERO), 0);
  ASSERT_TRUE(Click(hDev, D_AN_TGN));
  EXPECT_EQ(an.Tgn, 0);
  EXPECT_EQ(intVal(hDev, D_AN_TGN), 0);
  // Four popups: the type change, Test, Meter Zero and the tracking generator were each refused
  // once; committing the same type again raised none.
  EXPECT_EQ(messageTexts().size(), 4u);
  ASSERT_TRUE(TypeText(hDev, D_G1_IPA, "sim-other"));  // settings still taken
  EXPECT_EQ(g1.Ipa.view(), "sim-other");
  MeasActFlg = 0;
}

// DuringRun performs its actions while the started run is going; only the type change is refused,
// the new maximum frequency makes the next plan 11 points, and the running trace keeps its 21.
TEST_F(DevCallbacks, CommitsDuringARunLeaveItWhole) {
  startWith();
  ASSERT_EQ(NSmp, 21);
  DisplayPanel(hPar);
  OpnDevPnl();
  clearPopups();
  DuringRun during([] {
    chooseValue(hDev, D_G1_TYP, 4);                   // refused: the run uses generator 1
    typeNumber(hPar, P_G1_FMAX, 1000);                // taken for the next run
    tqui::test::TypeText(hDev, D_AN_IPA, "sim-ana");  // settings are stored
  });
  ASSERT_TRUE(tqui::test::Click(hRun, R_START));
  ASSERT_TRUE(during.done());
  EXPECT_EQ(messageTexts(), std::vector<std::string>({"Select Devices / " + std::string(
      "A measurement is running. Stop it or wait for its end, then try again.")}));
  EXPECT_EQ(g1.Typ, 3);
  EXPECT_DOUBLE_EQ(g1.FMax, 1000);
  EXPECT_EQ(NSmp, 11);  // the next plan
  const TrcLvl* l = r.at(0, 0);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Val.size(), 21u);  // the run kept its own plan to the end
  EXPECT_NE(l->Val.back(), 0.0);
  EXPECT_GT(l->hPlt, 0);
}

// ---- OK ----

TEST_F(DevCallbacks, OkHidesTheDialogAndItsSettingsPanel) {
  // OK hides the dialog and every settings panel and replans the sweep, so the parameter panel
  // shows the new maximum and NSmp becomes 11.
  startWith();
  OpnDevPnl();
  ASSERT_TRUE(panelShown(hKax));
  g1.FMax = 1000;
  ASSERT_TRUE(Click(hDev, D_OK));
  for (int p : {hDev, hKrx, hKax, hKa61, hKyi, hKm}) EXPECT_FALSE(panelShown(p)) << p;
  EXPECT_EQ(NSmp, 11);
  EXPECT_DOUBLE_EQ(dblVal(hPar, P_G1_FMAX), 1000);
}

// Type 30 shows its own settings panel, which closing the window hides together with the dialog.
TEST_F(DevCallbacks, CloseBoxActsAsOk) {
  startWith([] { an.Typ = 30; });
  OpnDevPnl();
  ASSERT_TRUE(panelShown(hKyi));
  ASSERT_TRUE(tqui::test::CloseWindow(hDev));
  EXPECT_FALSE(panelShown(hDev));
  EXPECT_FALSE(panelShown(hKyi));
}

// Only commit events act: a value set with no event stays out of the record, and a commit on the
// message control or an unknown control id returns 0 and does nothing.
TEST_F(DevCallbacks, OnlyCommitsAct) {
  startWith();
  SetCtrlVal(hDev, D_G1_PAD, 9);
  EXPECT_EQ(cbDev(hDev, D_G1_PAD, EVENT_NONE, nullptr, 0, 0), 0);
  EXPECT_NE(g1.Pad, 9);
  EXPECT_EQ(cbDev(hDev, D_G1_MSG, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(cbDev(hDev, 9999, EVENT_COMMIT, nullptr, 0, 0), 0);
}

// ---- settings panels ----

TEST_F(DevCallbacks, ReceiverPanelStoresAndDimsAttenuation) {
  // The auto-attenuation box dims the attenuation entry while ticked; each click on the unit
  // toggles the record between its two units, and the run panel's unit label follows.
  startWith([] { an.Typ = 32; kr.Ata = 0; kr.Uni = 1; });
  OpnDevPnl();
  ASSERT_TRUE(panelShown(hKrx));
  ASSERT_TRUE(typeNumber(hKrx, KR_ATT, 30));
  EXPECT_EQ(kr.Att, 30);
  ASSERT_TRUE(Click(hKrx, KR_ATA));
  EXPECT_EQ(kr.Ata, 1);
  EXPECT_TRUE(isDimmed(hKrx, KR_ATT));
  ASSERT_TRUE(Click(hKrx, KR_ATA));
  EXPECT_FALSE(isDimmed(hKrx, KR_ATT));
  ASSERT_TRUE(chooseValue(hKrx, KR_DET, 2));
  EXPECT_EQ(kr.Det, 2);
  ASSERT_TRUE(Click(hKrx, KR_UNI));
  EXPECT_EQ(kr.Uni, 0);
  EXPECT_EQ(textVal(hRun, R_UNI), "dB\xC2\xB5V");  // the graph follows the unit
  ASSERT_TRUE(Click(hKrx, KR_UNI));
  EXPECT_EQ(textVal(hRun, R_UNI), "dBm");
}

// Both analyzer panels write the same ka record: a value typed on one replaces what the other
// stored.
TEST_F(DevCallbacks, AnalyzerPanelsShareOneRecord) {
  startWith();
  OpnDevPnl();
  ASSERT_TRUE(typeNumber(hKax, KA_RLV, -15));
  EXPECT_DOUBLE_EQ(ka.Rlv, -15);
  ASSERT_TRUE(tqui::test::ChooseItem(hKax, KA_RBW, 9));
  double v = -1;
  GetValueFromIndex(hKax, KA_RBW, 9, &v);
  EXPECT_DOUBLE_EQ(ka.Rbw, v);
  ASSERT_TRUE(tqui::test::ChooseItem(hKax, KA_VBW, 5));
  GetValueFromIndex(hKax, KA_VBW, 5, &v);
  EXPECT_DOUBLE_EQ(ka.Vbw, v);
  ASSERT_TRUE(tqui::test::ChooseItem(hKax, KA_SWT, 1));
  GetValueFromIndex(hKax, KA_SWT, 1, &v);
  EXPECT_DOUBLE_EQ(ka.Swt, v);

  ASSERT_TRUE(typeNumber(hKyi, KY_RLV, -22));
  EXPECT_DOUBLE_EQ(ka.Rlv, -22);
  ASSERT_TRUE(typeNumber(hKyi, KY_RBW, 1000));
  EXPECT_DOUBLE_EQ(ka.Rbw, 1000);
  ASSERT_TRUE(tqui::test::ChooseItem(hKyi, KY_VBW, 1));
  GetValueFromIndex(hKyi, KY_VBW, 1, &v);
  EXPECT_DOUBLE_EQ(ka.Vbw, v);
}

// The USB analyzer's rings store item positions, not values; position 0 is "Auto" for RBW and
// "Off" for VBW.
TEST_F(DevCallbacks, UsbAnalyzerPanelStoresRingPositions) {
  startWith();
  ka.RbwI = ka.VbwI = 3;
  ASSERT_TRUE(tqui::test::ChooseItem(hKa61, KA61_RBW, 4));
  EXPECT_EQ(ka.RbwI, 4);
  ASSERT_TRUE(tqui::test::ChooseItem(hKa61, KA61_RBW, 0));  // "Auto"
  EXPECT_EQ(ka.RbwI, 0);
  ASSERT_TRUE(tqui::test::ChooseItem(hKa61, KA61_VBW, 0));  // "Off"
  EXPECT_EQ(ka.VbwI, 0);
  std::string label;
  GetLabelFromIndex(hKa61, KA61_RBW, 0, &label);
  EXPECT_EQ(label, "Auto");
  ASSERT_TRUE(typeNumber(hKa61, KA61_RLV, -7));
  EXPECT_DOUBLE_EQ(ka.Rlv, -7);
}

// The sensor panel's ring value goes into the analyzer record's product id.
TEST_F(DevCallbacks, SensorPanelStoresProductIdAndResolution) {
  startWith();
  ASSERT_TRUE(chooseValue(hKm, DKM_TYP, 44));
  EXPECT_EQ(an.Pid, 44);
  ASSERT_TRUE(typeNumber(hKm, DKM_RES, 2));
  EXPECT_EQ(an.Res, 2);
}

// ---- ErrMsgPop ----

struct PopCase {
  const char* name;
  std::uint32_t status;
  const char* shown;
};
void PrintTo(const PopCase& c, std::ostream* os) { *os << c.name; }

class ErrMsgPopCases : public DevCallbacks, public ::testing::WithParamInterface<PopCase> {};

// The status goes through int, so a code above 0x7FFFFFFF arrives as a negative number with the
// same bits.
TEST_P(ErrMsgPopCases, VisaMissingRecognisedByItsBits) {
  const PopCase& c = GetParam();
  clearPopups();
  ErrMsgPop(static_cast<int>(c.status), "Power Meter Error", "text");
  EXPECT_EQ(lastMessage(), c.shown);
}

// Any status holding every bit of 0xBFFF009E shows the VISA popup, 0xBFFF00FF included; 0xBFFF0015
// and 0xBFFF0011 lack bits of its low byte 0x9E, and 0 lacks them all, so those show the caller's
// title and text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrMsgPopCases,
    ::testing::Values(PopCase{"LibraryNotFound", 0xBFFF009Eu, "VISA Error / VISA not installed correctly."},
                      PopCase{"AllBitsAndMore", 0xBFFF00FFu, "VISA Error / VISA not installed correctly."},
                      PopCase{"Timeout", 0xBFFF0015u, "Power Meter Error / text"},
                      PopCase{"ResourceNotFound", 0xBFFF0011u, "Power Meter Error / text"},
                      PopCase{"Success", 0u, "Power Meter Error / text"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
