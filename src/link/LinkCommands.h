#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

#include "link/Kom.h"
#include "link/LinkHold.h"
#include "link/PasswordChecks.h"
#include "receiver/DataContext.h"
#include "receiver/MainPage.h"
#include "receiver/Workspace.h"

class TKomunikace;
class TRx;

// What the login, password and transfer commands need of the main window.
// The main window implements it; tests implement it with a script.
class TLinkShell {
 public:
  virtual ~TLinkShell() = default;

  // The login prompt for a receiver with `password`: kPasswordAccepted,
  // kPasswordFirst (the first password then in `password`) or
  // kPasswordCancelled.
  virtual int RunLoginForm(const QString& rxType, QString& password) = 0;
  // The password change from `password`: kPasswordAccepted with the new one
  // in `password`, or kPasswordCancelled.
  virtual int RunChangePassForm(const QString& rxType, QString& password) = 0;
  // The working notice.
  virtual void ShowInfo(const QString& text) = 0;
  virtual void CloseInfo() = 0;
  // The progress window of the transfers, with its line above the bar.
  virtual TProgressWindow& CommForm(const QString& label) = 0;
  virtual void EnableCommCommands() = 0;
  virtual void DisableCommCommands(TLinkHold hold) = 0;
  // The look of Login: logged in or out.
  virtual void ShowLoginState(bool loggedIn) = 0;
  // Stores the Memory view's widths, hides it and empties it.
  virtual void HideMemoryView() = 0;
  virtual void RefreshViews() = 0;
  // The battery list's user numbers and texts anew from the records.
  virtual void RefreshBatteryUserInfo() = 0;
  virtual void ShowPage(kvx::MainPage page) = 0;
  // Closes the data file, asking to save it first.
  virtual void MenuCloseClick() = 0;
  // Before a logout drops the Memory view's records: asks to save changes
  // that no file and no receiver holds; false when the login must stay.
  virtual bool MemoryDropQuery() = 0;
  // Before a download replaces the records: asks to save changes that no
  // file holds (of the open data file, or of the Memory view without one);
  // false when the records must stay.
  virtual bool RecordsDropQuery() = 0;
  virtual void StopOnline() = 0;
  virtual void MenuOnlineClick() = 0;
  // Lets the message loop run once, without user input.
  virtual void ProcessEvents() = 0;
};

// Login, logout, password change, connection settings, download and upload
// on the shared state, the link and the logged-in receiver. Each command
// ends with the link closed and the communication commands enabled, on
// every way out; while one runs, the others refuse to start and the main
// window waits before it closes.
class TLinkCommands : public QObject {
  Q_OBJECT

 public:
  TLinkCommands(TWorkspace& workspace, TKomunikace& link, TRx& rx, TLinkShell& shell);

  // The path of the last backup written.
  QString LastBackupPath;
  // The local time a backup is named after.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

  void MenuLoginClick();
  void CompleteLogin();
  void Logout();
  void MenuPassChangeClick();
  void MenuCommSetupClick();
  void MenuDownloadClick();
  void MenuUploadClick();

  // A command is running (its nested waits included).
  bool Running() const { return running_ > 0; }
  // The backup file of a download of `model` at `time` in the program's
  // folder; a model name can never lead out of the Backup folder.
  static QString BackupFile(const QString& appDir, const QString& model, const QDateTime& time);

 signals:
  void runningChanged(bool running);

 private:
  class CommandRun;
  bool Blocked() const;
  kvx::DataContext Context();
  void Login();
  // After the receiver's identity was read, before a login or a password
  // change goes on: with a data file of another model open, asks whether to
  // close it (text 77). False when the file stays open, so that its model
  // stays the current one and nothing logs in.
  bool CloseOtherModelFile();
  // Logs out after the Memory view's save question; false when the user
  // keeps the login (Cancel).
  bool LogoutAsking();
  void LogoutNow();
  // These three: true when online mode ran before and is to restart.
  bool PassChange();
  bool Download();
  bool Upload();
  void WriteBackup();

  TWorkspace& ws_;
  TKomunikace& link_;
  TRx& rx_;
  TLinkShell& shell_;
  int running_ = 0;
};
