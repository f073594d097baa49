#include "app/forms/OutputGrids.h"

#include "app/forms/ExportSaveDialog.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/PrintDialogRunner.h"
#include "receiver/Workspace.h"

namespace {

// The list entry r - 1 is the page's row r.
template <class Items>
std::vector<QDateTime> Times(const Items& items) {
  std::vector<QDateTime> times;
  for (const auto& e : items) times.push_back(e.Time);
  return times;
}

}  // namespace

TOutputGrids::TOutputGrids(const TWorkspace& workspace, const TWidgets& widgets, TCalls calls)
    : Commands(*this, workspace.LanguageTable),
      ws_(workspace),
      widgets_(widgets),
      calls_(std::move(calls)),
      printer_(std::make_unique<kvx::TPrintDialogRunner>(widgets.Window)),
      chooser_(std::make_unique<TExportSaveDialog>(widgets.Window)) {}

TOutputGrids::~TOutputGrids() = default;

void TOutputGrids::SetRunners(std::unique_ptr<kvx::TPrintRunner> printer,
                              std::unique_ptr<TExportChooser> chooser) {
  printer_ = std::move(printer);
  chooser_ = std::move(chooser);
}

QString TOutputGrids::OpenDataFilePath() const {
  return ws_.DataFile.DataFileOpen ? ws_.DataFile.DataFilePath : QString();
}

TOutputPage TOutputGrids::ActiveOutputPage() const {
  TOutputPage page;
  page.Grid = kvx::PageAt(widgets_.Pages->ActivePageIndex());
  if (page.Grid == kvx::kMonitorPage) return page;
  page.Rows = calls_.PageRows(page.Grid);
  if (page.Grid == kvx::kUserPage) page.ColumnMap = calls_.FileColumnMap();
  if (page.Grid == kvx::kHistoryPage || page.Grid == kvx::kBatteryPage) {
    page.UserNumberColumn = ListUserNumberColumn(
        page.Grid, kvx::TUserColumns::FromSettings(ws_.Settings, ws_.Layout() == TViewLayout::Multi));
    if (page.Grid == kvx::kHistoryPage)
      if (const THistory* history = calls_.HistoryList()) page.Times = Times(history->Items());
    if (page.Grid == kvx::kBatteryPage)
      if (const TBatt* battery = calls_.BatteryList()) page.Times = Times(battery->Items());
  }
  return page;
}
