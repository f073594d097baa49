#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <span>

#include "app/AppSetup.h"
#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"

namespace Ui {
class TAppSetupForm;
}
class QButtonGroup;
class QFileDialog;
class QWidget;

// The start-up files' open dialogs: data files (*.kvt) and monitoring files (*.mon).
class TAppSetupFileDialogs : public TAppSetupFiles {
 public:
  explicit TAppSetupFileDialogs(QWidget* parent) : parent_(parent) {}

  bool ChooseDataFile(QString& path) override;
  bool ChooseMonitorFile(QString& path) override;

 protected:
  // Runs a dialog modally; the chosen path, false when cancelled.
  virtual bool Run(QFileDialog& dialog, QString& path);

 private:
  bool Choose(const QString& filter, const QString& suffix, QString& path);

  QWidget* parent_;
};

// The application settings dialog: language, backups, sounds, the File view's sort and user columns,
// the start-up behaviour. Shows Values and gives them back after OK (result kvx::IdOk); Cancel, Esc and
// the close box give kvx::IdCancel and leave Values alone.
class TAppSetupForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAppSetupForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TAppSetupForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  TAppSetupValues Values;
  // The start-up files' choosers; the dialog's own open dialogs unless replaced.
  TAppSetupFiles* Files = nullptr;

  bool Execute();

  void FormShow();
  void OKButtonClick();
  void UserIDEditExit() { UserEditExit(0); }
  void User1EditExit() { UserEditExit(1); }
  void User2EditExit() { UserEditExit(2); }
  void User3EditExit() { UserEditExit(3); }
  void User4EditExit() { UserEditExit(4); }
  void MonitorFontComboChange();
  void WelcomeBoxClick();
  void DownloadBoxClick();
  void OnlineBoxClick();
  void MonitorBoxClick();
  void OpenDataBoxClick();
  void OpenMonitorBoxClick();
  void OpenDataButtonClick();
  void OpenMonitorButtonClick();

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Leaving the caption edit of user column k (0 the user number).
  void UserEditExit(int k);
  void Refuse(const kvx::TRefusal& refusal);
  void ChooseFile(bool data);

  const PopisType& languageTable_;
  std::unique_ptr<Ui::TAppSetupForm> ui_;
  TAppSetupFileDialogs fileDialogs_{this};
  QButtonGroup* sound_ = nullptr;
  QButtonGroup* battery_ = nullptr;
  QButtonGroup* history_ = nullptr;
};
