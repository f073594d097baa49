#include "platform/StrUtils.h"

#include <algorithm>
#include <limits>

namespace kvx {

QString Copy(QStringView s, qsizetype pos, qsizetype count) {
  if (pos < 1 || pos > s.size() || count <= 0) return {};
  return s.mid(pos - 1, std::min(count, s.size() - pos + 1)).toString();
}

qsizetype Pos(QStringView sub, QStringView s) {
  if (sub.isEmpty()) return 0;
  return s.indexOf(sub) + 1;
}

QChar CharAt(QStringView s, qsizetype pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : QChar(); }

int HexDigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsUpperHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsHexText(QStringView s) {
  return std::all_of(s.utf16(), s.utf16() + s.size(), [](char16_t c) { return HexDigitValue(c) >= 0; });
}

bool IsUpperHexText(QStringView s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return IsUpperHexDigit(c.unicode()); });
}

QString UpperHexDigits(QStringView s) {
  QString text(s.size(), Qt::Uninitialized);
  std::transform(s.utf16(), s.utf16() + s.size(), reinterpret_cast<char16_t*>(text.data()), [](char16_t c) {
    return c >= u'a' && c <= u'f' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
  });
  return text;
}

std::optional<std::uint32_t> ParseHex(QStringView s) {
  if (s.isEmpty() || s.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (QChar ch : s) {
    const int d = HexDigitValue(ch);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return v;
}

std::optional<int> HexToInt(QStringView s) {
  if (s.isEmpty()) return 0;
  const auto v = ParseHex(s);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<int> ParseInt(QStringView s) {
  s = s.trimmed();
  bool negative = false;
  if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s = s.mid(1);
  }
  if (s.isEmpty()) return std::nullopt;
  long long v = 0;
  for (QChar ch : s) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    v = v * 10 + (ch.unicode() - '0');
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(v);
}

int StrToIntDef(QStringView s, int def) { return ParseInt(s).value_or(def); }

void AppendHex(QString& text, std::uint32_t value, int digits) {
  int needed = 1;
  for (std::uint32_t rest = value >> 4; rest != 0; rest >>= 4) ++needed;
  const qsizetype start = text.size();
  text.resize(start + std::max(needed, digits), u'0');
  QChar* out = text.data() + text.size();
  // Written from the last digit back; the zeros in front stay.
  do {
    *--out = QLatin1Char("0123456789ABCDEF"[value & 0xF]);
    value >>= 4;
  } while (value != 0);
}

QString IntToHex(std::uint32_t value, int digits) {
  QString text;
  AppendHex(text, value, digits);
  return text;
}

QString OneLine(QString s) {
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s;
}

}  // namespace kvx
