#include "receiver/HexText.h"

#include "platform/CodePage.h"
#include "platform/StrUtils.h"

bool HexToText(QStringView hex, QString& text) {
  QString out;
  out.reserve((hex.size() + 1) / 2);
  for (qsizetype i = 0; i < hex.size(); i += 2) {
    int value = kvx::HexDigitValue(hex[i]);
    if (value < 0) return false;
    if (i + 1 < hex.size()) {
      const int low = kvx::HexDigitValue(hex[i + 1]);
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
