/*
 * Runs the find dialog. Execute fills the column radio buttons and the combo of earlier texts from
 * the state and shows the dialog modally. OK hands the text and the chosen column to state.Accept.
 * state_ is set only while Execute runs, so OK outside it rejects.
 */
#include "app/forms/FindForm.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/Texts.h"
#include "ui_FindForm.h"

namespace {

constexpr kvx::TTextBinding kTexts[] = {
    {"TFindForm", kvx::txt::kFindCaption},
    {"FindLabel", kvx::txt::kFindLabel},
    {"ColGroup", kvx::txt::kFindColumns},
};

}  // namespace

TFindForm::TFindForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent),
      languageTable_(languageTable),
      ui_(std::make_unique<Ui::TFindForm>()),
      items_(new QButtonGroup(this)) {
  ui_->setupUi(this);
  connect(ui_->OKButton, &QPushButton::clicked, this, &TFindForm::OKButtonClick);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TFindForm::reject);
}

TFindForm::~TFindForm() = default;

std::span<const kvx::TTextBinding> TFindForm::Texts() { return kTexts; }

void TFindForm::SetItems(const QStringList& items) {
  // The old buttons are removed from the group and deleted first, so repeated Execute calls do not
  // pile up buttons or reuse ids.
  for (QAbstractButton* b : items_->buttons()) {
    items_->removeButton(b);
    delete b;
  }
  // Two columns, filled top to bottom.
  const int rows = (static_cast<int>(items.size()) + 1) / 2;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], ui_->ColGroup);
    button->setObjectName(QStringLiteral("ColGroupItem%1").arg(i));
    items_->addButton(button, i);
    static_cast<QGridLayout*>(ui_->ColGroup->layout())->addWidget(button, i % rows, i / rows);
  }
  // With no items the column box is hidden.
  ui_->ColGroup->setVisible(!items.isEmpty());
}

bool TFindForm::Execute(const QStringList& items, TFindState& state) {
  state_ = &state;
  SetItems(items);
  ui_->FindCombo->clear();
  ui_->FindCombo->addItems(state.Texts);
  ui_->FindCombo->setEditText(state.FindText);
  const bool accepted = exec() == QDialog::Accepted;
  state_ = nullptr;
  return accepted;
}

void TFindForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFindForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  // Every showing checks the first column choice again.
  if (QAbstractButton* all = items_->button(0)) all->setChecked(true);
  ui_->FindCombo->setFocus();
}

void TFindForm::OKButtonClick() {
  // With no button checked, checkedId gives -1, which is clamped to column 0; when Accept refuses
  // the text, the dialog closes as cancelled.
  if (!state_ || !state_->Accept(ui_->FindCombo->currentText(), std::max(items_->checkedId(), 0))) {
    reject();
    return;
  }
  accept();
}
