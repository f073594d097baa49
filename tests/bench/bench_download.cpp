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
// line's time, and the program's CPU and wall time against it. Over TCP a
// plain client (MinimalTcpClient.h) takes turns with the program on the same
// simulator, nine downloads each (KVX_BENCH_TCP_RUNS sets another count),
// in the order program, client, client, program, ..., so that both see the
// same load: the minimum, median and maximum of each one's wall and CPU
// time, of their ratios within each pair, and the load average before and
// after (aim: wall within 1.1 times the client's, CPU at most 1.5 times).
// The TCP pairs run twice: against a quiet simulator that answers at once
// (BM_DownloadTcp), and against the simulator as a user runs it, printing
// a line for every frame to a terminal before it answers
// (BM_DownloadTcpLogging; the bench reads the terminal as fast as it can).
// Where each side runs decides a pair's times more than anything either
// side does: an answer that wakes a thread on another processor costs tens
// of microseconds, one beside the simulator next to nothing, and left to
// the scheduler the two sides land either way from pair to pair. So the
// pairs run on fixed processors, both sides alike (KVX_BENCH_TCP_CPUS):
// "split" (the default) puts the simulator and its terminal on one and the
// program with the plain client on another, as a receiver is a device of
// its own; "shared" puts them all on one, which leaves only what each side
// itself costs; "free" leaves it to the scheduler.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "MinimalSerialLoop.h"
#include "MinimalTcpClient.h"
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

// The file `what` of each of the process's threads whose name begins with
// `name`.
QList<QByteArray> ThreadsFiles(const QByteArray& name, const QString& what) {
  QList<QByteArray> files;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
    QFile file(tasks.filePath(tid + u'/' + what));
    if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(name)) continue;
    if (file.open(QIODevice::ReadOnly)) files << file.readAll();
  }
  return files;
}

// The CPU time of the process's threads whose name begins with `name`, from
// the scheduler's own count (finer than getrusage's).
double ThreadsCpuSeconds(const QByteArray& name) {
  double total = 0;
  for (const QByteArray& stat : ThreadsFiles(name, QStringLiteral("schedstat")))
    total += stat.split(' ').value(0).toDouble() / 1e9;
  return total;
}

// The times the process's threads went to sleep and were woken again.
double Sleeps() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_nvcsw);
}

// The same for the process's threads whose name begins with `name`.
double ThreadsSleeps(const QByteArray& name) {
  double total = 0;
  for (const QByteArray& status : ThreadsFiles(name, QStringLiteral("status")))
    for (const QByteArray& line : status.split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:")) total += line.mid(24).trimmed().toDouble();
  return total;
}

// The bench's own thread that reads the simulator's terminal: not the
// program's, so not counted as the program's CPU time or sleeps.
const QByteArray kTerminalThread = "sim-terminal";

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

// The simulator's own output: none, or its log of every frame on a
// terminal, as a user runs it.
enum class SimOutput { Quiet, Terminal };

// A pseudo-terminal that shows the simulator's output: read as fast as it
// comes, by a thread of its own, as a terminal window keeps up with it.
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name) slave_ = QString::fromLocal8Bit(name);
  }
  ~Terminal() {
    const std::uint64_t one = 1;
    if (reader_.joinable()) {
      (void)::write(stop_, &one, sizeof one);
      reader_.join();
    }
    if (master_ >= 0) ::close(master_);
    ::close(stop_);
  }
  const QString& Path() const { return slave_; }
  void Bind(int cpu) {
    if (reader_.joinable()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      pthread_setaffinity_np(reader_.native_handle(), sizeof set, &set);
    }
  }

  // Reads until `marker` has come (false after `ms`), then goes on reading
  // on its thread; what came so far.
  bool ReadUntil(const QByteArray& marker, QByteArray& out, int ms) {
    QElapsedTimer t;
    t.start();
    char buf[4096];
    while (!out.contains(marker)) {
      pollfd p{master_, POLLIN, 0};
      const int left = ms - static_cast<int>(t.elapsed());
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      out.append(buf, n);
    }
    reader_ = std::thread([this] {
      pthread_setname_np(pthread_self(), kTerminalThread.constData());
      char chunk[65536];
      for (;;) {
        pollfd p[] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno == EINTR) continue;
        if (p[1].revents || ::read(master_, chunk, sizeof chunk) <= 0) return;
      }
    });
    return true;
  }

 private:
  int master_ = -1;
  int stop_ = ::eventfd(0, EFD_CLOEXEC);
  QString slave_;
  std::thread reader_;
};

