// The device panel kept in step with the device records: interface rings by
// type, the address controls by type and interface, the analyzer's settings
// panels, and the display of the panel with the settings panel of the type.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "quanrelsrc/ids.h"
#include "support/devpanel_helpers.h"
#include "ui/testing.h"
#include "ui/ui.h"

using namespace apptest;
using Labels = std::vector<std::string>;

namespace {

// DevPanel adds nothing to PanelTest; it gives these tests their suite name and is the base for
// the parameterized suites below.
class DevPanel : public PanelTest {};

// Every control of a role but its type ring.
std::vector<int> roleControls(int role) {
  // DevCtlOf fills c with the control ids of the role's row. The list takes every field but Typ,
  // so a test can expect the whole group hidden while the type ring stays.
  DevCtl c{};
  DevCtlOf(role, &c);
  return {c.Ift, c.Rfp, c.Pad, c.Ipa, c.Usn, c.Por, c.Bau, c.Par,
          c.Stp, c.Dat, c.Flo, c.Rst, c.Osc, c.Tst, c.Msg};
}

// The subset of a role's controls that the tests treat as the serial line. A test can expect the
// whole group shown or hidden without naming the interface or address fields.
std::vector<int> serialGroup(int role) {
  DevCtl c{};
  DevCtlOf(role, &c);
  return {c.Por, c.Bau, c.Par, c.Stp, c.Dat, c.Flo};
}

// Type 0 for role 2 goes in with FixedLO 0 and FixedIF 1. The update must zero the frequency range
// and turn the flags to 1 and 0, while hiding every control of the role but its type ring.
TEST_F(DevPanel, Generator2NoneHidesItsControlsAndFixesTheLo) {
  startWith([] {
    g2.Typ = 0;
    sw.FixedLO = 0;
    sw.FixedIF = 1;
  });
  EXPECT_DOUBLE_EQ(g2.FMin, 0.0);
  EXPECT_DOUBLE_EQ(g2.FMax, 0.0);
  EXPECT_EQ(sw.FixedLO, 1);
  EXPECT_EQ(sw.FixedIF, 0);
  // Streaming c into the failure message names the control that is still visible.
  for (int c : roleControls(2)) EXPECT_FALSE(isVisible(hDev, c)) << c;
  EXPECT_TRUE(isVisible(hDev, D_G2_TYP));
}

// Type 29 hides the same group as type 0, but leaves FMin at 100 and the two sweep flags as they
// were set.
TEST_F(DevPanel, Generator2ExternalHidesTheSameAndKeepsTheSweep) {
  startWith([] {
    g2.Typ = 29;
    sw.FixedLO = 0;
    sw.FixedIF = 1;
  });
  EXPECT_DOUBLE_EQ(g2.FMin, 100);
  EXPECT_EQ(sw.FixedLO, 0);
  EXPECT_EQ(sw.FixedIF, 1);
  for (int c : roleControls(2)) EXPECT_FALSE(isVisible(hDev, c)) << c;
}

TEST_F(DevPanel, UsbGeneratorForcesItsInterface) {
  startWith([] {
    g1.Typ = 28;
    g1.Ift = IFT_GPIB0;
  });
  // If the type was not kept at 28, the interface checks below would test another type, so this
  // stops the case first.
  ASSERT_EQ(g1.Typ, 28);  // the fake driver library is loaded
  // With USB as the ring's only item, the GPIB0 set going in cannot stay. The serial number field
  // shows, and the GPIB and IP address fields hide.
  EXPECT_EQ(ringLabels(hDev, D_G1_IFT), Labels({"USB"}));
  EXPECT_EQ(g1.Ift, IFT_USB);
  EXPECT_TRUE(isVisible(hDev, D_G1_USN));
  EXPECT_FALSE(isVisible(hDev, D_G1_PAD));
  EXPECT_FALSE(isVisible(hDev, D_G1_IPA));
}

TEST_F(DevPanel, SerialOnlyMeterShowsTheLineAndMeterZero) {
  startWith([] {
    an.Typ = 68;
    an.Ift = IFT_VXI11;
    an.Bau = 9600;
  });
  // Type 68 offers only RS232, so the VXI11 interface set going in is replaced. The 9600 in the
  // record must reach the control, and D_AZERO shows in place of D_AN_OSC.
  EXPECT_EQ(ringLabels(hDev, D_AN_IFT), Labels({"RS232"}));
  EXPECT_EQ(an.Ift, IFT_RS232);
  for (int c : serialGroup(3)) EXPECT_TRUE(isVisible(hDev, c)) << c;
  EXPECT_EQ(intVal(hDev, D_AN_BAU), 9600);
  EXPECT_TRUE(isVisible(hDev, D_AZERO));
  EXPECT_FALSE(isVisible(hDev, D_AN_OSC));
  EXPECT_FALSE(isVisible(hDev, D_AN_PAD));
  EXPECT_FALSE(isVisible(hDev, D_AN_IPA));
}

// All three roles ask for RS232. Types 51 and 15 take it and show the group; type 21 shows none of
// it.
TEST_F(DevPanel, SerialLineShownOnlyWhereTheTypeTakesIt) {
  startWith([] {
    an.Typ = 51;
    an.Ift = IFT_RS232;
    g1.Typ = 21;
    g1.Ift = IFT_RS232;
    g2.Typ = 15;
    g2.Ift = IFT_RS232;
  });
  for (int c : serialGroup(3)) EXPECT_TRUE(isVisible(hDev, c)) << c;
  for (int c : serialGroup(2)) EXPECT_TRUE(isVisible(hDev, c)) << c;
  // Type 21 takes no serial line: none of the address controls is shown.
  for (int c : serialGroup(1)) EXPECT_FALSE(isVisible(hDev, c)) << c;
  for (int c : {D_G1_PAD, D_G1_IPA, D_G1_USN}) EXPECT_FALSE(isVisible(hDev, c)) << c;
  EXPECT_EQ(g1.Ift, IFT_RS232);  // kept until the operator picks an interface
}

// One row per role and type, with the exact labels its interface ring must list.
struct RingCase {
  const char* name;
  int role;
  int typ;
  Labels ift;
  int rfpItems;  // 0: the "RF Port" ring is hidden
};
// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

// The two label lists most types share; cases with other rings spell theirs out.
const Labels kGL = {"GPIB0", "GPIB1", "LAN (TQIB)", "LAN (VXI-11)"};
const Labels kGG = {"GPIB0", "GPIB1"};

class DevRings : public DevPanel, public ::testing::WithParamInterface<RingCase> {};

TEST_P(DevRings, ChosenTypeOffersItsInterfacesAndPorts) {
  const RingCase& c = GetParam();
  startWith();
  DevCtl ctl{};
  DevCtlOf(c.role, &ctl);
  // chooseValue picks the type in the ring as an operator would. When it fails, the case stops
  // before any labels are compared.
  ASSERT_TRUE(chooseValue(hDev, ctl.Typ, c.typ));
  EXPECT_EQ(DevRecOf(c.role)->Typ, c.typ);
  EXPECT_EQ(ringLabels(hDev, ctl.Ift), c.ift);
  // The RF port ring must be visible exactly when rfpItems is nonzero, and its count is checked
  // only then. For example, Gen1Kt2 expects 6 items and Gen1Scpi a hidden ring.
  EXPECT_EQ(isVisible(hDev, ctl.Rfp), c.rfpItems > 0);
  if (c.rfpItems > 0) {
    EXPECT_EQ(static_cast<int>(ringLabels(hDev, ctl.Rfp).size()), c.rfpItems);
  }
}

// Each case's name becomes the test's suffix, as in
// Cases/DevRings.ChosenTypeOffersItsInterfacesAndPorts/Ana58.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevRings,
    ::testing::Values(
        RingCase{"Gen1Kt1", 1, 1, kGG, 3}, RingCase{"Gen1Kt2", 1, 2, kGL, 6},
        RingCase{"Gen1Scpi", 1, 3, kGL, 0}, RingCase{"Gen1SerialType", 1, 7, {"GPIB0", "GPIB1", "RS232"}, 0},
        RingCase{"Gen1Legacy", 1, 9, kGG, 0}, RingCase{"Gen2Kt2", 2, 2, kGL, 6},
        RingCase{"Gen2External", 2, 29, kGG, 0}, RingCase{"AnaKt2", 3, 59, kGL, 4},
        RingCase{"AnaScpi", 3, 45, kGG, 0}, RingCase{"AnaLan", 3, 46, kGL, 0},
        RingCase{"Ana51", 3, 51, {"GPIB0", "GPIB1", "RS232", "LAN (TQIB)", "LAN (VXI-11)"}, 0},
        RingCase{"Ana58", 3, 58, {"LAN (VXI-11)"}, 0}, RingCase{"AnaUsb", 3, 61, {"USB"}, 0},
        RingCase{"AnaSensor", 3, 64, {"USB"}, 0}, RingCase{"AnaMeter", 3, 63, kGL, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DevPanel, RfPortRingShowsTheRecordsConnector) {
  startWith([] {
    g1.Typ = 2;
    g1.Rfp = 4;
  });
  // Rfp holds the ring index, and index 4 must carry the label RF3 OUT.
  EXPECT_EQ(intVal(hDev, D_G1_RFP), 4);
  std::string label;
  GetLabelFromIndex(hDev, D_G1_RFP, 4, &label);
  EXPECT_EQ(label, "RF3 OUT");
}

// The settings panel a type must bring up, and whether it shows D_AZERO.
struct SubCase {
  const char* name;
  int typ;
  char shown;  // 'y' KY, 'r' KR, 'a' KA, '6' KA61, 'm' DKM, '-' none
  bool zero;
};
void PrintTo(const SubCase& c, std::ostream* os) { *os << c.name; }

class DevSubPanels : public DevPanel, public ::testing::WithParamInterface<SubCase> {};

TEST_P(DevSubPanels, OneSettingsPanelFitsTheAnalyzerType) {
  const SubCase& c = GetParam();
  startWith();
  // The device panel is opened first, so the checks see which settings panel is shown beside it.
  OpnDevPnl();
  ASSERT_TRUE(chooseValue(hDev, D_AN_TYP, c.typ));
  ASSERT_EQ(an.Typ, c.typ);
  EXPECT_TRUE(panelShown(hDev));
  // At most one of these five checks is true for a case, and none for '-'.
  EXPECT_EQ(panelShown(hKyi), c.shown == 'y');
  EXPECT_EQ(panelShown(hKrx), c.shown == 'r');
  EXPECT_EQ(panelShown(hKax), c.shown == 'a');
  EXPECT_EQ(panelShown(hKa61), c.shown == '6');
  EXPECT_EQ(panelShown(hKm), c.shown == 'm');
  // zero decides both controls, so each case expects D_AZERO and D_AN_OSC in opposite states.
  EXPECT_EQ(isVisible(hDev, D_AZERO), c.zero);
  EXPECT_EQ(isVisible(hDev, D_AN_OSC), !c.zero);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevSubPanels,
    ::testing::Values(SubCase{"Compact30", 30, 'y', false}, SubCase{"Compact35", 35, 'y', false},
                      SubCase{"Receiver32", 32, 'r', false}, SubCase{"Receiver43", 43, 'r', false},
                      SubCase{"Receiver36NoPanel", 36, '-', false}, SubCase{"Analyzer40", 40, 'a', false},
                      SubCase{"Analyzer60", 60, 'a', false}, SubCase{"Analyzer57", 57, '-', false},
                      SubCase{"Analyzer58", 58, '-', false}, SubCase{"Usb61", 61, '6', false},
                      SubCase{"Usb62", 62, '6', false}, SubCase{"Meter63", 63, '-', true},
                      SubCase{"Sensor64", 64, 'm', true}, SubCase{"Meter69", 69, '-', true}),
    [](const auto& p) { return std::string(p.param.name); });

class DevFastSlow : public DevPanel, public ::testing::WithParamInterface<int> {};

TEST_P(DevFastSlow, SwitchOnlyForTheAnalyzersThatReadRms) {
  const int typ = GetParam();
  startWith([&] {
    an.Typ = typ;
    ka.Fst = 0;
  });
  OpnDevPnl();
  EXPECT_TRUE(panelShown(hKax));
  // Only types 44, 50 and 54 leave KA_FST enabled and keep the 0 set going in. Every other listed
  // type dims it and turns Fst to 1.
  const bool rms = typ == 44 || typ == 50 || typ == 54;
  EXPECT_EQ(isDimmed(hKax, KA_FST), !rms);
  EXPECT_EQ(ka.Fst, rms ? 0 : 1);
  EXPECT_EQ(intVal(hKax, KA_FST), ka.Fst);  // the switch shows what is used
}

INSTANTIATE_TEST_SUITE_P(Types, DevFastSlow, ::testing::Values(40, 44, 50, 54, 31, 60),
    [](const auto& p) { return "type" + std::to_string(p.param); });

TEST_F(DevPanel, AnalyzerSettingsWrittenIntoEveryPanel) {
  startWith([] {
    ka.Rlv = -25;
    ka.RbwI = 2;
    ka.VbwI = 0;
    kr.Ata = 1;
    kr.Att = 20;
    an.Res = 3;
  });
  // One set of record values must appear in the settings panels: the level in three panels, the
  // bandwidth indexes in hKa61, KR_ATT dimmed while kr.Ata is 1, and the resolution in hKm.
  EXPECT_DOUBLE_EQ(dblVal(hKax, KA_RLV), -25);
  EXPECT_DOUBLE_EQ(dblVal(hKyi, KY_RLV), -25);
  EXPECT_DOUBLE_EQ(dblVal(hKa61, KA61_RLV), -25);
  // Starting at -1 makes a GetCtrlIndex call that writes nothing fail the check instead of
  // matching.
  int idx = -1;
  GetCtrlIndex(hKa61, KA61_RBW, &idx);
  EXPECT_EQ(idx, 2);
  GetCtrlIndex(hKa61, KA61_VBW, &idx);
  EXPECT_EQ(idx, 0);  // the first "Video BW" item
  EXPECT_TRUE(isDimmed(hKrx, KR_ATT));
  EXPECT_EQ(intVal(hKrx, KR_ATA), 1);
  EXPECT_EQ(intVal(hKm, DKM_RES), 3);
}

TEST_F(DevPanel, AddressFieldsFollowTheInterface) {
  startWith([] {
    g1.Ipa = "192.0.2.7";
    g1.Pad = 17;
  });
  // The IP field shows under the record's VXI11 interface. Choosing GPIB1 must swap it for the
  // address field, which then shows the 17 set beforehand.
  ASSERT_EQ(g1.Ift, IFT_VXI11);
  EXPECT_TRUE(isVisible(hDev, D_G1_IPA));
  EXPECT_EQ(textVal(hDev, D_G1_IPA), "192.0.2.7");
  EXPECT_FALSE(isVisible(hDev, D_G1_PAD));
  ASSERT_TRUE(chooseValue(hDev, D_G1_IFT, IFT_GPIB1));
  EXPECT_EQ(g1.Ift, IFT_GPIB1);
  EXPECT_TRUE(isVisible(hDev, D_G1_PAD));
  EXPECT_EQ(intVal(hDev, D_G1_PAD), 17);
  EXPECT_FALSE(isVisible(hDev, D_G1_IPA));
}

TEST_F(DevPanel, OtherRoleNumbersChangeNothing) {
  startWith();
  const DevRec before = g1;
  const auto items = ringLabels(hDev, D_G1_IFT);
  // Roles 0, 4 and -1 are none of the 1 to 3 the other tests use. Both update calls must leave
  // role 1's ring and record as they were, and DevRecOf(0) must return null.
  for (int role : {0, 4, -1}) {
    UpdDevPnl(role);
    UpdAdrCtl(role, g1, hDev);
  }
  EXPECT_EQ(ringLabels(hDev, D_G1_IFT), items);
  EXPECT_EQ(g1.Ift, before.Ift);
  EXPECT_EQ(DevRecOf(0), nullptr);
}

}  // namespace
