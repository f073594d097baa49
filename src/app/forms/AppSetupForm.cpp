#include "app/forms/AppSetupForm.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QValidator>
#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/StorableText.h"
#include "platform/Texts.h"
#include "platform/forms/NamedControl.h"
#include "ui_AppSetupForm.h"

namespace txt = kvx::txt;

namespace {

constexpr int kOnlinePage = 2;

constexpr kvx::TTextBinding kTexts[] = {
    {"TAppSetupForm", txt::kSetupCaption},
    {"LanguageLabel", txt::kSetupLanguage},
    {"WelcomeBox", txt::kSetupWelcomeBox},
    {"BackupBox", txt::kSetupBackupBox},
    {"FindBox", txt::kSetupFindBox},
    {"BeepBox", txt::kSetupBeepBox},
    {"SortGroup", txt::kSetupSortGroup},
    {"ColLabel", txt::kSetupColLabel},
    {"ColUp", txt::kSetupColUp},
    {"ColDown", txt::kSetupColDown},
    {"UserGroup", txt::kSetupUserGroup},
    {"VisibleLabel", txt::kSetupVisibleLabel},
    {"UserIDLabel", txt::kUserNumberCaption},
    {"User1Label", txt::kUser1Caption},
    {"User2Label", txt::kUser2Caption},
    {"User3Label", txt::kUser3Caption},
    {"User4Label", txt::kUser4Caption},
    {"BasicPage", txt::kSetupBasicPage},
    {"StartUpPage", txt::kSetupStartUpPage},
    {"OnlinePage", txt::kSetupOnlinePage},
    {"DownloadBox", txt::kSetupDownloadBox},
    {"OnlineBox", txt::kSetupOnlineBox},
    {"MonitorBox", txt::kSetupMonitorBox},
    {"OpenDataBox", txt::kSetupOpenDataBox},
    {"OpenMonitorBox", txt::kSetupOpenMonitorBox},
    {"OpenDataButton", txt::kSetupOpenFileButton},
    {"OpenMonitorButton", txt::kSetupOpenFileButton},
    {"MonitorGroup", txt::kSetupMonitorGroup},
    {"MonitorTestLabel", txt::kSetupMonitorTestLabel},
    {"SoundRadioGroup", txt::kSetupSoundGroup},
    {"SoundRadioGroup0", txt::kSoundCard},
    {"SoundRadioGroup1", txt::kSoundSpeaker},
    {"SoundRadioGroup2", txt::kSoundOff},
    {"BatteryRadio", txt::kSetupBatteryLevel},
    {"HistoryRadio", txt::kSetupHistoryLevel},
    {"BatteryRadio0", txt::kLevelOff},
    {"BatteryRadio1", txt::kLevelReceiverMemory},
    {"BatteryRadio2", txt::kLevelApplicationMemory},
    {"BatteryRadio3", txt::kLevelBoth},
    {"BatteryRadio4", txt::kLevelAll},
    {"HistoryRadio0", txt::kLevelOff},
    {"HistoryRadio1", txt::kLevelReceiverMemory},
    {"HistoryRadio2", txt::kLevelApplicationMemory},
    {"HistoryRadio3", txt::kLevelBoth},
    {"HistoryRadio4", txt::kLevelAll},
    {"HistoryLengthGroup", txt::kSetupHistoryLengthGroup},
    {"HistoryLengthLabel1", txt::kSetupHistoryLengthLabel1},
    {"HistoryLengthLabel2", txt::kSetupHistoryLengthLabel2},
    {"HistoryClearBox", txt::kSetupHistoryClearBox},
};

// The language list takes codes in capitals.
class TUpperCase : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

QButtonGroup* Group(QWidget* parent, std::initializer_list<QAbstractButton*> items) {
  auto* group = new QButtonGroup(parent);
  int id = 0;
  for (QAbstractButton* b : items) group->addButton(b, id++);
  return group;
}

// Checks item `id`, or none when there is no such item.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) return b->setChecked(true);
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

}  // namespace

bool TAppSetupFileDialogs::Run(QFileDialog& dialog, QString& path) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().constFirst();
  return true;
}

