// Decoding and encoding a 64 KiB receiver memory (4096 records of 16 bytes),
// for a plain model and for one that carries User1 in its data field.
#include <benchmark/benchmark.h>

#include <QString>
#include <random>

#include "receiver/MemoryCodec.h"

namespace {

constexpr int kRecordBytes = 16;
// 64 KiB of 16-byte records: 4096 positions.
constexpr int kPositions = 64 * 1024 / kRecordBytes;

// Each item is the letter and a three-digit count: Items('O', 2) gives "O001O002".
QString Items(char letter, int count) {
  QString s;
  for (int p = 1; p <= count; ++p) s += QLatin1Char(letter) + QString::number(p).rightJustified(3, u'0');
  return s;
}

TDevice Device(bool user1) {
  TDevice d;
  d.Model = user1 ? "MK1TRA-S" : "PLAIN";
  d.Positions = kPositions;
  d.EmptyPattern = QString(2 * kRecordBytes, u'0');
  d.ErasedPattern = QString(2 * kRecordBytes, u'F');
  // 2+5+1+2+4+18 = 32 items, the same template for decoding and encoding.
  d.DecodeTemplate =
      Items('O', 2) + Items('S', 5) + Items('B', 1) + Items('K', 2) + Items('T', 4) + Items('E', 18);
  d.EncodeTemplate = d.DecodeTemplate;
  return d;
}

QString Image() {
  // A fixed seed makes every run decode the same 4096*32 = 131072 hex characters.
  std::mt19937 random(7);
  QString image;
  image.reserve(kPositions * 2 * kRecordBytes);
  for (int i = 0; i < kPositions * 2 * kRecordBytes; ++i)
    image += QLatin1Char("0123456789ABCDE"[random() % 15]);  // never an erased record
  return image;
}

void BM_Decode(benchmark::State& state) {
  TDevice device = Device(state.range(0) != 0);
  const QString image = Image();
  TRecords records;
  for (auto _ : state) {
    DecodeMemory(device, image, records);
    benchmark::DoNotOptimize(records.data());
  }
  // Counts 16 bytes per record, 65536 per iteration, not the image's 131072 characters.
  state.SetBytesProcessed(state.iterations() * kPositions * kRecordBytes);
}

void BM_Encode(benchmark::State& state) {
  TDevice device = Device(state.range(0) != 0);
  TRecords records;
  // Decoded once outside the loop, so that only EncodeMemory is timed.
  DecodeMemory(device, Image(), records);
  QString encoded;
  for (auto _ : state) {
    device.UsedCount = kPositions;
    if (!EncodeMemory(device, records, encoded)) state.SkipWithError("coding error");
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(state.iterations() * kPositions * kRecordBytes);
}

}  // namespace

// Arg 0 gives the plain model, and any nonzero arg gives the "MK1TRA-S" model.
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
