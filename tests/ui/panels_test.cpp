// Panels: handles, the id rule, child panels, close control, scale contents,
// and the screen scaling of built panels.
#include "ui_fixture.h"

#include <QWidget>

// Ids are counted per panel. Panel a gets 2, 3 and 4, while panel b starts again at 2. An unknown
// panel (999) or an unknown control type (99) returns an error code instead of an id.
TEST_F(UiTest, ControlIdsAreTwoPlusCreationOrderPerPanel) {
    int a = panel();
    int b = panel();
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(NewCtrl(a, CTRL_COMMAND_BUTTON, "x", 10, 10), 2);
    EXPECT_EQ(NewCtrl(a, CTRL_NUMERIC, "n", 40, 10), 3);
    EXPECT_EQ(NewCtrl(b, CTRL_STRING, "s", 10, 10), 2);
    EXPECT_EQ(NewCtrl(a, CTRL_GRAPH, "", 80, 10), 4);
    EXPECT_EQ(NewCtrl(999, CTRL_STRING, "s", 10, 10), UIE_PANEL_NOT_FOUND);
    EXPECT_EQ(NewCtrl(a, 99, "s", 10, 10), UIE_BAD_VALUE);
    // A failed creation takes no id.
    EXPECT_EQ(NewCtrl(a, CTRL_RING, "r", 10, 10), 5);
}

TEST_F(UiTest, PanelGeometryAndSettingsReadBack) {
    // panel() takes parent, title, top, left, height and width in that order, so this panel is 367
    // high and 580 wide at top 91, left 40.
    int p = panel(0, "Select Devices", 91, 40, 367, 580);
    int v = 0;
    GetPanelAttribute(p, ATTR_TOP, &v);
    EXPECT_EQ(v, 91);
    GetPanelAttribute(p, ATTR_LEFT, &v);
    EXPECT_EQ(v, 40);
    GetPanelAttribute(p, ATTR_HEIGHT, &v);
    EXPECT_EQ(v, 367);
    GetPanelAttribute(p, ATTR_WIDTH, &v);
    EXPECT_EQ(v, 580);
    std::string t;
    GetPanelAttribute(p, ATTR_TITLE, &t);
    EXPECT_EQ(t, "Select Devices");
    EXPECT_EQ(SetPanelAttribute(p, ATTR_TITLE, "Other"), 0);
    EXPECT_EQ(tqui::test::PanelWidget(p)->windowTitle().toStdString(), "Other");
    EXPECT_EQ(SetPanelAttribute(p, ATTR_CONSTANT_NAME, "D"), 0);
    GetPanelAttribute(p, ATTR_CONSTANT_NAME, &t);
    EXPECT_EQ(t, "D");
    EXPECT_EQ(SetPanelAttribute(p, ATTR_BACKCOLOR, 0xFFCC99), 0);
    GetPanelAttribute(p, ATTR_BACKCOLOR, &v);
    EXPECT_EQ(v, 0xFFCC99);
    // Once the panel is not sizable, a width set from code also becomes the widget's minimum
    // width, so Qt will not let the window shrink below 615.
    EXPECT_EQ(SetPanelAttribute(p, ATTR_SIZABLE, 0), 0);
    SetPanelAttribute(p, ATTR_WIDTH, 615);
    GetPanelAttribute(p, ATTR_WIDTH, &v);
    EXPECT_EQ(v, 615);
    EXPECT_EQ(tqui::test::PanelWidget(p)->minimumWidth(), 615);   // fixed size follows
    // An unknown attribute id and an unknown panel handle each return their own error code rather
    // than 0.
    EXPECT_EQ(SetPanelAttribute(p, 12345, 1), UIE_BAD_ATTRIBUTE);
    EXPECT_EQ(SetPanelAttribute(4242, ATTR_TOP, 1), UIE_PANEL_NOT_FOUND);
}

