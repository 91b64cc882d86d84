// Every label, value, item and face text of every panel fits the room it is
// drawn in: at the design size, at the screen scalings of 1920 x 1200 and
// 1280 x 1024 and 1024 x 768, and on a run panel that the operator made smaller.
// The settings panels' titles scale with their panels as the other texts do.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <ostream>
#include <string>

#include "panel_expect.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/devfillst.h"
#include "quanrelsrc/ids.h"
#include "text_room.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;

struct Panels {
  int run, sweep, dev, msg, kr, ka, ka61, ky, dkm;
};

// All panels in start-up order, with the device type rings filled as at start.
Panels buildAll() {
  Panels p{};
  p.run = BuildR(0);
  p.sweep = BuildP(0);
  p.dev = BuildD(0);
  p.msg = BuildMS(p.run);
  p.kr = BuildKR(p.dev);
  p.ka = BuildKA(p.dev);
  p.ka61 = BuildKA61(p.dev);
  p.ky = BuildKY(p.dev);
  p.dkm = BuildDKM(p.dev);
  EXPECT_GT(BuildM(p.run), 0);
  DevFilLst(p.dev, D_G1_TYP, 0, 28);
  DevFilLst(p.dev, D_G2_TYP, 0, 29);
  DevFilLst(p.dev, D_AN_TYP, 30, 69);
  // Shown, as the operator sees them (the settings panels on top of one another).
  for (int panel : {p.run, p.sweep, p.dev, p.msg, p.kr, p.ka, p.ka61, p.ky, p.dkm})
    EXPECT_GE(DisplayPanel(panel), 0);
  return p;
}

void expectAllFit(int panel, const char* name) {
  const auto list = overflowingTexts(panel);
  EXPECT_TRUE(list.empty()) << name << ":\n" << describe(list);
}

// The texts the application writes into the run and message panels.
void expectRunTextsFit(const Panels& p) {
  expectAllFit(p.run, "run panel");
  for (const char* status : {"Normalized", "Conversion Loss (Ref.Level -10.00 dBm)"}) {
    ASSERT_GE(SetCtrlVal(p.run, R_TMSG, status), 0);
    expectAllFit(p.run, status);
  }
  for (const char* text : {"Configuring Devices...", "Wait for meter zeroing"}) {
    ASSERT_GE(SetCtrlVal(p.msg, MS_TXT, text), 0);
    expectAllFit(p.msg, text);
  }
}

void expectEveryPanelFits(const Panels& p) {
  expectRunTextsFit(p);
  expectAllFit(p.sweep, "sweep panel");
  expectAllFit(p.dev, "device panel");
  expectAllFit(p.kr, "KR");
  expectAllFit(p.ka, "KA");
  expectAllFit(p.ka61, "KA61");
  expectAllFit(p.ky, "KY");
  expectAllFit(p.dkm, "DKM");
}

struct Screen {
  int adj;
  int monW, monH;
};

void PrintTo(const Screen& s, std::ostream* os) {
  *os << "adj " << s.adj << " on " << s.monW << "x" << s.monH;
}

class TextFit : public UiTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TextFit, EveryTextFitsItsRoom) {
  const Screen s = GetParam();
  SetResolutionAdjustment(s.adj);
  tqui::test::SetMonitorSize(s.monW, s.monH);
  expectEveryPanelFits(buildAll());
}

// The title strip of a child panel: the text above its client area.
const QLabel* titleStrip(int panel) {
  QWidget* frame = tqui::test::PanelWidget(panel)->parentWidget();
  if (!frame) return nullptr;
  std::string title;
  GetPanelAttribute(panel, ATTR_TITLE, &title);
  for (const QLabel* l : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->text().trimmed() == QString::fromStdString(title)) return l;
  return nullptr;
}

// Each settings panel's title is shown whole, in the size of the panel's
// other texts of the default size (the label of its first control), or one
// pixel smaller where the title needs it to fit its strip (as "Power Meter
// KM64-x" does at the design size).
TEST_P(TextFit, SettingsPanelTitlesScaleWithTheirPanels) {
  const Screen s = GetParam();
  SetResolutionAdjustment(s.adj);
  tqui::test::SetMonitorSize(s.monW, s.monH);
  const Panels p = buildAll();
  for (int panel : {p.kr, p.ka, p.ka61, p.ky, p.dkm}) {
    const QLabel* strip = titleStrip(panel);
    ASSERT_NE(strip, nullptr) << panelStr(panel, ATTR_TITLE);
    const std::string what = panelStr(panel, ATTR_TITLE);
    const QFontMetrics fm(strip->font());
    EXPECT_LE(fm.horizontalAdvance(strip->text()), strip->width()) << what;
    EXPECT_LE(fm.height(), strip->height()) << what;
    EXPECT_TRUE(strip->font().bold()) << what;
    const QWidget* label = tqui::test::LabelWidget(panel, 2);
    ASSERT_NE(label, nullptr) << what;
    const int titlePx = QFontInfo(strip->font()).pixelSize();
    const int labelPx = QFontInfo(label->font()).pixelSize();
    EXPECT_LE(titlePx, labelPx) << what;
    EXPECT_GE(titlePx, labelPx - 1) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFit,
                         ::testing::Values(Screen{0, 1920, 1172}, Screen{100, 1920, 1200},
                                           Screen{50, 1280, 1024}, Screen{75, 1024, 768},
                                           Screen{100, 1024, 768}, Screen{100, 2560, 1600}),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                           return "adj" + std::to_string(p.param.adj) + "_" +
                                  std::to_string(p.param.monW) + "x" +
                                  std::to_string(p.param.monH);
                         });

TEST_F(TextFit, RunPanelMadeSmallerByHand) {
  const Panels p = buildAll();
  ASSERT_GE(SetPanelAttribute(p.run, ATTR_WIDTH, 520), 0);
  ASSERT_GE(SetPanelAttribute(p.run, ATTR_HEIGHT, 400), 0);
  expectRunTextsFit(p);
}

}  // namespace
