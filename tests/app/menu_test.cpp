// The menu bar of the run panel operated as the operator does: configuration
// files, default size, printing, clipboard, data files and their round trip,
// normalization file, help and About.
#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "quanrel/cfgfile.h"
#include "quanrel/sweepplan.h"
#include "quanrel/tracestore.h"
#include "quanrelsrc/ids.h"
#include "support/app_fixture.h"
#include "ui/ui.h"

using apptest::AppTest;
using apptest::readFile;
using apptest::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// A store of nTrc x nLvl x nSmp with reading t*100 + l*10 + i, made with a
// plan whose AnFrq is 100, 200, ... MHz.
void fillStore(int nTrc, int nLvl, int nSmp) {
  NTrc = nTrc;
  NLvl = nLvl;
  NSmp = nSmp;
  AnFrq.resize(nSmp);
  for (int i = 0; i < nSmp; ++i) AnFrq[i] = 100.0 * (i + 1);
  ASSERT_EQ(MakAllArr(), 0);
  for (int t = 0; t < nTrc; ++t)
    for (int l = 0; l < nLvl; ++l)
      for (int i = 0; i < nSmp; ++i) r.put(t, l, i, -(t * 100 + l * 10 + i) - 0.25);
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The values of the printed data text, one list per line of the text (a
// printed line that begins with a blank goes on with the line before), and
// whether every printed line fit the page's width.
struct PrintedData {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::vector<std::string>> pieces;  // the printed lines of each
  bool fits = true;
};
PrintedData printedData() {
  PrintedData out;
  for (const auto& l : tqui::test::PrintedLines()) {
    if (l.width > l.pageWidth) out.fits = false;
    if (out.lines.empty() || l.text.empty() || l.text[0] != ' ') {
      out.lines.emplace_back();
      out.pieces.emplace_back();
    }
    out.pieces.back().push_back(l.text);
    std::istringstream words(l.text);
    for (std::string w; words >> w;) out.lines.back().push_back(w);
  }
  return out;
}

// The reading of fillStore as Print Data writes it.
std::string reading(int t, int l, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0.3f", -(t * 100 + l * 10 + i) - 0.25);
  return buf;
}

}  // namespace

TEST_F(AppTest, OpenLoadsTheChosenFileAndUpdatesThePanels) {
  writeCfg();
  const std::string other = dir + "/other.cfg";
  SetCfgDefaults();
  apptest::benchSettings();
  ds.FMin = 123;
  sw.Delay = 0.5;
  ASSERT_EQ(SaveCfgFile(other.c_str()), 0);
  ClrPrgState();
  start();
  SetCtrlVal(hDev, D_G1_MSG, "old id");
  // Cancelled: nothing changes.
  ASSERT_TRUE(menu(M_FILE_OPEN));
  EXPECT_EQ(CfgFileName.str(), cfgPath());
  EXPECT_EQ(ds.FMin, 900.0);
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, other);
  ASSERT_TRUE(menu(M_FILE_OPEN));
  EXPECT_EQ(CfgFileName.str(), other);
  EXPECT_EQ(ds.FMin, 123.0);
  double shown = 0;
  GetCtrlVal(hRun, R_FMIN, &shown);
  EXPECT_EQ(shown, 123.0);
  GetCtrlVal(hRun, R_DWL, &shown);
  EXPECT_EQ(shown, 0.5);
  std::string id;
  GetCtrlVal(hDev, D_G1_MSG, &id);
  EXPECT_EQ(id, "");
  ASSERT_FALSE(popups().empty());
  EXPECT_EQ(popups()[0].title, "Load Cfg File");
}

