/*
 * Turns host, port and protocol texts into the numbers the socket calls take. Dotted addresses and
 * decimal ports and protocols are parsed here without the library; other names go to the library's
 * lookup entries. A failed lookup becomes an ESocketException carrying the library's last error.
 * Digit runs go through AddDigit, which saturates at INT_MAX, so long inputs cannot overflow.
 */
#include "transport/SocketResolve.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/CodePage.h"
#include "transport/SocketBinding.h"
#include "transport/SocketEntries.h"

namespace {
// A digit run that saturates instead of overflowing.
int AddDigit(int value, QChar ch) {
  // With value 214748364 and digit 8, (INT_MAX - 8)/10 is 214748363, so the result is INT_MAX
  // instead of 2147483648.
  int d = ch.unicode() - '0';
  if (value > (INT_MAX - d) / 10) return INT_MAX;
  return value * 10 + d;
}

QByteArray Bytes(const QString& s) { return kvx::CodePage::FromUnicode(s); }
}  // namespace

namespace kvx {

// The four decimal parts of a dotted address, each checked to be at most
// 255; false for anything else.
bool DottedParts(const QString& Text, uint32_t& Address) {
  // Validated first, so the loop can rely on exactly four parts of at most 255 each; the cap at
  // 256 only bounds each part while its digits accumulate.
  if (!IsDottedAddress(Text)) return false;
  QString t = Text.trimmed();
  uint32_t parts[4] = {0, 0, 0, 0};
  int n = 0;
  for (QChar ch : t) {
    if (ch == QLatin1Char('.')) {
      ++n;
    } else if (IsDigit(ch)) {
      parts[n] = static_cast<uint32_t>(std::min(AddDigit(static_cast<int>(parts[n]), ch), 256));
    }
  }
  // Network byte order: the first part in the lowest-addressed byte.
  unsigned char bytes[4] = {static_cast<unsigned char>(parts[0]), static_cast<unsigned char>(parts[1]),
                            static_cast<unsigned char>(parts[2]), static_cast<unsigned char>(parts[3])};
  std::memcpy(&Address, bytes, 4);
  return true;
}

// The reverse of DottedParts: memory byte 0 becomes the first part.
QString DottedText(uint32_t Address) {
  unsigned char b[4];
  std::memcpy(b, &Address, 4);
  return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

}  // namespace kvx

// Skips leading blanks and reads digits up to the first other character, so "  80x" gives 80 and
// text with no leading digit gives 0.
int ParseDecimal(const QString& Text) {
  int i = 0;
  while (i < Text.size() && Text[i] == QLatin1Char(' ')) ++i;
  int value = 0;
  while (i < Text.size() && IsDigit(Text[i])) value = AddDigit(value, Text[i++]);
  return value;
}

bool IsDigit(QChar Ch) { return Ch >= QLatin1Char('0') && Ch <= QLatin1Char('9'); }

// Accepts leading blanks, then four decimal parts of at most 255 joined by single dots, then only
// blanks. Every dot must be followed by a digit, so "1..2.3.4" and "1.2.3." fail. The min with 256
// holds an over-long part just above the limit.
bool IsDottedAddress(const QString& Text) {
  int i = 0;
  const int n = Text.size();
  while (i < n && Text[i] == QLatin1Char(' ')) ++i;
  if (i < n && Text[i] == QLatin1Char('.')) return false;
  int dots = 0;
  int value = 0;
  for (; i < n; ++i) {
    QChar ch = Text[i];
    if (IsDigit(ch)) {
      value = std::min(AddDigit(value, ch), 256);
    } else if (ch == QLatin1Char('.')) {
      ++dots;
      if (dots > 3 || value > 255 || i + 1 >= n || !IsDigit(Text[i + 1])) return false;
      value = 0;
    } else {
      while (i < n && Text[i] == QLatin1Char(' ')) ++i;
      if (i < n) return false;
      break;
    }
  }
  return dots == 3 && value <= 255;
}

// Returns an address in network byte order. A dotted text is converted directly; any other name
// goes to the library's host lookup, which takes the first listed address. Empty names and names
// over 256 characters are refused before either path.
uint32_t ResolveHost(const QString& Host) {
  if (Host.isEmpty() || Host.size() > 256)
    throw ESocketException(QStringLiteral("Winsock Resolve Host: '") + Host +
                           QStringLiteral("' Invalid Hostname."));
  QString host = Host.trimmed();
  uint32_t address;
  if (kvx::DottedParts(host, address)) return address;
  QByteArray name = Bytes(host);
  kvs_hostent* entry = Sock_gethostbyname(name.constData());
  if (!entry || !entry->h_addr_list || !entry->h_addr_list[0])
    throw ESocketException(QStringLiteral("Winsock Resolve Host: Cannot convert host address '") + host +
                           QStringLiteral("' - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
  // Copies only the first 4 bytes of the first listed address.
  std::memcpy(&address, entry->h_addr_list[0], 4);
  return address;
}

// A leading digit means a number: trailing blanks are dropped, every remaining character must be a
// digit, and 65535 is the limit, so "8080  " gives 8080 and "80a" throws. Otherwise the trimmed
// name goes to the service lookup, whose port is converted with ntohs.
int ResolvePort(const QString& Port, const QString& Proto) {
  if (Port.isEmpty() || Port.size() >= 32)
    throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Port."));
  if (Proto.isEmpty() || Proto.size() >= 32)
    throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Proto."));
  if (IsDigit(Port[0])) {
    // Digits only (blanks may follow, as in an untrimmed LocalPort), and a
    // value a port can have.
    qsizetype end = Port.size();
    while (Port[end - 1] == QLatin1Char(' ')) --end;
    int value = 0;
    for (QChar ch : QStringView(Port).left(end)) {
      if (!IsDigit(ch)) throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Port."));
      value = AddDigit(value, ch);
    }
    if (value > 65535) throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Port."));
    return value;
  }
  QByteArray port = Bytes(Port.trimmed());
  QByteArray proto = Bytes(Proto.trimmed());
  kvs_servent* entry = Sock_getservbyname(port.constData(), proto.isEmpty() ? nullptr : proto.constData());
  if (!entry)
    throw ESocketException(QStringLiteral("Winsock Resolve Port: Cannot convert port '") + Port +
                           QStringLiteral("' - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
  return Sock_ntohs(static_cast<kvs_u_short>(entry->s_port));
}

// A leading digit is read by ParseDecimal, so any text after the digits is ignored. Three common
// names, lowercased, are answered without a lookup, and any other name goes to the library's
// protocol lookup.
int ResolveProto(const QString& Proto) {
  if (Proto.isEmpty() || Proto.size() >= 32)
    throw ESocketException(QStringLiteral("Winsock Resolve Proto: Invalid Protocol."));
  if (IsDigit(Proto[0])) return ParseDecimal(Proto);
  QString p = Proto.trimmed().toLower();
  if (p == QLatin1String("tcp")) return 6;
  if (p == QLatin1String("udp")) return 17;
  if (p == QLatin1String("raw")) return 255;
  QByteArray name = Bytes(p);
  kvs_protoent* entry = Sock_getprotobyname(name.constData());
  if (!entry)
    throw ESocketException(QStringLiteral("Winsock Resolve Proto: Cannot convert protocol '") + p +
                           QStringLiteral("' - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
  return entry->p_proto;
}
