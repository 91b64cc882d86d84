// Draws the small block-diagram picture of the sweep panel (133 x 46: RF in,
// mixer with LO from below, IF filter, IF out) and prints it as the base64
// PNG text the sweep panel keeps. Run once when the picture changes:
//   sweep_picture_gen > picture.txt
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QImage img(133, 46, QImage::Format_ARGB32);
  img.fill(QColor(0xFF, 0xFF, 0xCC));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x20, 0x20, 0x60);
  p.setPen(QPen(ink, 1.4));

  auto arrowHead = [&](QPointF tip, QPointF dir) {
    const QPointF n(-dir.y(), dir.x());
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - dir * 6 + n * 3);
    path.lineTo(tip - dir * 6 - n * 3);
    path.closeSubpath();
    p.fillPath(path, ink);
  };

  // RF input -> mixer
  const QPointF mix(44, 17);
  const double r = 9;
  p.drawLine(QPointF(3, mix.y()), QPointF(mix.x() - r, mix.y()));
  arrowHead(QPointF(mix.x() - r, mix.y()), QPointF(1, 0));
  p.drawEllipse(mix, r, r);
  const double d = r * 0.7;
  p.drawLine(mix + QPointF(-d, -d), mix + QPointF(d, d));
  p.drawLine(mix + QPointF(-d, d), mix + QPointF(d, -d));

  // LO from below: source circle with a sine
  const QPointF lo(44, 38);
  p.drawEllipse(lo, 6, 6);
  QPainterPath sine;
  sine.moveTo(lo + QPointF(-4, 0));
  sine.cubicTo(lo + QPointF(-2, -5), lo + QPointF(0, -5), lo + QPointF(0, 0));
  sine.cubicTo(lo + QPointF(0, 5), lo + QPointF(2, 5), lo + QPointF(4, 0));
  p.drawPath(sine);
  p.drawLine(QPointF(lo.x(), lo.y() - 6), QPointF(mix.x(), mix.y() + r));
  arrowHead(QPointF(mix.x(), mix.y() + r), QPointF(0, -1));

  // Mixer -> IF band-pass filter -> output
  const QRectF bp(70, 8, 24, 18);
  p.drawLine(QPointF(mix.x() + r, mix.y()), QPointF(bp.left(), mix.y()));
  p.drawRect(bp);
  for (int i = 0; i < 3; ++i) {
    const double y = bp.top() + 4.5 + i * 4.5;
    QPainterPath w;
    w.moveTo(bp.left() + 4, y);
    w.cubicTo(bp.left() + 9, y - 3, bp.left() + 15, y + 3, bp.right() - 4, y);
    p.drawPath(w);
  }
  p.drawLine(QPointF(bp.right(), mix.y()), QPointF(128, mix.y()));
  arrowHead(QPointF(129, mix.y()), QPointF(1, 0));

  QFont f = p.font();
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(2, 21, 30, 12), Qt::AlignLeft, "RF");
  p.drawText(QRectF(54, 32, 30, 12), Qt::AlignLeft, "LO");
  p.drawText(QRectF(103, 21, 28, 12), Qt::AlignLeft, "IF");
  p.end();

  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  std::fputs(png.toBase64().constData(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
