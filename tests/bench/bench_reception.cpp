// What one online reception costs the history as the program handles it:
// the entry put in the list and History.dat written whole, then the History
// page's grid brought up to date (THistory::AddReception, then the window's
// ListsChanged). The write grows with the file; the grid changes only the
// rows that changed. Targets: a reception at 50,000 entries well within the
// time between two receptions (under 50 ms of wall time), and the grid's
// part a fraction of a millisecond at either length. Each benchmark runs a
// list of 2,000 entries (the yardstick) and one of 50,000 in turn and
// prints both parts at each length and their ratios, in wall time (the
// write waits for the disk) and in the CPU time of the thread.
// Arguments: whether the History page is shown (sorted newest first), and
// whether the list is full, so that every reception drops the oldest entry.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

#include "app/forms/OnlineController.h"
#include "app/forms/Program.h"
#include "monitor/History.h"
#include "monitor/ListFile.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "platform/forms/PageControl.h"

namespace {

constexpr int kSmall = 2000;
constexpr int kLarge = 50000;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The program in a folder of its own with a History.dat of `entries`
// receptions, newest first, and the history length `length`.
class ProgramWithHistory {
 public:
  ProgramWithHistory(int entries, int length, bool pageShown) {
    for (const char* name : {"Rx.def", "RxFncUS.def", "Tx.def", "US.lng"})
      QFile::copy(QStringLiteral(KVX_PROGRAM_DIR "/") + QLatin1String(name),
                  dir_.filePath(QLatin1String(name)));
    QStringList lines;
    QDateTime time(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < entries; ++i) {
      lines << QStringLiteral("x0%1#%2#%3#0#%4#Name %4#Hall###")
                   .arg(10000 + i % 700)
                   .arg(1 + i % 4)
                   .arg(kvx::ListTimeText(time))
                   .arg(i % 1000);
      time = time.addSecs(-7);
    }
    kvx::WriteTextFile(dir_.filePath(QLatin1String(THistory::kFileName)), lines);
    kvx::WriteTextFile(kvx::SettingsFilePath(),
                       {"[Setup]", "Language=US", "Welcome=0", QStringLiteral("HistoryLength=%1").arg(length),
                        "[Window]", "Width=1000", "Height=700", "Top=0", "Left=0", "State=0"});
    program_ = std::make_unique<TProgram>(dir_.path(), QStringList());
    program_->MainForm.show();
    if (pageShown) program_->MainForm.ShowPage(kvx::kHistoryPage);
    QCoreApplication::processEvents();
  }

  // One reception, in ms of wall time; `write` the part of the list and its
  // file, `grid` the part of the window's update, `cpu` the CPU time of this
  // thread.
  double Receive(double& write, double& grid, double& cpu) {
    TOnlineController& online = program_->MainForm.Online();
    const TWorkspace& ws = program_->Workspace;
    const double cpu0 = ThreadCpuMs();
    QElapsedTimer t;
    t.start();
    online.HistoryList()->AddReception(QStringLiteral("x0%1").arg(20000 + next_++ % 500), QStringLiteral("2"),
                                       false, ws.Records, ws.Settings.HistoryLength);
    const qint64 list = t.nsecsElapsed();
    online.ListsChanged();
    const qint64 all = t.nsecsElapsed();
    write += static_cast<double>(list) / 1e6;
    grid += static_cast<double>(all - list) / 1e6;
    cpu += ThreadCpuMs() - cpu0;
    return static_cast<double>(all) / 1e6;
  }
  int Entries() const { return static_cast<int>(program_->MainForm.Online().HistoryList()->Items().size()); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<TProgram> program_;
  int next_ = 0;
};

void BM_ReceptionRatio(benchmark::State& state) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  const bool pageShown = state.range(0) != 0;
  const bool full = state.range(1) != 0;
  ProgramWithHistory small(kSmall, full ? kSmall : 99999, pageShown);
  ProgramWithHistory large(kLarge, full ? kLarge : 99999, pageShown);
  double smallMs = 0;
  double largeMs = 0;
  double smallWriteMs = 0;
  double largeWriteMs = 0;
  double smallGridMs = 0;
  double largeGridMs = 0;
  double smallCpuMs = 0;
  double largeCpuMs = 0;
  for (auto _ : state) {
    smallMs += small.Receive(smallWriteMs, smallGridMs, smallCpuMs);
    largeMs += large.Receive(largeWriteMs, largeGridMs, largeCpuMs);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_2000_entries"] = smallMs / n;
  state.counters["ms_50000_entries"] = largeMs / n;
  state.counters["write_ms_2000"] = smallWriteMs / n;
  state.counters["write_ms_50000"] = largeWriteMs / n;
  state.counters["grid_ms_2000"] = smallGridMs / n;
  state.counters["grid_ms_50000"] = largeGridMs / n;
  state.counters["ratio"] = smallMs > 0 ? largeMs / smallMs : 0;
  state.counters["grid_ratio"] = smallGridMs > 0 ? largeGridMs / smallGridMs : 0;
  // The writes wait for a shared disk: the CPU time alone is steadier.
  state.counters["cpu_ms_2000"] = smallCpuMs / n;
  state.counters["cpu_ms_50000"] = largeCpuMs / n;
  state.counters["cpu_ratio"] = smallCpuMs > 0 ? largeCpuMs / smallCpuMs : 0;
  state.counters["entries_after"] = large.Entries();
}

}  // namespace

BENCHMARK(BM_ReceptionRatio)
    ->ArgNames({"page_shown", "full"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
