#include "receiver/forms/EditForm.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "platform/forms/NamedControl.h"
#include "receiver/forms/TxButtonsView.h"
#include "ui_EditForm.h"

namespace {

using namespace kvx::txt;

constexpr kvx::TTextBinding kTexts[] = {
    {"TEditForm", kEditCaption},
    {"ProjectorPage", kEditProjectorPage},
    {"UserInfoPage", kEditUserInfoPage},
    {"MemLabel", kEditMemLabel},
    {"SerialLabel", kEditSerialLabel},
    {"TxTypeLabel", kEditTxTypeLabel},
    {"ButtonLabel", kEditButtonLabel},
    {"BtnGroup", kEditButtonLabel},
    {"ReleLabel", kEditReleLabel},
    {"FunkceLabel", kEditFunkceLabel},
    {"TimeGroup", kEditTimeGroup},
    {"ChanelsGroup", kColChannels},
    {"InputRadio", kEditInputRadio},
    {"CommandLabel1", kProjCommandLabel, " 1"},
    {"CommandLabel2", kProjCommandLabel, " 2"},
    {"CommandLabel3", kProjCommandLabel, " 3"},
    {"CommandLabel4", kProjCommandLabel, " 4"},
    {"ProjRepeatLabel1", kProjRepeatLabel},
    {"ProjRepeatLabel2", kProjRepeatLabel},
    {"ProjRepeatLabel3", kProjRepeatLabel},
    {"ProjRepeatLabel4", kProjRepeatLabel},
    {"ProjCodeBox1", kProjCodeBox},
    {"ProjCodeBox2", kProjCodeBox},
    {"ProjCodeBox3", kProjCodeBox},
    {"ProjCodeBox4", kProjCodeBox},
    {"ProjDeviceLabel", kProjDeviceLabel},
    {"ProjCommandLabel", kProjCommandColumn},
    {"ProjSpeedLabel", kProjSpeedLabel},
    {"ProjDataLabel", kProjDataLabel},
    {"ProjParityLabel", kProjParityLabel},
    {"ProjHelpLabel1", kProjHelpLabel},
    {"ProjHelpLabel2", kProjHelpLabel},
    {"ProjHelpLabel3", kProjHelpLabel},
    {"ProjHelpLabel4", kProjHelpLabel},
    {"ProjDelayLabel1", kProjDelayLabel, " (s)"},
    {"ProjDelayLabel2", kProjDelayLabel, " (s)"},
    {"ProjDelayLabel3", kProjDelayLabel, " (s)"},
    {"ProjDelayLabel4", kProjDelayLabel, " (s)"},
    {"GroupLabel", kProjGroupLabel},
};

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

void SetItems(QComboBox* combo, const QStringList& items) {
  if (Items(combo) == items) return;
  const QString text = combo->currentText();
  combo->clear();
  combo->addItems(items);
  if (combo->isEditable()) combo->setEditText(text);
}

// Selects the item equal to the text (none when there is none) and shows
// the text.
void SetText(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text, Qt::MatchExactly);
  if (combo->currentIndex() != index) combo->setCurrentIndex(index);
  if (combo->isEditable() && combo->currentText() != text) {
    combo->setEditText(text);
    combo->lineEdit()->setCursorPosition(0);
  }
}

void SetText(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

}  // namespace