TEST_F(AppTest, SaveWritesTheFileInUseAndSaveAsChangesIt) {
  writeCfg();
  start();
  SetWndPos(470, 615, 40, 60);
  g1.FMin = 911;
  ASSERT_TRUE(menu(M_FILE_SAVE));
  EXPECT_THAT(readFile(cfgPath()), HasSubstr("Gen1 Start Freq = 911"));
  EXPECT_THAT(readFile(cfgPath()), HasSubstr("x = 60\r\ny = 40"));
  const std::string chosen = dir + "/chosen.cfg";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, chosen);
  ASSERT_TRUE(menu(M_FILE_SAVEAS));
  EXPECT_EQ(popups().back().title, "Save Cfg File as..");
  EXPECT_THAT(readFile(chosen), HasSubstr("Gen1 Start Freq = 911"));
  g1.FMin = 922;
  ASSERT_TRUE(menu(M_FILE_SAVE));
  EXPECT_THAT(readFile(chosen), HasSubstr("Gen1 Start Freq = 922"));
  EXPECT_THAT(readFile(cfgPath()), HasSubstr("Gen1 Start Freq = 911"));
}

// After an edit of the dwell or an axis limit the focus stays in the field:
// Ctrl+A, Ctrl+S and Ctrl+O reach the menu from there all the same.
TEST_F(AppTest, MenuShortcutsActWithTheFocusInARunPanelField) {
  writeCfg();
  start();
  const std::string chosen = dir + "/chosen.cfg";
  const struct {
    int field;
    const char* typed;
    double value;
  } cases[] = {{R_DWL, "0.7", 0.7}, {R_FMIN, "950", 950.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    clearPopups();
    std::filesystem::remove(chosen);
    ASSERT_TRUE(tqui::test::TypeText(hRun, c.field, c.typed));
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, chosen);
    ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_A, true));  // Save As
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Save Cfg File as..");
    EXPECT_TRUE(std::filesystem::exists(chosen));
    std::filesystem::remove(chosen);
    ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_S, true));  // Save, to the file chosen
    EXPECT_TRUE(std::filesystem::exists(chosen));
    ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_O, true));  // Open, cancelled
    ASSERT_EQ(popups().size(), 2u);
    EXPECT_EQ(popups()[1].title, "Load Cfg File");
    EXPECT_EQ(QApplication::focusWidget(), tqui::test::CtrlWidget(hRun, c.field));
    double shown = 0;
    GetCtrlVal(hRun, c.field, &shown);
    EXPECT_EQ(shown, c.value);
  }
}

namespace {
// Gives a field the focus in its shown, active window; its text editor, or
// nullptr when it does not take the focus.
QLineEdit* focusEdit(int panel, int control) {
  QWidget* w = tqui::test::CtrlWidget(panel, control);
  if (w == nullptr) return nullptr;
  w->window()->activateWindow();
  QApplication::setActiveWindow(w->window());
  w->setFocus(Qt::TabFocusReason);
  ProcessSystemEvents();
  if (QApplication::focusWidget() != w) return nullptr;
  auto* e = qobject_cast<QLineEdit*>(w);
  return e != nullptr ? e : w->findChild<QLineEdit*>();
}
}  // namespace

// Keys that no menu item of the field's window binds stay the field's. The
// sweep-parameter panel is a window without a menu bar: Ctrl+A selects all
// there and Ctrl+C copies; in a run-panel field Home and End move, Ctrl+V
// pastes and Ctrl+Z takes the paste back.
TEST_F(AppTest, FieldsKeepTheKeysThatNoMenuItemOfTheirWindowBinds) {
  writeCfg();
  start();
  ASSERT_TRUE(menu(M_SET_SWP));
  QLineEdit* par = focusEdit(hPar, P_G1_LMIN);
  ASSERT_NE(par, nullptr);
  const QString level = par->text();
  ASSERT_FALSE(level.isEmpty());
  par->deselect();
  ASSERT_TRUE(tqui::test::PressKey(hPar, Qt::Key_A, true));
  EXPECT_EQ(par->selectedText(), level);
  ASSERT_TRUE(tqui::test::PressKey(hPar, Qt::Key_C, true));
  EXPECT_THAT(popups(), IsEmpty());

  QLineEdit* run = focusEdit(hRun, R_FMIN);
  ASSERT_NE(run, nullptr);
  const QString before = run->text();
  ASSERT_NE(before, level);
  ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_Home, false));
  EXPECT_EQ(run->cursorPosition(), 0);
  ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_End, false));
  EXPECT_EQ(run->cursorPosition(), before.size());
  run->selectAll();
  ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_V, true));
  EXPECT_EQ(run->text(), level);
  ASSERT_TRUE(tqui::test::PressKey(hRun, Qt::Key_Z, true));
  EXPECT_EQ(run->text(), before);
  EXPECT_THAT(popups(), IsEmpty());
}

