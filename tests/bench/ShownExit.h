#pragma once

#include <QEvent>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// At the first paint of the watched window: writes the monotonic clock in ns
// to standard output and ends the process at once, so that an instruction
// count (valgrind) stops there too; with KVX_SHOWN_STAY set it goes on, for
// a watcher that ends it itself.
class ShownExit : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fflush(stdout);
      if (!std::getenv("KVX_SHOWN_STAY")) std::_Exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};
