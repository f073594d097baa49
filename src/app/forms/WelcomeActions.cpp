#include "app/forms/WelcomeActions.h"

#include "link/Komunikace.h"

void TWelcomeActions::MenuNewClick() { calls_.MenuNewClick(); }
void TWelcomeActions::MenuOpenClick() { calls_.MenuOpenClick(); }

void TWelcomeActions::OpenDataFile(const QString& path) { calls_.OpenDataFile(path); }

void TWelcomeActions::MenuLoginClick() { calls_.MenuLoginClick(); }

// The connection command: it also stops online mode for the dialog and restarts it after, and refuses
// while another link command runs.
void TWelcomeActions::CommSetup() { calls_.MenuCommSetupClick(); }

QString TWelcomeActions::ConnectionText() const { return connection_.ConnectionText; }
