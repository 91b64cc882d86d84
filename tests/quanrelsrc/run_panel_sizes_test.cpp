// The run panel at other sizes than its design: texts keep one size per kind
// and scale with the panel, the status text stays inside the plot, indicators
// stay out of the focus chain, a panel resized by hand grows back to exactly
// its design look, and the message panel keeps its place in it.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "panel_expect.h"
#include "quanrelsrc/builders.h"
#include "quanrelsrc/ids.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;

class RunPanelSizes : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel = BuildR(0);
    ASSERT_GT(panel, 0);
  }
  int panel = 0;
};

QLineEdit* editOf(int panel, int ctrl) {
  return tqui::test::CtrlWidget(panel, ctrl)->findChild<QLineEdit*>();
}

// The label beside the switch that shows one of its two states.
const QLabel* switchText(int panel, const char* text) {
  for (const QLabel* l : tqui::test::PanelWidget(panel)->findChildren<QLabel*>())
    if (l->text() == QString::fromUtf8(text)) return l;
  return nullptr;
}

TEST_F(RunPanelSizes, NormalizeSwitchTextsInTheDialogFontOf13) {
  EXPECT_EQ(intAttr(panel, R_NCOR, ATTR_LABEL_POINT_SIZE), 13);
  for (const char* text : {"Gen", "Rec"}) {
    const QLabel* l = switchText(panel, text);
    ASSERT_NE(l, nullptr) << text;
    EXPECT_EQ(QFontInfo(l->font()).pixelSize(), 13) << text;
  }
}

TEST_F(RunPanelSizes, FrequencyAndLevelFieldsShowOneTextSize) {
  ASSERT_GE(SetCtrlVal(panel, R_FMIN, 100000.0), 0);
  ASSERT_GE(SetCtrlVal(panel, R_FMAX, 99000.0), 0);
  ASSERT_GE(SetCtrlVal(panel, R_OLMIN, -100.0), 0);
  ASSERT_GE(DisplayPanel(panel), 0);
  const QFont ref = editOf(panel, R_FMAX)->font();
  for (int id : {R_FMIN, R_OLMIN, R_OLMAX, R_DWL}) {
    const QFont f = editOf(panel, id)->font();
    EXPECT_EQ(QFontInfo(f).pixelSize(), QFontInfo(ref).pixelSize()) << id;
    EXPECT_EQ(f.stretch(), ref.stretch()) << id;
  }
  // The widest frequency is shown whole.
  QLineEdit* e = editOf(panel, R_FMIN);
  EXPECT_EQ(e->text().toStdString(), "100000.000000");
  EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), e->width() - 4);
}

// Pixels of the panel as drawn.
QImage drawn(int panel) {
  ProcessDrawEvents();
  return tqui::test::PanelWidget(panel)->grab().toImage();
}

bool plotWhite(const QImage& img, int x, int y) {
  return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

// The status text lies inside the white plot area, clear of its frame and of
// the right axis: the plot's white shows on both sides of it.
void expectStatusInsidePlot(int panel, const char* text) {
  ASSERT_GE(SetCtrlVal(panel, R_TMSG, text), 0);
  const QImage img = drawn(panel);
  const int left = intAttr(panel, R_TMSG, ATTR_LEFT);
  const int right = left + intAttr(panel, R_TMSG, ATTR_WIDTH);
  const int mid = intAttr(panel, R_TMSG, ATTR_TOP) + intAttr(panel, R_TMSG, ATTR_HEIGHT) / 2;
  for (int x : {left - 1, right, right + 2})
    EXPECT_TRUE(plotWhite(img, x, mid)) << text << " at x " << x << ", y " << mid;
}

TEST_F(RunPanelSizes, StatusTextLiesInsideThePlot) {
  ASSERT_GE(DisplayPanel(panel), 0);
  for (const char* text : {"Normalized", "Conversion Loss (Ref.Level -10.00 dBm)"})
    expectStatusInsidePlot(panel, text);
  ASSERT_GE(SetPanelAttribute(panel, ATTR_WIDTH, 520), 0);
  ASSERT_GE(SetPanelAttribute(panel, ATTR_HEIGHT, 400), 0);
  for (const char* text : {"Normalized", "Conversion Loss (Ref.Level -10.00 dBm)"})
    expectStatusInsidePlot(panel, text);
}

TEST_F(RunPanelSizes, StatusTextLiesInsideThePlotOnAScaledPanel) {
  SetResolutionAdjustment(50);
  tqui::test::SetMonitorSize(1280, 1024);
  const int scaled = BuildR(0);
  ASSERT_GT(scaled, 0);
  ASSERT_GE(DisplayPanel(scaled), 0);
  for (const char* text : {"Normalized", "Conversion Loss (Ref.Level -10.00 dBm)"})
    expectStatusInsidePlot(scaled, text);
}

// After a measurement Stop is dimmed while it has the focus: the focus goes
// on to an operable control, not into the read-only sweep time.
TEST_F(RunPanelSizes, DimmingTheFocusedStopSkipsTheSweepTime) {
  ASSERT_GE(DisplayPanel(panel), 0);
  QWidget* win = tqui::test::PanelWidget(panel)->window();
  QApplication::setActiveWindow(win);
  ASSERT_TRUE(QTest::qWaitForWindowActive(win));
  ASSERT_GE(SetCtrlAttribute(panel, R_STOP, ATTR_DIMMED, 0), 0);
  QWidget* stop = tqui::test::CtrlWidget(panel, R_STOP);
  stop->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), stop);
  ASSERT_GE(SetCtrlAttribute(panel, R_STOP, ATTR_DIMMED, 1), 0);
  QWidget* time = tqui::test::CtrlWidget(panel, R_TIME);
  QWidget* focus = QApplication::focusWidget();
  EXPECT_NE(focus, time);
  EXPECT_FALSE(focus && time->isAncestorOf(focus));
  EXPECT_FALSE(time->focusPolicy() & Qt::TabFocus);
}

