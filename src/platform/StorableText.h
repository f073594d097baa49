#pragma once

#include <QString>
#include <QStringView>

class PopisType;

// Whether a text that a file keeps reads back as written. Dialogs check what
// the user typed or chose with these before they take it, and refuse it
// with txt::kEditCharNotStorable otherwise.
namespace kvx {

// Every character has its code-page byte and no line break splits the line:
// a value of the settings file, a type line of a data file.
bool LineStorable(QStringView text);
// LineStorable, and no "#": a field of the "#"-separated lines of the data
// and monitoring files.
bool FieldStorable(QStringView text);

// A file chosen under a name the program keeps (the settings name the last
// data and monitoring files and the files opened at start): true when the
// settings can keep the name as LineStorable does; otherwise the name is
// refused with txt::kEditCharNotStorable and false.
bool AcceptFileName(const PopisType& texts, const QString& path);

}  // namespace kvx