TEST_F(AppTest, DefaultSizeKeepsThePlace) {
  writeCfg();
  start();
  SetWndPos(300, 900, 50, 70);
  ASSERT_TRUE(menu(M_FILE_DEF));
  WndPos pos;
  GetWndPos(pos);
  EXPECT_EQ(pos.Dx, 615);
  EXPECT_EQ(pos.Dy, 470);
  EXPECT_EQ(pos.Y, 50);
  EXPECT_EQ(pos.X, 70);
}

TEST_F(AppTest, PrintDataTextBeforeAnyMeasurement) {
  writeCfg();
  start();
  ASSERT_EQ(NTrc, 0);
  const std::string text = PrtDatText();
  EXPECT_THAT(text, StartsWith("Repetition  Count: 0\nLevel Sweep Count: 1\nMeasurement Count: 21\n"
                               "900.000000\n910.000000\n"));
  EXPECT_EQ(lineCount(text), 3 + 21);
}

TEST_F(AppTest, PrintDataTextOrdersLevelStepsThenTraces) {
  writeCfg();
  start();
  fillStore(2, 2, 2);
  EXPECT_EQ(PrtDatText(),
            "Repetition  Count: 2\nLevel Sweep Count: 2\nMeasurement Count: 2\n"
            "100.000000 -0.250 -100.250 -10.250 -110.250\n"
            "200.000000 -1.250 -101.250 -11.250 -111.250\n");
  const std::string pdf = dir + "/data.pdf";
  tqui::test::SetPrintFile(pdf);
  ASSERT_TRUE(menu(M_RES_PRTDAT));
  tqui::test::SetPrintFile("");
  EXPECT_THAT(readFile(pdf), StartsWith("%PDF"));
}

// Every reading of a point's line is printed, in order, however many: a line
// wider than the page goes on over indented lines, broken between readings.
TEST_F(AppTest, PrintDataPrintsEveryReadingOfALongLine) {
  writeCfg();
  start();
  const struct {
    int nTrc, nLvl, nSmp;
  } cases[] = {{6, 3, 2}, {50, 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nTrc);
    fillStore(c.nTrc, c.nLvl, c.nSmp);
    tqui::test::SetPrintFile(dir + "/data.pdf");
    tqui::test::RecordPrintedLines(true);
    ASSERT_TRUE(menu(M_RES_PRTDAT));
    tqui::test::SetPrintFile("");
    const PrintedData printed = printedData();
    EXPECT_TRUE(printed.fits);
    ASSERT_EQ(printed.lines.size(), 3u + static_cast<std::size_t>(c.nSmp));
    EXPECT_EQ(printed.pieces[0], std::vector<std::string>{"Repetition  Count: " + std::to_string(c.nTrc)});
    EXPECT_EQ(printed.pieces[2], std::vector<std::string>{"Measurement Count: " + std::to_string(c.nSmp)});
    for (int i = 0; i < c.nSmp; ++i) {
      std::vector<std::string> want{std::to_string(100 * (i + 1)) + ".000000"};
      for (int l = 0; l < c.nLvl; ++l)
        for (int t = 0; t < c.nTrc; ++t) want.push_back(reading(t, l, i));
      const auto& pieces = printed.pieces[3 + static_cast<std::size_t>(i)];
      EXPECT_EQ(printed.lines[3 + static_cast<std::size_t>(i)], want) << i;
      EXPECT_GT(pieces.size(), 1u);
      for (std::size_t j = 1; j < pieces.size(); ++j) EXPECT_EQ(pieces[j].rfind("    -", 0), 0u) << pieces[j];
    }
  }
}

