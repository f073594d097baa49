#include "platform/GridModel.h"

#include <algorithm>

namespace {

void MoveText(QStringList& list, int from, int to) {
  const int need = std::max(from, to) + 1;
  while (list.size() < need) list.append(QString());
  list.move(from, to);
}

}  // namespace

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TGridModel::SetRows(TGridRows rows) {
  beginResetModel();
  rows_ = std::move(rows);
  cols_ = static_cast<int>(rows_.Header.size());
  endResetModel();
}

void TGridModel::InsertRow(int i, QStringList cells, int kind) {
  i = std::clamp(i, 0, rowCount());
  const auto at = static_cast<std::ptrdiff_t>(i);
  beginInsertRows(QModelIndex(), i, i);
  rows_.Cells.insert(rows_.Cells.begin() + at, std::move(cells));
  if (static_cast<std::size_t>(i) <= rows_.Positions.size())
    rows_.Positions.insert(rows_.Positions.begin() + at, 0);
  if (static_cast<std::size_t>(i) <= rows_.Kinds.size()) rows_.Kinds.insert(rows_.Kinds.begin() + at, 0);
  if (kind != 0) {
    rows_.Kinds.resize(std::max(rows_.Kinds.size(), static_cast<std::size_t>(i) + 1), 0);
    rows_.Kinds[static_cast<std::size_t>(i)] = kind;
  }
  endInsertRows();
}

void TGridModel::RemoveRow(int i) {
  if (i < 0 || i >= rowCount()) return;
  const auto at = static_cast<std::ptrdiff_t>(i);
  beginRemoveRows(QModelIndex(), i, i);
  rows_.Cells.erase(rows_.Cells.begin() + at);
  if (static_cast<std::size_t>(i) < rows_.Positions.size())
    rows_.Positions.erase(rows_.Positions.begin() + at);
  if (static_cast<std::size_t>(i) < rows_.Kinds.size()) rows_.Kinds.erase(rows_.Kinds.begin() + at);
  endRemoveRows();
}

void TGridModel::SetColCount(int count) {
  count = std::max(count, 0);
  if (count > cols_) {
    beginInsertColumns(QModelIndex(), cols_, count - 1);
    cols_ = count;
    endInsertColumns();
  } else if (count < cols_) {
    beginRemoveColumns(QModelIndex(), count, cols_ - 1);
    cols_ = count;
    endRemoveColumns();
  }
}

QString TGridModel::Cell(int col, int row) const {
  if (col < 0 || row < 0) return QString();
  if (row == 0) return rows_.Header.value(col);
  const auto i = static_cast<size_t>(row - 1);
  return i < rows_.Cells.size() ? rows_.Cells[i].value(col) : QString();
}

void TGridModel::MoveColumn(int from, int to) {
  if (from == to || from < 0 || to < 0) return;
  MoveText(rows_.Header, from, to);
  for (auto& row : rows_.Cells) MoveText(row, from, to);
  const int first = std::min(from, to);
  const int last = std::min(std::max(from, to), cols_ - 1);
  if (first > last) return;
  emit headerDataChanged(Qt::Horizontal, first, last);
  if (!rows_.Cells.empty()) emit dataChanged(index(0, first), index(rowCount() - 1, last));
}

int TGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.Cells.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return QVariant();
  switch (role) {
    case Qt::DisplayRole: return Cell(index.column(), index.row() + 1);
    case PositionRole: return rows_.Position(index.row());
    case KindRole: return rows_.Kind(index.row());
    default: return QVariant();
  }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= cols_) {
    return QVariant();
  }
  return rows_.Header.value(section);
}
