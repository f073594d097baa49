#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "platform/forms/Grid.h"

namespace {

TGridRows Rows(int count, int cols = 3) {
  TGridRows rows;
  for (int c = 0; c < cols; ++c) rows.Header << QStringLiteral("H%1").arg(c);
  for (int r = 1; r <= count; ++r) {
    QStringList cells;
    for (int c = 0; c < cols; ++c) cells << QStringLiteral("%1:%2").arg(c).arg(r);
    rows.Cells.push_back(cells);
    rows.Positions.push_back(r);
  }
  return rows;
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.resize(400, 300);
    grid.SetRows(Rows(5));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }

  QWidget* HeaderArea() { return grid.View().horizontalHeader()->viewport(); }
  // The centre of a data cell in viewport coordinates.
  QPoint CellPoint(int col, int row) {
    return grid.View().visualRect(grid.View().model()->index(row - 1, col)).center();
  }
  QPoint HeaderPoint(int col) {
    return {grid.View().horizontalHeader()->sectionViewportPosition(col) + grid.ColWidth(col) / 2, 10};
  }

  TGrid grid;
};

}  // namespace

TEST_F(GridTest, CountsTheHeaderAsRowZero) {
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.Cell(2, 0), "H2");
  EXPECT_EQ(grid.Cell(2, 5), "2:5");
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.Selection().Top, 1);
  EXPECT_EQ(grid.Selection().Bottom, 1);

  grid.SetRow(4);
  EXPECT_EQ(grid.Row(), 4);
  EXPECT_EQ(grid.Selection().Top, 4);
  EXPECT_EQ(grid.Selection().Bottom, 4);
  for (int bad : {0, -1, 6}) {
    grid.SetRow(bad);
    EXPECT_EQ(grid.Row(), 4) << bad;
  }

  TGridRows blank;
  blank.Header = QStringList{"A", "B"};
  blank.Cells.push_back(QStringList{});
  blank.Positions.push_back(0);
  grid.SetRows(blank);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.Rows().Position(0), 0);
}

TEST_F(GridTest, SelectsOneRangeOfWholeRowsAndKeepsItOverARefill) {
  QSignalSpy changed(&grid, &TGrid::SelectionChanged);
  QTest::mouseClick(grid.View().viewport(), Qt::LeftButton, {}, CellPoint(1, 2));
  QTest::mouseClick(grid.View().viewport(), Qt::LeftButton, Qt::ShiftModifier, CellPoint(2, 4));
  EXPECT_EQ(grid.Selection().Top, 2);
  EXPECT_EQ(grid.Selection().Bottom, 4);
  EXPECT_EQ(grid.Row(), 4);
  EXPECT_GT(changed.count(), 0);
  // Whole rows, also the columns not clicked.
  EXPECT_TRUE(grid.View().selectionModel()->isRowSelected(2, QModelIndex()));

  // A right press and a press below the rows leave the selection alone.
  QTest::mouseClick(grid.View().viewport(), Qt::RightButton, {}, CellPoint(0, 1));
  QTest::mouseClick(grid.View().viewport(), Qt::LeftButton, {},
                    QPoint(10, grid.View().viewport()->height() - 2));
  EXPECT_EQ(grid.Selection().Top, 2);
  EXPECT_EQ(grid.Selection().Bottom, 4);

  grid.SetRows(Rows(5));
  EXPECT_EQ(grid.Selection().Top, 2);
  EXPECT_EQ(grid.Selection().Bottom, 4);
  EXPECT_EQ(grid.Row(), 4);
  grid.SetRows(Rows(3));
  EXPECT_EQ(grid.Selection().Top, 2);
  EXPECT_EQ(grid.Selection().Bottom, 3);
  EXPECT_EQ(grid.Row(), 3);

  grid.SetSelection(3, 1);
  EXPECT_EQ(grid.Selection().Top, 1);
  EXPECT_EQ(grid.Selection().Bottom, 3);
  EXPECT_EQ(grid.Row(), 1);

  // One row at a time without range selection.
  grid.SetRangeSelect(false);
  EXPECT_EQ(grid.Selection().Bottom, 1);
  QTest::mouseClick(grid.View().viewport(), Qt::LeftButton, Qt::ShiftModifier, CellPoint(0, 3));
  EXPECT_EQ(grid.Selection().Top, 3);
  EXPECT_EQ(grid.Selection().Bottom, 3);
  grid.SetSelection(1, 2);
  EXPECT_EQ(grid.Selection().Bottom, 1);
}

