#include "app/forms/WelcomeActions.h"

#include <QAction>

#include "app/forms/DataCommands.h"
#include "app/forms/MainForm.h"
#include "ui_MainForm.h"

const Ui::TMainForm& TWelcomeActions::Layout() const { return *form_.Controls().Layout; }

void TWelcomeActions::MenuNewClick() { Layout().MenuNew->trigger(); }
void TWelcomeActions::MenuOpenClick() { Layout().MenuOpen->trigger(); }

void TWelcomeActions::OpenDataFile(const QString& path) { form_.DataCommands().OpenDataFile(path); }

void TWelcomeActions::MenuLoginClick() { Layout().MenuLogin->trigger(); }
void TWelcomeActions::CommSetup() { Layout().MenuCommSetup->trigger(); }

QString TWelcomeActions::ConnectionText() const { return form_.Shell().Connection.ConnectionText; }
