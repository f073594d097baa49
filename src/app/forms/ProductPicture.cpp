#include "app/forms/ProductPicture.h"

#include <QPainter>
#include <QPainterPath>

QPixmap ProductPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  // The receiver's box with its lamp.
  p.setPen(QPen(QColor(40, 44, 52), 2));
  p.setBrush(QColor(88, 96, 110));
  p.drawRoundedRect(QRectF(8, 34, 40, 24), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 200, 90));
  p.drawEllipse(QPointF(16, 46), 3, 3);
  p.setBrush(QColor(200, 204, 210));
  p.drawRect(QRectF(24, 43, 18, 6));
  // The antenna and the waves it receives.
  p.setPen(QPen(QColor(40, 44, 52), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(40, 34), QPointF(40, 14));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(30, 120, 220), 3, Qt::SolidLine, Qt::RoundCap));
  for (int r : {8, 15, 22}) p.drawArc(QRectF(40 - r, 14 - r, 2 * r, 2 * r), -30 * 16, 60 * 16);
  return pixmap;
}
