#pragma once

#include <QAbstractTableModel>

#include "platform/GridRows.h"

// One text model for every list grid. Model row i is grid row i + 1; the
// header row is the horizontal header data. The column count is the number of
// columns shown, which may be fewer than the texts held.
class TGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Role { PositionRole = Qt::UserRole, KindRole };

  explicit TGridModel(QObject* parent = nullptr);

  // Replaces every row; the column count becomes the header's length.
  void SetRows(TGridRows rows);
  const TGridRows& Rows() const { return rows_; }
  // One data row put in at `i` (from 0) or taken out; the other rows keep
  // their texts, and the views keep their selection on them.
  void InsertRow(int i, QStringList cells, int kind);
  void RemoveRow(int i);

  void SetColCount(int count);
  // The text of (column, row) in grid numbering, row 0 the header; empty outside.
  QString Cell(int col, int row) const;
  // Moves the texts of one column, header and data alike, shown or not.
  void MoveColumn(int from, int to);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  TGridRows rows_;
  int cols_ = 0;
};
