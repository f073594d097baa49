#include "link/forms/LoginForm.h"

#include <QKeyEvent>

#include "link/PasswordChecks.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "ui_LoginForm.h"

namespace txt = kvx::txt;

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TLoginForm>()) {
  ui_->setupUi(this);
  ui_->EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 183"));
  connect(ui_->OKButton, &QPushButton::clicked, this, &TLoginForm::OKButtonClick);
  connect(ui_->CancelButton, &QPushButton::clicked, this, [this] { done(kPasswordCancelled); });
  for (QWidget* w : {static_cast<QWidget*>(ui_->EditPassword), static_cast<QWidget*>(ui_->OKButton),
                     static_cast<QWidget*>(ui_->CancelButton)})
    w->installEventFilter(this);
}

TLoginForm::~TLoginForm() = default;

QLineEdit* TLoginForm::EditPassword() const { return ui_->EditPassword; }

void TLoginForm::FormShow() {
  if (LanguageTable) {
    const PopisType& t = *LanguageTable;
    setWindowTitle(t[txt::kLoginCaption]);
    ui_->LabelRxType->setText(t[txt::kLoginRxType]);
    ui_->LabelPassword->setText(t[txt::kLoginPassword]);
    ui_->LabelFirstLog->setText(t[txt::kLoginFirstLog]);
  }
  setResult(kPasswordStay);
  ui_->EditPassword->clear();
  ui_->RxType->setText(RxTypeText);
  ui_->LabelFirstLog->setVisible(Password.isEmpty());
  ui_->EditPassword->setFocus();
}

void TLoginForm::OKButtonClick() {
  const QString typed = ui_->EditPassword->text();
  const TPasswordCheck check = CheckLoginPassword(typed, Password);
  if (check.Result == kPasswordStay) {
    kvx::ShowError(LanguageTable ? (*LanguageTable)[check.Text] : QString());
    ui_->EditPassword->setFocus();
    return;
  }
  if (check.Result == kPasswordFirst) Password = typed;
  done(check.Result);
}

bool TLoginForm::KeyUp(int key) {
  return kvx::AnswerDialogKey(
      key, [this] { done(kPasswordCancelled); }, [this] { OKButtonClick(); });
}

void TLoginForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && KeyUp(static_cast<QKeyEvent*>(event)->key())) return true;
  return QDialog::eventFilter(watched, event);
}
