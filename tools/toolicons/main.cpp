// toolicons <source>: draws the tool bar's pictures, each glyph unlit and lit, and writes them to
// <source> as C++ arrays of pixels with ToolIconPixels (src/app/forms/ToolIconPixels.h). The program
// then starts without painting them.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cstdio>

#include "app/forms/ToolIconPixels.h"

namespace {

// Draw uses absolute pixel coordinates; they are not scaled by kSize.
constexpr int kSize = kToolIconSize;
const QColor kInk(55, 60, 70);
const QColor kPaper(250, 250, 245);
const QColor kFolder(230, 185, 80);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 50, 45);
const QColor kBlue(45, 105, 185);

// Every glyph and its name in the written source.
struct TGlyphName {
  TToolGlyph glyph;
  const char* name;
};
// The order here is the order of the arrays in the written source. Each name becomes part of the
// identifiers kNAME and kNAMELit.
constexpr TGlyphName kGlyphs[] = {
    {TToolGlyph::New, "New"},       {TToolGlyph::Open, "Open"},       {TToolGlyph::Save, "Save"},
    {TToolGlyph::Add, "Add"},       {TToolGlyph::Edit, "Edit"},       {TToolGlyph::Delete, "Delete"},
    {TToolGlyph::Login, "Login"},   {TToolGlyph::Upload, "Upload"},   {TToolGlyph::Download, "Download"},
    {TToolGlyph::Online, "Online"}, {TToolGlyph::Monitor, "Monitor"},
};

// Draws a filled block arrow. The head spans x 4 to 20 and meets the shaft at y 12; the shaft
// spans x 9 to 15. Up puts the tip at y 3 and the shaft end at y 21, and down swaps the two.
void Arrow(QPainter& p, bool up, const QColor& colour) {
  QPainterPath path;
  const qreal tip = up ? 3 : 21;
  const qreal base = up ? 12 : 12;
  path.moveTo(12, tip);
  path.lineTo(20, base);
  path.lineTo(15, base);
  path.lineTo(15, up ? 21 : 3);
  path.lineTo(9, up ? 21 : 3);
  path.lineTo(9, base);
  path.lineTo(4, base);
  path.closeSubpath();
  p.setBrush(colour);
  p.drawPath(path);
}

// Each glyph starts with a 1.4 px ink pen, and cases needing other strokes set their own. Pen and
// brush changes never carry to the next glyph, because every Picture makes a new painter.
void Draw(QPainter& p, TToolGlyph glyph) {
  p.setPen(QPen(kInk, 1.4));
  switch (glyph) {
    case TToolGlyph::New: {
      QPainterPath page;
      // The .5 offsets put outline strokes on pixel centres.
      page.moveTo(5, 2.5);
      page.lineTo(14, 2.5);
      page.lineTo(19, 7.5);
      page.lineTo(19, 21.5);
      page.lineTo(5, 21.5);
      page.closeSubpath();
      p.setBrush(kPaper);
      p.drawPath(page);
      // The folded corner, drawn over the page outline.
      p.drawPolyline(QPolygonF({{14, 2.5}, {14, 7.5}, {19, 7.5}}));
      break;
    }
    case TToolGlyph::Open:
      p.setBrush(kFolder.darker(115));
      p.drawRect(QRectF(2.5, 5.5, 8, 4));
      p.setBrush(kFolder);
      p.drawRect(QRectF(2.5, 8.5, 19, 12));
      break;
    case TToolGlyph::Save:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7.5, 3.5, 9, 6));
      p.drawRect(QRectF(6.5, 13.5, 11, 7));
      break;
    case TToolGlyph::Add:
      p.setPen(QPen(kGreen, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 4), QPointF(12, 20));
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      break;
    case TToolGlyph::Edit:
      p.setPen(QPen(kFolder.darker(130), 4.5, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(6, 18), QPointF(18, 6));
      p.setPen(QPen(kInk, 1.4));
      p.drawLine(QPointF(3, 21), QPointF(6, 18));
      break;
    case TToolGlyph::Delete:
      p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawLine(QPointF(19, 5), QPointF(5, 19));
      break;
    case TToolGlyph::Login:
      p.setBrush(kFolder);
      p.drawEllipse(QRectF(2.5, 7.5, 9, 9));
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(11.5, 12), QPointF(21, 12));
      p.drawLine(QPointF(18, 12), QPointF(18, 16));
      break;
    case TToolGlyph::Upload: Arrow(p, true, kGreen); break;
    case TToolGlyph::Download: Arrow(p, false, kBlue); break;
    case TToolGlyph::Online:
      p.setBrush(kGreen);
      p.drawEllipse(QRectF(9.5, 14.5, 5, 5));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kGreen, 2));
      // Angles are in sixteenths of a degree: each arc starts at 45° and spans 90°, giving two
      // upper arcs around the dot.
      p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
      p.drawArc(QRectF(2, 4, 20, 20), 45 * 16, 90 * 16);
      break;
    case TToolGlyph::Monitor:
      p.setBrush(kPaper);
      p.drawEllipse(QRectF(2.5, 6.5, 19, 11));
      p.setBrush(kInk);
      p.drawEllipse(QRectF(9, 8.5, 6, 6));
      break;
  }
}

