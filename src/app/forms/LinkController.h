#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "app/CommandStates.h"
#include "link/LinkCommands.h"

class QAction;
class QToolButton;
class QWidget;
class TLoginForm;
class TChangePassForm;
class TCommForm;
class TInfoForm;
template <class T>
class TLazyWindow;

// The login, password, connection and transfer commands on the main
// window: the window's side of them (dialogs, notice, progress window,
// command states) and the close that waits until they end.
class TLinkController : public TLinkShell {
 public:
  struct TWidgets {
    // The main window, closed once nothing runs.
    QWidget* Window = nullptr;
    QAction* MenuLogin = nullptr;
    // Download's and Upload's tool buttons, released when a command ends.
    std::array<QToolButton*, 2> TransferButtons{};
  };
  // What it asks of the window and of the other parts.
  struct TCalls {
    TCommandStateChange ChangeCommandState;
    std::function<void(kvx::MainPage page)> ShowPage;
    // The record views'.
    std::function<void()> RefreshViews;
    std::function<void()> HideMemoryView;
    // Online mode's battery list.
    std::function<void()> RefreshBatteryUserInfo;
    // The file commands'.
    std::function<void()> MenuCloseClick;
    std::function<bool()> MemoryDropQuery;
    std::function<bool()> RecordsDropQuery;
    // Online mode's.
    std::function<void()> StopOnline;
    std::function<void()> MenuOnlineClick;
  };
  TLinkController(TWorkspace& workspace, TKomunikace& connection, TRx& receiver, const TWidgets& widgets,
                  TCalls calls);
  ~TLinkController() override;

  struct TWindows {
    TLazyWindow<TLoginForm>* LoginForm = nullptr;
    TLazyWindow<TChangePassForm>* ChangePassForm = nullptr;
    TLazyWindow<TCommForm>* CommForm = nullptr;
    TLazyWindow<TInfoForm>* InfoForm = nullptr;
  };
  void SetWindows(const TWindows& windows) { windows_ = windows; }

  TLinkCommands& Commands() { return commands_; }
  // A command or an exchange of the link runs.
  bool Busy() const;
  // Closes the main window once nothing runs any more.
  void CloseWhenIdle();

  int RunLoginForm(const QString& rxType, QString& password) override;
  int RunChangePassForm(const QString& rxType, QString& password) override;
  void ShowInfo(const QString& text) override;
  void CloseInfo() override;
  TProgressWindow& CommForm(const QString& label) override;
  void EnableCommCommands() override;
  void DisableCommCommands(TLinkHold hold) override;
  void ShowLoginState(bool loggedIn) override;
  void HideMemoryView() override;
  void RefreshViews() override;
  void RefreshBatteryUserInfo() override;
  void ShowPage(kvx::MainPage page) override;
  void MenuCloseClick() override;
  bool MemoryDropQuery() override;
  bool RecordsDropQuery() override;
  void StopOnline() override;
  void MenuOnlineClick() override;
  void ProcessEvents() override;

 private:
  void CloseIfIdle();

  TWorkspace& ws_;
  TKomunikace& connection_;
  const TWidgets widgets_;
  const TCalls calls_;
  TLinkCommands commands_;
  TWindows windows_;
  bool closePending_ = false;
  QMetaObject::Connection runningConnection_;
  QMetaObject::Connection busyConnection_;
};
