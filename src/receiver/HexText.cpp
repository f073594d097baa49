#include "receiver/HexText.h"

#include "platform/CodePage.h"

namespace {

int HexDigit(QChar ch) {
  const char16_t c = ch.unicode();
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool HexToText(QStringView hex, QString& text) {
  QString out;
  out.reserve((hex.size() + 1) / 2);
  for (qsizetype i = 0; i < hex.size(); i += 2) {
    int value = HexDigit(hex[i]);
    if (value < 0) return false;
    if (i + 1 < hex.size()) {
      const int low = HexDigit(hex[i + 1]);
      if (low < 0) return false;
      value = value << 4 | low;
    }
    out.append(value == 0 ? QChar(u' ') : kvx::CodePage::ToUnicode(static_cast<unsigned char>(value)));
  }
  qsizetype end = out.size();
  while (end > 0 && out[end - 1] == u' ') --end;
  out.truncate(end);
  text = out;
  return true;
}

QString CharToHex(QChar ch) {
  static const char kDigits[] = "0123456789ABCDEF";
  int b = kvx::CodePage::FromUnicode(ch);
  if (b < 0) b = '?';
  QString s(2, Qt::Uninitialized);
  s[0] = QLatin1Char(kDigits[b >> 4]);
  s[1] = QLatin1Char(kDigits[b & 15]);
  return s;
}
