#include "monitor/forms/AlarmMedia.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace kvx {

namespace {

constexpr int kMaxPictureSide = 4096;

class TSilentAlarm : public TAlarmSound {
 public:
  void SetSound(int /*kind*/, const QString& /*file*/) override {}
  void Silence() override {}
};

}  // namespace

std::unique_ptr<TAlarmSound> MakeAlarmSound() { return std::make_unique<TSilentAlarm>(); }

void PlayWaveFile(const QString& /*path*/) {}

std::optional<QImage> LoadMessagePicture(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  QImageReader reader(path);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
    return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

QImage DefaultMessagePicture() {
  QImage image(125, 41, QImage::Format_RGB32);
  image.fill(QColor(236, 236, 236));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.drawRect(0, 0, 124, 40);
  // A bell with its clapper, and a short sound wave either side.
  p.setBrush(QColor(230, 170, 30));
  QPainterPath bell;
  bell.moveTo(50, 31);
  bell.cubicTo(54, 27, 52, 8, 62, 8);
  bell.cubicTo(72, 8, 70, 27, 74, 31);
  bell.closeSubpath();
  p.drawPath(bell);
  p.drawEllipse(QPointF(62, 33), 3, 3);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(200, 40, 40), 2));
  for (int r : {8, 14}) {
    p.drawArc(QRectF(62 - 20 - r, 20 - r, 2 * r, 2 * r), 135 * 16, 90 * 16);
    p.drawArc(QRectF(62 + 20 - r, 20 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
  }
  return image;
}

}  // namespace kvx
