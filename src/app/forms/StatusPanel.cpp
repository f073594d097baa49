#include "app/forms/StatusPanel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

TStatusPanel::TStatusPanel(int designWidth, Qt::Alignment align, TFit fit, QWidget* parent)
    : QLabel(parent), designWidth_(designWidth), fit_(fit) {
  setAlignment(align);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
}

void TStatusPanel::SetText(const QString& text) {
  setText(text);
  if (fit_ == TFit::Rest) setToolTip(text);
}

// QLabel reckons both from the text at the current font, and a font change asks the layout again. A
// centred text gets half an "x" on either side, so that it does not touch the frame.
QSize TStatusPanel::sizeHint() const {
  const QSize hint = QLabel::sizeHint();
  return {std::max(designWidth_, hint.width() + Padding()), hint.height()};
}

QSize TStatusPanel::minimumSizeHint() const {
  const QSize least = QLabel::minimumSizeHint();
  return {fit_ == TFit::Text ? std::max(designWidth_, least.width() + Padding()) : designWidth_,
          least.height()};
}

int TStatusPanel::Padding() const {
  return alignment() & Qt::AlignHCenter ? fontMetrics().horizontalAdvance(u'x') : 0;
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
  if (fit_ == TFit::Text || QLabel::sizeHint().width() <= width()) {
    QLabel::paintEvent(event);
    return;
  }
  QFrame::paintEvent(event);
  // The room QLabel gives a text in a frame: the margins, and half an "x" of indent.
  const QFontMetrics metrics = fontMetrics();
  QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const int inset = indent() < 0 ? metrics.horizontalAdvance(u'x') / 2 : indent();
  room.adjust(inset, 0, -inset, 0);
  QPainter painter(this);
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), metrics.elidedText(text(), Qt::ElideMiddle, room.width()),
                        foregroundRole());
}
