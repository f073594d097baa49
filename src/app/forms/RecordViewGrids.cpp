#include "app/forms/RecordViewGrids.h"

#include <QApplication>
#include <algorithm>

#include "app/Find.h"
#include "app/SettingsFile.h"
#include "app/forms/FindForm.h"
#include "app/forms/GridDrawing.h"
#include "link/forms/InfoForm.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"

TRecordViewGrids::TRecordViewGrids(TWorkspace& workspace, TSettingsFile& settings, const TDevice& device,
                                   const TWidgets& widgets)
    : Views(workspace, settings, device, *this),
      Find(workspace, Views, *this),
      ws_(workspace),
      settings_(settings),
      widgets_(widgets) {
  TGrid& mem = Grid(TRecordView::Memory);
  TGrid& user = Grid(TRecordView::File);
  mem.SetColumnsMovable(false);
  mem.SetDrawCell(kvx::ListGridDrawCell(mem));
  user.SetColumnsMovable(true);
  user.SetDrawCell(kvx::ListGridDrawCell(user, [this] {
    const TSortPair sort = Views.SortPair();
    return kvx::TGridSort{sort.Column, sort.Up};
  }));
  // Both stay hidden until first built.
  mem.hide();
  user.hide();
  connect(&user, &TGrid::HeaderClicked, this, [this](int col, Qt::MouseButton) {
    Find.State.ResetPosition(kvx::kUserPage);
    Views.HeaderClick(col);
  });
  connect(&user, &TGrid::ColumnMoved, this, [this](int from, int to) {
    Find.State.ResetPosition(kvx::kUserPage);
    Views.ColumnMoved(from, to);
  });
}

void TRecordViewGrids::SetDialogs(TLazyWindow<TInfoForm>* infoForm, TLazyWindow<TFindForm>* findForm) {
  infoForm_ = infoForm;
  findForm_ = findForm;
}

TGrid& TRecordViewGrids::Grid(TRecordView view) const {
  return *widgets_.Grids[view == TRecordView::Memory ? 0 : 1];
}

void TRecordViewGrids::BeginRebuild() {
  widgets_.Window->setCursor(Qt::WaitCursor);
  Grid(TRecordView::File).setCursor(Qt::WaitCursor);
}

void TRecordViewGrids::EndRebuild() {
  widgets_.Window->unsetCursor();
  Grid(TRecordView::File).unsetCursor();
}

void TRecordViewGrids::ShowWorking(const QString& text) {
  // Not over a dialog or the monitoring panel, which cover the views.
  if (!infoForm_ || QApplication::activeModalWidget() ||
      (widgets_.MessagesPanel && !widgets_.MessagesPanel->isHidden()))
    return;
  (*infoForm_)->ShowText(text);
  working_ = true;
}

void TRecordViewGrids::HideWorking() {
  if (working_) (*infoForm_)->close();
  working_ = false;
}

bool TRecordViewGrids::ViewShown(TRecordView view) const { return !Grid(view).isHidden(); }

void TRecordViewGrids::ShowView(TRecordView view, const TGridRows& rows, const std::vector<int>& widths) {
  TGrid& grid = Grid(view);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) grid.SetColWidth(c, widths[c]);
  grid.SetRows(rows);
  grid.show();
}

void TRecordViewGrids::HideView(TRecordView view) { Grid(view).hide(); }

std::vector<int> TRecordViewGrids::ViewWidths(TRecordView view) const {
  const TGrid& grid = Grid(view);
  std::vector<int> widths(grid.ColCount());
  for (int c = 0; c < grid.ColCount(); ++c) widths[c] = grid.ColWidth(c);
  return widths;
}

const TGridRows& TRecordViewGrids::ViewRows(TRecordView view) const { return Grid(view).Rows(); }

int TRecordViewGrids::CurrentRow(TRecordView view) const { return Grid(view).Row(); }

void TRecordViewGrids::SetCurrentRow(TRecordView view, int row) { Grid(view).SetRow(row); }

void TRecordViewGrids::RefreshLists() {
  if (listsRefresh_) listsRefresh_();
}

int TRecordViewGrids::ActivePageIndex() const { return widgets_.Pages->ActivePageIndex(); }

const TGridRows& TRecordViewGrids::PageRows(kvx::MainPage page) const { return widgets_.Grids[page]->Rows(); }

void TRecordViewGrids::SelectRow(kvx::MainPage page, int row) { widgets_.Grids[page]->SetRow(row); }

bool TRecordViewGrids::RunFindDialog(const QStringList& items, TFindState& state) {
  return findForm_ && (*findForm_)->Execute(items, state);
}

void TRecordViewGrids::LoadFileViewWidths() {
  TGrid& grid = Grid(TRecordView::File);
  const std::vector<int> widths = settings_.LoadFileViewWidths(ws_.Layout());
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) grid.SetColWidth(c, widths[c]);
}

void TRecordViewGrids::SaveFileViewWidths() { settings_.SaveFileViewWidths(ViewWidths(TRecordView::File)); }

void TRecordViewGrids::HideMemoryView() {
  settings_.SaveMemoryViewWidths(ViewWidths(TRecordView::Memory));
  TGrid& grid = Grid(TRecordView::Memory);
  grid.hide();
  grid.SetRows({});
}

void TRecordViewGrids::MoveFileViewWidth(int from, int to) {
  TGrid& grid = Grid(TRecordView::File);
  std::vector<int> widths;
  for (int c = 0; c <= std::max(from, to); ++c) widths.push_back(grid.ColWidth(c));
  const int width = widths[from];
  widths.erase(widths.begin() + from);
  widths.insert(widths.begin() + to, width);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) grid.SetColWidth(c, widths[c]);
}

bool TRecordViewGrids::FindSerial(const QString& serial) {
  TFindState& find = Find.State;
  find.FindText = serial;
  // Both views search from their first row.
  find.FindColumn = kFindSerialItem;
  find.ResetPosition(kvx::kMemoryPage);
  find.ResetPosition(kvx::kUserPage);
  return Find.FindNext();
}