// The processors the bench may use.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// Binds a thread (0: the calling one) to the processors `cpus`.
void Bind(pid_t tid, const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  sched_setaffinity(tid, sizeof set, &set);
}

// Binds every thread of this process to `cpus`, but those whose name begins
// with `except`.
void BindThreads(const std::vector<int>& cpus, const QByteArray& except = QByteArray()) {
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
    if (!except.isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(except)) continue;
    Bind(tid.toInt(), cpus);
  }
}

// The processors of the TCP pairs: the simulator's and the two sides';
// -1 where the scheduler chooses.
struct Placement {
  int sim = -1;
  int sides = -1;
};

Placement ChosenPlacement() {
  const QByteArray mode = qgetenv("KVX_BENCH_TCP_CPUS");
  const std::vector<int> cpus = AllowedCpus();
  Placement p;
  if (mode == "free" || cpus.empty()) return p;
  p.sim = cpus.back();
  p.sides = mode == "shared" || cpus.size() < 2 ? p.sim : cpus[cpus.size() - 2];
  return p;
}

class Simulator {
 public:
  explicit Simulator(int baud, SimOutput output = SimOutput::Quiet, int cpu = -1) {
    // Bound before it starts, so that all its threads are.
    if (cpu >= 0) process_.setChildProcessModifier([cpu] { Bind(0, {cpu}); });
    QFile f(dir_.filePath("memory.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(Description());
    f.close();
    QStringList args{"--tcp", "0", "--desc", f.fileName()};
    if (output == SimOutput::Quiet) args << "--quiet";
    if (baud) args << "--baud" << QString::number(baud);
    if (output == SimOutput::Terminal) {
      terminal_ = std::make_unique<Terminal>();
      process_.setStandardOutputFile(terminal_->Path());
    }
    process_.start(QStringLiteral(KVX_PROGRAM_DIR "/rxsim"), args);
    process_.waitForStarted();
    QByteArray out;
    if (terminal_) {
      terminal_->ReadUntil("Ctrl+C", out, 10000);
      // The terminal stands for the simulator's window: beside it.
      if (cpu >= 0) terminal_->Bind(cpu);
    } else {
      while (!out.contains("Ctrl+C") && process_.waitForReadyRead(10000))
        out += process_.readAllStandardOutput();
    }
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
  std::unique_ptr<Terminal> terminal_;
  QProcess process_;
  QString pty_;
  QString port_;
};

// The program's side: the settings, the language, the simulator, the link
// and a receiver logged in over it.
class ProgramDownload {
 public:
  ProgramDownload(bool tcp, int baud, SimOutput output = SimOutput::Quiet, int simCpu = -1)
      : sim_(baud, output, simCpu) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    kvx::SetSocketLibraryPaths(QStringLiteral(KVX_PROGRAM_DIR "/libkvsock.so"),
                               QStringLiteral(KVX_PROGRAM_DIR "/libkvsock2.so"));
    LoadLanguage(QStringLiteral(KVX_PROGRAM_DIR), QStringLiteral("US"), table_);
    if (!tcp) {
      kvx::IniFile ini(kvx::SettingsFilePath());
      ini.WriteString(QStringLiteral("SerialPorts"), kvx::PortName(kPort), sim_.Pty());
    }
    link_.SetPortOpener([this](int port, int rate) -> std::unique_ptr<TSerialPort> {
      return std::make_unique<CountingPort>(std::make_unique<TSerial>(port, rate), Read, Written);
    });
    link_.ConnectionType = tcp ? 1 : 0;
    link_.ComNumber = kPort;
    link_.ComSpeed = baud ? baud : 19200;
    link_.IPAddress = QStringLiteral("127.0.0.1");
    link_.IPPort = sim_.TcpPort();
    if (!rx_.Init()) return;
    rx_.CommitLogin();
    rx_.Kom->CommForm = &form_;
    loggedIn_ = true;
  }
  ~ProgramDownload() { link_.Zavri(); }

  bool LoggedIn() const { return loggedIn_; }
  void SetDumpRead(bool dump) { link_.DumpRead = dump; }
  const Simulator& Sim() const { return sim_; }
  const TDevice& Device() const { return rx_.Device; }

  struct Run {
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    double guiCpu = 0;
    double transferCpu = 0;
    double sleeps = 0;
    double transferSleeps = 0;
  };
  // One download; the process's CPU time, the GUI thread's (the progress
  // window and the hand-overs to it), the transfer thread's and the
  // threads' sleeps meanwhile.
  Run Download() {
    Read = Written = 0;
    Run run;
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds() - ThreadsCpuSeconds(kTerminalThread);
    const double gui0 = CpuSeconds(RUSAGE_THREAD);
    const double sleeps0 = Sleeps() - ThreadsSleeps(kTerminalThread);
    const double transfer0 = ThreadsCpuSeconds("TKom");
    const double transferSleeps0 = ThreadsSleeps("TKom");
    wall.start();
    run.ok = rx_.Kom->RunTransfer(TKom::kDownload);
    run.seconds = wall.nsecsElapsed() / 1e9;
    run.cpu = CpuSeconds() - ThreadsCpuSeconds(kTerminalThread) - cpu0;
    run.guiCpu = CpuSeconds(RUSAGE_THREAD) - gui0;
    run.transferCpu = ThreadsCpuSeconds("TKom") - transfer0;
    run.transferSleeps = ThreadsSleeps("TKom") - transferSleeps0;
    run.sleeps = Sleeps() - ThreadsSleeps(kTerminalThread) - sleeps0;
    const int size = rx_.Device.MemoryEnd - rx_.Device.MemoryStart + 1;
    run.ok = run.ok && rx_.Image.size() == 2 * size;
    return run;
  }

  // The bytes that crossed a serial line in the last download, as the
  // program read and wrote them.
  double Read = 0;
  double Written = 0;

 private:
  QTemporaryDir config_;
  PopisType table_;
  Simulator sim_;
  TKomunikace link_{table_};
  TRx rx_{link_, table_, QStringLiteral(KVX_PROGRAM_DIR)};
  TCommForm form_;
  bool loggedIn_ = false;
};

void Download(benchmark::State& state, int baud, bool dump) {
  ProgramDownload program(false, baud);
  if (!program.LoggedIn()) {
    state.SkipWithError("login failed");
    return;
  }
  program.SetDumpRead(dump);
  ProgramDownload::Run run;
  bool ok = true;
  for (auto _ : state) {
    run = program.Download();
    ok = ok && run.ok;
    state.SetIterationTime(run.seconds);
  }
  if (!ok) state.SkipWithError("download failed");
  state.counters["cpu_s"] = run.cpu;
  state.counters["cpu_percent"] = run.seconds > 0 ? 100 * run.cpu / run.seconds : 0;
  state.counters["gui_cpu_s"] = run.guiCpu;
  state.counters["sleeps"] = run.sleeps;
  // The line runs both ways at once, and the receiver's echoes run beside
  // what the program writes: the least time is that of the receiver's bytes.
  const double read = program.Read;
  const double least = read * 10 / baud;
  state.counters["bytes_from_rx"] = read;
  state.counters["bytes_to_rx"] = program.Written;
  state.counters["line_least_s"] = least;
  state.counters["ratio_to_least"] = least > 0 ? run.seconds / least : 0;
  state.counters["cpu_percent_of_line"] = least > 0 ? 100 * run.cpu / least : 0;
  const TDevice device = program.Device();
  const QString pty = program.Sim().Pty();
  // The yardstick on the same simulator, right after the program.
  const MinimalLoopRun loop = RunMinimalSerialLoop(pty, baud, device.MemoryStart, device.MemoryEnd, dump);
  if (!loop.ok || loop.bytesFromRx < read) {
    state.SkipWithError("the minimal loop failed");
    return;
  }
  const double loopLeast = loop.bytesFromRx * 10 / baud;
  state.counters["loop_cpu_percent_of_line"] = 100 * loop.cpu / loopLeast;
  state.counters["loop_reads"] = loop.reads;
  state.counters["cpu_ratio_to_loop"] = loop.cpu > 0 ? run.cpu / loop.cpu : 0;
  state.counters["wall_ratio_to_loop"] = run.seconds / loop.seconds;
}

// The 1-minute load average of the machine.
double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Minimum, median and maximum as three counters named `name`_min, ...
void Spread(benchmark::State& state, const std::string& name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  state.counters[name + "_min"] = values.front();
  state.counters[name + "_median"] = median;
  state.counters[name + "_max"] = values.back();
}

void DownloadTcp(benchmark::State& state, SimOutput output) {
  const Placement place = ChosenPlacement();
  const std::vector<int> allowed = AllowedCpus();
  ProgramDownload program(true, 0, output, place.sim);
  // The program's threads, and this one, which runs the plain client; the
  // terminal's reader was bound with the simulator.
  if (place.sides >= 0) BindThreads({place.sides}, kTerminalThread);
  struct Unbind {
    const std::vector<int>& cpus;
    ~Unbind() { BindThreads(cpus); }
  } unbind{allowed};
  state.counters["sim_cpu"] = place.sim;
  state.counters["sides_cpu"] = place.sides;
  if (!program.LoggedIn()) {
    state.SkipWithError("login failed");
    return;
  }
  const int port = program.Sim().TcpPort().toInt();
  const int first = program.Device().MemoryStart;
  const int last = program.Device().MemoryEnd;
  std::vector<double> wall, cpu, guiCpu, transferCpu, sleeps, transferSleeps, clientWall, clientCpu,
      clientReads, clientSleeps, wallRatio, cpuRatio;
  bool ok = true;
  bool clientOk = true;
  const double loadBefore = LoadAverage();
  int pair = 0;
  for (auto _ : state) {
    ProgramDownload::Run run;
    MinimalTcpRun client;
    // Program first in even pairs, client first in odd ones.
    if (pair++ % 2 == 0) {
      run = program.Download();
      client = RunMinimalTcpClient(port, first, last);
    } else {
      client = RunMinimalTcpClient(port, first, last);
      run = program.Download();
    }
    ok = ok && run.ok;
    clientOk = clientOk && client.ok;
    state.SetIterationTime(run.seconds);
    wall.push_back(run.seconds);
    cpu.push_back(run.cpu);
    guiCpu.push_back(run.guiCpu);
    transferCpu.push_back(run.transferCpu);
    sleeps.push_back(run.sleeps);
    transferSleeps.push_back(run.transferSleeps);
    clientWall.push_back(client.seconds);
    clientCpu.push_back(client.cpu);
    clientReads.push_back(client.reads);
    clientSleeps.push_back(client.sleeps);
    wallRatio.push_back(client.seconds > 0 ? run.seconds / client.seconds : 0);
    cpuRatio.push_back(client.cpu > 0 ? run.cpu / client.cpu : 0);
  }
  if (!ok) state.SkipWithError("download failed");
  if (!clientOk) state.SkipWithError("the plain client failed");
  Spread(state, "wall_s", wall);
  Spread(state, "cpu_s", cpu);
  Spread(state, "gui_cpu_s", guiCpu);
  Spread(state, "transfer_cpu_s", transferCpu);
  Spread(state, "sleeps", sleeps);
  Spread(state, "transfer_sleeps", transferSleeps);
  Spread(state, "client_wall_s", clientWall);
  Spread(state, "client_cpu_s", clientCpu);
  Spread(state, "client_reads", clientReads);
  Spread(state, "client_sleeps", clientSleeps);
  Spread(state, "wall_ratio", wallRatio);
  Spread(state, "cpu_ratio", cpuRatio);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}

void BM_DownloadTcp(benchmark::State& state) { DownloadTcp(state, SimOutput::Quiet); }
void BM_DownloadTcpLogging(benchmark::State& state) { DownloadTcp(state, SimOutput::Terminal); }

int TcpRuns() {
  const int runs = qEnvironmentVariableIntValue("KVX_BENCH_TCP_RUNS");
  return runs > 0 ? runs : 9;
}

void BM_DownloadPty19200(benchmark::State& state) { Download(state, 19200, false); }
void BM_DownloadPty19200Dump(benchmark::State& state) { Download(state, 19200, true); }
void BM_DownloadPty115200(benchmark::State& state) { Download(state, 115200, false); }
void BM_DownloadPty115200Dump(benchmark::State& state) { Download(state, 115200, true); }

BENCHMARK(BM_DownloadTcp)->Iterations(TcpRuns())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadTcpLogging)->Iterations(TcpRuns())->UseManualTime()->Unit(benchmark::kMillisecond);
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