// What a control looks like: its places and the fonts its texts are drawn in.
struct Look {
  int id;
  QRect body, label;
  QString bodyFont, labelFont, editFont;
  bool operator==(const Look&) const = default;
};

std::vector<Look> lookOf(int panel) {
  std::vector<Look> out;
  for (int id = 2; id <= 31; ++id) {
    Look l{id, {}, {}, {}, {}, {}};
    QWidget* w = tqui::test::CtrlWidget(panel, id);
    l.body = w->geometry();
    l.bodyFont = w->font().toString();
    if (QWidget* lw = tqui::test::LabelWidget(panel, id)) {
      l.label = lw->geometry();
      l.labelFont = lw->font().toString();
    }
    if (QLineEdit* e = w->findChild<QLineEdit*>()) l.editFont = e->font().toString();
    out.push_back(l);
  }
  return out;
}

int pixelSize(QWidget* w) { return QFontInfo(w->font()).pixelSize(); }

TEST_F(RunPanelSizes, ResizedByHandScalesItsTextsAndGrowsBackExactly) {
  ASSERT_GE(DisplayPanel(panel), 0);
  const std::vector<Look> design = lookOf(panel);
  QWidget* start = tqui::test::CtrlWidget(panel, R_START);
  QWidget* freq = tqui::test::LabelWidget(panel, R_FMIN);
  QWidget* graph = tqui::test::CtrlWidget(panel, R_GRF);
  ASSERT_EQ(pixelSize(start), 16);
  ASSERT_EQ(pixelSize(freq), 11);
  const int graphPx = pixelSize(graph);

  // 520 x 400 of 650 x 470: the smaller factor 0.8 (against 0.851) gives
  // trunc(16 * 0.8) = 12 and trunc(11 * 0.8) = 8 pixels.
  ASSERT_GE(SetPanelAttribute(panel, ATTR_WIDTH, 520), 0);
  ASSERT_GE(SetPanelAttribute(panel, ATTR_HEIGHT, 400), 0);
  EXPECT_EQ(pixelSize(start), 12);
  EXPECT_EQ(pixelSize(freq), 8);
  EXPECT_LT(pixelSize(graph), graphPx);

  // 1300 x 940 is twice the design size: twice the text sizes.
  ASSERT_GE(SetPanelAttribute(panel, ATTR_WIDTH, 1300), 0);
  ASSERT_GE(SetPanelAttribute(panel, ATTR_HEIGHT, 940), 0);
  EXPECT_EQ(pixelSize(start), 32);
  EXPECT_EQ(pixelSize(freq), 22);

  ASSERT_GE(SetPanelAttribute(panel, ATTR_WIDTH, 650), 0);
  ASSERT_GE(SetPanelAttribute(panel, ATTR_HEIGHT, 470), 0);
  const std::vector<Look> back = lookOf(panel);
  ASSERT_EQ(back.size(), design.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].body, design[i].body) << "control " << design[i].id;
    EXPECT_EQ(back[i].label, design[i].label) << "control " << design[i].id;
    EXPECT_EQ(back[i].bodyFont.toStdString(), design[i].bodyFont.toStdString()) << design[i].id;
    EXPECT_EQ(back[i].labelFont.toStdString(), design[i].labelFont.toStdString()) << design[i].id;
    EXPECT_EQ(back[i].editFont.toStdString(), design[i].editFont.toStdString()) << design[i].id;
  }
  EXPECT_EQ(pixelSize(graph), graphPx);
}

