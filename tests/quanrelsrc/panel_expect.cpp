/*
 * These are the table checks that the panel tests share. Each expect function walks its rows and
 * reads every attribute through the ui layer's Get calls. It compares with EXPECT, so one bad row
 * does not hide the others, and SCOPED_TRACE names the row that failed. The small readers wrap
 * each read in a check that the status is not negative. UiTest starts the ui layer once per suite
 * and resets the resolution adjustment and monitor size before each test, so a test that scales
 * panels does not leak into the next.
 */
#include "panel_expect.h"

#include <cmath>
#include <set>

#include "ui/testing.h"

namespace pt {

// -12345 stays in place when the read fails, so a failed read also fails the caller's comparison.
int intAttr(int panel, int ctrl, int attr) {
  int v = -12345;
  EXPECT_GE(GetCtrlAttribute(panel, ctrl, attr, &v), 0) << "ctrl " << ctrl << " attr " << attr;
  return v;
}

double dblAttr(int panel, int ctrl, int attr) {
  double v = -12345;
  EXPECT_GE(GetCtrlAttribute(panel, ctrl, attr, &v), 0) << "ctrl " << ctrl << " attr " << attr;
  return v;
}

std::string strAttr(int panel, int ctrl, int attr) {
  std::string v;
  EXPECT_GE(GetCtrlAttribute(panel, ctrl, attr, &v), 0) << "ctrl " << ctrl << " attr " << attr;
  return v;
}

int panelInt(int panel, int attr) {
  int v = -12345;
  EXPECT_GE(GetPanelAttribute(panel, attr, &v), 0) << "attr " << attr;
  return v;
}

std::string panelStr(int panel, int attr) {
  std::string v;
  EXPECT_GE(GetPanelAttribute(panel, attr, &v), 0) << "attr " << attr;
  return v;
}

// An ASSERT here returns only from this helper, not from the calling test. The field order is
// name, title, top, left, height, width, background, sizable, title bar.
void expectPanel(int panel, const PanelRow& r) {
  ASSERT_GT(panel, 0);
  EXPECT_EQ(panelStr(panel, ATTR_CONSTANT_NAME), r.name);
  EXPECT_EQ(panelStr(panel, ATTR_TITLE), r.title);
  EXPECT_EQ(panelInt(panel, ATTR_TOP), r.top);
  EXPECT_EQ(panelInt(panel, ATTR_LEFT), r.left);
  EXPECT_EQ(panelInt(panel, ATTR_HEIGHT), r.height);
  EXPECT_EQ(panelInt(panel, ATTR_WIDTH), r.width);
  EXPECT_EQ(panelInt(panel, ATTR_BACKCOLOR), r.bg);
  EXPECT_EQ(panelInt(panel, ATTR_SIZABLE), r.sizable);
  EXPECT_EQ(panelInt(panel, ATTR_TITLEBAR_VISIBLE), r.titleBar);
}

// A text message's text is its value, so it is read with GetCtrlVal. Other kinds compare their
// label text. Rows with hot set must carry cb, and all other rows must carry no callback.
void expectControls(int panel, CtrlCallbackPtr cb, const std::vector<Ctl>& rows) {
  for (const Ctl& c : rows) {
    SCOPED_TRACE(std::string("control ") + c.name);
    EXPECT_EQ(intAttr(panel, c.id, ATTR_CTRL_KIND), c.kind);
    EXPECT_EQ(strAttr(panel, c.id, ATTR_CONSTANT_NAME), c.name);
    if (c.kind == CTRL_TEXT_MSG) {
      std::string text;
      EXPECT_GE(GetCtrlVal(panel, c.id, &text), 0);
      EXPECT_EQ(text, c.label);
    } else {
      EXPECT_EQ(strAttr(panel, c.id, ATTR_LABEL_TEXT), c.label);
    }
    EXPECT_EQ(intAttr(panel, c.id, ATTR_TOP), c.top);
    EXPECT_EQ(intAttr(panel, c.id, ATTR_LEFT), c.left);
    // kFont rows leave the size to the font, so it is not compared.
    if (c.height != kFont) {
      EXPECT_EQ(intAttr(panel, c.id, ATTR_HEIGHT), c.height);
    }
    if (c.width != kFont) {
      EXPECT_EQ(intAttr(panel, c.id, ATTR_WIDTH), c.width);
    }
    if (c.z >= 0) {
      EXPECT_EQ(intAttr(panel, c.id, ATTR_ZPLANE_POSITION), c.z);
    }
    CtrlCallbackPtr got = nullptr;
    EXPECT_GE(GetCtrlAttribute(panel, c.id, ATTR_CALLBACK_FUNCTION_POINTER, &got), 0);
    EXPECT_EQ(got, c.hot ? cb : nullptr);
  }
  // The trailing probe assumes the rows end with the highest id. For example, a table ending at 31
  // requires that id 32 does not exist. An empty table skips the probe.
  if (!rows.empty()) {
    int kind = 0;
    EXPECT_LT(GetCtrlAttribute(panel, rows.back().id + 1, ATTR_CTRL_KIND, &kind), 0)
        << "a control after the last one of the table";
  }
}

void expectLabels(int panel, const std::vector<LabelAt>& rows) {
  for (const LabelAt& l : rows) {
    SCOPED_TRACE("label of control " + std::to_string(l.id));
    EXPECT_EQ(intAttr(panel, l.id, ATTR_LABEL_TOP), l.top);
    EXPECT_EQ(intAttr(panel, l.id, ATTR_LABEL_LEFT), l.left);
    if (l.width != kFont) {
      EXPECT_EQ(intAttr(panel, l.id, ATTR_LABEL_WIDTH), l.width);
    }
    if (l.height != kFont) {
      EXPECT_EQ(intAttr(panel, l.id, ATTR_LABEL_HEIGHT), l.height);
    }
  }
}

namespace {
// An infinite expected value is matched only on being infinite with the same sign. Finite values
// use EXPECT_DOUBLE_EQ.
void expectSame(double want, double got, const char* what) {
  if (std::isinf(want))
    EXPECT_TRUE(std::isinf(got) && (got < 0) == (want < 0)) << what << " " << got;
  else
    EXPECT_DOUBLE_EQ(got, want) << what;
}
}  // namespace

// The shown value must equal the default, so a built numeric starts at its default value.
void expectNumerics(int panel, const std::vector<Num>& rows) {
  for (const Num& n : rows) {
    SCOPED_TRACE("numeric " + std::to_string(n.id));
    EXPECT_EQ(intAttr(panel, n.id, ATTR_DATA_TYPE), n.type);
    expectSame(n.min, dblAttr(panel, n.id, ATTR_MIN_VALUE), "minimum");
    expectSame(n.max, dblAttr(panel, n.id, ATTR_MAX_VALUE), "maximum");
    expectSame(n.inc, dblAttr(panel, n.id, ATTR_INCR_VALUE), "increment");
    if (n.prec >= 0) {
      EXPECT_EQ(intAttr(panel, n.id, ATTR_PRECISION), n.prec);
    }
    expectSame(n.def, dblAttr(panel, n.id, ATTR_DFLT_VALUE), "default");
    double v = -1;
    EXPECT_GE(GetCtrlVal(panel, n.id, &v), 0);
    expectSame(n.def, v, "value shown");
  }
}

// The item count is asserted so that the loop never indexes past r.items. A mismatch ends this
// helper, and the rings after it go unchecked.
void expectRings(int panel, const std::vector<Ring>& rows) {
  for (const Ring& r : rows) {
    SCOPED_TRACE("ring " + std::to_string(r.id));
    EXPECT_EQ(intAttr(panel, r.id, ATTR_DATA_TYPE), r.type);
    int n = -1;
    EXPECT_GE(GetNumListItems(panel, r.id, &n), 0);
    ASSERT_EQ(n, static_cast<int>(r.items.size()));
    for (int i = 0; i < n; ++i) {
      std::string label;
      double value = -99;
      EXPECT_GE(GetLabelFromIndex(panel, r.id, i, &label), 0);
      EXPECT_GE(GetValueFromIndex(panel, r.id, i, &value), 0);
      EXPECT_EQ(label, r.items[i].first) << "item " << i;
      EXPECT_DOUBLE_EQ(value, r.items[i].second) << "item " << i;
    }
    int index = -2;
    EXPECT_GE(GetCtrlIndex(panel, r.id, &index), 0);
    EXPECT_EQ(index, r.defItem);
  }
}

// defItem 1 stands for the on state. For example, the run panel's switch has on value 0, off value
// 1 and defItem 1, so its value must read 0.
void expectSwitches(int panel, const std::vector<Switch>& rows) {
  for (const Switch& s : rows) {
    SCOPED_TRACE("switch " + std::to_string(s.id));
    EXPECT_EQ(intAttr(panel, s.id, ATTR_DATA_TYPE), VAL_INTEGER);
    EXPECT_DOUBLE_EQ(dblAttr(panel, s.id, ATTR_ON_VALUE), s.onVal);
    EXPECT_DOUBLE_EQ(dblAttr(panel, s.id, ATTR_OFF_VALUE), s.offVal);
    EXPECT_EQ(strAttr(panel, s.id, ATTR_ON_TEXT), s.onText);
    EXPECT_EQ(strAttr(panel, s.id, ATTR_OFF_TEXT), s.offText);
    int index = -2;
    EXPECT_GE(GetCtrlIndex(panel, s.id, &index), 0);
    EXPECT_EQ(index, s.defItem);
    int v = -99;
    EXPECT_GE(GetCtrlVal(panel, s.id, &v), 0);
    EXPECT_EQ(v, static_cast<int>(s.defItem == 1 ? s.onVal : s.offVal));
  }
}

void expectAttrs(int panel, const std::vector<Attr>& rows) {
  for (const Attr& a : rows)
    EXPECT_EQ(intAttr(panel, a.id, a.attr), a.value) << "control " << a.id << " attr " << a.attr;
}

// The set drops duplicates. Its size matching the count, its smallest element being 0 and its
// largest being n-1 together mean each position 0..n-1 is used once. For ids 2..31 that is 30
// controls at positions 0..29.
void expectZOrderComplete(int panel, int firstId, int lastId) {
  std::set<int> seen;
  for (int id = firstId; id <= lastId; ++id) seen.insert(intAttr(panel, id, ATTR_ZPLANE_POSITION));
  EXPECT_EQ(static_cast<int>(seen.size()), lastId - firstId + 1);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), lastId - firstId);
}

// Runs once per suite. InitUserInterface must return exactly 0, and test mode is then switched on.
void UiTest::SetUpTestSuite() {
  ASSERT_EQ(InitUserInterface(0, nullptr), 0);
  tqui::test::SetTestMode(true);
}

// Runs before each test. It restores adjustment 0 and a zero monitor size, which tests that scale
// panels change.
void UiTest::SetUp() {
  SetResolutionAdjustment(0);
  tqui::test::SetMonitorSize(0, 0);
}

}  // namespace pt
