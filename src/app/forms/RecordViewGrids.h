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
// active page's grid. It alone drives MemGrid and UserGrid: the other parts of the window read them, and
// change them through the calls below.
class TRecordViewGrids : public QObject, public TRecordViewsWindow, public TFindWindow {
  Q_OBJECT

 public:
  struct TWidgets {
    QWidget* Window = nullptr;
    const TPageControl* Pages = nullptr;
    const QWidget* MessagesPanel = nullptr;
    // The grids of the Memory, File, History and Battery pages; Find selects a row on the last two.
    std::array<TGrid*, 4> Grids{};
  };
  TRecordViewGrids(TWorkspace& workspace, TSettingsFile& settings, const TDevice& device,
                   const TWidgets& widgets);

  void SetDialogs(TLazyWindow<TInfoForm>* infoForm, TLazyWindow<TFindForm>* findForm);
  // Rebuilds the Battery and History pages at the end of every views rebuild.
  void SetListsRefresh(std::function<void()> refresh) { listsRefresh_ = std::move(refresh); }

  TRecordViews Views;
  TFindCommands Find;

  // The File view's widths: from the settings for the current layout, and back.
  void LoadFileViewWidths();
  void SaveFileViewWidths();
  // Logout: the Memory view's widths stored, the view emptied and hidden.
  void HideMemoryView();
  // The settings moved the File view's column `from` to `to`: its width goes with it.
  void MoveFileViewWidth(int from, int to);
  // Searches both record views from their first rows for `serial`; true when a row was selected.
  bool FindSerial(const QString& serial);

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

  TWorkspace& ws_;
  TSettingsFile& settings_;
  TWidgets widgets_;
  TLazyWindow<TInfoForm>* infoForm_ = nullptr;
  TLazyWindow<TFindForm>* findForm_ = nullptr;
  bool working_ = false;
  std::function<void()> listsRefresh_;
};
