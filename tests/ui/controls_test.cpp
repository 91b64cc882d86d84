// Controls: ranges, defaults, values, rings, switches, commits from the
// operator only, callbacks inside event processing, order settings.
#include "ui_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace {

struct NumericCase {
    int type;
    double min, max, dflt, typedIn;
    const char* typed;
    double expect;
};

}  // namespace

// Each row is one control: the data type, its limits and default, the text the operator types, and
// the value read back after the typing. Traced from the rows, "150000" against a maximum of 99000
// reads 99000, and "-5" against a minimum of 0 reads 0. Typing "40" into an integer control
// limited to 0..31 reads 31, and "7.6" into an integer control reads 8. With infinite limits,
// "-1e6" stays as typed.
TEST_F(UiTest, NumericRangeDefaultAndTypedValuesBroughtIntoRange) {
    const NumericCase cases[] = {
        {VAL_DOUBLE, 0, 99000, 99000, 0, "150000", 99000},
        {VAL_DOUBLE, 0, 100000, 99000, 0, "-5", 0},
        {VAL_DOUBLE, -VAL_INF, VAL_INF, -5, 0, "-1e6", -1e6},
        {VAL_DOUBLE, -200, 200, 5, 0, "12.345678", 12.345678},
        {VAL_INTEGER, 0, 31, 28, 0, "40", 31},
        {VAL_INTEGER, 0, 2147483647, 0, 0, "7.6", 8},
    };
    // Each row gets a panel of its own, so no limit or default from one row carries into the next.
    for (const auto& c : cases) {
        int p = panel();
        int n = NewCtrl(p, CTRL_NUMERIC, "N", 30, 10);
        SetCtrlAttribute(p, n, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
        SetCtrlAttribute(p, n, ATTR_DATA_TYPE, c.type);
        SetCtrlAttribute(p, n, ATTR_MIN_VALUE, c.min);
        SetCtrlAttribute(p, n, ATTR_MAX_VALUE, c.max);
        SetCtrlAttribute(p, n, ATTR_DFLT_VALUE, c.dflt);
        // The default is checked before the panel is shown, so the value comes from DefaultCtrl
        // alone and not from the operator.
        DefaultCtrl(p, n);
        double v = -1;
        GetCtrlVal(p, n, &v);
        EXPECT_EQ(v, c.dflt);
        DisplayPanel(p);
        // Calls are cleared before the typing, so the single call counted below is the commit of
        // the typed text.
        calls().clear();
        ASSERT_TRUE(tqui::test::TypeText(p, n, c.typed));
        GetCtrlVal(p, n, &v);
        EXPECT_DOUBLE_EQ(v, c.expect) << c.typed;
        // Exactly one commit per entry, also for a row whose typed value was brought into range.
        ASSERT_EQ(calls().size(), 1u) << c.typed;
        EXPECT_EQ(calls()[0].control, n);
    }
}

// A value set from code is kept within the limits just as a typed one is, but no commit callback
// is raised for it.
TEST_F(UiTest, NumericSetFromCodeIsClampedAndRaisesNoCommit) {
    int p = panel();
    int n = NewCtrl(p, CTRL_NUMERIC, "Index", 30, 10);
    SetCtrlAttribute(p, n, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, n, ATTR_DATA_TYPE, VAL_INTEGER);
    SetCtrlAttribute(p, n, ATTR_MIN_VALUE, 0);
    SetCtrlAttribute(p, n, ATTR_MAX_VALUE, 2147483647);
    EXPECT_EQ(SetCtrlVal(p, n, 12), 0);
    int v = 0;
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 12);
    // A lower maximum brings the value down to it.
    SetCtrlAttribute(p, n, ATTR_MAX_VALUE, 3);
    // Lowering the maximum to 3 moves the stored 12 down to 3 without any new SetCtrlVal.
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 3);
    // -4 lies below the minimum 0, so the value read back is 0.
    SetCtrlVal(p, n, -4);
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 0);
    // Pending events are processed first, so a commit queued by any of the sets above would have
    // reached the callback by now.
    ProcessSystemEvents();
    EXPECT_TRUE(calls().empty());
    int mx = 0;
    // The maximum reads back as set: clamping the value leaves the limit itself unchanged.
    GetCtrlAttribute(p, n, ATTR_MAX_VALUE, &mx);
    EXPECT_EQ(mx, 3);
}

