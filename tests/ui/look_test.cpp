// Look of controls: text justification and growth of text messages, values
// readable in narrow numeric fields, dimmed controls drawn greyed.
#include "ui_fixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <utility>

namespace {

// Long enough that a message built 9 wide must grow well past that width, and it is set twice in a
// row to check that the same text keeps the same box.
constexpr const char* kLongStatus = "Conversion Loss (Ref.Level -10.00 dBm)";

// v starts at -1, so a failed read that leaves it untouched returns -1, and the EXPECT records the
// negative status as a test failure.
int attr(int p, int c, int a) {
    int v = -1;
    EXPECT_GE(GetCtrlAttribute(p, c, a, &v), 0);
    return v;
}

// A status message built as the panels build theirs: the given width first,
// then the width follows the text.
int statusMessage(int p, int justify, int top = 329, int left = 572, int width = 9) {
    int t = NewCtrl(p, CTRL_TEXT_MSG, "", top, left);
    SetCtrlAttribute(p, t, ATTR_TEXT_JUSTIFY, justify);
    // Size-to-text is switched off first so that the width of 9 and height of 15 set next are kept
    // rather than recomputed from the empty text.
    SetCtrlAttribute(p, t, ATTR_SIZE_TO_TEXT, 0);
    SetCtrlAttribute(p, t, ATTR_WIDTH, width);
    SetCtrlAttribute(p, t, ATTR_HEIGHT, 15);
    // Switched back on last, so that later SetCtrlVal calls resize the box around the text from
    // the built geometry.
    SetCtrlAttribute(p, t, ATTR_SIZE_TO_TEXT, 1);
    return t;
}

// Twice the x of the edge a message grows from.
int anchor2(int p, int t, int justify) {
    // The edge is doubled so that the centre stays an integer: with left 572 and width 9 this
    // gives 1162 for right, 1153 for centre and 1144 for left justification.
    int l = attr(p, t, ATTR_LEFT), w = attr(p, t, ATTR_WIDTH);
    switch (justify) {
    case VAL_RIGHT_JUSTIFIED: return 2 * (l + w);
    case VAL_CENTER_JUSTIFIED: return 2 * l + w;
    default: return 2 * l;
    }
}

// The text area inside a control's widget; findChild yields nullptr when the widget holds no
// QLineEdit.
QLineEdit* editOf(int p, int n) { return tqui::test::CtrlWidget(p, n)->findChild<QLineEdit*>(); }

QAbstractSpinBox* spinOf(int p, int n) {
    // A plain static_cast with no check, so callers pass only numeric controls.
    return static_cast<QAbstractSpinBox*>(tqui::test::CtrlWidget(p, n));
}

// The whole value text fits the field's text area and its start is shown.
void expectWholeValue(int p, int n, const char* text) {
    QLineEdit* e = editOf(p, n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text().toStdString(), text);
    // The measured text must fit the edit's width less 4 pixels, leaving room for its margins.
    EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), e->width() - 4) << text;
    // Cursor position 0 means the text is scrolled so that its first character is visible.
    EXPECT_EQ(e->cursorPosition(), 0) << text;
}

int numeric(int p, int top, int left, int width, int type, int precision) {
    int n = NewCtrl(p, CTRL_NUMERIC, "", top, left);
    // Records callbacks so that tests can count them through calls().
    SetCtrlAttribute(p, n, ATTR_CALLBACK_FUNCTION_POINTER, recordingCallback);
    SetCtrlAttribute(p, n, ATTR_DATA_TYPE, type);
    // Precision applies to doubles only; integer fields ignore the argument.
    if (type == VAL_DOUBLE) SetCtrlAttribute(p, n, ATTR_PRECISION, precision);
    SetCtrlAttribute(p, n, ATTR_WIDTH, width);
    return n;
}

// Counts pixels with a grey level under 80, which is how these tests tell drawn dark text from
// faded or empty areas.
int darkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 80) ++n;
    return n;
}

}  // namespace

