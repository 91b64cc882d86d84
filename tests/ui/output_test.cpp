// Popups and file dialogs in test mode, printing to PDF, panel images and the clipboard.
#include "ui_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

TEST_F(UiTest, MessagePopupIsRecordedAndDoesNotBlock) {
    EXPECT_EQ(MessagePopup("fmin > fmax", "Swapping fmin with fmax."), 0);
    ASSERT_EQ(tqui::test::Popups().size(), 1u);
    EXPECT_EQ(tqui::test::Popups()[0].kind, "message");
    EXPECT_EQ(tqui::test::Popups()[0].title, "fmin > fmax");
    EXPECT_EQ(tqui::test::Popups()[0].text, "Swapping fmin with fmax.");
}

TEST_F(UiTest, FileSelectPopupAnswersFromTheQueue) {
    char path[MAX_PATHNAME_LEN] = "unchanged";
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, "/tmp/a.cfg");
    tqui::test::QueueFileAnswer(VAL_NEW_FILE_SELECTED, "/tmp/new.cfg");
    EXPECT_EQ(FileSelectPopup("", "*.cfg", "*.cfg", "Load Cfg File", VAL_LOAD_BUTTON, 0, 0, 1, 1, path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_STREQ(path, "/tmp/a.cfg");
    EXPECT_EQ(FileSelectPopup("", "*.cfg", "*.cfg", "Save Cfg File as..", VAL_SAVE_BUTTON, 0, 0, 1, 1, path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_STREQ(path, "/tmp/new.cfg");
    // Empty queue: cancelled, the path stays.
    EXPECT_EQ(FileSelectPopup("", "*.cfg", "*.cfg", "Load Cfg File", VAL_LOAD_BUTTON, 0, 0, 1, 1, path),
              VAL_NO_FILE_SELECTED);
    EXPECT_STREQ(path, "/tmp/new.cfg");
    ASSERT_EQ(tqui::test::Popups().size(), 3u);
    EXPECT_EQ(tqui::test::Popups()[0].kind, "file");
    EXPECT_EQ(tqui::test::Popups()[0].title, "Load Cfg File");
    EXPECT_EQ(tqui::test::Popups()[0].text, "*.cfg");
    EXPECT_EQ(tqui::test::Popups()[2].result, VAL_NO_FILE_SELECTED);
}

TEST_F(UiTest, FileSelectPopupRefusesAPathLongerThanTheBuffer) {
    char path[16] = "keep";
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, "/a/very/long/path/name.cfg");
    EXPECT_EQ(FileSelectPopup("", "*.cfg", "*.cfg", "t", VAL_LOAD_BUTTON, 0, 0, 1, 1, path, sizeof path),
              UIE_BUFFER_TOO_SMALL);
    EXPECT_STREQ(path, "keep");
    std::string s;
    tqui::test::QueueFileAnswer(VAL_EXISTING_FILE_SELECTED, "/a/very/long/path/name.cfg");
    EXPECT_EQ(FileSelectPopup("", "*.cfg", "*.cfg", "t", VAL_LOAD_BUTTON, 0, 0, 1, 1, &s), 1);
    EXPECT_EQ(s, "/a/very/long/path/name.cfg");
}

namespace {
bool isPdf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(5) == "%PDF-" && f.size() > 500;
}
}  // namespace

TEST_F(UiTest, PrintPanelAndTextToPdfInTestMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int p = panel(0, "Run", 10, 10, 200, 300);
    NewCtrl(p, CTRL_COMMAND_BUTTON, "Start", 10, 10);
    DisplayPanel(p);
    QString pdf = dir.filePath("panel.pdf");
    tqui::test::SetPrintFile(pdf.toStdString());
    SetPrintAttribute(ATTR_PRINT_WIDTH, -1);
    SetPrintAttribute(ATTR_PRINT_XOFFSET, 0);
    SetPrintAttribute(ATTR_PRINT_ORIENTATION, VAL_LANDSCAPE);
    SetPrintAttribute(ATTR_PRINT_HEIGHT, -1);
    EXPECT_EQ(PrintPanel(p, "", 1, 0, 1), 0);
    EXPECT_TRUE(isPdf(pdf));
    // The dialog cancelled: nothing printed.
    QFile::remove(pdf);
    tqui::test::QueuePrintDialogAnswer(false);
    EXPECT_EQ(PrintPanel(p, "", 1, 0, 1), UIE_PRINT_CANCELLED);
    EXPECT_FALSE(QFile::exists(pdf));
    QString txt = dir.filePath("text.pdf");
    tqui::test::SetPrintFile(txt.toStdString());
    EXPECT_EQ(PrintTextBuffer("Repetition  Count: 0\nLevel Sweep Count: 1\n", ""), 0);
    EXPECT_TRUE(isPdf(txt));
    const auto& rec = tqui::test::Popups();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].kind, "print");
    EXPECT_EQ(rec[1].result, UIE_PRINT_CANCELLED);
    EXPECT_EQ(rec[2].text, "text");
    SetPrintAttribute(ATTR_PRINT_ORIENTATION, VAL_PORTRAIT);
    EXPECT_EQ(SetPrintAttribute(1, 1), UIE_BAD_ATTRIBUTE);
}

