#pragma once

#include <QStringList>

#include "app/Find.h"
#include "platform/GridRows.h"
#include "receiver/Workspace.h"

class TRecordViews;

// What Find needs of the main window: the active page, its grid and the find dialog.
class TFindWindow {
 public:
  virtual ~TFindWindow() = default;
  virtual int ActivePageIndex() const = 0;
  virtual const TGridRows& PageRows(kvx::MainPage page) const = 0;
  // Makes `row` the current row of the page's grid, scrolled into view.
  virtual void SelectRow(kvx::MainPage page, int row) = 0;
  // The find dialog with the column choices `items` over `state`; true when it accepted a text.
  virtual bool RunFindDialog(const QStringList& items, TFindState& state) = 0;
};

// Find and Find next on the grid of the active page.
class TFindCommands {
 public:
  TFindCommands(TWorkspace& workspace, const TRecordViews& views, TFindWindow& window);

  void MenuFindClick();
  void MenuFindNextClick();
  // Searches the active page on from its last hit; true when a row was selected.
  bool FindNext();

  TFindState State;

 private:
  kvx::MainPage ActivePage() const;

  TWorkspace& ws_;
  const TRecordViews& views_;
  TFindWindow& window_;
};
