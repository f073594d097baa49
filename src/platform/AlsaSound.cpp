/*
 * Plays WAV files and generated sine tones through ALSA, loaded from libasound at the first sound.
 * Two workers started by the constructor share one mutex and condition variable. Run takes the
 * latest requested file, and RunTones takes the latest asynchronous tone. A playing sound checks a
 * Cancelled predicate of quit_ and its generation counter, so Stop, or for files a newer request,
 * ends it. PlayPcm writes chunks from a Source to a non-blocking device, then waits out the
 * sound's real length and a short drain tail.
 */
#include "platform/AlsaSound.h"

#include <alsa/asoundlib.h>

#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/LateLibrary.h"
#include "platform/WaveFile.h"

namespace kvx {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Frames handed to the device per write.
constexpr long kChunkFrames = 1024;
// 100000 µs, a requested device latency of 0.1 s.
constexpr unsigned kLatencyUs = 100000;
constexpr int kLongestToneMs = 60000;
// The longest wait for the device to drain after the sound's time is up.
constexpr milliseconds kLongestTail{300};

// ALSA writes its own errors to standard error at every failed open; the
// program reports a missing device once itself.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

constexpr char kAlsaFile[] = "libasound.so.2";

// The part of ALSA that the outputs use, loaded at the first sound instead of
// at start-up, where its loading would delay the first window.
struct Alsa {
  decltype(&snd_pcm_open) Open = nullptr;
  decltype(&snd_pcm_set_params) SetParams = nullptr;
  decltype(&snd_strerror) Error = nullptr;
  decltype(&snd_pcm_writei) Write = nullptr;
  decltype(&snd_pcm_wait) Wait = nullptr;
  decltype(&snd_pcm_recover) Recover = nullptr;
  decltype(&snd_pcm_state) State = nullptr;
  decltype(&snd_pcm_delay) Delay = nullptr;
  decltype(&snd_pcm_drop) Drop = nullptr;
  decltype(&snd_pcm_close) Close = nullptr;
  // Why it could not be loaded; empty once it is.
  QString Missing;
};

// Loaded once and kept for the run.
const Alsa& Library() {
  // A function-local static is built once, even when both workers reach it together.
  static const Alsa alsa = [] {
    Alsa a;
    LateLibrary library(kAlsaFile);
    decltype(&snd_lib_error_set_handler) silence = nullptr;
    library.Bind("snd_lib_error_set_handler", silence);
    library.Bind("snd_pcm_open", a.Open);
    library.Bind("snd_pcm_set_params", a.SetParams);
    library.Bind("snd_strerror", a.Error);
    library.Bind("snd_pcm_writei", a.Write);
    library.Bind("snd_pcm_wait", a.Wait);
    library.Bind("snd_pcm_recover", a.Recover);
    library.Bind("snd_pcm_state", a.State);
    library.Bind("snd_pcm_delay", a.Delay);
    library.Bind("snd_pcm_drop", a.Drop);
    library.Bind("snd_pcm_close", a.Close);
    a.Missing = library.Missing();
    // The silencing handler is installed only when every symbol was bound.
    if (a.Missing.isEmpty()) silence(SilentAlsaErrors);
    return a;
  }();
  return alsa;
}

// unique_ptr never calls the deleter on null, so a failed open closes nothing.
struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { Library().Close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

}  // namespace

QString AlsaSound::DeviceName() {
  const QString name = qEnvironmentVariable("KVX_ALSA_DEVICE");
  return name.isEmpty() ? QStringLiteral("default") : name;
}

AlsaSound::AlsaSound(QString device) : device_(device.toLocal8Bit()) {
  thread_ = std::thread([this] { Run(); });
  toneThread_ = std::thread([this] { RunTones(); });
}

AlsaSound::~AlsaSound() {
  {
    std::lock_guard lock(mutex_);
    // quit_ is set under the mutex so a worker cannot miss the notify between its check and its
    // wait.
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
  toneThread_.join();
}

quint64 AlsaSound::Request(const QString& path) {
  quint64 ticket;
  {
    std::lock_guard lock(mutex_);
    // Bumping the generation cancels the file that is playing. One pending slot means a newer
    // request replaces an unplayed one. Tickets start at 1, because 0 means none pending.
    ++waveGeneration_;
    pending_ = path;
    ticket = pendingTicket_ = ++lastTicket_;
  }
  changed_.notify_all();
  return ticket;
}

bool AlsaSound::PlayAsync(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  Request(path);
  return true;
}

bool AlsaSound::PlaySync(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  const quint64 ticket = Request(path);
  const quint64 generation = waveGeneration_;
  std::unique_lock lock(mutex_);
  // Example: ticket 5 superseded by ticket 6 changes the generation and returns false. True only
  // when this very ticket finished and played.
  changed_.wait(lock, [&] { return quit_ || finishedTicket_ >= ticket || waveGeneration_ != generation; });
  return finishedTicket_ == ticket && finishedResult_;
}

void AlsaSound::Stop() {
  {
    std::lock_guard lock(mutex_);
    ++waveGeneration_;
    ++toneGeneration_;
    // Zeroing the pending slots drops queued requests; the bumped generations cancel what is
    // playing.
    pendingTicket_ = 0;
    tonePending_ = false;
  }
  changed_.notify_all();
}

void AlsaSound::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || pendingTicket_ != 0; });
    if (quit_) return;
    const QString path = pending_;
    const quint64 ticket = pendingTicket_;
    const quint64 generation = waveGeneration_;
    // Cleared before unlocking so the same request is not taken twice.
    pendingTicket_ = 0;
    lock.unlock();
    const bool played = PlayFile(path, [&] { return quit_ || waveGeneration_ != generation; });
    lock.lock();
    // Recorded even when cancelled, which wakes any PlaySync waiting on it.
    finishedTicket_ = ticket;
    finishedResult_ = played;
    changed_.notify_all();
  }
}