TEST_F(AppTest, PrintGraphToAPdf) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));
  const std::string pdf = dir + "/graph.pdf";
  tqui::test::SetPrintFile(pdf);
  ASSERT_TRUE(menu(M_RES_PRTGRF));
  tqui::test::SetPrintFile("");
  EXPECT_THAT(readFile(pdf), StartsWith("%PDF"));
  ASSERT_FALSE(popups().empty());
  EXPECT_EQ(popups().back().kind, "print");
}

TEST_F(AppTest, GraphToClipboardPutsTheRunPanelImage) {
  writeCfg();
  start();
  ASSERT_TRUE(menu(M_RES_CLPBRD));
  int bitmap = 0, available = 0;
  ASSERT_EQ(ClipboardGetBitmap(&bitmap, &available), 0);
  ASSERT_EQ(available, 1);
  int h = 0, w = 0;
  GetBitmapSize(bitmap, &h, &w);
  WndPos pos;
  GetWndPos(pos);
  EXPECT_GT(h, 100);
  EXPECT_GT(w, 100);
  DiscardBitmap(bitmap);
}

TEST_F(AppTest, SaveDataAndLoadDataRoundTrip) {
  writeCfg([] {
    sw.LevelSweep = 1;
    g1.LMin = -30;
    g1.LMax = -20;
    g1.LSte = 10;
  });
  start();
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_TRUE(click(R_REPEAT));
  ASSERT_EQ(NTrc, 3);
  ASSERT_EQ(NLvl, 2);
  const TrcStore measured = r;
  const std::vector<double> freqs = AnFrq;
  const std::string path = dir + "/results.dat";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  const std::string text = readFile(path);
  EXPECT_THAT(text, StartsWith("Repetition  Count: 3\nLevel Sweep Count: 2\nMeasurement Count: 21\n"));
  EXPECT_EQ(popups().back().title, "Save Data File");

  DelAllArr();
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  EXPECT_EQ(popups().back().title, "Load Data File");
  ASSERT_EQ(NTrc, 3);
  ASSERT_EQ(NLvl, 2);
  ASSERT_EQ(NSmp, 21);
  for (int t = 0; t < 3; ++t)
    for (int l = 0; l < 2; ++l)
      for (int i = 0; i < 21; ++i) {
        double want = 0, got = 0;
        measured.get(t, l, i, want);
        ASSERT_TRUE(r.get(t, l, i, got));
        EXPECT_NEAR(got, want, 0.0005) << t << " " << l << " " << i;
      }
  for (int i = 0; i < 21; ++i) EXPECT_NEAR(AnFrq[i], freqs[i], 1e-6);
  EXPECT_EQ(GCol, 2);  // three traces: colours 0, 1, 2
  // The buttons after Load Data.
  EXPECT_FALSE(dimmed(R_START));
  EXPECT_TRUE(dimmed(R_REPEAT));
  EXPECT_FALSE(dimmed(R_NCOR));
  EXPECT_FALSE(dimmed(R_CLOSS));
  EXPECT_TRUE(dimmed(R_STOP));
  EXPECT_TRUE(dimmed(R_DEL));
  EXPECT_THAT(messageTexts(), IsEmpty());
  // Start after loading measures with the plan of the settings.
  ASSERT_TRUE(click(R_START));
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(r.nLvl(0), 2);
  EXPECT_EQ(r.nSmp(0), 21);
  EXPECT_NEAR(r.at(0, 1)->Val[10], -22.0, 0.01);
}

