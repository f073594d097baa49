#include "platform/TextFile.h"

#include <QFile>

#include "platform/CodePage.h"

namespace kvx {

bool LineReader::Open(const QString& path) {
  lines_.clear();
  next_ = 0;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  lines_ = SplitLines(CodePage::ToUnicode(bytes));
  return true;
}

void LineReader::SetText(const QString& text) {
  lines_ = SplitLines(text);
  next_ = 0;
}

QString LineReader::ReadLine() { return next_ < lines_.size() ? lines_[next_++] : QString(); }

QStringList LineReader::SplitLines(const QString& text) {
  QStringList lines;
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  const char16_t* start = begin;
  for (const char16_t* c = begin; c != end; ++c) {
    if (*c != u'\r' && *c != u'\n') continue;
    lines.append(QString(reinterpret_cast<const QChar*>(start), c - start));
    if (*c == u'\r' && c + 1 != end && c[1] == u'\n') ++c;
    start = c + 1;
  }
  if (start != end) lines.append(QString(reinterpret_cast<const QChar*>(start), end - start));
  return lines;
}

void TextFileWriter::WriteLine(const QString& line) {
  QByteArray bytes = CodePage::FromUnicode(line);
  bytes.append("\r\n", 2);
  file_.Write(bytes);
}

bool WriteTextFile(const QString& path, const QStringList& lines) {
  TextFileWriter w(path);
  if (!w.Open()) return false;
  for (const QString& line : lines) w.WriteLine(line);
  return w.Commit();
}

}  // namespace kvx
