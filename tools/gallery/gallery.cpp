// Builds a panel with one control of every kind, a menu bar, a child panel and
// a graph with a few thousand points, and writes its image as a PNG, so that
// the look can be checked by eye. Usage: gallery [out.png]
#include "ui/ui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Stops the program with exit status 1 when a status is negative, and otherwise passes it through.
// Calls that return a handle can therefore be wrapped without losing that handle. Only the calls
// wrapped in it stop the run on failure; all other calls go on regardless.
int check(int status, const char* what) {
    if (status < 0) {
        std::fprintf(stderr, "gallery: %s failed (%d)\n", what, status);
        std::exit(1);
    }
    return status;
}

// Places a control's label at an absolute top and left on the panel. Each caller puts the label 15
// above the control's own top: for example, the numeric at top 110 gets its label at 95.
void label(int p, int c, int top, int left) {
    SetCtrlAttribute(p, c, ATTR_LABEL_TOP, top);
    SetCtrlAttribute(p, c, ATTR_LABEL_LEFT, left);
}

}  // namespace

int main(int argc, char** argv) {
    // An offscreen Qt platform lets the image be drawn without a display. It is only chosen when
    // the caller has not already set a platform.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* out = argc > 1 ? argv[1] : "gallery.png";
    // The user interface must be initialised before any panel or control is created.
    check(InitUserInterface(argc, argv), "init");

    int p = check(NewPanel(0, "Gallery", 40, 40, 470, 650), "panel");
    SetPanelAttribute(p, ATTR_BACKCOLOR, 0xC0C0C0);

    int bar = check(NewMenuBar(p), "menu bar");
    // The File menu gets the only item, with the menu-key modifier combined with 'o' as its
    // shortcut. The other three menus stay empty and only fill out the bar.
    int file = NewMenu(bar, "__File", -1);
    NewMenuItem(bar, file, "__Open", -1, VAL_MENUKEY_MODIFIER | 'o', nullptr, nullptr);
    NewMenu(bar, "__Settings", -1);
    NewMenu(bar, "__Results", -1);
    NewMenu(bar, "__Help", -1);

    int b = check(NewCtrl(p, CTRL_COMMAND_BUTTON, "__Devices", 27, 8), "button");
    SetCtrlAttribute(p, b, ATTR_CMD_BUTTON_COLOR, 0xFFCC99);
    SetCtrlAttribute(p, b, ATTR_WIDTH, 53);
    SetCtrlAttribute(p, b, ATTR_HEIGHT, 23);
    int s = NewCtrl(p, CTRL_COMMAND_BUTTON, "Start", 60, 8);
    SetCtrlAttribute(p, s, ATTR_CMD_BUTTON_COLOR, 0x00CC00);
    SetCtrlAttribute(p, s, ATTR_LABEL_FONT, VAL_DIALOG_FONT);
    SetCtrlAttribute(p, s, ATTR_LABEL_POINT_SIZE, 16);
    SetCtrlAttribute(p, s, ATTR_LABEL_BOLD, 1);
    SetCtrlAttribute(p, s, ATTR_WIDTH, 79);
    SetCtrlAttribute(p, s, ATTR_HEIGHT, 25);

    // Dimmed beside operable: the greyed look.
    int r = NewCtrl(p, CTRL_COMMAND_BUTTON, "Repeat", 420, 290);
    SetCtrlAttribute(p, r, ATTR_CMD_BUTTON_COLOR, 0xFFCC00);
    SetCtrlAttribute(p, r, ATTR_LABEL_POINT_SIZE, 16);
    SetCtrlAttribute(p, r, ATTR_LABEL_BOLD, 1);
    SetCtrlAttribute(p, r, ATTR_WIDTH, 79);
    SetCtrlAttribute(p, r, ATTR_HEIGHT, 25);
    SetCtrlAttribute(p, r, ATTR_DIMMED, 1);

    int n = NewCtrl(p, CTRL_NUMERIC, "Dwell / s", 110, 7);
    // The value passed below matches the data type set here: a double 0.25 for this field, and an
    // integer 40 for the next one.
    SetCtrlAttribute(p, n, ATTR_DATA_TYPE, VAL_DOUBLE);
    SetCtrlAttribute(p, n, ATTR_MIN_VALUE, 0.0);
    SetCtrlAttribute(p, n, ATTR_MAX_VALUE, 1000.0);
    SetCtrlAttribute(p, n, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    SetCtrlAttribute(p, n, ATTR_WIDTH, 79);
    SetCtrlVal(p, n, 0.25);
    label(p, n, 95, 7);
    int n2 = NewCtrl(p, CTRL_NUMERIC_STYLE2, "Att / dB", 150, 7);
    SetCtrlAttribute(p, n2, ATTR_DATA_TYPE, VAL_INTEGER);
    SetCtrlAttribute(p, n2, ATTR_WIDTH, 79);
    SetCtrlVal(p, n2, 40);
    label(p, n2, 135, 7);

    // Narrow fields: a level 44 wide, an index 25 wide (dimmed), one digit 12 wide.
    int lvl = NewCtrl(p, CTRL_NUMERIC, "", 422, 140);
    SetCtrlAttribute(p, lvl, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    SetCtrlAttribute(p, lvl, ATTR_WIDTH, 44);
    SetCtrlVal(p, lvl, -10.0);
    int idx = NewCtrl(p, CTRL_NUMERIC, "", 422, 200);
    SetCtrlAttribute(p, idx, ATTR_DATA_TYPE, VAL_INTEGER);
    SetCtrlAttribute(p, idx, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    SetCtrlAttribute(p, idx, ATTR_WIDTH, 25);
    SetCtrlVal(p, idx, 12);
    SetCtrlAttribute(p, idx, ATTR_DIMMED, 1);
    int dat = NewCtrl(p, CTRL_NUMERIC, "", 422, 240);
    SetCtrlAttribute(p, dat, ATTR_DATA_TYPE, VAL_INTEGER);
    SetCtrlAttribute(p, dat, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    SetCtrlAttribute(p, dat, ATTR_WIDTH, 12);
    SetCtrlVal(p, dat, 8);

    int str = NewCtrl(p, CTRL_STRING, "Gen1 (RF)", 190, 7);
    SetCtrlAttribute(p, str, ATTR_WIDTH, 79);
    // An indicator with a transparent background shows a read-only value drawn over the panel
    // colour.
    SetCtrlAttribute(p, str, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlAttribute(p, str, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT);
    SetCtrlVal(p, str, "KG28");
    label(p, str, 175, 7);

    int ring = NewCtrl(p, CTRL_RING, "Detector", 230, 7);
    SetCtrlAttribute(p, ring, ATTR_WIDTH, 79);
    // The items carry values 0 and 1, and index 1 selects "RMS" as the shown entry.
    InsertListItem(p, ring, 0, "Peak", 0);
    InsertListItem(p, ring, 1, "RMS", 1);
    SetCtrlIndex(p, ring, 1);
    label(p, ring, 215, 7);

    int sw = NewCtrl(p, CTRL_BINARY_SWITCH, "", 270, 33);
    SetCtrlAttribute(p, sw, ATTR_ON_TEXT, "Rec");
    SetCtrlAttribute(p, sw, ATTR_OFF_TEXT, "Gen");
    SetCtrlAttribute(p, sw, ATTR_WIDTH, 32);
    SetCtrlAttribute(p, sw, ATTR_HEIGHT, 15);
    int vsw = NewCtrl(p, CTRL_BINARY_SWITCH_VERT, "Sideband", 310, 20);
    SetCtrlAttribute(p, vsw, ATTR_ON_TEXT, "Upper");
    SetCtrlAttribute(p, vsw, ATTR_OFF_TEXT, "Lower");
    SetCtrlAttribute(p, vsw, ATTR_WIDTH, 15);
    SetCtrlAttribute(p, vsw, ATTR_HEIGHT, 30);
    // The vertical switch is set by index rather than by value.
    SetCtrlIndex(p, vsw, 1);
    label(p, vsw, 294, 8);

    int cb = NewCtrl(p, CTRL_CHECK_BOX, "Auto", 355, 10);
    SetCtrlVal(p, cb, 1);
    // The frame runs from 380 to 460 down and from 4 to 114 across. It encloses the shape, the "X"
    // and the symbol-font text placed between 400 and 409.
    int frame = NewCtrl(p, CTRL_DECORATION_FRAME, "", 380, 4);
    SetCtrlAttribute(p, frame, ATTR_FRAME_COLOR, 0xD4D0C8);
    SetCtrlAttribute(p, frame, ATTR_WIDTH, 110);
    SetCtrlAttribute(p, frame, ATTR_HEIGHT, 80);
    int shape = NewCtrl(p, CTRL_DECORATION_SHAPE, "", 400, 14);
    SetCtrlAttribute(p, shape, ATTR_FRAME_COLOR, 0xFFCC99);
    int x = NewCtrl(p, CTRL_TEXT_MSG, "X", 409, 26);
    SetCtrlAttribute(p, x, ATTR_TEXT_BOLD, 1);
    int arrow = NewCtrl(p, CTRL_TEXT_MSG, "\xAD", 405, 60);
    SetCtrlAttribute(p, arrow, ATTR_TEXT_FONT, VAL_SYMBOL_FONT);
    SetCtrlAttribute(p, arrow, ATTR_TEXT_POINT_SIZE, 16);

    int pic = NewCtrl(p, CTRL_PICTURE, "", 400, 70);
    SetCtrlAttribute(p, pic, ATTR_WIDTH, 40);
    SetCtrlAttribute(p, pic, ATTR_HEIGHT, 30);
    // A small picture in our own image text (base64 PNG): two coloured bars.
    static const char kPicture[] =
        "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAFUlEQVR4nGNQSHgARw8aFOCIgXoSAPDcLgHd+bfJAAAAAElFTkSuQmCC";
    int bm = 0;
    // A zero status means the image text was read. On failure the picture stays empty and the run
    // carries on, unlike the calls wrapped in check. Once the image has been set on the control,
    // the bitmap handle is released.
    if (GetUserBitmapFromText(kPicture, 0, &bm) == 0) {
        SetCtrlBitmap(p, pic, 0, bm);
        DiscardBitmap(bm);
    }

    int g = check(NewCtrl(p, CTRL_GRAPH, "", 28, 122), "graph");
    SetCtrlAttribute(p, g, ATTR_WIDTH, 518);
    SetCtrlAttribute(p, g, ATTR_HEIGHT, 375);
    // Each axis name applies to the axis made active just before it, so each active-axis call must
    // come before its name. The last call makes the left Y axis active again after the right one
    // was named.
    SetCtrlAttribute(p, g, ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
    SetCtrlAttribute(p, g, ATTR_XNAME, "Frequency / MHz");
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    SetCtrlAttribute(p, g, ATTR_YNAME, "Level / dBm");
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(p, g, ATTR_YNAME, "Level / dBm");
    SetCtrlAttribute(p, g, ATTR_YAXIS_VISIBLE, 1);
    SetAxisScalingMode(p, g, VAL_BOTTOM_XAXIS, VAL_MANUAL, 0, 3000);
    SetAxisScalingMode(p, g, VAL_LEFT_YAXIS, VAL_MANUAL, -60, 10);
    SetAxisScalingMode(p, g, VAL_RIGHT_YAXIS, VAL_MANUAL, -60, 10);
    SetCtrlAttribute(p, g, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    // Five traces of 800 points give 4000 single markers plus five connected plots. x runs from 0
    // at i=0 to 3000 at i=799. Every y stays inside the -60..10 scale: the highest is -5+1.5=-3.5
    // (t=0), and the lowest is about -5-32-20-1.5=-58.5 (t=4 at 3000 MHz).
    const int colours[5] = {0xFF0000, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    const int points = 800;
    std::vector<double> xs(points), ys(points);
    for (int t = 0; t < 5; ++t) {
        for (int i = 0; i < points; ++i) {
            double f = 3000.0 * i / (points - 1);
            xs[static_cast<size_t>(i)] = f;
            ys[static_cast<size_t>(i)] = -5 - 8 * t - 20 * std::pow(f / 3000.0, 2) +
                                         1.5 * std::sin(f / 60.0 + t);
            PlotPoint(p, g, f, ys[static_cast<size_t>(i)], VAL_SMALL_SOLID_SQUARE, colours[t]);
        }
        // Each connected plot uses xs and ys just after the inner loop has filled them for trace
        // t. The next trace then overwrites both vectors.
        PlotXY(p, g, xs.data(), ys.data(), points, VAL_DOUBLE, VAL_DOUBLE, VAL_CONNECTED_POINTS,
               VAL_NO_POINT, VAL_SOLID, 1, colours[t]);
    }
    // The status text grows leftwards from the right end of its box.
    int status = NewCtrl(p, CTRL_TEXT_MSG, "", 329, 560);
    SetCtrlAttribute(p, status, ATTR_TEXT_JUSTIFY, VAL_RIGHT_JUSTIFIED);
    SetCtrlAttribute(p, status, ATTR_WIDTH, 9);
    SetCtrlAttribute(p, status, ATTR_TEXT_COLOR, 0xFF0000);
    SetCtrlVal(p, status, "Conversion Loss (Ref.Level -10.00 dBm)");
    SetCtrlAttribute(p, status, ATTR_ZPLANE_POSITION, 0);

    // The child panel is given p as its parent, and its title bar is hidden.
    int child = check(NewPanel(p, "KRxx", 250, 230, 60, 159), "child panel");
    SetPanelAttribute(child, ATTR_BACKCOLOR, 0xFFFF66);
    SetPanelAttribute(child, ATTR_TITLEBAR_VISIBLE, 0);
    int msg = NewCtrl(child, CTRL_TEXT_MSG, "", 21, 12);
    SetCtrlAttribute(child, msg, ATTR_TEXT_COLOR, 0xFF0000);
    SetCtrlAttribute(child, msg, ATTR_TEXT_POINT_SIZE, 13);
    SetCtrlVal(child, msg, "Configuring Devices...");

    // Both panels are shown and pending drawing is processed before the image is taken, so the
    // picture reflects every setting above.
    DisplayPanel(p);
    DisplayPanel(child);
    ProcessDrawEvents();
    int img = 0;
    // VAL_FULL_PANEL with a rectangle from 0,0 to VAL_TO_EDGE in both directions asks for the
    // whole panel.
    check(GetPanelDisplayBitmap(p, VAL_FULL_PANEL, MakeRect(0, 0, VAL_TO_EDGE, VAL_TO_EDGE), &img),
          "panel image");
    // The image goes to the first argument, or gallery.png when no argument is given. A failed
    // save exits with status 1 through check.
    check(SaveBitmapToFile(img, out), "save");
    DiscardBitmap(img);
    std::printf("gallery: wrote %s\n", out);
    return 0;
}
