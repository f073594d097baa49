#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <vector>

class PopisType;

// The plain text files of the battery list and the history: one line per
// entry, every field followed by "#", times as "dd.MM.yyyy hh:mm:ss".
namespace kvx {

// The local date and clock time now, in the form the list times are kept.
QDateTime ListClockNow();
// The date alone when the time of day is 00:00:00; empty for no time.
QString ListTimeText(const QDateTime& time);
// The same forms (one-digit parts too) back, as a date and a clock time
// without a time zone (Qt::UTC, never converted); an invalid time for any
// other text.
QDateTime ParseListTime(QStringView text);
// A text as a field: "#", CR and LF would split or shift the line when it is
// read back, so they are written as blanks.
QString ListField(const QString& text);
// The fields of a line: the texts before each "#".
QStringList SplitListLine(const QString& line);
// The user fields that end a line.
QString ListUserFields(const std::array<QString, 4>& user);

// One non-empty line of a list file: its fields, padded with blanks to the
// format's count. Whole when it had exactly that many fields and nothing
// after the last "#".
struct TListLine {
  QStringList Fields;
  bool Whole = false;
};

struct TListFileContent {
  std::vector<TListLine> Lines;
  // The file's length in bytes; -1 when it cannot be read.
  qint64 Size = -1;
  // Empty, or its last line ended: a line added at the end stays a line.
  bool Ended = false;
};

TListFileContent ReadListFile(const QString& path, qsizetype fields);
// A number field as the lists read it, and a time field (empty: no time).
bool ListNumberReadable(const QString& field);
bool ListTimeReadable(const QString& field);

// Writes a list file: whole and atomically, or one line added at its end.
// The first failure of a run is shown (the file name appended to language
// text 80), later ones only return false. A file found with lines that
// could not be read is kept as it was beside it before it is first written
// again, and the user is told once.
class ListFileWriter {
 public:
  ListFileWriter(const PopisType& texts, QString path) : texts_(texts), path_(std::move(path)) {}
  // What a load read: the file then holds exactly the list's entries.
  void Loaded(const TListFileContent& content, bool damaged);
  bool Write(const QStringList& lines);
  // The same with the lines in the code page, each ended by CR LF.
  bool WriteBytes(const QByteArray& bytes);
  // Adds `line` (in the code page, ended) at the end when the file still
  // holds what was last read or written here; otherwise, or when it is
  // still to be kept, writes `all`.
  bool Append(const QByteArray& line, const std::function<QByteArray()>& all);
  // A line of text as it stands in the file.
  static QByteArray FileLine(const QString& line);
  const QString& Path() const { return path_; }

 private:
  bool KeepDamaged();
  bool Failed();

  const PopisType& texts_;
  QString path_;
  bool reported_ = false;
  bool damaged_ = false;
  // The file's length after the last read or write here; -1 when unknown.
  qint64 size_ = -1;
};

}  // namespace kvx