QRect panelRect(int p) {
  return QRect(panelInt(p, ATTR_LEFT), panelInt(p, ATTR_TOP), panelInt(p, ATTR_WIDTH),
               panelInt(p, ATTR_HEIGHT));
}

QRect ctrlRect(int p, int c) {
  return QRect(intAttr(p, c, ATTR_LEFT), intAttr(p, c, ATTR_TOP), intAttr(p, c, ATTR_WIDTH),
               intAttr(p, c, ATTR_HEIGHT));
}

// Within one pixel of the given place and size (each edge rounded its own way).
void expectNear(const QRect& got, int top, int left, int height, int width, const std::string& what) {
  EXPECT_NEAR(got.top(), top, 1) << what;
  EXPECT_NEAR(got.left(), left, 1) << what;
  EXPECT_NEAR(got.height(), height, 1) << what;
  EXPECT_NEAR(got.width(), width, 1) << what;
}

// The message panel (design 250, 230, 60 x 159 in the 650 x 470 run panel)
// moves and grows with the run panel, with its text, and keeps clear of the
// status text and inside the plot.
TEST_F(RunPanelSizes, MessagePanelKeepsItsPlaceWhenTheRunPanelIsResized) {
  const int msg = BuildMS(panel);
  ASSERT_GT(msg, 0);
  ASSERT_GE(SetCtrlVal(msg, MS_TXT, "Configuring Devices..."), 0);
  ASSERT_GE(SetCtrlVal(panel, R_TMSG, "Conversion Loss (Ref.Level -10.00 dBm)"), 0);
  ASSERT_GE(DisplayPanel(panel), 0);
  ASSERT_GE(DisplayPanel(msg), 0);
  QWidget* text = tqui::test::CtrlWidget(msg, MS_TXT);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(pixelSize(text), 13);
  struct Size {
    int width, height;
    int top, left, msgHeight, msgWidth;  // the message panel, by hand: design x factor
    int textTop, textLeft, textPx;       // MS_TXT: 21, 12 x factor; trunc(13 x smaller factor)
  };
  const Size sizes[] = {
      // 520 / 650 = 0.8, 400 / 470 = 0.851
      {520, 400, 213, 184, 51, 127, 18, 10, 10},
      // 1600 / 650 = 2.4615, 1000 / 470 = 2.1277
      {1600, 1000, 532, 566, 128, 391, 45, 30, 27},
      {650, 470, 250, 230, 60, 159, 21, 12, 13},
  };
  for (const Size& z : sizes) {
    const std::string what = std::to_string(z.width) + " x " + std::to_string(z.height);
    ASSERT_GE(SetPanelAttribute(panel, ATTR_WIDTH, z.width), 0);
    ASSERT_GE(SetPanelAttribute(panel, ATTR_HEIGHT, z.height), 0);
    const QRect m = panelRect(msg);
    expectNear(m, z.top, z.left, z.msgHeight, z.msgWidth, what + ": message panel");
    const QRect t = ctrlRect(msg, MS_TXT);
    EXPECT_NEAR(t.top(), z.textTop, 1) << what;
    EXPECT_NEAR(t.left(), z.textLeft, 1) << what;
    EXPECT_EQ(pixelSize(text), z.textPx) << what;
    EXPECT_LE(t.left() + t.width(), m.width()) << what << ": the text inside the message panel";
    EXPECT_FALSE(m.intersects(ctrlRect(panel, R_TMSG))) << what << ": clear of the status text";
    EXPECT_TRUE(ctrlRect(panel, R_GRF).contains(m)) << what << ": inside the graph";
  }
  // Back at the design size exactly.
  EXPECT_EQ(panelRect(msg), QRect(230, 250, 159, 60));
  EXPECT_EQ(ctrlRect(msg, MS_TXT).topLeft(), QPoint(12, 21));
}

// Built on a scaled screen (adjustment 50 on 1280 x 1024: fy 0.93686,
// fx 0.83333), the message panel lies at trunc(design x factor) in the run
// panel; the run panel brought to 650 x 470 brings it to about its design place.
TEST_F(RunPanelSizes, MessagePanelOfAScaledRunPanelFollowsItToo) {
  SetResolutionAdjustment(50);
  tqui::test::SetMonitorSize(1280, 1024);
  const int run = BuildR(0);
  ASSERT_GT(run, 0);
  const int msg = BuildMS(run);
  ASSERT_GT(msg, 0);
  EXPECT_EQ(panelRect(run).size(), QSize(541, 440));
  EXPECT_EQ(panelRect(msg), QRect(191, 234, 132, 56));
  ASSERT_GE(SetPanelAttribute(run, ATTR_WIDTH, 650), 0);
  ASSERT_GE(SetPanelAttribute(run, ATTR_HEIGHT, 470), 0);
  expectNear(panelRect(msg), 250, 230, 60, 159, "650 x 470");
}

}  // namespace
