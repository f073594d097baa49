#include "monitor/forms/MonitorEditForm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "monitor/MessageRules.h"
#include "monitor/MonitorStyle.h"
#include "platform/MessageBox.h"
#include "platform/StorableText.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "platform/forms/NamedControl.h"
#include "ui_MonitorEditForm.h"

namespace {

using namespace kvx::txt;

constexpr kvx::TTextBinding kTexts[] = {
    {"TMonitorEditForm", kMsgCaption},
    {"TextLabel", kColMessageText},
    {"ColorLabel", kColColour},
    {"BlinkLabel", kColBlink},
    {"SoundLabel", kColSound},
    {"SoundFileLabel", kMsgSoundFileLabel},
    {"OpenSoundButton", kMsgOpenFileButton},
    {"OpenPictureButton", kMsgOpenFileButton},
    {"PlayButton", kMsgPlayButton},
    {"PictureSizeLabel", kMsgPictureSize},
    {"SizeLabel", kColSize},
    {"PictureLabel", kMsgPictureLabel},
    {"ActiveLabel", kMsgActiveLabel},
    {"WindowLabel", kMsgWindowLabel},
};

constexpr int kSchemeCount = 7;

// The colour scheme items show only their swatch.
class TSwatchDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ColorComboDrawItem(*painter, option.rect, index.row());
  }

  static void ColorComboDrawItem(QPainter& painter, const QRect& rect, int item) {
    const QRect swatch = rect.adjusted(1, 1, -1, -1);
    painter.fillRect(swatch, SwatchColor(item));
    painter.setPen(Qt::black);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  }
};

// The closed box draws the chosen swatch too.
class TSwatchCombo : public QObject {
 public:
  explicit TSwatchCombo(QComboBox* combo) : QObject(combo), combo_(combo) { combo->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != combo_ || event->type() != QEvent::Paint) return false;
    QPainter painter(combo_);
    QStyleOptionComboBox option;
    option.initFrom(combo_);
    combo_->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, combo_);
    const QRect field =
        combo_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo_);
    if (combo_->currentIndex() >= 0)
      TSwatchDelegate::ColorComboDrawItem(painter, field.adjusted(1, 1, -1, -1), combo_->currentIndex());
    return true;
  }

 private:
  QComboBox* combo_;
};

}  // namespace

TMonitorEditForm::TMonitorEditForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent), languageTable_(languageTable), ui_(std::make_unique<Ui::TMonitorEditForm>()) {
  ui_->setupUi(this);
  ui_->ColorCombo->setItemDelegate(new TSwatchDelegate(ui_->ColorCombo));
  new TSwatchCombo(ui_->ColorCombo);
  connect(ui_->OKButton, &QPushButton::clicked, this, &TMonitorEditForm::OKButtonClick);
  connect(ui_->StornoButton, &QPushButton::clicked, this, &TMonitorEditForm::reject);
  connect(ui_->SoundCombo, &QComboBox::currentTextChanged, this, &TMonitorEditForm::SoundComboChange);
  connect(ui_->ColorCombo, &QComboBox::currentIndexChanged, this, &TMonitorEditForm::SoundComboChange);
  connect(ui_->WindowCheck, &QCheckBox::clicked, this, &TMonitorEditForm::WindowCheckClick);
  connect(ui_->OpenSoundButton, &QPushButton::clicked, this, &TMonitorEditForm::OpenSoundButtonClick);
  connect(ui_->PlayButton, &QPushButton::clicked, this, &TMonitorEditForm::PlayButtonClick);
  connect(ui_->OpenPictureButton, &QPushButton::clicked, this, &TMonitorEditForm::OpenPictureButtonClick);
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui_->TextEdit, ui_->SoundCombo, ui_->BlinkCheck, ui_->OpenSoundButton, ui_->OKButton,
           ui_->StornoButton, ui_->SoundFileEdit, ui_->PictureEdit, ui_->OpenPictureButton, ui_->WindowCheck,
           ui_->SizeCombo, ui_->ActiveCheck, ui_->ColorCombo})
    w->installEventFilter(this);
  ChooseFile = [this](TFileKind kind, const QString& current) { return RunOpenDialog(kind, current); };
}

TMonitorEditForm::~TMonitorEditForm() = default;

std::span<const kvx::TTextBinding> TMonitorEditForm::Texts() { return kTexts; }

QStringList TMonitorEditForm::SoundFilters() { return {QStringLiteral("Sound files (*.wav)")}; }

QStringList TMonitorEditForm::PictureFilters() {
  return {QStringLiteral("All supported (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"),
          QStringLiteral("JPEG files (*.jpg)"),
          QStringLiteral("JPEG files (*.jpeg)"),
          QStringLiteral("Bitmaps (*.bmp)"),
          QStringLiteral("Icons (*.ico)"),
          QStringLiteral("Enhanced metafiles (*.emf)"),
          QStringLiteral("Metafiles (*.wmf)")};
}

int TMonitorEditForm::Execute(TMessageFields& fields) {
  Fields = fields;
  const int result = exec();
  if (result == kvx::IdOk) fields = Fields;
  return result;
}

void TMonitorEditForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  kvx::GrowToSizeHint(*this);
  kvx::CenterOnParent(*this);
}

bool TMonitorEditForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      kvx::AnswerDialogKey(
          static_cast<QKeyEvent*>(event)->key(), [this] { reject(); }, [this] { OKButtonClick(); }))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TMonitorEditForm::reject() { done(kvx::IdCancel); }

