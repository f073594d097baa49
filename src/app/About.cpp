#include "app/About.h"

QString GetFileVersionText() {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(KVX_VERSION_MAJOR)
      .arg(KVX_VERSION_MINOR)
      .arg(KVX_VERSION_PATCH)
      .arg(KVX_VERSION_TWEAK);
}

std::vector<TRxArray> RxListOfLines(const QStringList& lines) {
  std::vector<TRxArray> list;
  qsizetype next = 0;
  auto read = [&] { return next < lines.size() ? lines[next++] : QString(); };
  while (next < lines.size()) {
    TRxArray entry;
    entry.Model = read();
    entry.Name = read();
    entry.ListIndex = static_cast<int>(list.size());
    list.push_back(entry);
    while (next < lines.size() && lines[next++] != QLatin1String("#E")) {
    }
  }
  return list;
}
