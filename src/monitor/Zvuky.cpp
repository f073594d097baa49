#include "monitor/Zvuky.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <chrono>
#include <span>

namespace {

using std::chrono::milliseconds;

struct Beep {
  int Hz;
  int Ms;
};

constexpr std::array<Beep, 1> kShort{{{1000, 100}}};
constexpr std::array<Beep, 1> kLong{{{1000, 600}}};
// The second tone is beyond hearing: three tones with pauses between.
constexpr std::array<Beep, 6> kTriple{
    {{1000, 300}, {25000, 300}, {1000, 300}, {25000, 300}, {1000, 300}, {25000, 300}}};
constexpr std::array<Beep, 3> kRising{{{500, 60}, {600, 60}, {700, 60}}};

const char* WaveName(int kind) {
  switch (kind) {
    case 1: return "SBeep.wav";
    case 2: return "LBeep.wav";
    case 3: return "TriBeep.wav";
    case 4: return "Alarm.wav";
    case 5: return "Permanent.wav";
    default: return nullptr;
  }
}

}  // namespace

TZvuky::TZvuky(kvx::WavePlayer& card, kvx::TonePlayer& speaker, QString appDir, TSoundPacing pacing)
    : card_(card), speaker_(speaker), appDir_(std::move(appDir)), pacing_(std::move(pacing)) {
  thread_ = std::thread([this] { Execute(); });
}

TZvuky::~TZvuky() { Shutdown(); }

void TZvuky::SetSound(int kind, const QString& file) {
  {
    std::lock_guard lock(mutex_);
    SoundKind = kind;
    SoundFile = file;
    ++generation_;
  }
  changed_.notify_all();
}

void TZvuky::Silence() { SetSound(0, QString()); }

void TZvuky::SetOutputs(bool soundCard, bool soundSpeaker) {
  std::lock_guard lock(mutex_);
  soundCard_ = soundCard;
  soundSpeaker_ = soundSpeaker;
}

void TZvuky::Shutdown() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  terminated_ = true;
  SoundKind = 0;
  ++generation_;
  changed_.notify_all();
  // A sound may start just after a stop: stop until the worker has left.
  while (!finished_) {
    card_.Stop();
    speaker_.Stop();
    changed_.wait_for(lock, milliseconds(20), [&] { return finished_; });
  }
  lock.unlock();
  thread_.join();
}

int TZvuky::Kind() const {
  std::lock_guard lock(mutex_);
  return SoundKind;
}

quint64 TZvuky::Passes() const {
  std::lock_guard lock(mutex_);
  return passes_;
}

void TZvuky::Execute() {
  std::unique_lock lock(mutex_);
  while (!terminated_) {
    if (SoundKind == 0) {
      changed_.wait(lock, [&] { return terminated_ || SoundKind != 0; });
      continue;
    }
    const int kind = SoundKind;
    const QString file = SoundFile;
    const quint64 generation = generation_;
    const bool card = soundCard_;
    const bool speaker = soundSpeaker_;
    lock.unlock();
    const auto start = pacing_.Now();
    bool played = false;
    if (card) played = PlayWave(kind, file);
    if (speaker) played = PlayBeep(kind) || played;
    const bool brief = pacing_.Now() - start < pacing_.MinimumPass;
    lock.lock();
    ++passes_;
    if (generation != generation_) continue;
    if (kind != 5)
      SoundKind = 0;
    else if (!played || brief)
      changed_.wait_for(lock, pacing_.IdlePause, [&] { return terminated_ || generation_ != generation; });
  }
  finished_ = true;
  changed_.notify_all();
}

bool TZvuky::PlayWave(int kind, const QString& file) {
  if (kind == 6) return QFileInfo(file).isFile() && card_.PlayAsync(file);
  const char* name = WaveName(kind);
  if (!name) return false;
  const QString path = QDir(appDir_).filePath(QLatin1String(kSoundFolder) + u'/' + QLatin1String(name));
  if (!QFileInfo(path).isFile()) return false;
  return kind == 5 ? card_.PlaySync(path) : card_.PlayAsync(path);
}

bool TZvuky::PlayBeep(int kind) {
  std::span<const Beep> pattern;
  int times = 1;
  switch (kind) {
    case 1: pattern = kShort; break;
    case 2: pattern = kLong; break;
    case 3: pattern = kTriple; break;
    case 4:
      pattern = kRising;
      times = 6;
      break;
    case 5: pattern = kRising; break;
    default: return false;
  }
  bool played = false;
  for (int t = 0; t < times; ++t) {
    for (const Beep& beep : pattern) {
      if (terminated_) return played;
      played = speaker_.Tone(beep.Hz, beep.Ms) || played;
    }
  }
  return played;
}