TEST_F(UiTest, StatusMessageGrowsFromItsJustifiedEdge) {
    struct Case {
        int justify;
        Qt::Alignment align;
    };
    const Case cases[] = {{VAL_LEFT_JUSTIFIED, Qt::AlignLeft},
                          {VAL_RIGHT_JUSTIFIED, Qt::AlignRight},
                          {VAL_CENTER_JUSTIFIED, Qt::AlignHCenter}};
    int p = panel(0, "R", 29, 19, 470, 650);
    for (const Case& c : cases) {
        int t = statusMessage(p, c.justify);
        EXPECT_EQ(attr(p, t, ATTR_TEXT_JUSTIFY), c.justify);
        // Empty: the box as built.
        EXPECT_EQ(attr(p, t, ATTR_LEFT), 572);
        EXPECT_EQ(attr(p, t, ATTR_WIDTH), 9);
        // Taken while the box is still empty, so every later text is compared against the edge of
        // the box as built.
        const int a = anchor2(p, t, c.justify);
        // Grows, shrinks, grows again and empties, so a message that drifted a little on each
        // change would fail.
        for (const char* text : {kLongStatus, "Normalized", kLongStatus, ""}) {
            ASSERT_GE(SetCtrlVal(p, t, text), 0);
            // (a centred text may lie half a pixel off its centre)
            EXPECT_NEAR(anchor2(p, t, c.justify), a, c.justify == VAL_CENTER_JUSTIFIED ? 1 : 0)
                << c.justify << " " << text;
            auto* l = static_cast<QLabel*>(tqui::test::CtrlWidget(p, t));
            EXPECT_TRUE(l->alignment() & c.align);
            // An empty text is skipped here because the box then returns to its built width of 9,
            // checked after the loop.
            if (*text) {
                EXPECT_GE(attr(p, t, ATTR_WIDTH), l->fontMetrics().horizontalAdvance(text));
            }
        }
        // After the empty text the box is back to exactly 572 and 9 for every justification.
        EXPECT_EQ(attr(p, t, ATTR_LEFT), 572) << c.justify;
        EXPECT_EQ(attr(p, t, ATTR_WIDTH), 9) << c.justify;
    }
}

TEST_F(UiTest, RightJustifiedStatusStaysInsideThePanel) {
    int p = panel(0, "R", 29, 19, 470, 650);
    int t = statusMessage(p, VAL_RIGHT_JUSTIFIED);
    SetCtrlVal(p, t, kLongStatus);
    const int left = attr(p, t, ATTR_LEFT);
    // The right edge stays at 572 + 9 = 581 while the long text pushes the left edge leftward.
    EXPECT_EQ(left + attr(p, t, ATTR_WIDTH), 581);
    EXPECT_GT(left, 122);
    // Moving it from code moves its anchor with it.
    SetCtrlAttribute(p, t, ATTR_LEFT, left - 100);
    EXPECT_EQ(attr(p, t, ATTR_LEFT) + attr(p, t, ATTR_WIDTH), 481);
    SetCtrlVal(p, t, "Normalized");
    EXPECT_EQ(attr(p, t, ATTR_LEFT) + attr(p, t, ATTR_WIDTH), 481);
}

TEST_F(UiTest, RightJustifiedMessageFollowsAScaledPanel) {
    int p = panel(0, "R", 29, 19, 470, 650);
    int t = statusMessage(p, VAL_RIGHT_JUSTIFIED);
    // With contents scaling on, doubling the panel from 650 to 1300 doubles the anchor from 581 to
    // 1162; the tolerance of 1 absorbs rounding.
    SetPanelAttribute(p, ATTR_SCALE_CONTENTS_ON_RESIZE, 1);
    SetCtrlVal(p, t, kLongStatus);
    SetPanelAttribute(p, ATTR_WIDTH, 1300);
    EXPECT_NEAR(attr(p, t, ATTR_LEFT) + attr(p, t, ATTR_WIDTH), 1162, 1);
    // Changing text while scaled keeps the scaled anchor, and restoring the width brings it back
    // to 581.
    SetCtrlVal(p, t, "Normalized");
    EXPECT_NEAR(attr(p, t, ATTR_LEFT) + attr(p, t, ATTR_WIDTH), 1162, 1);
    SetPanelAttribute(p, ATTR_WIDTH, 650);
    EXPECT_NEAR(attr(p, t, ATTR_LEFT) + attr(p, t, ATTR_WIDTH), 581, 1);
}

