#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/AlsaSound.h"
#include "support/TestPaths.h"

using namespace kvx;

namespace {

constexpr int kRate = 8000;

// A mono 16-bit wave of `ms` milliseconds with a ramp for samples.
std::vector<short> WriteWave(const QString& path, int ms) {
  std::vector<short> samples(static_cast<size_t>(kRate * ms / 1000));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i * 37) % 20000 - 10000);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr);
  if (f) {
    sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
  }
  return samples;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString FileDevice(const QString& path) { return QStringLiteral("file:FILE=") + path; }

// Counts the warnings about the sound device while alive.
class WarningCounter {
 public:
  WarningCounter() { previous_ = qInstallMessageHandler(&WarningCounter::Handle); }
  ~WarningCounter() { qInstallMessageHandler(previous_); }
  int Count() const { return count_; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("No sound output"))) ++count_;
  }
  static inline std::atomic<int> count_{0};
  QtMessageHandler previous_;
};

}  // namespace

TEST(AlsaSound, TheDeviceNameComesFromTheEnvironment) {
  const QByteArray saved = qgetenv("KVX_ALSA_DEVICE");
  qunsetenv("KVX_ALSA_DEVICE");
  EXPECT_EQ(AlsaSound::DeviceName(), "default");
  qputenv("KVX_ALSA_DEVICE", "null");
  EXPECT_EQ(AlsaSound::DeviceName(), "null");
  if (saved.isEmpty())
    qunsetenv("KVX_ALSA_DEVICE");
  else
    qputenv("KVX_ALSA_DEVICE", saved);
}

TEST(AlsaSound, AWaveAndAToneReachTheFileDeviceAndTakeTheirTime) {
  QTemporaryDir dir;
  const QString wavePath = dir.filePath("w.wav");
  const std::vector<short> samples = WriteWave(wavePath, 200);
  {
    AlsaSound sound(FileDevice(dir.filePath("wave.raw")));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(sound.PlaySync(wavePath));
    EXPECT_GE(t.elapsed(), 190);
  }
  const QByteArray raw = ReadAll(dir.filePath("wave.raw"));
  ASSERT_EQ(raw.size(), static_cast<qsizetype>(samples.size() * sizeof(short)));
  EXPECT_EQ(std::memcmp(raw.constData(), samples.data(), raw.size()), 0);

  {
    AlsaSound sound(FileDevice(dir.filePath("tone.raw")));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(sound.Tone(1000, 100));
    EXPECT_GE(t.elapsed(), 95);
  }
  const QByteArray tone = ReadAll(dir.filePath("tone.raw"));
  ASSERT_EQ(tone.size(), AlsaSound::kToneRate / 10 * 2);
  const auto* s = reinterpret_cast<const short*>(tone.constData());
  // A quarter period of 1 kHz after the ramp: the sine is near its peak.
  EXPECT_GT(std::abs(s[AlsaSound::kToneRate / 100 + AlsaSound::kToneRate / 4000]), 5000);
}

TEST(AlsaSound, AnAsynchronousToneReturnsAtOnceAndStillSounds) {
  QTemporaryDir dir;
  {
    AlsaSound sound(FileDevice(dir.filePath("tone.raw")));
    QElapsedTimer t;
    t.start();
    sound.ToneAsync(1000, 200);
    EXPECT_LT(t.elapsed(), 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_EQ(ReadAll(dir.filePath("tone.raw")).size(), AlsaSound::kToneRate / 5 * 2);
}

TEST(AlsaSound, TonesBeyondHearingAreSilenceOfTheirLength) {
  QTemporaryDir dir;
  for (const int hz : {20000, 25000, 30000}) {
    const QString raw = dir.filePath(QStringLiteral("t%1.raw").arg(hz));
    AlsaSound sound(FileDevice(raw));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(sound.Tone(hz, 120)) << hz;
    EXPECT_GE(t.elapsed(), 115) << hz;
    EXPECT_FALSE(QFile::exists(raw)) << hz;
  }
  AlsaSound sound(FileDevice(dir.filePath("audible.raw")));
  EXPECT_TRUE(sound.Tone(19999, 10));
  EXPECT_TRUE(QFile::exists(dir.filePath("audible.raw")));
}

TEST(AlsaSound, WithoutADeviceItIsSilentAndReportsOnce) {
  QTemporaryDir dir;
  const QString wavePath = dir.filePath("w.wav");
  WriteWave(wavePath, 50);
  WarningCounter warnings;
  const int before = warnings.Count();
  AlsaSound sound(QStringLiteral("kvx_no_such_device"));
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(sound.PlaySync(wavePath));
  EXPECT_FALSE(sound.Tone(1000, 2000));
  EXPECT_TRUE(sound.PlayAsync(wavePath));
  sound.ToneAsync(1000, 2000);
  EXPECT_FALSE(sound.PlaySync(wavePath));
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(warnings.Count() - before, 1);
}

TEST(AlsaSound, FilesThatAreNoWavesPlayNothing) {
  QTemporaryDir dir;
  QFile text(dir.filePath("t.wav"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a wave at all");
  text.close();
  AlsaSound sound(FileDevice(dir.filePath("out.raw")));
  EXPECT_FALSE(sound.PlayAsync(dir.filePath("missing.wav")));
  EXPECT_FALSE(sound.PlaySync(dir.filePath("missing.wav")));
  EXPECT_FALSE(sound.PlaySync(text.fileName()));
  EXPECT_FALSE(QFile::exists(dir.filePath("out.raw")));
}

TEST(AlsaSound, ANewWaveOrAStopEndsThePlayingOneAndTheCallerNeverWaitsForIt) {
  QTemporaryDir dir;
  const QString longWave = dir.filePath("long.wav");
  const QString shortWave = dir.filePath("short.wav");
  WriteWave(longWave, 5000);
  WriteWave(shortWave, 100);
  AlsaSound sound(QStringLiteral("null"));
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(sound.PlayAsync(longWave));
  EXPECT_LT(t.elapsed(), 100);
  EXPECT_TRUE(sound.PlaySync(shortWave));
  EXPECT_LT(t.elapsed(), 2000);

  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sound.Stop();
  });
  t.restart();
  sound.PlaySync(longWave);
  EXPECT_LT(t.elapsed(), 2000);
  stopper.join();

  std::thread toneStopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sound.Stop();
  });
  t.restart();
  sound.Tone(25000, 5000);
  EXPECT_LT(t.elapsed(), 2000);
  toneStopper.join();

  // Leaving with a wave under way does not wait for its end.
  t.restart();
  {
    AlsaSound other(QStringLiteral("null"));
    other.PlayAsync(longWave);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(t.elapsed(), 2000);
}

TEST(AlsaSound, TheShippedSoundsAreShortWaves) {
  for (const char* name : {"SBeep", "LBeep", "TriBeep", "Alarm", "Permanent"}) {
    const QString path = test::ProgramDir() + "/Sounds/" + name + ".wav";
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << name;
    sf_close(f);
    EXPECT_EQ(info.channels, 1) << name;
    EXPECT_GT(info.frames, 0) << name;
    EXPECT_LE(info.frames, info.samplerate * 2) << name;
  }
}
