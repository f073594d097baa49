#pragma once

#include <QObject>
#include <QString>

#include "link/LinkCommands.h"

class TMainForm;
class TLoginForm;
class TChangePassForm;
class TCommForm;
class TInfoForm;
namespace Ui {
class TMainForm;
}

// The login, password, connection and transfer commands on the main
// window: the window's side of them (dialogs, notice, progress window,
// command states) and the close that waits until they end.
class TLinkController : public TLinkShell {
 public:
  explicit TLinkController(TMainForm& form);
  ~TLinkController() override;

  struct TWindows {
    TLoginForm* LoginForm = nullptr;
    TChangePassForm* ChangePassForm = nullptr;
    TCommForm* CommForm = nullptr;
    TInfoForm* InfoForm = nullptr;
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
  void ShowPage(kvx::MainPage page) override;
  void MenuCloseClick() override;
  bool MemoryDropQuery() override;
  bool RecordsDropQuery() override;
  void StopOnline() override;
  void MenuOnlineClick() override;
  void ProcessEvents() override;

 private:
  void CloseIfIdle();

  TMainForm& form_;
  const Ui::TMainForm& ui_;
  TLinkCommands commands_;
  TWindows windows_;
  bool closePending_ = false;
  QMetaObject::Connection runningConnection_;
  QMetaObject::Connection busyConnection_;
};
