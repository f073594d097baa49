// The History page's list of 10,000 receptions: sorting it by a user column
// and by time, as a click on the header does (target: under 50 ms), and
// refreshing its user information from the records, as opening a data file
// does (target: against 9,999 records at most 3 times the time against one
// record; BM_RefreshRatio prints the ratio of the two in one run).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <ctime>
#include <random>

#include "monitor/History.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"

namespace {

constexpr int kEntries = 10000;

// A History.dat of kEntries receptions, each of one of `serials` serials.
void WriteHistory(const QString& dir, int serials) {
  std::mt19937 random(11);
  QStringList lines;
  QDateTime time(QDate(2024, 1, 1), QTime(8, 0));
  for (int i = 0; i < kEntries; ++i) {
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

// Argument 0: the number of records; argument 1: whether the file is written.
void BM_RefreshUserInfo(benchmark::State& state) {
  QTemporaryDir dir;
  PopisType texts;
  const int count = static_cast<int>(state.range(0));
  WriteHistory(dir.path(), std::max(count, 1));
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

}  // namespace

// Column 2 is the time, 5 User1.
BENCHMARK(BM_SortHistory)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUserInfo)
    ->ArgsProduct({{1, 1000, 9999}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshRatio)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