TEST_F(GridTest, RefillKeepsTheScrollPosition) {
  grid.SetRows(Rows(200));
  grid.SetRow(150);
  const int scrolled = grid.View().verticalScrollBar()->value();
  EXPECT_GT(scrolled, 0);
  grid.SetRows(Rows(200));
  EXPECT_EQ(grid.View().verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(grid.Row(), 150);
  grid.SetRows(Rows(3));
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(grid.View().verticalScrollBar()->value(), 0);
}

TEST_F(GridTest, ReportsPressesWithColumnButtonAndY) {
  QSignalSpy header(&grid, &TGrid::HeaderPressed);
  QSignalSpy cell(&grid, &TGrid::CellPressed);
  struct Case {
    QPoint at;
    Qt::MouseButton button;
    int col;
  } cases[] = {
      {HeaderPoint(1), Qt::LeftButton, 1},
      {HeaderPoint(2), Qt::RightButton, 2},
      {HeaderPoint(0), Qt::MiddleButton, 0},
      {QPoint(3 * 64 + 20, 5), Qt::LeftButton, -1},  // right of the last column
  };
  for (const Case& c : cases) {
    header.clear();
    QTest::mousePress(HeaderArea(), c.button, {}, c.at);
    QTest::mouseRelease(HeaderArea(), c.button, {}, c.at);
    ASSERT_EQ(header.count(), 1);
    EXPECT_EQ(header[0][0].toInt(), c.col);
    EXPECT_EQ(header[0][1].value<Qt::MouseButton>(), c.button);
    EXPECT_EQ(grid.LastMouseY(), c.at.y());
  }
  EXPECT_EQ(cell.count(), 0);

  const QPoint p = CellPoint(2, 3);
  QTest::mouseClick(grid.View().viewport(), Qt::RightButton, {}, p);
  ASSERT_EQ(cell.count(), 1);
  EXPECT_EQ(cell[0][0].toInt(), 2);
  EXPECT_EQ(cell[0][1].toInt(), 3);
  EXPECT_EQ(cell[0][2].value<Qt::MouseButton>(), Qt::RightButton);
  EXPECT_EQ(grid.LastMouseY(), p.y() + grid.RowHeight(0));
  EXPECT_GT(grid.LastMouseY(), grid.RowHeight(0));
}

TEST_F(GridTest, HeaderClickIsNoResize) {
  QSignalSpy clicked(&grid, &TGrid::HeaderClicked);
  QTest::mouseClick(HeaderArea(), Qt::LeftButton, {}, HeaderPoint(1));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].toInt(), 1);

  // A press on the grip between columns 0 and 1, dragged: a resize, no click.
  clicked.clear();
  QSignalSpy pressed(&grid, &TGrid::HeaderPressed);
  const QPoint grip(grid.ColWidth(0) - 1, 10);
  QTest::mousePress(HeaderArea(), Qt::LeftButton, {}, grip);
  QTest::mouseMove(HeaderArea(), grip + QPoint(30, 0));
  QTest::mouseRelease(HeaderArea(), Qt::LeftButton, {}, grip + QPoint(30, 0));
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_EQ(grid.ColWidth(0), 64 + 30);
  // A press on the grip that does not move resizes nothing, yet is no click either.
  QTest::mouseClick(HeaderArea(), Qt::LeftButton, {}, QPoint(grid.ColWidth(0), 10));
  EXPECT_EQ(pressed.count(), 2);
  EXPECT_EQ(clicked.count(), 0);
}

