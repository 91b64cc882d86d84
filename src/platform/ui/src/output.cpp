// Bitmaps, panel images, the clipboard and printing.
#include "registry.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <string_view>

namespace tqui {
namespace {

std::map<int, int>& printAttrs() {
    static std::map<int, int> m{{ATTR_PRINT_ORIENTATION, VAL_PORTRAIT},
                                {ATTR_PRINT_XOFFSET, 0},
                                {ATTR_PRINT_WIDTH, -1},
                                {ATTR_PRINT_YOFFSET, 0},
                                {ATTR_PRINT_HEIGHT, -1}};
    return m;
}

int addBitmap(const QImage& img) {
    if (img.isNull()) return UIE_OUT_OF_MEMORY;
    int h = reg().nextBitmap++;
    reg().bitmaps.emplace(h, img);
    return h;
}

QImage* bitmapOf(int handle) {
    auto it = reg().bitmaps.find(handle);
    return it == reg().bitmaps.end() ? nullptr : &it->second;
}

QImage panelImage(Panel& p, const Rect& area) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* w = p.client;
    int width = area.width < 0 ? w->width() - area.left : area.width;
    int height = area.height < 0 ? w->height() - area.top : area.height;
    QPixmap pm = w->grab(QRect(area.left, area.top, width, height));
    return pm.toImage();
}

// Sets up the printer for a job: test mode writes the test's PDF, a file name
// writes a PDF, otherwise the printer (after the dialog when asked).
int preparePrinter(QPrinter& printer, const char* fileName, bool dialog, const std::string& what,
                   const std::string& title) {
    std::string file = fileName ? fileName : "";
    printer.setPageOrientation(printAttribute(ATTR_PRINT_ORIENTATION) == VAL_LANDSCAPE
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    // Without a printer there is nothing to choose or print to.
    const bool havePrinter = testmode::on() ? testmode::printerAvailable() : !QPrinterInfo::availablePrinterNames().isEmpty();
    if (file.empty() && !havePrinter) return UIE_NO_PRINTER;
    if (testmode::on()) {
        bool accept = dialog ? testmode::popPrintAnswer() : true;
        testmode::record("print", title, what, accept ? 0 : UIE_PRINT_CANCELLED, "");
        if (!accept) return UIE_PRINT_CANCELLED;
        std::string out = file.empty() ? testmode::printFile() : file;
        if (out.empty()) return 1;   // recorded only
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qstr(out));
        return 0;
    }
    if (!file.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qstr(file));
        return 0;
    }
    if (dialog) {
        QPrintDialog dlg(&printer, QApplication::activeWindow());
        if (dlg.exec() != QDialog::Accepted) return UIE_PRINT_CANCELLED;
    }
    if (!printer.isValid()) return UIE_PRINT_FAILED;
    return 0;
}

}  // namespace

int printAttribute(int attribute) {
    auto it = printAttrs().find(attribute);
    return it == printAttrs().end() ? 0 : it->second;
}

}  // namespace tqui

using namespace tqui;

int GetUserBitmapFromText(const char* imageText, int, int* bitmap) {
    if (!imageText || !bitmap) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QByteArray data = QByteArray::fromBase64(QByteArray(imageText));
    QImage img;
    if (data.isEmpty() || !img.loadFromData(data)) return UIE_BAD_VALUE;
    int h = addBitmap(img.convertToFormat(QImage::Format_ARGB32));
    if (h < 0) return h;
    *bitmap = h;
    return 0;
}

int GetBitmapFromFile(const char* fileName, int* bitmap) {
    if (!fileName || !bitmap) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QImage img;
    if (!img.load(qstr(fileName))) return UIE_FILE_ERROR;
    int h = addBitmap(img);
    if (h < 0) return h;
    *bitmap = h;
    return 0;
}

int GetBitmapSize(int bitmap, int* height, int* width) {
    QImage* img = bitmapOf(bitmap);
    if (!img) return UIE_BITMAP_NOT_FOUND;
    if (height) *height = img->height();
    if (width) *width = img->width();
    return 0;
}

int SaveBitmapToFile(int bitmap, const char* fileName) {
    QImage* img = bitmapOf(bitmap);
    if (!img) return UIE_BITMAP_NOT_FOUND;
    if (!fileName || !img->save(qstr(fileName))) return UIE_FILE_ERROR;
    return 0;
}

int SetCtrlBitmap(int panel, int control, int, int bitmap) {
    int st = 0;
    Ctrl* c = findCtrl(panel, control, &st);
    if (!c) return st;
    if (c->kind != CTRL_PICTURE) return UIE_WRONG_KIND;
    auto* l = static_cast<QLabel*>(c->body.data());
    if (bitmap == 0) {
        l->clear();
        return 0;
    }
    QImage* img = bitmapOf(bitmap);
    if (!img) return UIE_BITMAP_NOT_FOUND;
    // The control keeps its own copy: the bitmap may be discarded afterwards.
    l->setPixmap(QPixmap::fromImage(*img));
    return 0;
}