TEST_F(AppTest, LoadDataColoursCycleOverSixTraces) {
  writeCfg();
  start();
  fillStore(6, 1, 3);
  const std::string path = dir + "/six.dat";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  DelAllArr();
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  EXPECT_EQ(NTrc, 6);
  EXPECT_EQ(GCol, 0);  // 0, 1, 2, 3, 4, 0
}

TEST_F(AppTest, LoadDataOfABadFileSaysSoAndKeepsTheStore) {
  writeCfg();
  start();
  ASSERT_TRUE(click(R_START));
  const TrcStore before = r;
  const std::string path = dir + "/bad.dat";
  writeFile(path, "this is not a data file\n");
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  EXPECT_THAT(messageTexts(), ElementsAre("Load Data File / The file cannot be read as a data file: " + path +
                                          ". It does not begin with the Repetition, Level Sweep and Measurement "
                                          "counts of a data file."));
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(r.values(), before.values());
  // A file that ends early loads what it has and says so.
  writeFile(path, "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 3\n100 -1\n200 -2\n");
  clearPopups();
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_THAT(messageTexts()[0], StartsWith("Load Data File / The file ended early"));
  EXPECT_EQ(NSmp, 3);
  double v = 1;
  r.get(0, 0, 2, v);
  EXPECT_EQ(v, 0.0);
}

TEST_F(AppTest, LoadDataAndOpenAreRefusedDuringAMeasurement) {
  writeCfg();
  start();
  // Tried from inside the running measurement's event processing.
  bool tried = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (tried || r.at(0, 0) == nullptr || r.at(0, 0)->hPnt <= 0) return;
    tried = true;
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, dir + "/x.dat");
    tqui::test::ChooseMenuItem(hMen, M_RES_LOADAT);
    tqui::test::ChooseMenuItem(hMen, M_FILE_OPEN);
  });
  timer.start();
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(tried);
  const std::string refusal = "A measurement is running. Stop it or wait for its end, then try again.";
  EXPECT_THAT(messageTexts(), ElementsAre("Load Data File / " + refusal, "Load Cfg File / " + refusal));
  EXPECT_EQ(NTrc, 1);
  EXPECT_EQ(r.at(0, 0)->hPlt - r.at(0, 0)->hPnt, 21);  // the run went on to its end
  EXPECT_EQ(CfgFileName.str(), cfgPath());
}

TEST_F(AppTest, SaveAndPrintDataAreRefusedDuringAMeasurement) {
  writeCfg();
  start();
  const std::string dat = dir + "/run.dat", nrm = dir + "/run.nrm";
  apptest::DuringRun during([&] {
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, dat);
    tqui::test::ChooseMenuItem(hMen, M_RES_SAVDAT);
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, nrm);
    tqui::test::ChooseMenuItem(hMen, M_RES_SAVNRM);
    tqui::test::ChooseMenuItem(hMen, M_RES_PRTDAT);
  });
  ASSERT_TRUE(click(R_START));
  ASSERT_TRUE(during.done());
  const std::string refusal = "A measurement is running. Stop it or wait for its end, then try again.";
  EXPECT_THAT(messageTexts(), ElementsAre("Save Data File / " + refusal, "Save Normalization / " + refusal,
                                          "Print Data / " + refusal));
  for (const auto& p : popups()) EXPECT_EQ(p.kind, "message") << p.title;  // no dialog, no printing
  EXPECT_FALSE(std::filesystem::exists(dat));
  EXPECT_FALSE(std::filesystem::exists(nrm));
  EXPECT_EQ(r.at(0, 0)->hPlt - r.at(0, 0)->hPnt, 21);  // the run went on to its end
  // After the run the same commands act.
  clearPopups();
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, dat);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  EXPECT_TRUE(std::filesystem::exists(dat));
}

