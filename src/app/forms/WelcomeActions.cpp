#include "app/forms/WelcomeActions.h"

#include <QAction>

#include "link/Komunikace.h"

void TWelcomeActions::MenuNewClick() { widgets_.MenuNew->trigger(); }
void TWelcomeActions::MenuOpenClick() { widgets_.MenuOpen->trigger(); }

void TWelcomeActions::OpenDataFile(const QString& path) { openDataFile_(path); }

void TWelcomeActions::MenuLoginClick() { widgets_.MenuLogin->trigger(); }
void TWelcomeActions::CommSetup() { widgets_.MenuCommSetup->trigger(); }

QString TWelcomeActions::ConnectionText() const { return connection_.ConnectionText; }
