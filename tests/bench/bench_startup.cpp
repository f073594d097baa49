// The time from process start to the main window shown (its first paint),
// for the program and for a minimal Qt Widgets program started the same way,
// one after the other so that both see the same load; the counters give
// both times and their ratio. Each child writes the monotonic clock at its
// first paint; the time of its exit is not counted. Offscreen unless
// QT_QPA_PLATFORM names another platform (xcb under Xvfb). Two starts: with
// the start panel (the settings' default) and without it (Welcome=0). Aim:
// the program within 1.2 times the minimal one. For instruction counts, run
// the two children under valgrind --tool=callgrind: they end at their first
// paint.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Runs `args` to its end and gives the seconds from its start to the moment
// it reported; a negative value when it could not start or failed.
double SecondsToShown(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const long long start = NowNs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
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

std::vector<std::string> Args(const char* program) {
  return {std::string(KVX_BENCH_DIR "/") + program, KVX_PROGRAM_DIR};
}

// The iteration time is the program's; each iteration also starts the
// minimal program. `welcome`: the start panel shown.
void KorvenixAgainstMinimal(benchmark::State& state, bool welcome) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  if (!welcome) {
    QFile settings(config.filePath(QStringLiteral("VarnelProj.ini")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[Setup]\r\nWelcome=0\r\n") < 0) {
      state.SkipWithError("settings not written");
      return;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::vector<std::string> korvenix = Args("startup_shown_korvenix");
  const std::vector<std::string> minimal = Args("startup_shown_minimal");
  double korvenixSeconds = 0;
  double minimalSeconds = 0;
  for (auto _ : state) {
    const double k = SecondsToShown(korvenix);
    const double m = SecondsToShown(minimal);
    if (k < 0 || m < 0) {
      state.SkipWithError("a program did not run to its end");
      return;
    }
    korvenixSeconds += k;
    minimalSeconds += m;
    state.SetIterationTime(k);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["korvenix_ms"] = korvenixSeconds * 1e3 / runs;
  state.counters["minimal_ms"] = minimalSeconds * 1e3 / runs;
  state.counters["ratio"] = korvenixSeconds / minimalSeconds;
}

void BM_KorvenixAgainstMinimal(benchmark::State& state) { KorvenixAgainstMinimal(state, true); }
void BM_KorvenixWithoutStartPanelAgainstMinimal(benchmark::State& state) {
  KorvenixAgainstMinimal(state, false);
}

BENCHMARK(BM_KorvenixAgainstMinimal)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_KorvenixWithoutStartPanelAgainstMinimal)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
