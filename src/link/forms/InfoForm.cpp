#include "link/forms/InfoForm.h"

#include "ui_InfoForm.h"

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TInfoForm>()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
}

TInfoForm::~TInfoForm() = default;

void TInfoForm::ShowText(const QString& text) {
  ui_->Label1->setText(text);
  show();
  raise();
  // The step that follows keeps the loop busy: paint now.
  repaint();
}

QString TInfoForm::Text() const { return ui_->Label1->text(); }
