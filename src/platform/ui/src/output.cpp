// Bitmaps, panel images, the clipboard and printing.
#include "registry.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontInfo>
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

// A line wider than the page goes on over printed lines that begin with this.
constexpr std::string_view kContinued = "    ";

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// Bytes of the UTF-8 character that begins with lead (1 for a stray byte).
std::size_t charLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return b < 0xF8 ? 4 : 1;
}

// How much of a line fits a printed line's room, in whole characters.
class LineFit {
public:
    LineFit(const QFont& font, const QFontMetricsF& fm) : fm_(fm), fixedPitch_(QFontInfo(font).fixedPitch()) {
        for (int c = 0; c < 128; ++c) ascii_[c] = fm.horizontalAdvance(QLatin1Char(static_cast<char>(c)));
    }
    double width(std::string_view text) const {
        return fm_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // Bytes at the start of text that fit into room after lead (as drawn:
    // a tab's width depends on where it stands).
    std::size_t fitting(std::string_view lead, std::string_view text, double room) const {
        double w = width(lead);
        std::size_t at = 0;
        bool plain = true;   // printable ASCII only
        while (at < text.size()) {
            const std::size_t n = std::min(charLength(text[at]), text.size() - at);
            const auto b = static_cast<unsigned char>(text[at]);
            const double cw = b < 0x80 ? ascii_[b] : width(text.substr(at, n));
            if (w + cw > room) break;
            plain = plain && b >= 0x20 && b < 0x7F;
            w += cw;
            at += n;
        }
        // In a fixed-pitch font printable ASCII is as wide as its advances;
        // otherwise the sum of the characters' advances is checked against
        // the width drawn.
        if (fixedPitch_ && plain) return at;
        std::string drawn;
        const auto drawnWidth = [&](std::size_t bytes) {
            drawn.assign(lead);
            drawn.append(text.substr(0, bytes));
            return width(drawn);
        };
        while (at > 0 && drawnWidth(at) > room) {
            do --at;
            while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        }
        return at;
    }
    // The most characters of the print font's narrowest (blank, digits and
    // number signs) that fit into room.
    std::size_t mostChars(double room) const {
        double narrowest = ascii_[' '];
        for (char c : std::string_view("0123456789.-+e")) narrowest = std::min(narrowest, ascii_[static_cast<unsigned char>(c)]);
        return static_cast<std::size_t>(room / std::max(narrowest, 0.5)) + 1;
    }

private:
    const QFontMetricsF& fm_;
    const bool fixedPitch_;
    double ascii_[128];
};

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
    // Piece by piece from the caller's text: no copy of it is made.
    const std::string_view all(text);
    std::size_t at = 0;
    return PrintTextLines(
        [&](std::string& piece, std::size_t maxChars) {
            if (at >= all.size()) return false;
            const std::size_t n = std::min(std::max<std::size_t>(maxChars, 1), all.size() - at);
            piece.assign(all.substr(at, n));
            at += n;
            return true;
        },
        fileName);
}

int PrintTextLines(const std::function<bool(std::string& piece, std::size_t maxChars)>& next,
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
        const QFontMetricsF fm(f, &printer);
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        const LineFit fit(f, fm);
        testmode::clearPrintedLines();
        double y = fm.ascent();
        auto print = [&](bool continued, std::string_view text) {
            if (y > page.height()) {
                printer.newPage();
                y = fm.ascent();
            }
            std::string drawn(continued ? kContinued : std::string_view());
            drawn += text;
            const QString q = QString::fromUtf8(drawn.data(), static_cast<qsizetype>(drawn.size()));
            painter.drawText(QPointF(0, y), q);
            if (testmode::recordsPrintedLines()) testmode::recordPrintedLine(drawn, fm.horizontalAdvance(q), page.width());
            y += fm.lineSpacing();
        };
        const double width = std::max(page.width(), 1.0);
        // A piece is a printed line's worth of the narrowest characters; the
        // text held is kept to a few pieces, enough to see where a printed
        // line ends.
        const std::size_t piece = fit.mostChars(width);
        std::size_t hold = 4 * piece + 8;
        const std::size_t mostHeld = 64 * hold;
        std::string held;       // text asked for and not printed yet
        bool more = true;       // next has not said the text ended
        bool continued = false; // held begins inside a line already begun
        for (;;) {
            std::size_t eol = held.find('\n');
            while (eol == std::string::npos && more && held.size() < hold) {
                std::string add;
                more = next(add, piece);
                held += add;
                eol = held.find('\n');
            }
            const std::size_t end = eol == std::string::npos ? held.size() : eol;
            const std::string_view line(held.data(), end);
            if (continued) {
                // The separators at a break are not carried over.
                std::size_t lead = 0;
                while (lead < end && isSeparator(line[lead])) ++lead;
                if (lead == end && eol != std::string::npos) {
                    held.erase(0, end + 1);   // the line ended in them
                    continued = false;
                    continue;
                }
                if (lead > 0) {
                    held.erase(0, lead);
                    continue;
                }
            }
            if (held.empty() && !more) break;
            const bool wholeLine = eol != std::string::npos || !more;
            const std::size_t n = fit.fitting(continued ? kContinued : std::string_view(), line, width);
            if (n >= end && wholeLine) {
                print(continued, line);
                held.erase(0, eol == std::string::npos ? end : end + 1);
                continued = false;
                continue;
            }
            if (n >= end && held.size() < mostHeld) {
                // All that is held fits (characters narrower than a blank)
                // and the line goes on: hold more to see where it breaks.
                hold = 2 * std::max(hold, held.size());
                continue;
            }
            // Break before the first value that does not fit: at the last
            // separator up to there; a value wider than the room is cut.
            std::size_t stop = line.substr(0, std::min(n + 1, end)).find_last_of(" \t");
            if (stop == std::string_view::npos) stop = 0;
            while (stop > 0 && isSeparator(line[stop - 1])) --stop;
            if (stop == 0) stop = std::min(std::max(n, charLength(line[0])), end);
            print(continued, line.substr(0, stop));
            held.erase(0, stop);
            continued = true;
        }
        painter.end();
        return 0;
    } catch (const std::bad_alloc&) {
        return UIE_OUT_OF_MEMORY;
    }
}
