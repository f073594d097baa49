#include "app/Find.h"

#include <algorithm>

#include "app/MemoryView.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"

namespace txt = kvx::txt;

namespace {

// The kinds of the File view's items 1 to 7.
constexpr std::array<int, 7> kFileItemKinds{kvx::ColumnKind::kPosition,   kvx::ColumnKind::kSerial,
                                            kvx::ColumnKind::kUserNumber, kvx::ColumnKind::kUser1,
                                            kvx::ColumnKind::kUser1 + 1,  kvx::ColumnKind::kUser1 + 2,
                                            kvx::ColumnKind::kUser4};

bool Matches(const QStringList& cells, int column, const QString& text) {
  return column >= 0 && column < cells.size() && cells[column].contains(text, Qt::CaseSensitive);
}

}  // namespace

QStringList FindItems(kvx::MainPage page, const TUserColumnNames& userColumnNames,
                      const PopisType& languageTable) {
  QStringList items;
  switch (page) {
    case kvx::kMemoryPage:
    case kvx::kUserPage:
      items << languageTable[txt::kFindAllColumns] << languageTable[txt::kColPosition]
            << languageTable[txt::kColSerial];
      break;
    case kvx::kHistoryPage:
      items << languageTable[txt::kFindAllColumns] << languageTable[txt::kColReceptionTime]
            << languageTable[txt::kColSerial];
      break;
    case kvx::kBatteryPage:
      items << languageTable[txt::kFindAllColumns] << languageTable[txt::kColLastReception]
            << languageTable[txt::kColSerial];
      break;
    case kvx::kMonitorPage: return items;
  }
  if (page != kvx::kMemoryPage)
    for (const QString& name : userColumnNames) items << name;
  return items;
}

std::optional<int> FindItemColumn(kvx::MainPage page, int item, const TColumnMap& columnMap,
                                  const std::array<bool, 5>& userVisible) {
  if (item < 1) return std::nullopt;
  // The History and Battery grids show only the visible user columns, packed after their fixed ones.
  const auto listColumn = [&](int timeColumn, int serialColumn, int firstUserColumn) -> std::optional<int> {
    if (item == kFindPositionItem) return timeColumn;
    if (item == kFindSerialItem) return serialColumn;
    const int user = item - kFindFirstUserItem;
    if (user >= static_cast<int>(userVisible.size()) || !userVisible[user]) return std::nullopt;
    int column = firstUserColumn;
    for (int u = 0; u < user; ++u) column += userVisible[u] ? 1 : 0;
    return column;
  };
  switch (page) {
    case kvx::kMemoryPage:
      if (item == kFindPositionItem) return kMemoryPositionColumn;
      if (item == kFindSerialItem) return kMemorySerialColumn;
      return std::nullopt;
    case kvx::kUserPage: {
      if (item > static_cast<int>(kFileItemKinds.size())) return std::nullopt;
      const int g = columnMap.LastPosition(kFileItemKinds[item - 1]);
      if (g < 0) return std::nullopt;
      return g;
    }
    case kvx::kHistoryPage:
      return listColumn(THistory::kTimeColumn, THistory::kSerialColumn, THistory::kFixedColumns);
    case kvx::kBatteryPage: return listColumn(TBatt::kTimeColumn, TBatt::kSerialColumn, TBatt::kFixedColumns);
    case kvx::kMonitorPage: return std::nullopt;
  }
  return std::nullopt;
}

bool TFindState::Accept(const QString& text, int column) {
  if (text.isEmpty()) return false;
  FindText = text;
  Texts << text;
  FindColumn = column;
  return true;
}

void TFindState::ResetPosition(kvx::MainPage page) {
  if (page != kvx::kMonitorPage) Positions[page] = TFindPosition();
}

std::optional<int> TFindState::FindNext(kvx::MainPage page, const TGridRows& rows,
                                        const TColumnMap& columnMap, const std::array<bool, 5>& userVisible,
                                        const PopisType& languageTable) {
  if (page == kvx::kMonitorPage || FindText.isEmpty()) return std::nullopt;
  TFindPosition& position = Positions[page];
  const int rowCount = static_cast<int>(rows.Cells.size());
  const int column = FindColumn == kFindAllItem
                         ? -1
                         : FindItemColumn(page, FindColumn, columnMap, userVisible).value_or(position.Column);
  for (int row = std::max(position.StartRow, 1); row <= rowCount; ++row) {
    const QStringList& cells = rows.Cells[row - 1];
    if (column >= 0) {
      if (!Matches(cells, column, FindText)) continue;
    } else {
      int c = 0;
      while (c < rows.Header.size() && !Matches(cells, c, FindText)) ++c;
      if (c == rows.Header.size()) continue;
      position.Column = c;
    }
    position.StartRow = row + 1;
    return row;
  }
  ResetPositions();
  kvx::ShowMessage(QStringLiteral("Korvenix"), languageTable[txt::kFindNotFound]);
  return std::nullopt;
}
