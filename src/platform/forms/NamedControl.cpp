#include "platform/forms/NamedControl.h"

#include <QWidget>

namespace kvx {

QWidget* NamedControl(const QWidget& form, const QString& name) {
  if (name.isEmpty()) return nullptr;
  return form.findChild<QWidget*>(name);
}

}  // namespace kvx