// A precision of 1 limits only the shown digits. The stored 0.0125 reads back bit-equal, which is
// why the check is EXPECT_EQ and not a near match.
TEST_F(UiTest, NumericKeepsFullPrecisionBehindItsShownDigits) {
    int p = panel();
    int n = NewCtrl(p, CTRL_NUMERIC, "Dwell / s", 30, 10);
    SetCtrlAttribute(p, n, ATTR_PRECISION, 1);
    SetCtrlVal(p, n, 0.0125);
    double v = 0;
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 0.0125);
}

// With increment 5 and a maximum of 60, four steps up from 40 give 45, 50, 55 and 60, and one step
// down gives 55. Each of the five steps is a commit, while the SetCtrlVal from code adds none.
TEST_F(UiTest, NumericUpDownStepsByIncrementAndCommits) {
    int p = panel();
    int n = NewCtrl(p, CTRL_NUMERIC, "Att", 30, 10);
    SetCtrlAttribute(p, n, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, n, ATTR_DATA_TYPE, VAL_INTEGER);
    SetCtrlAttribute(p, n, ATTR_MIN_VALUE, 0);
    SetCtrlAttribute(p, n, ATTR_MAX_VALUE, 60);
    SetCtrlAttribute(p, n, ATTR_INCR_VALUE, 5);
    SetCtrlVal(p, n, 40);
    DisplayPanel(p);
    ASSERT_TRUE(tqui::test::StepUp(p, n));
    int v = 0;
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 45);
    tqui::test::StepUp(p, n);
    tqui::test::StepUp(p, n);
    tqui::test::StepUp(p, n);
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 60);
    tqui::test::StepDown(p, n);
    GetCtrlVal(p, n, &v);
    EXPECT_EQ(v, 55);
    EXPECT_EQ(calls().size(), 5u);
}

TEST_F(UiTest, StringMaximumLengthAndCommit) {
    int p = panel();
    int s = NewCtrl(p, CTRL_STRING, "IP Addr", 30, 10);
    SetCtrlAttribute(p, s, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, s, ATTR_MAX_ENTRY_LENGTH, 15);
    SetCtrlAttribute(p, s, ATTR_DFLT_VALUE, "999.999.999.999");
    DefaultCtrl(p, s);
    std::string v;
    GetCtrlVal(p, s, &v);
    EXPECT_EQ(v, "999.999.999.999");
    SetCtrlVal(p, s, "192.168.100.200.extra");
    GetCtrlVal(p, s, &v);
    EXPECT_EQ(v, "192.168.100.200");
    EXPECT_TRUE(calls().empty());
    DisplayPanel(p);
    tqui::test::TypeText(p, s, "10.0.0.1");
    GetCtrlVal(p, s, &v);
    EXPECT_EQ(v, "10.0.0.1");
    ASSERT_EQ(calls().size(), 1u);
    // A five-byte buffer receives the first four characters and the terminator, "10.0", and the
    // call reports UIE_BUFFER_TOO_SMALL. The 32-byte buffer holds the whole value.
    char small[5];
    EXPECT_EQ(GetCtrlVal(p, s, small), UIE_BUFFER_TOO_SMALL);
    EXPECT_STREQ(small, "10.0");
    char big[32];
    EXPECT_EQ(GetCtrlVal(p, s, big), 0);
    EXPECT_STREQ(big, "10.0.0.1");
}

