/*
 * Turns the find dialog's column choices into grid columns on each page and runs the search.
 * FindItems lists the choices, and FindItemColumn maps a chosen item to a column of the page's
 * grid. TFindState keeps the text, the choice and one start position per searchable page. FindNext
 * scans that page's rows from its position and moves the position past each hit.
 */
#include "app/Find.h"

#include <algorithm>

#include "app/MemoryView.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"

namespace txt = kvx::txt;

namespace {

// The kind of the File view's item `item` (1 and on): the findable kinds in kind order; -1 beyond them.
int FileItemKind(int item) {
  // For example, with findable rows of 3 and 5 kinds, items 1 to 3 give the first row's kinds and
  // item 4 gives the second row's First.
  for (const TColumnKindRow& row : ColumnKindRows()) {
    if (!row.Findable) continue;
    if (item <= row.Last - row.First + 1) return row.First + item - 1;
    item -= row.Last - row.First + 1;
  }
  return -1;
}

bool Matches(const QStringList& cells, int column, const QString& text) {
  // A column beyond a row's cells never matches instead of being read.
  return column >= 0 && column < cells.size() && cells[column].contains(text, Qt::CaseSensitive);
}

}  // namespace

QStringList FindItems(kvx::MainPage page, const TUserColumnNames& userColumnNames,
                      const PopisType& languageTable) {
  QStringList items;
  switch (page) {
    case kvx::kMemoryPage:
      return {languageTable[txt::kFindAllColumns], languageTable[txt::kColPosition],
              languageTable[txt::kColSerial]};
    case kvx::kUserPage:
      // The findable kinds' headers, in the order FileItemKind counts them.
      items << languageTable[txt::kFindAllColumns];
      // This is the same walk as FileItemKind, so item n here names the kind that FileItemKind(n)
      // returns.
      for (const TColumnKindRow& row : ColumnKindRows())
        if (row.Findable)
          for (int n = 1; n <= row.Last - row.First + 1; ++n)
            items << row.Caption(n, userColumnNames, languageTable);
      return items;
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
  // History and Battery list every user column name, visible or not; FindItemColumn refuses the
  // hidden ones.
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
    // Hidden user columns take no grid column. For example, visibility true, false, true makes
    // item 5 (user 2) the column just after firstUserColumn.
    for (int u = 0; u < user; ++u) column += userVisible[u] ? 1 : 0;
    return column;
  };
  switch (page) {
    case kvx::kMemoryPage:
      // The Memory page has no user columns, so only the position and serial items map to a
      // column.
      if (item == kFindPositionItem) return kMemoryPositionColumn;
      if (item == kFindSerialItem) return kMemorySerialColumn;
      return std::nullopt;
    case kvx::kUserPage: {
      const int kind = FileItemKind(item);
      // The result is -1 when the item is beyond the findable kinds or the map lacks its kind.
      const int g = kind < 0 ? -1 : columnMap.LastPosition(kind);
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
  // Positions has no slot for the Monitoring page, which Find never searches.
  if (page != kvx::kMonitorPage) Positions[page] = TFindPosition();
}

std::optional<int> TFindState::FindNext(kvx::MainPage page, const TGridRows& rows,
                                        const TColumnMap& columnMap, const std::array<bool, 5>& userVisible,
                                        const PopisType& languageTable) {
  if (page == kvx::kMonitorPage || FindText.isEmpty()) return std::nullopt;
  TFindPosition& position = Positions[page];
  const int rowCount = static_cast<int>(rows.Cells.size());
  // -1 means every shown column is searched. A choice that the page has no column for falls back
  // to the column of the page's last hit.
  const int column = FindColumn == kFindAllItem
                         ? -1
                         : FindItemColumn(page, FindColumn, columnMap, userVisible).value_or(position.Column);
  // Rows count from 1, while Cells counts from 0.
  for (int row = std::max(position.StartRow, 1); row <= rowCount; ++row) {
    const QStringList& cells = rows.Cells[row - 1];
    if (column >= 0) {
      if (!Matches(cells, column, FindText)) continue;
    } else {
      // Only the first Header.size() columns are searched, so the hidden File view cells are
      // skipped in this mode.
      int c = 0;
      while (c < rows.Header.size() && !Matches(cells, c, FindText)) ++c;
      if (c == rows.Header.size()) continue;
      // The hit column is kept for a later choice that the page lacks.
      position.Column = c;
    }
    position.StartRow = row + 1;
    return row;
  }
  // A miss on one page resets every page, so the next search starts at row 1 everywhere.
  ResetPositions();
  kvx::ShowMessage(QStringLiteral("Korvenix"), languageTable[txt::kFindNotFound]);
  return std::nullopt;
}
