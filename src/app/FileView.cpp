/*
 * Builds the File view's grid from the stored records: the header and samples of the shown
 * columns, then one row holding every map position's cell for each non-empty record, in sort
 * order. Each column kind resolves through its ColumnKinds row, which supplies the caption, the
 * cell text and the sort key. FileViewOrder gives the record order that FileViewRows walks, and
 * ReselectRow maps the old selection onto the rebuilt rows.
 */
#include "app/FileView.h"

#include <algorithm>

#include "app/ColumnSamples.h"
#include "app/GridGeometry.h"
#include "platform/CodePage.h"

namespace {

template <class Key>
std::vector<int> StableOrder(std::vector<std::pair<Key, int>>& keyed, bool up) {
  // Descending compares b < a instead of reversing, so equal keys stay in position order in both
  // directions.
  if (up)
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  else
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return b.first < a.first; });
  std::vector<int> order;
  order.reserve(keyed.size());
  for (const auto& k : keyed) order.push_back(k.second);
  return order;
}

int LastPosition(const TDevice& device, const TRecords& records) {
  // Records are indexed by position and index 0 is skipped. For example, 100 positions with 51
  // records give 50, and no records give -1, so no loop runs.
  return std::min<int>(device.Positions, static_cast<int>(records.size()) - 1);
}

// The number n of `kind` within its row's range, from 1.
int NumberIn(const TColumnKindRow& row, int kind) { return kind - row.First + 1; }

}  // namespace

QStringList FileViewHeader(const TColumnMap& columnMap, const TUserColumnNames& userColumnNames,
                           const PopisType& languageTable) {
  QStringList header;
  for (int g = 0; g < columnMap.Count(); ++g) {
    const int k = columnMap.Kind(g);
    const TColumnKindRow* row = FindColumnKind(k);
    // A kind without a ColumnKinds row still takes a header place, with an empty caption.
    header << (row ? row->Caption(NumberIn(*row, k), userColumnNames, languageTable) : QString());
  }
  return header;
}

QString FileViewCellText(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int k) {
  const TColumnKindRow* row = FindColumnKind(k);
  return row ? row->Cell(device, rxFunctions, record, NumberIn(*row, k)) : QString();
}

bool SortsByNumber(int k) {
  const TColumnKindRow* row = FindColumnKind(k);
  return row && row->SortNumber;
}

TFileSortKey FileViewSortKey(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int k) {
  const TColumnKindRow* row = FindColumnKind(k);
  if (!row) return {};
  if (row->SortNumber) return {row->SortNumber(record), {}};
  const int n = NumberIn(*row, k);
  const QString text = row->SortText ? row->SortText(device, rxFunctions, record, n)
                                     : row->Cell(device, rxFunctions, record, n);
  // Text keys compare as code-page bytes rather than as Unicode, so the order follows the
  // converted byte values.
  return {0, kvx::CodePage::FromUnicode(text)};
}

std::vector<int> FileViewOrder(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                               const TColumnMap& columnMap, int sortColumn, bool sortUp) {
  const int k = columnMap.Kind(sortColumn);
  const int last = LastPosition(device, records);
  // A kind without a row is not a number kind and gives every record an empty text key, so the
  // stable sort keeps position order.
  if (SortsByNumber(k)) {
    std::vector<std::pair<int, int>> keyed;
    for (int p = 1; p <= last; ++p)
      if (!records[p].Empty)
        keyed.emplace_back(FileViewSortKey(device, rxFunctions, records[p], k).Number, p);
    return StableOrder(keyed, sortUp);
  }
  std::vector<std::pair<QByteArray, int>> keyed;
  for (int p = 1; p <= last; ++p)
    if (!records[p].Empty) keyed.emplace_back(FileViewSortKey(device, rxFunctions, records[p], k).Text, p);
  return StableOrder(keyed, sortUp);
}

TGridRows FileViewRows(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                       const TColumnMap& columnMap, int sortColumn, bool sortUp,
                       const TUserColumnNames& userColumnNames, const PopisType& languageTable) {
  TGridRows rows;
  rows.Header = FileViewHeader(columnMap, userColumnNames, languageTable);
  for (int g = 0; g < rows.Header.size(); ++g)
    rows.Samples << RecordColumnSample(device, rxFunctions, columnMap.Kind(g));
  std::vector<int> buttonColumns;
  // Button columns are looked for over all 60 positions, hidden ones included, just as the cells
  // are.
  for (int g = 0; g < TColumnMap::kPositions; ++g)
    if (columnMap.Kind(g) == kvx::ColumnKind::kButtons) buttonColumns.push_back(g);
  for (int p : FileViewOrder(device, rxFunctions, records, columnMap, sortColumn, sortUp)) {
    QStringList cells;
    cells.reserve(TColumnMap::kPositions);
    for (int g = 0; g < TColumnMap::kPositions; ++g)
      cells << FileViewCellText(device, rxFunctions, records[p], columnMap.Kind(g));
    rows.Kinds.push_back(kvx::RecordRowKind(cells, buttonColumns));
    rows.Cells.push_back(std::move(cells));
    rows.Positions.push_back(p);
  }
  // Without any stored record the grid still gets one blank row, with position 0 and row kind 0.
  if (rows.Cells.empty()) {
    rows.Cells.emplace_back(TColumnMap::kPositions, QString());
    rows.Positions.push_back(0);
    rows.Kinds.push_back(0);
  }
  return rows;
}

int ReselectRow(int oldRow, int oldPosition, const TGridRows& rows) {
  // At least 1, so the fallback never selects row 0.
  const int count = std::max<int>(static_cast<int>(rows.Positions.size()), 1);
  if (oldPosition > 0) {
    const auto it = std::find(rows.Positions.begin(), rows.Positions.end(), oldPosition);
    // Grid rows count from 1, so a match at index 2 is row 3.
    if (it != rows.Positions.end()) return static_cast<int>(it - rows.Positions.begin()) + 1;
  }
  // For example, oldRow 5 gives row 4 when there are 10 rows and row 3 when there are 3 rows;
  // oldRow 0 or 1 gives row 1.
  if (oldRow > 1) return std::min(oldRow - 1, count);
  return 1;
}