QImage Picture(TToolGlyph glyph, bool lit) {
  // Premultiplied ARGB, so the written arrays hold premultiplied values. Pixels left unpainted
  // stay 0 from the transparent fill.
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Draw(p, glyph);
  if (lit) {
    // For a kSize of 24, d is 8 and the dot's box runs from 15 to 22, leaving a one-pixel margin
    // at the right and bottom.
    constexpr int d = kSize / 3;
    p.setPen(QPen(Qt::darkGreen, 1));
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(kSize - d - 1, kSize - d - 1, d, d);
  }
  // Ending the painter before returning makes sure all drawing has landed in image.
  p.end();
  return image;
}

// Writes image as an array named k plus name, with pixels row by row from the top and six per
// line. Each pixel is 8 hex digits, so an opaque kInk pixel prints as 0xff373c46. The trailing
// comma after the last value is valid C++.
QByteArray Array(const QByteArray& name, const QImage& image) {
  QByteArray text = "const std::uint32_t k" + name + "[kToolIconSize * kToolIconSize] = {\n";
  for (int y = 0; y < kSize; ++y) {
    // Reading the scanline as QRgb words holds because the format has 32 bits per pixel.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < kSize; ++x) {
      text += (x % 6 == 0 ? "    " : " ") +
              QByteArray::number(row[x], 16).rightJustified(8, '0').prepend("0x") +
              (x % 6 == 5 ? ",\n" : ",");
    }
  }
  return text + "};\n";
}

QByteArray Source() {
  QByteArray text =
      "// Written by tools/toolicons when the program is built: the tool bar's pictures.\n"
      "#include \"app/forms/ToolIconPixels.h\"\n\n"
      "namespace {\n\n";
  QByteArray cases;
  for (const TGlyphName& g : kGlyphs) {
    for (const bool lit : {false, true}) {
      const QImage image = Picture(g.glyph, lit);
      // A null image yields an empty source, which main reports as a failure.
      if (image.isNull()) return {};
      text += Array(g.name + QByteArray(lit ? "Lit" : ""), image) + "\n";
    }
    // Each case returns the lit or unlit array of its glyph.
    cases += QByteArray("    case TToolGlyph::") + g.name + ": return lit ? k" + g.name + "Lit : k" + g.name +
             ";\n";
  }
  // A glyph missing from kGlyphs fails the build of the program.
  return text + "}  // namespace\n\n" +
         "#pragma GCC diagnostic error \"-Wswitch\"\n"
         "const std::uint32_t* ToolIconPixels(TToolGlyph glyph, bool lit) {\n"
         "  switch (glyph) {\n" +
         cases + "  }\n  return nullptr;\n}\n";
}

}  // namespace

// QSaveFile writes to a temporary file and replaces the target only on commit, so any failed step
// leaves the earlier source untouched. Exit code 2 means usage, 1 means the write failed.
int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: toolicons <source to write>\n");
    return 2;
  }
  const QByteArray source = Source();
  QSaveFile file(QString::fromLocal8Bit(argv[1]));
  if (source.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(source) != source.size() ||
      !file.commit()) {
    std::fprintf(stderr, "toolicons: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
    return 1;
  }
  return 0;
}
