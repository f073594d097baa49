#pragma once

#include <QStringList>

#include "app/forms/AboutForm.h"
#include "app/forms/AppSetupForm.h"
#include "app/forms/FindForm.h"
#include "app/forms/MainForm.h"
#include "app/forms/NewForm.h"
#include "app/forms/WelcomeForm.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/CommSetupForm.h"
#include "link/forms/InfoForm.h"
#include "link/forms/LoginForm.h"
#include "monitor/forms/MonitorAddForm.h"
#include "monitor/forms/MonitorEditForm.h"
#include "monitor/forms/MonitorEventEditForm.h"
#include "platform/forms/LazyWindow.h"
#include "receiver/Workspace.h"
#include "receiver/forms/EditForm.h"

// The program block: the shared state and the windows, made in their order
// (the main window first) and kept for the whole run; the dialogs, which no
// start without the start panel shows, are made when first used. Needs the application object.
class TProgram {
 public:
  // `appDir` the program's folder, `arguments` the command line without the program.
  TProgram(const QString& appDir, const QStringList& arguments);

  TWorkspace Workspace;
  TMainForm MainForm{Workspace};
  TLazyWindow<TCommForm> CommForm{[this] { return std::make_unique<TCommForm>(&MainForm); }};
  TLazyWindow<TCommSetupForm> CommSetupForm{[this] { return std::make_unique<TCommSetupForm>(&MainForm); }};
  TLazyWindow<TLoginForm> LoginForm{[this] { return std::make_unique<TLoginForm>(&MainForm); }};
  TLazyWindow<TChangePassForm> ChangePassForm{
      [this] { return std::make_unique<TChangePassForm>(&MainForm); }};
  TLazyWindow<TInfoForm> InfoForm{[this] { return std::make_unique<TInfoForm>(&MainForm); }};
  // Made only when a start shows it.
  TLazyWindow<TWelcomeForm> WelcomeForm{
      [this] { return std::make_unique<TWelcomeForm>(Workspace, MainForm.WelcomeCommands(), &MainForm); }};
  TLazyWindow<TNewForm> NewForm{Dialog<TNewForm>()};
  TLazyWindow<TEditForm> EditForm{Dialog<TEditForm>()};
  TLazyWindow<TAppSetupForm> AppSetupForm{Dialog<TAppSetupForm>()};
  TLazyWindow<TAboutForm> AboutForm{Dialog<TAboutForm>()};
  TLazyWindow<TFindForm> FindForm{Dialog<TFindForm>()};
  TLazyWindow<TMonitorEditForm> MonitorEditForm{Dialog<TMonitorEditForm>()};
  TLazyWindow<TMonitorAddForm> MonitorAddForm{Dialog<TMonitorAddForm>()};
  TLazyWindow<TMonitorEventEditForm> MonitorEventEditForm{Dialog<TMonitorEventEditForm>()};

 private:
  // A dialog of the main window in the program's language.
  template <class T>
  std::function<std::unique_ptr<T>()> Dialog() {
    return [this] { return std::make_unique<T>(Workspace.LanguageTable, &MainForm); };
  }
};