TEST_F(AppTest, CorrectionTableOfTheFirstTrace) {
  writeCfg();
  start();
  fillStore(3, 1, 2);
  const std::string path = dir + "/Cable1.FDA";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  const std::string text = readFile(path);
  EXPECT_THAT(text, HasSubstr("<TableName value=\"Cable1\" type=\"bstr\" />"));
  EXPECT_THAT(text, HasSubstr("data=\"100000000.000000;200000000.000000\" />"));
  EXPECT_THAT(text, HasSubstr("data=\"-0.250;-1.250\" />"));
}

TEST_F(AppTest, CorrectionTableIsRefusedWithoutATrace) {
  writeCfg();
  start();
  const std::string path = dir + "/empty.fda";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  EXPECT_THAT(messageTexts(), ElementsAre("Save Data File / There is no measured trace for a correction table."));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AppTest, AFailedSaveKeepsWhatWasThereAndSaysSo) {
  writeCfg();
  start();
  fillStore(1, 1, 2);
  // A name that is taken by a directory with a file in it: nothing may replace it.
  const std::string path = dir + "/taken.dat";
  std::filesystem::create_directory(path);
  writeFile(path + "/inside", "kept\n");
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVDAT));
  EXPECT_EQ(readFile(path + "/inside"), "kept\n");
  // And a directory that does not exist.
  const std::string nowhere = dir + "/no/such/dir.dat";
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, nowhere);
  ASSERT_TRUE(menu(M_RES_SAVNRM));
  EXPECT_THAT(messageTexts(), ElementsAre("Save Data File / The file cannot be written: " + path,
                                          "Save Data File / The file cannot be written: " + nowhere));
}

TEST_F(AppTest, SaveNormalizationWritesReadingsRelativeToBothGenerators) {
  writeCfg();
  start();
  g1.LMin = -10;  // the levels measured with
  g2.LMin = 5;
  fillStore(1, 2, 2);
  g1.LMin = -20;  // changed afterwards: the file stays relative to the levels measured with
  g2.LMin = 0;
  const std::string path = dir + "/norm.fda";  // the text form whatever the name
  tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_SAVNRM));
  EXPECT_EQ(readFile(path),
            "100.000000 9.750 -5.250 -0.250 -15.250\n"
            "200.000000 8.750 -6.250 -1.250 -16.250\n");
}