TEST_F(UiTest, JustificationOfFieldsAndRefusals) {
    int p = panel();
    int fixed = NewCtrl(p, CTRL_TEXT_MSG, "Min Display", 10, 10);
    SetCtrlAttribute(p, fixed, ATTR_SIZE_TO_TEXT, 0);
    SetCtrlAttribute(p, fixed, ATTR_WIDTH, 85);
    // A fixed-width label only changes its alignment; the checks after this show its box of 10 and
    // 85 is kept.
    ASSERT_EQ(SetCtrlAttribute(p, fixed, ATTR_TEXT_JUSTIFY, VAL_CENTER_JUSTIFIED), 0);
    EXPECT_EQ(attr(p, fixed, ATTR_LEFT), 10);
    EXPECT_EQ(attr(p, fixed, ATTR_WIDTH), 85);
    EXPECT_TRUE(static_cast<QLabel*>(tqui::test::CtrlWidget(p, fixed))->alignment() &
                Qt::AlignHCenter);

    int s = NewCtrl(p, CTRL_STRING, "IP Addr", 40, 10);
    ASSERT_EQ(SetCtrlAttribute(p, s, ATTR_TEXT_JUSTIFY, VAL_RIGHT_JUSTIFIED), 0);
    EXPECT_TRUE(static_cast<QLineEdit*>(tqui::test::CtrlWidget(p, s))->alignment() &
                Qt::AlignRight);
    int n = NewCtrl(p, CTRL_NUMERIC, "Level", 70, 10);
    ASSERT_EQ(SetCtrlAttribute(p, n, ATTR_TEXT_JUSTIFY, VAL_RIGHT_JUSTIFIED), 0);
    EXPECT_TRUE(spinOf(p, n)->alignment() & Qt::AlignRight);

    // Values outside the three justifications are refused, and the check after them shows the
    // earlier right justification is kept.
    EXPECT_EQ(SetCtrlAttribute(p, n, ATTR_TEXT_JUSTIFY, 3), UIE_BAD_VALUE);
    EXPECT_EQ(SetCtrlAttribute(p, n, ATTR_TEXT_JUSTIFY, -1), UIE_BAD_VALUE);
    EXPECT_EQ(attr(p, n, ATTR_TEXT_JUSTIFY), VAL_RIGHT_JUSTIFIED);
    int b = NewCtrl(p, CTRL_COMMAND_BUTTON, "Start", 100, 10);
    // Command buttons refuse this attribute altogether.
    EXPECT_EQ(SetCtrlAttribute(p, b, ATTR_TEXT_JUSTIFY, VAL_LEFT_JUSTIFIED), UIE_BAD_ATTRIBUTE);
    int fresh = NewCtrl(p, CTRL_TEXT_MSG, "x", 130, 10);
    // A new text message starts left-justified.
    EXPECT_EQ(attr(p, fresh, ATTR_TEXT_JUSTIFY), VAL_LEFT_JUSTIFIED);
}

