#pragma once

#include <QString>
#include <vector>

#include "app/ColumnMap.h"
#include "app/HeaderSort.h"
#include "platform/GridRows.h"
#include "receiver/Device.h"
#include "receiver/Workspace.h"

class TSettingsFile;

enum class TRecordView { Memory, File };

// What a rebuild of the record views needs of the window: the two grids, the wait cursor, the working
// notice and the other list pages.
class TRecordViewsWindow {
 public:
  virtual ~TRecordViewsWindow() = default;
  // The wait cursor on the window and the File view, and off again.
  virtual void BeginRebuild() = 0;
  virtual void EndRebuild() = 0;
  // The working notice, painted once (no input is taken meanwhile); the window leaves it out while a
  // dialog or the monitoring panel covers the views.
  virtual void ShowWorking(const QString& text) = 0;
  virtual void HideWorking() = 0;

  virtual bool ViewShown(TRecordView view) const = 0;
  // Puts `rows` into the view's grid and shows it; `widths` go on first when not empty.
  virtual void ShowView(TRecordView view, const TGridRows& rows, const std::vector<int>& widths) = 0;
  virtual void HideView(TRecordView view) = 0;
  virtual std::vector<int> ViewWidths(TRecordView view) const = 0;
  virtual const TGridRows& ViewRows(TRecordView view) const = 0;
  // The grid's current row (1 and on), and making `row` current and the selection.
  virtual int CurrentRow(TRecordView view) const = 0;
  virtual void SetCurrentRow(TRecordView view, int row) = 0;

  // The Battery and History pages, rebuilt after the record views.
  virtual void RefreshLists() {}
};

// The Memory and File views of the records: what they show, their layout and widths, the File view's
// column map and sort.
class TRecordViews {
 public:
  TRecordViews(TWorkspace& workspace, TSettingsFile& settings, const TDevice& device,
               TRecordViewsWindow& window);

  // Reloads the function table of the model, then rebuilds the File view (data file open) and the
  // Memory view (logged in), hiding each that has nothing to show, then the other list pages, and
  // requests a status refresh. A function table that cannot be read is told once a run; the views
  // show the records without it, every function as "?".
  void RefreshViews();

  // A click on the File view's header column `column` (-1 right of the last one) sorts by it, a second
  // one reverses; then the views are rebuilt.
  void HeaderClick(int column);
  // The user dragged the File view's column `from` to `to` (the grid has moved it): the column becomes
  // the sort column, the map follows and is stored, the views are rebuilt.
  void ColumnMoved(int from, int to);

  const TColumnMap& ColumnMap() const { return columnMap_; }
  // The sort column and direction of the current layout.
  TSortPair SortPair() const;

 private:
  void SetSortPair(TSortPair pair);
  void BuildFileView();
  void BuildMemoryView();
  // The stored widths for a grid about to show `layout`: none when it shows that layout already.
  std::vector<int> WidthsToLoad(TRecordView view, TViewLayout layout);
  void HideView(TRecordView view);

  TWorkspace& ws_;
  TSettingsFile& settings_;
  const TDevice& device_;
  TRecordViewsWindow& window_;
  TColumnMap columnMap_;
};
