#include "monitor/forms/MonitorAddForm.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/Texts.h"
#include "ui_MonitorAddForm.h"

namespace {

constexpr kvx::TTextBinding kTexts[] = {
    {"TMonitorAddForm", kvx::txt::kPickCaption},
    {"Label1", kvx::txt::kPickLabel},
};

constexpr int kEdgeInset = 30;
constexpr QSize kClientSize(273, 81);

}  // namespace

TMonitorAddForm::TMonitorAddForm(const PopisType& languageTable, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      languageTable_(languageTable),
      ui_(std::make_unique<Ui::TMonitorAddForm>()) {
  ui_->setupUi(this);
  QFont font = ui_->Label1->font();
  font.setPixelSize(19);
  ui_->Label1->setFont(font);
  setAttribute(Qt::WA_QuitOnClose, false);
  connect(ui_->OKButton, &QPushButton::clicked, this, &TMonitorAddForm::OKButtonClick);
  connect(ui_->StornoButton, &QPushButton::clicked, this, &TMonitorAddForm::StornoButtonClick);
}

TMonitorAddForm::~TMonitorAddForm() = default;

std::span<const kvx::TTextBinding> TMonitorAddForm::Texts() { return kTexts; }

void TMonitorAddForm::showEvent(QShowEvent* event) {
  FormShow();
  QWidget::showEvent(event);
}

void TMonitorAddForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), languageTable_);
  // The client area's size, or what the text needs; the label stays centred.
  setFixedSize(sizeHint().expandedTo(kClientSize));
  if (const QWidget* main = parentWidget()) {
    const QRect frame = main->frameGeometry();
    move(frame.left() + frame.width() - frameGeometry().width() - kEdgeInset, frame.top() + kEdgeInset);
  }
}

void TMonitorAddForm::OKButtonClick() {
  emit Picked();
  close();
}

void TMonitorAddForm::StornoButtonClick() { close(); }

void TMonitorAddForm::BlinkLabel() {
  QFont font = ui_->Label1->font();
  font.setUnderline(!font.underline());
  ui_->Label1->setFont(font);
}

bool TMonitorAddForm::LabelUnderlined() const { return ui_->Label1->font().underline(); }

void TMonitorAddForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

void TMonitorAddForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    StornoButtonClick();
    return;
  }
  QWidget::keyPressEvent(event);
}
