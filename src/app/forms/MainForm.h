#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/ApplicationShell.h"
#include "app/CommandStates.h"
#include "app/MainWindowShell.h"
#include "app/forms/MainControls.h"
#include "platform/forms/FormTexts.h"

class TGrid;
class TPageControl;
class QLabel;
class QMenu;
class QTimer;
class TCommForm;
class TCommSetupForm;
class TInfoForm;
class TLoginForm;
class TChangePassForm;
class TLinkController;
class TAppSetupForm;
class TAppSetupWindowShell;
class TDataCommands;
class TNewForm;
class TEditForm;
class TOnlineController;
class TFindForm;
class TRecordViewGrids;
class TMonitorAddForm;
class TMonitorEditForm;
class TMonitorEventEditForm;
class TMonitorPageController;
class TOutputGrids;
class TWelcomeForm;
class TAboutForm;
template <class T>
class TLazyWindow;
namespace kvx {
class BlockedCloseFilter;
class ListKeyFilter;
}  // namespace kvx

// The main window: menus, tool bar, the five pages, the online panel, the
// messages panel and the status bar. Its handlers forward to the
// application shell; the state lives in the workspace.
class TMainForm : public QMainWindow, public TMainWindowShell {
  Q_OBJECT

 public:
  explicit TMainForm(TWorkspace& workspace, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The dialogs the program block made after this window, or makes at their first use.
  struct TWindows {
    TCommForm* CommForm = nullptr;
    TLazyWindow<TCommSetupForm>* CommSetupForm = nullptr;
    TInfoForm* InfoForm = nullptr;
    TLoginForm* LoginForm = nullptr;
    TChangePassForm* ChangePassForm = nullptr;
    TLazyWindow<TWelcomeForm>* WelcomeForm = nullptr;
    TLazyWindow<TNewForm>* NewForm = nullptr;
    TLazyWindow<TEditForm>* EditForm = nullptr;
    TLazyWindow<TAppSetupForm>* AppSetupForm = nullptr;
    TLazyWindow<TAboutForm>* AboutForm = nullptr;
    TLazyWindow<TFindForm>* FindForm = nullptr;
    TLazyWindow<TMonitorEditForm>* MonitorEditForm = nullptr;
    TLazyWindow<TMonitorEventEditForm>* MonitorEventEditForm = nullptr;
    TMonitorAddForm* MonitorAddForm = nullptr;
  };
  void SetWindows(const TWindows& windows);

  TApplicationShell& Shell() { return shell_; }
  TWorkspace& Workspace() { return ws_; }
  TPageControl* PageControl() const;
  const TMainControls& Controls() const { return controls_; }
  // What the enabled commands follow; a change is shown at once.
  const TCommandState& CommandState() const { return commandState_; }
  void ChangeCommandState(const std::function<void(TCommandState&)>& change);
  TMonitorPageController& MonitorPage() { return *monitorPage_; }

  // The texts that the language table sets, in the order they are applied.
  static std::span<const kvx::TTextBinding> Texts();

  void FormCreate(const QString& appDir, const QStringList& arguments);
  void FormShow();
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void MenuExitClick();
  void MenuAboutClick();
  void PageControlChange();
  void MenuAppSetupClick();

  // File and record commands.
  TDataCommands& DataCommands() { return *dataCommands_; }
  void MenuNewClick();
  void MenuOpenClick();
  void MenuOpenBackupClick();
  void MenuCloseClick();
  void MenuSaveClick();
  void MenuSaveAsClick();
  void MenuImportClick();
  void MenuAddClick();
  void MenuEditClick();
  void MenuDeleteClick();
  void BtnAddClick();
  // False when the window must stay open.
  bool FormCloseQuery();
  // The record views and Find.
  TRecordViewGrids& RecordViews() { return *views_; }
  void MenuFindClick();
  void MenuFindNextClick();
  bool FindNext();

  // Online mode, the Battery and History pages.
  TOnlineController& Online() { return *online_; }
  // Print and Export.
  TOutputGrids& Output() { return *output_; }
  void MenuPrintClick();
  void MenuExportClick();

  // TStatusTarget
  TStatusInput StatusInput() const override;
  void ApplyStatus(const TStatusView& view) override;
  void SetEditingEnabled(bool enabled) override;
  // TMainWindowShell
  void ApplyLanguage() override;
  void ApplySettings(const TAppSettings& settings) override;
  void CollectSettings(TAppSettings& settings) override;
  std::vector<int> MemoryViewWidths() const override;
  std::vector<int> FileViewWidths() const override;
  void CloseMainWindow() override;
  void ShowWelcome() override;
  void FocusStartWindows() override;
  void ShowPage(kvx::MainPage page) override;
  void RefreshViews() override;
  void ShareLanguageTable() override;
  void LoadLists() override;
  void MenuOnlineClick() override;
  void StopOnline() override;
  void RefreshBatteryUserInfo() override;
  void RefreshHistoryUserInfo() override;
  void RefreshUserInfo() override;
  void LoadFileViewWidths() override;
  void InitMonitor() override;
  bool OpenMonitorFile(const QString& path) override;
  void MenuMonitorClick() override;
  void ClosePickHint() override;
  void MenuOpenMonitoringClick();
  void MenuSaveMonitoringAsClick();

  // Login, password, connection settings and transfers.
  void MenuLoginClick();
  void MenuPassChangeClick();
  void MenuCommSetupClick();
  void MenuUploadClick();
  void MenuDownloadClick() override;
  void EnableCommCommands() override;
  void DisableCommCommands(TLinkHold hold);
  void Logout() override;
  TLinkController& Link() { return *link_; }
  // Notes a close of this window that the window system asked for while a
  // modal window of a running command blocked it.
  kvx::BlockedCloseFilter& BlockedClose() { return *blockedClose_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  static std::vector<int> ColumnWidths(const TGrid& grid);
  TGrid* FixedGrid(TFixedGrid which) const;
  // The menu item whose command a tool button (TCommand::ToolButton...) runs.
  QAction* ToolAction(TCommand button) const;
  // The normal geometry as the settings keep it (frame corner, client size),
  // kept on a screen.
  void PlaceWindow(const QRect& stored);
  // The least size of the window's design (600 x 500), or what its controls
  // need at the font, when more.
  void FitMinimumSize();

  TWorkspace& ws_;
  std::unique_ptr<Ui::TMainForm> ui_;
  TApplicationShell shell_;
  TWindows windows_;
  QSize layoutMinimum_;
  // Shows every command's enabled state.
  void ApplyCommandStates();

  TMainControls controls_;
  // The edit commands are enabled in the layout until the first status refresh.
  TCommandState commandState_{.Editing = true};
  std::array<QLabel*, 5> statusPanels_{};
  std::unique_ptr<TDataCommands> dataCommands_;
  TMonitorPageController* monitorPage_ = nullptr;
  bool shown_ = false;
  // Placed before the window manager framed the window.
  std::optional<QRect> unframedPlace_;
  bool closed_ = false;
  std::unique_ptr<TLinkController> link_;
  std::unique_ptr<kvx::BlockedCloseFilter> blockedClose_;
  std::unique_ptr<kvx::ListKeyFilter> listKeys_;
  std::unique_ptr<TRecordViewGrids> views_;
  std::unique_ptr<TAppSetupWindowShell> appSetup_;
  std::unique_ptr<TOnlineController> online_;
  std::unique_ptr<TOutputGrids> output_;
};