TEST_F(GridTest, DoubleClickCountsOnlyBelowTheHeaderRow) {
  QSignalSpy dbl(&grid, &TGrid::DataDoubleClicked);
  QSignalSpy header(&grid, &TGrid::HeaderPressed);
  auto doubleClick = [](QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
  };
  doubleClick(HeaderArea(), HeaderPoint(1));
  EXPECT_EQ(header.count(), 2);  // both presses, as a sort column flips twice
  doubleClick(HeaderArea(), QPoint(10, grid.RowHeight(0) - 1));
  EXPECT_EQ(dbl.count(), 0);
  // The first pixel line below the header is its lower edge: still the header.
  doubleClick(grid.View().viewport(), QPoint(10, 0));
  EXPECT_EQ(dbl.count(), 0);
  doubleClick(grid.View().viewport(), CellPoint(1, 3));
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_EQ(grid.Row(), 3);
}

TEST_F(GridTest, MovedColumnTakesItsTextsAndWidth) {
  grid.SetColWidth(0, 50);
  grid.SetColWidth(2, 90);
  grid.SetColumnsMovable(true);
  QSignalSpy moved(&grid, &TGrid::ColumnMoved);
  // The header's own move, as a drag ends with it.
  grid.View().horizontalHeader()->moveSection(0, 2);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved[0][0].toInt(), 0);
  EXPECT_EQ(moved[0][1].toInt(), 2);
  EXPECT_EQ(grid.Rows().Header, (QStringList{"H1", "H2", "H0"}));
  EXPECT_EQ(grid.Cell(2, 1), "0:1");
  EXPECT_EQ(grid.ColWidth(1), 90);
  EXPECT_EQ(grid.ColWidth(2), 50);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(grid.View().horizontalHeader()->logicalIndex(c), c);
    EXPECT_EQ(grid.View().horizontalHeader()->sectionSize(c), grid.ColWidth(c));
  }

  // A drag on the header ends the same way.
  moved.clear();
  const QPoint from = HeaderPoint(2);
  const QPoint to(5, 10);
  QTest::mousePress(HeaderArea(), Qt::LeftButton, {}, from);
  QTest::mouseMove(HeaderArea(), from - QPoint(20, 0));
  QTest::mouseMove(HeaderArea(), to);
  QTest::mouseRelease(HeaderArea(), Qt::LeftButton, {}, to);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved[0][0].toInt(), 2);
  EXPECT_EQ(moved[0][1].toInt(), 0);
  EXPECT_EQ(grid.Rows().Header, (QStringList{"H0", "H1", "H2"}));
}

// A column without a width waits for its header, then takes what the column fit measures for it and
// its typical value, never less than its minimum; a width set or dragged stands as it is.
TEST_F(GridTest, FitsAColumnWithoutAWidthOnceItsHeaderIsThere) {
  QStringList measured;
  grid.SetColumnFit([&](const QFont&, const QString& header, const QString& sample) {
    measured << header + u'|' + sample;
    return 10 * static_cast<int>(std::max(header.size(), sample.size()));
  });
  grid.SetRows(TGridRows());
  grid.SetColCount(5);
  grid.SetColWidth(0, kvx::kFitColumnWidth);
  grid.SetColWidth(1, kvx::kFitColumnWidth, 30);
  grid.SetColWidth(2, kvx::kFitColumnWidth);
  grid.SetColWidth(3, kvx::kFitColumnWidth);
  grid.SetColWidth(4, kvx::kFitColumnWidth);
  grid.View().horizontalHeader()->resizeSection(4, 5);  // the user's resize before the header came
  EXPECT_TRUE(measured.isEmpty());

  TGridRows rows = Rows(2, 5);
  rows.Header = QStringList{"Serial number", "B", "Time", "H3", "H4"};
  rows.Samples = QStringList{"DDDDDDD", "", "13.12.2024 17:45:12"};
  grid.SetRows(rows);
  const int expected[] = {130, 30, 190, 64, 5};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(grid.ColWidth(c), expected[c]) << c;
  EXPECT_EQ(measured, (QStringList{"Serial number|DDDDDDD", "B|", "Time|13.12.2024 17:45:12", "H3|"}));

  // Fitted once: a refill or a longer text changes nothing.
  rows.Header[0] = "A much longer serial number";
  grid.SetRows(rows);
  EXPECT_EQ(grid.ColWidth(0), 130);
  // A grid that has its rows fits at once; a set width is no fit.
  grid.SetColWidth(2, kvx::kFitColumnWidth);
  EXPECT_EQ(grid.ColWidth(2), 190);
  grid.SetColWidth(2, 12);
  grid.SetRows(rows);
  EXPECT_EQ(grid.ColWidth(2), 12);
  EXPECT_EQ(grid.View().horizontalHeader()->sectionSize(2), 12);
}

