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
std::optional<int> LeadingNumber(const QString& line) {
  const QString digits = kvx::Copy(line, 1, 3);
  if (!digits.isEmpty() && digits.back().isSpace()) return std::nullopt;
  return kvx::ParseInt(digits);
}

bool Reject() {
  kvx::ShowError(kFormatError);
  return false;
}

}  // namespace

bool ReadLanguage(kvx::LineReader& reader, PopisType& table) {
  if (table.Size() < kLanguageTableMinSize) table.SetSize(kLanguageTableMinSize);
  const std::optional<int> size = LeadingNumber(reader.ReadLine());
  if (!size || *size < 0) return Reject();
  // Entries past the declared size are dropped, but the table keeps room for
  // every number the program reads.
  table.SetSize(*size);
  table.SetSize(std::max(*size, kLanguageTableMinSize));
  do {
    const QString line = reader.ReadLine();
    const std::optional<int> n = LeadingNumber(line);
    if (!n || *n < 0 || *n >= *size) return Reject();
    table.Set(*n, line.mid(4));
  } while (!reader.Eof());
  return true;
}

bool LoadLanguage(const QString& appDir, const QString& code, PopisType& table) {
  if (table.Size() < kLanguageTableMinSize) table.SetSize(kLanguageTableMinSize);
  kvx::LineReader reader;
  if (!reader.Open(FilePath(appDir, code + QStringLiteral(".lng")))) {
    kvx::ShowError(code + QStringLiteral(" languge file can not be open!"));
    return false;
  }
  return ReadLanguage(reader, table);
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
