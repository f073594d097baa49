/*
 * Checks the toolbar icons that ToolIcon draws for each TToolGlyph, both unlit and lit. A
 * parameterised suite runs three checks on every glyph in kGlyphs. Each check reads the icon's
 * single 24-pixel pixmap through Picture as premultiplied ARGB and compares raw pixel words. The
 * checks are: a drawing on a transparent ground, a lit icon that differs only by a green square in
 * the bottom-right corner, and repeated calls that return the same cached icon. A last test
 * compares every pair of glyphs.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <ostream>
#include <string>

#include "app/forms/ToolIcons.h"

namespace {

// Pairs a glyph with the name that gtest uses in test names and in failure output.
struct TGlyphCase {
  TToolGlyph glyph;
  const char* name;
};
// Found by argument-dependent lookup, so gtest prints a failing case by its name instead of its
// raw bytes.
void PrintTo(const TGlyphCase& c, std::ostream* os) { *os << c.name; }

const TGlyphCase kGlyphs[] = {
    {TToolGlyph::New, "New"},       {TToolGlyph::Open, "Open"},       {TToolGlyph::Save, "Save"},
    {TToolGlyph::Add, "Add"},       {TToolGlyph::Edit, "Edit"},       {TToolGlyph::Delete, "Delete"},
    {TToolGlyph::Login, "Login"},   {TToolGlyph::Upload, "Upload"},   {TToolGlyph::Download, "Download"},
    {TToolGlyph::Online, "Online"}, {TToolGlyph::Monitor, "Monitor"},
};

// The only size the icon may offer; Picture fails if availableSizes lists anything else.
constexpr int kSize = 24;
// The green light's square in the bottom-right corner, its antialiased edge included.
constexpr int kLightFrom = 14;

// The icon's one picture, as a tool button paints it.
QImage Picture(const QIcon& icon) {
  // One size and a device pixel ratio of 1 make image pixel (x,y) the icon's pixel (x,y). The
  // conversion fixes a 32-bit premultiplied layout, so Pixel can read words directly.
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(kSize, kSize)});
  const QPixmap pixmap = icon.pixmap(QSize(kSize, kSize));
  EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRgb Pixel(const QImage& image, int x, int y) {
  // Reads the scanline as QRgb words, which holds only for 32-bit formats such as the one Picture
  // returns. There is no bounds check.
  return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

class ToolIconTest : public ::testing::TestWithParam<TGlyphCase> {};

TEST_P(ToolIconTest, IsADrawingOnATransparentGround) {
  for (const bool lit : {false, true}) {
    SCOPED_TRACE(lit ? "lit" : "unlit");
    const QImage image = Picture(ToolIcon(GetParam().glyph, lit));
    ASSERT_EQ(image.size(), QSize(kSize, kSize));
    EXPECT_EQ(Pixel(image, 0, 0), 0u) << "the top-left corner is transparent";
    int drawn = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const QRgb p = Pixel(image, x, y);
        // A colour above its alpha is no premultiplied pixel: the bytes were read in a wrong order.
        ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << "," << y;
        // Counts pixels that are more than half opaque. More than 20 of the 576 must be, so an
        // almost blank icon fails.
        if (qAlpha(p) > 128) ++drawn;
      }
    }
    EXPECT_GT(drawn, 20) << "pixels drawn";
  }
}

TEST_P(ToolIconTest, LitAddsOnlyAGreenLightInTheBottomRightCorner) {
  const QImage unlit = Picture(ToolIcon(GetParam().glyph));
  const QImage lit = Picture(ToolIcon(GetParam().glyph, true));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Any pixel with x or y below 14 lies outside the light's square and must match byte for
      // byte. Only the square from (14,14) to (23,23) may change.
      if (x < kLightFrom || y < kLightFrom) {
        ASSERT_EQ(Pixel(lit, x, y), Pixel(unlit, x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_NE(lit, unlit) << "the unlit picture has no light";
  // (19,19) lies inside the square. There the light must be opaque, with green at least 101 above
  // both red and blue.
  const QRgb middle = Pixel(lit, 19, 19);
  EXPECT_EQ(qAlpha(middle), 255);
  EXPECT_GT(qGreen(middle), qRed(middle) + 100);
  EXPECT_GT(qGreen(middle), qBlue(middle) + 100);
}

TEST_P(ToolIconTest, TwoCallsGiveTheSameIcon) {
  for (const bool lit : {false, true}) {
    SCOPED_TRACE(lit ? "lit" : "unlit");
    const QIcon first = ToolIcon(GetParam().glyph, lit);
    const QIcon second = ToolIcon(GetParam().glyph, lit);
    // Equal cache keys mean ToolIcon returns the same icon data again rather than drawing a fresh
    // one.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(Picture(first), Picture(second));
  }
}

// Names each instance after its case, e.g. Glyphs/ToolIconTest.TwoCallsGiveTheSameIcon/Save.
INSTANTIATE_TEST_SUITE_P(Glyphs, ToolIconTest, ::testing::ValuesIn(kGlyphs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolIconsTest, EachGlyphHasAPictureOfItsOwn) {
  for (const TGlyphCase& a : kGlyphs) {
    for (const TGlyphCase& b : kGlyphs) {
      // Comparing addresses within the array visits each unordered pair once and never a glyph
      // against itself: 11 glyphs give 55 pairs.
      if (&a < &b) {
        EXPECT_NE(Picture(ToolIcon(a.glyph)), Picture(ToolIcon(b.glyph))) << a.name << " " << b.name;
      }
    }
  }
}

}  // namespace