TEST_F(GridTest, KeepsWidthsAndHeights) {
  grid.SetColWidth(1, 100);
  grid.SetColWidth(4, 33);                               // not shown yet
  grid.View().horizontalHeader()->resizeSection(2, 77);  // the user's resize
  EXPECT_EQ(grid.ColWidth(1), 100);
  EXPECT_EQ(grid.ColWidth(2), 77);
  grid.SetRows(Rows(2, 3));
  grid.SetColCount(5);
  const int expected[] = {64, 100, 77, 64, 33};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(grid.ColWidth(c), expected[c]) << c;
    EXPECT_EQ(grid.View().horizontalHeader()->sectionSize(c), expected[c]) << c;
  }

  EXPECT_EQ(grid.RowHeight(0), 20);
  EXPECT_EQ(grid.View().horizontalHeader()->height(), 20);
  EXPECT_EQ(grid.RowHeight(2), 20);
  grid.SetRowHeight(2, 31);
  EXPECT_EQ(grid.RowHeight(2), 31);
  EXPECT_EQ(grid.RowHeight(1), 20);
  grid.SetDefaultRowHeight(24);
  EXPECT_EQ(grid.RowHeight(2), 24);
  EXPECT_EQ(grid.RowHeight(0), 24);
  grid.SetRowHeight(1, 40);
  grid.MoveColumn(0, 1);
  EXPECT_EQ(grid.RowHeight(1), 40);
  grid.SetRows(Rows(2, 3));
  EXPECT_EQ(grid.RowHeight(1), 24);
  QApplication::processEvents();
  EXPECT_EQ(grid.View().horizontalHeader()->height(), 24);
}

// The rows follow the grid's font, whatever sets it and whenever: rows of the default height and the
// header take the new font's, a row with a height of its own keeps it, and the least height set
// stands for a small font.
TEST_F(GridTest, RowsFollowTheFont) {
  grid.SetRowHeight(3, 45);
  QFont large = grid.font();
  large.setPointSizeF(large.pointSizeF() * 3);
  grid.setFont(large);
  const int text = QFontMetrics(large).height();
  ASSERT_GT(text + TGrid::kTextRowRoom, TGrid::kDefaultRowHeight);
  EXPECT_EQ(grid.DefaultRowHeight(), text + TGrid::kTextRowRoom);
  for (int row : {0, 1, 2, 4}) EXPECT_EQ(grid.RowHeight(row), text + TGrid::kTextRowRoom) << row;
  EXPECT_EQ(grid.RowHeight(3), 45);
  QApplication::processEvents();
  EXPECT_EQ(grid.View().horizontalHeader()->height(), text + TGrid::kTextRowRoom);

  QFont small = large;
  small.setPointSizeF(4);
  grid.setFont(small);
  EXPECT_EQ(grid.RowHeight(1), TGrid::kDefaultRowHeight);
  grid.SetDefaultRowHeight(30);
  EXPECT_EQ(grid.RowHeight(0), 30);
  EXPECT_EQ(grid.RowHeight(2), 30);

  // A grid not shown yet takes the font it has when it is.
  TGrid later;
  later.SetRows(Rows(2));
  later.setFont(large);
  EXPECT_EQ(later.RowHeight(1), text + TGrid::kTextRowRoom);
  later.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
  EXPECT_EQ(later.RowHeight(2), text + TGrid::kTextRowRoom);
  EXPECT_EQ(later.View().horizontalHeader()->height(), text + TGrid::kTextRowRoom);
}

