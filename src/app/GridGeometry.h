#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QStringList>
#include <vector>

// Geometry shared by the owner-drawn list grids. Rectangles are taken as
// (left, top, right, bottom) with right and bottom just outside, as the grid
// cells are measured: a QRect's x() + width() is the right edge.

// The text of a cell starts this far right of and below the cell's corner;
// CellMarginX is also the margin around a glyph box.
constexpr int CellMarginX = 3;
constexpr int CellMarginY = 1;

// The glyph box (or with stripOnly the strip that holds it) inside a cell;
// mode 0 left, 1 right, 2 centre, any other mode the cell itself.
QRect PlaceCellGlyph(int mode, const QRect& cell, bool stripOnly);

namespace kvx {

constexpr int kGlyphSize = 7;
enum TGlyphMode { kGlyphLeft = 0, kGlyphRight = 1, kGlyphCentre = 2 };

// The sort glyph of a header cell (row 0); nothing (an empty rectangle) for
// data rows. A cell cut off at the grid's lower edge counts at full height.
QRect GridGlyphRect(int row, const QRect& cell, int defaultRowHeight, bool stripOnly);
// The active-message list also has its tick box centred in column 0 of a data row.
QRect MessageGridGlyphRect(int col, int row, const QRect& cell, int defaultRowHeight, bool stripOnly);

// The width a column needs, in the cells' font `metrics`, for its header and a
// typical value of its cells (either may be empty).
int FittedColumnWidth(const QFontMetrics& metrics, const QString& header, const QString& sample);

// Record views show a transmitter whose buttons value is exactly "0" in red:
// the row kind of such a row.
constexpr int kRedRowKind = 1;
// kRedRowKind when one of `buttonColumns` holds exactly "0", else 0.
int RecordRowKind(const QStringList& cells, const std::vector<int>& buttonColumns);

}  // namespace kvx
