#include "app/forms/Program.h"

TProgram::TProgram(const QString& appDir, const QStringList& arguments) {
  MainForm.Shell().FormCreate(appDir, arguments);
  MainForm.SetWindows({&CommForm, &CommSetupForm, &InfoForm, &LoginForm, &ChangePassForm, &WelcomeForm,
                       &NewForm, &EditForm, &AppSetupForm, &AboutForm, &FindForm, &MonitorEditForm,
                       &MonitorEventEditForm, &MonitorAddForm});
}
