#include "monitor/ListFile.h"

#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"

namespace kvx {

QString ListTimeText(const QDateTime& time) {
  if (!time.isValid()) return {};
  const QTime t = time.time();
  if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return time.toString(QStringLiteral("dd.MM.yyyy"));
  return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QDateTime ParseListTime(QStringView text) {
  const QString s = text.trimmed().toString();
  const qsizetype blank = s.indexOf(u' ');
  const QDate date = QDate::fromString(blank < 0 ? s : s.left(blank), QStringLiteral("d.M.yyyy"));
  if (!date.isValid()) return {};
  if (blank < 0) return QDateTime(date, QTime(0, 0));
  const QString clock = s.mid(blank + 1).trimmed();
  QTime time = QTime::fromString(clock, QStringLiteral("H:m:s"));
  if (!time.isValid()) time = QTime::fromString(clock, QStringLiteral("H:m"));
  return time.isValid() ? QDateTime(date, time) : QDateTime();
}

QString ListField(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c == u'#' || c == u'\r' || c == u'\n') c = u' ';
  return out;
}

QStringList SplitListLine(const QString& line) {
  QStringList fields = line.split(u'#');
  fields.removeLast();
  return fields;
}

QString ListUserFields(const std::array<QString, 4>& user) {
  QString fields;
  for (const QString& u : user) fields += ListField(u) + u'#';
  return fields;
}

std::vector<QStringList> ReadListFile(const QString& path, qsizetype fields) {
  std::vector<QStringList> entries;
  LineReader reader;
  if (!reader.Open(path)) return entries;
  for (const QString& line : reader.Lines()) {
    if (line.isEmpty()) continue;
    QStringList f = SplitListLine(line);
    while (f.size() < fields) f << QString();
    entries.push_back(std::move(f));
  }
  return entries;
}

bool ListFileWriter::Write(const QStringList& lines) {
  if (WriteTextFile(path_, lines)) return true;
  if (!reported_) {
    reported_ = true;
    ShowError(texts_[txt::kCannotOpen] + QStringLiteral(" - ") + path_);
  }
  return false;
}

}  // namespace kvx