TEditForm::TEditForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent),
      languageTable_(languageTable),
      ui_(std::make_unique<Ui::TEditForm>()),
      editor_(languageTable) {
  ui_->setupUi(this);
  buttons_ = std::make_unique<kvx::TTxButtonsView>(
      this, ui_->BtnGroup, ui_->InputRadio,
      std::array<QFrame*, 4>{ui_->Btn1, ui_->Btn2, ui_->Btn3, ui_->Btn4},
      std::array<QCheckBox*, 4>{ui_->BtnBox1, ui_->BtnBox2, ui_->BtnBox3, ui_->BtnBox4});
  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(800);

  connect(ui_->OKButton, &QPushButton::clicked, this, &TEditForm::OKButtonClick);
  connect(ui_->StornoButton, &QPushButton::clicked, this, &TEditForm::reject);
  connect(ui_->TypCombo, &QComboBox::currentTextChanged, this, &TEditForm::TypComboChange);
  connect(ui_->BtnCombo, &QComboBox::currentTextChanged, this, &TEditForm::BtnComboChange);
  connect(ui_->FunkceCombo, &QComboBox::currentTextChanged, this, &TEditForm::FunkceComboChange);
  connect(ui_->ReleCombo, &QComboBox::currentIndexChanged, this, &TEditForm::ReleComboChange);
  connect(ui_->PageControl1, &QTabWidget::currentChanged, this, &TEditForm::PageControl1Change);
  // A page shown for the first time brings its controls' sizes with it.
  connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this] { kvx::GrowToSizeHint(*this); });
  connect(buttons_->Inputs(), &QButtonGroup::idClicked, this, &TEditForm::InputRadioClick);
  connect(timer1_, &QTimer::timeout, this, &TEditForm::Timer1Timer);
  for (QCheckBox* box : buttons_->Boxes()) connect(box, &QCheckBox::clicked, this, &TEditForm::BtnBox1Click);
  for (QCheckBox* box : {ui_->ProjCodeBox1, ui_->ProjCodeBox2, ui_->ProjCodeBox3, ui_->ProjCodeBox4})
    connect(box, &QCheckBox::clicked, this, &TEditForm::ProjCodeBoxClick);
  for (QLineEdit* edit : {ui_->CommandEdit1, ui_->CommandEdit2, ui_->CommandEdit3, ui_->CommandEdit4})
    connect(edit, &QLineEdit::textEdited, this, &TEditForm::EnableTimer1);
  for (QWidget* w : {static_cast<QWidget*>(ui_->KodEdit), static_cast<QWidget*>(ui_->MinEdit),
                     static_cast<QWidget*>(ui_->SecEdit), static_cast<QWidget*>(ui_->MilEdit)})
    w->installEventFilter(this);
  ui_->BtnCombo->lineEdit()->setMaxLength(1);
}

TEditForm::~TEditForm() = default;

std::span<const kvx::TTextBinding> TEditForm::Texts() { return kTexts; }

void TEditForm::SetUserCaptions(const std::array<QString, 5>& captions) {
  ui_->UserIDLabel->setText(captions[0]);
  QLabel* labels[] = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4};
  for (int i = 0; i < 4; ++i) labels[i]->setText(captions[std::size_t(i) + 1]);
}

int TEditForm::Execute(TData& record) {
  SetRecord(&record);
  return exec();
}

void TEditForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  kvx::GrowToSizeHint(*this);
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && isVisible()) {
    // Leaving the box, not a message box or another window taking the focus.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (watched == ui_->KodEdit)
        KodEditExit();
      else
        TimeEditExit();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TEditForm::reject() { done(kvx::IdCancel); }

template <class Step>
void TEditForm::Handle(Step step) {
  if (!record_ || !editor_.RxFnc) return;
  Pull();
  step();
  Push();
}

void TEditForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  if (!record_ || !editor_.RxFnc) return;
  timer1_->stop();
  editor_.FormShow(*record_);
  Push();
  // What the controls give back of the record is what OK compares against.
  Pull();
  editor_.NoteShownState();
  // A text longer than its box opens at its start, not scrolled to its end.
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setCursorPosition(0);
}