TEST_F(UiTest, PanelImageToTheClipboardAndBack) {
    int p = panel(0, "Run", 10, 10, 120, 200);
    SetPanelAttribute(p, ATTR_BACKCOLOR, 0x00FF00);
    DisplayPanel(p);
    int bm = 0;
    ASSERT_EQ(GetPanelDisplayBitmap(p, VAL_VISIBLE_AREA, MakeRect(0, 0, VAL_TO_EDGE, VAL_TO_EDGE), &bm), 0);
    int h = 0, w = 0;
    GetBitmapSize(bm, &h, &w);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(ClipboardPutBitmap(bm), 0);
    EXPECT_EQ(DiscardBitmap(bm), 0);
    EXPECT_EQ(DiscardBitmap(bm), UIE_BITMAP_NOT_FOUND);
    int back = 0, avail = 0;
    ASSERT_EQ(ClipboardGetBitmap(&back, &avail), 0);
    ASSERT_EQ(avail, 1);
    GetBitmapSize(back, &h, &w);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(w, 200);
    QTemporaryDir dir;
    QString png = dir.filePath("clip.png");
    EXPECT_EQ(SaveBitmapToFile(back, png.toLocal8Bit().constData()), 0);
    QImage img(png);
    EXPECT_EQ(img.pixel(100, 60), qRgb(0, 255, 0));
    DiscardBitmap(back);
}

TEST_F(UiTest, PictureFromImageTextOutlivesItsBitmap) {
    // A 2 x 1 PNG, base64.
    QImage src(2, 1, QImage::Format_RGB32);
    src.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    src.save(&buf, "PNG");
    std::string text = bytes.toBase64().toStdString();
    int bm = 0;
    ASSERT_EQ(GetUserBitmapFromText(text.c_str(), 0, &bm), 0);
    int p = panel();
    int pic = NewCtrl(p, CTRL_PICTURE, "", 57, 340);
    EXPECT_EQ(SetCtrlBitmap(p, pic, 0, bm), 0);
    EXPECT_EQ(DiscardBitmap(bm), 0);
    auto* l = static_cast<QLabel*>(tqui::test::CtrlWidget(p, pic));
    EXPECT_FALSE(l->pixmap().isNull());
    EXPECT_EQ(GetUserBitmapFromText("not an image", 0, &bm), UIE_BAD_VALUE);
}

namespace {

// The printed lines of the last text print, grouped by the text's lines: a
// line that begins with a blank continues the one before.
std::vector<std::vector<std::string>> printedTextLines() {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : tqui::test::PrintedLines()) {
        if (out.empty() || l.text.empty() || l.text[0] != ' ') out.emplace_back();
        out.back().push_back(l.text);
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos) return out;
        std::size_t end = text.find_first_of(" \t", at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
}

std::string valueRow(int from, int count, const char* sep) {
    std::string row = "100.000000";
    for (int i = from; i < from + count; ++i) {
        row += sep;
        row += std::to_string(-i);
        row += ".250";
    }
    return row;
}

}  // namespace

// A line wider than the page goes on over further lines, each indented and
// broken between values (at blanks or tabs); a value wider than the page is
// cut by characters; every printed line fits the page.
TEST_F(UiTest, LongLinesGoOnIndentedOverFurtherLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tqui::test::SetPrintFile(dir.filePath("long.pdf").toStdString());
    tqui::test::RecordPrintedLines(true);
    const std::string longValue(700, '7');
    const std::string rows[] = {
        "Measurement Count: 2",
        valueRow(0, 18, " "),
        valueRow(100, 300, " "),
        valueRow(1000, 40, "\t"),
        "a " + longValue + " b",
        "short",
    };
    std::string text;
    for (const auto& r : rows) text += r + "\n";
    ASSERT_EQ(PrintTextBuffer(text.c_str(), ""), 0);
    tqui::test::SetPrintFile("");
    for (const auto& l : tqui::test::PrintedLines()) {
        EXPECT_LE(l.width, l.pageWidth) << l.text;
        EXPECT_GT(l.pageWidth, 0) << l.text;
    }
    const auto printed = printedTextLines();
    ASSERT_EQ(printed.size(), std::size(rows));
    EXPECT_EQ(printed[0], std::vector<std::string>{rows[0]});
    EXPECT_GE(printed[2].size(), 10u);   // a few hundred values take many lines
    for (std::size_t k : {1u, 2u, 3u}) {
        SCOPED_TRACE(k);
        // Every value once, in order: no value is split or lost.
        std::vector<std::string> got;
        for (const auto& piece : printed[k]) {
            const auto w = words(piece);
            EXPECT_FALSE(w.empty());
            got.insert(got.end(), w.begin(), w.end());
        }
        EXPECT_EQ(got, words(rows[k]));
        for (std::size_t j = 1; j < printed[k].size(); ++j) EXPECT_EQ(printed[k][j].rfind("    ", 0), 0u);
    }
    // A line ends where the next value would not fit (the font is monospace).
    for (std::size_t k : {1u, 2u}) {
        const auto& all = tqui::test::PrintedLines();
        for (std::size_t j = 0; j + 1 < printed[k].size(); ++j) {
            const auto it = std::find_if(all.begin(), all.end(), [&](const auto& l) { return l.text == printed[k][j]; });
            ASSERT_NE(it, all.end());
            const double perChar = it->width / static_cast<double>(it->text.size());
            const std::size_t next = words(printed[k][j + 1]).front().size();
            EXPECT_GT(static_cast<double>(it->text.size() + 1 + next) * perChar, it->pageWidth) << it->text;
        }
    }
    // The long value: cut by characters, nothing lost.
    std::string joined;
    for (const auto& piece : printed[4]) joined += piece.substr(piece.find_first_not_of(' '));
    EXPECT_EQ(joined.substr(0, 1), "a");
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, "a" + longValue + "b");
    EXPECT_EQ(printed[5], std::vector<std::string>{"short"});
}