TEST_F(UiTest, ChildPanelLiesInsideParentAtRelativeCoordinates) {
    int d = panel(0, "D", 91, 40, 367, 580);
    // A parent handle makes an embedded child. Top 28 and left 450 are measured inside the parent,
    // and the child is 120 wide by 175 high; QSize takes the width first, so it reads (120, 175)
    // below.
    int k = NewPanel(d, "KRxx", 28, 450, 175, 120);
    ASSERT_GT(k, 0);
    QWidget* cw = tqui::test::PanelWidget(k);
    QWidget* dw = tqui::test::PanelWidget(d);
    // Because the child shares the parent's top-level window, it is not a separate window.
    EXPECT_EQ(cw->window(), dw->window());
    EXPECT_TRUE(dw->isAncestorOf(cw));
    int v = 0;
    GetPanelAttribute(k, ATTR_TOP, &v);
    EXPECT_EQ(v, 28);
    GetPanelAttribute(k, ATTR_LEFT, &v);
    EXPECT_EQ(v, 450);
    GetPanelAttribute(k, ATTR_HEIGHT, &v);
    EXPECT_EQ(v, 175);
    GetPanelAttribute(k, ATTR_PANEL_PARENT, &v);
    EXPECT_EQ(v, d);
    EXPECT_EQ(cw->size(), QSize(120, 175));
    // The parent is displayed first because Qt reports a child widget as visible only while its
    // ancestors are shown.
    DisplayPanel(d);
    DisplayPanel(k);
    EXPECT_TRUE(cw->isVisible());
    HidePanel(k);
    EXPECT_FALSE(cw->isVisible());
    // Creating a child under an unknown parent handle fails with the panel error.
    EXPECT_EQ(NewPanel(777, "x", 0, 0, 10, 10), UIE_PANEL_NOT_FOUND);
}

TEST_F(UiTest, ClosingTheWindowCommitsTheCloseControl) {
    int p = panel();
    int quit = NewCtrl(p, CTRL_COMMAND_BUTTON, "__Quit", 10, 10);
    SetCtrlAttribute(p, quit, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    // Control 55 does not exist on the panel, so it cannot become the close control.
    EXPECT_EQ(SetPanelAttribute(p, ATTR_CLOSE_CTRL, 55), UIE_CTRL_NOT_FOUND);
    EXPECT_EQ(SetPanelAttribute(p, ATTR_CLOSE_CTRL, quit), 0);
    DisplayPanel(p);
    // CloseWindow takes the place of the window system's close request. The control's callback
    // receives it once, as a commit on the close control.
    ASSERT_TRUE(tqui::test::CloseWindow(p));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].panel, p);
    EXPECT_EQ(calls()[0].control, quit);
    EXPECT_EQ(calls()[0].event, EVENT_COMMIT);
    // The window stays; the callback decides.
    EXPECT_TRUE(tqui::test::PanelWidget(p)->isVisible());
}

// Without a close control, a close request is ignored and the window stays shown.
TEST_F(UiTest, PanelWithoutCloseControlKeepsItsWindow) {
    int p = panel();
    DisplayPanel(p);
    tqui::test::CloseWindow(p);
    EXPECT_TRUE(tqui::test::PanelWidget(p)->isVisible());
}