// The width of 10 set first is overridden: once the text is set, the width grows to at least the
// text's pixel advance in the label's font.
TEST_F(UiTest, TextMessageWidthFollowsItsText) {
    int p = panel();
    int t = NewCtrl(p, CTRL_TEXT_MSG, "", 21, 12);
    SetCtrlAttribute(p, t, ATTR_WIDTH, 10);
    SetCtrlVal(p, t, "Configuring Devices...");
    int w = 0;
    GetCtrlAttribute(p, t, ATTR_WIDTH, &w);
    auto* l = static_cast<QLabel*>(tqui::test::CtrlWidget(p, t));
    EXPECT_GE(w, l->fontMetrics().horizontalAdvance("Configuring Devices..."));
    // A fixed width when told so.
    int f = NewCtrl(p, CTRL_TEXT_MSG, "Min Display", 410, 184);
    // With size-to-text off, the set width of 85 stays, and the label given at creation is the
    // message's value.
    SetCtrlAttribute(p, f, ATTR_SIZE_TO_TEXT, 0);
    SetCtrlAttribute(p, f, ATTR_WIDTH, 85);
    GetCtrlAttribute(p, f, ATTR_WIDTH, &w);
    EXPECT_EQ(w, 85);
    std::string s;
    GetCtrlVal(p, f, &s);
    EXPECT_EQ(s, "Min Display");
    // The symbol font's up arrow.
    int a = NewCtrl(p, CTRL_TEXT_MSG, "\xAD", 60, 300);
    SetCtrlAttribute(p, a, ATTR_TEXT_FONT, VAL_SYMBOL_FONT);
    EXPECT_EQ(static_cast<QLabel*>(tqui::test::CtrlWidget(p, a))->text(), QString(QChar(0x2191)));
}

// The double underscore in "S__weep" marks w as the accelerator letter, and it reaches the button
// as Qt's "&" mnemonic. On a commit, the callback receives the panel, the control, EVENT_COMMIT,
// the pointer set as callback data, and zero for both event values.
TEST_F(UiTest, CommandButtonAcceleratorAndCommitWithArguments) {
    int p = panel();
    int b = NewCtrl(p, CTRL_COMMAND_BUTTON, "S__weep", 27, 63);
    int data = 0;
    SetCtrlAttribute(p, b, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, b, ATTR_CALLBACK_DATA, static_cast<void*>(&data));
    auto* w = static_cast<QPushButton*>(tqui::test::CtrlWidget(p, b));
    EXPECT_EQ(w->text().toStdString(), "S&weep");
    DisplayPanel(p);
    ASSERT_TRUE(tqui::test::Click(p, b));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].panel, p);
    EXPECT_EQ(calls()[0].control, b);
    EXPECT_EQ(calls()[0].event, EVENT_COMMIT);
    EXPECT_EQ(calls()[0].data, &data);
    EXPECT_EQ(calls()[0].e1, 0);
    EXPECT_EQ(calls()[0].e2, 0);
    // Dimmed: no commit.
    SetCtrlAttribute(p, b, ATTR_DIMMED, 1);
    tqui::test::Click(p, b);
    EXPECT_EQ(calls().size(), 1u);
    // Indicator: no commit.
    SetCtrlAttribute(p, b, ATTR_DIMMED, 0);
    // The dimmed state is cleared first, so the indicator mode alone is what blocks this click.
    SetCtrlAttribute(p, b, ATTR_CTRL_MODE, VAL_INDICATOR);
    tqui::test::Click(p, b);
    EXPECT_EQ(calls().size(), 1u);
}

