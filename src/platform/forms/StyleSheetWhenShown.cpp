#include "platform/forms/StyleSheetWhenShown.h"

#include <QEvent>
#include <QWidget>

namespace kvx {

namespace {

class SheetAtShow : public QObject {
 public:
  SheetAtShow(QWidget& widget, const QString& sheet) : QObject(&widget), sheet_(sheet) {
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      static_cast<QWidget*>(watched)->setStyleSheet(sheet_);
      watched->removeEventFilter(this);
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QString sheet_;
};

}  // namespace

void StyleSheetWhenShown(QWidget& widget, const QString& sheet) {
  if (widget.isVisible())
    widget.setStyleSheet(sheet);
  else
    new SheetAtShow(widget, sheet);
}

}  // namespace kvx
