#pragma once

#include "app/AppSetup.h"

#include <functional>

#include "platform/forms/LazyWindow.h"

class TAppSetupForm;
class TApplicationShell;

// The settings command on the main window: the program's settings dialog, the window's views and its
// Monitoring page.
class TAppSetupWindowShell : public TAppSetupShell {
 public:
  // What the settings change in the window and in its other parts.
  struct TCalls {
    std::function<void(TAppSettings& settings)> CollectSettings;
    // The record views'.
    std::function<void()> RefreshViews;
    std::function<void(int from, int to)> FileViewColumnMoved;
    // The Monitoring page's.
    std::function<void(bool soundCard, bool soundSpeaker)> SetSoundOutputs;
    std::function<void()> RefreshMonitorGrids;
    // The history's.
    std::function<void(int length)> TruncateHistory;
    std::function<void()> ClearHistoryFile;
  };
  TAppSetupWindowShell(TApplicationShell& shell, TCalls calls);

  // The program's dialog; without it the command does nothing.
  void SetForm(TLazyWindow<TAppSetupForm>* form) { form_ = form; }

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
  TLazyWindow<TAppSetupForm>* form_ = nullptr;
  const TCalls calls_;
};
