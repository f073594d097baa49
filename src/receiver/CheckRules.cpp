/*
 * Builds strings from chosen characters of a record's fields to check and fill the record against
 * the function table's rules. ForEachToken steps through a pattern three characters at a time,
 * Field maps each letter to a field and Position reads its number; RuleKey, CheckRules and
 * ApplyRules all build on that walk.
 */
#include "receiver/CheckRules.h"

#include <algorithm>

namespace {

// Returns a pointer to the letter's field, const when the record is, or a null pointer for any
// other letter.
template <class Record>
auto* Field(Record& record, QChar letter) {
  switch (letter.unicode()) {
    case u'S': return &record.Serial;
    case u'B': return &record.Buttons;
    case u'O': return &record.Function;
    case u'K': return &record.Channels;
    case u'T': return &record.Time;
    case u'E': return &record.Data;
    default: return static_cast<decltype(&record.Serial)>(nullptr);
  }
}

// One or two decimal digits.
bool Position(QStringView digits, qsizetype& position) {
  if (digits.isEmpty()) return false;
  position = 0;
  for (QChar c : digits) {
    if (c < u'0' || c > u'9') return false;
    position = position * 10 + (c.unicode() - u'0');
  }
  return true;
}

// Calls visit(letter, position) for each token; false at a position that is
// not a number.
template <class Visit>
bool ForEachToken(QStringView pattern, Visit visit) {
  for (qsizetype i = 0; i < pattern.size(); i += 3) {
    qsizetype position = 0;
    // A trailing single digit still counts as a position, but a letter with no digit after it
    // makes the pattern invalid. Example: "S01B02" reads Serial's first character, then Buttons'
    // second.
    if (!Position(pattern.mid(i + 1, 2), position)) return false;
    visit(pattern[i], position);
  }
  return true;
}

}  // namespace

bool RuleKey(QStringView pattern, const TData& record, QString& key) {
  key.clear();
  return ForEachToken(pattern, [&](QChar letter, qsizetype position) {
    const QString* field = Field(record, letter);
    if (field && position >= 1 && position <= field->size()) key += (*field)[position - 1];
  });
}

bool CheckRules(const TRxFnc& rxFnc, const TData& record) {
  const qsizetype count = std::min<qsizetype>(rxFnc.CheckCount, qsizetype(rxFnc.Checks.size()));
  if (count <= 0) return true;
  bool lastFound = false;
  for (qsizetype r = 0; r < count; ++r) {
    const TKontrola& rule = rxFnc.Checks[std::size_t(r)];
    QString key, value;
    if (!RuleKey(rule.KeyPattern, record, key) || !RuleKey(rule.ValuePattern, record, value)) return false;
    // Only the last rule's lastFound decides the result; an earlier rule whose key is found
    // without its value does not fail the record.
    lastFound = false;
    const qsizetype pairs = std::min(rule.Keys.size(), rule.Values.size());
    // Keys beyond the end of the value table still count as found, but they can never match a
    // value.
    for (qsizetype l = 0; l < rule.Keys.size(); ++l) {
      if (rule.Keys[l] != key) continue;
      lastFound = true;
      if (l < pairs && rule.Values[l] == value) return true;
    }
  }
  return !lastFound;
}

void ApplyRules(const TRxFnc& rxFnc, TData& record) {
  const qsizetype count = std::min<qsizetype>(rxFnc.SetCount, qsizetype(rxFnc.Sets.size()));
  for (qsizetype r = 0; r < count; ++r) {
    const TKontrola& rule = rxFnc.Sets[std::size_t(r)];
    QString key;
    if (!RuleKey(rule.KeyPattern, record, key)) return;
    bool matched = false;
    const qsizetype pairs = std::min(rule.Keys.size(), rule.Values.size());
    for (qsizetype l = 0; l < pairs; ++l) {
      if (rule.Keys[l] != key) continue;
      matched = true;
      const QString& value = rule.Values[l];
      const bool ok = ForEachToken(rule.ValuePattern, [&](QChar letter, qsizetype position) {
        QString* field = Field(record, letter);
        if (field && position >= 1 && position <= field->size() && position <= value.size())
          (*field)[position - 1] = value[position - 1];
      });
      if (!ok) return;
    }
    // Once a rule's key has matched, later rules are skipped. Each matching entry writes, and
    // later entries overwrite earlier ones.
    if (matched) return;
  }
}
