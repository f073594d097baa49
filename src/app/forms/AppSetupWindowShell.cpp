#include "app/forms/AppSetupWindowShell.h"

#include "app/MainWindowShell.h"
#include "app/forms/AppSetupForm.h"

bool TAppSetupWindowShell::RunAppSetup(TAppSetupValues& values) {
  form_.Values = values;
  if (!form_.Execute()) return false;
  values = form_.Values;
  return true;
}

void TAppSetupWindowShell::CollectSettings(TAppSettings& settings) { window_.CollectSettings(settings); }

void TAppSetupWindowShell::RefreshViews() { window_.RefreshViews(); }
