#pragma once

#include <QString>
#include <QStringList>

#include "platform/FileWriter.h"

namespace kvx {

// Reads a whole text file in the code page and hands it out line by line.
// CR LF, LF and CR all end a line; past the end every read gives an empty
// line, so readers written against fixed layouts fail on content, not on
// running off the file.
class LineReader {
 public:
  // False when the file cannot be opened or read.
  bool Open(const QString& path);
  void SetText(const QString& text);

  QString ReadLine();
  bool Eof() const { return next_ >= lines_.size(); }
  qsizetype LineNumber() const { return next_; }
  const QStringList& Lines() const { return lines_; }

  static QStringList SplitLines(const QString& text);

 private:
  QStringList lines_;
  qsizetype next_ = 0;
};

// Writes lines in the code page with CR LF ends through a FileWriter: a
// failed or interrupted save leaves the previous file as it was.
class TextFileWriter {
 public:
  explicit TextFileWriter(const QString& path, WriteMode mode = WriteMode::Replace) : file_(path, mode) {}

  // False when the target cannot be written, a read-only one included.
  bool Open() { return file_.Open(); }
  void WriteLine(const QString& line);
  // False when anything failed since Open; the target is then untouched.
  bool Commit() { return file_.Commit(); }

 private:
  FileWriter file_;
};

bool WriteTextFile(const QString& path, const QStringList& lines);

}  // namespace kvx
