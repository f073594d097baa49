#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "app/FindCommands.h"
#include "app/RecordViews.h"
#include "platform/forms/LazyWindow.h"

class TGrid;
class TPageControl;
class TInfoForm;
class TFindForm;
class QWidget;

// The record views and Find on the main window's grids: puts the rows into MemGrid and UserGrid with
// their drawing, takes the File view's header clicks and column moves, and runs the find dialog on the
// active page's grid.
class TRecordViewGrids : public QObject, public TRecordViewsWindow, public TFindWindow {
  Q_OBJECT

 public:
  struct TWidgets {
    QWidget* Window = nullptr;
    TPageControl* Pages = nullptr;
    QWidget* MessagesPanel = nullptr;
    // The grids of the Memory, File, History and Battery pages.
    std::array<TGrid*, 4> Grids{};
  };
  TRecordViewGrids(TWorkspace& workspace, TSettingsFile& settings, const TDevice& device,
                   const TWidgets& widgets);

  void SetDialogs(TInfoForm* infoForm, TLazyWindow<TFindForm>* findForm);
  // Rebuilds the Battery and History pages at the end of every views rebuild.
  void SetListsRefresh(std::function<void()> refresh) { listsRefresh_ = std::move(refresh); }

  TRecordViews Views;
  TFindCommands Find;

  // TRecordViewsWindow
  void BeginRebuild() override;
  void EndRebuild() override;
  void ShowWorking(const QString& text) override;
  void HideWorking() override;
  bool ViewShown(TRecordView view) const override;
  void ShowView(TRecordView view, const TGridRows& rows, const std::vector<int>& widths) override;
  void HideView(TRecordView view) override;
  std::vector<int> ViewWidths(TRecordView view) const override;
  const TGridRows& ViewRows(TRecordView view) const override;
  int CurrentRow(TRecordView view) const override;
  void SetCurrentRow(TRecordView view, int row) override;
  void RefreshLists() override;
  // TFindWindow
  int ActivePageIndex() const override;
  const TGridRows& PageRows(kvx::MainPage page) const override;
  void SelectRow(kvx::MainPage page, int row) override;
  bool RunFindDialog(const QStringList& items, TFindState& state) override;

 private:
  TGrid& Grid(TRecordView view) const;

  TWidgets widgets_;
  TInfoForm* infoForm_ = nullptr;
  TLazyWindow<TFindForm>* findForm_ = nullptr;
  bool working_ = false;
  std::function<void()> listsRefresh_;
};
