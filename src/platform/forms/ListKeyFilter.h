#pragma once

#include <QObject>
#include <optional>

class QWidget;

namespace kvx {

// Enter in an open drop-down list picks its item and closes the list, and
// Escape closes it, and nothing more. The list closes while the window
// system still delivers the key, which then comes to the box and on to the
// dialog, where it would press the default button or cancel: this filter
// keeps that key from the dialog.
class ListKeyFilter : public QObject {
 public:
  // Watches the lists of every drop-down box that `dialog` holds now.
  explicit ListKeyFilter(QWidget& dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& dialog_;
  // The time stamp of the key that an open list took: the rest of that
  // key's delivery goes nowhere.
  std::optional<quint64> taken_;
};

}  // namespace kvx
