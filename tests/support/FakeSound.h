#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Sound.h"

namespace kvx::test {

// Both sound outputs as fakes that record their calls in one log, in call
// order: "async <path>", "sync <path>", "tone <Hz>/<ms>", "async tone
// <Hz>/<ms>", "stop wave", "stop tone". Thread-safe.
class SoundRecorder {
 public:
  SoundRecorder();
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  WavePlayer& Card() { return card_; }
  TonePlayer& Speaker() { return speaker_; }

  QStringList Calls() const;
  void Clear();
  // Waits until at least `count` calls were recorded; false on timeout.
  bool WaitForCalls(int count, int timeoutMs) const;
  // Runs inside every sync play and tone after it was recorded (outside the
  // log's lock): to give the sounds a length or to hold a pass.
  void SetDuringPlay(std::function<void(const QString& call)> hook);
  // What the sync play and the tones answer; true by default.
  void SetResult(bool played);

 private:
  class FakeCard final : public WavePlayer {
   public:
    explicit FakeCard(SoundRecorder& log) : log_(log) {}
    bool PlayAsync(const QString& path) override;
    bool PlaySync(const QString& path) override;
    void Stop() override;

   private:
    SoundRecorder& log_;
  };
  class FakeSpeaker final : public TonePlayer {
   public:
    explicit FakeSpeaker(SoundRecorder& log) : log_(log) {}
    bool Tone(int frequencyHz, int durationMs) override;
    void ToneAsync(int frequencyHz, int durationMs) override;
    void Stop() override;

   private:
    SoundRecorder& log_;
  };

  void Record(const QString& call);
  bool Play(const QString& call);

  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  // Kept apart from Qt's shared data, so that no list is shared between
  // threads.
  std::vector<std::u16string> calls_;
  std::function<void(const QString&)> hook_;
  bool result_ = true;
  FakeCard card_;
  FakeSpeaker speaker_;
};

}  // namespace kvx::test
