// Test mode: answered popups, recorded printing and launches, and the monitor
// override. The operator actions live in the test kit (testkit/), which only
// tests link.
#include "ui/testing.h"

#include "graph_widget.h"
#include "registry.h"
#include "widgets.h"


#include <deque>

namespace tqui {
namespace {

// Process-wide test-mode record: popups, opened, printed and launches grow until cleared, while
// files and prints are first-in, first-out queues that the layer consumes from the front.
struct TestState {
    bool on = false;
    std::vector<test::PopupRecord> popups;
    std::deque<testmode::FileAnswer> files;
    std::deque<bool> prints;
    std::string printFile;
    // Defaults to available; SetTestMode(true) sets it back to true as well.
    bool printer = true;
    std::vector<std::string> opened;
    bool runOpener = false;
    bool recordPrinted = false;
    std::vector<test::PrintedLine> printed;
    std::vector<std::string> launches;
    // Not reset by SetTestMode, so a size set with SetMonitorSize stays until changed again; 0
    // until then.
    int monW = 0, monH = 0;
};

// Function-local static, built on first use and shared by the testmode and test functions below.
TestState& ts() {
    static TestState s;
    return s;
}

}  // namespace

namespace testmode {
bool on() { return ts().on; }
// Hands out the oldest queued answer and drops it; on an empty queue it returns false and leaves
// *a untouched.
bool popFileAnswer(FileAnswer* a) {
    if (ts().files.empty()) return false;
    *a = ts().files.front();
    ts().files.pop_front();
    return true;
}
bool popPrintAnswer() {
    // An empty queue answers "accept", so tests that queue nothing see every print dialog
    // accepted.
    if (ts().prints.empty()) return true;
    bool a = ts().prints.front();
    ts().prints.pop_front();
    return a;
}
std::string printFile() { return ts().printFile; }
bool printerAvailable() { return ts().printer; }
void record(const std::string& kind, const std::string& title, const std::string& text,
            int result, const std::string& path) {
    ts().popups.push_back(test::PopupRecord{kind, title, text, result, path});
}
void recordOpen(const std::string& what) { ts().opened.push_back(what); }
bool runOpener() { return ts().runOpener; }
void clearPrintedLines() { ts().printed.clear(); }
// Lines are recorded only while test mode is on and RecordPrintedLines(true) was called.
bool recordsPrintedLines() { return ts().on && ts().recordPrinted; }
void recordPrintedLine(const std::string& text, double width, double pageWidth) {
    ts().printed.push_back(test::PrintedLine{text, width, pageWidth});
}
void recordLaunch(const std::string& what) { ts().launches.push_back(what); }
int monitorWidth() { return ts().monW; }
int monitorHeight() { return ts().monH; }
}  // namespace testmode

}  // namespace tqui

namespace tqui::test {

// Turning on starts from empty records and queues with the default printer answer; turning off
// clears nothing, so a test can still read what was recorded. The monitor size is kept either way.
void SetTestMode(bool on) {
    TestState& s = ts();
    s.on = on;
    if (on) {
        s.popups.clear();
        s.files.clear();
        s.prints.clear();
        s.opened.clear();
        s.runOpener = false;
        s.recordPrinted = false;
        s.printed.clear();
        s.launches.clear();
        s.printFile.clear();
        s.printer = true;
    }
}

bool TestMode() { return ts().on; }

const std::vector<PopupRecord>& Popups() { return ts().popups; }
void ClearPopups() { ts().popups.clear(); }
void QueueFileAnswer(int result, const std::string& path) { ts().files.push_back({result, path}); }
void QueuePrintDialogAnswer(bool accept) { ts().prints.push_back(accept); }
void SetPrintFile(const std::string& pdfPath) { ts().printFile = pdfPath; }
void SetPrinterAvailable(bool available) { ts().printer = available; }
const std::vector<std::string>& OpenedDocuments() { return ts().opened; }
void SetRunOpener(bool run) { ts().runOpener = run; }
void RecordPrintedLines(bool on) { ts().recordPrinted = on; }
const std::vector<PrintedLine>& PrintedLines() { return ts().printed; }
const std::vector<std::string>& Launches() { return ts().launches; }

void SetMonitorSize(int width, int height) {
    ts().monW = width;
    ts().monH = height;
}

// Copies every plot of the graph control into plain records; an unknown panel or control gives an
// empty list (the status in st is not looked at).
std::vector<PlotRecord> GraphPlots(int panel, int control) {
    std::vector<PlotRecord> out;
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    if (!g) return out;
    g->forEachPlot([&out](const GraphWidget::PlotView& v) {
        PlotRecord rec;
        rec.handle = v.handle;
        rec.single = v.look.single;
        rec.yAxis = v.look.yAxis;
        rec.plotStyle = v.look.plotStyle;
        rec.pointStyle = v.look.pointStyle;
        rec.lineStyle = v.look.lineStyle;
        rec.pointFrequency = v.look.pointFreq;
        // Keeps the low 24 bits, e.g. 0xFF123456 becomes 0x123456.
        rec.color = static_cast<int>(v.look.color & 0xFFFFFFu);
        rec.x.assign(v.xs, v.xs + v.n);
        rec.y.assign(v.ys, v.ys + v.n);
        out.push_back(std::move(rec));
    });
    return out;
}

int GraphFrameWait(int panel, int control) {
    int st = 0;
    GraphWidget* g = graphOf(panel, control, &st);
    // -1 when panel and control name no graph.
    return g ? g->frameWaitMs() : -1;
}

}  // namespace tqui::test
