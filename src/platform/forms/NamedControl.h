#pragma once

#include <QString>

class QWidget;

namespace kvx {

// The control of `form` that a window-free check names when it refuses an
// entry (the control to focus); null when the form has none of that name.
QWidget* NamedControl(const QWidget& form, const QString& name);

}  // namespace kvx
