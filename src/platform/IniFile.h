#pragma once

#include <QString>
#include <QStringList>

namespace kvx {

// The settings file of the program, addressed by its bare name.
inline constexpr const char* kSettingsFileName = "VarnelProj.ini";

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config.
QString ConfigDir();
// A bare file name lives in the configuration folder; a path stays as given.
QString ResolveIniPath(const QString& name);
QString SettingsFilePath();

// An initialization file as Windows reads and writes it: "[Section]" lines
// and "Key=Value" lines, sections and keys matched without regard to case,
// the first match winning. Values are read as written (blanks around them
// dropped, one pair of enclosing quotes removed; a value written with blanks
// or quotes around it gets a pair of quotes of its own, so that it reads back
// whole), a missing key or a non-numeric number reads as the caller's default. A write changes the
// key's line in place and keeps every other line, comments included.
//
// A write of a text the file cannot hold is refused: a name or value with a
// character outside the code page (the file would keep "?" in its place, and
// a path would come back as another path) or with a line break. WriteString
// then returns false and changes nothing, so the caller keeps its old value.
//
// The file is read once when the object is made; writes are kept and saved
// (in the code page, CR LF, replacing the file atomically, creating it and
// its folder) by UpdateFile or when the object is destroyed. Make one object
// per operation, as the file may change between operations.
class IniFile {
 public:
  explicit IniFile(const QString& name);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const QString& FileName() const { return path_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // The same kept within [min, max]: a number outside reads as the nearer end.
  int ReadInteger(const QString& section, const QString& key, int def, int min, int max) const;
  // Any non-zero number is true.
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  bool WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  // Written as "1" or "0".
  void WriteBool(const QString& section, const QString& key, bool value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // Key names of a section in file order; every section name in file order.
  QStringList ReadSection(const QString& section) const;
  QStringList ReadSections() const;

  void DeleteKey(const QString& section, const QString& key);
  void EraseSection(const QString& section);

  // Saves pending writes. False when the file could not be written; the old
  // file is then untouched and the writes stay pending.
  bool UpdateFile();

 private:
  struct Span {
    qsizetype header = -1;  // line of "[Section]"
    qsizetype end = 0;      // one past the section's last line
  };

  qsizetype FindSection(const QString& section) const;
  Span SectionSpan(qsizetype header) const;
  qsizetype FindKey(const Span& span, const QString& key) const;
  static bool SectionName(const QString& line, QString* name);
  static bool KeyOf(const QString& line, QString* key, QString* value);

  QString path_;
  QStringList lines_;
  bool dirty_ = false;
};

}  // namespace kvx
