/*
 * Connects the online-mode engine to the Battery and History pages of the main window. It owns the
 * TOnlineMode, built over the window's two timers with this controller as its window, and the
 * battery and history lists, which are made at the first LoadLists. It draws, sorts and refreshes
 * those lists' grids. The mode's reports (receptions, the retry window, command-state changes,
 * changed lists) come back through its methods and become widget changes and TCalls calls. Grid
 * row 0 is the header, so list entry n sits on grid row n + 1.
 */
#include "app/forms/OnlineController.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "app/HeaderSort.h"
#include "app/forms/GridDrawing.h"
#include "app/forms/ToolIcons.h"
#include "link/forms/CommForm.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/AlsaSound.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/LazyWindow.h"
#include "platform/forms/PageControl.h"
#include "receiver/Workspace.h"

namespace txt = kvx::txt;

namespace {

const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// The Battery and History grids: the header with the sort glyph, the
// battery column coloured; the other data cells keep the grid's drawing.
TGridDrawCell ListDrawCell(const TGrid& grid, int stateColumn, bool battery,
                           std::function<kvx::TGridSort()> sort) {
  // The lambda captures the grid by reference, so the grid must outlive its draw callback. The
  // sort callback is read on every header paint, so the glyph follows the current sort.
  return [&grid, stateColumn, battery, sort = std::move(sort)](QPainter& painter, const QRect& rect, int col,
                                                               int row, TGridDrawState state) {
    const QFont font = kvx::CellFont(grid.font());
    if (state.Fixed) {
      const kvx::TGridSort s = sort();
      // A negative sort column means no column shows a glyph.
      const kvx::TSortGlyph glyph = s.Col >= 0 && s.Col == col
                                        ? (s.Up ? kvx::TSortGlyph::Up : kvx::TSortGlyph::Down)
                                        : kvx::TSortGlyph::None;
      kvx::PaintHeaderCell(painter, rect, grid.Cell(col, 0), font, grid.palette(), glyph,
                           grid.DefaultRowHeight());
      return true;
    }
    // Returning false leaves the cell to the grid's own drawing.
    if (col != stateColumn) return false;
    const TGridSelection sel = grid.Selection();
    const bool selected = row >= sel.Top && row <= sel.Bottom;
    // Row 0 is the header, hence row - 1. Low rows are red in both grids; other battery cells are
    // green in the Battery grid and use the default colour in the History grid.
    const bool low = grid.Rows().Kind(row - 1) == TBatt::kLowRow;
    // The battery state keeps its colour on selected rows too.
    const QColor colour = low ? kRed : (battery ? kGreen : QColor());
    kvx::PaintDataCell(painter, rect, grid.Cell(col, row), font, grid.palette(), selected, colour);
    return true;
  };
}

}  // namespace

TOnlineController::TOnlineController(TWorkspace& workspace, TKomunikace& connection, TRx& receiver,
                                     const TWidgets& widgets, TCalls calls)
    : ws_(workspace),
      widgets_(widgets),
      calls_(std::move(calls)),
      mode_(std::make_unique<TOnlineMode>(ws_, connection, receiver, *this, *widgets.OnLineTimer,
                                          *widgets.TimeOutTimer)) {
  TGrid* battery = widgets_.BatteryGrid;
  TGrid* history = widgets_.HistoryGrid;
  battery->SetDrawCell(ListDrawCell(*battery, TBatt::kStateColumn, true, [this] {
    // The battery sort lives in the settings, while the history sort lives in this controller's
    // public members.
    return kvx::TGridSort{ws_.Settings.BatteryMonitorSortCol, ws_.Settings.BatteryMonitorSortUp};
  }));
  history->SetDrawCell(ListDrawCell(*history, THistory::kBatteryColumn, false, [this] {
    return kvx::TGridSort{HistorySortCol, HistorySortUp};
  }));
  connect(battery, &TGrid::HeaderClicked, this, [this](int col) { BatteryGridHeaderClick(col); });
  connect(battery, &TGrid::DataDoubleClicked, this, &TOnlineController::BatteryGridDblClick);
  connect(history, &TGrid::HeaderClicked, this, [this](int col) { HistoryGridHeaderClick(col); });
  for (int box = 0; box < 3; ++box)
    connect(widgets_.ClearBoxes[box], &QCheckBox::clicked, this, [this, box] { ClearBoxClick(box); });
  connect(widgets_.ClearButton, &QPushButton::clicked, this, &TOnlineController::ClearButtonClick);
  // The filter reloads the history whenever its page is shown.
  widgets_.HistoryPage->installEventFilter(this);
}

