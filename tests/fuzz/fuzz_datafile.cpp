// Data files of any content: opening never crashes and changes nothing when
// it fails; what was opened saves with every record in use unchanged but for
// a name that its comment changes, and the saved file (with the file's own
// comments merged in) opens again and saves the same way, names kept in the
// image included.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/LanguageFile.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/Workspace.h"

namespace {

QString Items(char letter, int first, int count) {
  QString s;
  for (int p = first; p < first + count; ++p)
    s += QLatin1Char(letter) + QString::number(p).rightJustified(3, u'0');
  return s;
}

QStringList Entry(const QString& model, const QString& tmpl) {
  return {model, model, "1", QString(tmpl.size() / 4, u'0'), tmpl, tmpl, "0", "#E"};
}

struct World {
  QTemporaryDir dir;
  PopisType language;
  World() {
    language.Resize(kLanguageTableMinSize);
    QStringList rx;
    rx << Entry("T8", Items('K', 1, 2) + Items('S', 1, 5) + Items('B', 1, 1))
       << Entry("MK1TRA-S", Items('O', 1, 2) + Items('S', 1, 5) + Items('B', 1, 1) + Items('E', 1, 8))
       << Entry("MK8TRA-S", Items('S', 1, 5) + Items('E', 1, 9)) << Entry("T4", Items('S', 1, 4));
    kvx::WriteTextFile(dir.filePath("Rx.def"), rx);
    kvx::SetMessageHandler([](const kvx::MessageRequest&) { return static_cast<int>(kvx::IdOk); });
  }
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  const QString input = w.dir.filePath("in.kvt");
  {
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  TWorkspace ws;
  ws.LanguageTable = w.language;
  ws.AppDir = w.dir.path();
  TRecords& records = ws.Records;
  records.resize(2);
  TDevice device;
  device.Model = "none";
  QString image = "none", encoded;
  kvx::DataContext ctx = ws.Context(device, image, encoded);

  if (!Otevri(ctx, input)) {
    if (device.Model != u"none" || image != u"none" || records.size() != 2) std::abort();
    ImportComments(ctx, input);
    return 0;
  }
  if (records.size() != static_cast<std::size_t>(device.Positions) + 1) std::abort();
  // The records in use, as a save must keep them: in order, holes closed;
  // those whose comment names them anew are left out (null).
  QStringList inUse;
  const int nameStart = User1Start(device.Model);
  for (int i = 1; i <= device.UsedCount; ++i) {
    const TData& r = records[static_cast<std::size_t>(i)];
    if (!r.Empty) inUse << (User1ChangesData(r.Data, r.User[0], nameStart) ? QString() : r.Raw);
  }

  const QString first = w.dir.filePath("first.kvt"), second = w.dir.filePath("second.kvt");
  if (!SaveDataFile(ctx, first)) std::abort();
  for (qsizetype k = 0; k < inUse.size(); ++k)
    if (!inUse[k].isNull() && records[static_cast<std::size_t>(k + 1)].Raw != inUse[k]) std::abort();
  ImportComments(ctx, input);
  if (!SaveDataFile(ctx, first)) std::abort();
  const int positions = device.Positions;
  if (!Otevri(ctx, first) || device.Positions != positions) std::abort();
  if (!SaveDataFile(ctx, second)) std::abort();
  if (ReadAll(first) != ReadAll(second)) std::abort();
  return 0;
}
