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
// The fields of every non-empty line of a list file, padded with blanks to
// `fields`; none when the file cannot be read.
std::vector<QStringList> ReadListFile(const QString& path, qsizetype fields);

// Writes a list file atomically; the first failure of a run is shown (the
// file name appended to language text 80), later ones only return false.
class ListFileWriter {
 public:
  ListFileWriter(const PopisType& texts, QString path) : texts_(texts), path_(std::move(path)) {}
  bool Write(const QStringList& lines);
  const QString& Path() const { return path_; }

 private:
  const PopisType& texts_;
  QString path_;
  bool reported_ = false;
};

}  // namespace kvx
