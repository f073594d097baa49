// The History page's list of 10,000 receptions: sorting it by a user column
// and by time, as a click on the header does (target: under 50 ms), and
// refreshing its user information from the records, as opening a data file
// does (target: against 9,999 records at most 3 times the time against one
// record; BM_RefreshRatio prints the ratio of the two in one run; 50,000
// entries against 10,000 records in 2 to 7 ms). And the
// monitoring events' user information copied from the records
// (TMonitor::CommentRefresh), as opening a data file does: its cost per
// event and record at 200 events and 1,000 records is the yardstick of the
// cost at 2,000 events and 10,000 records (target: a ratio near 1, a cost
// linear in events plus records; events times records makes it near 10).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <ctime>
#include <random>

#include "monitor/History.h"
#include "monitor/Monitor.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"

namespace {

constexpr int kEntries = 10000;

// A History.dat of `entries` receptions, each of one of `serials` serials.
void WriteHistory(const QString& dir, int serials, int entries = kEntries) {
  std::mt19937 random(11);
  QStringList lines;
  QDateTime time(QDate(2024, 1, 1), QTime(8, 0));
  for (int i = 0; i < entries; ++i) {
    time = time.addSecs(-static_cast<int>(random() % 90));
    lines << QStringLiteral("x0%1#%2#%3#0#%4#Name %5#M\u00EDsto###")
                 .arg(10000 + random() % serials)
                 .arg(1 + random() % 4)
                 .arg(kvx::ListTimeText(time))
                 .arg(random() % 1000)
                 .arg(random() % 5000);
  }
  kvx::WriteTextFile(QDir(dir).filePath(THistory::kFileName), lines);
}

// Element 0 and `count` records with the serials 10000 on, every button.
TRecords Records(int count) {
  TRecords records(1);
  for (int i = 0; i < count; ++i) {
    TData r;
    r.Empty = false;
    r.Position = i + 1;
    r.Serial = QString::number(10000 + i);
    r.Buttons = QStringLiteral("F");
    r.UserID = i + 1;
    r.User = {QStringLiteral("User %1").arg(i), QStringLiteral("Hall"), {}, {}};
    records.push_back(r);
  }
  return records;
}

void BM_SortHistory(benchmark::State& state) {
  QTemporaryDir dir;
  PopisType texts;
  WriteHistory(dir.path(), 600);
  THistory history(texts, dir.path());
  history.Load();
  kvx::TUserColumns columns;
  columns.Visible = {true, true, true, true, true};
  const int column = static_cast<int>(state.range(0));
  bool up = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(history.Sort(column, up, columns, 17));
    up = !up;
  }
}

// The CPU time of this thread: a shared machine preempts the run, and the
// refresh runs on one thread.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One refresh of the history's user information from `records`; with
// `change`, one record's user number changes before each refresh, so that
// the entries of its serial change and the file is written.
double RefreshMs(THistory& history, TRecords& records, bool change) {
  if (change) records.back().UserID += 1;
  const double start = ThreadCpuMs();
  history.RefreshUserInfo(records);
  return ThreadCpuMs() - start;
}

// Argument 0: the number of records; argument 1: whether the file is
// written; argument 2: the entries.
void BM_RefreshUserInfo(benchmark::State& state) {
  QTemporaryDir dir;
  PopisType texts;
  const int count = static_cast<int>(state.range(0));
  WriteHistory(dir.path(), std::max(count, 1), static_cast<int>(state.range(2)));
  TRecords records = Records(count);
  THistory history(texts, dir.path());
  history.Load();
  history.RefreshUserInfo(records);
  for (auto _ : state) state.SetIterationTime(RefreshMs(history, records, state.range(1) != 0) / 1000);
}

