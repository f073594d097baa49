#include "link/forms/CommSetupForm.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/MessageBox.h"
#include "platform/StorableText.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "ui_CommSetupForm.h"

namespace {

void SelectText(QComboBox* list, const QString& text) {
  const int index = list->findText(text, Qt::MatchExactly);
  list->setCurrentIndex(index);
  if (index < 0) list->setEditText(QString());
}

}  // namespace

TCommSetupForm::TCommSetupForm(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TCommSetupForm>()) {
  ui_->setupUi(this);
  radio_ = new QButtonGroup(this);
  radio_->addButton(ui_->ConnTypeRadioCom, 0);
  radio_->addButton(ui_->ConnTypeRadioTcp, 1);
  connect(radio_, &QButtonGroup::idClicked, this, [this] { ConnTypeRadioClick(); });
  connect(ui_->OKButton, &QPushButton::clicked, this, &TCommSetupForm::OKButtonClick);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TCommSetupForm::CancelButtonClick);
  for (QWidget* w : {static_cast<QWidget*>(ui_->OKButton), static_cast<QWidget*>(ui_->CancelButton),
                     static_cast<QWidget*>(ui_->ComboPortNum), static_cast<QWidget*>(ui_->ComboPortSpeed),
                     static_cast<QWidget*>(ui_->IPAddressEdit), static_cast<QWidget*>(ui_->IPPortEdit)})
    w->installEventFilter(this);
  ui_->ComboPortNum->lineEdit()->installEventFilter(this);
  ui_->ComboPortSpeed->lineEdit()->installEventFilter(this);
}

TCommSetupForm::~TCommSetupForm() = default;

QComboBox* TCommSetupForm::ComboPortNum() const { return ui_->ComboPortNum; }
QComboBox* TCommSetupForm::ComboPortSpeed() const { return ui_->ComboPortSpeed; }
QLineEdit* TCommSetupForm::IPAddressEdit() const { return ui_->IPAddressEdit; }
QLineEdit* TCommSetupForm::IPPortEdit() const { return ui_->IPPortEdit; }
QCheckBox* TCommSetupForm::DumpReadBox() const { return ui_->DumpReadBox; }
QPushButton* TCommSetupForm::OKButton() const { return ui_->OKButton; }
QPushButton* TCommSetupForm::CancelButton() const { return ui_->CancelButton; }

void TCommSetupForm::SetPortList(const QStringList& ports) {
  ui_->ComboPortNum->clear();
  ui_->ComboPortNum->addItems(ports);
}

void TCommSetupForm::SetSpeedList(const QStringList& speeds) {
  ui_->ComboPortSpeed->clear();
  ui_->ComboPortSpeed->addItems(speeds);
}

bool TCommSetupForm::Execute() { return exec() == QDialog::Accepted; }

int TCommSetupForm::ConnTypeIndex() const { return radio_->checkedId(); }

void TCommSetupForm::SetConnTypeIndex(int index) {
  if (QAbstractButton* b = radio_->button(index)) {
    b->setChecked(true);
  } else {
    radio_->setExclusive(false);
    for (QAbstractButton* each : radio_->buttons()) each->setChecked(false);
    radio_->setExclusive(true);
  }
  ConnTypeRadioClick();
}

void TCommSetupForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TCommSetupForm::FormShow() {
  setResult(0);
  if (LanguageTable) {
    const PopisType& t = *LanguageTable;
    setWindowTitle(t[kvx::txt::kCommSetupCaption]);
    ui_->NumLabel->setText(t[kvx::txt::kCommSetupNumLabel]);
    ui_->SpeedLabel->setText(t[kvx::txt::kCommSetupSpeedLabel]);
    ui_->ModeLabel->setText(t[kvx::txt::kCommSetupModeLabel]);
    ui_->ConnTypeRadio->setTitle(t[kvx::txt::kCommSetupConnType]);
    ui_->IPAddressLabel->setText(t[kvx::txt::kCommSetupAddressLabel]);
    ui_->IPPortLabel->setText(t[kvx::txt::kCommSetupPortLabel]);
  }
  SelectText(ui_->ComboPortNum, QStringLiteral("COM %1").arg(ComNumber));
  SelectText(ui_->ComboPortSpeed, QString::number(ComSpeed));
  ui_->DumpReadBox->setChecked(false);
  ui_->IPAddressEdit->setText(IPAddress);
  ui_->IPPortEdit->setText(IPPort);
  SetConnTypeIndex(ConnectionType);
}

