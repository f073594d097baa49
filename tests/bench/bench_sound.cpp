// The CPU the alarm sound worker uses while a permanent sound (kind 5) is
// active and nothing can be heard: both outputs off, or no sound device
// (target: under 1 % of one core). Runs 30 s per case.
#include <benchmark/benchmark.h>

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

void BM_PermanentSoundIdle(benchmark::State& state) {
  const bool outputsOn = state.range(0) != 0;
  QTemporaryDir dir;
  kvx::AlsaSound out(QStringLiteral("kvx_no_such_device"));
  TZvuky sound(out, out, dir.path());
  sound.SetOutputs(outputsOn, outputsOn);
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

// 0: both outputs off; 1: both on without a device.
BENCHMARK(BM_PermanentSoundIdle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
