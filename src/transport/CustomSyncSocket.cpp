#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "transport/CustomSyncSocket.h"

namespace {

std::atomic<bool> quitRequested{false};

// Notes a quit request to the application while a wait keeps the event
// loop running from inside a handler.
class TQuitWatch : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == QCoreApplication::instance() && Event->type() == QEvent::Quit) quitRequested = true;
    return false;
  }
};

void WatchForQuit() {
  static std::mutex lock;
  static QPointer<QCoreApplication> watchedApp;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  std::lock_guard guard(lock);
  if (watchedApp == app) return;
  watchedApp = app;
  // Made and installed on the application's own thread, owned by it.
  auto install = [app] {
    auto* watch = new TQuitWatch;
    watch->setParent(app);
    app->installEventFilter(watch);
  };
  if (QThread::currentThread() == app->thread())
    install();
  else
    QMetaObject::invokeMethod(app, install, Qt::QueuedConnection);
}

}  // namespace

namespace kvx {

bool ApplicationTerminating() {
  return quitRequested.load() || QCoreApplication::closingDown() || !QCoreApplication::instance();
}

void SetApplicationTerminating(bool Value) { quitRequested = Value; }

}  // namespace kvx

int TCustomSyncSocket::WaitUntilReady(bool& Done) {
  WatchForQuit();
  for (;;) {
    if (Done) return 0;
    if (kvx::ApplicationTerminating() || quit_seen_) return WaitQuitCode;
    MessagePump();
    if (Done) return 0;
    // The rest of the time slice, and a little more: never a busy core.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int TCustomSyncSocket::RunAndWait(bool& Done, const std::function<void()>& Proc) {
  Done = false;
  if (Proc) Proc();
  return WaitUntilReady(Done);
}