TEST_F(UiTest, NarrowNumericFieldsShowTheirWholeValue) {
    int p = panel();
    // A level field 44 wide keeps its arrows and shows "-10.00" whole.
    int level = numeric(p, 10, 10, 44, VAL_DOUBLE, 2);
    SetCtrlAttribute(p, level, ATTR_MIN_VALUE, -200.0);
    SetCtrlAttribute(p, level, ATTR_MAX_VALUE, 200.0);
    // An index field 25 wide, and a frequency field 85 wide with six decimals.
    int index = numeric(p, 40, 10, 25, VAL_INTEGER, 0);
    SetCtrlAttribute(p, index, ATTR_MIN_VALUE, 0);
    int freq = numeric(p, 70, 10, 85, VAL_DOUBLE, 6);
    // A 12 wide field for one digit: no room for arrows beside it.
    int data = numeric(p, 100, 10, 12, VAL_INTEGER, 0);
    // A range of 5 to 8 keeps the value to one digit, which is all a 12-wide field can show.
    SetCtrlAttribute(p, data, ATTR_MIN_VALUE, 5);
    SetCtrlAttribute(p, data, ATTR_MAX_VALUE, 8);
    DisplayPanel(p);

    struct Case {
        int ctrl;
        double value;
        const char* text;
        bool arrows;
    };
    const Case cases[] = {
        {level, -10, "-10.00", true},          {level, -200, "-200.00", true},
        {index, 12, "12", true},               {freq, 99000, "99000.000000", true},
        {freq, 100000, "100000.000000", true}, {data, 8, "8", false},
    };
    for (const Case& c : cases) {
        ASSERT_GE(SetCtrlVal(p, c.ctrl, c.value), 0);
        expectWholeValue(p, c.ctrl, c.text);
        // Only the 12-wide field is expected to drop its arrows.
        EXPECT_EQ(spinOf(p, c.ctrl)->buttonSymbols() != QAbstractSpinBox::NoButtons, c.arrows)
            << c.text;
    }
    // The narrow field's digit is drawn.
    EXPECT_GT(darkPixels(tqui::test::CtrlWidget(p, data)->grab().toImage()), 3);
    // Without arrows the keys still step it.
    SetCtrlVal(p, data, 7);
    // Stepping from 7 reaches the maximum of 8; StepUp uses the keys, since no arrows are shown.
    ASSERT_TRUE(tqui::test::StepUp(p, data));
    int v = 0;
    GetCtrlVal(p, data, &v);
    EXPECT_EQ(v, 8);
    // Given room again, a field shows its arrows and its value at full size.
    SetCtrlAttribute(p, data, ATTR_WIDTH, 60);
    EXPECT_NE(spinOf(p, data)->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // Once widened to 60, the edit's font is back to the spin box's own pixel size, so nothing
    // stays shrunk.
    EXPECT_EQ(editOf(p, data)->font().pixelSize(), QFontInfo(spinOf(p, data)->font()).pixelSize());
    // A wide text font that still does not fit shows its start.
    SetCtrlVal(p, freq, 100000.0);
    // At 40 pixels "100000.000000" cannot fit, so the field must still show its start.
    SetCtrlAttribute(p, freq, ATTR_WIDTH, 40);
    EXPECT_EQ(editOf(p, freq)->cursorPosition(), 0);
}

// Nothing of a numeric field, its arrows' divider included, is drawn above
// the top edge of its frame or below the bottom edge.
TEST_F(UiTest, ArrowDividerStaysInsideTheFrame) {
    int p = panel();
    // A plain grey panel and a white field make every row drawn by the field differ from the
    // background.
    SetPanelAttribute(p, ATTR_BACKCOLOR, 0xC0C0C0);
    int n = numeric(p, 10, 10, 79, VAL_DOUBLE, 2);
    SetCtrlAttribute(p, n, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    DisplayPanel(p);
    QWidget* w = tqui::test::CtrlWidget(p, n);
    ASSERT_NE(static_cast<QAbstractSpinBox*>(w)->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // Grabbed from the panel over the control's geometry, so anything drawn outside the frame's
    // rows shows up as non-grey pixels.
    const QImage img = tqui::test::PanelWidget(p)->grab(w->geometry()).toImage();
    // The alpha byte is masked off before comparing with the background colour.
    auto background = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0; };
    // The frame's edges: the first and last rows drawn in the middle of the field.
    const int mid = img.width() / 2;
    // Scanning the middle column from both ends finds the first and last rows of the frame.
    int top = 0, bottom = img.height() - 1;
    while (top < img.height() && background(mid, top)) ++top;
    while (bottom > top && background(mid, bottom)) --bottom;
    // Fails if the middle column was background all the way down, meaning no frame was found.
    ASSERT_LT(top, bottom);
    for (int x = 0; x < img.width(); ++x) {
        // Every pixel above the top row and below the bottom row, in any column, must be
        // background, arrows' divider included.
        for (int y = 0; y < top; ++y) EXPECT_TRUE(background(x, y)) << x << "," << y;
        for (int y = bottom + 1; y < img.height(); ++y) EXPECT_TRUE(background(x, y)) << x << "," << y;
    }
}

TEST_F(UiTest, NarrowArrowsStepWhenClicked) {
    int p = panel();
    int n = numeric(p, 10, 10, 44, VAL_DOUBLE, 2);
    SetCtrlVal(p, n, -10.0);
    DisplayPanel(p);
    QAbstractSpinBox* s = spinOf(p, n);
    const int w = s->width(), h = s->height();
    // The arrows take the field's right 10 pixels; a click left of them edits.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(w - 5, h / 4));
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(w - 5, h / 4));
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(w - 5, 3 * h / 4));
    double v = 0;
    GetCtrlVal(p, n, &v);
    EXPECT_DOUBLE_EQ(v, -9.0);
    EXPECT_EQ(calls().size(), 3u);
    // x = w - 16 lies left of the 10-pixel arrow area, so the click edits instead of stepping and
    // the value stays -9.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(w - 16, h / 4));
    GetCtrlVal(p, n, &v);
    EXPECT_DOUBLE_EQ(v, -9.0);
}

