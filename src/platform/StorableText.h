#pragma once

#include <QStringView>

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

}  // namespace kvx
