#include "platform/forms/ListKeyFilter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

namespace kvx {

ListKeyFilter::ListKeyFilter(QWidget& dialog) : QObject(&dialog), dialog_(dialog) {
  // Installed after the list's own filter, so this one sees the key first.
  for (QComboBox* box : dialog_.findChildren<QComboBox*>()) box->view()->installEventFilter(this);
  dialog_.installEventFilter(this);
}

bool ListKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape)
    return false;
  if (watched == &dialog_) {
    if (event->type() != QEvent::KeyPress || taken_ != key->timestamp()) return false;
    taken_.reset();
    return true;
  }
  const auto* view = qobject_cast<QAbstractItemView*>(watched);
  if (view && view->isVisible()) {
    taken_ = key->timestamp();
    // The key's delivery ends before the event loop turns again.
    QTimer::singleShot(0, this, [this] { taken_.reset(); });
  }
  return false;
}

}  // namespace kvx
