// The time from process start to the main window shown, for the program and
// for a minimal Qt Widgets program started the same way, one after the
// other so that both see the same load; the counters give both times and
// their ratio. Two starts each: with the start panel (the settings' default)
// and without it (Welcome=0). Aim: the program within 1.2 times the minimal
// one. Offscreen also to the start panel's first paint, which comes once the
// main window has painted: the whole start a user waits for with the panel.
// - Offscreen, to the first paint: each child writes the monotonic clock at
//   its first paint and ends; the time of its exit is not counted.
// - Under X with a window manager (DISPLAY set; startup-under-xvfb.sh starts
//   Xvfb and openbox for it): to the window mapped, as a watcher sees it
//   that looks every millisecond; nine starts each, their medians. Skipped
//   without a display that has a window manager.
// For instruction counts, run the two children under valgrind
// --tool=callgrind offscreen: they end at their first paint.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "MappedWindowWatch.h"

extern char** environ;

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts `args` with its standard output on `out`; 0 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, int out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

// Runs `args` to its end and gives the seconds from its start to the moment
// it reported; a negative value when it could not start or failed.
double SecondsToShown(const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  const long long start = NowNs();
  const pid_t pid = Spawn(args, out[1]);
  close(out[1]);
  if (pid == 0) {
    close(out[0]);
    return -1;
  }
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
    return -1;
  return (std::stoll(text) - start) / 1e9;
}

// Starts `args` and gives the seconds until `watch` sees a window of it
// viewable, then ends it; negative when none was within `timeoutMs`.
double SecondsToMapped(const std::vector<std::string>& args, MappedWindowWatch& watch, int timeoutMs) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const long long start = NowNs();
  const pid_t pid = Spawn(args, null);
  close(null);
  if (pid == 0) return -1;
  const bool mapped = watch.WaitViewable(pid, timeoutMs);
  const long long end = NowNs();
  // Ended only once the window manager has taken all its windows: one
  // that ends while its windows are being taken can leave the window
  // manager refusing the next program's.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // The next start finds the display as this one did.
  if (!watch.WaitGone(pid, 5000)) return -1;
  return mapped ? (end - start) / 1e9 : -1;
}

std::vector<std::string> Args(const char* program) {
  return {std::string(KVX_BENCH_DIR "/") + program, KVX_PROGRAM_DIR};
}

// Settings of a first start; `welcome`: the start panel shown.
bool UseSettings(const QTemporaryDir& config, bool welcome) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  if (welcome) return true;
  QFile settings(config.filePath(QStringLiteral("VarnelProj.ini")));
  return settings.open(QIODevice::WriteOnly) && settings.write("[Setup]\r\nWelcome=0\r\n") > 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The iteration time is the program's; each iteration also starts the
// minimal program. `toPanel`: the program's time to its start panel's paint.
void ShownAgainstMinimal(benchmark::State& state, bool welcome, bool toPanel = false) {
  QTemporaryDir config;
  if (!UseSettings(config, welcome)) {
    state.SkipWithError("settings not written");
    return;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (toPanel) qputenv("KVX_SHOWN_PANEL", "1");
  const std::vector<std::string> korvenix = Args("startup_shown_korvenix");
  const std::vector<std::string> minimal = Args("startup_shown_minimal");
  double korvenixSeconds = 0;
  double minimalSeconds = 0;
  for (auto _ : state) {
    const double k = SecondsToShown(korvenix);
    const double m = SecondsToShown(minimal);
    if (k < 0 || m < 0) {
      qunsetenv("KVX_SHOWN_PANEL");
      state.SkipWithError("a program did not run to its end");
      return;
    }
    korvenixSeconds += k;
    minimalSeconds += m;
    state.SetIterationTime(k);
  }
  qunsetenv("KVX_SHOWN_PANEL");
  const double runs = static_cast<double>(state.iterations());
  state.counters["korvenix_ms"] = korvenixSeconds * 1e3 / runs;
  state.counters["minimal_ms"] = minimalSeconds * 1e3 / runs;
  state.counters["ratio"] = korvenixSeconds / minimalSeconds;
}

void MappedAgainstMinimal(benchmark::State& state, bool welcome) {
  MappedWindowWatch watch;
  if (!watch.WaitForWindowManager(5000)) {
    state.SkipWithError("no X display with a window manager (see startup-under-xvfb.sh)");
    return;
  }
  QTemporaryDir config;
  if (!UseSettings(config, welcome)) {
    state.SkipWithError("settings not written");
    return;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("KVX_SHOWN_STAY", "1");
  const std::vector<std::string> korvenix = Args("startup_shown_korvenix");
  const std::vector<std::string> minimal = Args("startup_shown_minimal");
  // Not counted: both programs then start on warm caches.
  if (SecondsToMapped(korvenix, watch, 30000) < 0 || SecondsToMapped(minimal, watch, 30000) < 0) {
    state.SkipWithError("a window was not mapped");
    return;
  }
  std::vector<double> korvenixSeconds;
  std::vector<double> minimalSeconds;
  for (auto _ : state) {
    const double k = SecondsToMapped(korvenix, watch, 30000);
    const double m = SecondsToMapped(minimal, watch, 30000);
    if (k < 0 || m < 0) {
      state.SkipWithError("a window was not mapped");
      break;
    }
    korvenixSeconds.push_back(k);
    minimalSeconds.push_back(m);
    state.SetIterationTime(k);
  }
  qunsetenv("KVX_SHOWN_STAY");
  const double k = Median(korvenixSeconds);
  const double m = Median(minimalSeconds);
  state.counters["korvenix_median_ms"] = k * 1e3;
  state.counters["minimal_median_ms"] = m * 1e3;
  state.counters["ratio"] = m > 0 ? k / m : 0;
}

void BM_ShownOffscreen(benchmark::State& state) { ShownAgainstMinimal(state, true); }
void BM_ShownOffscreenWithoutStartPanel(benchmark::State& state) { ShownAgainstMinimal(state, false); }
void BM_StartPanelShownOffscreen(benchmark::State& state) { ShownAgainstMinimal(state, true, true); }
void BM_MappedUnderWindowManager(benchmark::State& state) { MappedAgainstMinimal(state, true); }
void BM_MappedUnderWindowManagerWithoutStartPanel(benchmark::State& state) {
  MappedAgainstMinimal(state, false);
}

BENCHMARK(BM_ShownOffscreen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_ShownOffscreenWithoutStartPanel)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_StartPanelShownOffscreen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_MappedUnderWindowManager)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_MappedUnderWindowManagerWithoutStartPanel)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
