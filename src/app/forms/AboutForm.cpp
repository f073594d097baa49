#include "app/forms/AboutForm.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QScrollBar>
#include <QUrl>

#include "app/forms/ProductPicture.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "platform/forms/DialogKeys.h"
#include "ui_AboutForm.h"

namespace {

constexpr kvx::TTextBinding kTexts[] = {
    {"TAboutForm", kvx::txt::kAboutCaption},   {"CommLabel", kvx::txt::kAboutComm},
    {"VersionLabel", kvx::txt::kAboutVersion}, {"SupportLabel", kvx::txt::kAboutSupport},
    {"CloseButton", kvx::txt::kAboutClose},
};

void MakeLink(QLabel* label, const QString& address) {
  label->setText(address);
  label->setVisible(!address.isEmpty());
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Highlight));
  label->setPalette(palette);
}

}  // namespace

TAboutForm::TAboutForm(const PopisType& languageTable, QWidget* parent)
    : QDialog(parent), languageTable_(languageTable), ui_(std::make_unique<Ui::TAboutForm>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  QFont title = ui_->Label1->font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.6);
  ui_->Label1->setFont(title);
  ui_->Image2->setPixmap(ProductPicture(64));
  MakeLink(ui_->WebLabel, kMakerWebAddress);
  MakeLink(ui_->MailLabel, kMakerMailAddress);
  connect(ui_->CloseButton, &QPushButton::clicked, this, &TAboutForm::CloseButtonClick);
  for (QObject* o : {static_cast<QObject*>(ui_->RxEdit), static_cast<QObject*>(ui_->CloseButton),
                     static_cast<QObject*>(ui_->WebLabel), static_cast<QObject*>(ui_->MailLabel)})
    o->installEventFilter(this);
}

TAboutForm::~TAboutForm() = default;

std::span<const kvx::TTextBinding> TAboutForm::Texts() { return kTexts; }

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
  kvx::GrowToSizeHint(*this);
}

void TAboutForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  ui_->NumberLabel->setText(AboutVersionText);
  if (LoadRxDef()) ui_->CloseButton->setFocus();
}

bool TAboutForm::LoadRxDef() {
  kvx::LineReader reader;
  if (!reader.Open(RxDefPath)) {
    kvx::ShowError(languageTable_[kvx::txt::kCannotOpen], RxDefPath);
    return false;
  }
  RxList = DeviceListOfLines(reader.Lines());
  ui_->RxEdit->clear();
  for (const TRxArray& entry : RxList) ui_->RxEdit->append(entry.Name);
  // Appending follows the end; the list opens at its first line.
  ui_->RxEdit->moveCursor(QTextCursor::Start);
  ui_->RxEdit->verticalScrollBar()->setValue(0);
  ui_->RxEdit->horizontalScrollBar()->setValue(0);
  return true;
}

void TAboutForm::CloseButtonClick() { reject(); }

void TAboutForm::WebLabelClick() {
  if (!kMakerWebAddress.isEmpty()) QDesktopServices::openUrl(QUrl(kMakerWebAddress));
}

void TAboutForm::MailLabelClick() {
  if (!kMakerMailAddress.isEmpty())
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + kMakerMailAddress));
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == ui_->WebLabel) WebLabelClick();
    if (watched == ui_->MailLabel) MailLabelClick();
  } else if (event->type() == QEvent::KeyPress && (watched == ui_->RxEdit || watched == ui_->CloseButton)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
