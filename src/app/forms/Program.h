#pragma once

#include <QStringList>

#include "app/forms/FindForm.h"
#include "app/forms/MainForm.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/CommSetupForm.h"
#include "link/forms/InfoForm.h"
#include "link/forms/LoginForm.h"
#include "receiver/Workspace.h"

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
  TFindForm FindForm{Workspace.LanguageTable, &MainForm};
};
