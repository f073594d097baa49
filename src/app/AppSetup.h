#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "app/ColumnMap.h"
#include "platform/Refusal.h"
#include "receiver/AppSettings.h"
#include "receiver/Workspace.h"

class TApplicationShell;

// What the application settings dialog shows and gives back: the settings it edits, with the language
// files to choose from and the File view's columns of the current layout.
struct TAppSetupValues {
  // Codes of the language files in the program folder, in alphabetical order.
  QStringList Languages;
  QString Language;
  bool Backup = true;
  bool Welcome = true;
  bool FindLast = false;
  bool SoundSpeaker = true;
  bool SoundCard = false;
  bool Beep = false;
  // The File view's header captions, the sort column's choices.
  QStringList Columns;
  int SortCol = 0;
  bool SortUp = true;
  // Index in Columns of the user number column and the four user text columns, -1 when hidden.
  std::array<int, 5> UserColumnItems{-1, -1, -1, -1, -1};
  std::array<QString, 5> UserColumnNames;
  // The current layout's visibility of the five user columns.
  std::array<bool, 5> UserColumnVisible{true, true, true, true, true};
  int BatteryMonitorLevel = 3;
  int HistoryMonitorLevel = 3;
  int HistoryLength = 100;
  // Empty the history file after OK.
  bool HistoryClear = false;
  QString MonitorFont;
  bool StartDownload = false;
  bool StartOnline = false;
  bool StartMonitor = false;
  bool OpenDataFile = false;
  bool OpenMonitorFile = false;
  QString OpenDataPath;
  QString OpenMonitorPath;

  bool operator==(const TAppSetupValues&) const = default;
};

// The two-letter codes XY (capitals A to Z) of the files XY.lng in `appDir`, alphabetically.
QStringList LanguageCodes(const QString& appDir);

// The File view's column map of the current layout as the settings hold it.
TColumnMap CurrentColumnMap(const TWorkspace& workspace);

// The dialog's values from the settings, the program folder's language files and the current layout.
TAppSetupValues AppSetupValues(const TWorkspace& workspace);

// Values the settings file cannot keep (a caption or a start-up path with a character outside the code
// page or a line break): the control to focus and the text to show.
std::optional<kvx::TRefusal> CheckAppSetup(const TAppSetupValues& values);
// A text (a caption, a path chosen or typed) that the settings file cannot keep, refused for `control`.
std::optional<kvx::TRefusal> CheckStorable(const QString& text, const char* control);

// The start-up files' choosers of the settings dialog.
class TAppSetupFiles {
 public:
  virtual ~TAppSetupFiles() = default;
  // `path` the current file; the chosen file's full path, false when cancelled.
  virtual bool ChooseDataFile(QString& path) = 0;
  virtual bool ChooseMonitorFile(QString& path) = 0;
};

// What the settings command needs of the windows: the dialog and what its settings reach.
class TAppSetupShell {
 public:
  virtual ~TAppSetupShell() = default;
  // Shows the dialog with `values`; false when it was cancelled (the values are then as given).
  virtual bool RunAppSetup(TAppSetupValues& values) = 0;
  // The window's own settings (active page, grid widths, geometry) before the settings are saved.
  virtual void CollectSettings(TAppSettings& settings) = 0;
  virtual void RefreshViews() = 0;
  // The shown File view's column `from` went to `to`: its width goes with it.
  virtual void FileViewColumnMoved(int /*from*/, int /*to*/) {}
  // The alarm sounds' outputs as the settings now choose them.
  virtual void SetSoundOutputs(bool /*soundCard*/, bool /*soundSpeaker*/) {}
  // The history cut to `length` entries and written; emptied with its file.
  virtual void TruncateHistory(int /*length*/) {}
  virtual void ClearHistoryFile() {}
  // The monitoring page's event and message grids.
  virtual void RefreshMonitorGrids() {}
};

// The Settings, Application command: the dialog over the settings, then their effects and the settings
// file.
class TAppSetupCommand {
 public:
  TAppSetupCommand(TApplicationShell& shell, TAppSetupShell& window) : shell_(shell), window_(window) {}

  void MenuAppSetupClick();

 private:
  TApplicationShell& shell_;
  TAppSetupShell& window_;
};
