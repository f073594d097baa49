// Any file text as LowBatt.dat and History.dat: loading never fails, what
// one load and save leaves reads and writes back unchanged, and a file that
// was not read whole is kept as it was before it is written.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/PopisType.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

void Write(const QString& path, const std::uint8_t* data, std::size_t size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::abort();
  f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

// Load and save twice: the second save must give the first one's bytes.
template <typename List>
void CheckSettles(List& list, const QByteArray& input) {
  list.Load();
  if (!list.Save()) std::abort();
  const QString kept = list.FileName() + QStringLiteral(".bad");
  if (QFile::exists(kept)) {
    if (ReadAll(kept) != input) std::abort();
    QFile::remove(kept);
  }
  const QByteArray once = ReadAll(list.FileName());
  list.Load();
  if (!list.Save()) std::abort();
  if (ReadAll(list.FileName()) != once) std::abort();
  // What it wrote it reads whole.
  if (QFile::exists(kept)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  static const PopisType texts;
  TBatt batt(texts, dir.path());
  THistory history(texts, dir.path());
  Write(batt.FileName(), data, size);
  Write(history.FileName(), data, size);
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckSettles(batt, input);
  CheckSettles(history, input);
  history.AddReception("A012345", "C", true, {}, 3);
  batt.Sort(2, false, {});
  history.Sort(5, true, {});
  return 0;
}
