#include "platform/Picture.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace kvx {

namespace {

// libjpeg ends the program on a fatal error unless the handler leaves by
// longjmp; a truncated file only warns, and such a picture is refused too.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool truncated;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegMessage(j_common_ptr info, int level) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

bool SizeAccepted(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

QByteArray ReadCapped(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPictureFileBytes) return {};
  return f.read(kMaxPictureFileBytes);
}

QImage ReadWithQt(const QString& path, const char* format) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPictureFileBytes) return {};
  QImageReader reader(&f, format);
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (size.isValid() && !SizeAccepted(size.width(), size.height())) return {};
  QImage image = reader.read();
  if (!image.isNull() && !SizeAccepted(image.width(), image.height())) return {};
  return image;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data) {
  // Everything that lives across setjmp is made before it, so the jump
  // skips no destructor.
  jpeg_decompress_struct info{};
  JpegError err{};
  QImage image;
  std::vector<JSAMPLE> row;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegMessage;
  if (data.isEmpty()) return {};
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  if (!SizeAccepted(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
  if (image.isNull() || info.output_components != (cmyk ? 4 : 3)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  row.resize(static_cast<size_t>(info.output_width) * info.output_components);
  // Adobe's CMYK JPEGs store the inks inverted.
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    uchar* out = image.scanLine(static_cast<int>(info.output_scanline));
    if (!cmyk) {
      JSAMPROW target = out;
      jpeg_read_scanlines(&info, &target, 1);
      continue;
    }
    JSAMPROW target = row.data();
    jpeg_read_scanlines(&info, &target, 1);
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      const JSAMPLE* p = &row[x * 4];
      const int k = inverted ? p[3] : 255 - p[3];
      for (int c = 0; c < 3; ++c)
        out[x * 3 + c] = static_cast<uchar>((inverted ? p[c] : 255 - p[c]) * k / 255);
    }
  }
  jpeg_finish_decompress(&info);
  const bool truncated = err.truncated;
  jpeg_destroy_decompress(&info);
  return truncated ? QImage() : image;
}

QImage LoadPicture(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"jpg" || ext == u"jpeg") return DecodeJpeg(ReadCapped(path));
  if (ext == u"bmp") return ReadWithQt(path, "bmp");
  if (ext == u"ico") return ReadWithQt(path, "ico");
  return {};
}

QString DefaultPicturePath(const QString& appDir) {
  return QDir(appDir).filePath(QStringLiteral("Pictures/Default.png"));
}

}  // namespace kvx