// A check box with no default set defaults to 0. The click toggles the 1 set from code back to 0
// and commits once, while the SetCtrlVal raised nothing.
TEST_F(UiTest, CheckBoxDefaultsOffAndCommitsOnClick) {
    int p = panel();
    int c = NewCtrl(p, CTRL_CHECK_BOX, "Auto", 427, 390);
    SetCtrlAttribute(p, c, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    DefaultCtrl(p, c);
    int v = 5;
    GetCtrlVal(p, c, &v);
    EXPECT_EQ(v, 0);
    SetCtrlVal(p, c, 1);
    GetCtrlVal(p, c, &v);
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(calls().empty());
    DisplayPanel(p);
    tqui::test::Click(p, c);
    GetCtrlVal(p, c, &v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(calls().size(), 1u);
}

// Both switch orientations must behave alike. Here the on value is 0 ("Rec") and the off value is
// 1 ("Gen"), so index 1 is on and index 0 is off.
TEST_F(UiTest, BinarySwitchValuesTextsAndIndexes) {
    for (int kind : {CTRL_BINARY_SWITCH, CTRL_BINARY_SWITCH_VERT}) {
        int p = panel();
        int s = NewCtrl(p, kind, "", 294, 33);
        SetCtrlAttribute(p, s, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
        SetCtrlAttribute(p, s, ATTR_DATA_TYPE, VAL_INTEGER);
        SetCtrlAttribute(p, s, ATTR_ON_VALUE, 0);
        SetCtrlAttribute(p, s, ATTR_ON_TEXT, "Rec");
        SetCtrlAttribute(p, s, ATTR_OFF_VALUE, 1);
        SetCtrlAttribute(p, s, ATTR_OFF_TEXT, "Gen");
        SetCtrlAttribute(p, s, ATTR_DFLT_INDEX, 1);
        DefaultCtrl(p, s);
        int v = -1, idx = -1;
        GetCtrlVal(p, s, &v);
        GetCtrlIndex(p, s, &idx);
        EXPECT_EQ(v, 0);   // item 1 is "on": "Rec", value 0
        EXPECT_EQ(idx, 1);
        std::string label;
        GetLabelFromIndex(p, s, 0, &label);
        EXPECT_EQ(label, "Gen");
        // Value 1 is the off value, so the index becomes 0. Value 7 matches neither state and is
        // refused.
        SetCtrlVal(p, s, 1);
        GetCtrlIndex(p, s, &idx);
        EXPECT_EQ(idx, 0);
        EXPECT_EQ(SetCtrlVal(p, s, 7), UIE_BAD_VALUE);
        EXPECT_TRUE(calls().empty());
        DisplayPanel(p);
        // The click toggles from off (value 1) to on (value 0). Calls are cleared at the end of
        // each pass so that the second orientation's count starts at zero.
        tqui::test::Click(p, s);
        GetCtrlVal(p, s, &v);
        EXPECT_EQ(v, 0);
        ASSERT_EQ(calls().size(), 1u);
        calls().clear();
    }
}

// An empty ring has index -1, and reading its value fails with UIE_INDEX_OUT_OF_RANGE.
TEST_F(UiTest, RingItemsByIndexAndByValue) {
    int p = panel();
    int r = NewCtrl(p, CTRL_RING, "Detector", 30, 10);
    SetCtrlAttribute(p, r, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, r, ATTR_DATA_TYPE, VAL_INTEGER);
    int idx = 5;
    GetCtrlIndex(p, r, &idx);
    EXPECT_EQ(idx, -1);
    int v = 0;
    EXPECT_EQ(GetCtrlVal(p, r, &v), UIE_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(InsertListItem(p, r, 0, "Peak", 10), 0);
    EXPECT_EQ(InsertListItem(p, r, 1, "RMS", 20), 0);
    // Index -1 appends, and index 1 inserts before the item now at 1. Index 9 lies past the three
    // items present and is refused. The resulting order is Peak 10, Quasi 15, RMS 20, Average 30.
    EXPECT_EQ(InsertListItem(p, r, -1, "Average", 30), 0);
    EXPECT_EQ(InsertListItem(p, r, 1, "Quasi", 15), 0);   // before RMS
    EXPECT_EQ(InsertListItem(p, r, 9, "bad", 1), UIE_INDEX_OUT_OF_RANGE);
    int n = 0;
    GetNumListItems(p, r, &n);
    EXPECT_EQ(n, 4);
    // The default index 2 is RMS, so the value reads 20.
    SetCtrlAttribute(p, r, ATTR_DFLT_INDEX, 2);
    DefaultCtrl(p, r);
    GetCtrlVal(p, r, &v);
    EXPECT_EQ(v, 20);
    std::string label;
    GetLabelFromIndex(p, r, 1, &label);
    EXPECT_EQ(label, "Quasi");
    GetValueFromIndex(p, r, 3, &v);
    EXPECT_EQ(v, 30);
    GetIndexFromValue(p, r, &idx, 15);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(SetCtrlVal(p, r, 30), 0);
    GetCtrlIndex(p, r, &idx);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(SetCtrlVal(p, r, 99), UIE_BAD_VALUE);
    EXPECT_EQ(SetCtrlIndex(p, r, 0), 0);
    GetCtrlVal(p, r, &v);
    EXPECT_EQ(v, 10);
    // With four items, the valid indexes are 0..3.
    EXPECT_EQ(SetCtrlIndex(p, r, 4), UIE_INDEX_OUT_OF_RANGE);
    EXPECT_TRUE(calls().empty());
    // The operator picks item 2.
    DisplayPanel(p);
    ASSERT_TRUE(tqui::test::ChooseItem(p, r, 2));
    GetCtrlVal(p, r, &v);
    EXPECT_EQ(v, 20);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].control, r);
    // Deleting items before the selection keeps the selected item.
    DeleteListItem(p, r, 0, 1);
    GetCtrlVal(p, r, &v);
    EXPECT_EQ(v, 20);
    // A count of -1 deletes from index 1 to the end. Of Quasi, RMS and Average, only Quasi is
    // left.
    DeleteListItem(p, r, 1, -1);
    GetNumListItems(p, r, &n);
    EXPECT_EQ(n, 1);
    ClearListCtrl(p, r);
    GetNumListItems(p, r, &n);
    EXPECT_EQ(n, 0);
    // On an empty ring, deleting from 0 with count -1 succeeds, but a count of 1 has no item to
    // remove. The cleared ring is back to index -1.
    EXPECT_EQ(DeleteListItem(p, r, 0, -1), 0);   // an empty ring refilled by the caller
    EXPECT_EQ(DeleteListItem(p, r, 0, 1), UIE_INDEX_OUT_OF_RANGE);
    GetCtrlIndex(p, r, &idx);
    EXPECT_EQ(idx, -1);
}

// Items of a double ring are matched by exact value, so 2.5e3 selects the third item.
TEST_F(UiTest, RingOfDoubles) {
    int p = panel();
    int r = NewCtrl(p, CTRL_RING, "RBW", 30, 10);
    SetCtrlAttribute(p, r, ATTR_DATA_TYPE, VAL_DOUBLE);
    InsertListItem(p, r, 0, "Auto", 0.0);
    InsertListItem(p, r, 1, "1 kHz", 1e3);
    InsertListItem(p, r, 2, "2.5 kHz", 2.5e3);
    SetCtrlVal(p, r, 2.5e3);
    double v = 0;
    GetCtrlVal(p, r, &v);
    EXPECT_EQ(v, 2500.0);
}

namespace {
// These are globals because callbacks have a fixed signature and can reach the test's panel and
// button only through shared state.
int g_panelForNested = 0;
int g_buttonForNested = 0;
int g_innerCalls = 0;
bool g_stop = false;

// The stop button's callback sets the flag the long job polls, and counts its commits.
int stopCallback(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        g_stop = true;
        ++g_innerCalls;
    }
    return 0;
}

// A long job that lets the operator stop it, as the measurement does.
int runCallback(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    g_stop = false;
    // The job is bounded at 100 passes. On pass 3 it clicks Stop, and the following
    // ProcessSystemEvents must run the stop callback inside this callback for g_stop to end the
    // loop.
    for (int i = 0; i < 100 && !g_stop; ++i) {
        if (i == 3) tqui::test::Click(g_panelForNested, g_buttonForNested);
        ProcessSystemEvents();
    }
    return 0;
}
}  // namespace

// After the click on Start returns, g_stop being true and exactly one inner call show that the
// stop callback ran nested within Start's callback.
TEST_F(UiTest, CallbacksRunInsideProcessSystemEvents) {
    int p = panel();
    int start = NewCtrl(p, CTRL_COMMAND_BUTTON, "Start", 10, 10);
    int stop = NewCtrl(p, CTRL_COMMAND_BUTTON, "Stop", 40, 10);
    SetCtrlAttribute(p, start, ATTR_CALLBACK_FUNCTION_POINTER, runCallback);
    SetCtrlAttribute(p, stop, ATTR_CALLBACK_FUNCTION_POINTER, stopCallback);
    g_panelForNested = p;
    g_buttonForNested = stop;
    g_innerCalls = 0;
    DisplayPanel(p);
    tqui::test::Click(p, start);
    EXPECT_TRUE(g_stop);
    EXPECT_EQ(g_innerCalls, 1);
}

namespace {
// The code passed to QuitUserInterface becomes the return value of RunUserInterface.
int quitCallback(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) QuitUserInterface(7);
    return 0;
}
}  // namespace