// Help hands the document to the desktop's opener and goes on at once; when
// the opener ends with a failure (it found no viewer), the no-viewer popup
// says so. Stand-in openers on the search path, one that waits until the test
// lets it end.
TEST_F(AppTest, HelpSaysSoWhenTheOpenerFails) {
  writeCfg();
  start();
  const std::string bin = dir + "/bin";
  std::filesystem::create_directory(bin);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  tqui::test::SetRunOpener(true);
  const std::string noViewer = "Help / No document viewer is installed to open Quanrel.MHT (the desktop's opener "
                               "xdg-open found none).";
  const struct {
    const char* end;  // how the stand-in ends
    bool held;        // it waits for the test's word first
    bool popup;
  } cases[] = {{"exit 3", false, true},  {"exit 0", false, false}, {"exit 3", true, true},
               {"exit 0", true, false},  {"kill -KILL $$", false, true},
               // The opener's status for a document that does not exist: no
               // viewer is missing, and a missing help document is not reported.
               {"exit 2", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.end) + (c.held ? " held" : ""));
    clearPopups();
    std::filesystem::remove(dir + "/opened");
    std::filesystem::remove(dir + "/release");
    std::string script = "#!/bin/sh\necho \"$1\" > '" + dir + "/opened'\n";
    if (c.held) script += "while [ ! -e '" + dir + "/release' ]; do sleep 0.02; done\n";
    writeFile(bin + "/xdg-open", script + c.end + "\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    ASSERT_TRUE(menu(M_HLP_HELP));
    ASSERT_FALSE(tqui::test::OpenedDocuments().empty());
    EXPECT_EQ(tqui::test::OpenedDocuments().back(), "Quanrel.MHT");
    if (c.held) {
      // The menu came back while the opener still runs.
      EXPECT_EQ(tqui::test::OpenersRunning(), 1);
      ProcessSystemEvents();
      EXPECT_THAT(messageTexts(), IsEmpty());
      writeFile(dir + "/release", "");
    }
    // A guard against hanging, not a speed target.
    for (int k = 0; k < 3000 && (tqui::test::OpenersRunning() > 0 || !std::filesystem::exists(dir + "/opened"));
         ++k) {
      ProcessSystemEvents();
      usleep(10000);
    }
    ProcessSystemEvents();
    EXPECT_EQ(tqui::test::OpenersRunning(), 0);
    EXPECT_THAT(readFile(dir + "/opened"), HasSubstr("Quanrel.MHT"));
    if (c.popup) EXPECT_THAT(messageTexts(), ElementsAre(noViewer));
    else EXPECT_THAT(messageTexts(), IsEmpty());
  }
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(AppTest, HelpWithoutADocumentViewerSaysSo) {
  writeCfg();
  start();
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", dir.c_str(), 1);
  ASSERT_TRUE(menu(M_HLP_HELP));
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_THAT(messageTexts(), ElementsAre("Help / No document viewer is installed to open Quanrel.MHT (the "
                                          "desktop's opener xdg-open is missing)."));
}

TEST_F(AppTest, PrintingWithoutAPrinterSaysSo) {
  writeCfg();
  start();
  tqui::test::SetPrinterAvailable(false);
  ASSERT_TRUE(menu(M_RES_PRTGRF));
  ASSERT_TRUE(menu(M_RES_PRTDAT));
  tqui::test::SetPrinterAvailable(true);
  EXPECT_THAT(messageTexts(), ElementsAre("Print Graph / No printer is available: the graph cannot be printed.",
                                          "Print Data / No printer is available: the data cannot be printed."));
}

TEST_F(AppTest, LoadDataOfAFileWithoutReadingsSaysSo) {
  writeCfg();
  start();
  const std::string path = dir + "/empty.dat";
  writeFile(path, "Repetition  Count: 1\nLevel Sweep Count: 1\nMeasurement Count: 0\n");
  tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
  ASSERT_TRUE(menu(M_RES_LOADAT));
  EXPECT_THAT(messageTexts(), ElementsAre("Load Data File / The file holds no readings."));
  EXPECT_EQ(NSmp, 0);
}

TEST_F(AppTest, AboutStartsTheSupportProgramWithItsCommandLine) {
  writeCfg();
  start();
  // A stand-in support program on the search path.
  const std::string bin = dir + "/bin";
  std::filesystem::create_directory(bin);
  writeFile(bin + "/Cetrova", "#!/bin/sh\nexit 0\n");
  chmod((bin + "/Cetrova").c_str(), 0755);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  ASSERT_TRUE(menu(M_HLP_ABOUT));
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_FALSE(tqui::test::Launches().empty());
  EXPECT_EQ(tqui::test::Launches().back(),
            "Cetrova QT \"Quanrel\",\"Software for Frequency Response Measurements\","
            "\"Version 4.4.1 from 22-Jul-2013\",\"Qt 6 Widgets\",\"Vantrell\",\"QR-441-01\"");
  EXPECT_THAT(messageTexts(), IsEmpty());
}

TEST_F(AppTest, AboutWithoutTheSupportProgramWarns) {
  writeCfg();
  start();
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", dir.c_str(), 1);
  ASSERT_TRUE(menu(M_HLP_ABOUT));
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_THAT(messageTexts(), ElementsAre("Warning / The Cetrova requires VB Runtime Library."));
}

TEST_F(AppTest, QuitFromTheMenuEndsTheEventLoop) {
  writeCfg();
  start();
  QTimer::singleShot(0, [] { tqui::test::ChooseMenuItem(hMen, M_FILE_QUIT); });
  EXPECT_EQ(RunUserInterface(), 0);
}
