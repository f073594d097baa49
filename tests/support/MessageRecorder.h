#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>
#include <deque>

#include "platform/MessageBox.h"

namespace kvx::test {

// While alive, records every message the code shows (with its default
// button) and answers it from a script, then as Enter would: with the
// default button. Thread-safe.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void Answer(int result);
  QList<MessageRequest> Messages() const;
  QStringList Texts() const;
  void Clear();

 private:
  int Handle(const MessageRequest& request);

  mutable QMutex lock_;
  QList<MessageRequest> messages_;
  std::deque<int> answers_;
  MessageHandler previous_;
};

}  // namespace kvx::test
