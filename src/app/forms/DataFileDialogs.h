#pragma once

#include <QString>
#include <QStringList>

#include "platform/forms/LazyWindow.h"
#include "receiver/FileCommands.h"

class QFileDialog;
class QWidget;
class TNewForm;

// The file commands' choosers: the program's New dialog and the data-file dialogs
// (Varnel files and all files, default suffix "kvt"). Open and Save as start
// in the folder used last; Open backup starts in the folder it is given and
// leaves the remembered one alone.
class TDataFileDialogs : public kvx::TFileDialogs {
 public:
  TDataFileDialogs(TLazyWindow<TNewForm>& newForm, QWidget* parent) : newForm_(newForm), parent_(parent) {}

  static QStringList Filters();

  bool ChooseNewModel(const QString& rxDefPath, QString& model) override;
  bool ChooseOpenFile(QString& path) override;
  bool ChooseBackupFile(const QString& folder, QString& path) override;
  bool ChooseSaveFile(QString& path) override;

  QString LastFolder;

 protected:
  // Runs a dialog modally; the chosen path, false when cancelled.
  virtual bool Run(QFileDialog& dialog, QString& path);
  virtual bool Run(TNewForm& form);

 private:
  bool Open(const QString& folder, QString& path);

  TLazyWindow<TNewForm>& newForm_;
  QWidget* parent_;
};
