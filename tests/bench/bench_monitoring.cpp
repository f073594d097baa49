// The CPU the whole program uses in monitoring mode over TCP with three
// active blinking messages and their windows: the blink timer ticks every
// 500 ms, the keep-alive goes out every 6 s, nothing else happens (target:
// at most 1 % of one core). The program runs offscreen against the simulator
// in the same process, whose idle thread sleeps in a poll. 20 s, or
// KVX_BENCH_MONITORING_SECONDS.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <functional>
#include <map>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/forms/MonitorPageController.h"
#include "app/forms/Program.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "rxsim/RxSim.h"
#include "transport/AsyncSocket.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time in ms by thread name, from the scheduler's statistics; the GUI
// thread is "gui".
std::map<QString, double> ThreadCpuMs() {
  std::map<QString, double> out;
  const QString pid = QString::number(QCoreApplication::applicationPid());
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly)) continue;
    const QString name = tid == pid ? QStringLiteral("gui") : QString::fromLatin1(comm.readAll().trimmed());
    out[name] += stat.readAll().split(' ').value(0).toDouble() / 1e6;
  }
  return out;
}

int Seconds() {
  const int s = qEnvironmentVariableIntValue("KVX_BENCH_MONITORING_SECONDS");
  return s > 0 ? s : 20;
}

// A loop of its own: the application's quit would close the windows.
void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A blinking message with a window, raised by button 1 of serial 12345.
TMonitorData Message(int number, int colorType) {
  TMonitorData m;
  m.Number = number;
  m.Text = QStringLiteral("Alarm %1").arg(number);
  m.ColorType = colorType;
  m.Blink = true;
  m.ShowWindow = true;
  TEvent e;
  e.Code = QStringLiteral("x012345");
  e.Buttons = QStringLiteral("1");
  m.Activation.push_back(e);
  return m;
}

void BM_MonitoringBlinkTcp(benchmark::State& state) {
  kvx::SetSocketLibraryPaths(QStringLiteral(KVX_PROGRAM_DIR "/libkvsock.so"),
                             QStringLiteral(KVX_PROGRAM_DIR "/libkvsock2.so"));
  QTemporaryDir appDir;
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  for (const char* name : {"Rx.def", "RxFncUS.def", "Tx.def", "US.lng"})
    QFile::copy(QStringLiteral(KVX_PROGRAM_DIR "/") + QLatin1String(name),
                appDir.filePath(QLatin1String(name)));

  kvx::RxSim sim;
  std::string error;
  if (!sim.StartTcp(0, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  kvx::WriteTextFile(kvx::SettingsFilePath(),
                     {"[Setup]", "Language=US", "ConnectionType=1", "IPAddress=127.0.0.1",
                      QStringLiteral("IPPort=%1").arg(sim.TcpPort()), "Welcome=0", "[Window]", "Width=1280",
                      "Height=960", "Top=0", "Left=0", "State=0"});
  auto program = std::make_unique<TProgram>(appDir.path(), QStringList());
  program->MainForm.show();
  TMonitorPageController& page = program->MainForm.MonitorPage();
  TMonitor& monitor = page.Monitor();
  monitor.Messages = {Message(1, 1), Message(2, 2), Message(3, 6)};
  page.RefreshMonitorGrid();
  program->MainForm.findChild<QAction*>(QStringLiteral("MenuMonitor"))->trigger();
  if (!page.Mode().Running()) {
    state.SkipWithError("monitoring mode did not start");
    return;
  }
  sim.Receive(1, "1012345", false, 0);
  if (!PumpUntil([&] { return monitor.ActiveCount == 3; }, 5000)) {
    state.SkipWithError("the messages were not raised");
    return;
  }
  // Settle: the windows have shown and painted.
  RunEvents(1000);

  double cpu = 0;
  double seconds = 0;
  std::map<QString, double> threads;
  for (auto _ : state) {
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    threads = ThreadCpuMs();
    wall.start();
    RunEvents(Seconds() * 1000);
    seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    cpu = CpuSeconds() - cpu0;
    for (const auto& [name, ms] : ThreadCpuMs()) threads[name] = ms - threads[name];
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_s"] = cpu;
  state.counters["cpu_percent_of_core"] = seconds > 0 ? 100 * cpu / seconds : 0;
  // Where it goes: the GUI thread, the transfer thread, all others.
  double others = 0;
  for (const auto& [name, ms] : threads)
    if (name != u"gui" && name != u"TKom") others += ms;
  state.counters["gui_thread_ms"] = threads[QStringLiteral("gui")];
  state.counters["transfer_thread_ms"] = threads[QStringLiteral("TKom")];
  state.counters["other_threads_ms"] = others;
  state.counters["active_messages"] = monitor.ActiveCount;
  state.counters["still_online"] = program->Workspace.Link.Online;
  monitor.DeactivateAll();
  program.reset();
  sim.Stop();
}

BENCHMARK(BM_MonitoringBlinkTcp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
