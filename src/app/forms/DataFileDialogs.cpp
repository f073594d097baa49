/*
 * Implements the file commands' choosers with modal Qt file dialogs and the program's New dialog,
 * all run through the virtual Run overloads. Open and Save as update LastFolder from the path
 * chosen; Open backup uses the folder it is given.
 */
#include "app/forms/DataFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/forms/NewForm.h"
#include "platform/MessageBox.h"

QStringList TDataFileDialogs::Filters() {
  return {QStringLiteral("Varnel files (*.kvt)"), QStringLiteral("All files (*)")};
}

bool TDataFileDialogs::Run(QFileDialog& dialog, QString& path) {
  // A dialog that is accepted with no selected file counts as cancelled; path is written only on
  // success.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().constFirst();
  return true;
}

bool TDataFileDialogs::Run(TNewForm& form) { return form.exec() == kvx::IdOk; }

bool TDataFileDialogs::ChooseNewModel(const QString& rxDefPath, QString& model) {
  // RxDefPath is set before the dialog runs, and ChosenModel is read only after OK.
  TNewForm& form = *newForm_;
  form.RxDefPath = rxDefPath;
  if (!Run(form)) return false;
  model = form.ChosenModel;
  return true;
}

bool TDataFileDialogs::Open(const QString& folder, QString& path) {
  QFileDialog dialog(parent_, QString(), folder);
  dialog.setNameFilters(Filters());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Run(dialog, path);
}

bool TDataFileDialogs::ChooseOpenFile(QString& path) {
  if (!Open(LastFolder, path)) return false;
  LastFolder = QFileInfo(path).absolutePath();
  return true;
}

bool TDataFileDialogs::ChooseBackupFile(const QString& folder, QString& path) { return Open(folder, path); }

bool TDataFileDialogs::ChooseSaveFile(QString& path) {
  const QFileInfo proposed(path);
  // With no proposed path the dialog starts in LastFolder; otherwise it opens in the proposal's
  // folder with its file name preselected, so "/data/a.kvt" opens "/data" with "a.kvt" filled in.
  QFileDialog dialog(parent_, QString(), path.isEmpty() ? LastFolder : proposed.absolutePath());
  dialog.setNameFilters(Filters());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("kvt"));
  if (!path.isEmpty()) dialog.selectFile(proposed.fileName());
  QString chosen;
  if (!Run(dialog, chosen)) return false;
  path = chosen;
  // Only a successful choice moves LastFolder, to the chosen file's folder.
  LastFolder = QFileInfo(path).absolutePath();
  return true;
}
