#include "receiver/FileCommands.h"

#include <QDir>

#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"

namespace kvx {

bool SwitchToDataFile(DataContext& ctx, TFileFlags flags, const QString& path) {
  // The path changes only with a file that was read: a later Save must not
  // write these records over a file that failed to open.
  if (!Otevri(ctx, path)) return false;
  flags.DataFilePath = path;
  flags.FileSaved = true;
  flags.DataFileOpen = true;
  flags.MemoryChanged = true;
  flags.Uploadable = true;
  return true;
}

bool TFileCommands::SavePrompt(int text, const QString& caption) {
  const int answer =
      ShowMessage(caption, ctx_.LanguageTable[text], MsgIcon::Question, MsgButtons::YesNoCancel);
  if (answer == IdCancel) return false;
  return answer != IdYes || SaveAll();
}

bool TFileCommands::SaveCurrent() {
  const bool saved = flags_.DataFilePath.isEmpty() ? SaveDataFileAs(flags_.DataFilePath)
                                                   : SaveDataFile(ctx_, flags_.DataFilePath);
  flags_.FileSaved = saved;
  // The writer packs the records whenever it encoded them.
  shell_.RefreshViews();
  return saved;
}

bool TFileCommands::SaveAll() {
  bool saved = true;
  if (flags_.DataFileOpen) {
    saved = SaveCurrent();
  } else if (flags_.MemoryDownloaded) {
    MenuNewClick();
    saved = flags_.DataFileOpen && SaveCurrent();
  }
  if (shell_.MonitorHasContent()) shell_.SaveMonitor();
  shell_.RequestStatusRefresh();
  return saved;
}

bool TFileCommands::SaveDataFileAs(QString& path) {
  QString chosen = path;
  if (!dialogs_.ChooseSaveFile(chosen)) return false;
  path = chosen;
  return SaveDataFile(ctx_, path);
}

void TFileCommands::MenuNewClick() {
  if (shell_.FileViewShown()) shell_.SaveFileViewWidths();
  if (flags_.DataFileOpen && !flags_.FileSaved && !SavePrompt(txt::kAskSaveChanges, shell_.MainCaption()))
    return;
  const bool wasOpen = flags_.DataFileOpen;
  if (!flags_.LoggedIn) {
    QString model;
    if (!dialogs_.ChooseNewModel(QDir(ctx_.AppDir).filePath(kRxDefFileName), model)) return;
    if (!CreateBlankMemory(ctx_, model)) return;
  }
  if (wasOpen) {
    if (!CreateBlankMemory(ctx_, ctx_.Device.Model)) return;
    flags_.FileSaved = true;
    flags_.DataFilePath.clear();
    flags_.MemoryChanged = true;
  }
  flags_.DataFileOpen = true;
  flags_.Uploadable = true;
  shell_.RefreshUserInfo();
  shell_.RefreshViews();
  shell_.LoadFileViewWidths();
  shell_.ShowPage(kUserPage);
}

void TFileCommands::MenuOpenClick() {
  if (!BeforeOpen()) return;
  QString path;
  if (dialogs_.ChooseOpenFile(path)) ReadOpened(path);
}

void TFileCommands::OpenDataFile(const QString& path) {
  if (BeforeOpen()) ReadOpened(path);
}

bool TFileCommands::BeforeOpen() {
  if (shell_.FileViewShown()) shell_.SaveFileViewWidths();
  return AskBeforeReplacing(txt::kAskSaveBeforeOpen, QStringLiteral("Varnel"));
}

void TFileCommands::ReadOpened(const QString& path) {
  if (!SwitchToDataFile(ctx_, flags_, path)) return;
  shell_.RefreshUserInfo();
  shell_.RefreshViews();
  shell_.LoadFileViewWidths();
  shell_.ShowPage(kUserPage);
}

void TFileCommands::MenuOpenBackupClick() {
  if (shell_.FileViewShown()) shell_.SaveFileViewWidths();
  if (!AskBeforeReplacing(txt::kAskSaveBeforeOpen, QStringLiteral("Varnel"))) return;
  QString path;
  if (!dialogs_.ChooseBackupFile(QDir(ctx_.AppDir).filePath(QStringLiteral("Backup")), path)) return;
  if (!RestoreDataFile(ctx_, path, flags_.DataFilePath)) return;
  // The current file's comments were merged: as after Import comments.
  if (!flags_.DataFilePath.isEmpty()) shell_.RefreshBatteryUserInfo();
  flags_.DataFileOpen = true;
  flags_.FileSaved = false;
  flags_.MemoryChanged = true;
  flags_.Uploadable = true;
  shell_.RefreshViews();
  shell_.LoadFileViewWidths();
  shell_.ShowPage(kUserPage);
}

void TFileCommands::MenuCloseClick() {
  // Without a data file nothing is closed: the records stay.
  if (flags_.DataFileOpen && !flags_.FileSaved && !SavePrompt(txt::kAskSaveChanges, shell_.MainCaption()))
    return;
  flags_.DataFilePath.clear();
  flags_.DataFileOpen = false;
  shell_.RefreshViews();
  shell_.ShowPage(kMemoryPage);
}

void TFileCommands::MenuSaveClick() { SaveAll(); }

void TFileCommands::MenuSaveAsClick() {
  if (!flags_.DataFileOpen) {
    MenuNewClick();
    // No model chosen or no blank memory: there is nothing to save.
    if (!flags_.DataFileOpen) return;
  }
  flags_.FileSaved = SaveDataFileAs(flags_.DataFilePath);
  shell_.RefreshViews();
  shell_.RequestStatusRefresh();
}

void TFileCommands::MenuImportClick() {
  if (ShowMessage(shell_.MainCaption(), ctx_.LanguageTable[txt::kAskImportComments], MsgIcon::Question,
                  MsgButtons::YesNo, IdNo) != IdYes)
    return;
  QString path;
  if (!dialogs_.ChooseOpenFile(path)) return;
  bool changed = false;
  if (!ImportComments(ctx_, path, &changed)) return;
  // Imported comments are unsaved changes like typed ones.
  if (changed) {
    flags_.FileSaved = false;
    flags_.MemoryChanged = true;
  }
  shell_.RefreshBatteryUserInfo();
  shell_.RefreshViews();
}

bool TFileCommands::MemoryPrompt(int text, const QString& caption) {
  if (!flags_.LoggedIn || flags_.DataFileOpen || flags_.FileSaved || !flags_.MemoryChanged) return true;
  const int answer =
      ShowMessage(caption, ctx_.LanguageTable[text], MsgIcon::Question, MsgButtons::YesNoCancel);
  if (answer == IdCancel) return false;
  if (answer != IdYes) return true;
  MenuSaveAsClick();
  return flags_.FileSaved;
}

bool TFileCommands::AskBeforeReplacing(int text, const QString& caption) {
  if (!flags_.DataFileOpen) return MemoryPrompt(text, caption);
  return flags_.FileSaved || SavePrompt(text, caption);
}

bool TFileCommands::MemoryDropQuery() { return MemoryPrompt(txt::kAskSaveChanges, shell_.MainCaption()); }

bool TFileCommands::RecordsDropQuery() {
  return AskBeforeReplacing(txt::kAskSaveChanges, shell_.MainCaption());
}

bool TFileCommands::FormCloseQuery() {
  bool canClose = true;
  const QString caption = shell_.MainCaption();
  if (!flags_.FileSaved && flags_.DataFileOpen) {
    const int answer = ShowMessage(caption, ctx_.LanguageTable[txt::kAskSaveChanges], MsgIcon::Question,
                                   MsgButtons::YesNoCancel);
    if (answer == IdCancel || (answer == IdYes && !SaveCurrent())) canClose = false;
  } else if (!MemoryDropQuery()) {
    canClose = false;
  }
  if (!shell_.MonitorSaved() && shell_.MonitorHasContent()) {
    const QString text = ctx_.LanguageTable[txt::kAskSaveChanges] + QStringLiteral(" - ") +
                         ctx_.LanguageTable[txt::kPageMonitor];
    const int answer = ShowMessage(caption, text, MsgIcon::Question, MsgButtons::YesNoCancel);
    if (answer == IdCancel || (answer == IdYes && !shell_.SaveMonitor())) canClose = false;
  }
  return canClose;
}

}  // namespace kvx
