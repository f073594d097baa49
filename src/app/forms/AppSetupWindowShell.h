#pragma once

#include "app/AppSetup.h"

#include "platform/forms/LazyWindow.h"

class TAppSetupForm;
class TMainForm;

// The settings command on the main window: the program's settings dialog, the window's views and its
// Monitoring page.
class TAppSetupWindowShell : public TAppSetupShell {
 public:
  TAppSetupWindowShell(TLazyWindow<TAppSetupForm>& form, TMainForm& window);

  TAppSetupCommand Command;

  bool RunAppSetup(TAppSetupValues& values) override;
  void CollectSettings(TAppSettings& settings) override;
  void RefreshViews() override;
  void FileViewColumnMoved(int from, int to) override;
  void SetSoundOutputs(bool soundCard, bool soundSpeaker) override;
  void TruncateHistory(int length) override;
  void ClearHistoryFile() override;
  void RefreshMonitorGrids() override;

 private:
  TLazyWindow<TAppSetupForm>& form_;
  TMainForm& window_;
};
