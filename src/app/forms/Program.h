#pragma once

#include <QStringList>

#include "app/forms/AboutForm.h"
#include "app/forms/AppSetupForm.h"
#include "app/forms/FindForm.h"
#include "app/forms/MainForm.h"
#include "app/forms/NewForm.h"
#include "app/forms/WelcomeActions.h"
#include "app/forms/WelcomeForm.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/CommSetupForm.h"
#include "link/forms/InfoForm.h"
#include "link/forms/LoginForm.h"
#include "monitor/forms/MonitorAddForm.h"
#include "monitor/forms/MonitorEditForm.h"
#include "monitor/forms/MonitorEventEditForm.h"
#include "receiver/Workspace.h"
#include "receiver/forms/EditForm.h"

// The program block: the shared state and the windows, made in their order
// (the main window first) and kept for the whole run. Needs the application
// object.
class TProgram {
 public:
  // `appDir` the program's folder, `arguments` the command line without the program.
  TProgram(const QString& appDir, const QStringList& arguments);

  TWorkspace Workspace;
  TMainForm MainForm{Workspace};
  TCommForm CommForm{&MainForm};
  TCommSetupForm CommSetupForm{&MainForm};
  TLoginForm LoginForm{&MainForm};
  TChangePassForm ChangePassForm{&MainForm};
  TInfoForm InfoForm{&MainForm};
  TWelcomeActions WelcomeActions{MainForm};
  TWelcomeForm WelcomeForm{Workspace, WelcomeActions, &MainForm};
  TNewForm NewForm{Workspace.LanguageTable, &MainForm};
  TEditForm EditForm{Workspace.LanguageTable, &MainForm};
  TAppSetupForm AppSetupForm{Workspace.LanguageTable, &MainForm};
  TAboutForm AboutForm{Workspace.LanguageTable, &MainForm};
  TFindForm FindForm{Workspace.LanguageTable, &MainForm};
  TMonitorEditForm MonitorEditForm{Workspace.LanguageTable, &MainForm};
  TMonitorAddForm MonitorAddForm{Workspace.LanguageTable, &MainForm};
  TMonitorEventEditForm MonitorEventEditForm{Workspace.LanguageTable, &MainForm};
};