// Text is asked for piece by piece, each no longer than a printed line, and
// printed as it comes: a line that goes on over pieces is printed before the
// text has ended, so that only a page line's worth is held at a time.
TEST_F(UiTest, PrintedTextIsAskedForPieceByPiece) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString pdf = dir.filePath("lines.pdf");
    tqui::test::SetPrintFile(pdf.toStdString());
    tqui::test::RecordPrintedLines(true);
    int asked = 0;
    std::size_t widest = 0;
    std::size_t longest = 0;
    std::size_t printedBeforeTheEnd = 0;
    std::size_t made = 0;
    const int st = PrintTextLines(
        [&](std::string& piece, std::size_t maxChars) {
            if (asked == 200) {
                printedBeforeTheEnd = tqui::test::PrintedLines().size();
                return false;
            }
            ++asked;
            widest = std::max(widest, maxChars);
            // One line far wider than any page, made only as long as asked.
            while (piece.size() + 8 <= maxChars) {
                piece += " -12.345";
                ++made;
            }
            longest = std::max(longest, piece.size());
            return true;
        },
        "");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(asked, 200);
    EXPECT_TRUE(isPdf(pdf));
    // An A4 or letter page in a 9-point monospace font holds about a hundred characters.
    EXPECT_GT(widest, 90u);
    EXPECT_LT(widest, 2000u);
    EXPECT_LE(longest, widest);
    std::size_t values = 0;
    for (const auto& l : tqui::test::PrintedLines()) {
        EXPECT_LE(l.width, l.pageWidth);
        values += words(l.text).size();
    }
    EXPECT_EQ(values, made);
    EXPECT_GT(printedBeforeTheEnd, 100u);
    // A text maker that runs out of memory ends the print with the failure.
    EXPECT_EQ(PrintTextLines([](std::string&, std::size_t) -> bool { throw std::bad_alloc(); }, ""),
              UIE_OUT_OF_MEMORY);
    tqui::test::SetPrintFile("");
}

// A line as wide as the page is printed whole, one character more goes on
// over a second line; an empty line prints as one, and the text's last
// newline ends its last line.
TEST_F(UiTest, ALineThatJustFitsIsPrintedWholeAndAnEmptyLineAsOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tqui::test::SetPrintFile(dir.filePath("fit.pdf").toStdString());
    tqui::test::RecordPrintedLines(true);
    ASSERT_EQ(PrintTextBuffer("0123456789\n", ""), 0);
    ASSERT_EQ(tqui::test::PrintedLines().size(), 1u);
    const auto probe = tqui::test::PrintedLines()[0];
    // The font is monospace: the page holds this many characters.
    const auto fit = static_cast<std::size_t>(probe.pageWidth / (probe.width / 10.0));
    ASSERT_GT(fit, 20u);
    // Values of 9 characters and a blank, cut to length.
    std::string values;
    while (values.size() < fit + 1) values += "-1234.567 ";
    const std::string whole = values.substr(0, fit);
    const std::string over = values.substr(0, fit + 1);
    ASSERT_NE(whole.back(), ' ');
    ASSERT_NE(over.back(), ' ');
    ASSERT_EQ(PrintTextBuffer(("a\n\n" + whole + "\n" + over + "\n").c_str(), ""), 0);
    tqui::test::SetPrintFile("");
    std::vector<std::string> got;
    for (const auto& l : tqui::test::PrintedLines()) {
        EXPECT_LE(l.width, l.pageWidth) << l.text;
        got.push_back(l.text);
    }
    const std::size_t cut = over.find_last_of(' ');
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", whole, over.substr(0, cut), "    " + over.substr(cut + 1)}));
}
