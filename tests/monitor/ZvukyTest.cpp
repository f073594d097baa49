#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "monitor/Zvuky.h"
#include "platform/AlsaSound.h"
#include "support/FakeSound.h"
#include "support/TestPaths.h"

using kvx::test::SoundRecorder;
using std::chrono::milliseconds;

namespace {

// Waits up to two seconds for `done`.
template <typename F>
bool Eventually(F done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 2000) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// An application folder with the five sounds (empty: the fakes read nothing).
class AppDir {
 public:
  explicit AppDir(bool withSounds) {
    QDir(dir_.path()).mkdir("Sounds");
    if (!withSounds) return;
    for (const char* name : {"SBeep", "LBeep", "TriBeep", "Alarm", "Permanent"}) {
      QFile f(Wave(name));
      f.open(QIODevice::WriteOnly);
    }
    QFile own(Own());
    own.open(QIODevice::WriteOnly);
  }
  QString Path() const { return dir_.path(); }
  QString Wave(const char* name) const { return dir_.filePath(QStringLiteral("Sounds/%1.wav").arg(name)); }
  QString Own() const { return dir_.filePath("own.wav"); }

 private:
  QTemporaryDir dir_;
};

QStringList Tones(const QStringList& pattern, int times) {
  QStringList all;
  for (int i = 0; i < times; ++i) all += pattern;
  return all;
}

const QStringList kRising = {"tone 500/60", "tone 600/60", "tone 700/60"};

// A clock that moves only when a fake sound says how long it lasted, and an
// idle pause that only a new hand-over ends: passes can then be counted.
struct FakeTime {
  std::atomic<long long> ms{0};
  TSoundPacing Pacing() {
    TSoundPacing p;
    p.Now = [this] { return std::chrono::steady_clock::time_point(milliseconds(ms.load())); };
    p.IdlePause = std::chrono::hours(1);
    return p;
  }
};

}  // namespace

TEST(Zvuky, EachKindPlaysItsWaveAndItsBeepsOnce) {
  struct Case {
    int kind;
    const char* wave;  // the wave of the card, "" for none
    bool sync;
    QStringList beeps;
  };
  const QStringList triple = Tones({"tone 1000/300", "tone 25000/300"}, 3);
  const Case cases[] = {
      {1, "SBeep", false, {"tone 1000/100"}},
      {2, "LBeep", false, {"tone 1000/600"}},
      {3, "TriBeep", false, triple},
      {4, "Alarm", false, Tones(kRising, 6)},
      {5, "Permanent", true, kRising},
      {6, "own", false, {}},
      {9, "", false, {}},
      {-1, "", false, {}},
  };
  for (const bool present : {true, false}) {
    const AppDir app(present);
    for (const Case& c : cases) {
      for (const auto& [card, speaker] : {std::pair{true, false}, {false, true}, {true, true}}) {
        SoundRecorder rec;
        TZvuky sound(rec.Card(), rec.Speaker(), app.Path());
        sound.SetOutputs(card, speaker);
        QStringList want;
        if (card && present && *c.wave) {
          const QString path = c.kind == 6 ? app.Own() : app.Wave(c.wave);
          want << (c.sync ? "sync " : "async ") + path;
        }
        if (speaker) want += c.beeps;
        sound.SetSound(c.kind, app.Own());
        ASSERT_TRUE(Eventually([&] { return sound.Passes() >= 1; })) << c.kind;
        if (c.kind == 5) sound.Silence();
        ASSERT_TRUE(Eventually([&] { return sound.Kind() == 0; })) << c.kind;
        const QStringList calls = rec.Calls();
        EXPECT_EQ(calls.mid(0, want.size()), want)
            << c.kind << " card " << card << " speaker " << speaker << " files " << present;
        if (c.kind != 5) {
          EXPECT_EQ(calls.size(), want.size()) << c.kind;
        }
      }
    }
  }
}

TEST(Zvuky, KindZeroMakesNoPass) {
  SoundRecorder rec;
  const AppDir app(true);
  TZvuky sound(rec.Card(), rec.Speaker(), app.Path());
  sound.SetSound(0, QString());
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(sound.Passes(), 0u);
  EXPECT_TRUE(rec.Calls().isEmpty());
}

TEST(Zvuky, AKindSetDuringAPassIsPlayedAfterIt) {
  SoundRecorder rec;
  const AppDir app(true);
  std::atomic<bool> release{false};
  rec.SetDuringPlay([&](const QString& call) {
    if (call == "tone 1000/600")
      while (!release) std::this_thread::sleep_for(milliseconds(1));
  });
  TZvuky sound(rec.Card(), rec.Speaker(), app.Path());
  sound.SetOutputs(false, true);
  sound.SetSound(2, QString());
  ASSERT_TRUE(rec.WaitForCalls(1, 2000));
  sound.SetSound(1, QString());
  release = true;
  ASSERT_TRUE(rec.WaitForCalls(2, 2000));
  ASSERT_TRUE(Eventually([&] { return sound.Kind() == 0; }));
  EXPECT_EQ(rec.Calls(), (QStringList{"tone 1000/600", "tone 1000/100"}));
}

