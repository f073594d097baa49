#include "app/OutputCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/Texts.h"

int ListUserNumberColumn(kvx::MainPage grid, const kvx::TUserColumns& columns) {
  if (!columns.Visible[0]) return -1;
  if (grid == kvx::kHistoryPage) return THistory::kFixedColumns;
  if (grid == kvx::kBatteryPage) return TBatt::kFixedColumns;
  return -1;
}

std::vector<TPrintColumnRule> PagePrintRules(const TOutputPage& page) {
  const int columns = static_cast<int>(page.Rows.Header.size());
  switch (page.Grid) {
    case kvx::kMemoryPage: return MemoryPrintRules(columns);
    case kvx::kUserPage: return FilePrintRules(page.ColumnMap, columns);
    case kvx::kHistoryPage: return HistoryPrintRules(columns);
    case kvx::kBatteryPage: return BatteryPrintRules(columns);
    case kvx::kMonitorPage: break;
  }
  return {};
}

std::vector<TExportCell> PageExportCells(const TOutputPage& page) {
  const int columns = static_cast<int>(page.Rows.Header.size());
  switch (page.Grid) {
    case kvx::kMemoryPage: return MemoryExportCells(columns);
    case kvx::kUserPage: return FileExportCells(page.ColumnMap, columns);
    case kvx::kHistoryPage:
    case kvx::kBatteryPage: return ListExportCells(columns, page.UserNumberColumn);
    case kvx::kMonitorPage: break;
  }
  return {};
}

QString ProposedPrintFile(const QString& dataFilePath, const QString& documentsFolder) {
  const QString program = QStringLiteral("Korvenix.pdf");
  if (dataFilePath.isEmpty()) return QDir(documentsFolder).absoluteFilePath(program);
  const QFileInfo data(dataFilePath);
  const QString name = data.completeBaseName();
  return data.absoluteDir().absoluteFilePath(name.isEmpty() ? program : name + QStringLiteral(".pdf"));
}

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool TOutputCommands::MenuPrintClick() {
  const std::unique_ptr<kvx::TPrintJob> job =
      window_.PrintRunner().ChoosePrinter(QString::fromLatin1(kPrintJobTitle), kPrintResolution,
                                          ProposedPrintFile(window_.OpenDataFilePath(), DocumentsFolder()));
  if (!job) return false;
  const TOutputPage page = window_.ActiveOutputPage();
  if (PrintGrid(job->Device(), page.Rows, PagePrintRules(page)) && job->Finish()) return true;
  kvx::ShowError(texts_[kvx::txt::kCannotOpen], job->Target());
  return false;
}

bool TOutputCommands::MenuExportClick() {
  QString path;
  if (!window_.ExportChooser().ChooseExportFile(path)) return false;
  const TOutputPage page = window_.ActiveOutputPage();
  return ExportGrid(path, page.Rows, PageExportCells(page), page.Times);
}
