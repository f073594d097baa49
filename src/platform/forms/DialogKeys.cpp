#include "platform/forms/DialogKeys.h"

#include <QCoreApplication>
#include <QWidget>

namespace kvx {

bool AnswerDialogKey(int key, const std::function<void()>& cancel, const std::function<void()>& confirm) {
  if (key == Qt::Key_Escape) {
    cancel();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    confirm();
    return true;
  }
  return false;
}

void CenterOnParent(QWidget& dialog) {
  if (QWidget* parent = dialog.parentWidget())
    dialog.move(parent->geometry().center() - dialog.rect().center());
}

void GrowToSizeHint(QWidget& window) {
  // The layouts take in what changed first: they learn of it through posted requests.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  window.resize(window.size().expandedTo(window.sizeHint()));
}

}  // namespace kvx