TEST_F(UiTest, QuitFromACallbackEndsTheEventLoop) {
    int p = panel();
    int q = NewCtrl(p, CTRL_COMMAND_BUTTON, "__Quit", 10, 10);
    SetCtrlAttribute(p, q, ATTR_CALLBACK_FUNCTION_POINTER, quitCallback);
    DisplayPanel(p);
    // The operator's click arrives while the loop runs.
    QMetaObject::invokeMethod(
        tqui::test::CtrlWidget(p, q), [p, q] { tqui::test::Click(p, q); }, Qt::QueuedConnection);
    // RunUserInterface blocks, so the click is queued beforehand and is delivered only once the
    // loop runs.
    EXPECT_EQ(RunUserInterface(), 7);
}

// Position 0 is frontmost. In Qt, a later child widget is stacked above an earlier one, so the
// front text must follow the graph in the panel's child list.
TEST_F(UiTest, ZOrderAndTabOrderPositions) {
    int p = panel();
    int a = NewCtrl(p, CTRL_GRAPH, "", 28, 122);
    int b = NewCtrl(p, CTRL_TEXT_MSG, "status", 329, 572);
    int c = NewCtrl(p, CTRL_NUMERIC, "n", 10, 10);
    // Frontmost first: b, c, a.
    SetCtrlAttribute(p, b, ATTR_ZPLANE_POSITION, 0);
    SetCtrlAttribute(p, c, ATTR_ZPLANE_POSITION, 1);
    SetCtrlAttribute(p, a, ATTR_ZPLANE_POSITION, 2);
    int z = -1;
    GetCtrlAttribute(p, b, ATTR_ZPLANE_POSITION, &z);
    EXPECT_EQ(z, 0);
    GetCtrlAttribute(p, a, ATTR_ZPLANE_POSITION, &z);
    EXPECT_EQ(z, 2);
    // The text lies in front of the graph among the panel's widgets.
    QWidget* parent = tqui::test::PanelWidget(p);
    auto kids = parent->children();
    EXPECT_GT(kids.indexOf(tqui::test::CtrlWidget(p, b)), kids.indexOf(tqui::test::CtrlWidget(p, a)));
    int t = -1;
    // The numeric was the third control created, so its tab position is 2 until it is moved to 0.
    GetCtrlAttribute(p, c, ATTR_TAB_ORDER_POSITION, &t);
    EXPECT_EQ(t, 2);
    SetCtrlAttribute(p, c, ATTR_TAB_ORDER_POSITION, 0);
    GetCtrlAttribute(p, c, ATTR_TAB_ORDER_POSITION, &t);
    EXPECT_EQ(t, 0);
}