// The mode is destroyed first, before the lists and the sound player it was given pointers to.
TOnlineController::~TOnlineController() { mode_.reset(); }

void TOnlineController::SetSound(kvx::WavePlayer* card, kvx::TonePlayer* speaker) {
  mode_->SetSound(card, speaker);
  // This flag stops MenuOnlineClick from installing the ALSA default.
  soundSet_ = true;
}

kvx::TUserColumns TOnlineController::UserColumns() const {
  // The columns are rebuilt from the settings on every call; the flag is whether the receiver has
  // a single relay.
  return kvx::TUserColumns::FromSettings(ws_.Settings, ws_.RxFunctions.SingleRelay > 0);
}

// --- the lists ------------------------------------------------------------------

void TOnlineController::LoadLists() {
  // The first call makes both lists and hands them to the mode; later calls only reload them.
  if (!battery_) {
    battery_ = std::make_unique<TBatt>(ws_.LanguageTable, ws_.AppDir);
    history_ = std::make_unique<THistory>(ws_.LanguageTable, ws_.AppDir);
    mode_->SetLists(battery_.get(), history_.get());
  }
  battery_->Load();
  history_->Load();
  RefreshLists();
}

void TOnlineController::RefreshLists() {
  RefreshBatteryGrid();
  RefreshHistoryGrid();
}

TGridRows TOnlineController::BatteryGridHead() const {
  return TBatt::BatteryGridHead(ws_.LanguageTable, UserColumns());
}

TGridRows TOnlineController::HistoryGridHead() const {
  return THistory::HistoryGridHead(ws_.LanguageTable, UserColumns());
}

void TOnlineController::RefreshBatteryGrid() {
  if (!battery_) return;
  TGrid* grid = widgets_.BatteryGrid;
  grid->SetRows(battery_->BatteryGridRows(UserColumns()));
  // A pending entry from a sort or from SetBatterySelection is applied once and then cleared, so a
  // later refresh leaves the grid's row alone. Entry 2 becomes row 3.
  if (batterySelection_ >= 0) grid->SetRow(batterySelection_ + 1);
  batterySelection_ = -1;
  grid->show();
}

void TOnlineController::RefreshHistoryGrid() {
  if (!history_) return;
  TGrid* grid = widgets_.HistoryGrid;
  int selected = -1;
  // The history is sorted only while its page is shown. Sort takes the current entry and returns
  // where it moved to.
  if (widgets_.Pages->ActivePageIndex() == kvx::kHistoryPage)
    selected = history_->Sort(HistorySortCol, HistorySortUp, UserColumns(), grid->Row() - 1);
  grid->SetRows(history_->HistoryGridRows(UserColumns()));
  // The whole grid was just rebuilt, so the pending edit is taken and dropped; otherwise
  // UpdateHistoryGrid would apply it again.
  history_->TakeGridEdit();
  if (selected >= 0) grid->SetRow(selected + 1);
  grid->show();
}

void TOnlineController::UpdateHistoryGrid() {
  if (!history_) return;
  TGrid* grid = widgets_.HistoryGrid;
  const kvx::TUserColumns columns = UserColumns();
  if (widgets_.Pages->ActivePageIndex() == kvx::kHistoryPage)
    history_->Sort(HistorySortCol, HistorySortUp, columns, grid->Row() - 1);
  const THistory::TGridEdit edit = history_->TakeGridEdit();
  const int entries = static_cast<int>(history_->Items().size());
  // This is the number of entries the grid held before the edit. Example: with 10 entries, one
  // added and none removed, shown is 9; a grid of header plus 9 rows has RowCount 10, which
  // matches, so only one row is inserted.
  const int shown = entries - (edit.Added >= 0 ? 1 : 0) + (edit.Removed >= 0 ? 1 : 0);
  // The grid shows the list as it was (not the blank row of an empty one).
  if (edit.Rebuild || shown < 1 || grid->RowCount() - 1 != shown) {
    grid->SetRows(history_->HistoryGridRows(columns));
    grid->show();
    return;
  }
  // The removal comes first, so the insert index counts against the list after the edit.
  if (edit.Removed >= 0) grid->RemoveRow(edit.Removed + 1);
  if (edit.Added >= 0)
    grid->InsertRow(edit.Added + 1, history_->GridRow(edit.Added, columns), history_->RowKind(edit.Added));
}

