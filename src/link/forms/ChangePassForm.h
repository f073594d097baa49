#pragma once

#include <QDialog>
#include <memory>

#include "platform/PopisType.h"

namespace Ui {
class TChangePassForm;
}
class QLineEdit;

// The password change. Ends with kPasswordAccepted (the new password in
// Password) or kPasswordCancelled.
class TChangePassForm : public QDialog {
  Q_OBJECT

 public:
  explicit TChangePassForm(QWidget* parent = nullptr);
  ~TChangePassForm() override;

  QString RxTypeText;
  QString Password;
  const PopisType* LanguageTable = nullptr;

  QLineEdit* EditOldPass() const;
  QLineEdit* EditNewPass() const;

  void FormShow();
  void OKButtonClick();
  // Escape cancels, Enter confirms; true when the key was taken.
  bool KeyDown(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::TChangePassForm> ui_;
};
