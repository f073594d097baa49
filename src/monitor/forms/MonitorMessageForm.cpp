#include "monitor/forms/MonitorMessageForm.h"

#include <algorithm>

#include "monitor/MessageWindowLayout.h"
#include "monitor/forms/AlarmMedia.h"
#include "ui_MonitorMessageForm.h"

TMonitorMessageForm::TMonitorMessageForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TMonitorMessageForm>()) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_QuitOnClose, false);
  const int border = kvx::kMessageWindowBorder;
  setContentsMargins(border, border, border, border);
  picture_ = kvx::DefaultMessagePicture(QString());
  ui_->Image1->setPixmap(QPixmap::fromImage(picture_));
}

TMonitorMessageForm::~TMonitorMessageForm() = default;

void TMonitorMessageForm::Setup(const TMessageWindowLook& look, const QString& fontName,
                                const QImage& picture) {
  setWindowTitle(look.Caption);
  QFont font(fontName);
  font.setPointSize(std::max(1, look.Style.FontSize));
  ui_->TextLabel->setFont(font);
  ui_->TextLabel->setText(look.Text);
  ApplyStyle(look.Style);
  picture_ = picture.isNull() ? kvx::DefaultMessagePicture(QString()) : picture;
  ui_->Image1->setPixmap(QPixmap());
  const int textWidth = ui_->TextLabel->fontMetrics().horizontalAdvance(look.Text) + 8;
  resize(kvx::MessageWindowSize(
      textWidth, [this](int width) { return TextHeight(width); }, picture_.size()));
  move(look.Left, look.Top);
  FormActivate();
}

void TMonitorMessageForm::ApplyStyle(const TMessageStyle& style) {
  // A blink step leaves a window that does not blink as it is: nothing to repaint.
  if (style == style_) return;
  style_ = style;
  QPalette palette = ui_->TextLabel->palette();
  palette.setColor(QPalette::Window, style.BackColor);
  palette.setColor(QPalette::WindowText, style.TextColor);
  ui_->TextLabel->setPalette(palette);
  QFont font = ui_->TextLabel->font();
  if (font.pointSize() != style.FontSize && style.FontSize > 0) {
    font.setPointSize(style.FontSize);
    ui_->TextLabel->setFont(font);
  }
  ui_->TextLabel->update();
}

int TMonitorMessageForm::TextHeight(int width) const {
  return std::max(ui_->TextLabel->heightForWidth(width), ui_->TextLabel->fontMetrics().height());
}

void TMonitorMessageForm::FormActivate() {
  const QRect client = contentsRect();
  const int labelHeight = std::min(client.height(), TextHeight(client.width()));
  ui_->TextLabel->setGeometry(client.left(), client.top(), client.width(), labelHeight);
  // The picture goes below the text, scaled down where the room is short.
  const QRect place = kvx::MessagePicturePlace(client.size(), labelHeight, picture_.size());
  QLabel* image = ui_->Image1;
  image->setVisible(!place.isEmpty());
  if (place.isEmpty()) return;
  if (image->pixmap().size() != place.size())
    image->setPixmap(QPixmap::fromImage(
        place.size() == picture_.size()
            ? picture_
            : picture_.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  image->setGeometry(place.translated(client.topLeft()));
}

void TMonitorMessageForm::FormPaint() {
  if (ui_->TextLabel->width() != contentsRect().width()) FormActivate();
}

void TMonitorMessageForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormActivate();
}

void TMonitorMessageForm::paintEvent(QPaintEvent* event) {
  FormPaint();
  QWidget::paintEvent(event);
}
