#include "monitor/forms/MonitorDialogRunner.h"

#include <QFileDialog>

#include "monitor/forms/MonitorEditForm.h"
#include "monitor/forms/MonitorEventEditForm.h"
#include "platform/MessageBox.h"
#include "receiver/TxTypes.h"

QStringList TMonitorDialogRunner::MonitorFilters() {
  return {QStringLiteral("Varnel monitoring files (*.mon)"), QStringLiteral("All files (*)")};
}

int TMonitorDialogRunner::RunMessageDialog(TMessageFields& fields) {
  return MessageForm ? (*MessageForm)->Execute(fields) : kvx::IdCancel;
}

int TMonitorDialogRunner::RunEventDialog(TEvent& event) {
  if (!EventForm) return kvx::IdCancel;
  TMonitorEventEditForm& form = **EventForm;
  form.Editor().AppDir = AppDir;
  form.Editor().TxFileName = kTxDefFileName;
  if (UserCaptions) form.SetUserCaptions(UserCaptions());
  return form.Execute(event);
}

std::optional<QString> TMonitorDialogRunner::ChooseSaveFile(const QString& fileName) {
  return SaveChooser ? SaveChooser(fileName) : RunFileDialog(true, fileName);
}

std::optional<QString> TMonitorDialogRunner::ChooseOpenFile(const QString& fileName) {
  return OpenChooser ? OpenChooser(fileName) : RunFileDialog(false, fileName);
}

std::optional<QString> TMonitorDialogRunner::RunFileDialog(bool save, const QString& fileName) {
  QFileDialog dialog(parent_);
  dialog.setNameFilters(MonitorFilters());
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("mon"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::ReadOnly, false);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!fileName.isEmpty()) dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}
