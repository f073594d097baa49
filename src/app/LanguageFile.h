#pragma once

#include <QString>
#include <optional>

#include "platform/PopisType.h"

namespace kvx {
class LineReader;
}

// The language files: <code>.lng in the application folder, a size line and
// then one "NNN text" line per entry.

// The highest text number the program reads is 305; the table never holds
// fewer entries than this, whatever a file declares.
inline constexpr int kLanguageTableMinSize = 307;

inline constexpr char kDefaultLanguage[] = "US";

// Loads AppDir/<code>.lng into `table` and reports a failure in a message box
// itself. A file that cannot be opened, whose size line is bad or that has a
// bad entry line anywhere leaves the table as it was. An entry that another
// language's file lacks takes the text of the shipped English file (US.lng)
// beside it.
bool LoadLanguage(const QString& appDir, const QString& code, PopisType& table);

// The same from an open reader, positioned on the size line.
bool ReadLanguage(kvx::LineReader& reader, PopisType& table);

// The receiver function table file of a language: "RxFnc<code>.def" when it
// exists in AppDir, else "RxFncUS.def".
QString RxFncFileName(const QString& appDir, const QString& code);

// The start-up load: the configured code, then "US" unless that was the one
// that failed. Gives the code whose table was loaded, or nothing when the
// program cannot start.
std::optional<QString> LoadStartLanguage(const QString& appDir, const QString& code, PopisType& table);
