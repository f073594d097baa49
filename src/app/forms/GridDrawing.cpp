/*
 * Paints the list grids' cells with QPainter. Header cells get the button colour, an optional sort
 * triangle and a raised frame; data cells get the base or highlight colour with elided single-line
 * text. ListGridDrawCell ties these to a TGrid, takes the header path for fixed cells and paints
 * rows of kRedRowKind in red. ListGridColumnFit measures column widths with the same plain cell
 * font. Each helper that changes the painter's font, pen, clip or render hints saves and restores
 * its state.
 */
#include "app/forms/GridDrawing.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/GridGeometry.h"

namespace kvx {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Drawn pixel by pixel so that the glyph is the same on every system: rows of
// 1, 3, 5 and 7 pixels, centred in the box.
void PaintTriangle(QPainter& painter, int left, int top, bool up) {
  for (int i = 0; i < 4; ++i) {
    // Going up, i = 0 draws one pixel at top+2 (left+3 only) and i = 3 draws seven pixels at top+5
    // (left to left+6); going down reverses the rows, so the widest row is at top+2.
    const int y = up ? top + 2 + i : top + 5 - i;
    painter.drawLine(left + 3 - i, y, left + 3 + i, y);
  }
}

}  // namespace

// Keeps the family and size but drops bold, italic, underline and strike-out, so drawing and
// column fitting use the same face.
QFont CellFont(const QFont& gridFont) {
  QFont font = gridFont;
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

QColor WindowTextColour(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Text); }

void PaintCellText(QPainter& painter, const QRect& cell, const QString& text, const QFont& font,
                   const QColor& colour, int rightInset) {
  // The text box is CellMarginX in from the left, CellMarginY down from the top and rightInset in
  // from the right; with no width left, or no text, nothing is drawn.
  QRect rect = cell.adjusted(CellMarginX, CellMarginY, -rightInset, 0);
  if (rect.width() <= 0 || text.isEmpty()) return;
  painter.save();
  // The clip keeps the text inside the cell, and elidedText cuts it with an ellipsis to the box
  // width.
  painter.setClipRect(cell, Qt::IntersectClip);
  painter.setFont(font);
  painter.setPen(colour);
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}

void PaintSortGlyph(QPainter& painter, const QRect& box, bool up, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A pen of width 0 is a one-pixel cosmetic pen and antialiasing is off, so every line of the
  // triangle covers whole pixels.
  painter.setPen(QPen(colour, 0));
  PaintTriangle(painter, box.x(), box.y(), up);
  painter.restore();
}

void PaintRaisedFrame(QPainter& painter, const QRect& cell, const QPalette& palette) {
  // r and b lie one past the cell's right and bottom edges, which is why the lines use the -1
  // offsets.
  const int l = cell.x(), t = cell.y(), r = cell.x() + cell.width(), b = cell.y() + cell.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // White on the left and top edges and the palette's dark colour on the bottom and right give the
  // raised look.
  painter.setPen(QPen(kWhite, 0));
  painter.drawLine(l, b - 1, l, t);
  painter.drawLine(l, t, r - 1, t);
  painter.setPen(QPen(palette.color(QPalette::Active, QPalette::Dark), 0));
  painter.drawLine(l + 1, b - 1, r - 2, b - 1);
  painter.drawLine(r - 1, b - 1, r - 1, t + 2);
  painter.restore();
}

void PaintHeaderCell(QPainter& painter, const QRect& cell, const QString& text, const QFont& font,
                     const QPalette& palette, TSortGlyph glyph, int defaultRowHeight) {
  const QColor textColour = WindowTextColour(palette);
  painter.fillRect(cell, palette.color(QPalette::Active, QPalette::Button));
  // When there is a glyph, the text gives up kGlyphSize plus one margin on the right, so the
  // triangle does not cover it.
  const int inset = glyph == TSortGlyph::None ? 0 : kGlyphSize + CellMarginX;
  PaintCellText(painter, cell, text, font, textColour, inset);
  if (glyph != TSortGlyph::None) {
    PaintSortGlyph(painter, GridGlyphRect(0, cell, defaultRowHeight, false), glyph == TSortGlyph::Up,
                   textColour);
  }
  PaintRaisedFrame(painter, cell, palette);
}

QColor DataCellBackground(const QPalette& palette, bool selected) {
  return palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
}

void PaintDataCell(QPainter& painter, const QRect& cell, const QString& text, const QFont& font,
                   const QPalette& palette, bool selected, const QColor& textColour) {
  painter.fillRect(cell, DataCellBackground(palette, selected));
  QColor colour = textColour;
  // An invalid colour, as a default QColor is, means no override: highlighted text on selected
  // rows and window text on the others.
  if (!colour.isValid()) {
    colour =
        selected ? palette.color(QPalette::Active, QPalette::HighlightedText) : WindowTextColour(palette);
  }
  PaintCellText(painter, cell, text, font, colour);
}

TGridDrawCell ListGridDrawCell(const TGrid& grid, std::function<TGridSort()> sort) {
  // The drawer keeps a reference to grid, so the grid must outlive the returned function.
  return [&grid, sort = std::move(sort)](QPainter& painter, const QRect& rect, int col, int row,
                                         TGridDrawState state) {
    const QFont font = CellFont(grid.font());
    if (state.Fixed) {
      TSortGlyph glyph = TSortGlyph::None;
      if (sort) {
        const TGridSort s = sort();
        // A negative Col means the list is unsorted; otherwise only the sorted column's header
        // shows the glyph.
        if (s.Col >= 0 && s.Col == col) glyph = s.Up ? TSortGlyph::Up : TSortGlyph::Down;
      }
      PaintHeaderCell(painter, rect, grid.Cell(col, 0), font, grid.palette(), glyph, grid.DefaultRowHeight());
      return true;
    }
    const TGridSelection sel = grid.Selection();
    // Selection bounds are grid rows, while Rows() counts its first entry at grid row 1, hence row
    // - 1.
    const bool selected = row >= sel.Top && row <= sel.Bottom;
    const bool red = grid.Rows().Kind(row - 1) == kRedRowKind;
    PaintDataCell(painter, rect, grid.Cell(col, row), font, grid.palette(), selected, red ? kRed : QColor());
    return true;
  };
}

TGridColumnFit ListGridColumnFit() {
  return [](const QFont& font, const QString& header, const QString& sample) {
    // CellFont makes the fitted width match the font the cells are drawn with.
    return FittedColumnWidth(QFontMetrics(CellFont(font)), header, sample);
  };
}

}  // namespace kvx
