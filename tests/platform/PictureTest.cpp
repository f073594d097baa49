#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "platform/Picture.h"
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

TEST(Picture, TheDefaultPictureIsShipped) {
  const QImage image(DefaultPicturePath(test::ProgramDir()));
  EXPECT_EQ(image.size(), QSize(125, 41));
}