void TEditForm::Refuse(const kvx::TRefusal& refusal) {
  kvx::ShowError(languageTable_[refusal.Text]);
  if (refusal.Control.isEmpty()) return;
  auto* control = kvx::NamedControl(*this, refusal.Control);
  if (!control) return;
  // The page that holds the control comes first, or it cannot take the focus; it is laid out as when the
  // user turns to it, so that the rows match the function being stored.
  for (QWidget* page : {ui_->ProjectorPage, ui_->UserInfoPage})
    if (page->isAncestorOf(control) && ui_->PageControl1->currentWidget() != page) {
      {
        const QSignalBlocker block(ui_->PageControl1);
        ui_->PageControl1->setCurrentWidget(page);
      }
      PageControl1Change();
    }
  control->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void TEditForm::OKButtonClick() {
  if (!record_ || !editor_.RxFnc) return;
  timer1_->stop();
  Pull();
  const auto refusal = editor_.OKButtonClick(*record_);
  Push();
  if (refusal)
    Refuse(*refusal);
  else
    done(kvx::IdOk);
}

void TEditForm::KodEditExit() {
  std::optional<kvx::TRefusal> refusal;
  Handle([&] { refusal = editor_.KodEditExit(); });
  if (refusal) Refuse(*refusal);
}

void TEditForm::TypComboChange() {
  Handle([this] { editor_.TypComboChange(); });
}
void TEditForm::BtnComboChange() {
  Handle([this] { editor_.BtnComboChange(); });
}
void TEditForm::BtnBox1Click() {
  Handle([this] { editor_.ButtonsToCode(); });
}
void TEditForm::InputRadioClick() {
  Handle([this] { editor_.InputRadioClick(); });
}
void TEditForm::FunkceComboChange() {
  Handle([this] { editor_.FunkceComboChange(); });
}
void TEditForm::ReleComboChange() {
  Handle([this] { editor_.ReleComboChange(); });
}
void TEditForm::TimeEditExit() {
  Handle([this] { editor_.TimeEditExit(); });
}
void TEditForm::PageControl1Change() {
  Handle([this] { editor_.PageControl1Change(); });
}

void TEditForm::ProjCodeBoxClick() {
  Handle([] {});
  if (!timer1_->isActive()) timer1_->start();
}

void TEditForm::EnableTimer1() { timer1_->start(); }

void TEditForm::Timer1Timer() {
  timer1_->stop();
  Handle([this] { editor_.Timer1Timer(); });
}

void TEditForm::Pull() {
  kvx::TEditState& s = editor_.State;
  s.UserID = ui_->EditID->value();
  const QLineEdit* edits[] = {ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4};
  for (std::size_t i = 0; i < 4; ++i) s.User[i] = edits[i]->text();
  s.Code = ui_->KodEdit->text();
  s.TxType = ui_->TypCombo->currentText();
  s.Buttons = ui_->BtnCombo->currentText();
  buttons_->Pull(s);
  s.RelayIndex = ui_->ReleCombo->currentIndex();
  s.FunctionName = ui_->FunkceCombo->currentText();
  s.Minutes = ui_->MinEdit->value();
  s.Seconds = ui_->SecEdit->value();
  s.Milliseconds = ui_->MilEdit->value();
  const QCheckBox* channels[] = {ui_->ChBox1, ui_->ChBox2, ui_->ChBox3, ui_->ChBox4,
                                 ui_->ChBox5, ui_->ChBox6, ui_->ChBox7, ui_->ChBox8};
  for (std::size_t n = 0; n < 8; ++n) s.Channels[n] = channels[n]->isChecked();

  kvx::TCommandPage& p = s.Projector;
  const QLineEdit* commands[] = {ui_->CommandEdit1, ui_->CommandEdit2, ui_->CommandEdit3, ui_->CommandEdit4};
  const QCheckBox* codes[] = {ui_->ProjCodeBox1, ui_->ProjCodeBox2, ui_->ProjCodeBox3, ui_->ProjCodeBox4};
  const QSpinBox* repeats[] = {ui_->ProjRepeatEdit1, ui_->ProjRepeatEdit2, ui_->ProjRepeatEdit3,
                               ui_->ProjRepeatEdit4};
  const QSpinBox* delays[] = {ui_->ProjDelayEdit1, ui_->ProjDelayEdit2, ui_->ProjDelayEdit3,
                              ui_->ProjDelayEdit4};
  for (std::size_t k = 0; k < 4; ++k) {
    p.Rows[k].Command = commands[k]->text();
    p.Rows[k].DirectCode = codes[k]->isChecked();
    p.Rows[k].Repeat = repeats[k]->value();
    p.Rows[k].Delay = delays[k]->value();
  }
  p.Speed = ui_->ProjSpeedCombo->currentText();
  p.DataBits = ui_->ProjDataCombo->currentText();
  p.Parity = ui_->ProjParityCombo->currentText();
  p.Sequence = ui_->GroupCombo->currentIndex();
  s.Page = ui_->PageControl1->currentIndex();
}

void TEditForm::Push() {
  const kvx::TEditState& s = editor_.State;
  // The controls whose change signals run handlers; the others' handlers
  // hang on signals that only the user fires (clicks and edits).
  const QSignalBlocker blockTypes(ui_->TypCombo), blockButtons(ui_->BtnCombo),
      blockFunctions(ui_->FunkceCombo), blockRelays(ui_->ReleCombo), blockPages(ui_->PageControl1);

  ui_->EditID->setValue(s.UserID);
  QLineEdit* edits[] = {ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4};
  for (std::size_t i = 0; i < 4; ++i) SetText(edits[i], s.User[i]);
  SetText(ui_->MistoEdit, s.Position);
  SetText(ui_->KodEdit, s.Code);
  SetItems(ui_->TypCombo, s.TxTypeItems);
  SetText(ui_->TypCombo, s.TxType);
  SetText(ui_->BtnCombo, s.Buttons);

  buttons_->Push(s);

  SetItems(ui_->ReleCombo, s.RelayItems);
  ui_->ReleCombo->setCurrentIndex(s.RelayIndex);
  ui_->ReleCombo->setEnabled(s.Multi);
  ui_->ReleLabel->setEnabled(s.Multi);
  SetItems(ui_->FunkceCombo, s.FunctionItems);
  SetText(ui_->FunkceCombo, s.FunctionName);
  for (QSpinBox* box : {ui_->MinEdit, ui_->SecEdit, ui_->MilEdit}) box->setEnabled(s.TimeEnabled);
  ui_->MinEdit->setValue(s.Minutes);
  ui_->SecEdit->setValue(s.Seconds);
  ui_->MilEdit->setValue(s.Milliseconds);
  ui_->ChanelsGroup->setEnabled(!s.Multi);
  QCheckBox* channels[] = {ui_->ChBox1, ui_->ChBox2, ui_->ChBox3, ui_->ChBox4,
                           ui_->ChBox5, ui_->ChBox6, ui_->ChBox7, ui_->ChBox8};
  for (int n = 0; n < 8; ++n) {
    channels[n]->setEnabled(n < s.ChannelsEnabled);
    channels[n]->setChecked(s.Channels[std::size_t(n)]);
  }

  const kvx::TCommandPage& p = s.Projector;
  QLabel* labels[] = {ui_->CommandLabel1, ui_->CommandLabel2, ui_->CommandLabel3, ui_->CommandLabel4};
  QLineEdit* commands[] = {ui_->CommandEdit1, ui_->CommandEdit2, ui_->CommandEdit3, ui_->CommandEdit4};
  QCheckBox* codes[] = {ui_->ProjCodeBox1, ui_->ProjCodeBox2, ui_->ProjCodeBox3, ui_->ProjCodeBox4};
  QLabel* repeatLabels[] = {ui_->ProjRepeatLabel1, ui_->ProjRepeatLabel2, ui_->ProjRepeatLabel3,
                            ui_->ProjRepeatLabel4};
  QSpinBox* repeats[] = {ui_->ProjRepeatEdit1, ui_->ProjRepeatEdit2, ui_->ProjRepeatEdit3,
                         ui_->ProjRepeatEdit4};
  QLabel* helps[] = {ui_->ProjHelpLabel1, ui_->ProjHelpLabel2, ui_->ProjHelpLabel3, ui_->ProjHelpLabel4};
  QLabel* delayLabels[] = {ui_->ProjDelayLabel1, ui_->ProjDelayLabel2, ui_->ProjDelayLabel3,
                           ui_->ProjDelayLabel4};
  QSpinBox* delays[] = {ui_->ProjDelayEdit1, ui_->ProjDelayEdit2, ui_->ProjDelayEdit3, ui_->ProjDelayEdit4};
  for (std::size_t k = 0; k < 4; ++k) {
    const kvx::TCommandRow& row = p.Rows[k];
    for (QWidget* w : {static_cast<QWidget*>(labels[k]), static_cast<QWidget*>(commands[k]),
                       static_cast<QWidget*>(codes[k]), static_cast<QWidget*>(repeatLabels[k]),
                       static_cast<QWidget*>(repeats[k]), static_cast<QWidget*>(helps[k])})
      w->setVisible(row.Shown);
    delayLabels[k]->setVisible(row.Shown && p.DelaysShown);
    delays[k]->setVisible(row.Shown && p.DelaysShown);
    SetText(commands[k], row.Command);
    commands[k]->setEnabled(!row.DirectCode);
    labels[k]->setEnabled(!row.DirectCode);
    codes[k]->setChecked(row.DirectCode);
    repeats[k]->setValue(row.Repeat);
    delays[k]->setValue(row.Delay);
  }
  SetText(ui_->ProjSpeedCombo, p.Speed);
  SetText(ui_->ProjDataCombo, p.DataBits);
  SetItems(ui_->ProjParityCombo, p.ParityItems);
  SetText(ui_->ProjParityCombo, p.Parity);
  ui_->GroupLabel->setVisible(p.SequenceShown);
  ui_->GroupCombo->setVisible(p.SequenceShown);
  ui_->GroupCombo->setCurrentIndex(p.Sequence);
  ui_->PageControl1->setCurrentIndex(s.Page);
}
