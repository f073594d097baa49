#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "platform/GridModel.h"

namespace {

TGridRows Rows(int count, int cols = 3) {
  TGridRows rows;
  for (int c = 0; c < cols; ++c) rows.Header << QStringLiteral("H%1").arg(c);
  for (int r = 1; r <= count; ++r) {
    QStringList cells;
    for (int c = 0; c < cols; ++c) cells << QStringLiteral("%1:%2").arg(c).arg(r);
    rows.Cells.push_back(cells);
    rows.Positions.push_back(r * 10);
  }
  return rows;
}

}  // namespace

TEST(GridModel, CountsRowsFromTheHeaderAndKeepsHiddenColumns) {
  TGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TGridRows rows = Rows(3, 5);
  rows.Kinds = {0, 1};  // the last row has no kind: 0
  model.SetRows(rows);
  model.SetColCount(3);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.Cell(1, 0), "H1");
  EXPECT_EQ(model.Cell(1, 2), "1:2");
  EXPECT_EQ(model.Cell(4, 3), "4:3");  // hidden, yet held
  EXPECT_EQ(model.Cell(0, 4), "");
  EXPECT_EQ(model.Cell(-1, 1), "");
  EXPECT_EQ(model.index(1, 2).data().toString(), "2:2");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "H2");
  EXPECT_FALSE(model.headerData(4, Qt::Horizontal).isValid());
  EXPECT_EQ(model.index(2, 0).data(TGridModel::PositionRole).toInt(), 30);
  EXPECT_EQ(model.index(1, 0).data(TGridModel::KindRole).toInt(), 1);
  EXPECT_EQ(model.index(2, 0).data(TGridModel::KindRole).toInt(), 0);
  model.SetColCount(5);
  EXPECT_EQ(model.index(0, 4).data().toString(), "4:1");
}

TEST(GridModel, BlankRowHasPositionZero) {
  TGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TGridRows rows;
  rows.Header = QStringList{"A", "B"};
  rows.Cells.push_back(QStringList{});
  rows.Positions.push_back(0);
  model.SetRows(rows);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 1).data().toString(), "");
  EXPECT_EQ(model.index(0, 0).data(TGridModel::PositionRole).toInt(), 0);
}

TEST(GridModel, MoveColumnMovesHeaderAndCellsOfShortRowsToo) {
  TGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TGridRows rows = Rows(2, 4);
  rows.Cells[1] = QStringList{"a"};  // a short row grows blanks as it moves
  model.SetRows(rows);
  QSignalSpy changed(&model, &TGridModel::dataChanged);
  QSignalSpy reset(&model, &TGridModel::modelReset);
  model.MoveColumn(0, 2);
  EXPECT_EQ(model.Rows().Header, (QStringList{"H1", "H2", "H0", "H3"}));
  EXPECT_EQ(model.Rows().Cells[0], (QStringList{"1:1", "2:1", "0:1", "3:1"}));
  EXPECT_EQ(model.Cell(2, 2), "a");
  EXPECT_EQ(model.Cell(0, 2), "");
  model.MoveColumn(3, 1);
  EXPECT_EQ(model.Rows().Header, (QStringList{"H1", "H3", "H2", "H0"}));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(model.Rows().Positions, (std::vector<int>{10, 20}));
}
