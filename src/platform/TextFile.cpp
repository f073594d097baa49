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
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.mid(start));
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
