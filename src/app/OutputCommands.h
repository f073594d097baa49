#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "app/ColumnMap.h"
#include "app/GridExport.h"
#include "app/GridPrint.h"
#include "monitor/UserColumns.h"
#include "platform/GridRows.h"
#include "platform/PrintRunner.h"
#include "receiver/MainPage.h"

class PopisType;

// The active page's grid as print and export take it. The Monitoring page has none to print or export.
struct TOutputPage {
  kvx::MainPage Grid = kvx::kMonitorPage;
  TGridRows Rows;
  TColumnMap ColumnMap;          // the File view's
  std::vector<QDateTime> Times;  // History and Battery: the reception time of each data row
  int UserNumberColumn = -1;     // History and Battery: where the user number is shown, -1 when hidden
};

// Where the History or Battery page shows the user number: first after the page's own columns, when
// it is shown at all.
int ListUserNumberColumn(kvx::MainPage grid, const kvx::TUserColumns& columns);

std::vector<TPrintColumnRule> PagePrintRules(const TOutputPage& page);
// What the print dialog offers for a print to a file: the data file's name with ".pdf" beside the data
// file; with no data file, the program's name with ".pdf" in `documentsFolder`.
QString ProposedPrintFile(const QString& dataFilePath, const QString& documentsFolder);
// The user's documents folder, or the home folder when there is none.
QString DocumentsFolder();
std::vector<TExportCell> PageExportCells(const TOutputPage& page);

// The export's save dialog.
class TExportChooser {
 public:
  virtual ~TExportChooser() = default;
  // False when cancelled.
  virtual bool ChooseExportFile(QString& path) = 0;
};

// What print and export need of the main window.
class TOutputWindow {
 public:
  virtual ~TOutputWindow() = default;
  virtual TOutputPage ActiveOutputPage() const = 0;
  // The open data file's path, empty when none is open or it has no name yet.
  virtual QString OpenDataFilePath() const = 0;
  virtual kvx::TPrintRunner& PrintRunner() = 0;
  virtual TExportChooser& ExportChooser() = 0;
};

// Print and Export of the File menu, on the active page's grid.
class TOutputCommands {
 public:
  TOutputCommands(TOutputWindow& window, const PopisType& texts) : window_(window), texts_(texts) {}

  // False when cancelled or failed (the user was told); a failed print to a file leaves an old file
  // whole.
  bool MenuPrintClick();
  // False when cancelled, refused or failed (the user was told).
  bool MenuExportClick();

 private:
  TOutputWindow& window_;
  const PopisType& texts_;
};
