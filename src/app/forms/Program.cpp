#include "app/forms/Program.h"

TProgram::TProgram(const QString& appDir, const QStringList& arguments) {
  MainForm.FormCreate(appDir, arguments);
  MainForm.SetWindows({&CommForm, &CommSetupForm, &InfoForm, &LoginForm, &ChangePassForm, &NewForm, &EditForm,
                       &AppSetupForm, &FindForm, &MonitorEditForm, &MonitorEventEditForm, &MonitorAddForm});
}
