// Every check box of every panel draws its whole indicator inside its box, at
// the design size, at a small and at a large screen scaling: a square as big
// as the box allows, with all four edges of its frame, and when on a check
// mark that lies wholly inside the frame.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "panel_expect.h"
#include "quanrelsrc/builders.h"
#include "ui/testing.h"
#include "ui/ui.h"

namespace {

using namespace pt;

// What the pixels of a drawn check box show.
struct Drawn {
  QRect frame;  // bounding box of the pixels clearly darker than the panel
  int top = 0, bottom = 0, left = 0, right = 0;  // dark pixels along each edge of it
  QRect mark;   // bounding box of the near-black pixels (empty when none)
};

// Frame pixels are drawn well darker than the panel behind them; the mark is
// drawn near black. The box's face is white or nearly so.
Drawn analyse(const QImage& img, int background) {
  Drawn d;
  auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) <= background - 25; };
  int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
  int mx0 = img.width(), my0 = img.height(), mx1 = -1, my1 = -1;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (dark(x, y)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
      if (qGray(img.pixel(x, y)) < 100) {
        mx0 = std::min(mx0, x), my0 = std::min(my0, y);
        mx1 = std::max(mx1, x), my1 = std::max(my1, y);
      }
    }
  }
  if (x1 < 0) return d;
  d.frame = QRect(QPoint(x0, y0), QPoint(x1, y1));
  for (int x = x0; x <= x1; ++x) d.top += dark(x, y0), d.bottom += dark(x, y1);
  for (int y = y0; y <= y1; ++y) d.left += dark(x0, y), d.right += dark(x1, y);
  if (mx1 >= 0) d.mark = QRect(QPoint(mx0, my0), QPoint(mx1, my1));
  return d;
}

std::string str(const QRect& r) {
  std::ostringstream os;
  os << r.width() << " x " << r.height() << " at " << r.x() << ", " << r.y();
  return os.str();
}

// The indicator of one check box, off and on.
void expectWholeIndicator(int panel, int ctrl, const std::string& where) {
  QWidget* w = tqui::test::CtrlWidget(panel, ctrl);
  ASSERT_NE(w, nullptr);
  const int width = intAttr(panel, ctrl, ATTR_WIDTH), height = intAttr(panel, ctrl, ATTR_HEIGHT);
  ASSERT_EQ(w->size(), QSize(width, height)) << where;
  // The square that fits the box.
  const int side = std::min(width, height);
  const int background = qGray(w->palette().color(QPalette::Window).rgb());
  for (int on : {0, 1}) {
    ASSERT_GE(SetCtrlVal(panel, ctrl, on), 0);
    const Drawn d = analyse(w->grab().toImage(), background);
    const std::string what = where + (on ? ", on" : ", off") + ": box " + std::to_string(width) +
                             " x " + std::to_string(height) + ", frame " + str(d.frame);
    EXPECT_EQ(d.frame.width(), side) << what;
    EXPECT_EQ(d.frame.height(), side) << what;
    // All four edges drawn along their whole length (the corners may be lighter).
    EXPECT_GE(d.top, side - 2) << what;
    EXPECT_GE(d.bottom, side - 2) << what;
    EXPECT_GE(d.left, side - 2) << what;
    EXPECT_GE(d.right, side - 2) << what;
    if (!on) {
      EXPECT_TRUE(d.mark.isEmpty()) << what << ", mark " << str(d.mark);
      continue;
    }
    // The mark inside the frame, clear of its edges, and of a size to see.
    ASSERT_FALSE(d.mark.isEmpty()) << what;
    EXPECT_TRUE(d.frame.adjusted(1, 1, -1, -1).contains(d.mark)) << what << ", mark " << str(d.mark);
    EXPECT_GE(d.mark.width(), side / 3) << what << ", mark " << str(d.mark);
    EXPECT_GE(d.mark.height(), side / 3) << what << ", mark " << str(d.mark);
  }
}

void expectEveryCheckBox(int panel, const char* name, const std::string& screen) {
  int found = 0;
  for (int id = 2; tqui::test::CtrlWidget(panel, id); ++id) {
    if (intAttr(panel, id, ATTR_CTRL_KIND) != CTRL_CHECK_BOX) continue;
    ++found;
    expectWholeIndicator(panel, id, screen + ", " + name + " control " + std::to_string(id));
  }
  EXPECT_GT(found, 0) << name;
}

struct Screen {
  int adj;
  int monW, monH;
};

void PrintTo(const Screen& s, std::ostream* os) {
  *os << "adj " << s.adj << " on " << s.monW << "x" << s.monH;
}

class CheckBoxes : public UiTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(CheckBoxes, EveryIndicatorIsWholeInsideItsBox) {
  const Screen s = GetParam();
  SetResolutionAdjustment(s.adj);
  tqui::test::SetMonitorSize(s.monW, s.monH);
  std::ostringstream screen;
  PrintTo(s, &screen);
  const int run = BuildR(0), sweep = BuildP(0), dev = BuildD(0);
  ASSERT_GT(run, 0);
  ASSERT_GT(sweep, 0);
  ASSERT_GT(dev, 0);
  const int kr = BuildKR(dev);
  ASSERT_GT(kr, 0);
  for (int panel : {run, sweep, dev, kr}) ASSERT_GE(DisplayPanel(panel), 0);
  ProcessDrawEvents();
  expectEveryCheckBox(run, "run panel", screen.str());
  expectEveryCheckBox(sweep, "sweep panel", screen.str());
  expectEveryCheckBox(dev, "device panel", screen.str());
  expectEveryCheckBox(kr, "KR", screen.str());
}

// The design size; a small screen where the boxes shrink to about 9 x 10; a
// large one where they grow to about 17 x 18.
INSTANTIATE_TEST_SUITE_P(Screens, CheckBoxes,
                         ::testing::Values(Screen{0, 1920, 1172}, Screen{75, 1024, 768},
                                           Screen{100, 2560, 1600}),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                           return "adj" + std::to_string(p.param.adj) + "_" +
                                  std::to_string(p.param.monW) + "x" +
                                  std::to_string(p.param.monH);
                         });

}  // namespace