TEST(Zvuky, KindFiveRepeatsUntilSilencedAndEndsAfterItsPass) {
  SoundRecorder rec;
  const AppDir app(true);
  FakeTime time;
  // Each sound lasts 60 ms, so no pass is too short to follow at once.
  rec.SetDuringPlay([&](const QString&) {
    time.ms += 60;
    std::this_thread::sleep_for(milliseconds(5));
  });
  TZvuky sound(rec.Card(), rec.Speaker(), app.Path(), time.Pacing());
  sound.SetOutputs(true, true);
  sound.SetSound(5, QString());
  ASSERT_TRUE(rec.WaitForCalls(12, 2000));
  sound.Silence();
  ASSERT_TRUE(Eventually([&] { return sound.Passes() * 4 == static_cast<quint64>(rec.Calls().size()); }));
  const QStringList calls = rec.Calls();
  EXPECT_EQ(calls.mid(0, 8), Tones(QStringList{"sync " + app.Wave("Permanent")} + kRising, 2));
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(rec.Calls().size(), calls.size());
  EXPECT_EQ(sound.Kind(), 0);
}

TEST(Zvuky, KindFiveThatPlaysNothingMakesAFewPassesASecond) {
  const AppDir app(true);
  struct Case {
    bool card, speaker, result;
  } cases[] = {{false, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    SoundRecorder rec;
    rec.SetResult(c.result);
    {
      TZvuky sound(rec.Card(), rec.Speaker(), app.Path());
      sound.SetOutputs(c.card, c.speaker);
      sound.SetSound(5, QString());
      std::this_thread::sleep_for(milliseconds(1200));
      EXPECT_GE(sound.Passes(), 1u);
      EXPECT_LE(sound.Passes(), 4u);
    }
    // A new hand-over is taken at once, not after the wait of an hour.
    FakeTime time;
    TZvuky sound(rec.Card(), rec.Speaker(), app.Path(), time.Pacing());
    sound.SetOutputs(c.card, c.speaker);
    sound.SetSound(5, QString());
    ASSERT_TRUE(Eventually([&] { return sound.Passes() >= 1; }));
    sound.SetSound(1, QString());
    ASSERT_TRUE(Eventually([&] { return sound.Passes() >= 2 && sound.Kind() == 0; }));
  }
}

// An empty or one-frame permanent wave, or a device that takes every sound
// at once, plays in no time: such a pass waits like one that played nothing.
TEST(Zvuky, KindFiveWithPassesShorterThanTheMinimumWaitsBetweenThem) {
  const AppDir app(true);
  const struct {
    bool card, speaker;
    int lastsMs;  // of each sound
    int calls;    // of one pass
  } cases[] = {{true, false, 0, 1}, {true, true, 0, 4}, {false, true, 10, 3}, {true, false, 99, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "card " << c.card << " speaker " << c.speaker << " " << c.lastsMs);
    SoundRecorder rec;
    FakeTime time;
    rec.SetDuringPlay([&](const QString&) { time.ms += c.lastsMs; });
    TZvuky sound(rec.Card(), rec.Speaker(), app.Path(), time.Pacing());
    sound.SetOutputs(c.card, c.speaker);
    sound.SetSound(5, QString());
    ASSERT_TRUE(Eventually([&] { return sound.Passes() >= 1; }));
    // Waiting now: only a new hand-over starts the next pass.
    sound.SetSound(5, QString());
    ASSERT_TRUE(Eventually([&] { return sound.Passes() >= 2; }));
    sound.Silence();
    sound.Shutdown();
    EXPECT_EQ(sound.Passes(), 2u);
    const QStringList sounds = rec.Calls().filter(QRegularExpression(QStringLiteral("^(?!stop)")));
    EXPECT_EQ(sounds.size(), 2 * c.calls);
  }
}

TEST(Zvuky, KindFiveWithPassesOfTheMinimumFollowsAtOnce) {
  const AppDir app(true);
  const struct {
    bool card, speaker;
    int lastsMs;
  } cases[] = {{true, false, 100}, {false, true, 34}};
  for (const auto& c : cases) {
    SoundRecorder rec;
    FakeTime time;
    rec.SetDuringPlay([&](const QString&) { time.ms += c.lastsMs; });
    TZvuky sound(rec.Card(), rec.Speaker(), app.Path(), time.Pacing());
    sound.SetOutputs(c.card, c.speaker);
    sound.SetSound(5, QString());
    EXPECT_TRUE(Eventually([&] { return sound.Passes() >= 5; })) << c.card << c.speaker;
  }
}

TEST(Zvuky, ShutdownDropsTheVoicesAndJoinsSoon) {
  SoundRecorder rec;
  const AppDir app(true);
  // A voice that lasts until it is stopped.
  rec.SetDuringPlay([&](const QString&) {
    while (!rec.Calls().contains("stop wave")) std::this_thread::sleep_for(milliseconds(2));
  });
  QElapsedTimer t;
  {
    TZvuky sound(rec.Card(), rec.Speaker(), app.Path());
    sound.SetOutputs(true, true);
    sound.SetSound(5, QString());
    ASSERT_TRUE(rec.WaitForCalls(1, 2000));
    t.start();
  }
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_TRUE(rec.Calls().contains("stop tone"));
}

// Each pass lasts as long as its sounds (the permanent wave alone is half a
// second): two passes take a second at least, however the threads are woken.
TEST(Zvuky, PlaysTheShippedSoundsOnTheNullDevice) {
  kvx::AlsaSound out(QStringLiteral("null"));
  QElapsedTimer t;
  TZvuky sound(out, out, kvx::test::ProgramDir());
  sound.SetOutputs(true, true);
  t.start();
  sound.SetSound(5, QString());
  // Only a guard against a worker that never ends a pass.
  const auto twoPasses = [&] {
    for (int waited = 0; sound.Passes() < 2; waited += 2) {
      if (waited > 60000) return false;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
  };
  ASSERT_TRUE(twoPasses());
  EXPECT_GE(t.elapsed(), 2 * 500 * 9 / 10);
}
