#include "receiver/RxFunkce.h"

#include <QDir>
#include <algorithm>
#include <optional>

#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"

namespace {

// The most positions a blank memory may get: a data file numbers no more.
constexpr int kMaxRecordCount = 9999;

bool IsEndLine(const QString& line) { return line.startsWith(QStringLiteral("#E")); }

std::optional<int> Digit(QChar c) {
  if (c < u'0' || c > u'9') return std::nullopt;
  return c.unicode() - u'0';
}

int TimeDigit(QChar c) { return kvx::IsUpperHexDigit(c.unicode()) ? kvx::HexDigitValue(c) : 0; }

}  // namespace

void TRxFnc::Clear() {
  SingleRelay = 0;
  Functions.clear();
  TimeFunction = 0;
  DecoderCodes.clear();
  DecoderNames.clear();
  CheckCount = 0;
  Checks.clear();
  SetCount = 0;
  Sets.clear();
  RecordCount = 0;
  hasTable_ = false;
}

QString TRxFnc::Text(int n) const { return LanguageTable ? (*LanguageTable)[n] : QString(); }

bool TRxFnc::Load(const QString& model, TReport report) {
  Model = model;
  kvx::LineReader reader;
  if (!reader.Open(QDir(AppDir).filePath(FileName))) return Unreadable(kvx::txt::kCannotOpen, report);
  return LoadLines(reader.Lines(), model, report);
}

bool TRxFnc::Unreadable(int text, TReport report) {
  Clear();
  unreadable_ = text;
  if (report == TReport::Always || !unreadableTold_) ShowNoTable();
  unreadableTold_ = true;
  return false;
}

void TRxFnc::Readable() {
  unreadable_ = 0;
  unreadableTold_ = false;
}

void TRxFnc::ShowNoTable() const {
  if (unreadable_ == 0) {
    kvx::ShowError(Text(kvx::txt::kWrongFormat), FileName);
    return;
  }
  kvx::ShowError(
      Text(unreadable_) + QStringLiteral(" - ") + FileName + u'\n' + Text(kvx::txt::kFunctionTableRestore),
      QDir::toNativeSeparators(AppDir));
}

bool TRxFnc::LoadLines(const QStringList& lines, const QString& model, TReport report) {
  Model = model;
  qsizetype next = 0;
  // Whether some block of the file reads whole: a file without one (empty,
  // noise, another encoding) is damaged, where a model without a block is not.
  bool readable = false;
  while (next < lines.size()) {
    if (lines[next++] != model) {
      if (!readable) {
        TRxFnc scratch;
        qsizetype at = next;
        readable = ParseBlock(lines, &at, &scratch);
      }
      while (next < lines.size())
        if (IsEndLine(lines[next++])) break;
      continue;
    }
    // Read into a scratch table and take it only when the block is whole.
    TRxFnc block;
    if (!ParseBlock(lines, &next, &block)) return Unreadable(kvx::txt::kWrongFormat, report);
    SingleRelay = block.SingleRelay;
    Functions = block.Functions;
    TimeFunction = block.TimeFunction;
    DecoderCodes = block.DecoderCodes;
    DecoderNames = block.DecoderNames;
    CheckCount = block.CheckCount;
    Checks = block.Checks;
    SetCount = block.SetCount;
    Sets = block.Sets;
    RecordCount = block.RecordCount;
    hasTable_ = true;
    Readable();
    return true;
  }
  if (!readable) return Unreadable(kvx::txt::kWrongFormat, report);
  // No block for this model: an empty table, never the previous model's.
  Clear();
  Readable();
  return true;
}

bool TRxFnc::ParseBlock(const QStringList& lines, qsizetype* next, TRxFnc* table) {
  // A block cut short by its end line or by the end of the file is malformed.
  auto read = [&](QString& line) {
    if (*next >= lines.size()) return false;
    line = lines[(*next)++];
    return !IsEndLine(line);
  };
  QString line;

  if (!read(line)) return false;
  const auto count = kvx::ParseInt(line);
  if (!count || *count < 1 || *count > kMaxRecordCount) return false;
  table->RecordCount = *count;

  if (!read(line) || !line.startsWith(QStringLiteral("SingleRelay="))) return false;
  const auto relays = Digit(kvx::CharAt(line, 13));
  if (!relays) return false;
  table->SingleRelay = *relays;

  if (!read(line) || !line.startsWith(QStringLiteral("Functions="))) return false;
  table->Functions = ParseList(QStringView(line).mid(10));

  if (!read(line) || !line.startsWith(QStringLiteral("Time="))) return false;
  const auto time = kvx::ParseInt(kvx::Copy(line, 6, 2));
  if (!time) return false;
  table->TimeFunction = *time;

  if (!read(line) || !line.startsWith(QStringLiteral("Decoder="))) return false;
  ParsePairs(QStringView(line).mid(8), &table->DecoderCodes, &table->DecoderNames);

  auto readRules = [&](const QString& keyWord, int* count, std::vector<TKontrola>* rules) {
    if (!read(line) || !line.startsWith(keyWord)) return false;
    const auto n = Digit(kvx::CharAt(line, keyWord.size() + 1));
    if (!n) return false;
    *count = *n;
    rules->clear();
    for (int k = 0; k < *n; ++k) {
      if (!read(line)) return false;
      rules->push_back(ParseRule(line));
    }
    return true;
  };
  return readRules(QStringLiteral("Check="), &table->CheckCount, &table->Checks) &&
         readRules(QStringLiteral("Set="), &table->SetCount, &table->Sets);
}

