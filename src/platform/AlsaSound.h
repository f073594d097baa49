#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Sound.h"

namespace kvx {

// Both outputs on one ALSA device: waves (read as WaveFile) on a thread
// of their own, tones generated and played in the calling thread or, when
// started asynchronously, on another thread. Every
// sound takes at least its own length, also on devices that take data at
// once. Without a usable device everything is silent and the first failure
// is reported once, as a warning; without the ALSA library (or libsndfile,
// for the waves) each sound that fails for it says so (ReportMissingLibrary).
class AlsaSound final : public WavePlayer, public TonePlayer {
 public:
  static constexpr int kToneRate = 48000;
  static constexpr int kHighestAudible = 19999;

  // KVX_ALSA_DEVICE when set, else ALSA's "default".
  static QString DeviceName();

  explicit AlsaSound(QString device = DeviceName());
  ~AlsaSound() override;
  AlsaSound(const AlsaSound&) = delete;
  AlsaSound& operator=(const AlsaSound&) = delete;

  bool PlayAsync(const QString& path) override;
  bool PlaySync(const QString& path) override;
  bool Tone(int frequencyHz, int durationMs) override;
  void ToneAsync(int frequencyHz, int durationMs) override;
  // Ends the wave and the tone that are playing.
  void Stop() override;

 private:
  using Cancelled = std::function<bool()>;
  // Fills up to `frames` frames, returns how many (0 at the end).
  using Source = std::function<long(short* frames, long count)>;

  quint64 Request(const QString& path);
  void Run();
  void RunTones();
  bool PlayFile(const QString& path, const Cancelled& cancelled);
  bool PlayPcm(int channels, int rate, const Source& source, const Cancelled& cancelled);
  // Waits `span`; true when cancelled meanwhile.
  bool Sleep(std::chrono::milliseconds span, const Cancelled& cancelled);
  void ReportOnce(const QString& what);

  const QByteArray device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<quint64> waveGeneration_{0};
  std::atomic<quint64> toneGeneration_{0};
  std::atomic<bool> quit_{false};
  QString pending_;
  quint64 pendingTicket_ = 0;
  quint64 lastTicket_ = 0;
  quint64 finishedTicket_ = 0;
  bool finishedResult_ = false;
  int pendingHz_ = 0;
  int pendingMs_ = 0;
  bool tonePending_ = false;
  std::atomic<bool> reported_{false};
  std::thread thread_;
  std::thread toneThread_;
};

}  // namespace kvx