TEST_F(UiTest, SettingsReadBackAndWrongKinds) {
    int p = panel();
    int n = NewCtrl(p, CTRL_NUMERIC, "Level", 442, 184);
    SetCtrlAttribute(p, n, ATTR_CONSTANT_NAME, "OLMIN");
    SetCtrlAttribute(p, n, ATTR_LABEL_COLOR, 0xFF0000);
    SetCtrlAttribute(p, n, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT);
    SetCtrlAttribute(p, n, ATTR_LABEL_FONT, VAL_DIALOG_FONT);
    SetCtrlAttribute(p, n, ATTR_LABEL_POINT_SIZE, 13);
    SetCtrlAttribute(p, n, ATTR_VISIBLE, 0);
    std::string s;
    GetCtrlAttribute(p, n, ATTR_CONSTANT_NAME, &s);
    EXPECT_EQ(s, "OLMIN");
    int v = 0;
    GetCtrlAttribute(p, n, ATTR_LABEL_COLOR, &v);
    EXPECT_EQ(v, 0xFF0000);
    GetCtrlAttribute(p, n, ATTR_TEXT_BGCOLOR, &v);
    EXPECT_EQ(v, VAL_TRANSPARENT);
    GetCtrlAttribute(p, n, ATTR_VISIBLE, &v);
    EXPECT_EQ(v, 0);
    GetCtrlAttribute(p, n, ATTR_CTRL_KIND, &v);
    EXPECT_EQ(v, CTRL_NUMERIC);
    // No maximum was set on the numeric, and it reads back as infinite.
    double inf = 0;
    GetCtrlAttribute(p, n, ATTR_MAX_VALUE, &inf);
    EXPECT_TRUE(std::isinf(inf));
    // cb starts as a non-null pointer, so reading null proves that the call wrote "no callback"
    // into it.
    CtrlCallbackPtr cb = recordingCallback;
    GetCtrlAttribute(p, n, ATTR_CALLBACK_FUNCTION_POINTER, &cb);
    EXPECT_EQ(cb, nullptr);
    // A string value and a list item are refused on a numeric. A precision of 99 is refused, and
    // so is control id 77, which was never created. A minimum value is not an attribute a text
    // message has.
    EXPECT_EQ(SetCtrlVal(p, n, "text"), UIE_WRONG_KIND);
    EXPECT_EQ(InsertListItem(p, n, 0, "x", 1), UIE_WRONG_KIND);
    EXPECT_EQ(SetCtrlAttribute(p, n, ATTR_PRECISION, 99), UIE_BAD_VALUE);
    EXPECT_EQ(SetCtrlAttribute(p, 77, ATTR_VISIBLE, 1), UIE_CTRL_NOT_FOUND);
    int t = NewCtrl(p, CTRL_TEXT_MSG, "MHz", 427, 354);
    EXPECT_EQ(SetCtrlAttribute(p, t, ATTR_MIN_VALUE, 1.0), UIE_BAD_ATTRIBUTE);
}

