#pragma once

#include <QStringList>

#include "app/OutputCommands.h"

class QFileDialog;
class QWidget;

// The export's save dialog (`ExportSaveDialog`): spreadsheet files and all files, default suffix "xls",
// asks before overwriting.
class TExportSaveDialog : public TExportChooser {
 public:
  explicit TExportSaveDialog(QWidget* parent) : parent_(parent) {}

  static QStringList Filters();

  bool ChooseExportFile(QString& path) override;

 private:
  QWidget* parent_;
};
