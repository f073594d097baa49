// A full download of a 64 KiB receiver memory from the simulator (run as its
// own process, so that the CPU time measured is the program's alone): over
// TCP on 127.0.0.1, and over a pseudo-terminal with the simulator pacing its
// bytes at 19200 and at 115200 baud, in both download modes. Reports the
// bytes that crossed the line each way as the program wrote and read them,
// the time against the least the line allows for the bytes the receiver
// sent, and the process CPU time used meanwhile as a share of the time and
// of that least time (aim at 115200: 1.2 % of the line's time at most).
// Over the pseudo-terminal a minimal loop (MinimalSerialLoop.h) then makes
// the same exchange with the same simulator: its CPU time as a share of its
// line's time, and the program's CPU and wall time against it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "MinimalSerialLoop.h"
#include "app/LanguageFile.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "link/forms/CommForm.h"
#include "platform/IniFile.h"
#include "transport/AsyncSocket.h"
#include "transport/Serial.h"

namespace {

constexpr int kPort = 5;

// The whole process's, or the calling thread's alone.
double CpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The times the process's threads went to sleep and were woken again.
double Sleeps() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_nvcsw);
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

// The port as the link opens it, counting the bytes each way.
class CountingPort : public TSerialPort {
 public:
  CountingPort(std::unique_ptr<TSerialPort> port, double& read, double& written)
      : port_(std::move(port)), read_(read), written_(written) {}
  int Handle() const override { return port_->Handle(); }
  bool ReadByte(std::uint8_t& byte) override {
    const bool ok = port_->ReadByte(byte);
    read_ += ok ? 1 : 0;
    return ok;
  }
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    written_ += static_cast<double>(count);
    return port_->Write(bytes, count);
  }
  bool WaitForInput(int timeoutMs, int wanted) override { return port_->WaitForInput(timeoutMs, wanted); }
  std::uint32_t GetInQueueCount() override { return port_->GetInQueueCount(); }
  void PurgeInput() override { port_->PurgeInput(); }
  void PurgeOutput() override { port_->PurgeOutput(); }
  void SetDTR(bool on) override { port_->SetDTR(on); }
  void SetRTS(bool on) override { port_->SetRTS(on); }
  bool HungUp() const override { return port_->HungUp(); }

 private:
  std::unique_ptr<TSerialPort> port_;
  double& read_;
  double& written_;
};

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

void Download(benchmark::State& state, bool tcp, int baud, bool dump) {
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
  double read = 0;
  double written = 0;
  TKomunikace link(table);
  link.SetPortOpener([&](int port, int rate) -> std::unique_ptr<TSerialPort> {
    return std::make_unique<CountingPort>(std::make_unique<TSerial>(port, rate), read, written);
  });
  link.ConnectionType = tcp ? 1 : 0;
  link.ComNumber = kPort;
  link.ComSpeed = baud ? baud : 19200;
  link.IPAddress = QStringLiteral("127.0.0.1");
  link.IPPort = sim.TcpPort();
  TRx rx(link, table, QStringLiteral(KVX_PROGRAM_DIR));
  if (!rx.Init()) {
    state.SkipWithError("login failed");
    return;
  }
  rx.CommitLogin();
  link.DumpRead = dump;
  TCommForm form;
  rx.Kom->CommForm = &form;
  const int size = rx.Device.MemoryEnd - rx.Device.MemoryStart + 1;
  double seconds = 0;
  double cpu = 0;
  double guiCpu = 0;
  double sleeps = 0;
  bool ok = true;
  for (auto _ : state) {
    read = written = 0;
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    const double gui0 = CpuSeconds(RUSAGE_THREAD);
    const double sleeps0 = Sleeps();
    wall.start();
    ok = rx.Kom->RunTransfer(TKom::kDownload) && ok;
    seconds = wall.nsecsElapsed() / 1e9;
    cpu = CpuSeconds() - cpu0;
    guiCpu = CpuSeconds(RUSAGE_THREAD) - gui0;
    sleeps = Sleeps() - sleeps0;
    state.SetIterationTime(seconds);
  }
  if (!ok || rx.Image.size() != 2 * size) state.SkipWithError("download failed");
  state.counters["cpu_s"] = cpu;
  state.counters["cpu_percent"] = seconds > 0 ? 100 * cpu / seconds : 0;
  // The GUI thread's part: the progress window and the hand-overs to it.
  state.counters["gui_cpu_s"] = guiCpu;
  state.counters["sleeps"] = sleeps;
  if (baud) {
    // The line runs both ways at once, and the receiver's echoes run beside
    // what the program writes: the least time is that of the receiver's bytes.
    const double least = read * 10 / baud;
    state.counters["bytes_from_rx"] = read;
    state.counters["bytes_to_rx"] = written;
    state.counters["line_least_s"] = least;
    state.counters["ratio_to_least"] = least > 0 ? seconds / least : 0;
    state.counters["cpu_percent_of_line"] = least > 0 ? 100 * cpu / least : 0;
  }
  link.Zavri();
  if (!baud) return;
  // The yardstick on the same simulator, right after the program.
  const MinimalLoopRun loop =
      RunMinimalSerialLoop(sim.Pty(), baud, rx.Device.MemoryStart, rx.Device.MemoryEnd, dump);
  if (!loop.ok || loop.bytesFromRx < read) {
    state.SkipWithError("the minimal loop failed");
    return;
  }
  const double loopLeast = loop.bytesFromRx * 10 / baud;
  state.counters["loop_cpu_percent_of_line"] = 100 * loop.cpu / loopLeast;
  state.counters["loop_reads"] = loop.reads;
  state.counters["cpu_ratio_to_loop"] = loop.cpu > 0 ? cpu / loop.cpu : 0;
  state.counters["wall_ratio_to_loop"] = seconds / loop.seconds;
}

void BM_DownloadTcp(benchmark::State& state) { Download(state, true, 0, false); }
void BM_DownloadPty19200(benchmark::State& state) { Download(state, false, 19200, false); }
void BM_DownloadPty19200Dump(benchmark::State& state) { Download(state, false, 19200, true); }
void BM_DownloadPty115200(benchmark::State& state) { Download(state, false, 115200, false); }
void BM_DownloadPty115200Dump(benchmark::State& state) { Download(state, false, 115200, true); }

BENCHMARK(BM_DownloadTcp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadPty19200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DownloadPty19200Dump)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DownloadPty115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DownloadPty115200Dump)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
