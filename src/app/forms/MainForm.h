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
#include "app/WindowPlacement.h"
#include "platform/GridRows.h"
#include "platform/forms/FormTexts.h"

class TGrid;
class TPageControl;
class TStatusPanels;
class QAction;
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
class TWelcomeActions;
class TWelcomeCommands;
class TAboutForm;
template <class T>
class TLazyWindow;
namespace kvx {
class BlockedCloseFilter;
class ListKeyFilter;
}  // namespace kvx
namespace Ui {
class TMainForm;
}

// The main window: menus, tool bar, the five pages, the online panel, the
// messages panel and the status bar. It makes its parts (the controllers),
// hands each the controls it drives and the calls it needs, and connects
// each menu item to its part's handler; the window itself keeps the pages,
// the command states, the status bar, its texts, settings and geometry.
// The life cycle is the application shell's; the state lives in the
// workspace.
class TMainForm : public QMainWindow, public TMainWindowShell {
  Q_OBJECT

 public:
  explicit TMainForm(TWorkspace& workspace, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The dialogs the program block made after this window, or makes at their first use.
  struct TWindows {
    TLazyWindow<TCommForm>* CommForm = nullptr;
    TLazyWindow<TCommSetupForm>* CommSetupForm = nullptr;
    TLazyWindow<TInfoForm>* InfoForm = nullptr;
    TLazyWindow<TLoginForm>* LoginForm = nullptr;
    TLazyWindow<TChangePassForm>* ChangePassForm = nullptr;
    TLazyWindow<TWelcomeForm>* WelcomeForm = nullptr;
    TLazyWindow<TNewForm>* NewForm = nullptr;
    TLazyWindow<TEditForm>* EditForm = nullptr;
    TLazyWindow<TAppSetupForm>* AppSetupForm = nullptr;
    TLazyWindow<TAboutForm>* AboutForm = nullptr;
    TLazyWindow<TFindForm>* FindForm = nullptr;
    TLazyWindow<TMonitorEditForm>* MonitorEditForm = nullptr;
    TLazyWindow<TMonitorEventEditForm>* MonitorEventEditForm = nullptr;
    TLazyWindow<TMonitorAddForm>* MonitorAddForm = nullptr;
  };
  void SetWindows(const TWindows& windows);

  // The parts, for the program block and the tests.
  TApplicationShell& Shell() { return shell_; }
  TWorkspace& Workspace() { return ws_; }
  TPageControl* PageControl() const;
  TDataCommands& DataCommands() { return *dataCommands_; }
  TRecordViewGrids& RecordViews() { return *views_; }
  TOnlineController& Online() { return *online_; }
  TOutputGrids& Output() { return *output_; }
  TMonitorPageController& MonitorPage() { return *monitorPage_; }
  TLinkController& Link() { return *link_; }
  TWelcomeCommands& WelcomeCommands();
  // Notes a close of this window that the window system asked for while a
  // modal window of a running command blocked it.
  kvx::BlockedCloseFilter& BlockedClose() { return *blockedClose_; }

  // What the enabled commands follow; a change is shown at once.
  const TCommandState& CommandState() const { return commandState_; }
  void ChangeCommandState(const std::function<void(TCommandState&)>& change);

  // The texts that the language table sets, in the order they are applied.
  static std::span<const kvx::TTextBinding> Texts();

  void MenuAboutClick();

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
  void ShowWelcome(bool afterFirstPaint) override;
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
  void MenuDownloadClick() override;
  void EnableCommCommands() override;
  void Logout() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The parts, each with the controls it drives and the calls it needs,
  // one maker a part. The calls find the other parts when they run; only
  // the data commands take another part (the monitor) when made.
  void MakeParts();
  void MakeMonitorPage();
  void MakeRecordViews();
  void MakeOutput();
  void MakeLink();
  void MakeDataCommands();
  void MakeOnline();
  void MakeAppSetup();
  void MakeWelcome();
  // The calls several parts get of the window.
  TCommandStateChange ChangeStateCall();
  std::function<void(kvx::MainPage)> ShowPageCall();
  std::function<void()> RefreshViewsCall();
  // Each menu item, button and shortcut to its part's handler.
  void ConnectCommands();
  TGrid* FixedGrid(TFixedGrid which) const;
  // The header and typical values the fixed grid's rows give it.
  TGridRows FixedGridHead(TFixedGrid which) const;
  // The menu item whose command a tool button (TCommand::ToolButton...) runs.
  QAction* ToolAction(TCommand button) const;
  // The normal geometry as the settings keep it (frame corner, client size),
  // kept on a screen.
  void PlaceWindow(const QRect& stored);
  // The least size of the window's design (600 x 500), or what its controls
  // need at the font, when more; none of it depends on the texts shown.
  QSize WantedMinimum() const;
  // The wanted minimum, but never more than the window's screen leaves it.
  void FitMinimumSize();
  // Between the frame and the client area; none before the window is framed.
  QMargins FrameMargins() const;
  // The start panel that waited for the first paint.
  void ShowWaitingWelcome();

  TWorkspace& ws_;
  std::unique_ptr<Ui::TMainForm> ui_;
  TApplicationShell shell_;
  TWindows windows_;
  QSize layoutMinimum_;
  // Shows every command's enabled state.
  void ApplyCommandStates();

  // The pick menu's items that follow the command state.
  QAction* addPopupMemory_ = nullptr;
  QAction* addPopupUser_ = nullptr;
  // The edit commands are enabled in the layout until the first status refresh.
  TCommandState commandState_{.Editing = true};
  TStatusPanels* statusPanels_ = nullptr;
  std::unique_ptr<TDataCommands> dataCommands_;
  TMonitorPageController* monitorPage_ = nullptr;
  bool shown_ = false;
  // The start panel waits for the first paint: where its centring would have put it when it was due.
  std::optional<TDialogPlace> welcomeWaits_;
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
  std::unique_ptr<TWelcomeActions> welcome_;
};
