#include "monitor/forms/MonitorEventEditForm.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "platform/forms/NamedControl.h"
#include "receiver/forms/TxButtonsView.h"
#include "ui_MonitorEventEditForm.h"

namespace {

using namespace kvx::txt;

constexpr kvx::TTextBinding kTexts[] = {
    {"TMonitorEventEditForm", kEventCaption}, {"UserGroup", kEditUserInfoPage},
    {"SerialLabel", kEditSerialLabel},        {"TxTypeLabel", kEditTxTypeLabel},
    {"ButtonLabel", kEditButtonLabel},        {"BtnGroup", kEditButtonLabel},
    {"InputRadio", kEditInputRadio},
};

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Selects the item equal to the text (none when there is none) and shows the text.
void SetText(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text, Qt::MatchExactly);
  if (combo->currentIndex() != index) combo->setCurrentIndex(index);
  if (combo->currentText() != text) combo->setEditText(text);
}

}  // namespace

TMonitorEventEditForm::TMonitorEventEditForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent),
      languageTable_(languageTable),
      ui_(std::make_unique<Ui::TMonitorEventEditForm>()),
      editor_(languageTable) {
  ui_->setupUi(this);
  buttons_ = std::make_unique<kvx::TTxButtonsView>(
      this, ui_->BtnGroup, ui_->InputRadio,
      std::array<QFrame*, 4>{ui_->Btn1, ui_->Btn2, ui_->Btn3, ui_->Btn4},
      std::array<QCheckBox*, 4>{ui_->BtnBox1, ui_->BtnBox2, ui_->BtnBox3, ui_->BtnBox4});
  connect(ui_->OKButton, &QPushButton::clicked, this, &TMonitorEventEditForm::OKButtonClick);
  connect(ui_->StornoButton, &QPushButton::clicked, this, &TMonitorEventEditForm::reject);
  connect(ui_->TypCombo, &QComboBox::currentTextChanged, this, &TMonitorEventEditForm::TypComboChange);
  connect(ui_->BtnCombo, &QComboBox::currentTextChanged, this, &TMonitorEventEditForm::BtnComboChange);
  connect(buttons_->Inputs(), &QButtonGroup::idClicked, this, &TMonitorEventEditForm::InputRadioClick);
  for (QCheckBox* box : buttons_->Boxes())
    connect(box, &QCheckBox::clicked, this, &TMonitorEventEditForm::BtnBox1Click);
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->KodEdit, ui_->OKButton, ui_->TypCombo, ui_->BtnBox1,
                                                    ui_->BtnBox2, ui_->BtnBox3, ui_->BtnBox4, ui_->BtnCombo,
                                                    ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4})
    w->installEventFilter(this);
  ui_->BtnCombo->lineEdit()->setMaxLength(1);
}

TMonitorEventEditForm::~TMonitorEventEditForm() = default;

std::span<const kvx::TTextBinding> TMonitorEventEditForm::Texts() { return kTexts; }

void TMonitorEventEditForm::SetUserCaptions(const std::array<QString, 5>& captions) {
  ui_->UserIDLabel->setText(captions[0]);
  QLabel* labels[] = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4};
  for (std::size_t i = 0; i < 4; ++i) labels[i]->setText(captions[i + 1]);
}

int TMonitorEventEditForm::Execute(TEvent& event) {
  event_ = event;
  loaded_ = false;
  const int result = exec();
  loaded_ = false;
  if (result == kvx::IdOk) event = event_;
  return result;
}

void TMonitorEventEditForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  kvx::GrowToSizeHint(*this);
  kvx::CenterOnParent(*this);
}

bool TMonitorEventEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      kvx::AnswerDialogKey(
          static_cast<QKeyEvent*>(event)->key(), [this] { reject(); }, [this] { OKButtonClick(); }))
    return true;
  if (event->type() == QEvent::FocusOut && watched == ui_->KodEdit && isVisible()) {
    // Leaving the box, not a message box or another window taking the focus.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) KodEditExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TMonitorEventEditForm::reject() { done(kvx::IdCancel); }

template <class Step>
void TMonitorEventEditForm::Handle(Step step) {
  if (!loaded_) return;
  Pull();
  step();
  Push();
}

void TMonitorEventEditForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  const auto refusal = editor_.FormShow(event_);
  loaded_ = true;
  Push();
  if (refusal) Refuse(*refusal);
  ui_->KodEdit->setFocus(Qt::OtherFocusReason);
}

void TMonitorEventEditForm::Refuse(const kvx::TRefusal& refusal) {
  kvx::ShowError(languageTable_[refusal.Text]);
  if (refusal.Control.isEmpty()) return;
  if (auto* control = kvx::NamedControl(*this, refusal.Control)) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
}

void TMonitorEventEditForm::OKButtonClick() {
  if (!loaded_) return;
  Pull();
  const auto refusal = editor_.OKButtonClick(event_);
  Push();
  if (refusal) kvx::ShowError(languageTable_[refusal->Text]);
  done(kvx::IdOk);
}

void TMonitorEventEditForm::KodEditExit() {
  std::optional<kvx::TRefusal> refusal;
  Handle([&] { refusal = editor_.KodEditExit(); });
  if (refusal) Refuse(*refusal);
}

void TMonitorEventEditForm::TypComboChange() {
  Handle([this] { editor_.TypComboChange(); });
}
void TMonitorEventEditForm::BtnComboChange() {
  Handle([this] { editor_.BtnComboChange(); });
}
void TMonitorEventEditForm::BtnBox1Click() {
  Handle([this] { editor_.ButtonsToDigit(); });
}
void TMonitorEventEditForm::InputRadioClick() {
  Handle([this] { editor_.InputRadioClick(); });
}

void TMonitorEventEditForm::Pull() {
  kvx::TEventEditState& s = editor_.State;
  s.Code = ui_->KodEdit->text();
  s.TxType = ui_->TypCombo->currentText();
  s.Buttons = ui_->BtnCombo->currentText();
  buttons_->Pull(s);
}

void TMonitorEventEditForm::Push() {
  const kvx::TEventEditState& s = editor_.State;
  const QSignalBlocker b1(ui_->TypCombo);
  const QSignalBlocker b2(ui_->BtnCombo);
  ui_->EditID->setText(QString::number(s.UserID));
  QLineEdit* edits[] = {ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4};
  for (std::size_t i = 0; i < 4; ++i) edits[i]->setText(s.User[i]);
  if (ui_->KodEdit->text() != s.Code) ui_->KodEdit->setText(s.Code);
  if (Items(ui_->TypCombo) != s.TxTypeItems) {
    ui_->TypCombo->clear();
    ui_->TypCombo->addItems(s.TxTypeItems);
  }
  SetText(ui_->TypCombo, s.TxType);
  SetText(ui_->BtnCombo, s.Buttons);
  buttons_->Push(s);
}
