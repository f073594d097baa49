#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <vector>

class PopisType;

// The plain text files of the battery list and the history: one line per
// entry, every field followed by "#", times as "dd.MM.yyyy hh:mm:ss".
namespace kvx {

// The local date and clock time now, in the form the list times are kept.
QDateTime ListClockNow();
// The date alone when the time of day is 00:00:00; empty for no time.
QString ListTimeText(const QDateTime& time);
// A list time of the widest kind: the typical time that sizes a column.
QString ListTimeSample();
// The longer of two texts: the typical value of a column that shows either.
QString LongerText(const QString& a, const QString& b);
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
// format's count. WellFormed when it had exactly that many fields and nothing
// after the last "#".
struct TListLine {
  QStringList Fields;
  bool WellFormed = false;
};

struct TListFileContent {
  std::vector<TListLine> Lines;
};

TListFileContent ReadListFile(const QString& path, qsizetype fields);
// A number field as the lists read it, and a time field (empty: no time).
bool ListNumberReadable(const QString& field);
bool ListTimeReadable(const QString& field);

// Writes a list file, whole and atomically; a symbolic link at its name is
// replaced, never written through. The first failure of a run is shown (the
// file name appended to language text 80), later ones only return false. A
// file found with lines that could not be read is kept as it was beside it,
// under a name made new, before it is first written again, and the user is
// told once.
class ListFileWriter {
 public:
  ListFileWriter(const PopisType& texts, QString path) : texts_(texts), path_(std::move(path)) {}
  // What a load found: `damaged` when the file had lines it could not read.
  void Loaded(bool damaged) { damaged_ = damaged; }
  bool Write(const QStringList& lines);
  // The same with the lines in the code page, each ended by CR LF.
  bool WriteBytes(const QByteArray& bytes);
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
};

}  // namespace kvx