void TOnlineController::RefreshBatteryUserInfo() {
  if (!battery_) return;
  battery_->RefreshUserInfo(ws_.Records);
  RefreshBatteryGrid();
}

void TOnlineController::RefreshHistoryUserInfo() {
  if (!history_) return;
  history_->RefreshUserInfo(ws_.Records);
  RefreshHistoryGrid();
}

void TOnlineController::TruncateHistory(int length) {
  if (!history_) return;
  history_->Truncate(length);
  RefreshHistoryGrid();
}

void TOnlineController::ClearHistoryFile() {
  if (history_ && history_->ClearFile()) RefreshHistoryGrid();
}

void TOnlineController::BatteryGridHeaderClick(int col) {
  if (!battery_) return;
  TAppSettings& s = ws_.Settings;
  // ClickSort gives the new column and direction. They are stored in the settings, where the
  // header paint also reads them.
  const TSortPair sort = ClickSort({s.BatteryMonitorSortCol, s.BatteryMonitorSortUp}, col);
  s.BatteryMonitorSortCol = sort.Column;
  s.BatteryMonitorSortUp = sort.Up;
  // The sort returns the selected entry's new index, which the refresh below applies.
  batterySelection_ =
      battery_->Sort(s.BatteryMonitorSortCol, s.BatteryMonitorSortUp, UserColumns(), BatterySelection());
  RefreshBatteryGrid();
}

void TOnlineController::BatteryGridDblClick() {
  if (!battery_) return;
  const QString serial = battery_->SerialAtRow(widgets_.BatteryGrid->Row());
  if (serial.isEmpty()) return;
  // The jump goes to the User page when a data file is open, otherwise to the Memory page when
  // logged in, and otherwise nowhere. An unfound serial returns to the Battery page.
  if (ws_.DataFile.DataFileOpen)
    calls_.ShowPage(kvx::kUserPage);
  else if (ws_.Link.LoggedIn)
    calls_.ShowPage(kvx::kMemoryPage);
  else
    return;
  if (!calls_.FindSerial(serial)) calls_.ShowPage(kvx::kBatteryPage);
}

void TOnlineController::ClearBoxClick(int box) {
  // The boxes act like radio buttons: checking one unchecks the others, and unchecking does
  // nothing.
  if (!widgets_.ClearBoxes[box]->isChecked()) return;
  for (int other = 0; other < 3; ++other)
    if (other != box) widgets_.ClearBoxes[other]->setChecked(false);
}

void TOnlineController::ClearButtonClick() {
  const std::array<QCheckBox*, 3>& boxes = widgets_.ClearBoxes;
  // Box 0 removes the selected rows, box 1 the changed entries and box 2 everything. Afterwards
  // all boxes are cleared, even when no list exists yet.
  if (battery_) {
    if (boxes[0]->isChecked()) {
      const TGridSelection sel = widgets_.BatteryGrid->Selection();
      battery_->RemoveRows(sel.Top, sel.Bottom);
    }
    if (boxes[1]->isChecked()) battery_->RemoveChanged();
    if (boxes[2]->isChecked()) battery_->Clear();
    RefreshBatteryGrid();
  }
  for (QCheckBox* b : boxes) b->setChecked(false);
}

void TOnlineController::HistoryGridHeaderClick(int col) {
  const TSortPair sort = ClickSort({HistorySortCol, HistorySortUp}, col);
  HistorySortCol = sort.Column;
  HistorySortUp = sort.Up;
  RefreshHistoryGrid();
}

void TOnlineController::HistoryPageShow() {
  if (!history_) return;
  // Every showing resets the sort to the time column with Up false and reloads the list from its
  // file.
  HistorySortCol = THistory::kTimeColumn;
  HistorySortUp = false;
  history_->Load();
  RefreshHistoryGrid();
}

bool TOnlineController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched == widgets_.HistoryPage) HistoryPageShow();
  // The event is never consumed.
  return QObject::eventFilter(watched, event);
}

// --- online mode -------------------------------------------------------------------