// The panel is designed at 400 wide by 200 high. Doubling both to 800 by 400 doubles the control:
// left 200 to 400, top 100 to 200, width 80 to 160, height 20 to 40, and label top 80 to 160.
TEST_F(UiTest, ScaleContentsMovesAndResizesControlsAndLabels) {
    int p = panel(0, "R", 29, 19, 200, 400);
    // NewCtrl takes top before left, so this control sits at top 100, left 200.
    int n = NewCtrl(p, CTRL_NUMERIC, "Level", 100, 200);
    SetCtrlAttribute(p, n, ATTR_WIDTH, 80);
    SetCtrlAttribute(p, n, ATTR_HEIGHT, 20);
    SetCtrlAttribute(p, n, ATTR_LABEL_TOP, 80);
    SetCtrlAttribute(p, n, ATTR_LABEL_LEFT, 200);
    SetPanelAttribute(p, ATTR_SCALE_CONTENTS_ON_RESIZE, 1);
    SetPanelAttribute(p, ATTR_WIDTH, 800);
    SetPanelAttribute(p, ATTR_HEIGHT, 400);
    int v = 0;
    GetCtrlAttribute(p, n, ATTR_LEFT, &v);
    EXPECT_EQ(v, 400);
    GetCtrlAttribute(p, n, ATTR_TOP, &v);
    EXPECT_EQ(v, 200);
    GetCtrlAttribute(p, n, ATTR_WIDTH, &v);
    EXPECT_EQ(v, 160);
    GetCtrlAttribute(p, n, ATTR_HEIGHT, &v);
    EXPECT_EQ(v, 40);
    GetCtrlAttribute(p, n, ATTR_LABEL_TOP, &v);
    EXPECT_EQ(v, 160);
    EXPECT_EQ(tqui::test::CtrlWidget(p, n)->geometry(), QRect(400, 200, 160, 40));
    // Back to the first size: back to the first layout.
    SetPanelAttribute(p, ATTR_WIDTH, 400);
    // Scaling starts from the design layout and is not compounded on the scaled one, so returning
    // to 400 by 200 restores left 200.
    SetPanelAttribute(p, ATTR_HEIGHT, 200);
    GetCtrlAttribute(p, n, ATTR_LEFT, &v);
    EXPECT_EQ(v, 200);
    // Off: the layout stays as it is when the panel changes.
    SetPanelAttribute(p, ATTR_SCALE_CONTENTS_ON_RESIZE, 0);
    // With scaling off, the last layout is kept: widening to 800 leaves left at 200, not 400.
    SetPanelAttribute(p, ATTR_WIDTH, 800);
    GetCtrlAttribute(p, n, ATTR_LEFT, &v);
    EXPECT_EQ(v, 200);
}

