// Comments merged by serial and button into 9,999 positions, as Import
// comments and a download over an open data file do: a file mostly empty
// (5 % of its positions used) against one mostly used (95 %). Empty
// positions take no part, so the mostly empty file must merge at most 3
// times as slowly as the mostly used one (BM_MergeRatio prints the ratio of
// the two in one run).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <ctime>
#include <random>

#include "app/LanguageFile.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/Workspace.h"

namespace {

constexpr int kPositions = 9999;

QString Items(char letter, int count) {
  QString s;
  for (int p = 1; p <= count; ++p) s += QLatin1Char(letter) + QString::number(p).rightJustified(3, u'0');
  return s;
}

// The CPU time of this thread: a shared machine preempts the run, and the
// merge runs on one thread.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A program folder whose one model has the layout of MK4STD: 14 digits, the
// empty record all zeros, so that every empty position has the same serial
// and button.
class MergeWorld {
 public:
  MergeWorld() {
    language_.Resize(kLanguageTableMinSize);
    ws_.LanguageTable = language_;
    ws_.AppDir = dir_.path();
    const QString tmpl = Items('O', 2) + Items('S', 5) + Items('B', 1) + Items('K', 2) + Items('T', 4);
    kvx::WriteTextFile(dir_.filePath("Rx.def"),
                       {"MK4STD", "MK4STD 4 channels", "4", QString(14, u'0'), tmpl, tmpl, "256", "#E"});
    kvx::SetMessageHandler([](const kvx::MessageRequest&) { return static_cast<int>(kvx::IdOk); });
  }

  // A data file of kPositions of which `percent` are used, each with
  // comments, and the records opened from it.
  QString WriteFile(int percent) {
    std::mt19937 random(static_cast<unsigned>(percent));
    const int used = kPositions * percent / 100;
    QString image;
    for (int i = 1; i <= kPositions; ++i) {
      if (i > used) {
        image += QString(14, u'0');
        continue;
      }
      for (int d = 0; d < 14; ++d)
        image += QLatin1Char("0123456789ABCDEF"[d == 2 ? 1 + random() % 15 : random() % 16]);
    }
    device_.Model = "MK4STD";
    device_.Positions = kPositions;
    QString path = dir_.filePath(QStringLiteral("%1.kvt").arg(percent));
    kvx::WriteTextFile(path, {"MK4STD", QString::number(kPositions), image});
    if (!Otevri(ctx_, path)) return {};
    for (int i = 1; i <= used; ++i) {
      TData& r = ws_.Records[static_cast<std::size_t>(i)];
      r.UserID = i;
      r.User = {QStringLiteral("Gate %1").arg(i), QStringLiteral("Hall"), {}, QStringLiteral("Note")};
      r.TxType = QStringLiteral("Remote 4");
    }
    if (!SaveDataFile(ctx_, path) || !Otevri(ctx_, path)) return {};
    return path;
  }

  // One Import comments of `path` into the records opened from it.
  double ImportMs(const QString& path) {
    const double start = ThreadCpuMs();
    ImportComments(ctx_, path);
    return ThreadCpuMs() - start;
  }

  // One download's merge of the records as they are into themselves.
  double DownloadMergeMs() {
    const TDevice device = device_;
    TRecords before = ws_.Records;
    const double start = ThreadCpuMs();
    MergeComments(ctx_, device, std::move(before));
    return ThreadCpuMs() - start;
  }

 private:
  QTemporaryDir dir_;
  PopisType language_;
  TWorkspace ws_;
  TDevice device_;
  QString image_, encoded_;
  kvx::DataContext ctx_ = ws_.Context(device_, image_, encoded_);
};

// Argument 0: the share of used positions in percent; argument 1: Import
// comments (0) or the download's merge (1).
void BM_Merge(benchmark::State& state) {
  MergeWorld world;
  const QString path = world.WriteFile(static_cast<int>(state.range(0)));
  if (path.isEmpty()) state.SkipWithError("the data file did not open");
  const bool download = state.range(1) != 0;
  for (auto _ : state)
    state.SetIterationTime((download ? world.DownloadMergeMs() : world.ImportMs(path)) / 1000);
}

// Import comments of both files in turn in one run.
void BM_MergeRatio(benchmark::State& state) {
  MergeWorld mostlyEmpty;
  MergeWorld mostlyUsed;
  const QString empty = mostlyEmpty.WriteFile(5);
  const QString used = mostlyUsed.WriteFile(95);
  if (empty.isEmpty() || used.isEmpty()) state.SkipWithError("the data files did not open");
  double emptyMs = 0;
  double usedMs = 0;
  for (auto _ : state) {
    emptyMs += mostlyEmpty.ImportMs(empty);
    usedMs += mostlyUsed.ImportMs(used);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_5_percent_used"] = emptyMs / n;
  state.counters["ms_95_percent_used"] = usedMs / n;
  state.counters["ratio"] = usedMs > 0 ? emptyMs / usedMs : 0;
}

}  // namespace

BENCHMARK(BM_Merge)->ArgsProduct({{5, 95}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeRatio)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
