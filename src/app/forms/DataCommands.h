#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/CommandStates.h"
#include "platform/forms/LazyWindow.h"
#include "receiver/DataContext.h"
#include "receiver/FileCommands.h"
#include "receiver/RecordCommands.h"

class QLineEdit;
class QWidget;
class TEditForm;
class TGrid;
class TMonitor;
class TNewForm;
class TPageControl;
class TRx;
class TWorkspace;

// The main window's file and record commands: kvx::TFileCommands and
// kvx::TRecordCommands on the workspace's flags and records, with this
// window as their shell and the program's New dialog and record editor as
// their runners. The record views' rows give the positions.
class TDataCommands : public kvx::TFileShell {
 public:
  // The controls it reads; others drive them.
  struct TWidgets {
    // The main window: the dialogs' parent, its caption the file commands' title.
    QWidget* Window = nullptr;
    const TPageControl* Pages = nullptr;
    // The selected rows of the Memory, File and Monitoring pages' lists.
    const TGrid* MemGrid = nullptr;
    const TGrid* UserGrid = nullptr;
    const TGrid* MonitorGrid = nullptr;
    // The online panel's last reception, for Add.
    const QLineEdit* EditLastTx = nullptr;
    const QLineEdit* EditLastBtn = nullptr;
  };
  // What it asks of the window and of the other parts.
  struct TCalls {
    TCommandStateChange ChangeCommandState;
    std::function<void(kvx::MainPage page)> ShowPage;
    // The record views'.
    std::function<void()> RefreshViews;
    std::function<void()> LoadFileViewWidths;
    std::function<void()> SaveFileViewWidths;
    // The battery list's and the history's user data.
    std::function<void()> RefreshBatteryUserInfo;
    std::function<void()> RefreshHistoryUserInfo;
  };
  TDataCommands(TWorkspace& workspace, TRx& receiver, const TWidgets& widgets, TCalls calls);
  ~TDataCommands() override;

  // The program's dialogs. One of these two runs before the first command.
  void SetDialogs(TLazyWindow<TNewForm>& newForm, TLazyWindow<TEditForm>& editForm);
  // Scripts in place of the dialogs.
  void SetRunners(kvx::TFileDialogs& dialogs, kvx::TEditorRunner& editor);

  // The event monitor: the Monitoring page's Add, Edit and Delete, the
  // monitoring set-up's saving and its events' user data.
  TMonitor* Monitor = nullptr;

  void MenuNewClick();
  void MenuOpenClick();
  // Open of a named file (the start panel's last file).
  void OpenDataFile(const QString& path);
  void MenuOpenBackupClick();
  void MenuCloseClick();
  void MenuSaveClick();
  void MenuSaveAsClick();
  void MenuImportClick();
  void MenuAddClick();
  void MenuEditClick();
  void MenuDeleteClick();
  void BtnAddClick();
  bool FormCloseQuery();
  bool MemoryDropQuery();
  bool RecordsDropQuery();

  // kvx::TFileShell
  void RefreshViews() override;
  void RefreshUserInfo() override;
  void RefreshBatteryUserInfo() override;
  void RequestStatusRefresh() override;
  QString MainCaption() const override;
  bool FileViewShown() const override;
  void SaveFileViewWidths() override;
  void LoadFileViewWidths() override;
  void ShowPage(kvx::MainPage page) override;
  bool MonitorHasContent() const override;
  bool MonitorSaved() const override;
  bool SaveMonitor() override;

 private:
  // Runs `command` on the file commands, then reports the changed flags.
  template <class Command>
  void OnFiles(Command command);
  template <class Command>
  void OnRecords(Command command);
  // The record view of the active page; null on the other pages.
  const TGrid* RecordGrid() const;
  // The positions of the selected rows, top to bottom.
  static std::vector<int> SelectedPositions(const TGrid& grid);
  // The Monitoring page is active and has its monitor.
  TMonitor* PageMonitor() const;

  const TWidgets widgets_;
  const TCalls calls_;
  TWorkspace& ws_;
  kvx::DataContext ctx_;
  std::unique_ptr<kvx::TFileDialogs> ownDialogs_;
  std::unique_ptr<kvx::TEditorRunner> ownEditor_;
  kvx::TFileDialogs* dialogs_ = nullptr;
  kvx::TEditorRunner* editor_ = nullptr;
};
