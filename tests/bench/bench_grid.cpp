// Filling the list grid with the largest File view (5,000 records, 60 texts
// each, 20 shown) and painting it with the record views' drawing, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "app/GridGeometry.h"
#include "app/forms/GridDrawing.h"
#include "platform/forms/Grid.h"

namespace {

TGridRows Rows(int count) {
  TGridRows rows;
  for (int c = 0; c < 60; ++c) rows.Header << QStringLiteral("Column %1").arg(c);
  rows.Cells.reserve(count);
  for (int r = 1; r <= count; ++r) {
    QStringList cells;
    for (int c = 0; c < 60; ++c) cells << QStringLiteral("%1/%2").arg(r).arg(c);
    cells[3] = r % 7 == 0 ? QStringLiteral("0") : QStringLiteral("12");
    rows.Kinds.push_back(kvx::RecordRowKind(cells, {3}));
    rows.Cells.push_back(std::move(cells));
    rows.Positions.push_back(r);
  }
  return rows;
}

void BM_FillGrid(benchmark::State& state) {
  const TGridRows rows = Rows(5000);
  TGrid grid;
  grid.resize(1000, 700);
  grid.SetDrawCell(kvx::ListGridDrawCell(grid, [] { return kvx::TGridSort{1, true}; }));
  grid.show();
  for (auto _ : state) {
    grid.SetRows(rows);
    grid.SetColCount(20);
    grid.SetRow(2500);
  }
}
BENCHMARK(BM_FillGrid)->Unit(benchmark::kMillisecond);

void BM_PaintGrid(benchmark::State& state) {
  TGrid grid;
  grid.resize(1000, 700);
  grid.SetDrawCell(kvx::ListGridDrawCell(grid, [] { return kvx::TGridSort{1, true}; }));
  grid.SetRows(Rows(5000));
  grid.SetColCount(20);
  grid.show();
  for (auto _ : state) benchmark::DoNotOptimize(grid.grab());
}
BENCHMARK(BM_PaintGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
