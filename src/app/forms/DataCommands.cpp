/*
 * Connects the main window's file and record commands to kvx::TFileCommands and
 * kvx::TRecordCommands. Each command builds a new command object over the workspace flags and the
 * receiver's data context, runs it, and then reports the change to the workspace. This object is
 * the commands' shell, so their refresh, caption, page and monitor requests come back to the
 * window callbacks and to Monitor. Record commands take their positions from the selected rows of
 * the Memory or File grid. On the Monitoring page, Add, Edit and Delete go to the monitor instead.
 * SetDialogs or SetRunners must run before the first command.
 */
#include "app/forms/DataCommands.h"

#include <QLineEdit>
#include <QWidget>

#include "app/forms/DataFileDialogs.h"
#include "link/Rx.h"
#include "monitor/Monitor.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/Workspace.h"
#include "receiver/forms/EditForm.h"

TDataCommands::TDataCommands(TWorkspace& workspace, TRx& receiver, const TWidgets& widgets, TCalls calls)
    : widgets_(widgets),
      calls_(std::move(calls)),
      ws_(workspace),
      ctx_(ws_.Context(receiver.Device, receiver.Image, receiver.EncodedImage)) {}

TDataCommands::~TDataCommands() = default;

// The dialogs made here are owned by this object; SetRunners then points the commands at them, the
// same way scripts supply their own runners.
void TDataCommands::SetDialogs(TLazyWindow<TNewForm>& newForm, TLazyWindow<TEditForm>& editForm) {
  ownDialogs_ = std::make_unique<TDataFileDialogs>(newForm, widgets_.Window);
  ownEditor_ = std::make_unique<TEditFormRunner>(editForm);
  SetRunners(*ownDialogs_, *ownEditor_);
}

void TDataCommands::SetRunners(kvx::TFileDialogs& dialogs, kvx::TEditorRunner& editor) {
  dialogs_ = &dialogs;
  editor_ = &editor;
}

template <class Command>
void TDataCommands::OnFiles(Command command) {
  // A new TFileCommands is built for every call, so it sees the workspace flags as they are now;
  // ws_.Changed() afterwards reports whatever the command altered.
  Q_ASSERT(dialogs_);
  kvx::TFileCommands files(
      ctx_,
      {ws_.Link.LoggedIn, ws_.Memory.MemoryDownloaded, ws_.DataFile.DataFileOpen, ws_.DataFile.FileSaved,
       ws_.Memory.MemoryChanged, ws_.DataFile.DataFilePath, ws_.Memory.Uploadable},
      *this, *dialogs_);
  command(files);
  ws_.Changed();
}

template <class Command>
void TDataCommands::OnRecords(Command command) {
  Q_ASSERT(editor_);
  kvx::TRecordCommands records(ctx_, {ws_.DataFile.FileSaved, ws_.Memory.MemoryChanged}, *this, *editor_);
  // The user column names are copied in on each call, so a change in the settings reaches the next
  // command.
  records.UserColumnNames = ws_.Settings.UserColumnNames;
  command(records);
  ws_.Changed();
}

void TDataCommands::MenuNewClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuNewClick(); });
}
void TDataCommands::MenuOpenClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuOpenClick(); });
}
void TDataCommands::OpenDataFile(const QString& path) {
  OnFiles([&path](kvx::TFileCommands& f) { f.OpenDataFile(path); });
}
void TDataCommands::MenuOpenBackupClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuOpenBackupClick(); });
}
void TDataCommands::MenuCloseClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuCloseClick(); });
}
void TDataCommands::MenuSaveClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuSaveClick(); });
}
void TDataCommands::MenuSaveAsClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuSaveAsClick(); });
}
void TDataCommands::MenuImportClick() {
  OnFiles([](kvx::TFileCommands& f) { f.MenuImportClick(); });
}
bool TDataCommands::FormCloseQuery() {
  bool canClose = true;
  // The file commands' answer replaces the default true.
  OnFiles([&canClose](kvx::TFileCommands& f) { canClose = f.FormCloseQuery(); });
  return canClose;
}

bool TDataCommands::MemoryDropQuery() {
  bool mayDrop = true;
  OnFiles([&mayDrop](kvx::TFileCommands& f) { mayDrop = f.MemoryDropQuery(); });
  return mayDrop;
}

bool TDataCommands::RecordsDropQuery() {
  bool mayDrop = true;
  OnFiles([&mayDrop](kvx::TFileCommands& f) { mayDrop = f.RecordsDropQuery(); });
  return mayDrop;
}

const TGrid* TDataCommands::RecordGrid() const {
  // Only the Memory and File pages have a record grid; every other page, the Monitoring page
  // included, gives null.
  switch (widgets_.Pages->ActivePageIndex()) {
    case kvx::kMemoryPage: return widgets_.MemGrid;
    case kvx::kUserPage: return widgets_.UserGrid;
    default: return nullptr;
  }
}

