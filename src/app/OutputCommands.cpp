#include "app/OutputCommands.h"

#include <QPagedPaintDevice>

#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/Texts.h"

TOutputGrid OutputGridOfPage(int pageIndex) {
  return pageIndex >= 0 && pageIndex < 4 ? static_cast<TOutputGrid>(pageIndex) : TOutputGrid::None;
}

int ListUserNumberColumn(TOutputGrid grid, const kvx::TUserColumns& columns) {
  if (!columns.Visible[0]) return -1;
  if (grid == TOutputGrid::History) return 4;
  if (grid == TOutputGrid::Battery) return 3;
  return -1;
}

std::vector<TPrintColumnRule> PagePrintRules(const TOutputPage& page) {
  const int columns = static_cast<int>(page.Rows.Header.size());
  switch (page.Grid) {
    case TOutputGrid::Memory: return MemoryPrintRules(columns);
    case TOutputGrid::File: return FilePrintRules(page.ColumnMap, columns);
    case TOutputGrid::History: return HistoryPrintRules(columns);
    case TOutputGrid::Battery: return BatteryPrintRules(columns);
    case TOutputGrid::None: break;
  }
  return {};
}

std::vector<TExportCell> PageExportCells(const TOutputPage& page) {
  const int columns = static_cast<int>(page.Rows.Header.size());
  switch (page.Grid) {
    case TOutputGrid::Memory: return MemoryExportCells(columns);
    case TOutputGrid::File: return FileExportCells(page.ColumnMap, columns);
    case TOutputGrid::History:
    case TOutputGrid::Battery: return ListExportCells(columns, page.UserNumberColumn);
    case TOutputGrid::None: break;
  }
  return {};
}

void TOutputCommands::MenuPrintClick() {
  const std::unique_ptr<QPagedPaintDevice> printer =
      window_.PrintRunner().ChoosePrinter(QString::fromLatin1(kPrintJobTitle), kPrintResolution);
  if (!printer) return;
  const TOutputPage page = window_.ActiveOutputPage();
  PrintGrid(*printer, page.Rows, PagePrintRules(page));
}

bool TOutputCommands::MenuExportClick() {
  QString path;
  if (!window_.ExportChooser().ChooseExportFile(path)) return false;
  // The file names the program keeps and shows stay within the code page.
  if (!kvx::CodePage::CanEncode(path)) {
    kvx::ShowError(texts_[kvx::txt::kEditCharNotStorable], path);
    return false;
  }
  const TOutputPage page = window_.ActiveOutputPage();
  return ExportGrid(path, page.Rows, PageExportCells(page), page.Times);
}
