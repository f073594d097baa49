#include "app/GridGeometry.h"

#include <algorithm>

namespace {

constexpr int kBox = kvx::kGlyphSize;

QRect Edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

QRect FullHeight(const QRect& cell, int defaultRowHeight) {
  QRect r = cell;
  if (defaultRowHeight > r.height()) r.setHeight(defaultRowHeight);
  return r;
}

}  // namespace

QRect PlaceCellGlyph(int mode, const QRect& cell, bool stripOnly) {
  const int l = cell.x(), t = cell.y(), r = cell.x() + cell.width(), b = cell.y() + cell.height();
  const int m = CellMarginX;
  const int a = (b - t - kBox) / 2;
  const int top = t + a;
  switch (mode) {
    case kvx::kGlyphLeft:
      if (stripOnly) return Edges(l, t, l + kBox + m + m / 2, b);
      return Edges(l + a, top, l + a + kBox, top + kBox);
    case kvx::kGlyphRight: {
      const int left = std::max(r - kBox - 2 * m, l);
      if (stripOnly) return Edges(left, t, r, b);
      return Edges(left + m, top, left + m + kBox, top + kBox);
    }
    case kvx::kGlyphCentre: {
      const int left = std::max(l + (r - l) / 2 - 3 - m, l);
      if (stripOnly) return Edges(left, t, left + kBox + 2 * m, b);
      return Edges(left + m, top, left + m + kBox, top + kBox);
    }
    default: return cell;
  }
}

namespace kvx {

QRect GridGlyphRect(int row, const QRect& cell, int defaultRowHeight, bool stripOnly) {
  if (row != 0) return QRect();
  return PlaceCellGlyph(kGlyphRight, FullHeight(cell, defaultRowHeight), stripOnly);
}

QRect MessageGridGlyphRect(int col, int row, const QRect& cell, int defaultRowHeight, bool stripOnly) {
  if (row == 0) return GridGlyphRect(row, cell, defaultRowHeight, stripOnly);
  if (row > 0 && col == 0) return PlaceCellGlyph(kGlyphCentre, FullHeight(cell, defaultRowHeight), stripOnly);
  return QRect();
}

int FittedColumnWidth(const QFontMetrics& metrics, const QString& header, const QString& sample) {
  // A margin either side of the text and one for the grid line; a header
  // also keeps the strip of the sort glyph clear.
  const int room = 3 * CellMarginX;
  const int glyphStrip = kBox + 2 * CellMarginX;
  const int forHeader = header.isEmpty() ? 0 : metrics.horizontalAdvance(header) + room + glyphStrip;
  const int forSample = sample.isEmpty() ? 0 : metrics.horizontalAdvance(sample) + room;
  return std::max(forHeader, forSample);
}

int RecordRowKind(const QStringList& cells, const std::vector<int>& buttonColumns) {
  for (int col : buttonColumns) {
    if (cells.value(col) == QLatin1String("0")) return kRedRowKind;
  }
  return 0;
}

}  // namespace kvx
