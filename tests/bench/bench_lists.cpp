// Sorting a history of 10,000 receptions by a user column and by time, as a
// click on the History page's header does (target: under 50 ms).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <random>

#include "monitor/History.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"

namespace {

constexpr int kEntries = 10000;

void BM_SortHistory(benchmark::State& state) {
  QTemporaryDir dir;
  PopisType texts;
  std::mt19937 random(11);
  QStringList lines;
  QDateTime time(QDate(2024, 1, 1), QTime(8, 0));
  for (int i = 0; i < kEntries; ++i) {
    time = time.addSecs(-static_cast<int>(random() % 90));
    lines << QStringLiteral("x0%1#1#%2#0#%3#Name %4#M\u00EDsto###")
                 .arg(10000 + random() % 600)
                 .arg(kvx::ListTimeText(time))
                 .arg(random() % 1000)
                 .arg(random() % 5000);
  }
  kvx::WriteTextFile(dir.filePath(THistory::kFileName), lines);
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

}  // namespace

// Column 2 is the time, 5 User1.
BENCHMARK(BM_SortHistory)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
