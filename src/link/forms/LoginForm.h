#pragma once

#include <QDialog>
#include <memory>

#include "platform/PopisType.h"

namespace Ui {
class TLoginForm;
}
class QLineEdit;

// The password prompt of a login. Ends with kPasswordAccepted,
// kPasswordFirst (the first password then in Password) or
// kPasswordCancelled.
class TLoginForm : public QDialog {
  Q_OBJECT

 public:
  explicit TLoginForm(QWidget* parent = nullptr);
  ~TLoginForm() override;

  QString RxTypeText;
  QString Password;
  const PopisType* LanguageTable = nullptr;

  QLineEdit* EditPassword() const;

  void FormShow();
  void OKButtonClick();
  // Escape cancels, Enter confirms; true when the key was taken.
  bool KeyUp(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::TLoginForm> ui_;
};