// EXPECT_EQ compares the floats exactly, so the factors must come out as exactly these
// single-precision values. An adjustment of 0 or -1 leaves both factors at 1.0. The height is
// passed before the width.
TEST(ScreenScale, FactorsInSinglePrecision) {
    struct Case {
        int adj, h, w;
        float fy, fx;
    } cases[] = {
        {50, 1024, 1280, 0.93686008f, 0.83333331f},
        {100, 1200, 1920, 1.0238907f, 1.0f},
        {0, 768, 1024, 1.0f, 1.0f},
        {-1, 768, 1024, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        float fy = 0, fx = 0;
        ScreenScaleFactors(c.adj, c.h, c.w, &fy, &fx);
        EXPECT_EQ(fy, c.fy) << c.adj << " " << c.h;
        EXPECT_EQ(fx, c.fx) << c.adj << " " << c.w;
    }
}

// Each case builds a fresh 367 by 580 panel at top 91, left 40 and scales it; the results are
// truncated products. For example, with adjustment 50 on 1280 by 1024 the factors 0.93686008 and
// 0.83333331 give height 343, width 483, top 85 and left 33.
TEST_F(UiTest, ScalePanelToScreenEdgeCases) {
    struct Case {
        int adj, monW, monH;
        int height, width, top, left;
    } cases[] = {
        {0, 1280, 1024, 367, 580, 91, 40},
        {-1, 1280, 1024, 367, 580, 91, 40},
        {100, 1920, 1200, 375, 580, 93, 40},
        {50, 1280, 1024, 343, 483, 85, 33},
        {100, 1024, 768, 240, 309, 59, 21},
    };
    for (const Case& c : cases) {
        SetResolutionAdjustment(c.adj);
        // SetMonitorSize takes the width first, while ScreenScaleFactors takes the height first.
        tqui::test::SetMonitorSize(c.monW, c.monH);
        int p = panel(0, "Select Devices", 91, 40, 367, 580);
        NewCtrl(p, CTRL_COMMAND_BUTTON, "__OK", 256, 470);
        // The last argument 0 leaves content scaling off, which the later read of
        // ATTR_SCALE_CONTENTS_ON_RESIZE confirms.
        ASSERT_EQ(ScalePanelToScreen(p, 91, 40, 367, 580, 0), 0);
        int h = 0, w = 0, t = 0, l = 0, sc = 1;
        GetPanelAttribute(p, ATTR_HEIGHT, &h);
        GetPanelAttribute(p, ATTR_WIDTH, &w);
        GetPanelAttribute(p, ATTR_TOP, &t);
        GetPanelAttribute(p, ATTR_LEFT, &l);
        GetPanelAttribute(p, ATTR_SCALE_CONTENTS_ON_RESIZE, &sc);
        EXPECT_EQ(h, c.height) << c.adj;
        EXPECT_EQ(w, c.width) << c.adj;
        EXPECT_EQ(t, c.top) << c.adj;
        EXPECT_EQ(l, c.left) << c.adj;
        EXPECT_EQ(sc, 0);
    }
}

TEST_F(UiTest, ScaledPanelScalesItsControlsAndRunPanelKeepsScaling) {
    SetResolutionAdjustment(50);
    tqui::test::SetMonitorSize(1280, 1024);
    int p = panel(0, "", 29, 19, 470, 650);
    int b = NewCtrl(p, CTRL_COMMAND_BUTTON, "Start", 208, 7);
    SetCtrlAttribute(p, b, ATTR_WIDTH, 79);
    // The last argument 1 turns content scaling on, so the panel keeps scaling its controls after
    // this call.
    ASSERT_EQ(ScalePanelToScreen(p, 29, 19, 470, 650, 1), 0);
    int v = 0, w = 0;
    GetPanelAttribute(p, ATTR_WIDTH, &w);
    EXPECT_EQ(w, 541);   // trunc(650 * 0.83333331)
    GetCtrlAttribute(p, b, ATTR_WIDTH, &v);
    EXPECT_EQ(v, 66);    // 79 * 541 / 650, rounded
    GetPanelAttribute(p, ATTR_SCALE_CONTENTS_ON_RESIZE, &v);
    EXPECT_EQ(v, 1);
    // Later size changes still scale the contents.
    SetPanelAttribute(p, ATTR_WIDTH, 1082);
    GetCtrlAttribute(p, b, ATTR_WIDTH, &v);
    EXPECT_EQ(v, 131);
}

TEST_F(UiTest, ResolutionAdjustmentAndMonitorSize) {
    int v = -5;
    SetResolutionAdjustment(7);
    // The value given to SetResolutionAdjustment is what the system attribute reads back.
    GetSystemAttribute(ATTR_RESOLUTION_ADJUSTMENT, &v);
    EXPECT_EQ(v, 7);
    int mon = 0;
    int p = panel();
    EXPECT_EQ(GetMonitorFromPanel(p, &mon), 0);
    EXPECT_GE(mon, 1);
    // Even with the monitor size set to 0 by 0, the monitor height reads as positive.
    tqui::test::SetMonitorSize(0, 0);
    int h = 0;
    EXPECT_EQ(GetMonitorAttribute(mon, ATTR_HEIGHT, &h), 0);
    EXPECT_GT(h, 0);
    // There is no monitor 99.
    EXPECT_EQ(GetMonitorAttribute(99, ATTR_HEIGHT, &h), UIE_NO_SCREEN);
}

TEST_F(UiTest, ResolutionAdjustmentFromTheEnvironment) {
    struct Case {
        const char* env;
        int expect;
    } cases[] = {{"50", 50}, {"-1", -1}, {"abc", 0}, {"", 0}, {"12x", 0}};
    // Only a whole-integer text is taken. "abc", an empty value and "12x" with trailing letters
    // all give 0.
    for (const Case& c : cases) {
        // Resetting before each case makes the next read take the value from the environment
        // again.
        tqui::test::ResetResolutionAdjustment();
        setenv("TQUI_RESOLUTION_ADJUST", c.env, 1);
        int v = 99;
        GetSystemAttribute(ATTR_RESOLUTION_ADJUSTMENT, &v);
        EXPECT_EQ(v, c.expect) << c.env;
    }
    // With the variable removed, the adjustment reads as 0.
    unsetenv("TQUI_RESOLUTION_ADJUST");
    tqui::test::ResetResolutionAdjustment();
    int v = 99;
    GetSystemAttribute(ATTR_RESOLUTION_ADJUSTMENT, &v);
    EXPECT_EQ(v, 0);
}

// The panel is 650 by 470 and the window is resized to exactly twice that, 1300 by 940. The graph
// at left 122, 518 wide and 375 high becomes left 244, 1036 wide and 750 high.
TEST_F(UiTest, OperatorResizingTheWindowScalesTheContents) {
    int p = panel(0, "R", 29, 19, 470, 650);
    int g = NewCtrl(p, CTRL_GRAPH, "", 28, 122);
    SetCtrlAttribute(p, g, ATTR_WIDTH, 518);
    SetCtrlAttribute(p, g, ATTR_HEIGHT, 375);
    SetPanelAttribute(p, ATTR_SCALE_CONTENTS_ON_RESIZE, 1);
    DisplayPanel(p);
    // Events are processed before and after the resize so the panel is shown and the resize is
    // handled before any attribute is read.
    ProcessSystemEvents();
    tqui::test::PanelWidget(p)->resize(1300, 940);   // as the window system does
    ProcessSystemEvents();
    int w = 0, h = 0, left = 0;
    GetCtrlAttribute(p, g, ATTR_WIDTH, &w);
    GetCtrlAttribute(p, g, ATTR_HEIGHT, &h);
    GetCtrlAttribute(p, g, ATTR_LEFT, &left);
    EXPECT_EQ(w, 1036);
    EXPECT_EQ(h, 750);
    EXPECT_EQ(left, 244);
    int pw = 0;
    GetPanelAttribute(p, ATTR_WIDTH, &pw);
    // The panel width follows the window system's resize.
    EXPECT_EQ(pw, 1300);
}

// A child panel keeps its place and size relative to a parent that scales its
// contents, also where code placed it on the resized parent, and its own
// contents follow; a parent that does not scale leaves its child alone.
TEST_F(UiTest, ChildPanelsFollowAParentThatScalesItsContents) {
    // Returns a panel's geometry as top, left, height and width, in that order.
    auto rectOf = [](int panel) {
        int t = 0, l = 0, h = 0, w = 0;
        GetPanelAttribute(panel, ATTR_TOP, &t);
        GetPanelAttribute(panel, ATTR_LEFT, &l);
        GetPanelAttribute(panel, ATTR_HEIGHT, &h);
        GetPanelAttribute(panel, ATTR_WIDTH, &w);
        return std::vector<int>{t, l, h, w};
    };
    int scaling = panel(0, "R", 29, 19, 470, 650);
    int fixed = panel(0, "D", 29, 19, 470, 650);
    SetPanelAttribute(scaling, ATTR_SCALE_CONTENTS_ON_RESIZE, 1);
    // Both children sit at top 250, left 230 in their parent, 60 high and 159 wide.
    int follows = NewPanel(scaling, "M", 250, 230, 60, 159);
    int stays = NewPanel(fixed, "M", 250, 230, 60, 159);
    int text = NewCtrl(follows, CTRL_TEXT_MSG, "Wait", 21, 12);
    for (int p : {scaling, fixed, follows, stays}) DisplayPanel(p);
    ProcessSystemEvents();
    // Twice the size, as the window system resizes a window.
    for (int p : {scaling, fixed}) tqui::test::PanelWidget(p)->resize(1300, 940);
    ProcessSystemEvents();
    // Doubling the scaling parent doubles its child to 500, 460, 120 and 318, while the child of
    // the fixed parent keeps its place and size.
    EXPECT_EQ(rectOf(follows), (std::vector<int>{500, 460, 120, 318}));
    EXPECT_EQ(rectOf(stays), (std::vector<int>{250, 230, 60, 159}));
    int top = 0, left = 0;
    GetCtrlAttribute(follows, text, ATTR_TOP, &top);
    GetCtrlAttribute(follows, text, ATTR_LEFT, &left);
    // The child's own text control moves from top 21, left 12 to 42, 24.
    EXPECT_EQ(top, 42);
    EXPECT_EQ(left, 24);
    // Placed from code on the large parent: half that place at the design size.
    SetPanelAttribute(follows, ATTR_TOP, 100);
    SetPanelAttribute(follows, ATTR_LEFT, 300);
    // Top 100 and left 300 were set on the doubled parent. Shrinking the parent back to 650 by 470
    // halves them to 50 and 150 and returns the child to its 60 by 159 design size.
    SetPanelAttribute(scaling, ATTR_WIDTH, 650);
    SetPanelAttribute(scaling, ATTR_HEIGHT, 470);
    EXPECT_EQ(rectOf(follows), (std::vector<int>{50, 150, 60, 159}));
    GetCtrlAttribute(follows, text, ATTR_TOP, &top);
    EXPECT_EQ(top, 21);
}