TMonitor* TDataCommands::PageMonitor() const {
  return widgets_.Pages->ActivePageIndex() == kvx::kMonitorPage ? Monitor : nullptr;
}

std::vector<int> TDataCommands::SelectedPositions(const TGrid& grid) {
  // A hidden grid gives no positions, so the commands act as if nothing were selected.
  if (grid.isHidden()) return {};
  const TGridSelection s = grid.Selection();
  const TGridRows& rows = grid.Rows();
  std::vector<int> positions;
  // Rows() is indexed one below the grid's rows; for example, a selection of grid rows 2 to 4
  // yields the positions stored at Rows() indexes 1, 2 and 3.
  for (int r = s.Top; r <= s.Bottom; ++r) positions.push_back(rows.Position(r - 1));
  return positions;
}

void TDataCommands::MenuAddClick() {
  // On the Monitoring page, Add goes to the monitor and no record commands are built.
  if (TMonitor* monitor = PageMonitor()) return monitor->PridejZpravu();
  const TGrid* grid = RecordGrid();
  if (!grid) return;
  const std::vector<int> selected = SelectedPositions(*grid);
  // The first selected position is the source for the new record; with nothing selected, or a
  // hidden grid, position 0 is used.
  const int source = selected.empty() ? 0 : selected.front();
  OnRecords([source](kvx::TRecordCommands& r) { r.MenuAddClick(source); });
}

void TDataCommands::MenuEditClick() {
  if (TMonitor* monitor = PageMonitor()) {
    const TGrid* grid = widgets_.MonitorGrid;
    // The monitor takes the grid's rows and the raw selection bounds, not the record positions.
    return monitor->Edituj(grid->Rows(), grid->Selection().Top, grid->Selection().Bottom);
  }
  const TGrid* grid = RecordGrid();
  if (!grid) return;
  const bool shown = !grid->isHidden();
  // The positions are read when the lambda is made, which is before OnRecords builds the record
  // commands.
  OnRecords([shown, selected = SelectedPositions(*grid)](kvx::TRecordCommands& r) {
    r.MenuEditClick(shown, selected);
  });
}

void TDataCommands::MenuDeleteClick() {
  if (TMonitor* monitor = PageMonitor()) {
    const TGrid* grid = widgets_.MonitorGrid;
    return monitor->Odstran(grid->Rows(), grid->Selection().Top, grid->Selection().Bottom);
  }
  const TGrid* grid = RecordGrid();
  if (!grid) return;
  const bool shown = !grid->isHidden();
  OnRecords([shown, selected = SelectedPositions(*grid)](kvx::TRecordCommands& r) {
    r.MenuDeleteClick(shown, selected);
  });
}

void TDataCommands::BtnAddClick() {
  const QString tx = widgets_.EditLastTx->text();
  const QString buttons = widgets_.EditLastBtn->text();
  bool keepEnabled = true;
  OnRecords([&](kvx::TRecordCommands& r) { keepEnabled = r.BtnAddClick(tx, buttons); });
  // Only a false answer turns ReceptionAddable off; a true answer leaves the command state as it
  // was.
  if (!keepEnabled) calls_.ChangeCommandState([](TCommandState& s) { s.ReceptionAddable = false; });
}

void TDataCommands::RefreshViews() { calls_.RefreshViews(); }

void TDataCommands::RefreshUserInfo() {
  calls_.RefreshBatteryUserInfo();
  calls_.RefreshHistoryUserInfo();
  // The monitor's comments are refreshed only when a monitor is set.
  if (Monitor) Monitor->CommentRefresh();
}

void TDataCommands::RefreshBatteryUserInfo() { calls_.RefreshBatteryUserInfo(); }

void TDataCommands::RequestStatusRefresh() { ws_.Changed(); }

QString TDataCommands::MainCaption() const { return widgets_.Window->windowTitle(); }

bool TDataCommands::FileViewShown() const { return !widgets_.UserGrid->isHidden(); }

void TDataCommands::SaveFileViewWidths() { calls_.SaveFileViewWidths(); }

void TDataCommands::LoadFileViewWidths() { calls_.LoadFileViewWidths(); }

void TDataCommands::ShowPage(kvx::MainPage page) { calls_.ShowPage(page); }

// Without a monitor there is nothing to keep: it reports no content and counts as saved.
bool TDataCommands::MonitorHasContent() const { return Monitor && Monitor->HasContent; }

bool TDataCommands::MonitorSaved() const { return !Monitor || Monitor->Saved; }

bool TDataCommands::SaveMonitor() {
  if (!Monitor) return true;
  // A monitor with no file name goes through Save as; that result becomes both the Saved flag and
  // the answer.
  Monitor->Saved = Monitor->FileName.isEmpty() ? Monitor->UlozJako() : Monitor->Uloz();
  return Monitor->Saved;
}
