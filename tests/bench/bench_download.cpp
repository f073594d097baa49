// A full download of a 64 KiB receiver memory from the simulator (run as its
// own process, so that the CPU time measured is the program's alone): over
// TCP on 127.0.0.1, and over a pseudo-terminal with the simulator pacing its
// bytes at 19200 baud. Reports the time against the least the line allows
// for the bytes the receiver sends, and the CPU time used meanwhile.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "app/LanguageFile.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "link/forms/CommForm.h"
#include "platform/IniFile.h"
#include "transport/AsyncSocket.h"
#include "transport/Serial.h"

namespace {

constexpr int kPort = 5;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The memory size in KiB: 64, or KVX_BENCH_DOWNLOAD_KIB (4 to 64) for a
// shorter run.
int MemoryBytes() {
  const int kib = qEnvironmentVariableIntValue("KVX_BENCH_DOWNLOAD_KIB");
  return (kib >= 4 && kib <= 64 ? kib : 64) * 1024;
}

// Records filling the memory; the identity areas at 0F00h stay as the
// simulator made them.
QByteArray Description() {
  const int size = MemoryBytes();
  QByteArray d =
      "start 0000\nend " + QByteArray::number(size - 1, 16).rightJustified(4, '0').toUpper() + "\n";
  std::uint32_t seed = 12345;
  for (int a = 0; a < size; a += 16) {
    if (a >= 0x0F00 && a < 0x0F40) continue;
    d += "write " + QByteArray::number(a, 16).rightJustified(4, '0').toUpper() + ' ';
    for (int i = 0; i < 16; ++i) {
      seed = seed * 1103515245 + 12345;
      d += QByteArray::number((seed >> 16) % 0xF0, 16).rightJustified(2, '0').toUpper();
    }
    d += '\n';
  }
  return d;
}

class Simulator {
 public:
  explicit Simulator(int baud) {
    QFile f(dir_.filePath("memory.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(Description());
    f.close();
    QStringList args{"--tcp", "0", "--quiet", "--desc", f.fileName()};
    if (baud) args << "--baud" << QString::number(baud);
    process_.start(QStringLiteral(KVX_PROGRAM_DIR "/rxsim"), args);
    process_.waitForStarted();
    QByteArray out;
    while (!out.contains("Ctrl+C") && process_.waitForReadyRead(10000))
      out += process_.readAllStandardOutput();
    pty_ = QRegularExpression("pty (\\S+)").match(QString::fromLatin1(out)).captured(1);
    port_ = QRegularExpression("TCP 127.0.0.1:(\\d+)").match(QString::fromLatin1(out)).captured(1);
  }
  ~Simulator() {
    process_.terminate();
    process_.waitForFinished(5000);
  }
  const QString& Pty() const { return pty_; }
  const QString& TcpPort() const { return port_; }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QString pty_;
  QString port_;
};

void Download(benchmark::State& state, bool tcp, int baud) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  kvx::SetSocketLibraryPaths(QStringLiteral(KVX_PROGRAM_DIR "/libkvsock.so"),
                             QStringLiteral(KVX_PROGRAM_DIR "/libkvsock2.so"));
  PopisType table;
  LoadLanguage(QStringLiteral(KVX_PROGRAM_DIR), QStringLiteral("US"), table);
  Simulator sim(baud);
  if (!tcp) {
    kvx::IniFile ini(kvx::SettingsFilePath());
    ini.WriteString(QStringLiteral("SerialPorts"), kvx::PortName(kPort), sim.Pty());
  }
  TKomunikace link(table);
  link.ConnectionType = tcp ? 1 : 0;
  link.ComNumber = kPort;
  link.ComSpeed = 19200;
  link.IPAddress = QStringLiteral("127.0.0.1");
  link.IPPort = sim.TcpPort();
  TRx rx(link, table, QStringLiteral(KVX_PROGRAM_DIR));
  if (!rx.Init()) {
    state.SkipWithError("login failed");
    return;
  }
  rx.CommitLogin();
  TCommForm form;
  rx.Kom->CommForm = &form;
  const int size = rx.Device.MemoryEnd - rx.Device.MemoryStart + 1;
  const int reads = (size + 15) / 16;
  double seconds = 0;
  double cpu = 0;
  bool ok = true;
  for (auto _ : state) {
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    wall.start();
    ok = rx.Kom->RunTransfer(TKom::kDownload) && ok;
    seconds = wall.nsecsElapsed() / 1e9;
    cpu = CpuSeconds() - cpu0;
    state.SetIterationTime(seconds);
  }
  if (!ok || rx.Image.size() != 2 * size) state.SkipWithError("download failed");
  // Per 16-byte read the receiver sends the wake-up echo, the frame's echo
  // and the data line (1 + 23 + 40 bytes); the program 1 + 23 bytes. The
  // line runs both ways at once and the frame's echo runs beside the frame,
  // so the least the line allows is the receiver's 64 bytes per read. The
  // exchange itself adds two byte times per read: the wake-up 'U' and the
  // frame's first character must arrive before their echoes can start.
  const double fromReceiver = reads * 64.0;
  const double toReceiver = reads * 24.0;
  state.counters["bytes_from_rx"] = fromReceiver;
  state.counters["bytes_to_rx"] = toReceiver;
  state.counters["cpu_s"] = cpu;
  state.counters["cpu_share"] = seconds > 0 ? cpu / seconds : 0;
  if (baud) {
    const double least = fromReceiver * 10 / baud;
    const double exchangeLeast = (fromReceiver + reads * 2.0) * 10 / baud;
    state.counters["line_least_s"] = least;
    state.counters["ratio_to_least"] = seconds / least;
    state.counters["exchange_least_s"] = exchangeLeast;
    state.counters["ratio_to_exchange_least"] = seconds / exchangeLeast;
  }
  link.Zavri();
}

void BM_DownloadTcp(benchmark::State& state) { Download(state, true, 0); }
void BM_DownloadPty19200(benchmark::State& state) { Download(state, false, 19200); }

BENCHMARK(BM_DownloadTcp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadPty19200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
