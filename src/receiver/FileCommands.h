#pragma once

#include <QString>

#include "receiver/DataContext.h"
#include "receiver/MainPage.h"
#include "receiver/RecordCommands.h"

namespace kvx {

// The file choosers and the New dialog, as the file commands run them; each
// returns false when the user cancelled.
class TFileDialogs {
 public:
  virtual ~TFileDialogs() = default;
  // The New dialog on the models of `rxDefPath`.
  virtual bool ChooseNewModel(const QString& rxDefPath, QString& model) = 0;
  virtual bool ChooseOpenFile(QString& path) = 0;
  // Starts in `folder`.
  virtual bool ChooseBackupFile(const QString& folder, QString& path) = 0;
  // `path` comes in as the proposed name and goes out as the chosen one.
  virtual bool ChooseSaveFile(QString& path) = 0;
};

// What the file commands need of the main window besides the record views.
class TFileShell : public TRecordShell {
 public:
  virtual QString MainCaption() const = 0;
  virtual bool FileViewShown() const = 0;
  virtual void SaveFileViewWidths() = 0;
  virtual void LoadFileViewWidths() = 0;
  virtual void ShowPage(MainPage page) = 0;
  // The monitoring set-up: saved under its name or through its own dialog.
  virtual bool MonitorHasContent() const = 0;
  virtual bool MonitorSaved() const = 0;
  virtual bool SaveMonitor() = 0;
};

// The state of the data file that the commands read and change.
struct TFileFlags {
  bool& LoggedIn;
  bool& MemoryDownloaded;
  bool& DataFileOpen;
  bool& FileSaved;
  bool& MemoryChanged;
  QString& DataFilePath;
  bool& Uploadable;
};

// Makes the file at `path` the open data file, as every way of opening one
// ends (Open, the start panel's last file, the command line and the
// start-up file): its records and comments, its path, saved, open, and
// differing from the receiver. False, with nothing changed, when the file
// was not taken; its reader said why.
bool SwitchToDataFile(DataContext& ctx, TFileFlags flags, const QString& path);

// New, Open, Open backup, Close, Save all, Save as, Import comments and the
// main window's close query, with the save prompts. A prompt comes only
// where something the user did would be lost: changes of the open data
// file that it does not hold (the File view's mark), or without one the
// Memory view's changes that neither a file nor the receiver holds. A save
// prompt's Yes goes on only when the data file was saved; a failed or
// cancelled save stops the command like Cancel.
class TFileCommands {
 public:
  TFileCommands(DataContext& ctx, TFileFlags flags, TFileShell& shell, TFileDialogs& dialogs)
      : ctx_(ctx), flags_(flags), shell_(shell), dialogs_(dialogs) {}

  void MenuNewClick();
  void MenuOpenClick();
  // Open without its dialog, for a file named elsewhere (the start panel's last file).
  void OpenDataFile(const QString& path);
  void MenuOpenBackupClick();
  void MenuCloseClick();
  void MenuSaveClick();
  void MenuSaveAsClick();
  void MenuImportClick();
  // True when the main window may close.
  bool FormCloseQuery();
  // Before the records of the Memory view are dropped (logout, the end of
  // the run): when no data file is open and they hold changes that were
  // neither saved nor uploaded, the save question; Yes saves them as a new
  // data file. False when they must stay (Cancel, or no file was written).
  bool MemoryDropQuery();
  // Before the records are replaced (a download): with a data file open
  // and changed, Close's save question; with none open, the Memory view's.
  // False when the records must stay (Cancel, or no file was written).
  bool RecordsDropQuery();

  // The save dialog, then the save; `path` takes the chosen path even when
  // the writing fails, but not a name the settings could not keep.
  bool SaveDataFileAs(QString& path);

 private:
  // False when the command stops here.
  bool SavePrompt(int text, const QString& caption);
  // Before the records are replaced: the data file's save question when it
  // has unsaved changes, else the Memory view's (MemoryPrompt). Nothing
  // else of the user's would be lost, and nothing else is asked.
  bool AskBeforeReplacing(int text, const QString& caption);
  // MemoryDropQuery's question with `text` and `caption`.
  bool MemoryPrompt(int text, const QString& caption);
  // Open's steps before and after its dialog.
  bool BeforeOpen();
  void ReadOpened(const QString& path);
  // Save all; false when a data-file save was tried and failed.
  bool SaveAll();
  bool SaveCurrent();

  DataContext& ctx_;
  TFileFlags flags_;
  TFileShell& shell_;
  TFileDialogs& dialogs_;
};

}  // namespace kvx
