#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "platform/Picture.h"
#include "support/Metafiles.h"
#include "support/TestPaths.h"

using namespace kvx;

namespace {

// A JPEG of one colour, encoded with libjpeg: one grey, three RGB or four
// CMYK values.
QByteArray EncodeJpeg(int width, int height, std::vector<JSAMPLE> pixel) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = static_cast<int>(pixel.size());
  info.in_color_space = pixel.size() == 4 ? JCS_CMYK : pixel.size() == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);
  return bytes;
}

// The frame header's height and width set to other values.
QByteArray WithSize(QByteArray jpeg, int width, int height) {
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  if (sof < 0) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

void PutLe(QByteArray& bytes, qsizetype at, quint32 value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

qint32 Le16(const QByteArray& bytes, qsizetype at) {
  return static_cast<uchar>(bytes[at]) | static_cast<uchar>(bytes[at + 1]) << 8;
}

// A bitmap's file and info headers (40 bytes), `extra` bytes after them.
QByteArray BitmapHeader(int width, int height, int bits, int compression, quint32 imageSize, int extra,
                        int colours = 0) {
  QByteArray bytes(14 + 40 + extra, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe(bytes, 2, static_cast<quint32>(bytes.size()), 4);
  PutLe(bytes, 10, 14 + 40 + 4 * colours, 4);
  PutLe(bytes, 14, 40, 4);
  PutLe(bytes, 18, static_cast<quint32>(width), 4);
  PutLe(bytes, 22, static_cast<quint32>(height), 4);
  PutLe(bytes, 26, 1, 2);
  PutLe(bytes, 28, static_cast<quint32>(bits), 2);
  PutLe(bytes, 30, static_cast<quint32>(compression), 4);
  PutLe(bytes, 34, imageSize, 4);
  PutLe(bytes, 46, static_cast<quint32>(colours), 4);
  return bytes;
}

// A run-length bitmap of 2 x 2 pixels in colour 1 of two (red).
QByteArray RunLengthBitmap() {
  const QByteArray runs("\x02\x01\x00\x00\x02\x01\x00\x00\x00\x01", 10);
  QByteArray bytes = BitmapHeader(2, 2, 8, 1, static_cast<quint32>(runs.size()), 8 + runs.size(), 2);
  PutLe(bytes, 54 + 4, 0x00FF0000, 4);
  bytes.replace(54 + 8, runs.size(), runs);
  return bytes;
}

QByteArray Saved(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

bool NearColour(const QImage& image, QRgb want) {
  const QRgb got = image.pixel(image.width() / 2, image.height() / 2);
  return std::abs(qRed(got) - qRed(want)) < 16 && std::abs(qGreen(got) - qGreen(want)) < 16 &&
         std::abs(qBlue(got) - qBlue(want)) < 16;
}

}  // namespace

TEST(Picture, JpegsDecodeOrGiveNoPicture) {
  QTemporaryDir dir;
  const QByteArray red = EncodeJpeg(40, 24, {255, 0, 0});
  // Adobe's inverted inks for red: no cyan, full magenta and yellow, no black.
  const QByteArray cmyk = EncodeJpeg(16, 16, {255, 0, 0, 255});
  struct Case {
    const char* name;
    QByteArray bytes;
    QSize size;  // empty: no picture
  } cases[] = {
      {"red.jpg", red, QSize(40, 24)},
      {"RED.JPEG", red, QSize(40, 24)},
      {"cmyk.jpg", cmyk, QSize(16, 16)},
      {"grey.jpg", EncodeJpeg(8, 8, {128}), QSize(8, 8)},
      {"truncated.jpg", red.left(red.size() / 2), QSize()},
      {"header-only.jpg", red.left(20), QSize()},
      {"garbage.jpg", QByteArray("not a picture at all"), QSize()},
      {"empty.jpg", QByteArray(), QSize()},
      {"huge.jpg", WithSize(red, 60000, 60000), QSize()},
      {"too-many-pixels.jpg", WithSize(red, 8000, 8000), QSize()},
      {"metafile.wmf", red, QSize()},
      {"enhanced.emf", red, QSize()},
      {"unknown.png", red, QSize()},
  };
  for (const Case& c : cases) {
    const QImage image = LoadPicture(Write(dir, c.name, c.bytes));
    EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.size) << c.name;
  }
  EXPECT_TRUE(NearColour(LoadPicture(dir.filePath("red.jpg")), qRgb(255, 0, 0)));
  EXPECT_TRUE(NearColour(LoadPicture(dir.filePath("cmyk.jpg")), qRgb(255, 0, 0)));
  EXPECT_TRUE(LoadPicture(dir.filePath("missing.jpg")).isNull());
}

TEST(Picture, BitmapsAndIconsComeThroughQt) {
  QTemporaryDir dir;
  QImage blue(30, 20, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(blue.save(dir.filePath("b.bmp"), "BMP"));
  const QImage bmp = LoadPicture(dir.filePath("b.bmp"));
  EXPECT_EQ(bmp.size(), QSize(30, 20));
  EXPECT_TRUE(NearColour(bmp, qRgb(0, 0, 255)));
  EXPECT_TRUE(LoadPicture(Write(dir, "bad.bmp", "BM not really")).isNull());
  // A bitmap named as an icon is no icon.
  QFile::copy(dir.filePath("b.bmp"), dir.filePath("b.ico"));
  EXPECT_TRUE(LoadPicture(dir.filePath("b.ico")).isNull());
  if (QImageWriter::supportedImageFormats().contains("ico")) {
    ASSERT_TRUE(blue.scaled(32, 32).save(dir.filePath("i.ico"), "ICO"));
    EXPECT_EQ(LoadPicture(dir.filePath("i.ico")).size(), QSize(32, 32));
  }
}

// Qt draws a bitmap whose rows are cut short as far as they go, the rest
// black: such a file, like a cut JPEG, gives no picture.
TEST(Picture, BitmapsAndIconsCutShortGiveNoPicture) {
  QTemporaryDir dir;
  QImage green(30, 20, QImage::Format_RGB32);
  green.fill(qRgb(0, 255, 0));
  const QByteArray bmp = Saved(green, "BMP");
  const QByteArray indexed = Saved(green.convertToFormat(QImage::Format_Indexed8), "BMP");
  QByteArray topDownBytes = bmp;
  PutLe(topDownBytes, 22, static_cast<quint32>(-20), 4);
  struct Case {
    const char* name;
    QByteArray bytes;
    QSize size;  // empty: no picture
  } cases[] = {
      {"whole.bmp", bmp, QSize(30, 20)},
      {"indexed.bmp", indexed, QSize(30, 20)},
      {"top-down.bmp", topDownBytes, QSize(30, 20)},
      {"run-length.bmp", RunLengthBitmap(), QSize(2, 2)},
      {"header-claims-4096.bmp", BitmapHeader(4096, 4096, 24, 0, 0, 16), QSize()},
      {"half.bmp", bmp.left(bmp.size() / 2), QSize()},
      {"one-byte-short.bmp", bmp.left(bmp.size() - 1), QSize()},
      {"indexed-cut.bmp", indexed.left(indexed.size() - 10), QSize()},
      {"run-length-cut.bmp", RunLengthBitmap().left(RunLengthBitmap().size() - 4), QSize()},
      {"headers-only.bmp", bmp.left(54), QSize()},
      {"odd-bits.bmp", BitmapHeader(2, 2, 7, 0, 0, 64), QSize()},
  };
  for (const Case& c : cases) {
    const QImage image = LoadPicture(Write(dir, c.name, c.bytes));
    EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.size) << c.name;
  }
  EXPECT_TRUE(NearColour(LoadPicture(dir.filePath("top-down.bmp")), qRgb(0, 255, 0)));
  EXPECT_TRUE(NearColour(LoadPicture(dir.filePath("run-length.bmp")), qRgb(255, 0, 0)));

  if (QImageWriter::supportedImageFormats().contains("ico")) {
    const QByteArray ico = Saved(green.scaled(32, 32), "ICO");
    EXPECT_EQ(LoadPicture(Write(dir, "whole.ico", ico)).size(), QSize(32, 32));
    EXPECT_TRUE(LoadPicture(Write(dir, "half.ico", ico.left(ico.size() / 2))).isNull());
    EXPECT_TRUE(LoadPicture(Write(dir, "short.ico", ico.left(ico.size() - 1))).isNull());
  }
}

TEST(Picture, TheDefaultPictureIsShipped) {
  const QImage image(DefaultPicturePath(test::ProgramDir()));
  EXPECT_EQ(image.size(), QSize(125, 41));
}

namespace {

bool Near(QRgb got, QColor want) {
  return qAlpha(got) > 240 && std::abs(qRed(got) - want.red()) < 16 &&
         std::abs(qGreen(got) - want.green()) < 16 && std::abs(qBlue(got) - want.blue()) < 16;
}

}  // namespace

// Both kinds of metafile come out at their frame's size with their shapes
// in place, filled in their colours, on a transparent ground.
TEST(Picture, MetafilesDrawTheirShapesInTheirColours) {
  QTemporaryDir dir;
  const struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"shapes.emf", test::RedAndBlueEmf()},    {"SHAPES.EMF", test::RedAndBlueEmf()},
      {"twips.wmf", test::RedAndBlueWmf(1440)}, {"pixels.wmf", test::RedAndBlueWmf(96)},
      {"points.WMF", test::RedAndBlueWmf(72)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = LoadPicture(Write(dir, c.name, c.bytes));
    ASSERT_EQ(image.size(), QSize(120, 60));
    // Inside each shape, a little off its edges; beside and between them.
    EXPECT_TRUE(Near(image.pixel(test::kRedRectangle.center()), Qt::red));
    EXPECT_TRUE(Near(image.pixel(test::kRedRectangle.topLeft() + QPoint(2, 2)), Qt::red));
    EXPECT_TRUE(Near(image.pixel(test::kRedRectangle.bottomRight() - QPoint(2, 2)), Qt::red));
    EXPECT_TRUE(Near(image.pixel(test::kBlueCircle.center()), Qt::blue));
    EXPECT_TRUE(Near(image.pixel(test::kBlueCircle.center() + QPoint(0, 17)), Qt::blue));
    for (QPoint outside : {QPoint(3, 3), QPoint(65, 30), test::kBlueCircle.topLeft() + QPoint(3, 3),
                           QPoint(115, 55), test::kRedRectangle.bottomLeft() + QPoint(0, 4)})
      EXPECT_EQ(qAlpha(image.pixel(outside)), 0) << outside.x() << "," << outside.y();
  }
}

// A metafile cut short, with records that do not chain up to its end, or
// one that claims a picture past the limits, gives no picture; so does a
// metafile without the placeable header, which tells no size.
TEST(Picture, DamagedOrOversizedMetafilesGiveNoPicture) {
  QTemporaryDir dir;
  const QByteArray emf = test::RedAndBlueEmf();
  const QByteArray wmf = test::RedAndBlueWmf();
  constexpr int kEmfHeader = 108, kPlaceable = 22, kWmfHeader = 18;
  const auto patched = [](QByteArray bytes, qsizetype at, quint32 value, int size) {
    PutLe(bytes, at, value, size);
    return bytes;
  };
  // The placeable header's checksum follows its frame.
  const auto wmfFrame = [&](int right, int bottom, int unitsPerInch) {
    QByteArray bytes = patched(patched(patched(wmf, 10, right, 2), 12, bottom, 2), 14, unitsPerInch, 2);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= static_cast<quint16>(Le16(bytes, 2 * i));
    return patched(bytes, 20, sum, 2);
  };
  const struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"cut-in-half.emf", emf.left(emf.size() / 2)},
      {"header-only.emf", emf.left(kEmfHeader)},
      {"no-end-of-file.emf", emf.left(emf.size() - 20)},
      {"record-of-no-size.emf", patched(emf, kEmfHeader + 4, 0, 4)},
      {"record-past-the-end.emf", patched(emf, kEmfHeader + 4, 0x7FFFFFF0, 4)},
      {"record-size-not-in-words.emf", patched(emf, kEmfHeader + 4, 26, 4)},
      {"not-a-metafile.emf", patched(emf, 40, 0x46555A5A, 4)},
      {"wider-than-the-limit.emf", patched(emf, 16, 9000, 4)},
      {"more-pixels-than-the-limit.emf", patched(patched(emf, 16, 5000, 4), 20, 5000, 4)},
      {"no-bounds.emf", patched(patched(emf, 16, 0, 4), 20, 0, 4)},
      {"cut-in-half.wmf", wmf.left(wmf.size() / 2)},
      {"headers-only.wmf", wmf.left(kPlaceable + kWmfHeader)},
      {"no-end-of-file.wmf", wmf.left(wmf.size() - 6)},
      {"record-of-no-size.wmf", patched(wmf, kPlaceable + kWmfHeader, 0, 4)},
      {"record-past-the-end.wmf", patched(wmf, kPlaceable + kWmfHeader, 0x7FFFFFF0, 4)},
      {"without-placeable-header.wmf", wmf.mid(kPlaceable)},
      {"no-units-per-inch.wmf", wmfFrame(1800, 900, 0)},
      {"wider-than-the-limit.wmf", wmfFrame(30000, 900, 96)},
      {"frame-turned-over.wmf", wmfFrame(-1800, 900, 1440)},
      {"garbage.emf", QByteArray("not a picture at all")},
      {"empty.wmf", QByteArray()},
      {"jpeg-named.emf", EncodeJpeg(8, 8, {255, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_TRUE(LoadPicture(Write(dir, c.name, c.bytes)).isNull()) << c.name;
  // The same files whole are drawn.
  EXPECT_FALSE(LoadPicture(Write(dir, "whole.emf", emf)).isNull());
  EXPECT_FALSE(LoadPicture(Write(dir, "whole.wmf", wmf)).isNull());
}
