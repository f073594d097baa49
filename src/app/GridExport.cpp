#include "app/GridExport.h"

#include <algorithm>

#include "app/FreeExcelSylk.h"
#include "app/MemoryView.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/MessageBox.h"

namespace {

void WriteCells(TFreeExcelS& writer, const TGridRows& rows, const std::vector<TExportCell>& cells,
                const std::vector<QDateTime>& times) {
  const int columns = static_cast<int>(rows.Header.size());
  for (int j = 0; j < columns; ++j) writer.WriteText(1, j + 1, rows.Header[j]);
  for (std::size_t r = 0; r < rows.Cells.size(); ++r) {
    const int row = static_cast<int>(r) + 2;
    for (int j = 0; j < columns; ++j) {
      const QString text = rows.Cells[r].value(j);
      const TExportCell cell = j < static_cast<int>(cells.size()) ? cells[j] : TExportCell::Text;
      if (cell == TExportCell::Number) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (ok && writer.WriteNumber(row, j + 1, value)) continue;
      } else if (cell == TExportCell::DateTime && r < times.size() && times[r].isValid()) {
        if (writer.WriteDateTime(row, j + 1, times[r])) continue;
      }
      writer.WriteText(row, j + 1, text);
    }
  }
}

}  // namespace

std::vector<TExportCell> MemoryExportCells(int columnCount) {
  std::vector<TExportCell> cells(std::max(columnCount, 0), TExportCell::Text);
  if (!cells.empty()) cells[kMemoryPositionColumn] = TExportCell::Number;
  return cells;
}

std::vector<TExportCell> FileExportCells(const TColumnMap& columnMap, int columnCount) {
  std::vector<TExportCell> cells(std::max(columnCount, 0), TExportCell::Text);
  for (int j = 0; j < columnCount; ++j) {
    const TColumnKindRow* row = FindColumnKind(columnMap.Kind(j));
    if (row && row->ExportsNumber) cells[j] = TExportCell::Number;
  }
  return cells;
}

std::vector<TExportCell> ListExportCells(int columnCount, int userNumberColumn) {
  std::vector<TExportCell> cells(std::max(columnCount, 0), TExportCell::Text);
  static_assert(THistory::kTimeColumn == TBatt::kTimeColumn);
  if (columnCount > THistory::kTimeColumn) cells[THistory::kTimeColumn] = TExportCell::DateTime;
  if (userNumberColumn >= 0 && userNumberColumn < columnCount) cells[userNumberColumn] = TExportCell::Number;
  return cells;
}

bool ExportGrid(const QString& path, const TGridRows& rows, const std::vector<TExportCell>& cells,
                const std::vector<QDateTime>& times) {
  TFreeExcelS writer(path);
  WriteCells(writer, rows, cells, times);
  if (writer.Finish()) return true;
  kvx::ShowError(writer.ErrorText());
  return false;
}
