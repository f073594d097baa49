#include "platform/forms/FormTexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

namespace kvx {

void SetCaption(QWidget* widget, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (widget->isWindow()) {
    widget->setWindowTitle(text);
  } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
             stack && qobject_cast<QTabWidget*>(stack->parentWidget())) {
    auto* tabs = static_cast<QTabWidget*>(stack->parentWidget());
    tabs->setTabText(tabs->indexOf(widget), text);
  }
}

QStringList ApplyTexts(QWidget& form, std::span<const TTextBinding> table, const PopisType& texts) {
  QStringList missing;
  for (const TTextBinding& b : table) {
    const QString name = QString::fromLatin1(b.object);
    QWidget* w = form.objectName() == name ? &form : form.findChild<QWidget*>(name);
    if (!w) {
      missing << name;
      continue;
    }
    SetCaption(w, texts[b.text] + QString::fromLatin1(b.suffix));
  }
  return missing;
}

}  // namespace kvx
