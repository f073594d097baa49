#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/PictureLimits.h"

// The pictures of the message windows. Every loader gives a null image for
// a file it cannot read or decode; the window then keeps its default picture.
namespace kvx {

// JPEG (.jpg, .jpeg), bitmap (.bmp), icon (.ico), enhanced metafile (.emf)
// or metafile (.wmf), by the file's extension (Metafile.h draws the last
// two). A file larger than kMaxPictureFileBytes gives a null image.
QImage LoadPicture(const QString& path);

// A JPEG image decoded with libjpeg; corrupt, truncated or oversized data
// gives a null image, and so does a missing libjpeg, which is said
// (ReportMissingLibrary).
QImage DecodeJpeg(const QByteArray& data);
// A bitmap or an icon decoded by Qt; the same data give a null image, also
// data cut short that Qt itself would draw in part.
QImage DecodeBitmap(const QByteArray& data);
QImage DecodeIcon(const QByteArray& data);

// The default picture of a message window, beside the program.
QString DefaultPicturePath(const QString& appDir);

}  // namespace kvx