TEST_F(GridTest, DrawingHookPaintsHeaderAndDataCellsOrLeavesThem) {
  std::vector<std::pair<int, int>> header, data;
  int selected = 0;
  grid.SetRow(2);
  grid.SetDrawCell([&](QPainter& painter, const QRect& rect, int col, int row, TGridDrawState state) {
    (state.Fixed ? header : data).emplace_back(col, row);
    if (state.Selected) ++selected;
    if (col == 1) return false;  // the grid's own drawing
    painter.fillRect(rect, Qt::red);
    return true;
  });
  const QImage image = grid.grab().toImage();
  EXPECT_EQ(header.size(), 3u);
  for (const auto& [col, row] : header) EXPECT_EQ(row, 0);
  EXPECT_EQ(data.size(), 15u);
  EXPECT_EQ(selected, 3);  // the three cells of row 2
  const QPoint inHeader = grid.View().horizontalHeader()->mapTo(&grid, HeaderPoint(0));
  const QPoint inCell = grid.View().viewport()->mapTo(&grid, CellPoint(2, 3));
  EXPECT_EQ(image.pixelColor(inHeader), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(inCell), QColor(Qt::red));
  EXPECT_NE(image.pixelColor(grid.View().viewport()->mapTo(&grid, CellPoint(1, 3))), QColor(Qt::red));
}

// A grid keeps its texts, widths, heights and selection before it is first
// shown exactly as a shown one does, and shows them when it is.
// Start-up fills grids of pages that it does not show: until its selection
// is set or the rows change under it, such a grid makes no selection model,
// which costs about as much as a view.
TEST(GridBeforeShow, MakesNoSelectionModelUntilOneIsNeeded) {
  TGrid grid;
  QSignalSpy changed(&grid, &TGrid::SelectionChanged);
  grid.SetColCount(4);
  grid.SetColWidth(1, 80);
  TGridRows headerOnly = Rows(0, 4);
  grid.SetRows(headerOnly);
  grid.SetRangeSelect(false);
  EXPECT_TRUE(grid.findChildren<QItemSelectionModel*>().isEmpty());
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.Selection().Top, 1);
  EXPECT_EQ(grid.Selection().Bottom, 1);
  EXPECT_EQ(changed.count(), 0);
  grid.SetRows(Rows(3, 4));
  EXPECT_TRUE(grid.findChildren<QItemSelectionModel*>().isEmpty());
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.Selection().Bottom, 1);
  EXPECT_EQ(changed.count(), 2);
  grid.SetRow(2);
  EXPECT_EQ(grid.findChildren<QItemSelectionModel*>().size(), 1);
  EXPECT_EQ(grid.Row(), 2);
}

