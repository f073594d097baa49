#include "app/forms/OutputGrids.h"

#include "app/forms/ExportSaveDialog.h"
#include "app/forms/MainForm.h"
#include "app/forms/OnlineController.h"
#include "app/forms/RecordViewGrids.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/PrintDialogRunner.h"

namespace {

// The list entry r - 1 is the page's row r.
template <class Items>
std::vector<QDateTime> Times(const Items& items) {
  std::vector<QDateTime> times;
  for (const auto& e : items) times.push_back(e.Time);
  return times;
}

}  // namespace

TOutputGrids::TOutputGrids(TMainForm& form)
    : Commands(*this, form.Workspace().LanguageTable),
      form_(form),
      printer_(std::make_unique<kvx::TPrintDialogRunner>(&form)),
      chooser_(std::make_unique<TExportSaveDialog>(&form)) {}

TOutputGrids::~TOutputGrids() = default;

void TOutputGrids::SetRunners(std::unique_ptr<kvx::TPrintRunner> printer,
                              std::unique_ptr<TExportChooser> chooser) {
  printer_ = std::move(printer);
  chooser_ = std::move(chooser);
}

QString TOutputGrids::OpenDataFilePath() const {
  const TWorkspace& ws = form_.Workspace();
  return ws.DataFileOpen ? ws.DataFilePath : QString();
}

TOutputPage TOutputGrids::ActiveOutputPage() const {
  TOutputPage page;
  page.Grid = kvx::PageAt(form_.PageControl()->ActivePageIndex());
  if (page.Grid == kvx::kMonitorPage) return page;
  page.Rows = form_.RecordViews().PageRows(page.Grid);
  if (page.Grid == kvx::kUserPage) page.ColumnMap = form_.RecordViews().Views.ColumnMap();
  if (page.Grid == kvx::kHistoryPage || page.Grid == kvx::kBatteryPage) {
    const TWorkspace& ws = form_.Workspace();
    page.UserNumberColumn = ListUserNumberColumn(
        page.Grid, kvx::TUserColumns::FromSettings(ws.Settings, ws.Layout() == TViewLayout::Multi));
    TOnlineController& lists = form_.Online();
    if (page.Grid == kvx::kHistoryPage && lists.HistoryList())
      page.Times = Times(lists.HistoryList()->Items());
    if (page.Grid == kvx::kBatteryPage && lists.BatteryList())
      page.Times = Times(lists.BatteryList()->Items());
  }
  return page;
}
