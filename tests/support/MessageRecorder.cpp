#include "support/MessageRecorder.h"

namespace kvx::test {

MessageRecorder::MessageRecorder() {
  previous_ = SetMessageHandler([this](const MessageRequest& r) { return Handle(r); });
}

MessageRecorder::~MessageRecorder() { SetMessageHandler(previous_); }

void MessageRecorder::Answer(int result) {
  QMutexLocker l(&lock_);
  answers_.push_back(result);
}

QList<MessageRequest> MessageRecorder::Messages() const {
  QMutexLocker l(&lock_);
  return messages_;
}

QStringList MessageRecorder::Texts() const {
  QMutexLocker l(&lock_);
  QStringList texts;
  for (const auto& m : messages_) texts << m.text;
  return texts;
}

void MessageRecorder::Clear() {
  QMutexLocker l(&lock_);
  messages_.clear();
}

int MessageRecorder::Handle(const MessageRequest& request) {
  QMutexLocker l(&lock_);
  messages_.append(request);
  if (answers_.empty()) return request.defaultButton;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace kvx::test
