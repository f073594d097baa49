#include "platform/forms/ListKeyFilter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace kvx {

namespace {

// The list of a drop-down box while it is shown.
bool IsOpenList(const QWidget& widget) {
  const auto* view = qobject_cast<const QAbstractItemView*>(&widget);
  if (!view || !view->isVisible()) return false;
  const auto* box = qobject_cast<const QComboBox*>(view->window()->parentWidget());
  return box && box->view() == view;
}

}  // namespace

ListKeyFilter::ListKeyFilter() {
  // The application's filters see a key before the list's own filter does.
  QCoreApplication::instance()->installEventFilter(this);
}

bool ListKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape)
    return false;
  if (!watched->isWidgetType()) return false;
  const auto* widget = static_cast<QWidget*>(watched);
  if (IsOpenList(*widget)) {
    taken_ = key->timestamp();
    list_ = widget->window();
    // The key's delivery ends before the event loop turns again.
    QTimer::singleShot(0, this, [this] { taken_.reset(); });
    return false;
  }
  return event->type() == QEvent::KeyPress && taken_ == key->timestamp() && widget->window() != list_;
}

}  // namespace kvx
