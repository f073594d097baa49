#pragma once

// The notification target of a socket object: for the component's own
// files only.
#ifndef KVX_SOCKET_COMPONENT
#error "the notification target is private to the socket component"
#endif

#include <QObject>

#include <cstdint>

#include "platform/kvsock/kvsock.h"

class QEvent;
class TCustomAsyncSocket;

// A parentless object on the socket's thread; posts are queued events, so
// they arrive in order on that thread, inside modal loops too.
class TSocketWindow : public QObject {
 public:
  explicit TSocketWindow(TCustomAsyncSocket* owner);

  // Thread-safe: the library posts from its own threads.
  static void Post(kvs_target* self, unsigned msg, uintptr_t wparam, intptr_t lparam);
  kvs_target* Target() { return &target_; }

  // Detaches from the socket; deleted at once, or when the dispatch that
  // is running returns.
  void Release();

  bool event(QEvent* e) override;

 private:
  kvs_target target_{};
  TCustomAsyncSocket* owner_;
  int depth_ = 0;
  bool dead_ = false;
};
