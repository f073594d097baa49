#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "monitor/MonitorPorts.h"
#include "platform/Sound.h"

// How the permanent sound paces its passes: a pass that played nothing, or
// less than the minimum (an empty or one-frame wave, a device that takes
// its data at once), waits the idle pause before the next one.
struct TSoundPacing {
  std::function<std::chrono::steady_clock::time_point()> Now = [] {
    return std::chrono::steady_clock::now();
  };
  std::chrono::milliseconds MinimumPass{100};
  std::chrono::milliseconds IdlePause{500};
};

// TZvuky, "sounds": the alarm sounds of active messages, played by a worker thread so that
// the GUI thread never waits for a sound. Each hand-over plays its kind once;
// kind 5 repeats until another kind or a silence comes.
class TZvuky final : public TAlarmSound {
 public:
  // Kind 6 plays the hand-over's own file; 1 to 5 these, beside the program.
  static constexpr const char* kSoundFolder = "Sounds";

  TZvuky(kvx::WavePlayer& card, kvx::TonePlayer& speaker, QString appDir, TSoundPacing pacing = {});
  // Stops and joins the worker.
  ~TZvuky() override;
  TZvuky(const TZvuky&) = delete;
  TZvuky& operator=(const TZvuky&) = delete;

  // An activation: the kind (0..6) and the full path of the wave of kind 6.
  void SetSound(int kind, const QString& file) override;
  // A deactivation: nothing more is started; a pass under way ends as it is.
  void Silence() override;
  // The settings SoundCard and SoundSpeaker, read at every pass.
  void SetOutputs(bool soundCard, bool soundSpeaker);
  // Tells the worker to stop, drops the voices and joins it.
  void Shutdown();

  int Kind() const;
  // Passes made so far (to watch the worker's pace).
  quint64 Passes() const;

 private:
  void Execute();
  bool PlayWave(int kind, const QString& file);
  bool PlayBeep(int kind);

  kvx::WavePlayer& card_;
  kvx::TonePlayer& speaker_;
  const QString appDir_;
  const TSoundPacing pacing_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int SoundKind = 0;
  QString SoundFile;
  quint64 generation_ = 0;
  bool soundCard_ = false;
  bool soundSpeaker_ = true;
  quint64 passes_ = 0;
  bool finished_ = false;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};