QStringList TRxFnc::ParseList(QStringView text) {
  QStringList items(1);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // The first character always belongs to the list, even a "#".
    if (c == u'#' && i > 0) break;
    if (c == u',')
      items.append(QString());
    else
      items.last().append(c);
  }
  return items;
}

void TRxFnc::ParsePairs(QStringView text, QStringList* codes, QStringList* names) {
  *codes = QStringList(1);
  *names = QStringList(1);
  bool inName = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'#' && i > 0) break;
    if (c == u',') {
      codes->append(QString());
      names->append(QString());
      inName = false;
    } else if (c == u'=' && !inName) {
      inName = true;
    } else {
      (inName ? names->last() : codes->last()).append(c);
    }
  }
}

TKontrola TRxFnc::ParseRule(QStringView line) {
  TKontrola rule;
  qsizetype i = 0;
  bool inValue = false;
  // "=" ends the key pattern and "," the value pattern; every other character,
  // these two included where they end nothing, belongs to the current one.
  for (; i < line.size() && line[i] != u'@'; ++i) {
    const QChar c = line[i];
    if (!inValue && c == u'=')
      inValue = true;
    else if (inValue && c == u',')
      inValue = false;
    else
      (inValue ? rule.ValuePattern : rule.KeyPattern).append(c);
  }
  rule.Keys = QStringList(1);
  rule.Values = QStringList(1);
  bool inText = false;
  for (++i; i < line.size() && line[i] != u'#'; ++i) {
    const QChar c = line[i];
    if (c == u',') {
      rule.Keys.append(QString());
      rule.Values.append(QString());
      inText = false;
    } else if (c == u'=' && !inText) {
      inText = true;
    } else {
      (inText ? rule.Values.last() : rule.Keys.last()).append(c);
    }
  }
  return rule;
}

QString TRxFnc::RelaysToText(const QString& mask) const {
  if (mask == QStringLiteral("00")) return QStringLiteral("-");
  int value = 0;
  if (!HexToInt(mask, value)) return QStringLiteral("?");
  QStringList relays;
  const auto bits = static_cast<std::uint32_t>(value);
  for (int b = 0; b < 32; ++b)
    if ((bits >> b) & 1u) relays.append(QString::number(b + 1));
  return relays.join(QStringLiteral(", "));
}

QString TRxFnc::TimeToText(const QString& time) const {
  int v = 0;
  for (QChar c : QStringView(time).left(4)) v = v * 16 + TimeDigit(c);
  const int ms = v * 100;
  const int seconds = ms / 1000 % 60;
  return QString::number(ms / 60000) + u':' + QString::number(seconds).rightJustified(2, u'0') + u',' +
         QString::number(ms % 1000);
}

QString TRxFnc::GetTimeText(const QString& time) const {
  return SingleRelay <= 0 ? TimeToText(time) : QStringLiteral("?");
}

QString TRxFnc::GetRelayTimeText(int relay, const QString& time) const {
  if (SingleRelay <= 0 || relay < 1) return QStringLiteral("?");
  const QString digits = kvx::Copy(time, 4 * qsizetype(relay) - 3, 4);
  return digits.size() == 4 ? TimeToText(digits) : QStringLiteral("?");
}

QString TRxFnc::NameOfCode(const QString& code) const {
  const qsizetype n = std::min(DecoderCodes.size(), DecoderNames.size());
  for (qsizetype i = 0; i < n; ++i)
    if (DecoderCodes[i] == code && !DecoderNames[i].isEmpty()) return DecoderNames[i];
  return QStringLiteral("?");
}

QString TRxFnc::GetFunctionText(const QString& function) const {
  return SingleRelay <= 0 ? NameOfCode(function) : QStringLiteral("?");
}

QString TRxFnc::GetRelayFunctionText(int /*relay*/, const QString& function) const {
  return SingleRelay > 0 ? NameOfCode(function) : QStringLiteral("?");
}

bool TRxFnc::FunctionCode(const QString& name, QString& target) const {
  if (SingleRelay > 0) return false;
  const qsizetype i = DecoderNames.indexOf(name);
  if (i < 0 || i >= DecoderCodes.size()) return false;
  target = DecoderCodes[i];
  return true;
}

bool TRxFnc::RelayFunctionCode(int /*relay*/, const QString& name, QString& target) const {
  if (SingleRelay <= 0) return false;
  const qsizetype i = DecoderNames.indexOf(name);
  if (i < 0 || i >= DecoderCodes.size()) return false;
  target = DecoderCodes[i];
  return true;
}

void TRxFnc::TimeCode(int time, QString& target) const {
  if (SingleRelay <= 0) target = kvx::IntToHex(static_cast<std::uint32_t>(std::max(time, 0)), 4);
}

void TRxFnc::SetRelayTimeCode(int relay, int time, QString& field) const {
  if (SingleRelay <= 0 || relay < 1) return;
  // A relay time has four digits; a longer time would spill into the next relay.
  const QString hex = kvx::IntToHex(static_cast<std::uint32_t>(std::clamp(time, 0, 0xFFFF)), 4);
  const qsizetype start = 4 * qsizetype(relay) - 4;
  for (qsizetype i = 0; i < 4; ++i)
    if (start + i < field.size()) field[start + i] = hex[i];
}

bool TRxFnc::HexToInt(QStringView text, int& value) {
  const auto v = kvx::HexToInt(text);
  if (!v) return false;
  value = *v;
  return true;
}
