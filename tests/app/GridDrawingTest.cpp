/*
 * Checks the grid's painting pixel by pixel. Header and data cells are painted onto green canvases
 * with a fixed palette, so any pixel left green was not touched and each frame, glyph and text
 * colour can be compared exactly. The GridPicture fixture builds a real TGrid with four record
 * rows and a sort column, grabs it as shown and saves the pictures. From those it checks the red
 * row, the sort triangle in both directions and its absence, and that a refilled row's colour
 * follows its new kind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include "app/GridGeometry.h"
#include "app/forms/GridDrawing.h"
#include "support/TestPaths.h"

using namespace kvx;

namespace {

// A distinct colour for each palette role, so each pixel can be traced to the role that painted
// it.
const QColor kFace(200, 200, 200), kBase(250, 250, 250), kText(10, 10, 10), kHigh(0, 0, 160),
    kHighText(240, 240, 240), kShadow(120, 120, 120);

QPalette TestPalette() {
  QPalette p;
  p.setColor(QPalette::Button, kFace);
  p.setColor(QPalette::Base, kBase);
  p.setColor(QPalette::Text, kText);
  p.setColor(QPalette::Highlight, kHigh);
  p.setColor(QPalette::HighlightedText, kHighText);
  p.setColor(QPalette::Dark, kShadow);
  return p;
}

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::green);
  return image;
}

// A loose test for red text, which need not come out as pure red once blended with the background.
bool Reddish(const QColor& c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; }

// Pixels of `colour` in the rectangle.
int Count(const QImage& image, const QRect& rect, const std::function<bool(const QColor&)>& match) {
  int n = 0;
  // QRect's bottom and right are its last pixels, so the loops visit exactly width times height
  // pixels: a 20 by 20 rect gives at most 400.
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) n += match(image.pixelColor(x, y)) ? 1 : 0;
  }
  return n;
}

// Exact colour match, for areas filled with a palette colour.
auto Is(const QColor& colour) {
  return [colour](const QColor& c) { return c == colour; };
}

}  // namespace

TEST(GridDrawing, HeaderCellHasRaisedFrameAndDrawnSortTriangle) {
  for (TSortGlyph glyph : {TSortGlyph::Up, TSortGlyph::Down}) {
    QImage image = Canvas(80, 30);
    {
      QPainter painter(&image);
      // QRect(8, 4, 64, 20) spans x 8 to 71 and y 4 to 23, the pixels the frame checks below use.
      PaintHeaderCell(painter, QRect(8, 4, 64, 20), "Serial", QFont(), TestPalette(), glyph, 20);
    }
    // Frame: white left and top, shadow bottom and right (its top two pixels excepted).
    EXPECT_EQ(image.pixelColor(8, 23), Qt::white);
    EXPECT_EQ(image.pixelColor(8, 4), Qt::white);
    EXPECT_EQ(image.pixelColor(71, 4), Qt::white);
    EXPECT_EQ(image.pixelColor(9, 23), kShadow);
    EXPECT_EQ(image.pixelColor(70, 23), kShadow);
    EXPECT_EQ(image.pixelColor(71, 23), kShadow);
    EXPECT_EQ(image.pixelColor(71, 6), kShadow);
    EXPECT_EQ(image.pixelColor(71, 5), kFace);
    EXPECT_EQ(image.pixelColor(72, 10), Qt::green);  // nothing outside the cell
    EXPECT_EQ(image.pixelColor(8, 24), Qt::green);
    // The glyph box of a 20-pixel cell: columns R-10 .. R-4, rows T+6 .. T+12.
    const int left = 72 - 10, top = 4 + 6;
    const bool up = glyph == TSortGlyph::Up;
    // An up triangle has its point on the upper row and its base three rows lower; a down triangle
    // is the mirror image.
    const int apex = up ? top + 2 : top + 5, base = up ? top + 5 : top + 2;
    EXPECT_EQ(Count(image, QRect(left, apex, 7, 1), Is(kText)), 1);
    EXPECT_EQ(image.pixelColor(left + 3, apex), kText);
    EXPECT_EQ(Count(image, QRect(left, base, 7, 1), Is(kText)), 7);
    // Four rows of 1, 3, 5 and 7 pixels make 16, and the one-pixel margin on each side must stay
    // free of the text colour.
    EXPECT_EQ(Count(image, QRect(left - 1, top, 9, 7), Is(kText)), 16);
    // The text stays left of the glyph box: only the frame's top and bottom lines there.
    EXPECT_EQ(Count(image, QRect(left - 3, 4, 3, 20), [](const QColor& c) { return c != kFace; }), 6);
    // Dark pixels in the left part of the cell show the caption was drawn.
    EXPECT_GT(Count(image, QRect(11, 5, 40, 18), [](const QColor& c) { return c.lightness() < 120; }), 10);
  }
}

TEST(GridDrawing, LongTextEndsInsideTheCell) {
  QImage image = Canvas(120, 20);
  {
    QPainter painter(&image);
    PaintDataCell(painter, QRect(0, 0, 60, 20), QString(40, QLatin1Char('W')), QFont(), TestPalette(), false);
    PaintHeaderCell(painter, QRect(60, 0, 40, 20), QString(40, QLatin1Char('W')), QFont(), TestPalette(),
                    TSortGlyph::None, 20);
  }
  // Nothing lies right of the header cell: all 400 pixels from x 100 on stay green.
  EXPECT_EQ(Count(image, QRect(100, 0, 20, 20), Is(Qt::green)), 400);
  // An ellipsis, not a cut letter: the last pixels before the edge stay free.
  EXPECT_EQ(Count(image, QRect(59, 0, 1, 20), Is(kBase)), 20);
  const QFontMetrics fm{QFont()};
  // Computes the same elision the cell uses, to check that it ends in the ellipsis character
  // U+2026.
  const QString elided = fm.elidedText(QString(40, QLatin1Char('W')), Qt::ElideRight, 60 - CellMarginX);
  EXPECT_TRUE(elided.endsWith(QChar(0x2026))) << elided.toStdString();
}

TEST(GridDrawing, DataCellColours) {
  // The text colour defaults to the palette's and follows the selection; an explicit colour, here
  // red, is kept even on the highlight.
  struct Case {
    bool selected;
    QColor textColour;
    QColor background;
    std::function<bool(const QColor&)> text;
  } cases[] = {
      {false, QColor(), kBase, [](const QColor& c) { return c.lightness() < 100; }},
      {true, QColor(), kHigh, [](const QColor& c) { return c.lightness() > 200; }},
      {false, QColor(255, 0, 0), kBase, Reddish},
      {true, QColor(255, 0, 0), kHigh, Reddish},
  };
  for (const Case& c : cases) {
    QImage image = Canvas(64, 20);
    {
      QPainter painter(&image);
      PaintDataCell(painter, QRect(0, 0, 64, 20), "x01234", QFont(), TestPalette(), c.selected, c.textColour);
    }
    // The corners and the margin show the background fills the whole cell.
    EXPECT_EQ(image.pixelColor(0, 0), c.background);
    EXPECT_EQ(image.pixelColor(2, 10), c.background);  // the text starts CellMarginX in
    EXPECT_EQ(image.pixelColor(63, 19), c.background);
    EXPECT_GT(Count(image, image.rect(), c.text), 10) << c.selected;
  }
}

namespace {

class GridPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    TGridRows rows;
    rows.Header = QStringList{"Position", "Serial", "Buttons", "Function"};
    // Only row 2's "0" is expected red, so rows 3 and 4 must stay plain although their buttons
    // contain zeros.
    const char* buttons[] = {"1", "0", "00", " 0"};
    for (int i = 0; i < 4; ++i) {
      QStringList cells{QString::number(i + 1), QStringLiteral("x0%1").arg(12345 + i), buttons[i], "Impulse"};
      rows.Cells.push_back(cells);
      rows.Positions.push_back(i + 1);
      // Row kinds are computed from column 2 and stored with the rows for the drawing code.
      rows.Kinds.push_back(RecordRowKind(cells, {2}));
    }
    grid.setPalette(TestPalette());
    grid.SetRows(rows);
    grid.SetColWidth(1, 90);
    // The lambda reads sort at each paint, so the tests change it and repaint instead of
    // installing a new drawer.
    grid.SetDrawCell(ListGridDrawCell(grid, [this] { return sort; }));
    grid.resize(330, 150);
    grid.show();
    // Waits until the window is exposed, so the grab shows painted cells at their final geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }

  // A data row's area in the grabbed picture.
  QRect RowArea(int row) {
    // Rows are 1-based here and 0-based in the model; the cell rectangles are in viewport
    // coordinates, and mapping them to the grid makes them index the grabbed picture.
    const QRect first = grid.View().visualRect(grid.View().model()->index(row - 1, 0));
    const QRect last = grid.View().visualRect(grid.View().model()->index(row - 1, grid.ColCount() - 1));
    return QRect(grid.View().viewport()->mapTo(&grid, first.topLeft()),
                 grid.View().viewport()->mapTo(&grid, last.bottomRight()));
  }

  QImage Grab(const QString& name) {
    const QImage image = grid.grab().toImage();
    // Each picture is also saved for inspection.
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(image.save(test::ArtifactDir() + "/" + name));
    return image;
  }

  TGrid grid;
  // Column 1, Serial, sorted upward.
  TGridSort sort{1, true};
};

}  // namespace

TEST_F(GridPicture, RedZeroRowAndSortTriangleUpAndDown) {
  grid.SetRow(2);  // the red row selected: red text on the highlight
  const QHeaderView* header = grid.View().horizontalHeader();
  // Header section 1 starts at its viewport position, sized 90 by 20 to match the width set on the
  // grid and the height given to GridGlyphRect.
  const QRect cell(header->mapTo(&grid, QPoint(header->sectionViewportPosition(1), 0)), QSize(90, 20));
  const QRect box = GridGlyphRect(0, cell, 20, false);
  for (bool up : {true, false}) {
    sort.Up = up;
    // The rows and the header are painted in separate viewports, so both are updated.
    grid.View().viewport()->update();
    header->viewport()->update();
    const QImage image = Grab(up ? "grid_red_row_sort_up.png" : "grid_red_row_sort_down.png");
    EXPECT_EQ(image.pixelColor(box.x() + 3, box.y() + (up ? 2 : 5)), kText);
    // The apex row is one pixel wide, so the box's left edge there shows the face colour.
    EXPECT_EQ(image.pixelColor(box.x(), box.y() + (up ? 2 : 5)), kFace);
    EXPECT_EQ(Count(image, QRect(box.x(), box.y() + (up ? 5 : 2), 7, 1), Is(kText)), 7);
    // The header's left edge is the white line of the raised frame.
    EXPECT_EQ(Count(image, QRect(cell.x(), cell.y(), 1, 20), Is(Qt::white)), 20);

    EXPECT_EQ(image.pixelColor(RowArea(2).topLeft()), kHigh);
    EXPECT_EQ(image.pixelColor(RowArea(1).topLeft()), kBase);
    EXPECT_GT(Count(image, RowArea(2), Reddish), 20);  // every column of the "0" row
    for (int row : {1, 3, 4}) EXPECT_EQ(Count(image, RowArea(row), Reddish), 0) << row;
  }
  // A refilled row takes its new colour also when only the rows are repainted.
  TGridRows rows = grid.Rows();
  // Kinds are stored with the rows, so the kind is recomputed along with the cell before SetRows.
  rows.Cells[1][2] = "3";
  rows.Kinds[1] = RecordRowKind(rows.Cells[1], {2});
  grid.SetRows(rows);
  grid.View().viewport()->repaint();
  EXPECT_EQ(Count(grid.grab().toImage(), RowArea(2), Reddish), 0);

  // No sort column: no triangle.
  sort.Col = -1;
  header->viewport()->update();
  const QImage image = Grab("grid_no_sort.png");
  // With column -1 no header gets a triangle, so the glyph box holds no text-coloured pixel.
  EXPECT_EQ(Count(image, box, Is(kText)), 0);
}
