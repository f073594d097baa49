#pragma once

#include <QString>
#include <QStringView>

class PopisType;

// Whether a text that a file keeps reads back as written. Dialogs check what
// the user typed or chose with these before they take it, and refuse it
// otherwise: a field with txt::kEditCharNotStorable, a file name the
// settings keep with txt::kNameNotInCodePage.
namespace kvx {

// Every character has its code-page byte and no line break splits the line:
// a value of the settings file, a type line of a data file.
bool LineStorable(QStringView text);
// LineStorable, and no "#": a field of the "#"-separated lines of the data
// and monitoring files.
bool FieldStorable(QStringView text);

// A file chosen only to be named in the settings (the files opened at
// start): true when the settings can keep the name (LineStorable); otherwise
// the name is refused with txt::kNameNotInCodePage and false. A file that is
// opened or saved takes any name the file system takes: the settings leave
// a key that could not hold its name as it was.
bool AcceptFileName(const PopisType& texts, const QString& path);

}  // namespace kvx
