#include "app/LanguageFile.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"

namespace {

const QString kFormatError = QStringLiteral("Wrong language file format!");

QString FilePath(const QString& appDir, const QString& name) { return appDir + QLatin1Char('/') + name; }

// Characters 1 to 3 as a number. Blanks may lead but not follow the digits:
// "80 Text" is no entry 80 whose text would read "ext".
std::optional<int> LeadingNumber(QStringView line) {
  const QStringView digits = line.left(3);
  if (!digits.isEmpty() && digits.back().isSpace()) return std::nullopt;
  return kvx::ParseInt(digits);
}

bool Reject() {
  kvx::ShowError(kFormatError);
  return false;
}

std::optional<int> ReadSize(kvx::LineReader& reader) {
  const std::optional<int> size = LeadingNumber(reader.ReadLine());
  if (!size || *size < 0) return std::nullopt;
  return size;
}

// The entry lines after the size line into `table`; false at the first bad
// one.
bool ReadEntries(kvx::LineReader& reader, int size, PopisType& table) {
  if (table.Size() < size) table.SetSize(size);
  do {
    const QString line = reader.ReadLine();
    const std::optional<int> n = LeadingNumber(line);
    if (!n || *n < 0 || *n >= size) return false;
    table.Set(*n, line.mid(4));
  } while (!reader.Eof());
  return true;
}

// The table resized to a file's declared size: entries past it are dropped,
// but the table keeps room for every number the program reads.
void Resize(PopisType& table, int size) {
  table.SetSize(size);
  table.SetSize(std::max(size, kLanguageTableMinSize));
}

// The shipped English texts, under which another language's file is read so
// that whatever it lacks reads in English, not empty nor in the language
// used before. Nothing when the English file is missing or broken.
std::optional<PopisType> EnglishTexts(const QString& appDir) {
  kvx::LineReader reader;
  if (!reader.Open(FilePath(appDir, QLatin1String(kDefaultLanguage) + QStringLiteral(".lng")))) return {};
  const std::optional<int> size = ReadSize(reader);
  if (!size) return {};
  PopisType english;
  Resize(english, *size);
  if (!ReadEntries(reader, *size, english)) return {};
  return english;
}

}  // namespace

bool ReadLanguage(kvx::LineReader& reader, PopisType& table) {
  if (table.Size() < kLanguageTableMinSize) table.SetSize(kLanguageTableMinSize);
  const std::optional<int> size = ReadSize(reader);
  if (!size) return Reject();
  PopisType loaded = table;
  Resize(loaded, *size);
  if (!ReadEntries(reader, *size, loaded)) return Reject();
  table = std::move(loaded);
  return true;
}

bool LoadLanguage(const QString& appDir, const QString& code, PopisType& table) {
  if (table.Size() < kLanguageTableMinSize) table.SetSize(kLanguageTableMinSize);
  kvx::LineReader reader;
  if (!reader.Open(FilePath(appDir, code + QStringLiteral(".lng")))) {
    kvx::ShowError(code + QStringLiteral(" languge file can not be open!"));
    return false;
  }
  const std::optional<int> size = ReadSize(reader);
  if (!size) return Reject();
  std::optional<PopisType> loaded;
  if (code != QLatin1String(kDefaultLanguage)) loaded = EnglishTexts(appDir);
  if (!loaded) {
    loaded = table;
    Resize(*loaded, *size);
  }
  // Half a file would mix its language with the one shown: all or nothing.
  if (!ReadEntries(reader, *size, *loaded)) return Reject();
  table = std::move(*loaded);
  return true;
}

QString RxFncFileName(const QString& appDir, const QString& code) {
  const QString name = QStringLiteral("RxFnc") + code + QStringLiteral(".def");
  if (QFileInfo::exists(FilePath(appDir, name))) return name;
  return QStringLiteral("RxFnc") + QLatin1String(kDefaultLanguage) + QStringLiteral(".def");
}

std::optional<QString> LoadStartLanguage(const QString& appDir, const QString& code, PopisType& table) {
  if (LoadLanguage(appDir, code, table)) return code;
  const QString fallback = QLatin1String(kDefaultLanguage);
  if (code == fallback || !LoadLanguage(appDir, fallback, table)) return std::nullopt;
  return fallback;
}
