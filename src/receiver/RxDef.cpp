#include "receiver/RxDef.h"

#include <QDir>
#include <algorithm>
#include <limits>

#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"

namespace {

const QString kEndLine = QStringLiteral("#E");

class Cursor {
 public:
  explicit Cursor(const QStringList& lines) : lines_(lines) {}
  bool AtEnd() const { return next_ >= lines_.size(); }
  QString Next() { return next_ < lines_.size() ? lines_[next_++] : QString(); }
  void SkipEntry() {
    while (!AtEnd())
      if (Next() == kEndLine) return;
  }

 private:
  const QStringList& lines_;
  qsizetype next_ = 0;
};

// Lines 2 to 6 (7 with the erase block) of the entry whose key was just
// read. The end line inside them means the entry is cut short.
bool ReadEntryBody(Cursor& in, TDevice& d, bool withEraseBlock) {
  auto next = [&in](QString& line) {
    line = in.Next();
    return line != kEndLine;
  };
  QString line;
  if (!next(line) || line.isEmpty()) return false;
  d.Description = line;

  if (!next(line)) return false;
  const auto outputs = kvx::ParseInt(line);
  if (!outputs || *outputs < 0 || *outputs > kMaxOutputs) return false;
  d.Outputs = *outputs;

  if (!next(line) || !IsValidEmptyPattern(line)) return false;
  d.EmptyPattern = line;
  d.ErasedPattern = QString(line.size(), u'F');

  if (!next(line) || !IsValidTemplate(line, d.EmptyPattern.size(), false)) return false;
  d.DecodeTemplate = line;
  if (!next(line) || !IsValidTemplate(line, d.EmptyPattern.size(), true)) return false;
  d.EncodeTemplate = line;

  if (withEraseBlock) {
    if (!next(line)) return false;
    const auto erase = kvx::ParseInt(line);
    // The upload erases in steps of this many bytes; a step below one would
    // never cover the memory.
    if (!erase || *erase <= 0) return false;
    d.EraseBlock = *erase;
  }
  return true;
}

int PositionsOf(const TDevice& d) {
  const qint64 recordBytes = d.EmptyPattern.size() / 2;
  if (recordBytes <= 0) return 0;
  const qint64 n = (qint64(d.MemoryEnd) - d.MemoryStart + 1) / recordBytes;
  return static_cast<int>(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max()));
}

void ShowFileError(const PopisType& table, int text) { kvx::ShowError(table[text], kRxDefFileName); }

bool ReadFile(const QString& appDir, TDevice& device, const PopisType& table, bool withEraseBlock) {
  kvx::LineReader reader;
  if (!reader.Open(QDir(appDir).filePath(kRxDefFileName))) {
    ShowFileError(table, kvx::txt::kCannotOpen);
    return false;
  }
  return ReadModelEntry(reader.Lines(), device, table, withEraseBlock);
}

}  // namespace

bool IsValidEmptyPattern(QStringView pattern) {
  return !pattern.isEmpty() && pattern.size() % 2 == 0 && kvx::IsUpperHexText(pattern);
}

bool IsValidTemplate(QStringView tmpl, qsizetype recordDigits, bool encode) {
  if (recordDigits <= 0 || tmpl.size() != 4 * recordDigits) return false;
  for (qsizetype i = 0; i < tmpl.size(); i += 4) {
    if (encode && !QStringView(u"SBOKTE").contains(tmpl[i])) return false;
    int position = 0;
    for (qsizetype k = i + 1; k < i + 4; ++k) {
      const QChar c = tmpl[k];
      if (c < u'0' || c > u'9') return false;
      position = position * 10 + (c.unicode() - u'0');
    }
    if (position < 1 || position > kMaxTemplatePosition) return false;
  }
  return true;
}

bool ReadModelEntry(const QStringList& lines, TDevice& device, const PopisType& languageTable,
                    bool withEraseBlock) {
  Cursor in(lines);
  bool found = false;
  TDevice read = device;
  while (!in.AtEnd()) {
    if (in.Next() == device.Model) {
      // Into a copy: a malformed entry leaves the caller's device as it was.
      TDevice entry = read;
      if (!ReadEntryBody(in, entry, withEraseBlock)) {
        ShowFileError(languageTable, kvx::txt::kWrongFormat);
        return false;
      }
      read = entry;
      found = true;
      // The login's reading goes on to the end: the last entry of a model wins.
      if (!withEraseBlock) break;
    }
    in.SkipEntry();
  }
  if (!found) return false;
  if (withEraseBlock) read.Positions = PositionsOf(read);
  device = read;
  return true;
}

bool ReadDeviceDef(const QString& appDir, TDevice& device, const PopisType& languageTable) {
  return ReadFile(appDir, device, languageTable, false);
}

bool ReadRxDef(const QString& appDir, TDevice& device, const PopisType& languageTable) {
  return ReadFile(appDir, device, languageTable, true);
}

std::vector<TRxArray> DeviceListOfLines(const QStringList& lines) {
  std::vector<TRxArray> models;
  Cursor in(lines);
  while (!in.AtEnd()) {
    TRxArray entry;
    entry.Model = in.Next();
    entry.Name = in.Next();
    entry.ListIndex = int(models.size());
    models.push_back(entry);
    in.SkipEntry();
  }
  return models;
}

bool ReadDeviceList(const QString& path, std::vector<TRxArray>& models, const PopisType& languageTable) {
  models.clear();
  kvx::LineReader reader;
  if (!reader.Open(path)) {
    kvx::ShowError(languageTable[kvx::txt::kCannotOpen] + QStringLiteral(" - ") + path);
    return false;
  }
  models = DeviceListOfLines(reader.Lines());
  return true;
}

std::optional<kvx::TRefusal> ChooseModel(const std::vector<TRxArray>& models, int selected,
                                         const QString& text, QString& chosen) {
  if (selected < 0) {
    for (const TRxArray& m : models)
      if (m.Name == text) {
        selected = m.ListIndex;
        break;
      }
  }
  for (const TRxArray& m : models)
    if (selected >= 0 && m.ListIndex == selected) {
      chosen = m.Model;
      return std::nullopt;
    }
  return kvx::TRefusal{QStringLiteral("ComboRxTyp"), kvx::txt::kNewNoModel};
}
