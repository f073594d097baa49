#include "receiver/TxTypes.h"

#include <QDir>
#include <algorithm>
#include <optional>

#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"

namespace {

// Weights and digits are one hex digit of the record.
constexpr int kMaxDigit = 15;

// Leading blanks, then decimal digits only.
std::optional<int> Number(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  if (i == s.size() || s.size() - i > 9) return std::nullopt;
  int value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    value = value * 10 + (s[i].unicode() - u'0');
  }
  return value;
}

bool ReadButton(const QString& line, TTxButton& button) {
  if (line.isEmpty()) return false;
  const auto top = Number(kvx::Copy(line, 2, 2));
  const auto left = Number(kvx::Copy(line, 4, 2));
  const auto value = Number(QStringView(line).mid(std::min<qsizetype>(5, line.size())));
  if (!top || !left || !value || *value > kMaxDigit) return false;
  button = TTxButton{line[0] == u'V', *top, *left, *value};
  return true;
}

bool ReadInput(const QString& line, TInput& input) {
  const auto value = Number(kvx::Copy(line, 1, 2));
  if (!value || *value > kMaxDigit) return false;
  input = TInput{line.mid(3), *value};
  return true;
}

// Past the end every line reads empty, so a cut entry ends in a format error.
class Lines {
 public:
  explicit Lines(const QStringList& lines) : lines_(lines) {}
  QString ReadLine() { return next_ < lines_.size() ? lines_[next_++] : QString(); }
  bool Eof() const { return next_ >= lines_.size(); }

 private:
  const QStringList& lines_;
  qsizetype next_ = 0;
};

// One entry; false on a format error, with the entry as far as it was read.
bool ReadEntry(Lines& reader, TTx& tx) {
  tx.Name = reader.ReadLine();
  const QString kind = reader.ReadLine();
  // A shorter kind line would give a short prefix and short codes later.
  if (kind.size() < 4 || kind[1] < u'0' || kind[1] > u'9') return false;
  tx.IsButtonType = kind[0] == u'B';
  tx.Count = kind[1].unicode() - u'0';
  tx.Prefix = kind.mid(2, 2);
  if (tx.IsButtonType) {
    for (TTxButton& b : tx.Buttons)
      if (!ReadButton(reader.ReadLine(), b)) return false;
    return true;
  }
  for (int i = 0; i < tx.Count; ++i) {
    tx.Inputs.emplace_back();
    if (!ReadInput(reader.ReadLine(), tx.Inputs.back())) return false;
  }
  return true;
}

void MakeInputTypes(TTxTypes& types) {
  for (TTx& tx : types) {
    if (!tx.Prefix.startsWith(u'A')) continue;
    tx.IsButtonType = false;
    tx.Count = 4;
    tx.Inputs = {{QStringLiteral("A=0 B=0"), 3},
                 {QStringLiteral("A=1 B=0"), 6},
                 {QStringLiteral("A=0 B=1"), 9},
                 {QStringLiteral("A=1 B=1"), 12}};
  }
}

}  // namespace

namespace kvx {

const TTx& DefaultTxType() {
  static const TTx kDefault = [] {
    TTx tx;
    tx.Name = QStringLiteral("-");
    tx.IsButtonType = true;
    tx.Count = 4;
    tx.Prefix = QStringLiteral("x0");
    tx.Buttons = {TTxButton{true, 16, 16, 8}, TTxButton{true, 16, 56, 4}, TTxButton{true, 56, 16, 2},
                  TTxButton{true, 56, 56, 1}};
    return tx;
  }();
  return kDefault;
}

TCodeCheck CheckTxCode(const QString& typed, const QString& typeName, const std::vector<TTx>& types,
                       const QString& fallback) {
  auto isHex = [](QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return HexDigitValue(c) >= 0; });
  };
  if (typed.size() == 5 && isHex(typed)) {
    const QString serial = typed.toUpper();
    QString code = typed;
    for (const TTx& tx : types)
      if (tx.Name == typeName) code = tx.Prefix + serial;
    if (code.size() == 5) code = QStringLiteral("x0") + serial;
    return {true, false, code};
  }
  if (typed.size() == 7 && (typed[0] == u'x' || typed[0] == u'X')) {
    if (isHex(QStringView(typed).mid(1))) return {true, false, u'x' + typed.mid(1).toUpper()};
    return {false, false, fallback};
  }
  if (typed.size() == 7 && isHex(typed)) return {true, false, typed.toUpper()};
  return {false, true, fallback};
}

}  // namespace kvx

bool ReadTxTypes(const QStringList& lines, const QString& fileName, const PopisType& languageTable,
                 TTxTypes& types, kvx::TxTypeRule rule) {
  Lines reader(lines);
  types.clear();
  // At least one entry: an empty file reads as an entry without a kind line.
  do {
    types.emplace_back();
    if (!ReadEntry(reader, types.back())) {
      kvx::ShowError(languageTable[kvx::txt::kWrongFormat] + QStringLiteral(" - ") + fileName);
      return false;
    }
  } while (!reader.Eof());
  if (rule == kvx::TxTypeRule::EventDialog) MakeInputTypes(types);
  return true;
}

bool LoadTxTypes(const QString& appDir, const QString& fileName, const PopisType& languageTable,
                 TTxTypes& types, kvx::TxTypeRule rule) {
  kvx::LineReader reader;
  if (!reader.Open(QDir(appDir).filePath(fileName))) {
    kvx::ShowError(languageTable[kvx::txt::kCannotOpen] + QStringLiteral(" - ") + fileName);
    return false;
  }
  return ReadTxTypes(reader.Lines(), fileName, languageTable, types, rule);
}
