#include "app/FileView.h"

#include <algorithm>

#include "app/ColumnSamples.h"
#include "app/GridGeometry.h"
#include "app/MemoryView.h"
#include "platform/CodePage.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "receiver/DataText.h"
#include "receiver/RxFunkce.h"

namespace kind = kvx::ColumnKind;

namespace {

// The output number of an output function or time kind, 0 for other kinds.
int OutputOf(int k, int base) { return k > base && k <= base + kind::kMaxOutputs ? k - base : 0; }

int HexKey(const QString& hex) { return kvx::HexToInt(hex).value_or(0); }

template <class Key>
std::vector<int> StableOrder(std::vector<std::pair<Key, int>>& keyed, bool up) {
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
  return std::min<int>(device.Positions, static_cast<int>(records.size()) - 1);
}

}  // namespace

QStringList FileViewHeader(const TColumnMap& columnMap, const TUserColumnNames& userColumnNames,
                           const PopisType& languageTable) {
  namespace txt = kvx::txt;
  QStringList header;
  for (int g = 0; g < columnMap.Count(); ++g) {
    const int k = columnMap.Kind(g);
    QString text;
    switch (k) {
      case kind::kPosition: text = languageTable[txt::kColPosition]; break;
      case kind::kSerial: text = languageTable[txt::kColSerial]; break;
      case kind::kTxType: text = languageTable[txt::kEditTxTypeLabel]; break;
      case kind::kButtons: text = languageTable[txt::kColButtons]; break;
      case kind::kFunction: text = languageTable[txt::kColFunction]; break;
      case kind::kChannels: text = languageTable[txt::kColChannels]; break;
      case kind::kTime: text = languageTable[txt::kColTime]; break;
      case kind::kData: text = QString::fromUtf16(kDataColumnHeader); break;
      default:
        if (k >= kind::kUserNumber && k <= kind::kUser4)
          text = userColumnNames[k - kind::kUserNumber];
        else if (const int n = OutputOf(k, kind::kOutputFunction))
          text = languageTable[txt::kColOutputFunction] + QString::number(n);
        else if (const int n = OutputOf(k, kind::kOutputTime))
          text = languageTable[txt::kColOutputTime] + QString::number(n);
    }
    header << text;
  }
  return header;
}

QString FileViewCellText(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int k) {
  switch (k) {
    case kind::kPosition: return QString::number(record.Position);
    case kind::kSerial: return record.SerialPrefix + record.Serial;
    case kind::kTxType: return record.TxType;
    case kind::kButtons: return record.Buttons;
    case kind::kFunction: return rxFunctions.GetFunctionText(record.Function);
    case kind::kChannels: return rxFunctions.RelaysToText(record.Channels);
    case kind::kTime:
      return TimeCellText(rxFunctions, rxFunctions.GetFunctionText(record.Function),
                          rxFunctions.GetTimeText(record.Time));
    case kind::kUserNumber: return QString::number(record.UserID);
    case kind::kData: return record.Data.size() >= 99 ? FormatDataText(record, device.Model) : QString();
    default: break;
  }
  if (k >= kind::kUser1 && k <= kind::kUser4) return record.User[k - kind::kUser1];
  if (const int n = OutputOf(k, kind::kOutputFunction); n && n <= device.Outputs)
    return rxFunctions.GetRelayFunctionText(n, record.Function);
  if (const int n = OutputOf(k, kind::kOutputTime); n && n <= device.Outputs)
    return TimeCellText(rxFunctions, rxFunctions.GetRelayFunctionText(n, record.Function),
                        rxFunctions.GetRelayTimeText(n, record.Time));
  return QString();
}

bool SortsByNumber(int k) {
  return k == kind::kPosition || k == kind::kSerial || k == kind::kTime || k == kind::kUserNumber;
}

TFileSortKey FileViewSortKey(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int k) {
  switch (k) {
    case kind::kPosition: return {record.Position, {}};
    case kind::kSerial: return {HexKey(record.Serial), {}};
    case kind::kTime: return {HexKey(record.Time), {}};
    case kind::kUserNumber: return {record.UserID, {}};
    case kind::kData: return {};
    default: break;
  }
  QString text;
  if (const int n = OutputOf(k, kind::kOutputTime)) {
    // The output times sort by the function named "Timer", whatever the table's timed function is.
    if (n <= device.Outputs)
      text = rxFunctions.GetRelayFunctionText(n, record.Function) == QLatin1String("Timer")
                 ? rxFunctions.GetRelayTimeText(n, record.Time)
                 : QStringLiteral("-");
  } else {
    text = FileViewCellText(device, rxFunctions, record, k);
  }
  return {0, kvx::CodePage::FromUnicode(text)};
}

std::vector<int> FileViewOrder(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                               const TColumnMap& columnMap, int sortColumn, bool sortUp) {
  const int k = columnMap.Kind(sortColumn);
  const int last = LastPosition(device, records);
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
  if (rows.Cells.empty()) {
    rows.Cells.emplace_back(TColumnMap::kPositions, QString());
    rows.Positions.push_back(0);
    rows.Kinds.push_back(0);
  }
  return rows;
}

int ReselectRow(int oldRow, int oldPosition, const TGridRows& rows) {
  const int count = std::max<int>(static_cast<int>(rows.Positions.size()), 1);
  if (oldPosition > 0) {
    const auto it = std::find(rows.Positions.begin(), rows.Positions.end(), oldPosition);
    if (it != rows.Positions.end()) return static_cast<int>(it - rows.Positions.begin()) + 1;
  }
  if (oldRow > 1) return std::min(oldRow - 1, count);
  return 1;
}
