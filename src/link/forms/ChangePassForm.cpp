#include "link/forms/ChangePassForm.h"

#include <QKeyEvent>

#include "link/PasswordChecks.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "platform/forms/NamedControl.h"
#include "ui_ChangePassForm.h"

namespace txt = kvx::txt;

TChangePassForm::TChangePassForm(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TChangePassForm>()) {
  ui_->setupUi(this);
  for (QLineEdit* e : {ui_->EditOldPass, ui_->EditNewPass})
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 183"));
  connect(ui_->OKButton, &QPushButton::clicked, this, &TChangePassForm::OKButtonClick);
  connect(ui_->CancelButton, &QPushButton::clicked, this, [this] { done(kPasswordCancelled); });
  for (QWidget* w : {static_cast<QWidget*>(ui_->EditOldPass), static_cast<QWidget*>(ui_->EditNewPass),
                     static_cast<QWidget*>(ui_->OKButton), static_cast<QWidget*>(ui_->CancelButton)})
    w->installEventFilter(this);
}

TChangePassForm::~TChangePassForm() = default;

QLineEdit* TChangePassForm::EditOldPass() const { return ui_->EditOldPass; }
QLineEdit* TChangePassForm::EditNewPass() const { return ui_->EditNewPass; }

void TChangePassForm::FormShow() {
  if (LanguageTable) {
    const PopisType& t = *LanguageTable;
    setWindowTitle(t[txt::kPassChangeCaption]);
    ui_->LabelRxType->setText(t[txt::kLoginRxType]);
    ui_->LabelOldPass->setText(t[txt::kPassChangeOld]);
    ui_->LabelNewPass->setText(t[txt::kPassChangeNew]);
    ui_->LabelFirstLog->setText(t[txt::kPassChangeFirstLog]);
  }
  setResult(kPasswordStay);
  ui_->EditOldPass->clear();
  ui_->EditNewPass->clear();
  ui_->RxType->setText(RxTypeText);
  const bool hasPassword = !Password.isEmpty();
  ui_->EditOldPass->setVisible(hasPassword);
  ui_->LabelFirstLog->setVisible(!hasPassword);
  if (hasPassword)
    ui_->EditOldPass->setFocus();
  else
    ui_->EditNewPass->setFocus();
}

void TChangePassForm::OKButtonClick() {
  const TPasswordCheck check = CheckNewPassword(ui_->EditOldPass->text(), ui_->EditNewPass->text(), Password);
  if (check.Result == kPasswordStay) {
    if (check.Text == 0) return;
    kvx::ShowError(LanguageTable ? (*LanguageTable)[check.Text] : QString());
    if (auto* w = kvx::NamedControl(*this, QLatin1String(check.Focus))) w->setFocus();
    return;
  }
  Password = ui_->EditNewPass->text();
  done(check.Result);
}

bool TChangePassForm::KeyDown(int key) {
  return kvx::AnswerDialogKey(
      key, [this] { done(kPasswordCancelled); }, [this] { OKButtonClick(); });
}

void TChangePassForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

bool TChangePassForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && KeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  return QDialog::eventFilter(watched, event);
}
