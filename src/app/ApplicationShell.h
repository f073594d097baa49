#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "app/LibraryNotice.h"
#include "app/SettingsFile.h"
#include "app/Status.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "receiver/Workspace.h"

class TMainWindowShell;

// The application's life cycle without its window: the single instances,
// start-up (language, definition files, settings, start-up files and
// actions) and the stop with its saving. The main window's handlers forward
// here.
class TApplicationShell {
 public:
  TApplicationShell(TWorkspace& workspace, TMainWindowShell& window);
  ~TApplicationShell();
  TApplicationShell(const TApplicationShell&) = delete;
  TApplicationShell& operator=(const TApplicationShell&) = delete;

  TWorkspace& Workspace;
  TKomunikace Connection;
  TRx Receiver;
  TSettingsFile SettingsFile;
  TLibraryNotice LibraryNotice;
  // Exists from FormShow on.
  std::unique_ptr<TStatus> StatusThread;

  // `appDir` the program's folder, `arguments` the command line without the program.
  void FormCreate(const QString& appDir, const QStringList& arguments);
  void FormShow();
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void MenuExitClick();
  void PageControlChange();

  // The language table of `code` with its function table name, user
  // captions and the window's texts. False (after a message) when the file
  // could not be loaded.
  bool LoadLanguage(const QString& code);
  // Opens `path` as the data file, as File > Open does, and shows it on the
  // File page. False when it was not taken.
  bool OpenDataFile(const QString& path);
  void RequestRefresh();

 private:
  // What follows a loaded language table: its function table name, the
  // user captions and the window's texts.
  void UseLoadedLanguage(const QString& code);
  bool CheckDefinitionFiles();
  // A start-up data file (the command line's or the settings'): opened as
  // File > Open opens one, so that it shows and saves the same way and
  // counts as differing from the receiver. DataFilePath is `path` while it
  // is read and stays so only when the read succeeded.
  void OpenStartupDataFile(const QString& path);

  TMainWindowShell& window_;
};
