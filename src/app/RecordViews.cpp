#include "app/RecordViews.h"

#include "app/FileView.h"
#include "app/MemoryView.h"
#include "app/SettingsFile.h"
#include "platform/Texts.h"

namespace {

const std::array<bool, 5>& UserVisible(const TAppSettings& s, TViewLayout layout) {
  return layout == TViewLayout::Multi ? s.UserColumnVisibleMulti : s.UserColumnVisibleSingle;
}

bool Empty(const TGridRows& rows) { return rows.Position(0) == 0; }

}  // namespace

TRecordViews::TRecordViews(TWorkspace& workspace, TSettingsFile& settings, const TDevice& device,
                           TRecordViewsWindow& window)
    : ws_(workspace), settings_(settings), device_(device), window_(window) {}

TSortPair TRecordViews::SortPair() const {
  const TAppSettings& s = ws_.Settings;
  if (ws_.Layout() == TViewLayout::Multi) return {s.SortColMulti, s.SortUpMulti};
  return {s.SortColSingle, s.SortUpSingle};
}

void TRecordViews::SetSortPair(TSortPair pair) {
  TAppSettings& s = ws_.Settings;
  if (ws_.Layout() == TViewLayout::Multi) {
    s.SortColMulti = pair.Column;
    s.SortUpMulti = pair.Up;
  } else {
    s.SortColSingle = pair.Column;
    s.SortUpSingle = pair.Up;
  }
}

void TRecordViews::RefreshViews() {
  // Without a table (told once a run) the records still show, their functions as "?".
  ws_.RxFunctions.Load(device_.Model, TRxFnc::TReport::OncePerRun);
  window_.BeginRebuild();
  if (ws_.DataFile.DataFileOpen) {
    window_.ShowWorking(ws_.LanguageTable[kvx::txt::kInfoBuildingViews]);
    BuildFileView();
    window_.HideWorking();
  } else {
    HideView(TRecordView::File);
  }
  if (ws_.Link.LoggedIn)
    BuildMemoryView();
  else
    HideView(TRecordView::Memory);
  window_.RefreshLists();
  ws_.Changed();
  window_.EndRebuild();
}

std::vector<int> TRecordViews::WidthsToLoad(TRecordView view, TViewLayout layout) {
  const bool file = view == TRecordView::File;
  std::optional<TViewLayout>& built = file ? ws_.Views.UserGridLayout : ws_.Views.MemGridLayout;
  // A shown grid keeps its widths; one that showed the other layout first stores them under that one.
  if (window_.ViewShown(view)) {
    if (built == layout) return {};
    if (file)
      settings_.SaveFileViewWidths(window_.ViewWidths(view));
    else
      settings_.SaveMemoryViewWidths(window_.ViewWidths(view));
  }
  built = layout;
  return file ? settings_.LoadFileViewWidths(layout) : settings_.LoadMemoryViewWidths(layout);
}

void TRecordViews::BuildFileView() {
  const TViewLayout layout = ws_.Layout();
  settings_.LoadColumnMap();
  const TAppSettings& s = ws_.Settings;
  columnMap_ = TColumnMap::FromList(layout == TViewLayout::Multi ? s.UserColumnsMulti : s.UserColumnsSingle,
                                    UserVisible(s, layout), ws_.RxFunctions.SingleRelay);

  const int oldRow = window_.CurrentRow(TRecordView::File);
  const int oldPosition = window_.ViewRows(TRecordView::File).Position(oldRow - 1);
  const TSortPair sort = SortPair();
  const TGridRows rows = FileViewRows(device_, ws_.RxFunctions, ws_.Records, columnMap_, sort.Column, sort.Up,
                                      s.UserColumnNames, ws_.LanguageTable);
  window_.ShowView(TRecordView::File, rows, WidthsToLoad(TRecordView::File, layout));
  ws_.Views.FileViewEmpty = Empty(rows);
  if (!ws_.Views.FileViewEmpty)
    window_.SetCurrentRow(TRecordView::File, ReselectRow(oldRow, oldPosition, rows));
}

void TRecordViews::BuildMemoryView() {
  const TGridRows rows = MemoryViewRows(device_, ws_.RxFunctions, ws_.Records,
                                        ws_.Settings.UserColumnNames[1], ws_.LanguageTable);
  window_.ShowView(TRecordView::Memory, rows, WidthsToLoad(TRecordView::Memory, ws_.Layout()));
  ws_.Views.MemoryViewEmpty = Empty(rows);
}

void TRecordViews::HideView(TRecordView view) {
  const bool file = view == TRecordView::File;
  (file ? ws_.Views.FileViewEmpty : ws_.Views.MemoryViewEmpty) = true;
  if (!window_.ViewShown(view)) return;
  if (file)
    settings_.SaveFileViewWidths(window_.ViewWidths(view));
  else
    settings_.SaveMemoryViewWidths(window_.ViewWidths(view));
  window_.HideView(view);
}

void TRecordViews::HeaderClick(int column) {
  SetSortPair(ClickSort(SortPair(), column));
  RefreshViews();
}

void TRecordViews::ColumnMoved(int from, int to) {
  SetSortPair(DragSort(SortPair(), from, to));
  columnMap_.Move(from, to);
  settings_.StoreColumnMap(columnMap_);
  RefreshViews();
}
