#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

class QWidget;

namespace kvx {

// Enter in an open drop-down list picks its item and closes the list, and
// Escape closes it, and nothing more. The list closes while the window
// system still delivers the key, which then comes to the box and on to its
// window, where it would press the default button or cancel the dialog.
// This filter watches the whole application, so that every drop-down box
// of every window keeps the rule: it notes the key that an open list takes
// and keeps the rest of that key's delivery from the widgets outside the
// list.
class ListKeyFilter : public QObject {
 public:
  // Watches the application object while it lives.
  ListKeyFilter();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The time stamp of the key that an open list took, and the list's
  // window: the rest of that key's delivery goes nowhere.
  std::optional<quint64> taken_;
  QPointer<QWidget> list_;
};

}  // namespace kvx