void TCommSetupForm::ConnTypeRadioClick() {
  const bool com = ConnTypeIndex() == 0;
  const bool tcp = ConnTypeIndex() == 1;
  for (QWidget* w : {static_cast<QWidget*>(ui_->NumLabel), static_cast<QWidget*>(ui_->SpeedLabel),
                     static_cast<QWidget*>(ui_->ComboPortNum), static_cast<QWidget*>(ui_->ComboPortSpeed),
                     static_cast<QWidget*>(ui_->Label1)})
    w->setVisible(com);
  for (QWidget* w : {static_cast<QWidget*>(ui_->IPAddressLabel), static_cast<QWidget*>(ui_->IPPortLabel),
                     static_cast<QWidget*>(ui_->IPAddressEdit), static_cast<QWidget*>(ui_->IPPortEdit)})
    w->setVisible(tcp);
}

void TCommSetupForm::Refuse(QWidget* control, int text) {
  kvx::ShowError(LanguageTable ? (*LanguageTable)[text] : QString());
  control->setFocus();
  if (auto* list = qobject_cast<QComboBox*>(control))
    list->lineEdit()->selectAll();
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->selectAll();
}

void TCommSetupForm::OKButtonClick() {
  // The serial fields are checked only for a serial connection: a machine
  // without serial ports has an empty port list and must still take TCP.
  const bool serial = ConnTypeIndex() == 0;
  // The number after "COM ".
  const auto port = kvx::ParseInt(kvx::Copy(ui_->ComboPortNum->currentText(), 5, INT_MAX));
  if (!port && serial) return Refuse(ui_->ComboPortNum, kvx::txt::kCommSetupBadPort);
  const auto speed = kvx::ParseInt(ui_->ComboPortSpeed->currentText());
  if (!speed && serial) return Refuse(ui_->ComboPortSpeed, kvx::txt::kCommSetupBadSpeed);
  if (ui_->IPAddressEdit->text().count(u'.') != 3)
    return Refuse(ui_->IPAddressEdit, kvx::txt::kCommSetupBadAddress);
  if (ui_->IPPortEdit->text().size() < 2) return Refuse(ui_->IPPortEdit, kvx::txt::kCommSetupBadTcpPort);
  // The settings file keeps both texts.
  if (!kvx::LineStorable(ui_->IPAddressEdit->text()))
    return Refuse(ui_->IPAddressEdit, kvx::txt::kEditCharNotStorable);
  if (!kvx::LineStorable(ui_->IPPortEdit->text()))
    return Refuse(ui_->IPPortEdit, kvx::txt::kEditCharNotStorable);
  if (port) ComNumber = *port;
  if (speed) ComSpeed = *speed;
  IPAddress = ui_->IPAddressEdit->text();
  IPPort = ui_->IPPortEdit->text();
  DumpRead = ui_->DumpReadBox->isChecked();
  ConnectionType = ConnTypeIndex();
  accept();
}

void TCommSetupForm::CancelButtonClick() { reject(); }

bool TCommSetupForm::KeyDown(int key) {
  return kvx::AnswerDialogKey(
      key, [this] { CancelButtonClick(); }, [this] { OKButtonClick(); });
}

bool TCommSetupForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && KeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  return QDialog::eventFilter(watched, event);
}
