#include "transport/SocketWindow.h"

#include <QCoreApplication>
#include <QEvent>

#include "transport/CustomAsyncSocket.h"

namespace {
QEvent::Type SocketEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class TSocketMessageEvent : public QEvent {
 public:
  TSocketMessageEvent(unsigned msg, uintptr_t w, intptr_t l)
      : QEvent(SocketEventType()), Msg(msg), WParam(w), LParam(l) {}
  unsigned Msg;
  uintptr_t WParam;
  intptr_t LParam;
};
}  // namespace

TSocketWindow::TSocketWindow(TCustomAsyncSocket* owner) : owner_(owner) {
  target_.post = &TSocketWindow::Post;
  target_.context = this;
}

void TSocketWindow::Post(kvs_target* self, unsigned msg, uintptr_t wparam, intptr_t lparam) {
  auto* window = static_cast<TSocketWindow*>(self->context);
  QCoreApplication::postEvent(window, new TSocketMessageEvent(msg, wparam, lparam));
}

void TSocketWindow::Release() {
  owner_ = nullptr;
  if (depth_ == 0)
    delete this;
  else
    dead_ = true;
}

bool TSocketWindow::event(QEvent* e) {
  if (e->type() != SocketEventType()) return QObject::event(e);
  auto* m = static_cast<TSocketMessageEvent*>(e);
  ++depth_;
  if (owner_) {
    TMessage msg;
    msg.Msg = m->Msg;
    msg.WParam = m->WParam;
    msg.LParam = m->LParam;
    try {
      owner_->WndProc(msg);
    } catch (const std::exception& ex) {
      if (owner_) {
        try {
          owner_->HandleBackgroundException(ex);
        } catch (...) {
        }
      }
    } catch (...) {
      if (owner_) {
        try {
          owner_->HandleBackgroundException(ESocketException(QStringLiteral("Unknown exception")));
        } catch (...) {
        }
      }
    }
  }
  if (--depth_ == 0 && dead_) delete this;
  return true;
}