bool TAppSetupFileDialogs::Choose(const QString& filter, const QString& suffix, QString& path) {
  QFileDialog dialog(parent_, QString(), path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(suffix);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Run(dialog, path);
}

bool TAppSetupFileDialogs::ChooseDataFile(QString& path) {
  return Choose(QStringLiteral("Data files (*.kvt)"), QStringLiteral("kvt"), path);
}

bool TAppSetupFileDialogs::ChooseMonitorFile(QString& path) {
  return Choose(QStringLiteral("Monitor files (*.mon)"), QStringLiteral("mon"), path);
}

TAppSetupForm::TAppSetupForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent), languageTable_(languageTable), ui_(std::make_unique<Ui::TAppSetupForm>()) {
  ui_->setupUi(this);
  // Hidden in the layout; still filled and read, so that their settings pass through.
  for (QWidget* w : {static_cast<QWidget*>(ui_->MonitorGroup), static_cast<QWidget*>(ui_->OpenMonitorBox),
                     static_cast<QWidget*>(ui_->OnlineBox), static_cast<QWidget*>(ui_->MonitorBox),
                     static_cast<QWidget*>(ui_->MonitorEdit), static_cast<QWidget*>(ui_->OpenMonitorButton)})
    w->hide();
  ui_->PageControl1->setTabVisible(kOnlinePage, false);
  ui_->PageControl1->setCurrentIndex(0);
  ui_->LanguageCombo->lineEdit()->setMaxLength(2);
  ui_->LanguageCombo->setValidator(new TUpperCase(ui_->LanguageCombo));

  sound_ = Group(this, {ui_->SoundRadioGroup0, ui_->SoundRadioGroup1, ui_->SoundRadioGroup2});
  battery_ = Group(this, {ui_->BatteryRadio0, ui_->BatteryRadio1, ui_->BatteryRadio2, ui_->BatteryRadio3,
                          ui_->BatteryRadio4});
  history_ = Group(this, {ui_->HistoryRadio0, ui_->HistoryRadio1, ui_->HistoryRadio2, ui_->HistoryRadio3,
                          ui_->HistoryRadio4});

  connect(ui_->OKButton, &QPushButton::clicked, this, &TAppSetupForm::OKButtonClick);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &TAppSetupForm::reject);
  const std::pair<QLineEdit*, void (TAppSetupForm::*)()> userEdits[] = {
      {ui_->UserIDEdit, &TAppSetupForm::UserIDEditExit},
      {ui_->User1Edit, &TAppSetupForm::User1EditExit},
      {ui_->User2Edit, &TAppSetupForm::User2EditExit},
      {ui_->User3Edit, &TAppSetupForm::User3EditExit},
      {ui_->User4Edit, &TAppSetupForm::User4EditExit}};
  for (const auto& [edit, handler] : userEdits) connect(edit, &QLineEdit::editingFinished, this, handler);
  connect(ui_->MonitorFontCombo, &QComboBox::activated, this, &TAppSetupForm::MonitorFontComboChange);
  connect(ui_->WelcomeBox, &QCheckBox::clicked, this, &TAppSetupForm::WelcomeBoxClick);
  connect(ui_->DownloadBox, &QCheckBox::clicked, this, &TAppSetupForm::DownloadBoxClick);
  connect(ui_->OnlineBox, &QCheckBox::clicked, this, &TAppSetupForm::OnlineBoxClick);
  connect(ui_->MonitorBox, &QCheckBox::clicked, this, &TAppSetupForm::MonitorBoxClick);
  connect(ui_->OpenDataBox, &QCheckBox::clicked, this, &TAppSetupForm::OpenDataBoxClick);
  connect(ui_->OpenMonitorBox, &QCheckBox::clicked, this, &TAppSetupForm::OpenMonitorBoxClick);
  connect(ui_->OpenDataButton, &QPushButton::clicked, this, &TAppSetupForm::OpenDataButtonClick);
  connect(ui_->OpenMonitorButton, &QPushButton::clicked, this, &TAppSetupForm::OpenMonitorButtonClick);
}

TAppSetupForm::~TAppSetupForm() = default;

std::span<const kvx::TTextBinding> TAppSetupForm::Texts() { return kTexts; }

bool TAppSetupForm::Execute() { return exec() == kvx::IdOk; }

void TAppSetupForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TAppSetupForm::FormShow() {
  const TAppSetupValues& v = Values;
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  QLineEdit* edits[5] = {ui_->UserIDEdit, ui_->User1Edit, ui_->User2Edit, ui_->User3Edit, ui_->User4Edit};
  QCheckBox* visible[5] = {ui_->VisibleBoxID, ui_->VisibleBox1, ui_->VisibleBox2, ui_->VisibleBox3,
                           ui_->VisibleBox4};
  for (int k = 0; k < 5; ++k) {
    edits[k]->setText(v.UserColumnNames[k]);
    visible[k]->setChecked(v.UserColumnVisible[k]);
  }
  ui_->ColCombo->clear();
  ui_->ColCombo->addItems(v.Columns);
  ui_->MonitorFontCombo->clear();
  ui_->MonitorFontCombo->addItems(QFontDatabase::families());

  Check(battery_, v.BatteryMonitorLevel);
  Check(history_, v.HistoryMonitorLevel);
  ui_->HistoryEdit->setValue(v.HistoryLength);
  ui_->ColCombo->setCurrentIndex(v.SortCol < ui_->ColCombo->count() ? v.SortCol : -1);
  (v.SortUp ? ui_->ColUp : ui_->ColDown)->setChecked(true);

  ui_->LanguageCombo->clear();
  ui_->LanguageCombo->addItems(v.Languages);
  int language = ui_->LanguageCombo->findText(v.Language, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (language < 0) language = ui_->LanguageCombo->findText(QStringLiteral("US"), Qt::MatchExactly);
  ui_->LanguageCombo->setCurrentIndex(language);
  int font = ui_->MonitorFontCombo->findText(v.MonitorFont, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (font < 0) font = ui_->MonitorFontCombo->findText(QStringLiteral("Tahoma"), Qt::MatchExactly);
  ui_->MonitorFontCombo->setCurrentIndex(font);

  ui_->FindBox->setChecked(v.FindLast);
  ui_->WelcomeBox->setChecked(v.Welcome);
  WelcomeBoxClick();
  ui_->BackupBox->setChecked(v.Backup);
  Check(sound_, v.SoundSpeaker ? 1 : v.SoundCard ? 0 : 2);
  ui_->BeepBox->setChecked(v.Beep);
  ui_->HistoryClearBox->setChecked(false);
  MonitorFontComboChange();
  // Each box as a click, so that the start-up rules also govern the values shown.
  ui_->DownloadBox->setChecked(v.StartDownload);
  DownloadBoxClick();
  ui_->OnlineBox->setChecked(v.StartOnline);
  OnlineBoxClick();
  ui_->MonitorBox->setChecked(v.StartMonitor);
  MonitorBoxClick();
  ui_->DataEdit->setText(v.OpenDataPath);
  ui_->MonitorEdit->setText(v.OpenMonitorPath);
  ui_->OpenDataBox->setChecked(v.OpenDataFile);
  OpenDataBoxClick();
  ui_->OpenMonitorBox->setChecked(v.OpenMonitorFile);
  OpenMonitorBoxClick();
}

void TAppSetupForm::UserEditExit(int k) {
  QLineEdit* edits[5] = {ui_->UserIDEdit, ui_->User1Edit, ui_->User2Edit, ui_->User3Edit, ui_->User4Edit};
  QLineEdit* edit = edits[k];
  if (edit->text().isEmpty()) edit->setText(languageTable_[txt::kUserNumberCaption + k]);
  const int item = Values.UserColumnItems[k];
  if (item >= 0 && item < ui_->ColCombo->count()) ui_->ColCombo->setItemText(item, edit->text());
}

void TAppSetupForm::MonitorFontComboChange() {
  ui_->MonitorTestLabel->setFont(QFont(ui_->MonitorFontCombo->currentText()));
  ui_->MonitorTestLabel->update();
}

void TAppSetupForm::WelcomeBoxClick() {
  if (!ui_->WelcomeBox->isChecked()) return;
  for (QCheckBox* box : {ui_->OpenDataBox, ui_->DownloadBox, ui_->OnlineBox, ui_->MonitorBox})
    box->setChecked(false);
  OpenDataBoxClick();
}

void TAppSetupForm::DownloadBoxClick() {
  if (ui_->DownloadBox->isChecked()) ui_->WelcomeBox->setChecked(false);
}

void TAppSetupForm::OnlineBoxClick() {
  if (ui_->OnlineBox->isChecked()) ui_->WelcomeBox->setChecked(false);
}

void TAppSetupForm::MonitorBoxClick() {
  if (ui_->MonitorBox->isChecked()) ui_->WelcomeBox->setChecked(false);
}

void TAppSetupForm::OpenDataBoxClick() {
  const bool on = ui_->OpenDataBox->isChecked();
  if (on) ui_->WelcomeBox->setChecked(false);
  ui_->DataEdit->setEnabled(on);
  ui_->OpenDataButton->setEnabled(on);
}

void TAppSetupForm::OpenMonitorBoxClick() {
  const bool on = ui_->OpenMonitorBox->isChecked();
  ui_->MonitorEdit->setEnabled(on);
  ui_->OpenMonitorButton->setEnabled(on);
}

void TAppSetupForm::ChooseFile(bool data) {
  QLineEdit* edit = data ? ui_->DataEdit : ui_->MonitorEdit;
  TAppSetupFiles& files = Files ? *Files : fileDialogs_;
  QString path = edit->text();
  if (!(data ? files.ChooseDataFile(path) : files.ChooseMonitorFile(path))) return;
  // The path is chosen for the settings file to keep.
  if (kvx::AcceptFileName(languageTable_, path)) edit->setText(path);
}

void TAppSetupForm::OpenDataButtonClick() { ChooseFile(true); }
void TAppSetupForm::OpenMonitorButtonClick() { ChooseFile(false); }

void TAppSetupForm::Refuse(const kvx::TRefusal& refusal) {
  kvx::ShowError(languageTable_[refusal.Text]);
  auto* control = kvx::NamedControl(*this, refusal.Control);
  if (!control) return;
  for (int page = 0; page < ui_->PageControl1->count(); ++page)
    if (ui_->PageControl1->widget(page)->isAncestorOf(control)) ui_->PageControl1->setCurrentIndex(page);
  control->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void TAppSetupForm::OKButtonClick() {
  QLineEdit* edits[5] = {ui_->UserIDEdit, ui_->User1Edit, ui_->User2Edit, ui_->User3Edit, ui_->User4Edit};
  QCheckBox* visible[5] = {ui_->VisibleBoxID, ui_->VisibleBox1, ui_->VisibleBox2, ui_->VisibleBox3,
                           ui_->VisibleBox4};
  // Enter in a caption edit closes the dialog without the edit losing the focus.
  for (int k = 4; k >= 0; --k)
    if (focusWidget() == edits[k]) UserEditExit(k);

  TAppSetupValues v = Values;
  v.Backup = ui_->BackupBox->isChecked();
  v.Welcome = ui_->WelcomeBox->isChecked();
  v.FindLast = ui_->FindBox->isChecked();
  v.SoundCard = sound_->checkedId() == 0;
  v.SoundSpeaker = sound_->checkedId() == 1;
  v.Beep = ui_->BeepBox->isChecked();
  v.HistoryClear = ui_->HistoryClearBox->isChecked();
  // Without any language file the code stays as it was.
  if (QComboBox* list = ui_->LanguageCombo; list->count() > 0) {
    const int typed = list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    list->setCurrentIndex(std::max(typed, 0));
    v.Language = list->currentText();
  }
  if (ui_->MonitorFontCombo->currentIndex() >= 0) v.MonitorFont = ui_->MonitorFontCombo->currentText();
  v.SortCol = std::max(ui_->ColCombo->currentIndex(), 0);
  if (ui_->ColUp->isChecked())
    v.SortUp = true;
  else if (ui_->ColDown->isChecked())
    v.SortUp = false;
  // A level that no item shows passes through.
  if (battery_->checkedId() >= 0) v.BatteryMonitorLevel = battery_->checkedId();
  if (history_->checkedId() >= 0) v.HistoryMonitorLevel = history_->checkedId();
  v.HistoryLength = ui_->HistoryEdit->value();
  v.StartDownload = ui_->DownloadBox->isChecked();
  v.StartOnline = ui_->OnlineBox->isChecked();
  v.StartMonitor = ui_->MonitorBox->isChecked();
  v.OpenDataFile = ui_->OpenDataBox->isChecked();
  v.OpenMonitorFile = ui_->OpenMonitorBox->isChecked();
  v.OpenDataPath = ui_->DataEdit->text();
  v.OpenMonitorPath = ui_->MonitorEdit->text();
  for (int k = 0; k < 5; ++k) {
    v.UserColumnNames[k] = edits[k]->text();
    v.UserColumnVisible[k] = visible[k]->isChecked();
  }
  if (const auto refusal = CheckAppSetup(v)) return Refuse(*refusal);
  Values = v;
  done(kvx::IdOk);
}

void TAppSetupForm::reject() { done(kvx::IdCancel); }
