#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/StorableText.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"

namespace kvx {

namespace {

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool Quoted(QStringView v) {
  return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
}

// What reads back as `value`: the reader drops blanks around a value and one
// pair of quotes, so a value that has either gets a pair of its own.
QString StoredValue(const QString& value) {
  if (QStringView(value).trimmed().size() == value.size() && !Quoted(value)) return value;
  return u'"' + value + u'"';
}

}  // namespace

QString ConfigDir() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  return QDir::homePath() + QStringLiteral("/.config");
}

QString ResolveIniPath(const QString& name) {
  if (name.contains(u'/')) return name;
  return ConfigDir() + u'/' + name;
}

QString SettingsFilePath() { return ResolveIniPath(QString::fromLatin1(kSettingsFileName)); }

IniFile::IniFile(const QString& name) : path_(ResolveIniPath(name)) {
  LineReader reader;
  if (reader.Open(path_)) lines_ = reader.Lines();
}

IniFile::~IniFile() { UpdateFile(); }

bool IniFile::SectionName(const QString& line, QString* name) {
  const QStringView t = QStringView(line).trimmed();
  if (!t.startsWith(u'[')) return false;
  qsizetype close = t.indexOf(u']');
  if (close < 0) close = t.size();
  *name = t.mid(1, close - 1).trimmed().toString();
  return true;
}

bool IniFile::KeyOf(const QString& line, QString* key, QString* value) {
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return false;
  const QStringView k = QStringView(line).left(eq).trimmed();
  if (k.isEmpty() || k.startsWith(u';') || k.startsWith(u'[')) return false;
  *key = k.toString();
  if (value) {
    QStringView v = QStringView(line).mid(eq + 1).trimmed();
    if (Quoted(v)) v = v.mid(1, v.size() - 2);
    *value = v.toString();
  }
  return true;
}

qsizetype IniFile::FindSection(const QString& section) const {
  QString name;
  for (qsizetype i = 0; i < lines_.size(); ++i)
    if (SectionName(lines_[i], &name) && SameName(name, section)) return i;
  return -1;
}

IniFile::Span IniFile::SectionSpan(qsizetype header) const {
  Span span{header, header + 1};
  QString name;
  while (span.end < lines_.size() && !SectionName(lines_[span.end], &name)) ++span.end;
  return span;
}

qsizetype IniFile::FindKey(const Span& span, const QString& key) const {
  QString k;
  for (qsizetype i = span.header + 1; i < span.end; ++i)
    if (KeyOf(lines_[i], &k, nullptr) && SameName(k, key)) return i;
  return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const qsizetype header = FindSection(section);
  if (header < 0) return def;
  const qsizetype at = FindKey(SectionSpan(header), key);
  if (at < 0) return def;
  QString k, value;
  KeyOf(lines_[at], &k, &value);
  return value;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  if (!ValueExists(section, key)) return def;
  return StrToIntDef(ReadString(section, key, QString()), def);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def, int min, int max) const {
  return std::clamp(ReadInteger(section, key, def), min, max);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (!LineStorable(section) || !LineStorable(key) || !LineStorable(value)) return false;
  const QString text = StoredValue(value);
  const qsizetype header = FindSection(section);
  if (header < 0) {
    if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty()) lines_.append(QString());
    lines_.append(u'[' + section + u']');
    lines_.append(key + u'=' + text);
    dirty_ = true;
    return true;
  }
  const Span span = SectionSpan(header);
  const qsizetype at = FindKey(span, key);
  if (at >= 0) {
    // The key keeps the spelling it has in the file.
    QString written;
    KeyOf(lines_[at], &written, nullptr);
    const QString line = written + u'=' + text;
    if (lines_[at] != line) {
      lines_[at] = line;
      dirty_ = true;
    }
    return true;
  }
  qsizetype last = span.end - 1;
  while (last > header && lines_[last].trimmed().isEmpty()) --last;
  lines_.insert(last + 1, key + u'=' + text);
  dirty_ = true;
  return true;
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const { return FindSection(section) >= 0; }

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  const qsizetype header = FindSection(section);
  return header >= 0 && FindKey(SectionSpan(header), key) >= 0;
}

QStringList IniFile::ReadSection(const QString& section) const {
  QStringList keys;
  const qsizetype header = FindSection(section);
  if (header < 0) return keys;
  const Span span = SectionSpan(header);
  QString k;
  for (qsizetype i = header + 1; i < span.end; ++i)
    if (KeyOf(lines_[i], &k, nullptr)) keys.append(k);
  return keys;
}

QStringList IniFile::ReadSections() const {
  QStringList names;
  QString name;
  for (const QString& line : lines_)
    if (SectionName(line, &name)) names.append(name);
  return names;
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
  const qsizetype header = FindSection(section);
  if (header < 0) return;
  const qsizetype at = FindKey(SectionSpan(header), key);
  if (at < 0) return;
  lines_.removeAt(at);
  dirty_ = true;
}

void IniFile::EraseSection(const QString& section) {
  const qsizetype header = FindSection(section);
  if (header < 0) return;
  const Span span = SectionSpan(header);
  lines_.remove(header, span.end - header);
  dirty_ = true;
}

bool IniFile::UpdateFile() {
  if (!dirty_) return true;
  const QString dir = QFileInfo(path_).absolutePath();
  if (!QDir().mkpath(dir)) return false;
  if (!WriteTextFile(path_, lines_)) return false;
  dirty_ = false;
  return true;
}

}  // namespace kvx
