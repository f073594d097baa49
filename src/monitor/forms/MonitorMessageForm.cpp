/*
 * Shows one message in a tool window: the text label spans the width of the content area, and the
 * picture is centred in the space below it. Setup sets the caption, font, text and style, and
 * chooses the picture, using the default one when the given image is null. It then sizes the
 * window from the text and the picture within the class limits, moves it to the look's position
 * and lays it out. ApplyStyle repaints only when the style changes. Each resize runs the layout
 * again, and a paint runs it again only when the label's width no longer matches.
 */
#include "monitor/forms/MonitorMessageForm.h"

#include <algorithm>

#include "monitor/forms/AlarmMedia.h"
#include "ui_MonitorMessageForm.h"

namespace {

constexpr int kBorder = 3;

}  // namespace

TMonitorMessageForm::TMonitorMessageForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TMonitorMessageForm>()) {
  ui_->setupUi(this);
  // Closing this window, even when it is the last one visible, does not end the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The content area is inset by kBorder on each side, so Setup adds 2 * kBorder to the text and
  // picture sizes.
  setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  ui_->Image1->setPixmap(QPixmap::fromImage(kvx::DefaultMessagePicture(QString())));
}

TMonitorMessageForm::~TMonitorMessageForm() = default;

void TMonitorMessageForm::Setup(const TMessageWindowLook& look, const QString& fontName,
                                const QImage& picture) {
  setWindowTitle(look.Caption);
  QFont font(fontName);
  // QFont needs a positive point size, so a FontSize of 0 or less becomes 1 point.
  font.setPointSize(std::max(1, look.Style.FontSize));
  ui_->TextLabel->setFont(font);
  ui_->TextLabel->setText(look.Text);
  // The font size is set before this call, so ApplyStyle's size check finds it already set.
  ApplyStyle(look.Style);
  const QImage shown = picture.isNull() ? kvx::DefaultMessagePicture(QString()) : picture;
  ui_->Image1->setPixmap(QPixmap::fromImage(shown));
  ui_->Image1->resize(shown.size());

  // As wide as the text needs, within the window's limits, and as high as
  // the wrapped text and the picture need.
  const int frame = 2 * kBorder;
  // Example: text 300 px wide gives 308, picture 100 px; 308 + 6 = 314, which is within 200..600.
  // Text 700 px wide would clamp to 600 and wrap.
  const int textWidth = ui_->TextLabel->fontMetrics().horizontalAdvance(look.Text) + 8;
  const int width = std::clamp(std::max(textWidth, shown.width()) + frame, kMinWidth, kMaxWidth);
  // The label's height when it has the inner width.
  const int textHeight = ui_->TextLabel->heightForWidth(width - frame);
  // At least one line, plus the picture, the frame and 8 px, clamped to 150..200; text 20 +
  // picture 32 + 6 + 8 = 66 becomes 150.
  const int height =
      std::clamp(std::max(textHeight, ui_->TextLabel->fontMetrics().height()) + shown.height() + frame + 8,
                 kMinHeight, kMaxHeight);
  resize(width, height);
  move(look.Left, look.Top);
  // Lays out the children now rather than waiting for a resize event.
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
  // The font is touched only when the size really changes and is positive; ApplyStyle keeps the
  // size otherwise.
  if (font.pointSize() != style.FontSize && style.FontSize > 0) {
    font.setPointSize(style.FontSize);
    ui_->TextLabel->setFont(font);
  }
  ui_->TextLabel->update();
}

void TMonitorMessageForm::FormActivate() {
  const QRect client = contentsRect();
  const int labelHeight = std::min(client.height(), std::max(ui_->TextLabel->heightForWidth(client.width()),
                                                             ui_->TextLabel->fontMetrics().height()));
  ui_->TextLabel->setGeometry(client.left(), client.top(), client.width(), labelHeight);
  const QLabel* label = ui_->TextLabel;
  const QSize picture = ui_->Image1->size();
  // The picture is centred vertically between the label's bottom and the content bottom. Example:
  // label y 3, height 40, client bottom 146 gives (147 + 43) / 2 = 95, and a 32 px picture gives
  // 95 - 16 = 79.
  const int top = (client.bottom() + 1 + label->y() + label->height()) / 2 - picture.height() / 2;
  const int left = label->x() + label->width() / 2 - picture.width() / 2;
  ui_->Image1->move(left, top);
}

void TMonitorMessageForm::FormPaint() {
  // Lays out again only when the content width changed since the last layout.
  if (ui_->TextLabel->width() != contentsRect().width()) FormActivate();
}

void TMonitorMessageForm::resizeEvent(QResizeEvent* event) {
  // The base handler runs first, then the label and the picture follow the new size.
  QWidget::resizeEvent(event);
  FormActivate();
}

void TMonitorMessageForm::paintEvent(QPaintEvent* event) {
  FormPaint();
  QWidget::paintEvent(event);
}
