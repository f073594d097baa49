#include "app/forms/StatusPanel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

// The panels' widths in the design and their alignments.
struct TPanelLayout {
  int width;
  Qt::Alignment align;
};
constexpr TPanelLayout kPanels[kStatusPanelCount] = {{90, Qt::AlignCenter},
                                                     {150, Qt::AlignCenter},
                                                     {60, Qt::AlignCenter},
                                                     {60, Qt::AlignCenter},
                                                     {50, Qt::AlignLeft | Qt::AlignVCenter}};

}  // namespace

TStatusPanel::TStatusPanel(int designWidth, Qt::Alignment align, TFit fit, QWidget* parent)
    : QLabel(parent), designWidth_(designWidth), fit_(fit) {
  setAlignment(align);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
}

int TStatusPanel::Side() const {
  // A frame's text keeps half an "x" from it, on either side here, centred or not.
  return indent() < 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : indent();
}

int TStatusPanel::Chrome() const {
  const QMargins m = contentsMargins();
  return m.left() + m.right() + 2 * margin() + 2 * Side();
}

TStatusPanelNeed TStatusPanel::Need() const {
  const QFontMetrics metrics = fontMetrics();
  TStatusPanelNeed need;
  need.Design = designWidth_;
  need.Text = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + Chrome();
  if (fit_ == TFit::Path && !text().isEmpty())
    need.Least = metrics.horizontalAdvance(PathNamePart(text())) + Chrome();
  return need;
}

QSize TStatusPanel::sizeHint() const {
  return {std::max(designWidth_, Need().Text), QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const { return {designWidth_, QLabel::minimumSizeHint().height()}; }

QRect TStatusPanel::TextRoom() const {
  return contentsRect().adjusted(margin() + Side(), margin(), -margin() - Side(), -margin());
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
  if (Need().Text <= width()) {
    QLabel::paintEvent(event);
    return;
  }
  QFrame::paintEvent(event);
  const QFontMetrics metrics = fontMetrics();
  const QRect room = TextRoom();
  const QString shown =
      fit_ == TFit::Path
          ? ElidePath(text(), room.width(),
                      [&metrics](QStringView s) { return metrics.horizontalAdvance(s.toString()); })
          : metrics.elidedText(text(), Qt::ElideRight, room.width());
  QPainter painter(this);
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), shown, foregroundRole());
}

TStatusPanels::TStatusPanels(QWidget* parent) : QWidget(parent) {
  for (int p = 0; p < kStatusPanelCount; ++p) {
    const bool path = p == kStatusPathPanel;
    panels_[p] = new TStatusPanel(kPanels[p].width, kPanels[p].align,
                                  path ? TStatusPanel::TFit::Path : TStatusPanel::TFit::Text, this);
    panels_[p]->setObjectName(QStringLiteral("StatusPanel%1").arg(p));
  }
}

void TStatusPanels::SetTexts(const std::array<QString, kStatusPanelCount>& texts) {
  for (int p = 0; p < kStatusPanelCount; ++p) {
    panels_[p]->setText(texts[p]);
    panels_[p]->setToolTip(texts[p]);
  }
  Arrange();
}

int TStatusPanels::Gap() const {
  const int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
  return gap < 0 ? 6 : gap;
}

QSize TStatusPanels::sizeHint() const {
  int width = Gap() * (kStatusPanelCount - 1), height = 0;
  for (const TStatusPanel* panel : panels_) {
    width += panel->sizeHint().width();
    height = std::max(height, panel->sizeHint().height());
  }
  return {width, height};
}

QSize TStatusPanels::minimumSizeHint() const {
  int width = Gap() * (kStatusPanelCount - 1), height = 0;
  for (const TStatusPanel* panel : panels_) {
    width += panel->minimumSizeHint().width();
    height = std::max(height, panel->minimumSizeHint().height());
  }
  return {width, height};
}

bool TStatusPanels::event(QEvent* event) {
  // A panel's new text or font; its height may change the bar's.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    Arrange();
  }
  return QWidget::event(event);
}

void TStatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

void TStatusPanels::Arrange() {
  std::array<TStatusPanelNeed, kStatusPanelCount> needs;
  for (int p = 0; p < kStatusPanelCount; ++p) needs[p] = panels_[p]->Need();
  const int gap = Gap();
  const std::array<int, kStatusPanelCount> widths =
      StatusPanelWidths(width() - gap * (kStatusPanelCount - 1), needs);
  int left = 0;
  for (int p = 0; p < kStatusPanelCount; ++p) {
    panels_[p]->setGeometry(left, 0, widths[p], height());
    left += widths[p] + gap;
  }
}