// "__Devices" and "S__weep" make D and w the accelerator letters. Alt+W is pressed first, so the
// Sweep button's commit must come first.
TEST_F(UiTest, AltAcceleratorPressesTheButton) {
    int p = panel();
    int dev = NewCtrl(p, CTRL_COMMAND_BUTTON, "__Devices", 27, 8);
    int swp = NewCtrl(p, CTRL_COMMAND_BUTTON, "S__weep", 27, 63);
    SetCtrlAttribute(p, dev, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, swp, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    DisplayPanel(p);
    ProcessSystemEvents();
    // An accelerator presses the button and lets it go a moment later, as a
    // click does; wait (bounded) for each release.
    auto waitFor = [](size_t n) {
        for (int i = 0; i < 300 && calls().size() < n; ++i) {
            Delay(0.01);
            ProcessSystemEvents();
        }
    };
    ASSERT_TRUE(tqui::test::PressAltKey(p, Qt::Key_W));
    waitFor(1);
    ASSERT_TRUE(tqui::test::PressAltKey(p, Qt::Key_D));
    waitFor(2);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].control, swp);
    EXPECT_EQ(calls()[1].control, dev);
}

// The timer must advance by at least the delay. A negative delay is accepted and returns 0.
TEST(Timing, TimerRunsForwardAcrossADelay) {
    double t0 = Timer();
    EXPECT_EQ(Delay(0.002), 0);
    double t1 = Timer();
    EXPECT_GE(t1, t0 + 0.002);
    EXPECT_EQ(Delay(-1), 0);
}

namespace {
// The callback discards the very panel whose button raised it.
int discardOwnPanel(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) DiscardPanel(panel);
    return 0;
}
}  // namespace

TEST_F(UiTest, ACallbackMayDiscardItsOwnPanel) {
    int p = NewPanel(0, "gone", 10, 10, 100, 100);
    int b = NewCtrl(p, CTRL_COMMAND_BUTTON, "Close", 10, 10);
    SetCtrlAttribute(p, b, ATTR_CALLBACK_FUNCTION_POINTER, discardOwnPanel);
    DisplayPanel(p);
    tqui::test::Click(p, b);
    // Events are processed after the click so that the discard takes effect. From then on, the
    // panel's handle is unknown to every call.
    ProcessSystemEvents();
    EXPECT_EQ(DisplayPanel(p), UIE_PANEL_NOT_FOUND);
    EXPECT_EQ(SetCtrlVal(p, b, 1), UIE_PANEL_NOT_FOUND);
}

TEST_F(UiTest, PartOfAPanelAsABitmap) {
    int p = panel(0, "P", 10, 10, 290, 475);
    int bm = 0;
    // The rectangle is top 57, left 340, height 46 and width 133. The bitmap takes the rectangle's
    // size, with height first and width second.
    ASSERT_EQ(GetPanelDisplayBitmap(p, VAL_FULL_PANEL, MakeRect(57, 340, 46, 133), &bm), 0);
    int h = 0, w = 0;
    GetBitmapSize(bm, &h, &w);
    EXPECT_EQ(h, 46);
    EXPECT_EQ(w, 133);
    DiscardBitmap(bm);
    // An unknown panel handle fails with UIE_PANEL_NOT_FOUND, here with a rectangle of size -1 by
    // -1.
    EXPECT_EQ(GetPanelDisplayBitmap(4321, 0, MakeRect(0, 0, -1, -1), &bm), UIE_PANEL_NOT_FOUND);
}
