// Sorting and filling the File view with 5,000 records (the largest memory), by kinds that sort by number
// and by text; and, for comparison, the same order found by repeated passes over the records that work
// out every key afresh for each comparison, one pass per distinct key.
#include <benchmark/benchmark.h>

#include <QString>
#include <random>

#include "app/FileView.h"
#include "app/LanguageFile.h"
#include "receiver/RxFunkce.h"

namespace {

constexpr int kPositions = 5000;
// Grid columns of the Single layout's default map.
enum Column { kUserNumberColumn = 0, kUser1Column = 1, kPositionColumn = 5, kSerialColumn = 6 };

struct World {
  TDevice Device;
  TRxFnc Functions;
  TRecords Records;
  TColumnMap Map;
  PopisType Language;
  TUserColumnNames Names{"ID", "User1", "User2", "User3", "User4"};

  World() {
    Device.Model = "MK1";
    Device.Positions = kPositions;
    Device.Outputs = 1;
    Functions.Functions = {"Off", "On", "Timer"};
    Functions.TimeFunction = 2;
    Functions.DecoderCodes = {"00", "01", "02"};
    Functions.DecoderNames = Functions.Functions;
    std::vector<int> list;
    ParseColumnList(u"12,7,8,9,10,11,0,1,2,3,4,5,6,15,", list);
    Map = TColumnMap::FromList(list, {true, true, true, true, true}, 0);
    Language.Resize(kLanguageTableMinSize);

    std::mt19937 random(11);
    const QString letters =
        QString::fromUtf8("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZáčďéěíňóřšťúůýž ");
    Records.resize(kPositions + 1);
    for (int p = 0; p <= kPositions; ++p) {
      TData& r = Records[p];
      r.Position = p;
      if (p == 0 || random() % 10 == 0) continue;  // a tenth of the memory is free
      r.Empty = false;
      r.Serial =
          random() % 50 == 0 ? QStringLiteral("ZZZZZ") : QString::number(random() % 0xFFFFF, 16).toUpper();
      r.Buttons = QString::number(random() % 16, 16).toUpper();
      r.Function = QStringLiteral("0%1").arg(random() % 3);
      r.Channels = QStringLiteral("03");
      r.Time = QString::number(random() % 0xFFFF, 16).toUpper().rightJustified(4, u'0');
      r.UserID = static_cast<int>(random() % 500);
      for (QString& text : r.User)
        for (int i = 0; i < 12; ++i) text += letters[static_cast<int>(random() % letters.size())];
    }
  }
};

World& TheWorld() {
  static World world;
  return world;
}

bool Before(const TFileSortKey& a, const TFileSortKey& b, bool number) {
  return number ? a.Number < b.Number : a.Text < b.Text;
}

bool Same(const TFileSortKey& a, const TFileSortKey& b, bool number) {
  return number ? a.Number == b.Number : a.Text == b.Text;
}

// The order of repeated passes: each pass lists the records whose key equals the last pass's candidate,
// in position order, while the others compete for the next candidate.
std::vector<int> MultiPassOrder(const World& w, int sortColumn, bool up) {
  const int kind = w.Map.Kind(sortColumn);
  const bool number = SortsByNumber(kind);
  const auto key = [&](int p) { return FileViewSortKey(w.Device, w.Functions, w.Records[p], kind); };
  const auto better = [&](const TFileSortKey& a, const TFileSortKey& b) {
    return up ? Before(a, b, number) : Before(b, a, number);
  };
  std::vector<bool> marked(kPositions + 1, false);
  int candidate = 0;
  for (int p = 1; p <= kPositions; ++p) {
    marked[p] = !w.Records[p].Empty;
    if (marked[p] && (candidate == 0 || better(key(p), key(candidate)))) candidate = p;
  }
  std::vector<int> order;
  bool wrote = true;
  for (int pass = 1; wrote && pass <= kPositions; ++pass) {
    wrote = false;
    const int listed = candidate;
    candidate = 0;
    for (int p = 1; listed != 0 && p <= kPositions; ++p) {
      if (!marked[p]) continue;
      if (Same(key(p), key(listed), number)) {
        order.push_back(p);
        marked[p] = false;
        wrote = true;
      } else if (candidate == 0 || better(key(p), key(candidate))) {
        candidate = p;
      }
    }
  }
  return order;
}

TGridRows Fill(const World& w, const std::vector<int>& order) {
  TGridRows rows;
  rows.Header = FileViewHeader(w.Map, w.Names, w.Language);
  for (int p : order) {
    QStringList cells;
    for (int g = 0; g < TColumnMap::kPositions; ++g)
      cells << FileViewCellText(w.Device, w.Functions, w.Records[p], w.Map.Kind(g));
    rows.Cells.push_back(std::move(cells));
    rows.Positions.push_back(p);
  }
  return rows;
}

void BM_SortAndFill(benchmark::State& state) {
  const World& w = TheWorld();
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TGridRows rows =
        FileViewRows(w.Device, w.Functions, w.Records, w.Map, column, false, w.Names, w.Language);
    benchmark::DoNotOptimize(rows.Cells.data());
  }
}

void BM_SortOnly(benchmark::State& state) {
  const World& w = TheWorld();
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<int> order = FileViewOrder(w.Device, w.Functions, w.Records, w.Map, column, false);
    benchmark::DoNotOptimize(order.data());
  }
}

void BM_MultiPassSortAndFill(benchmark::State& state) {
  const World& w = TheWorld();
  const int column = static_cast<int>(state.range(0));
  if (MultiPassOrder(w, column, false) !=
      FileViewOrder(w.Device, w.Functions, w.Records, w.Map, column, false)) {
    state.SkipWithError("the two orders differ");
    return;
  }
  for (auto _ : state) {
    TGridRows rows = Fill(w, MultiPassOrder(w, column, false));
    benchmark::DoNotOptimize(rows.Cells.data());
  }
}

void Columns(benchmark::internal::Benchmark* b) {
  b->ArgName("column");
  for (int c : {kPositionColumn, kSerialColumn, kUserNumberColumn, kUser1Column}) b->Arg(c);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_SortAndFill)->Apply(Columns);
BENCHMARK(BM_SortOnly)->Apply(Columns);
BENCHMARK(BM_MultiPassSortAndFill)->Apply(Columns)->Iterations(1);
BENCHMARK_MAIN();
