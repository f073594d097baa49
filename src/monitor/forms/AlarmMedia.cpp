#include "monitor/forms/AlarmMedia.h"

#include "monitor/Zvuky.h"
#include "platform/AlsaSound.h"
#include "platform/Picture.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace kvx {

namespace {

QImage DrawnPicture();

}  // namespace

TAlarmOutputs::TAlarmOutputs() = default;

TAlarmOutputs::~TAlarmOutputs() {
  // The worker plays through the device: it goes first.
  worker_.reset();
}

void TAlarmOutputs::Start(const QString& appDir, bool soundCard, bool soundSpeaker) {
  worker_.reset();
  device_.reset();
  started_ = true;
  appDir_ = appDir;
  soundCard_ = soundCard;
  soundSpeaker_ = soundSpeaker;
}

AlsaSound* TAlarmOutputs::Device() {
  if (!device_ && started_) device_ = std::make_unique<AlsaSound>();
  return device_.get();
}

TZvuky* TAlarmOutputs::Worker() {
  if (!worker_ && Device()) {
    worker_ = std::make_unique<TZvuky>(*device_, *device_, appDir_);
    worker_->SetOutputs(soundCard_, soundSpeaker_);
  }
  return worker_.get();
}

void TAlarmOutputs::SetOutputs(bool soundCard, bool soundSpeaker) {
  soundCard_ = soundCard;
  soundSpeaker_ = soundSpeaker;
  if (worker_) worker_->SetOutputs(soundCard, soundSpeaker);
}

void TAlarmOutputs::SetSound(int kind, const QString& file) {
  // No sound asks for no worker.
  if (kind == 0 && !worker_) return;
  if (TZvuky* worker = Worker()) worker->SetSound(kind, file);
}

void TAlarmOutputs::Silence() {
  if (worker_) worker_->Silence();
}

void TAlarmOutputs::PlayWave(const QString& path) {
  if (!QFileInfo(path).isFile()) return;
  if (AlsaSound* device = Device()) device->PlayAsync(path);
}

std::optional<QImage> LoadMessagePicture(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  QImage image = LoadPicture(path);
  if (image.isNull()) return std::nullopt;
  return image;
}

QImage DefaultMessagePicture(const QString& appDir) {
  if (!appDir.isEmpty()) {
    const QImage image(DefaultPicturePath(appDir));
    if (!image.isNull()) return image;
  }
  return DrawnPicture();
}

namespace {

QImage DrawnPicture() {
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

}  // namespace

}  // namespace kvx
