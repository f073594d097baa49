/*
 * Runs the settings dialog through the form set by SetForm and hands each other shell request to
 * the matching TCalls function given at construction.
 */
#include "app/forms/AppSetupWindowShell.h"

#include "app/forms/AppSetupForm.h"

TAppSetupWindowShell::TAppSetupWindowShell(TApplicationShell& shell, TCalls calls)
    : Command(shell, *this), calls_(std::move(calls)) {}

// Values go into the form before Execute and come back only after OK, so with no form set, or
// after a cancel, the caller's values stay as they were and false is returned.
bool TAppSetupWindowShell::RunAppSetup(TAppSetupValues& values) {
  if (!form_) return false;
  // Dereferencing the TLazyWindow pointer and then the window yields the dialog itself.
  TAppSetupForm& form = **form_;
  form.Values = values;
  if (!form.Execute()) return false;
  values = form.Values;
  return true;
}

void TAppSetupWindowShell::CollectSettings(TAppSettings& settings) { calls_.CollectSettings(settings); }

void TAppSetupWindowShell::RefreshViews() { calls_.RefreshViews(); }

void TAppSetupWindowShell::FileViewColumnMoved(int from, int to) { calls_.FileViewColumnMoved(from, to); }

void TAppSetupWindowShell::SetSoundOutputs(bool soundCard, bool soundSpeaker) {
  calls_.SetSoundOutputs(soundCard, soundSpeaker);
}

void TAppSetupWindowShell::RefreshMonitorGrids() { calls_.RefreshMonitorGrids(); }

void TAppSetupWindowShell::TruncateHistory(int length) { calls_.TruncateHistory(length); }

void TAppSetupWindowShell::ClearHistoryFile() { calls_.ClearHistoryFile(); }
