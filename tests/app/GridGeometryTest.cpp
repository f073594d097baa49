#include <gtest/gtest.h>

#include "app/GridGeometry.h"

using namespace kvx;

namespace {

// (left, top, right, bottom), right and bottom just outside.
struct TEdges {
  int l, t, r, b;
  bool operator==(const TEdges&) const = default;
};

QRect Rect(TEdges e) { return QRect(e.l, e.t, e.r - e.l, e.b - e.t); }
TEdges Edges(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

void PrintTo(const TEdges& e, std::ostream* os) {
  *os << "(" << e.l << "," << e.t << "," << e.r << "," << e.b << ")";
}

}  // namespace

TEST(GridGeometry, PlaceCellGlyph) {
  struct Case {
    int mode;
    TEdges cell;
    bool strip;
    TEdges out;
  } cases[] = {
      // A 20-pixel cell: a = 6, the box spans rows T+6 .. T+13 and, on the right, R-10 .. R-3.
      {kGlyphRight, {100, 40, 164, 60}, false, {154, 46, 161, 53}},
      {kGlyphRight, {100, 40, 164, 60}, true, {151, 40, 164, 60}},
      {kGlyphLeft, {100, 40, 164, 60}, false, {106, 46, 113, 53}},
      {kGlyphLeft, {100, 40, 164, 60}, true, {100, 40, 111, 60}},
      {kGlyphCentre, {100, 40, 164, 60}, false, {129, 46, 136, 53}},
      {kGlyphCentre, {100, 40, 164, 60}, true, {126, 40, 139, 60}},
      // Narrower than 13: the left edge is clamped to the cell's left edge (+ margin for the box).
      {kGlyphRight, {10, 0, 20, 20}, false, {13, 6, 20, 13}},
      {kGlyphRight, {10, 0, 20, 20}, true, {10, 0, 20, 20}},
      {kGlyphCentre, {10, 0, 16, 20}, false, {13, 6, 20, 13}},
      {kGlyphCentre, {10, 0, 16, 20}, true, {10, 0, 23, 20}},
      // An odd height rounds toward zero; a cell lower than the box gives a negative a.
      {kGlyphRight, {0, 0, 64, 21}, false, {54, 7, 61, 14}},
      {kGlyphRight, {0, 0, 64, 4}, false, {54, -1, 61, 6}},
      {kGlyphLeft, {0, 0, 64, 4}, false, {-1, -1, 6, 6}},
      // Any other mode: the cell itself.
      {3, {1, 2, 30, 40}, false, {1, 2, 30, 40}},
      {-1, {1, 2, 30, 40}, true, {1, 2, 30, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edges(PlaceCellGlyph(c.mode, Rect(c.cell), c.strip)), c.out)
        << "mode " << c.mode << " strip " << c.strip << " cell " << ::testing::PrintToString(c.cell);
  }
}

TEST(GridGeometry, GlyphRectsOfGridCells) {
  const TEdges cell{64, 0, 128, 20};
  const TEdges cut{64, 100, 128, 108};  // the last row, cut off at the grid's edge
  const TEdges none{0, 0, 0, 0};
  struct Case {
    int col, row;
    TEdges cell;
    bool strip;
    TEdges grid, message;
  } cases[] = {
      {1, 0, cell, false, {118, 6, 125, 13}, {118, 6, 125, 13}},
      {0, 0, cell, true, {115, 0, 128, 20}, {115, 0, 128, 20}},
      {0, 1, cell, false, none, {93, 6, 100, 13}},
      {0, 1, cell, true, none, {90, 0, 103, 20}},
      {1, 1, cell, false, none, none},
      {0, 5, cut, false, none, {93, 106, 100, 113}},
      {0, 0, cut, true, {115, 100, 128, 120}, {115, 100, 128, 120}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edges(GridGlyphRect(c.row, Rect(c.cell), 20, c.strip)), c.grid) << c.col << "," << c.row;
    EXPECT_EQ(Edges(MessageGridGlyphRect(c.col, c.row, Rect(c.cell), 20, c.strip)), c.message)
        << c.col << "," << c.row;
  }
}

TEST(GridGeometry, RedRowOnlyForButtonsExactlyZero) {
  struct Case {
    QStringList cells;
    std::vector<int> buttons;
    int kind;
  } cases[] = {
      {{"1", "x012345", "0"}, {2}, kRedRowKind},
      {{"1", "x012345", "00"}, {2}, 0},
      {{"1", "x012345", " 0"}, {2}, 0},
      {{"1", "x012345", "0 "}, {2}, 0},
      {{"1", "x012345", "1"}, {2}, 0},
      {{"0", "x012345", "1"}, {2}, 0},                   // a "0" elsewhere
      {{"1", "x012345", "0"}, {}, 0},                    // no buttons column in the map
      {{"1", "7", "0", "3", "0"}, {9, 4}, kRedRowKind},  // a column beyond the texts counts as empty
      {{}, {2}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordRowKind(c.cells, c.buttons), c.kind) << c.cells.join('|').toStdString();
}