void TMonitorEditForm::FormShow() {
  const PopisType& t = languageTable_;
  kvx::ApplyTexts(*this, Texts(), t);
  const QSignalBlocker blockSound(ui_->SoundCombo);
  const QSignalBlocker blockColor(ui_->ColorCombo);
  ui_->SizeCombo->clear();
  for (int size = 8; size <= 24; size += 2) ui_->SizeCombo->addItem(QString::number(size));
  ui_->ColorCombo->clear();
  for (int i = 0; i < kSchemeCount; ++i) ui_->ColorCombo->addItem(QStringLiteral("Test"));
  ui_->SoundCombo->clear();
  ui_->SoundCombo->addItems({QStringLiteral("-"), t[kSoundKind1], t[kSoundKind2], t[kSoundKind3],
                             t[kSoundKind4], t[kSoundKind5], t[kSoundKindOwnFile]});

  ui_->TextEdit->setText(Fields.Text);
  ui_->SoundFileEdit->setText(Fields.SoundFile);
  ui_->PictureEdit->setText(Fields.PictureFile);
  ui_->ColorCombo->setCurrentIndex(Fields.ColorType >= 0 && Fields.ColorType < kSchemeCount ? Fields.ColorType
                                                                                            : -1);
  ui_->SizeCombo->setCurrentIndex(ui_->SizeCombo->findText(QString::number(Fields.FontSize)));
  ui_->SizeCombo->setEditText(QString::number(Fields.FontSize));
  ui_->SoundCombo->setCurrentIndex(
      Fields.SoundKind >= 0 && Fields.SoundKind < ui_->SoundCombo->count() ? Fields.SoundKind : -1);
  ui_->BlinkCheck->setChecked(Fields.Blink);
  ui_->ActiveCheck->setChecked(Fields.BringToFront);
  ui_->WindowCheck->setChecked(Fields.ShowWindow);
  shownBringToFront_ = Fields.BringToFront;
  SoundComboChange();
  WindowCheckClick();
  ui_->TextEdit->setFocus(Qt::OtherFocusReason);
}

void TMonitorEditForm::SoundComboChange() {
  const bool ownFile = ui_->SoundCombo->currentText() == languageTable_[kSoundKindOwnFile];
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->OpenSoundButton, ui_->PlayButton, ui_->SoundFileEdit,
                                                    ui_->SoundFileLabel})
    w->setEnabled(ownFile);
}

void TMonitorEditForm::WindowCheckClick() {
  const bool window = ui_->WindowCheck->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->OpenPictureButton, ui_->PictureEdit,
                                                    ui_->PictureLabel, ui_->PictureSizeLabel})
    w->setEnabled(window);
  // A message with a window always brings the application to the front.
  ui_->ActiveCheck->setChecked(window || shownBringToFront_);
  ui_->ActiveCheck->setEnabled(!window);
}

void TMonitorEditForm::OKButtonClick() {
  TMessageFields f = Fields;
  f.Text = ui_->TextEdit->text();
  f.SoundFile = ui_->SoundFileEdit->text();
  f.PictureFile = ui_->PictureEdit->text();
  f.ColorType = std::max(ui_->ColorCombo->currentIndex(), 0);
  f.FontSize = kvx::FontSizeFromText(ui_->SizeCombo->currentText());
  const int sound = ui_->SoundCombo->findText(ui_->SoundCombo->currentText(), Qt::MatchExactly);
  f.SoundKind = std::max(sound, 0);
  f.Blink = ui_->BlinkCheck->isChecked();
  f.BringToFront = ui_->ActiveCheck->isChecked();
  f.ShowWindow = ui_->WindowCheck->isChecked();
  if (const auto refusal = kvx::CheckMessageFields(f)) {
    kvx::ShowError(languageTable_[refusal->Text]);
    if (auto* control = kvx::NamedControl(*this, refusal->Control)) control->setFocus(Qt::OtherFocusReason);
    return;
  }
  Fields = f;
  done(kvx::IdOk);
}

std::optional<QString> TMonitorEditForm::RunOpenDialog(TFileKind kind, const QString& current) {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (kind == TFileKind::Sound) {
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setNameFilters(SoundFilters());
  } else {
    dialog.setNameFilters(PictureFilters());
  }
  if (!current.isEmpty()) dialog.selectFile(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

void TMonitorEditForm::ChooseAndSetPath(TFileKind kind, const QString& current,
                                        void (TMonitorEditForm::*apply)(const QString&)) {
  if (!ChooseFile) return;
  const std::optional<QString> chosen = ChooseFile(kind, current);
  if (!chosen) return;
  if (!kvx::FieldStorable(*chosen)) {
    kvx::ShowError(languageTable_[kEditCharNotStorable]);
    return;
  }
  (this->*apply)(*chosen);
}

void TMonitorEditForm::SetSoundFile(const QString& path) { ui_->SoundFileEdit->setText(path); }
void TMonitorEditForm::SetPictureFile(const QString& path) { ui_->PictureEdit->setText(path); }

void TMonitorEditForm::OpenSoundButtonClick() {
  ChooseAndSetPath(TFileKind::Sound, ui_->SoundFileEdit->text(), &TMonitorEditForm::SetSoundFile);
}

void TMonitorEditForm::OpenPictureButtonClick() {
  ChooseAndSetPath(TFileKind::Picture, ui_->PictureEdit->text(), &TMonitorEditForm::SetPictureFile);
}

void TMonitorEditForm::PlayButtonClick() {
  const QString file = ui_->SoundFileEdit->text();
  if (PlayFile && QFileInfo(file).isFile()) PlayFile(file);
}