// A selection that waits for its model goes along with the rows and columns
// as a made one does: what each step leaves, and reports, is the same.
TEST(GridBeforeShow, AWaitingSelectionFollowsTheRowsAsAMadeOne) {
  const struct {
    const char* name;
    std::function<void(TGrid&)> step;
  } steps[] = {
      {"a row put in above",
       [](TGrid& g) {
         g.InsertRow(1, {"a", "b", "c"}, 0);
       }},
      {"a row put in below",
       [](TGrid& g) {
         g.InsertRow(3, {"a", "b", "c"}, 0);
       }},
      {"the current row taken out", [](TGrid& g) { g.RemoveRow(1); }},
      {"a row below taken out", [](TGrid& g) { g.RemoveRow(2); }},
      {"fewer columns", [](TGrid& g) { g.SetColCount(1); }},
      {"more columns", [](TGrid& g) { g.SetColCount(5); }},
      {"a column moved", [](TGrid& g) { g.MoveColumn(0, 2); }},
      {"rows again", [](TGrid& g) { g.SetRows(Rows(2)); }},
      {"no rows", [](TGrid& g) { g.SetRows(TGridRows{}); }},
      {"a range", [](TGrid& g) { g.SetSelection(2, 4); }},
      {"the model asked for", [](TGrid& g) { g.Model(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    TGrid made;
    TGrid waiting;
    made.View();
    QSignalSpy madeChanged(&made, &TGrid::SelectionChanged);
    QSignalSpy waitingChanged(&waiting, &TGrid::SelectionChanged);
    for (TGrid* g : {&made, &waiting}) g->SetRows(Rows(5));
    ASSERT_TRUE(waiting.findChildren<QItemSelectionModel*>().isEmpty());
    for (TGrid* g : {&made, &waiting}) s.step(*g);
    EXPECT_EQ(waiting.Row(), made.Row());
    EXPECT_EQ(waiting.Selection().Top, made.Selection().Top);
    EXPECT_EQ(waiting.Selection().Bottom, made.Selection().Bottom);
    EXPECT_EQ(waitingChanged.count(), madeChanged.count());
    // Shown, it shows the same rows selected.
    waiting.View();
    std::vector<int> madeRows, waitingRows;
    for (const QModelIndex& i : made.View().selectionModel()->selectedRows()) madeRows.push_back(i.row());
    for (const QModelIndex& i : waiting.View().selectionModel()->selectedRows())
      waitingRows.push_back(i.row());
    EXPECT_EQ(waitingRows, madeRows);
    EXPECT_EQ(waiting.View().currentIndex(),
              made.View().currentIndex().model() == nullptr
                  ? QModelIndex()
                  : waiting.View().model()->index(made.View().currentIndex().row(),
                                                  made.View().currentIndex().column()));
  }
}

TEST(GridBeforeShow, KeepsEverythingAShownGridKeeps) {
  TGrid shown;
  TGrid later;
  for (TGrid* g : {&shown, &later}) g->resize(400, 300);
  shown.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
  QSignalSpy shownChanged(&shown, &TGrid::SelectionChanged);
  QSignalSpy laterChanged(&later, &TGrid::SelectionChanged);
  const std::function<void(TGrid&)> steps[] = {
      [](TGrid& g) { g.SetColWidth(1, 100); },     [](TGrid& g) { g.SetColWidth(4, 33); },  // not shown yet
      [](TGrid& g) { g.SetRows(Rows(5)); },        [](TGrid& g) { g.SetRow(4); },
      [](TGrid& g) { g.SetRows(Rows(3)); },        [](TGrid& g) { g.SetSelection(3, 2); },
      [](TGrid& g) { g.SetColCount(5); },          [](TGrid& g) { g.SetColWidth(0, 0); },
      [](TGrid& g) { g.MoveColumn(0, 2); },        [](TGrid& g) { g.SetDefaultRowHeight(24); },
      [](TGrid& g) { g.SetRowHeight(0, 30); },     [](TGrid& g) { g.SetRangeSelect(false); },
      [](TGrid& g) { g.SetColumnsMovable(true); }, [](TGrid& g) { g.SetRows(TGridRows{}); },
      [](TGrid& g) { g.SetRows(Rows(40)); },       [](TGrid& g) { g.SetRow(35); },
  };
  for (size_t s = 0; s < std::size(steps); ++s) {
    steps[s](shown);
    steps[s](later);
    EXPECT_EQ(later.Row(), shown.Row()) << s;
    EXPECT_EQ(later.Selection().Top, shown.Selection().Top) << s;
    EXPECT_EQ(later.Selection().Bottom, shown.Selection().Bottom) << s;
    EXPECT_EQ(later.Rows().Header, shown.Rows().Header) << s;
    for (int c = 0; c < 6; ++c) EXPECT_EQ(later.ColWidth(c), shown.ColWidth(c)) << s << " col " << c;
    for (int r = 0; r < shown.RowCount(); ++r)
      EXPECT_EQ(later.RowHeight(r), shown.RowHeight(r)) << s << " row " << r;
    EXPECT_EQ(laterChanged.count(), shownChanged.count()) << s;
  }
  EXPECT_FALSE(later.ViewMade()) << "the view waits for the first show";

  later.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
  QHeaderView* header = later.View().horizontalHeader();
  EXPECT_TRUE(header->isVisible());
  EXPECT_TRUE(header->sectionsMovable());
  EXPECT_EQ(header->height(), 30);
  ASSERT_EQ(header->count(), shown.ColCount());
  for (int c = 0; c < shown.ColCount(); ++c) EXPECT_EQ(header->sectionSize(c), shown.ColWidth(c)) << c;
  const auto rows = [](TGrid& g) {
    std::vector<int> selected;
    for (const QModelIndex& i : g.View().selectionModel()->selectedRows()) selected.push_back(i.row());
    return selected;
  };
  EXPECT_EQ(rows(later), rows(shown));
  EXPECT_EQ(rows(later), std::vector<int>{34});
  EXPECT_EQ(later.View().currentIndex().row(), 34);
  EXPECT_EQ(later.View().verticalScrollBar()->value(), shown.View().verticalScrollBar()->value());
  EXPECT_EQ(laterChanged.count(), shownChanged.count());
  // Its own row heights make the view at once.
  TGrid hidden;
  hidden.SetRows(Rows(3));
  hidden.SetRowHeight(2, 41);
  EXPECT_EQ(hidden.RowHeight(2), 41);
  EXPECT_EQ(hidden.RowHeight(1), TGrid::kDefaultRowHeight);
}

// Until its view is made a grid asks a layout for what the view asks: a page
// not shown yet weighs in the window's least size as it did with the view.
TEST(GridBeforeShow, AsksALayoutForWhatItsViewAsks) {
  const struct {
    const char* name;
    std::function<void()> setUp;
  } looks[] = {
      {"default", [] {}},
      {"large application font",
       [] {
         QFont large = QApplication::font();
         large.setPointSizeF(large.pointSizeF() * 2.5);
         QApplication::setFont(large);
       }},
      {"style sheet", [] { qApp->setStyleSheet(QStringLiteral("* { font-size: 30pt; }")); }},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    const QFont font = QApplication::font();
    look.setUp();
    TGrid later;
    TGrid made;
    made.View();
    for (TGrid* grid : {&later, &made}) grid->ensurePolished();
    EXPECT_FALSE(later.ViewMade());
    EXPECT_EQ(later.minimumSizeHint(), made.minimumSizeHint());
    EXPECT_EQ(later.sizeHint(), made.sizeHint());
    EXPECT_EQ(later.sizePolicy(), made.sizePolicy());
    EXPECT_EQ(later.FrameWidth(), made.FrameWidth());
    qApp->setStyleSheet(QString());
    QApplication::setFont(font);
  }
}

// The Tab key reaches a grid's view in the grid's place among its neighbours,
// however late the view is made.
TEST(GridBeforeShow, TheTabKeyReachesTheViewInTheGridsPlace) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* before = new QLineEdit(&form);
  auto* grid = new TGrid(&form);
  auto* after = new QLineEdit(&form);
  for (QWidget* w : std::initializer_list<QWidget*>{before, grid, after}) layout->addWidget(w);
  grid->SetRows(Rows(3));
  grid->hide();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Made while the form is up, after its other controls.
  grid->show();
  ASSERT_TRUE(grid->ViewMade());
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &grid->View());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  QTest::keyClick(after, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &grid->View());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), before);
}

