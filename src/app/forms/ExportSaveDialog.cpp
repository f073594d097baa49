/*
 * Asks for the export file with a modal save dialog limited to spreadsheet files and all files,
 * adding the xls suffix when none is typed.
 */
#include "app/forms/ExportSaveDialog.h"

#include <QFileDialog>

QStringList TExportSaveDialog::Filters() {
  return {QStringLiteral("Excel files (*.xls)"), QStringLiteral("All files (*)")};
}

bool TExportSaveDialog::ChooseExportFile(QString& path) {
  QFileDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("ExportSaveDialog"));
  dialog.setNameFilters(Filters());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("xls"));
  // A cancel, or an accept with no file, returns false and leaves path unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().constFirst();
  return true;
}
