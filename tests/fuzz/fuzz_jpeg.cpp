// Any bytes as a JPEG: decoding never ends the program, and a picture it
// gives stays within the size cap.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "platform/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QImage image =
      kvx::DecodeJpeg(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!image.isNull() && (image.width() > kvx::kMaxPictureSide || image.height() > kvx::kMaxPictureSide ||
                          static_cast<qint64>(image.width()) * image.height() > kvx::kMaxPicturePixels))
    std::abort();
  return 0;
}
