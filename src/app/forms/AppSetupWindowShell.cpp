#include "app/forms/AppSetupWindowShell.h"

#include <algorithm>
#include <vector>

#include "app/forms/AppSetupForm.h"
#include "app/forms/MainForm.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/OnlineController.h"
#include "monitor/Monitor.h"
#include "platform/forms/Grid.h"
#include "ui_MainForm.h"

TAppSetupWindowShell::TAppSetupWindowShell(TLazyWindow<TAppSetupForm>& form, TMainForm& window)
    : Command(window.Shell(), *this), form_(form), window_(window) {}

bool TAppSetupWindowShell::RunAppSetup(TAppSetupValues& values) {
  TAppSetupForm& form = *form_;
  form.Values = values;
  if (!form.Execute()) return false;
  values = form.Values;
  return true;
}

void TAppSetupWindowShell::CollectSettings(TAppSettings& settings) { window_.CollectSettings(settings); }

void TAppSetupWindowShell::RefreshViews() { window_.RefreshViews(); }

void TAppSetupWindowShell::FileViewColumnMoved(int from, int to) {
  TGrid* grid = window_.Controls().Layout->UserGrid;
  std::vector<int> widths;
  for (int c = 0; c <= std::max(from, to); ++c) widths.push_back(grid->ColWidth(c));
  const int width = widths[from];
  widths.erase(widths.begin() + from);
  widths.insert(widths.begin() + to, width);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) grid->SetColWidth(c, widths[c]);
}

void TAppSetupWindowShell::SetSoundOutputs(bool soundCard, bool soundSpeaker) {
  window_.MonitorPage().Sound().SetOutputs(soundCard, soundSpeaker);
}

void TAppSetupWindowShell::RefreshMonitorGrids() {
  window_.MonitorPage().RefreshMonitorGrid();
  window_.MonitorPage().Monitor().MessageGridRefresh();
}

void TAppSetupWindowShell::TruncateHistory(int length) { window_.Online().TruncateHistory(length); }

void TAppSetupWindowShell::ClearHistoryFile() { window_.Online().ClearHistoryFile(); }