// A column that fits its texts before the view is made is measured later, in
// the font the grid had when its header came, as it would have been at once.
TEST(GridBeforeShow, AFitWaitingForItsMeasureUsesTheFontOfItsHeader) {
  TGrid later;
  TGrid made;
  made.View();
  std::vector<QFont> measuredIn;
  for (TGrid* grid : {&later, &made}) {
    grid->SetColumnFit([&measuredIn](const QFont& font, const QString& header, const QString&) {
      measuredIn.push_back(font);
      return QFontMetrics(font).horizontalAdvance(header);
    });
    grid->SetColCount(2);
    grid->SetColWidth(0, kvx::kFitColumnWidth, 10);
    grid->SetRows(Rows(2, 2));
  }
  const QFont before = later.font();
  QFont large = before;
  large.setPointSizeF(before.pointSizeF() * 3);
  for (TGrid* grid : {&later, &made}) grid->setFont(large);
  EXPECT_EQ(later.ColWidth(0), made.ColWidth(0));
  EXPECT_EQ(later.ColWidth(0), std::max(10, QFontMetrics(before).horizontalAdvance(QStringLiteral("H0"))));
  ASSERT_EQ(measuredIn.size(), 2u);
  EXPECT_EQ(measuredIn[0], measuredIn[1]);
  // Measured once: the view made later shows that width.
  later.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
  EXPECT_EQ(later.View().horizontalHeader()->sectionSize(0), made.ColWidth(0));
  EXPECT_EQ(measuredIn.size(), 2u);
}
