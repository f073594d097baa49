#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "app/ApplicationShell.h"
#include "app/MainWindowShell.h"

namespace Ui {
class TMainForm;
}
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
class TFindForm;
class TRecordViewGrids;

// One text of the language table on one control of a window.
struct TTextBinding {
  const char* object;
  int text;
};

// The main window: menus, tool bar, the five pages, the online panel, the
// messages panel and the status bar. Its handlers forward to the
// application shell; the state lives in the workspace.
class TMainForm : public QMainWindow, public TMainWindowShell {
  Q_OBJECT

 public:
  explicit TMainForm(TWorkspace& workspace, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The dialogs the program block made after this window.
  struct TWindows {
    TCommForm* CommForm = nullptr;
    TCommSetupForm* CommSetupForm = nullptr;
    TInfoForm* InfoForm = nullptr;
    TLoginForm* LoginForm = nullptr;
    TChangePassForm* ChangePassForm = nullptr;
    TFindForm* FindForm = nullptr;
  };
  void SetWindows(const TWindows& windows);

  TApplicationShell& Shell() { return shell_; }
  TWorkspace& Workspace() { return ws_; }
  TPageControl* PageControl() const;
  TGrid* Grid(const char* name) const;

  // The texts that the language table sets, in the order they are applied.
  static const std::vector<TTextBinding>& TextBindings();

  void FormCreate(const QString& appDir, const QStringList& arguments);
  void FormShow();
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void MenuExitClick();
  void MenuAboutClick();
  void PageControlChange();

  // The record views and Find.
  TRecordViewGrids& RecordViews() { return *views_; }
  void MenuFindClick();
  void MenuFindNextClick();
  bool FindNext();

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
  void ShowPage(int page) override;
  void RefreshViews() override;
  void ShareLanguageTable() override;

  // Login, password, connection settings and transfers.
  void MenuLoginClick();
  void MenuPassChangeClick();
  void MenuCommSetupClick();
  void MenuUploadClick();
  void MenuDownloadClick() override;
  void EnableCommCommands() override;
  void DisableCommCommands(int mode);
  void Logout() override;
  TLinkController& Link() { return *link_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  static std::vector<int> ColumnWidths(const TGrid& grid);

  TWorkspace& ws_;
  std::unique_ptr<Ui::TMainForm> ui_;
  TApplicationShell shell_;
  TWindows windows_;
  std::array<QLabel*, 5> statusPanels_{};
  QTimer* OnLineTimer = nullptr;
  QTimer* TimeOutTimer = nullptr;
  QTimer* BlinkTimer = nullptr;
  QMenu* AddPopupMenu = nullptr;
  bool shown_ = false;
  bool closed_ = false;
  std::unique_ptr<TLinkController> link_;
  std::unique_ptr<TRecordViewGrids> views_;
};
