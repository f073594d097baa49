#include "platform/forms/TextFieldFit.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace kvx {
namespace {

// QLineEdit keeps this much beside its text on either side.
constexpr int kTextMargin = 2;

// The field's width for a text `textWidth` pixels wide, its frame and margins included.
int FieldWidth(const QLineEdit& field, int textWidth) {
  const QMargins text = field.textMargins();
  const QMargins contents = field.contentsMargins();
  const int inner =
      textWidth + 2 * kTextMargin + text.left() + text.right() + contents.left() + contents.right();
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.lineWidth =
      field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
  return field.style()
      ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, field.height()), &field)
      .width();
}

}  // namespace

TTextFieldFit::TTextFieldFit(QLineEdit& field, QStringList samples, int designWidth)
    : QObject(&field), field_(field), samples_(std::move(samples)), designWidth_(designWidth) {
  field_.installEventFilter(this);
  Fit();
}

bool TTextFieldFit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &field_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
    Fit();
  return QObject::eventFilter(watched, event);
}

void TTextFieldFit::Fit() {
  int text = 0;
  for (const QString& sample : samples_)
    text = std::max(text, field_.fontMetrics().horizontalAdvance(sample));
  const int need = FieldWidth(field_, text);
  field_.setMinimumWidth(need);
  field_.setMaximumWidth(std::max(designWidth_, need));
}

}  // namespace kvx