// Both refreshes in turn in one run, against 9,999 and against one record.
void BM_RefreshRatio(benchmark::State& state) {
  QTemporaryDir many;
  QTemporaryDir one;
  PopisType texts;
  WriteHistory(many.path(), 9999);
  WriteHistory(one.path(), 1);
  TRecords manyRecords = Records(9999);
  TRecords oneRecord = Records(1);
  THistory manyHistory(texts, many.path());
  THistory oneHistory(texts, one.path());
  manyHistory.Load();
  oneHistory.Load();
  manyHistory.RefreshUserInfo(manyRecords);
  oneHistory.RefreshUserInfo(oneRecord);
  const bool change = state.range(0) != 0;
  double manyMs = 0;
  double oneMs = 0;
  for (auto _ : state) {
    manyMs += RefreshMs(manyHistory, manyRecords, change);
    oneMs += RefreshMs(oneHistory, oneRecord, change);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_9999_records"] = manyMs / n;
  state.counters["ms_1_record"] = oneMs / n;
  state.counters["ratio"] = oneMs > 0 ? manyMs / oneMs : 0;
}

// The monitor's ports, doing nothing; the page names the open records.
struct QuietPorts : TMonitorWindows, TAlarmSound, TClock, TMonitorPage, TMonitorDialogs {
  QSize WorkArea() const override { return {1024, 768}; }
  void OpenMessageWindow(int, const TMessageWindowLook&) override {}
  QSize MessageWindowExtent(int) const override { return {}; }
  void CloseMessageWindow(int) override {}
  void RaiseMessageWindow(int) override {}
  void StyleMessageWindow(int, const TMessageStyle&) override {}
  void BringApplicationToFront() override {}
  void ShowMessageGrid(const TGridRows&) override {}
  void SetSound(int, const QString&) override {}
  void Silence() override {}
  QDateTime Now() const override { return {}; }
  void RequestStatusRefresh() override {}
  void MonitorGridChanged() override {}
  void EventGridChanged(bool) override {}
  const TRecords* OpenRecords() const override { return &Records; }
  int RunMessageDialog(TMessageFields&) override { return 0; }
  int RunEventDialog(TEvent&) override { return 0; }
  std::optional<QString> ChooseSaveFile(const QString&) override { return std::nullopt; }

  TRecords Records;
};

// One comment refresh of `events` events (ten messages) against `records`
// records, in ms of this thread's CPU time.
double CommentRefreshMs(int events, int records) {
  PopisType texts;
  QuietPorts ports;
  ports.Records = Records(records);
  TMonitor monitor(texts, ports, ports, ports, ports, ports);
  monitor.Messages.resize(10);
  for (int i = 0; i < events; ++i) {
    TEvent e;
    e.Code = QStringLiteral("x0%1").arg(10000 + (i * 7) % records);
    e.Buttons = QString::number(1 + i % 8);
    TMonitorData& m = monitor.Messages[static_cast<std::size_t>(i % 10)];
    (i % 3 ? m.Activation : m.Deactivation).push_back(e);
  }
  const double start = ThreadCpuMs();
  monitor.CommentRefresh();
  return ThreadCpuMs() - start;
}

void BM_CommentRefreshRatio(benchmark::State& state) {
  double smallMs = 0;
  double largeMs = 0;
  for (auto _ : state) {
    smallMs += CommentRefreshMs(200, 1000);
    largeMs += CommentRefreshMs(2000, 10000);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_200_events_1000_records"] = smallMs / n;
  state.counters["ms_2000_events_10000_records"] = largeMs / n;
  // Per event and record: (2,000 + 10,000) / (200 + 1,000) = 10 times the items.
  state.counters["ratio"] = smallMs > 0 ? largeMs / smallMs / 10 : 0;
}

}  // namespace

// Column 2 is the time, 5 User1.
BENCHMARK(BM_SortHistory)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUserInfo)
    ->ArgsProduct({{1, 1000, 9999}, {0, 1}, {kEntries}})
    ->Args({10000, 0, 50000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshRatio)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentRefreshRatio)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
