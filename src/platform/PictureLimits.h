#pragma once

#include <QtGlobal>

// How large a picture the message windows take, whatever its format:
// larger pictures are refused rather than decoded.
namespace kvx {

constexpr qint64 kMaxPictureFileBytes = 32 * 1024 * 1024;
constexpr int kMaxPictureSide = 8192;
constexpr qint64 kMaxPicturePixels = 16 * 1024 * 1024;

// A picture of this size is within the limits above.
constexpr bool PictureSizeAccepted(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace kvx
