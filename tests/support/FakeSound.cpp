#include "support/FakeSound.h"

#include <chrono>

namespace kvx::test {

SoundRecorder::SoundRecorder() : card_(*this), speaker_(*this) {}

QStringList SoundRecorder::Calls() const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const std::u16string& call : calls_) out << QString::fromStdU16String(call);
  return out;
}

void SoundRecorder::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool SoundRecorder::WaitForCalls(int count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return calls_.size() >= static_cast<size_t>(count); });
}

void SoundRecorder::SetDuringPlay(std::function<void(const QString&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void SoundRecorder::SetResult(bool played) {
  std::lock_guard lock(mutex_);
  result_ = played;
}

void SoundRecorder::Record(const QString& call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call.toStdU16String());
  }
  added_.notify_all();
}

bool SoundRecorder::Play(const QString& call) {
  Record(call);
  std::function<void(const QString&)> hook;
  bool result;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
    result = result_;
  }
  if (hook) hook(call);
  return result;
}

bool SoundRecorder::FakeCard::PlayAsync(const QString& path) {
  log_.Record(QStringLiteral("async ") + path);
  return true;
}

bool SoundRecorder::FakeCard::PlaySync(const QString& path) {
  return log_.Play(QStringLiteral("sync ") + path);
}

void SoundRecorder::FakeCard::Stop() { log_.Record(QStringLiteral("stop wave")); }

bool SoundRecorder::FakeSpeaker::Tone(int frequencyHz, int durationMs) {
  return log_.Play(QStringLiteral("tone %1/%2").arg(frequencyHz).arg(durationMs));
}

void SoundRecorder::FakeSpeaker::ToneAsync(int frequencyHz, int durationMs) {
  log_.Record(QStringLiteral("async tone %1/%2").arg(frequencyHz).arg(durationMs));
}

void SoundRecorder::FakeSpeaker::Stop() { log_.Record(QStringLiteral("stop tone")); }

}  // namespace kvx::test
