/*
 * Connects the Find menu commands to TFindState and the main window. The active page decides the
 * dialog items, the rows searched and the user column flags, and a hit is selected in the window.
 */
#include "app/FindCommands.h"

#include "app/RecordViews.h"

TFindCommands::TFindCommands(TWorkspace& workspace, const TRecordViews& views, TFindWindow& window)
    : ws_(workspace), views_(views), window_(window) {}

kvx::MainPage TFindCommands::ActivePage() const { return kvx::PageAt(window_.ActivePageIndex()); }

void TFindCommands::MenuFindClick() {
  const QStringList items = FindItems(ActivePage(), ws_.Settings.UserColumnNames, ws_.LanguageTable);
  // Every page's position is reset before the dialog, so an accepted search starts at row 1.
  State.ResetPositions();
  if (window_.RunFindDialog(items, State)) FindNext();
}

void TFindCommands::MenuFindNextClick() {
  if (State.FindText.isEmpty())
    MenuFindClick();
  else
    FindNext();
}

bool TFindCommands::FindNext() {
  const kvx::MainPage page = ActivePage();
  if (page == kvx::kMonitorPage) return false;
  const TAppSettings& s = ws_.Settings;
  // The current layout's flags decide which user columns the History and Battery grids show.
  const auto& visible =
      ws_.Layout() == TViewLayout::Multi ? s.UserColumnVisibleMulti : s.UserColumnVisibleSingle;
  const std::optional<int> row =
      State.FindNext(page, window_.PageRows(page), views_.ColumnMap(), visible, ws_.LanguageTable);
  if (row) window_.SelectRow(page, *row);
  return row.has_value();
}
