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
#include <cstdlib>
#include <vector>

#include "platform/LateLibrary.h"
#include "platform/LittleEndian.h"
#include "platform/Metafile.h"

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

// The part of libjpeg that the decoder uses, loaded at the first JPEG picture
// instead of at start-up, where its loading would delay the first window.
// The library of the header's version: the layout of its structures is that
// one's. All null when it cannot be loaded: no JPEG picture opens.
struct Jpeg {
  decltype(&jpeg_std_error) StdError = nullptr;
  decltype(&jpeg_CreateDecompress) Create = nullptr;
  decltype(&jpeg_mem_src) MemorySource = nullptr;
  decltype(&jpeg_read_header) ReadHeader = nullptr;
  decltype(&jpeg_start_decompress) Start = nullptr;
  decltype(&jpeg_read_scanlines) ReadScanlines = nullptr;
  decltype(&jpeg_finish_decompress) Finish = nullptr;
  decltype(&jpeg_destroy_decompress) Destroy = nullptr;
};

QByteArray JpegLibraryFile() { return "libjpeg.so." + QByteArray::number(JPEG_LIB_VERSION); }

const Jpeg& JpegLibrary() {
  static const Jpeg jpeg = []() -> Jpeg {
    LateLibrary library(JpegLibraryFile().constData());
    Jpeg j;
    library.Bind("jpeg_std_error", j.StdError);
    library.Bind("jpeg_CreateDecompress", j.Create);
    library.Bind("jpeg_mem_src", j.MemorySource);
    library.Bind("jpeg_read_header", j.ReadHeader);
    library.Bind("jpeg_start_decompress", j.Start);
    library.Bind("jpeg_read_scanlines", j.ReadScanlines);
    library.Bind("jpeg_finish_decompress", j.Finish);
    library.Bind("jpeg_destroy_decompress", j.Destroy);
    return library.Missing().isEmpty() ? j : Jpeg{};
  }();
  return jpeg;
}

QByteArray ReadCapped(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPictureFileBytes) return {};
  return f.read(kMaxPictureFileBytes);
}

// Qt draws a bitmap whose pixel rows are cut short as far as they go and
// leaves the rest black: the rows its header promises must all be there.
bool BitmapComplete(const QByteArray& data) {
  if (data.size() < 26 || !data.startsWith("BM")) return false;
  const qint64 offset = LittleEndianAt<quint32>(data, 10);
  const quint32 header = LittleEndianAt<quint32>(data, 14);
  qint64 width = 0, height = 0;
  quint32 bits = 0, compression = 0, imageSize = 0;
  if (header == 12) {
    width = LittleEndianAt<quint16>(data, 18);
    height = LittleEndianAt<quint16>(data, 20);
    bits = LittleEndianAt<quint16>(data, 24);
  } else if (header >= 40 && data.size() >= 14 + 40) {
    width = LittleEndianAt<qint32>(data, 18);
    height = LittleEndianAt<qint32>(data, 22);
    bits = LittleEndianAt<quint16>(data, 28);
    compression = LittleEndianAt<quint32>(data, 30);
    imageSize = LittleEndianAt<quint32>(data, 34);
  } else {
    return false;
  }
  // Rows stored top-down have a negative height.
  height = std::abs(height);
  if (!PictureSizeAccepted(width, height)) return false;
  qint64 pixels = 0;
  switch (compression) {
    case 0:  // plain rows
    case 3:  // bit fields
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      pixels = (width * bits + 31) / 32 * 4 * height;
      break;
    case 1:  // run-length, 8 or 4 bits: only the header's count of bytes tells
    case 2:
      if (imageSize == 0) return false;
      pixels = imageSize;
      break;
    default: return false;
  }
  return offset >= 14 + header && offset + pixels <= data.size();
}

// An icon whose directory names image data past the end of the file is cut short.
bool IconComplete(const QByteArray& data) {
  if (data.size() < 6 || LittleEndianAt<quint16>(data, 0) != 0 || LittleEndianAt<quint16>(data, 2) != 1)
    return false;
  const qint64 count = LittleEndianAt<quint16>(data, 4);
  if (count == 0 || 6 + 16 * count > data.size()) return false;
  for (qint64 i = 0; i < count; ++i) {
    const qsizetype entry = 6 + 16 * i;
    const qint64 bytes = LittleEndianAt<quint32>(data, entry + 8);
    const qint64 offset = LittleEndianAt<quint32>(data, entry + 12);
    if (bytes == 0 || offset < 6 + 16 * count || offset + bytes > data.size()) return false;
  }
  return true;
}

QImage DecodeWithQt(const QByteArray& data, const char* format) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (size.isValid() && !PictureSizeAccepted(size.width(), size.height())) return {};
  QImage image = reader.read();
  if (!image.isNull() && !PictureSizeAccepted(image.width(), image.height())) return {};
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
  const Jpeg& jpeg = JpegLibrary();
  if (!jpeg.StdError) {
    ReportMissingLibrary(
        {QString::fromLatin1(JpegLibraryFile()), QStringLiteral("JPEG"), TLibraryUse::Pictures});
    return {};
  }
  info.err = jpeg.StdError(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegMessage;
  if (data.isEmpty()) return {};
  if (setjmp(err.jump)) {
    jpeg.Destroy(&info);
    return {};
  }
  jpeg.Create(&info, JPEG_LIB_VERSION, sizeof info);
  jpeg.MemorySource(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                    static_cast<unsigned long>(data.size()));
  jpeg.ReadHeader(&info, TRUE);
  if (!PictureSizeAccepted(info.image_width, info.image_height)) {
    jpeg.Destroy(&info);
    return {};
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg.Start(&info);
  image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
  if (image.isNull() || info.output_components != (cmyk ? 4 : 3)) {
    jpeg.Destroy(&info);
    return {};
  }
  row.resize(static_cast<size_t>(info.output_width) * info.output_components);
  // Adobe's CMYK JPEGs store the inks inverted.
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    uchar* out = image.scanLine(static_cast<int>(info.output_scanline));
    if (!cmyk) {
      JSAMPROW target = out;
      jpeg.ReadScanlines(&info, &target, 1);
      continue;
    }
    JSAMPROW target = row.data();
    jpeg.ReadScanlines(&info, &target, 1);
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      const JSAMPLE* p = &row[x * 4];
      const int k = inverted ? p[3] : 255 - p[3];
      for (int c = 0; c < 3; ++c)
        out[x * 3 + c] = static_cast<uchar>((inverted ? p[c] : 255 - p[c]) * k / 255);
    }
  }
  jpeg.Finish(&info);
  const bool truncated = err.truncated;
  jpeg.Destroy(&info);
  return truncated ? QImage() : image;
}

QImage LoadPicture(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"jpg" || ext == u"jpeg") return DecodeJpeg(ReadCapped(path));
  if (ext == u"bmp") return DecodeBitmap(ReadCapped(path));
  if (ext == u"ico") return DecodeIcon(ReadCapped(path));
  if (ext == u"emf") return DecodeEnhancedMetafile(ReadCapped(path));
  if (ext == u"wmf") return DecodeMetafile(ReadCapped(path));
  return {};
}

QImage DecodeBitmap(const QByteArray& data) {
  return BitmapComplete(data) ? DecodeWithQt(data, "bmp") : QImage();
}

QImage DecodeIcon(const QByteArray& data) {
  return IconComplete(data) ? DecodeWithQt(data, "ico") : QImage();
}

QString DefaultPicturePath(const QString& appDir) {
  return QDir(appDir).filePath(QStringLiteral("Pictures/Default.png"));
}

}  // namespace kvx
