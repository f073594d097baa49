// The CPU the program uses while online and idle, over TCP and over a
// pseudo-terminal: the transfer thread polls, over TCP the keep-alive goes
// out every 6 s, nothing is received. The simulator runs as its own
// process, so that the CPU time is the program's alone (target: under 1 %
// of one core). 60 s, or KVX_BENCH_ONLINE_SECONDS.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "app/LanguageFile.h"
#include "link/Komunikace.h"
#include "link/OnlineMode.h"
#include "link/Rx.h"
#include "platform/IniFile.h"
#include "receiver/Workspace.h"
#include "transport/AsyncSocket.h"
#include "transport/Serial.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The times the process's threads went to sleep and were woken again.
double Sleeps() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_nvcsw);
}

int Seconds() {
  const int s = qEnvironmentVariableIntValue("KVX_BENCH_ONLINE_SECONDS");
  return s > 0 ? s : 60;
}

// Online mode without a window.
class NoWindow : public TOnlineWindow {
 public:
  void MenuLoginClick() override {}
  void DisableCommCommands(TLinkHold) override {}
  void EnableCommCommands() override {}
  void ReadingReception(bool) override {}
  void ShowOnlineLook(bool) override {}
  TProgressWindow* ShowRetryWindow(const QString&) override { return nullptr; }
  void CloseRetryWindow() override {}
  TViews Views() const override { return {}; }
  void ShowReception(const kvx::TReceptionOutcome&) override {}
  void MonitorReception(const QString&, const QString&) override {}
  void ListsChanged() override {}
};

void OnlineIdle(benchmark::State& state, bool tcp) {
  constexpr int kPort = 5;
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  kvx::SetSocketLibraryPaths(QStringLiteral(KVX_PROGRAM_DIR "/libkvsock.so"),
                             QStringLiteral(KVX_PROGRAM_DIR "/libkvsock2.so"));
  QProcess sim;
  sim.start(QStringLiteral(KVX_PROGRAM_DIR "/rxsim"), {"--tcp", "0", "--quiet"});
  sim.waitForStarted();
  QByteArray out;
  while (!out.contains("Ctrl+C") && sim.waitForReadyRead(10000)) out += sim.readAllStandardOutput();
  const QString port = QRegularExpression("TCP 127.0.0.1:(\\d+)").match(QString::fromLatin1(out)).captured(1);
  const QString pty = QRegularExpression("pty (\\S+)").match(QString::fromLatin1(out)).captured(1);
  kvx::IniFile(kvx::SettingsFilePath()).WriteString(QStringLiteral("SerialPorts"), kvx::PortName(kPort), pty);

  TWorkspace ws;
  LoadLanguage(QStringLiteral(KVX_PROGRAM_DIR), QStringLiteral("US"), ws.LanguageTable);
  TKomunikace link(ws.LanguageTable);
  link.ConnectionType = tcp ? 1 : 0;
  link.ComNumber = kPort;
  link.ComSpeed = 19200;
  link.IPAddress = QStringLiteral("127.0.0.1");
  link.IPPort = port;
  TRx rx(link, ws.LanguageTable, QStringLiteral(KVX_PROGRAM_DIR));
  if (!rx.Init()) {
    state.SkipWithError("login failed");
    return;
  }
  rx.CommitLogin();
  ws.Link.LoggedIn = true;
  NoWindow window;
  QTimer onLine;
  QTimer timeOut;
  TOnlineMode mode(ws, link, rx, window, onLine, timeOut);
  mode.MenuOnlineClick();
  if (mode.State() != TOnlineMode::TState::Polling) {
    state.SkipWithError("online mode did not start");
    return;
  }
  double cpu = 0;
  double seconds = 0;
  double sleeps = 0;
  for (auto _ : state) {
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    const double sleeps0 = Sleeps();
    wall.start();
    QTimer::singleShot(Seconds() * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    seconds = wall.nsecsElapsed() / 1e9;
    cpu = CpuSeconds() - cpu0;
    sleeps = Sleeps() - sleeps0;
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_s"] = cpu;
  state.counters["cpu_percent_of_core"] = seconds > 0 ? 100 * cpu / seconds : 0;
  state.counters["sleeps_per_s"] = seconds > 0 ? sleeps / seconds : 0;
  state.counters["still_online"] = mode.State() == TOnlineMode::TState::Polling;
  mode.StopOnline();
  rx.DeInit();
  sim.terminate();
  sim.waitForFinished(5000);
}

void BM_OnlineIdleTcp(benchmark::State& state) { OnlineIdle(state, true); }
void BM_OnlineIdleSerial(benchmark::State& state) { OnlineIdle(state, false); }

BENCHMARK(BM_OnlineIdleTcp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_OnlineIdleSerial)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
