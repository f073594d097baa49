#pragma once

#include "app/AppSetup.h"

class TAppSetupForm;
class TApplicationShell;
class TMainWindowShell;

// The settings command on the main window: the program's settings dialog and the window's views.
class TAppSetupWindowShell : public TAppSetupShell {
 public:
  TAppSetupWindowShell(TAppSetupForm& form, TApplicationShell& shell, TMainWindowShell& window)
      : Command(shell, *this), form_(form), window_(window) {}

  TAppSetupCommand Command;

  bool RunAppSetup(TAppSetupValues& values) override;
  void CollectSettings(TAppSettings& settings) override;
  void RefreshViews() override;

 private:
  TAppSetupForm& form_;
  TMainWindowShell& window_;
};
