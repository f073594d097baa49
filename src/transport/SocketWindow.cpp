#include "transport/SocketWindow.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "transport/SocketBinding.h"

namespace {
QEvent::Type SocketEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void WriteWake(int fd) {
  if (fd < 0) return;
  const std::uint64_t one = 1;
  ssize_t n = ::write(fd, &one, sizeof one);
  (void)n;
}
}  // namespace

TSocketWindow::TSocketWindow(TSocketWindowOwner* owner) : owner_(owner) {
  target_.post = &TSocketWindow::Post;
  target_.context = this;
}

void TSocketWindow::Post(kvs_target* self, unsigned msg, uintptr_t wparam, intptr_t lparam) {
  auto* window = static_cast<TSocketWindow*>(self->context);
  TMessage m;
  m.Msg = msg;
  m.WParam = wparam;
  m.LParam = lparam;
  bool ring = false;
  int wake = -1;
  {
    std::lock_guard lock(window->lock_);
    window->queue_.push_back(m);
    if (window->borrower_ == std::thread::id())
      ring = true;
    else if (window->borrower_ != std::this_thread::get_id())
      wake = window->wakeFd_;
  }
  if (ring) window->Ring();
  WriteWake(wake);
}

void TSocketWindow::Ring() { QCoreApplication::postEvent(this, new QEvent(SocketEventType())); }

void TSocketWindow::Release() {
  bool now = false;
  {
    std::lock_guard lock(lock_);
    owner_ = nullptr;
    now = depth_ == 0;
    dead_ = !now;
  }
  if (now) delete this;
}

bool TSocketWindow::event(QEvent* e) {
  if (e->type() != SocketEventType()) return QObject::event(e);
  RunOne(false);
  return true;
}

bool TSocketWindow::Lend(int wakeFd) {
  std::lock_guard lock(lock_);
  if (!owner_ || borrower_ != std::thread::id()) return false;
  borrower_ = std::this_thread::get_id();
  wakeFd_ = wakeFd;
  return true;
}

void TSocketWindow::EndLoan() {
  const std::thread::id self = std::this_thread::get_id();
  std::size_t rings = 0;
  {
    std::lock_guard lock(lock_);
    if (borrower_ != self) return;
    borrower_ = std::thread::id();
    wakeFd_ = -1;
    // Ended from inside a message: the end of that message rings.
    if (depth_ == 0 || runner_ != self) rings = queue_.size();
  }
  for (std::size_t i = 0; i < rings; ++i) Ring();
}

int TSocketWindow::RunLent() {
  int ran = 0;
  while (RunOne(true)) ++ran;
  return ran;
}

bool TSocketWindow::RunOne(bool lent) {
  const std::thread::id self = std::this_thread::get_id();
  TMessage m;
  TSocketWindowOwner* owner = nullptr;
  {
    std::lock_guard lock(lock_);
    if (!owner_ || queue_.empty()) return false;
    if (borrower_ != (lent ? self : std::thread::id())) return false;
    if (depth_ > 0 && runner_ != self) return false;
    m = queue_.front();
    queue_.pop_front();
    runner_ = self;
    ++depth_;
    owner = owner_;
  }
  auto alive = [this] {
    std::lock_guard lock(lock_);
    return owner_ != nullptr;
  };
  try {
    owner->WndProc(m);
  } catch (const std::exception& ex) {
    if (alive()) {
      try {
        owner->HandleBackgroundException(ex);
      } catch (...) {
      }
    }
  } catch (...) {
    if (alive()) {
      try {
        owner->HandleBackgroundException(ESocketException(QStringLiteral("Unknown exception")));
      } catch (...) {
      }
    }
  }
  std::size_t rings = 0;
  int wake = -1;
  bool gone = false;
  {
    std::lock_guard lock(lock_);
    if (--depth_ == 0) {
      runner_ = std::thread::id();
      gone = dead_;
      // What waited meanwhile was held back from the thread that has the
      // messages now: tell it.
      if (!gone && !queue_.empty()) {
        if (borrower_ == std::thread::id()) {
          if (lent) rings = queue_.size();
        } else if (borrower_ != self) {
          wake = wakeFd_;
        }
      }
    }
  }
  for (std::size_t i = 0; i < rings; ++i) Ring();
  WriteWake(wake);
  if (gone) {
    if (thread() == QThread::currentThread())
      delete this;
    else
      deleteLater();
    return false;
  }
  return true;
}
