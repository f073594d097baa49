#include "link/CommandLine.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/StrUtils.h"

namespace kvx {
namespace {

int Nibble(QChar ch) {
  const char16_t c = ch.unicode();
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The checksum as a number: the two's complement of the sum of the pairs.
unsigned ChecksumValue(QStringView line) {
  unsigned sum = 0;
  // Position 1 is the ':'; pairs start at position 2 (index 1).
  for (qsizetype i = 1; i < line.size(); i += 2) {
    const int high = Nibble(line[i]);
    const int low = i + 1 < line.size() ? Nibble(line[i + 1]) : 0;
    sum += static_cast<unsigned>(high << 4 | low);
  }
  return (256 - (sum & 0xFF)) & 0xFF;
}

}  // namespace

QString Checksum(QStringView line) { return IntToHex(ChecksumValue(line), 2); }

QByteArray Frame(QStringView line, bool withCrLf, QByteArrayView before) {
  const qsizetype n = line.size();
  QByteArray frame(before.size() + n + 2 + (withCrLf ? 2 : 0), Qt::Uninitialized);
  char* out = std::copy(before.begin(), before.end(), frame.data());
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = line[i];
    const int b = ch.unicode() < 0x80 ? ch.unicode() : CodePage::FromUnicode(ch);
    *out++ = static_cast<char>(b < 0 ? '?' : b);
  }
  const unsigned check = ChecksumValue(line);
  *out++ = kHexDigits[check >> 4];
  *out++ = kHexDigits[check & 0xF];
  if (withCrLf) {
    *out++ = '\r';
    *out++ = '\n';
  }
  return frame;
}

QChar LineType(QStringView line) { return line.size() >= 9 ? line[8] : QChar(); }

bool IsReadType(QChar type) { return type == u'1' || type == u'7' || type == u'9'; }

QString ReadRequest(QChar type, int first, int last) {
  // One string, written in place: a download builds one for every 16 bytes.
  QString line;
  line.reserve(21);
  line += QLatin1String(":0500000");
  line += type;
  AppendHex(line, static_cast<std::uint32_t>(first), 4);
  AppendHex(line, static_cast<std::uint32_t>(last), 4);
  line += QLatin1String("00");
  return line;
}

int DataLinesLength(int first, int last) {
  if (last < first) return 0;
  const int bytes = last - first + 1;
  return bytes / 16 * (2 * 16 + 7) + (bytes % 16 ? 2 * (bytes % 16) + 7 : 0);
}

QString EraseCommand(int address) {
  return QStringLiteral(":0300000401") + IntToHex(static_cast<std::uint32_t>(address), 4);
}

QString WriteRecord(int address, QStringView digits) {
  return QStringLiteral(":") + IntToHex(static_cast<std::uint32_t>(digits.size() / 2), 2) +
         IntToHex(static_cast<std::uint32_t>(address), 4) + QStringLiteral("00") + digits.toString();
}

QString PasswordRecord(int address, const QString& password) {
  const QByteArray bytes = CodePage::FromUnicode(password);
  if (bytes.size() > 16) return {};
  QString data;
  for (char b : bytes) data += IntToHex(static_cast<unsigned char>(b), 2);
  data = data.leftJustified(32, u'0');
  return QStringLiteral(":10") + IntToHex(static_cast<std::uint32_t>(address), 4) + QStringLiteral("0A") +
         data;
}

}  // namespace kvx