int DiscardBitmap(int bitmap) {
    if (reg().bitmaps.erase(bitmap) == 0) return UIE_BITMAP_NOT_FOUND;
    return 0;
}

int GetPanelDisplayBitmap(int panel, int, Rect area, int* bitmap) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    if (!bitmap) return UIE_BAD_VALUE;
    QImage img = panelImage(*p, area);
    int h = addBitmap(img);
    if (h < 0) return h;
    *bitmap = h;
    return 0;
}

int ClipboardPutBitmap(int bitmap) {
    QImage* img = bitmapOf(bitmap);
    if (!img) return UIE_BITMAP_NOT_FOUND;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QGuiApplication::clipboard()->setImage(*img);
    return 0;
}

int ClipboardGetBitmap(int* bitmap, int* available) {
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    QImage img = QGuiApplication::clipboard()->image();
    if (bitmap) *bitmap = 0;
    if (available) *available = 0;
    if (img.isNull()) return 0;
    int h = addBitmap(img);
    if (h < 0) return h;
    if (bitmap) *bitmap = h;
    else DiscardBitmap(h);
    if (available) *available = 1;
    return 0;
}

int SetPrintAttribute(int attribute, int value) {
    auto it = printAttrs().find(attribute);
    if (it == printAttrs().end()) return UIE_BAD_ATTRIBUTE;
    if (attribute == ATTR_PRINT_ORIENTATION && value != VAL_PORTRAIT && value != VAL_LANDSCAPE)
        return UIE_BAD_VALUE;
    it->second = value;
    return 0;
}

int PrintPanel(int panel, const char* fileName, int scaling, int, int showDialog) {
    Panel* p = findPanel(panel);
    if (!p) return UIE_PANEL_NOT_FOUND;
    QImage img = panelImage(*p, Rect{});
    QPrinter printer(QPrinter::HighResolution);
    int r = preparePrinter(printer, fileName, showDialog != 0, "panel", p->title);
    if (r < 0) return r;
    if (r == 1) return 0;
    QPainter painter;
    if (!painter.begin(&printer)) return UIE_PRINT_FAILED;
    QRectF page = printer.pageRect(QPrinter::DevicePixel);
    page.moveTo(0, 0);
    QSizeF size = img.size();
    if (scaling) {
        size.scale(page.size(), Qt::KeepAspectRatio);   // as large as the page allows
    } else {
        double f = printer.resolution() / 96.0;   // screen pixels at their printed size
        size *= f;
    }
    painter.drawImage(QRectF(QPointF(0, 0), size), img);
    painter.end();
    return 0;
}

int PrintTextBuffer(const char* text, const char* fileName) {
    if (!text) return UIE_BAD_VALUE;
    // Line by line from the caller's text: no copy of it is made.
    const std::string_view all(text);
    std::size_t at = 0;
    return PrintTextLines(
        [&](std::string& line, std::size_t maxChars) {
            if (at >= all.size()) return false;
            std::size_t end = all.find('\n', at);
            if (end == std::string_view::npos) end = all.size();
            line.assign(all.substr(at, std::min(end - at, maxChars)));
            at = end + 1;
            return true;
        },
        fileName);
}

int PrintTextLines(const std::function<bool(std::string& line, std::size_t maxChars)>& next,
                   const char* fileName) {
    if (!next) return UIE_BAD_VALUE;
    if (!ensureApp()) return UIE_NOT_INITIALIZED;
    try {
        QPrinter printer(QPrinter::HighResolution);
        int r = preparePrinter(printer, fileName, false, "text", "");
        if (r < 0) return r;
        if (r == 1) return 0;
        QPainter painter;
        if (!painter.begin(&printer)) return UIE_PRINT_FAILED;
        QFont f("DejaVu Sans Mono");
        f.setPointSizeF(9);
        painter.setFont(f);
        QFontMetricsF fm(f, &printer);
        QRectF page = printer.pageRect(QPrinter::DevicePixel);
        // Lines are drawn from the page's left edge and cut by its right one:
        // twice as many of the narrowest characters as fit cover it.
        double narrowest = fm.horizontalAdvance(QLatin1Char(' '));
        for (char c : std::string_view("0123456789.-+e")) narrowest = std::min(narrowest, fm.horizontalAdvance(QLatin1Char(c)));
        const std::size_t maxChars =
            static_cast<std::size_t>(2 * std::max(page.width(), 1.0) / std::max(narrowest, 0.5)) + 16;
        double y = fm.ascent();
        std::string line;
        for (;;) {
            line.clear();
            if (!next(line, maxChars)) break;
            if (line.size() > maxChars) line.resize(maxChars);
            if (y > page.height()) {
                printer.newPage();
                y = fm.ascent();
            }
            painter.drawText(QPointF(0, y), QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
            y += fm.lineSpacing();
        }
        painter.end();
        return 0;
    } catch (const std::bad_alloc&) {
        return UIE_OUT_OF_MEMORY;
    }
}
