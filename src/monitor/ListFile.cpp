#include "monitor/ListFile.h"

#include <QFile>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/FileWriter.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"

namespace kvx {

QDateTime ListClockNow() {
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

QString ListTimeText(const QDateTime& time) {
  if (!time.isValid()) return {};
  const QDate d = time.date();
  const QTime t = time.time();
  const bool midnight = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
  if (d.year() < 1000 || d.year() > 9999)
    return time.toString(midnight ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  // By hand: a list of many entries writes and shows as many times, and
  // the formatter of QDateTime is slow.
  char16_t text[19];
  const auto two = [&text](int at, int value) {
    text[at] = static_cast<char16_t>(u'0' + value / 10);
    text[at + 1] = static_cast<char16_t>(u'0' + value % 10);
  };
  two(0, d.day());
  text[2] = u'.';
  two(3, d.month());
  text[5] = u'.';
  two(6, d.year() / 100);
  two(8, d.year() % 100);
  if (midnight) return QString(reinterpret_cast<const QChar*>(text), 10);
  text[10] = u' ';
  two(11, t.hour());
  text[13] = u':';
  two(14, t.minute());
  text[16] = u':';
  two(17, t.second());
  return QString(reinterpret_cast<const QChar*>(text), 19);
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
  const auto splits = [](QChar c) { return c == u'#' || c == u'\r' || c == u'\n'; };
  // Most texts have none: they are shared, not copied.
  if (std::none_of(text.begin(), text.end(), splits)) return text;
  QString out = text;
  for (QChar& c : out)
    if (splits(c)) c = u' ';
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

TListFileContent ReadListFile(const QString& path, qsizetype fields) {
  TListFileContent content;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return content;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return content;
  for (const QString& line : LineReader::SplitLines(CodePage::ToUnicode(bytes))) {
    if (line.isEmpty()) continue;
    TListLine entry{SplitListLine(line), false};
    entry.WellFormed = entry.Fields.size() == fields && line.endsWith(u'#');
    while (entry.Fields.size() < fields) entry.Fields << QString();
    content.Lines.push_back(std::move(entry));
  }
  return content;
}

bool ListNumberReadable(const QString& field) { return ParseInt(field).has_value(); }

bool ListTimeReadable(const QString& field) {
  return field.trimmed().isEmpty() || ParseListTime(field).isValid();
}

QByteArray ListFileWriter::FileLine(const QString& line) { return CodePage::FromUnicode(line) + "\r\n"; }

bool ListFileWriter::Write(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += FileLine(line);
  return WriteBytes(bytes);
}

bool ListFileWriter::WriteBytes(const QByteArray& bytes) {
  if (damaged_ && !KeepDamaged()) return Failed();
  bool opened = false;
  QString error;
  // The program's own name: a link found there is replaced, never written through.
  if (!WriteFileBytes(path_, bytes, opened, error, WriteMode::ReplaceName)) return Failed();
  return true;
}

// The file as it was, under the first free name of path.bad, path.bad2, ...
bool ListFileWriter::KeepDamaged() {
  QFile file(path_);
  if (!file.exists()) {
    damaged_ = false;
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  // A name that exists, a link included, is passed over, never written.
  QString kept = path_ + QStringLiteral(".bad");
  for (int n = 2;; ++n) {
    FileWriter writer(kept, WriteMode::CreateNew);
    if (writer.Open()) {
      writer.Write(bytes);
      if (writer.Commit()) break;
    }
    if (!writer.NameTaken()) return false;
    kept = path_ + QStringLiteral(".bad%1").arg(n);
  }
  damaged_ = false;
  ShowMessage(QStringLiteral("Varnel"),
              texts_[txt::kListFileKept] + QStringLiteral(" - ") + path_ + QStringLiteral(" - ") + kept,
              MsgIcon::Warning);
  return true;
}

bool ListFileWriter::Failed() {
  if (!reported_) {
    reported_ = true;
    ShowError(texts_[txt::kCannotOpen] + QStringLiteral(" - ") + path_);
  }
  return false;
}

}  // namespace kvx