void AlsaSound::ToneAsync(int frequencyHz, int durationMs) {
  {
    std::lock_guard lock(mutex_);
    pendingHz_ = frequencyHz;
    pendingMs_ = durationMs;
    tonePending_ = true;
  }
  changed_.notify_all();
}

void AlsaSound::RunTones() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || tonePending_; });
    if (quit_) return;
    const int hz = pendingHz_;
    const int ms = pendingMs_;
    tonePending_ = false;
    lock.unlock();
    Tone(hz, ms);
    lock.lock();
  }
}

bool AlsaSound::PlayFile(const QString& path, const Cancelled& cancelled) {
  WaveFile wave(path);
  if (!wave.IsOpen()) return false;
  return PlayPcm(
      wave.Channels(), wave.Rate(), [&wave](short* frames, long count) { return wave.Read(frames, count); },
      cancelled);
}

bool AlsaSound::Tone(int frequencyHz, int durationMs) {
  // Only Stop bumps toneGeneration_: a later ToneAsync waits for this tone instead of cutting it.
  const quint64 generation = toneGeneration_;
  const Cancelled cancelled = [&] { return quit_ || toneGeneration_ != generation; };
  if (durationMs <= 0) return true;
  durationMs = std::min(durationMs, kLongestToneMs);
  // Out-of-range frequencies stay silent for the duration, keeping the timing.
  if (frequencyHz <= 0 || frequencyHz > kHighestAudible || 2 * frequencyHz > kToneRate) {
    Sleep(milliseconds(durationMs), cancelled);
    return true;
  }
  // Example: 500 ms at 48000 Hz gives 24000 samples.
  const long total = static_cast<long>(durationMs) * kToneRate / 1000;
  // Short ramps at both ends keep the tone free of clicks.
  const long ramp = std::min<long>(kToneRate / 200, total / 4);
  const double step = 2 * std::numbers::pi * frequencyHz / kToneRate;
  long done = 0;
  return PlayPcm(
      1, kToneRate,
      [&](short* frames, long count) {
        const long n = std::min(count, total - done);
        for (long i = 0; i < n; ++i, ++done) {
          // Distance to the nearer end sets a linear gain from 0 to 1. The peak amplitude of 10000
          // stays well inside 16 bits.
          const long edge = std::min(done, total - 1 - done);
          const double gain = edge < ramp ? static_cast<double>(edge) / ramp : 1.0;
          frames[i] = static_cast<short>(std::lround(10000.0 * gain * std::sin(step * done)));
        }
        return n;
      },
      cancelled);
}

bool AlsaSound::PlayPcm(int channels, int rate, const Source& source, const Cancelled& cancelled) {
  const Alsa& alsa = Library();
  if (!alsa.Missing.isEmpty()) {
    ReportMissingLibrary({QString::fromLatin1(kAlsaFile), QString(), TLibraryUse::Sounds});
    return false;
  }
  snd_pcm_t* raw = nullptr;
  // Non-blocking, so a full device returns -EAGAIN and cancellation is checked between 20 ms
  // waits.
  int err = alsa.Open(&raw, device_.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  Pcm pcm(raw);
  if (err >= 0)
    err =
        alsa.SetParams(raw, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, kLatencyUs);
  if (err < 0) {
    ReportOnce(QString::fromLocal8Bit(alsa.Error(err)));
    return false;
  }
  const auto start = Clock::now();
  std::vector<short> buffer(static_cast<size_t>(kChunkFrames * channels));
  long long written = 0;
  while (!cancelled()) {
    const long n = source(buffer.data(), kChunkFrames);
    if (n <= 0) break;
    long at = 0;
    while (at < n && !cancelled()) {
      // The offset is in shorts, which is frames times channels.
      const snd_pcm_sframes_t r = alsa.Write(raw, buffer.data() + at * channels, n - at);
      if (r == -EAGAIN) {
        alsa.Wait(raw, 20);
      } else if (r < 0) {
        // An error that recovery cannot fix ends the sound at once.
        if (alsa.Recover(raw, static_cast<int>(r), 1) < 0) return true;
      } else {
        at += r;
      }
    }
    written += at;
  }
  // The device may take data faster than it plays (or not play at all):
  // the sound ends when its time is up and the device has nothing left.
  const auto length = milliseconds(written * 1000 / rate);
  if (Sleep(std::chrono::duration_cast<milliseconds>(length - (Clock::now() - start)), cancelled))
    return true;
  const auto tailEnd = Clock::now() + kLongestTail;
  snd_pcm_sframes_t delay = 0;
  // Polls every 10 ms while the device still holds frames, for at most kLongestTail.
  while (Clock::now() < tailEnd && alsa.State(raw) == SND_PCM_STATE_RUNNING && alsa.Delay(raw, &delay) == 0 &&
         delay > 0) {
    if (Sleep(milliseconds(10), cancelled)) break;
  }
  alsa.Drop(raw);
  return true;
}

bool AlsaSound::Sleep(milliseconds span, const Cancelled& cancelled) {
  // No wait at all; only the cancellation state is returned.
  if (span <= milliseconds::zero()) return cancelled();
  std::unique_lock lock(mutex_);
  // With a predicate, wait_for returns true as soon as it is cancelled.
  return changed_.wait_for(lock, span, cancelled);
}

void AlsaSound::ReportOnce(const QString& what) {
  // Only the first failure warns.
  if (reported_.exchange(true)) return;
  qWarning("No sound output on \"%s\": %s", device_.constData(), qPrintable(what));
}

}  // namespace kvx
