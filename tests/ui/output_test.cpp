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
#include <new>
#include <string>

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

TEST_F(UiTest, PrintedLinesAreAskedForOneAtATimeAndNoLongerThanThePage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString pdf = dir.filePath("lines.pdf");
    tqui::test::SetPrintFile(pdf.toStdString());
    int asked = 0;
    std::size_t widest = 0;
    std::size_t longest = 0;
    const int st = PrintTextLines(
        [&](std::string& line, std::size_t maxChars) {
            if (asked == 200) return false;
            ++asked;
            widest = std::max(widest, maxChars);
            // A line far wider than any page, made only as long as asked.
            while (line.size() < maxChars && line.size() < 1000000) line += " -12.345";
            longest = std::max(longest, line.size());
            return true;
        },
        "");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(asked, 200);
    EXPECT_TRUE(isPdf(pdf));
    // An A4 or letter page in a 9-point monospace font holds about a hundred characters.
    EXPECT_GT(widest, 90u);
    EXPECT_LT(widest, 2000u);
    EXPECT_LT(longest, widest + 8);
    // A line maker that runs out of memory ends the print with the failure.
    EXPECT_EQ(PrintTextLines([](std::string&, std::size_t) -> bool { throw std::bad_alloc(); }, ""),
              UIE_OUT_OF_MEMORY);
    tqui::test::SetPrintFile("");
}
