#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/forms/Grid.h"

class QPainter;

// How the list grids are drawn, so that all of them look alike: a raised
// header row with an optional sort triangle, the selection in the window's
// highlight colours, single-line texts cut with an ellipsis.
namespace kvx {

enum class TSortGlyph { None, Up, Down };

struct TGridSort {
  int Col = -1;  // -1: no sort column
  bool Up = true;
};

// The font of the cells: the grid's font, without bold, italic or lines.
QFont CellFont(const QFont& gridFont);
// The window-text colour on the window system's palette.
QColor WindowTextColour(const QPalette& palette);

// The text inset by the cell margins, on one line, vertically centred, cut
// with an ellipsis. `rightInset` pulls the right edge in (room for a glyph).
void PaintCellText(QPainter& painter, const QRect& cell, const QString& text, const QFont& font,
                   const QColor& colour, int rightInset = 0);
// A filled triangle in the 7 x 7 glyph box, pointing up or down.
void PaintSortGlyph(QPainter& painter, const QRect& box, bool up, const QColor& colour);
// A white line left and top, a button-shadow line bottom and right.
void PaintRaisedFrame(QPainter& painter, const QRect& cell, const QPalette& palette);
// A header cell: button face, text, sort glyph in the glyph box, raised frame.
void PaintHeaderCell(QPainter& painter, const QRect& cell, const QString& text, const QFont& font,
                     const QPalette& palette, TSortGlyph glyph, int defaultRowHeight);
// The background of a data cell: window colour, or highlight inside the selection.
QColor DataCellBackground(const QPalette& palette, bool selected);
// A data cell: the background, then the text in highlight-text colour inside the
// selection and window-text colour outside; a valid `textColour` overrides both.
void PaintDataCell(QPainter& painter, const QRect& cell, const QString& text, const QFont& font,
                   const QPalette& palette, bool selected, const QColor& textColour = QColor());

// The drawing of the record views, the monitor's event grids and every other list
// grid that draws all its cells alike: header cells as above, with the sort glyph in
// the column that `sort` names (no glyph without it); data cells as above, in red
// for rows of kind kRedRowKind. A row counts as selected when it lies between the
// top and bottom rows of the grid's selection.
TGridDrawCell ListGridDrawCell(const TGrid& grid, std::function<TGridSort()> sort = {});

// The column fit of a list grid drawn as above, in its cells' font.
TGridColumnFit ListGridColumnFit();

}  // namespace kvx
