#include "app/forms/WelcomeActions.h"

#include <QAction>

#include "app/forms/DataCommands.h"
#include "app/forms/MainForm.h"

void TWelcomeActions::Trigger(const char* action) {
  if (auto* a = form_.findChild<QAction*>(QLatin1String(action))) a->trigger();
}

void TWelcomeActions::MenuNewClick() { Trigger("MenuNew"); }
void TWelcomeActions::MenuOpenClick() { Trigger("MenuOpen"); }

void TWelcomeActions::OpenDataFile(const QString& path) { form_.DataCommands().OpenDataFile(path); }

void TWelcomeActions::MenuLoginClick() { Trigger("MenuLogin"); }
void TWelcomeActions::CommSetup() { Trigger("MenuCommSetup"); }

QString TWelcomeActions::ConnectionText() const { return form_.Shell().Connection.ConnectionText; }
