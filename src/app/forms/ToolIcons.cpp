#include "app/forms/ToolIcons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>

namespace {

constexpr int kSize = 24;
const QColor kInk(55, 60, 70);
const QColor kPaper(250, 250, 245);
const QColor kFolder(230, 185, 80);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 50, 45);
const QColor kBlue(45, 105, 185);

void Arrow(QPainter& p, bool up, const QColor& colour) {
  QPainterPath path;
  const qreal tip = up ? 3 : 21;
  const qreal base = up ? 12 : 12;
  path.moveTo(12, tip);
  path.lineTo(20, base);
  path.lineTo(15, base);
  path.lineTo(15, up ? 21 : 3);
  path.lineTo(9, up ? 21 : 3);
  path.lineTo(9, base);
  path.lineTo(4, base);
  path.closeSubpath();
  p.setBrush(colour);
  p.drawPath(path);
}

void Draw(QPainter& p, TToolGlyph glyph) {
  p.setPen(QPen(kInk, 1.4));
  switch (glyph) {
    case TToolGlyph::New: {
      QPainterPath page;
      page.moveTo(5, 2.5);
      page.lineTo(14, 2.5);
      page.lineTo(19, 7.5);
      page.lineTo(19, 21.5);
      page.lineTo(5, 21.5);
      page.closeSubpath();
      p.setBrush(kPaper);
      p.drawPath(page);
      p.drawPolyline(QPolygonF({{14, 2.5}, {14, 7.5}, {19, 7.5}}));
      break;
    }
    case TToolGlyph::Open:
      p.setBrush(kFolder.darker(115));
      p.drawRect(QRectF(2.5, 5.5, 8, 4));
      p.setBrush(kFolder);
      p.drawRect(QRectF(2.5, 8.5, 19, 12));
      break;
    case TToolGlyph::Save:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7.5, 3.5, 9, 6));
      p.drawRect(QRectF(6.5, 13.5, 11, 7));
      break;
    case TToolGlyph::Add:
      p.setPen(QPen(kGreen, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 4), QPointF(12, 20));
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      break;
    case TToolGlyph::Edit:
      p.setPen(QPen(kFolder.darker(130), 4.5, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(6, 18), QPointF(18, 6));
      p.setPen(QPen(kInk, 1.4));
      p.drawLine(QPointF(3, 21), QPointF(6, 18));
      break;
    case TToolGlyph::Delete:
      p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawLine(QPointF(19, 5), QPointF(5, 19));
      break;
    case TToolGlyph::Login:
      p.setBrush(kFolder);
      p.drawEllipse(QRectF(2.5, 7.5, 9, 9));
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(11.5, 12), QPointF(21, 12));
      p.drawLine(QPointF(18, 12), QPointF(18, 16));
      break;
    case TToolGlyph::Upload: Arrow(p, true, kGreen); break;
    case TToolGlyph::Download: Arrow(p, false, kBlue); break;
    case TToolGlyph::Online:
      p.setBrush(kGreen);
      p.drawEllipse(QRectF(9.5, 14.5, 5, 5));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kGreen, 2));
      p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
      p.drawArc(QRectF(2, 4, 20, 20), 45 * 16, 90 * 16);
      break;
    case TToolGlyph::Monitor:
      p.setBrush(kPaper);
      p.drawEllipse(QRectF(2.5, 6.5, 19, 11));
      p.setBrush(kInk);
      p.drawEllipse(QRectF(9, 8.5, 6, 6));
      break;
  }
}

}  // namespace

QIcon ToolIcon(TToolGlyph glyph, bool lit) {
  // Drawn once a run: the start panel shows pictures of the tool bar. Let go with the application,
  // while pixmaps can still be let go.
  static std::map<std::pair<TToolGlyph, bool>, QIcon>* drawn = nullptr;
  if (!drawn) {
    drawn = new std::map<std::pair<TToolGlyph, bool>, QIcon>;
    qAddPostRoutine([] {
      delete drawn;
      drawn = nullptr;
    });
  }
  QIcon& icon = (*drawn)[{glyph, lit}];
  if (!icon.isNull()) return icon;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  Draw(p, glyph);
  if (lit) {
    constexpr int d = kSize / 3;
    p.setPen(QPen(Qt::darkGreen, 1));
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(kSize - d - 1, kSize - d - 1, d, d);
  }
  p.end();
  icon = QIcon(pixmap);
  return icon;
}
