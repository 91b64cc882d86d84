// Test mode of the user-interface layer: popups and file dialogs answered
// from a queue and recorded (never blocking), printing into a PDF file,
// external launches recorded, a monitor size override, and ways to operate a
// control the way an operator does (through Qt's own event path).
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace tqui::test {

// Turns test mode on or off; turning it on clears the records and queues.
void SetTestMode(bool on);
bool TestMode();

// One popup or dialog that the program raised.
struct PopupRecord {
    std::string kind;      // "message", "file", "print"
    std::string title;
    std::string text;      // message text; file: default spec; print: "panel" or "text"
    int result = 0;        // what the popup returned
    std::string path;      // file: the path answered
};
const std::vector<PopupRecord>& Popups();
void ClearPopups();

// Next FileSelectPopup answer: result (VAL_NO_FILE_SELECTED, VAL_EXISTING_FILE_SELECTED,
// VAL_NEW_FILE_SELECTED) and path. With an empty queue the dialog is cancelled.
void QueueFileAnswer(int result, const std::string& path);
// Next print dialog answer: true prints, false cancels. Empty queue: prints.
void QueuePrintDialogAnswer(bool accept);
// Where test-mode printing writes its PDF (one file per print job; the last
// job overwrites). Empty: printing is recorded only.
void SetPrintFile(const std::string& pdfPath);

// Whether test-mode printing finds a printer (default true).
void SetPrinterAvailable(bool available);

// With true, text print jobs record the lines they draw (into the test's
// PDF), each job's replacing the last's. Off by default and after
// SetTestMode(true).
void RecordPrintedLines(bool on);
// One line that the last recorded text print job drew: its text as drawn (a
// continuation with its indent), its width and the page's width, in the
// printer's pixels.
struct PrintedLine {
    std::string text;
    double width = 0;
    double pageWidth = 0;
};
const std::vector<PrintedLine>& PrintedLines();

// Stops listening as the first instance and removes its socket, as the
// program's exit does: for a test process that ends without its exit handlers.
void EndInstance();

// Browser / viewer launches in test mode are recorded here (and not run,
// unless SetRunOpener asks for it).
const std::vector<std::string>& OpenedDocuments();
// With true, test mode also runs the desktop's opener that it finds on the
// search path (a stand-in that a test put there) after recording the
// document. Off by default and after SetTestMode(true).
void SetRunOpener(bool run);
// Openers started whose end has not been seen yet.
int OpenersRunning();
// Programs started by LaunchExecutable in test mode: "program arg1 arg2 ..."
// (found programs only; a missing one still gives -2).
const std::vector<std::string>& Launches();

// Monitor size reported by GetMonitorAttribute (0, 0 = the real screen).
void SetMonitorSize(int width, int height);
// Forgets a SetResolutionAdjustment value: the setting comes from the
// environment (TQUI_RESOLUTION_ADJUST) again, or is 0.
void ResetResolutionAdjustment();

// One plot of a graph as the graph holds it.
struct PlotRecord {
    int handle = 0;
    bool single = false;       // one point (PlotPoint); else an XY plot
    int yAxis = 0;             // VAL_LEFT_YAXIS / VAL_RIGHT_YAXIS
    int plotStyle = 0, pointStyle = 0, lineStyle = 0, pointFrequency = 1;
    int color = 0;             // 0xRRGGBB
    std::vector<double> x, y;  // the plotted values (one each for a point)
};
// Every plot of a graph control in handle order (empty when not a graph).
std::vector<PlotRecord> GraphPlots(int panel, int control);
// Milliseconds after which a graph shows on the screen what it has drawn since
// it last did; -1 when nothing waits to be shown (or when not a graph).
int GraphFrameWait(int panel, int control);

// The widget look-ups and operator actions below are in the test kit
// (tq_ui_testkit), which tests link and the program does not.

// Widgets behind handles (nullptr when unknown).
QWidget* PanelWidget(int panel);
QWidget* CtrlWidget(int panel, int control);
QWidget* LabelWidget(int panel, int control);

// Operator actions through Qt's event path. Each returns false when the
// control is unknown or not of a kind that takes the action; none blocks.
bool Click(int panel, int control);                       // button, check box, switch
bool TypeText(int panel, int control, const std::string& text);  // select all, type, Enter
bool StepUp(int panel, int control);                      // numeric: one increment up
bool StepDown(int panel, int control);
bool ChooseItem(int panel, int control, int index);       // ring: pick item by index
bool CloseWindow(int panel);                              // window close box
// Key press on the panel's window (e.g. 'O' with ctrl = menu shortcut).
bool PressKey(int panel, int qtKey, bool ctrl);
// Alt+letter: the "__" accelerator of a button on the panel.
bool PressAltKey(int panel, int qtKey);
// Triggers a menu item as a mouse choice would; false when dimmed or unknown.
bool ChooseMenuItem(int menuBar, int item);
// Opens a menu (its menu callback runs) and closes it again.
bool OpenMenu(int menuBar, int menu);

}  // namespace tqui::test
