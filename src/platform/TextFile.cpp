#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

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

TextFileWriter::TextFileWriter(const QString& path) : file_(std::make_unique<QSaveFile>(path)) {}

TextFileWriter::~TextFileWriter() = default;

namespace {

// A read-only file is never replaced, also not for a user whom the system
// would let replace it.
bool ReadOnlyTarget(const QString& path) {
  const QFileInfo target(path);
  constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return target.exists() && !(target.permissions() & kWrite);
}

}  // namespace

bool TextFileWriter::Open() {
  if (ReadOnlyTarget(file_->fileName())) return false;
  return file_->open(QIODevice::WriteOnly);
}

void TextFileWriter::WriteLine(const QString& line) {
  QByteArray bytes = CodePage::FromUnicode(line);
  bytes.append("\r\n", 2);
  if (file_->write(bytes) != bytes.size()) file_->cancelWriting();
}

bool TextFileWriter::Commit() { return file_->commit(); }

QString TextFileWriter::ErrorString() const { return file_->errorString(); }

bool WriteTextFile(const QString& path, const QStringList& lines) {
  TextFileWriter w(path);
  if (!w.Open()) return false;
  for (const QString& line : lines) w.WriteLine(line);
  return w.Commit();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes, bool& opened, QString& error) {
  QSaveFile file(path);
  opened = !ReadOnlyTarget(path) && file.open(QIODevice::WriteOnly);
  if (!opened) {
    error = file.error() == QFileDevice::NoError ? QStringLiteral("Permission denied") : file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace kvx
