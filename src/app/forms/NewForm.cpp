/*
 * Runs the New dialog. Each time it is shown, it applies the language texts, clears any earlier
 * choice and refills the model combo box from the device list at RxDefPath. OK passes the combo's
 * index and text to ChooseModel. A refusal shows its message and keeps the dialog open; otherwise
 * ChosenModel is set and the dialog closes with IdOk, while Cancel closes it with IdCancel.
 */
#include "app/forms/NewForm.h"

#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "ui_NewForm.h"

namespace {

// Binds the caption and the label to language-table entries; ApplyTexts uses them on every show.
constexpr kvx::TTextBinding kTexts[] = {
    {"TNewForm", kvx::txt::kNewCaption},
    {"Label1", kvx::txt::kNewLabel},
};

}  // namespace

TNewForm::TNewForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent), languageTable_(languageTable), ui_(std::make_unique<Ui::TNewForm>()) {
  ui_->setupUi(this);
  connect(ui_->OKButton, &QPushButton::clicked, this, &TNewForm::OKButtonClick);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TNewForm::reject);
}

TNewForm::~TNewForm() = default;

std::span<const kvx::TTextBinding> TNewForm::Texts() { return kTexts; }

bool TNewForm::LoadRxDef() {
  ui_->ComboRxTyp->clear();
  const bool read = ReadDeviceList(RxDefPath, Models, languageTable_);
  for (TRxArray& m : Models) {
    ui_->ComboRxTyp->addItem(m.Name);
    // Each model records its combo row, read after the add, so the first model gets 0.
    m.ListIndex = ui_->ComboRxTyp->count() - 1;
  }
  // The combo is filled from whatever Models holds, whether or not the read succeeded.
  return read;
}

void TNewForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  // The dialog grows only after the base show, once the texts applied in FormShow have set its
  // size hint.
  kvx::GrowToSizeHint(*this);
}

void TNewForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  ChosenModel.clear();
  // On a failed read the selection and focus steps are skipped.
  if (!LoadRxDef()) return;
  ui_->ComboRxTyp->setCurrentIndex(Models.empty() ? -1 : 0);
  ui_->ComboRxTyp->setFocus();
}

void TNewForm::OKButtonClick() {
  // An item chosen and then edited away counts by its text.
  int selected = ui_->ComboRxTyp->currentIndex();
  // Example: item "A" is selected and the text is then edited to "AB"; the texts differ, so -1 is
  // passed and ChooseModel judges the typed text alone.
  if (selected >= 0 && ui_->ComboRxTyp->itemText(selected) != ui_->ComboRxTyp->currentText()) selected = -1;
  QString chosen;
  if (const auto refusal = ChooseModel(Models, selected, ui_->ComboRxTyp->currentText(), chosen)) {
    kvx::ShowError(languageTable_[refusal->Text]);
    ui_->ComboRxTyp->setFocus();
    return;
  }
  // ChosenModel is only set here, so it stays empty after a refusal or a cancel.
  ChosenModel = chosen;
  done(kvx::IdOk);
}

void TNewForm::reject() { done(kvx::IdCancel); }
