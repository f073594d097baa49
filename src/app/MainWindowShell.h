#pragma once

#include <QString>
#include <vector>

#include "app/Status.h"
#include "receiver/AppSettings.h"
#include "receiver/MainPage.h"

// What start, stop and the status refresh need of the main window. The main
// window implements it; tests implement it with a recorder. The commands of
// other subsystems that start-up runs have empty defaults until the window
// provides them.
class TMainWindowShell : public TStatusTarget {
 public:
  // The captions and hints of the window from the language table.
  virtual void ApplyLanguage() = 0;
  // The settings that belong to the window: active page, fixed grids'
  // widths, panel heights, geometry and state.
  virtual void ApplySettings(const TAppSettings& settings) = 0;
  // The same read back from the window.
  virtual void CollectSettings(TAppSettings& settings) = 0;
  // Current widths of every column of the record views' grids.
  virtual std::vector<int> MemoryViewWidths() const = 0;
  virtual std::vector<int> FileViewWidths() const = 0;
  virtual void CloseMainWindow() = 0;
  // The start panel: non-modal, on top. `afterFirstPaint`: once the main
  // window has been painted for the first time (at once when it will not
  // be), so that the main window comes up sooner.
  virtual void ShowWelcome(bool afterFirstPaint) = 0;
  // The start panel, then the working notice, when shown.
  virtual void FocusStartWindows() = 0;
  virtual void ShowPage(kvx::MainPage page) = 0;
  virtual void RefreshViews() = 0;

  virtual void ShareLanguageTable() {}
  // The battery list and the history from their files.
  virtual void LoadLists() {}
  // The event monitor with its sound output and the previous set-up.
  virtual void InitMonitor() {}
  // The start-up monitoring file: the monitor takes `path` as its file name
  // and loads it when it exists; a file that exists but does not load
  // leaves the monitor's set-up and file name as they were. True when loaded.
  virtual bool OpenMonitorFile(const QString& /*path*/) { return false; }
  virtual void EnableCommCommands() {}
  virtual void Logout() {}
  virtual void MenuDownloadClick() {}
  virtual void MenuOnlineClick() {}
  // Leaves online mode when it runs.
  virtual void StopOnline() {}
  virtual void MenuMonitorClick() {}
  // Closes the pick window of the Monitoring page when shown.
  virtual void ClosePickHint() {}
  // The user data that the battery list and the history show, after the records changed.
  virtual void RefreshBatteryUserInfo() {}
  virtual void RefreshHistoryUserInfo() {}
  // Those two and the monitor's events.
  virtual void RefreshUserInfo() {}
  // The File view's column widths from the settings file.
  virtual void LoadFileViewWidths() {}
};
