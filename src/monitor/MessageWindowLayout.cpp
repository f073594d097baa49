#include "monitor/MessageWindowLayout.h"

#include <algorithm>

namespace kvx {

namespace {

constexpr int kFrame = 2 * kMessageWindowBorder;
// Between the text and the picture.
constexpr int kGap = 8;

int ClampWidth(int width) {
  return std::clamp(width + kFrame, kMessageWindowMin.width(), kMessageWindowMax.width());
}

int ClampHeight(int height) {
  return std::clamp(height + kFrame + kGap, kMessageWindowMin.height(), kMessageWindowMax.height());
}

}  // namespace

QSize MessageWindowSize(int textLineWidth, const TTextHeight& textHeight, const QSize& pictureSize) {
  const QSize picture = pictureSize.isEmpty() ? QSize(0, 0) : pictureSize;
  int width = ClampWidth(std::max(textLineWidth, picture.width()));
  int text = textHeight(width - kFrame);
  int height = ClampHeight(text + picture.height());
  const QRect place = MessagePicturePlace(QSize(width - kFrame, height - kFrame), text, picture);
  if (place.width() < picture.width()) {
    // Scaled down to the height left: the window need not be wider than the scaled picture.
    const int narrower = ClampWidth(std::max(textLineWidth, place.width()));
    if (narrower < width) {
      width = narrower;
      text = textHeight(width - kFrame);
      height = ClampHeight(text + place.height());
    }
  }
  return {width, height};
}

QRect MessagePicturePlace(const QSize& client, int textHeight, const QSize& picture) {
  const QSize room(client.width(), client.height() - textHeight);
  if (picture.isEmpty() || room.isEmpty()) return {};
  const QSize size = picture.boundedTo(room) == picture ? picture : picture.scaled(room, Qt::KeepAspectRatio);
  if (size.isEmpty()) return {};
  // Centred in the room below the text.
  const int top = (client.height() + textHeight) / 2 - size.height() / 2;
  const int left = client.width() / 2 - size.width() / 2;
  return {QPoint(left, top), size};
}

}  // namespace kvx
