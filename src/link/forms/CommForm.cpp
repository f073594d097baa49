#include "link/forms/CommForm.h"

#include <QCloseEvent>
#include <QTimer>

#include "platform/Texts.h"
#include "ui_CommForm.h"

namespace {}

TCommForm::TCommForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TCommForm>()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TCommForm::CancelButtonClick);
}

TCommForm::~TCommForm() = default;

void TCommForm::SetLabelText(const QString& text) { ui_->Label1->setText(text); }
QLabel* TCommForm::Label1() const { return ui_->Label1; }
QProgressBar* TCommForm::ProgressBar1() const { return ui_->ProgressBar1; }
QPushButton* TCommForm::CancelButton() const { return ui_->CancelButton; }

void TCommForm::SetProgress(int percent) { ui_->ProgressBar1->setValue(std::clamp(percent, 0, 100)); }

void TCommForm::CloseWindow() {
  if (isVisible())
    OKButtonClick();
  else
    closeRequested_ = true;
}

void TCommForm::ShowModal() {
  if (!closeRequested_) exec();
  closeRequested_ = false;
}

void TCommForm::FormShow() {
  Cancelled = false;
  if (LanguageTable) setWindowTitle((*LanguageTable)[kvx::txt::kMenuComm]);
  ui_->ProgressBar1->setValue(0);
  ui_->CancelButton->setEnabled(true);
}

void TCommForm::FormClose() {
  ui_->ProgressBar1->setValue(0);
  ui_->CancelButton->setEnabled(true);
}

void TCommForm::CancelButtonClick() { Cancelled = true; }

void TCommForm::OKButtonClick() {
  closing_ = true;
  FormClose();
  done(QDialog::Accepted);
  closing_ = false;
}

void TCommForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  // A close that came before the window was up.
  if (closeRequested_)
    QTimer::singleShot(0, this, [this] {
      closeRequested_ = false;
      OKButtonClick();
    });
}

void TCommForm::closeEvent(QCloseEvent* event) {
  // Only the transfer closes the window; the user has Cancel.
  if (!closing_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void TCommForm::reject() { CancelButtonClick(); }