void TOnlineController::MenuOnlineClick() {
  if (!soundSet_) {
    // One ALSA player serves as both the wave player and the tone player.
    alsa_ = std::make_unique<kvx::AlsaSound>();
    SetSound(alsa_.get(), alsa_.get());
  }
  mode_->MenuOnlineClick();
}

void TOnlineController::StopOnline() { mode_->StopOnline(); }

// Called, not triggered: a disabled Login item would swallow the trigger.
void TOnlineController::MenuLoginClick() { calls_.MenuLoginClick(); }

void TOnlineController::DisableCommCommands(TLinkHold) {
  // OnlineStarting stays set from here until EnableCommCommands clears it.
  calls_.ChangeCommandState([](TCommandState& s) { s.OnlineStarting = true; });
}

void TOnlineController::EnableCommCommands() {
  calls_.ChangeCommandState([](TCommandState& s) { s.OnlineStarting = false; });
}

void TOnlineController::ReadingReception(bool reading) {
  calls_.ChangeCommandState([reading](TCommandState& s) { s.OnlineBusy = reading; });
}

void TOnlineController::ShowOnlineLook(bool online) {
  QAction* a = widgets_.MenuOnline;
  a->setText(ws_.LanguageTable[online ? txt::kMenuOnlineStop : txt::kMenuOnlineStart]);
  // The tooltip is the menu text without its accelerator ampersand.
  a->setToolTip(QString(a->text()).remove(u'&'));
  a->setIcon(ToolIcon(TToolGlyph::Online, online));
}

TProgressWindow* TOnlineController::ShowRetryWindow(const QString& label) {
  // Before the comm form is set there is no retry window, and null is returned.
  if (!commForm_) return nullptr;
  TCommForm& form = **commForm_;
  form.SetLabelText(label);
  // Not modal: the main window's Online stays within reach to stop the wait.
  form.show();
  return &form;
}

void TOnlineController::CloseRetryWindow() {
  // IfMade keeps the close from creating the form.
  if (TCommForm* form = commForm_ ? commForm_->IfMade() : nullptr) form->CloseWindow();
}

TOnlineWindow::TViews TOnlineController::Views() const {
  TViews v;
  if (!ws_.Views.MemoryViewEmpty) v.MemoryRows = widgets_.MemGrid->Rows().Positions;
  if (!ws_.Views.FileViewEmpty) v.FileRows = widgets_.UserGrid->Rows().Positions;
  // Rows are only taken for views that are not empty. The pick-window check is skipped when no
  // callback is set.
  v.MonitoringMode = !widgets_.MessagesPanel->isHidden();
  v.PickWindowVisible = calls_.PickWindowShown && calls_.PickWindowShown();
  return v;
}

void TOnlineController::ShowReception(const kvx::TReceptionOutcome& o) {
  widgets_.EditLastTx->setText(o.LastTx);
  widgets_.EditLastBtn->setText(o.LastBtn);
  // The optional fields change their widgets only when they carry a value.
  if (o.LastMem) widgets_.EditLastMem->setText(*o.LastMem);
  if (o.LowBattShown) widgets_.LowBattLabel->setVisible(*o.LowBattShown);
  if (o.SelectMatches) {
    // Matches are row numbers; 0 means no match.
    if (o.MemoryMatch > 0) calls_.SelectRow(kvx::kMemoryPage, o.MemoryMatch);
    if (o.FileMatch > 0) calls_.SelectRow(kvx::kUserPage, o.FileMatch);
  }
  calls_.ChangeCommandState([&o](TCommandState& s) { s.ReceptionAddable = o.AddEnabled; });
}

void TOnlineController::MonitorReception(const QString& code, const QString& button) {
  if (calls_.MonitorReceived) calls_.MonitorReceived(code, button);
}

void TOnlineController::ListsChanged() {
  RefreshBatteryGrid();
  // The battery grid is rebuilt, while the history grid is updated in place where it can be.
  UpdateHistoryGrid();
}

int TOnlineController::BatterySelection() const {
  // The result is -1 when there is no list or it is empty; otherwise it is the entry under the
  // grid's current row.
  if (!battery_ || battery_->Items().empty()) return -1;
  return widgets_.BatteryGrid->Row() - 1;
}

void TOnlineController::SetBatterySelection(int entry) { batterySelection_ = entry; }
