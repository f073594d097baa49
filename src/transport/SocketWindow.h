#pragma once

// The notification target of a socket object: for the component's own
// files only.
#ifndef KVX_SOCKET_COMPONENT
#error "the notification target is private to the socket component"
#endif

#include <QObject>

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/kvsock/kvsock.h"
#include "transport/SocketMessage.h"

class QEvent;

// A parentless object on the socket's thread. Messages wait in one queue,
// in the order they were posted; each post rings once for the window's
// thread (a queued event, so they arrive on that thread inside modal loops
// too), and each ring runs the oldest message. While lent, the messages
// wait for the borrowing thread instead, which runs them itself; the rings
// that come meanwhile run nothing, and the end of the loan rings for what
// is left. One thread runs messages at a time.
class TSocketWindow : public QObject {
 public:
  explicit TSocketWindow(TSocketWindowOwner* owner);

  // Thread-safe: the library posts from its own threads.
  static void Post(kvs_target* self, unsigned msg, uintptr_t wparam, intptr_t lparam);
  kvs_target* Target() { return &target_; }

  // Detaches from the socket; deleted at once, or when the message that is
  // running returns.
  void Release();

  bool event(QEvent* e) override;

  // The calling thread takes the messages; false when another thread has
  // them already. A message posted by another thread meanwhile writes 1 to
  // `wakeFd` (an eventfd), to end the borrower's wait.
  bool Lend(int wakeFd);
  // On the borrowing thread: the window's thread takes the messages again,
  // those left waiting first.
  void EndLoan();
  // On the borrowing thread: runs the waiting messages, oldest first; how
  // many ran. None run while the window's thread is inside one (it wakes
  // the borrower when it has left it) or after the socket has let go of
  // the window.
  int RunLent();

 private:
  // Runs the oldest message on the calling thread; false when none may run.
  bool RunOne(bool lent);
  void Ring();

  kvs_target target_{};
  TSocketWindowOwner* owner_;
  std::mutex lock_;
  std::deque<TMessage> queue_;
  std::thread::id borrower_;  // none: the window's thread has the messages
  int wakeFd_ = -1;
  std::thread::id runner_;  // the thread inside a message, `depth_` deep
  int depth_ = 0;
  bool dead_ = false;
};