TEST_F(UiTest, DimmedControlsAreDrawnGreyed) {
    int p = panel();
    int b = NewCtrl(p, CTRL_COMMAND_BUTTON, "Repeat", 10, 10);
    SetCtrlAttribute(p, b, ATTR_CMD_BUTTON_COLOR, 0xFFCC00);
    SetCtrlAttribute(p, b, ATTR_WIDTH, 79);
    SetCtrlAttribute(p, b, ATTR_HEIGHT, 25);
    int n = NewCtrl(p, CTRL_NUMERIC, "Index", 60, 10);
    SetCtrlAttribute(p, n, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    int t = NewCtrl(p, CTRL_TEXT_MSG, "MHz", 100, 10);
    DisplayPanel(p);

    QWidget* bw = tqui::test::CtrlWidget(p, b);
    const QImage on = bw->grab().toImage();
    SetCtrlAttribute(p, b, ATTR_DIMMED, 1);
    const QImage off = bw->grab().toImage();
    ASSERT_EQ(on.size(), off.size());
    // The face fades and the text turns grey.
    const QPoint face(6, on.height() / 2);
    EXPECT_NE(on.pixel(face), off.pixel(face));
    EXPECT_GT(darkPixels(on), 0);
    // Dimmed, the text is lighter than grey level 80 everywhere, so no dark pixel remains.
    EXPECT_EQ(darkPixels(off), 0);
    SetCtrlAttribute(p, b, ATTR_DIMMED, 0);
    // Undimming must restore the exact original image, not just a similar one.
    EXPECT_EQ(bw->grab().toImage(), on);

    SetCtrlAttribute(p, n, ATTR_DIMMED, 1);
    SetCtrlAttribute(p, t, ATTR_DIMMED, 1);
    // The numeric field's text, its label and the text message each use the palette role named
    // beside them.
    const std::pair<QWidget*, QPalette::ColorRole> texts[] = {
        {tqui::test::CtrlWidget(p, n), QPalette::Text},
        {tqui::test::LabelWidget(p, n), QPalette::WindowText},
        {tqui::test::CtrlWidget(p, t), QPalette::WindowText}};
    for (auto [w, role] : texts) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isEnabled());
        const QPalette& pal = w->palette();
        // Disabled text must be more than 60 grey levels lighter than active text.
        EXPECT_GT(qGray(pal.color(QPalette::Disabled, role).rgb()),
                  qGray(pal.color(QPalette::Active, role).rgb()) + 60);
    }
    const QPalette& np = tqui::test::CtrlWidget(p, n)->palette();
    // The numeric field's background also changes when dimmed.
    EXPECT_NE(np.color(QPalette::Disabled, QPalette::Base), np.color(QPalette::Active, QPalette::Base));
}

TEST_F(UiTest, ChildPanelTitleFitsItsStrip) {
    int d = panel(0, "Select Devices", 91, 40, 367, 580);
    int k = panel(d, "Power Meter KM64-x", 28, 450, 185, 120);
    QWidget* frame = tqui::test::PanelWidget(k)->parentWidget();
    ASSERT_NE(frame, nullptr);
    QLabel* strip = nullptr;
    // Only the frame's direct QLabel children are searched, so labels inside the child panel are
    // not mistaken for its title.
    for (QLabel* l : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->text().contains("Power Meter")) strip = l;
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->font().bold());
    // The long title is made to fit the strip, and the test expects it to be bold.
    EXPECT_LE(strip->fontMetrics().horizontalAdvance(strip->text()), strip->width());
    // A short title keeps the full size.
    SetPanelAttribute(k, ATTR_TITLE, "KRxx");
    // A title that fits already keeps the application font's pixel size, so titles are shrunk only
    // when needed.
    EXPECT_EQ(QFontInfo(strip->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
}
