// The CPU the alarm sound worker uses while a permanent sound (kind 5) is
// active and nothing can be heard: both outputs off, no sound device, or a
// permanent wave without frames on ALSA's null device (target: under 1 % of
// one core). Runs 30 s per case.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <thread>

#include "monitor/Zvuky.h"
#include "platform/AlsaSound.h"

namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A valid wave of 16-bit mono at 8000 Hz that holds no frames.
void WriteEmptyWave(const QString& path) {
  static const unsigned char kHeader[44] = {
      'R', 'I', 'F',  'F',  36, 0, 0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
      1,   0,   0x40, 0x1F, 0,  0, 0x80, 0x3E, 0,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
}

void BM_PermanentSoundIdle(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("Sounds"));
  if (which == 2) WriteEmptyWave(dir.filePath(QStringLiteral("Sounds/Permanent.wav")));
  kvx::AlsaSound out(which == 2 ? QStringLiteral("null") : QStringLiteral("kvx_no_such_device"));
  TZvuky sound(out, out, dir.path());
  sound.SetOutputs(which != 0, which == 1);
  for (auto _ : state) {
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    sound.SetSound(5, QString());
    std::this_thread::sleep_for(std::chrono::seconds(30));
    sound.Silence();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpu) / wall;
    state.counters["passes"] = static_cast<double>(sound.Passes());
  }
}

}  // namespace

// 0: both outputs off; 1: both on without a device; 2: the sound card only,
// an empty permanent wave, the null device.
BENCHMARK(BM_PermanentSoundIdle)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
