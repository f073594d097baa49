#include "monitor/ListFile.h"

#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"

namespace kvx {

QDateTime ListClockNow() {
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

QString ListTimeText(const QDateTime& time) {
  if (!time.isValid()) return {};
  const QTime t = time.time();
  if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return time.toString(QStringLiteral("dd.MM.yyyy"));
  return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString ListTimeSample() { return ListTimeText(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58))); }

QString LongerText(const QString& a, const QString& b) { return b.size() > a.size() ? b : a; }

QDateTime ParseListTime(QStringView text) {
  const QString s = text.trimmed().toString();
  const qsizetype blank = s.indexOf(u' ');
  const QDate date = QDate::fromString(blank < 0 ? s : s.left(blank), QStringLiteral("d.M.yyyy"));
  if (!date.isValid()) return {};
  QTime time(0, 0);
  if (blank >= 0) {
    const QString clock = s.mid(blank + 1).trimmed();
    time = QTime::fromString(clock, QStringLiteral("H:m:s"));
    if (!time.isValid()) time = QTime::fromString(clock, QStringLiteral("H:m"));
    if (!time.isValid()) return {};
  }
  // The clock as it was written, with no time zone to convert it: as local
  // time, a time in the hour that the change to summer time skips would not
  // exist, and one in the hour repeated in autumn could come back as the other.
  return QDateTime(date, time, Qt::UTC);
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
