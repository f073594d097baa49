#include "app/forms/AppSetupWindowShell.h"

#include "app/forms/AppSetupForm.h"
#include "app/forms/MainForm.h"
#include "app/forms/MonitorPageController.h"
#include "monitor/Monitor.h"

TAppSetupWindowShell::TAppSetupWindowShell(TAppSetupForm& form, TMainForm& window)
    : Command(window.Shell(), *this), form_(form), window_(window) {}

bool TAppSetupWindowShell::RunAppSetup(TAppSetupValues& values) {
  form_.Values = values;
  if (!form_.Execute()) return false;
  values = form_.Values;
  return true;
}

void TAppSetupWindowShell::CollectSettings(TAppSettings& settings) { window_.CollectSettings(settings); }

void TAppSetupWindowShell::RefreshViews() { window_.RefreshViews(); }

void TAppSetupWindowShell::SetSoundOutputs(bool soundCard, bool soundSpeaker) {
  window_.MonitorPage().Sound().SetOutputs(soundCard, soundSpeaker);
}

void TAppSetupWindowShell::RefreshMonitorGrids() {
  window_.MonitorPage().RefreshMonitorGrid();
  window_.MonitorPage().Monitor().MessageGridRefresh();
}
