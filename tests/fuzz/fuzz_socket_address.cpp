// Host, port and protocol texts as a user may type them.
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/CodePage.h"
#include "transport/SocketBinding.h"
#include "transport/SocketResolve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = kvx::CodePage::ToUnicode(QByteArrayView(reinterpret_cast<const char*>(data), size));
  (void)ParseDecimal(text);
  if (IsDottedAddress(text)) {
    // Four parts, each the decimal value of its digits; a text longer than
    // a host name can be is refused by design.
    uint32_t a;
    try {
      a = ResolveHost(text);
    } catch (const ESocketException&) {
      if (text.size() <= 256) std::abort();
      return 0;
    }
    unsigned char b[4];
    std::memcpy(b, &a, 4);
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) std::abort();
    for (int i = 0; i < 4; ++i)
      if (parts[i].toInt() != b[i]) std::abort();
  }
  if (!text.isEmpty() && IsDigit(text[0])) {
    try {
      int port = ResolvePort(text, QStringLiteral("tcp"));
      if (port < 0 || port > 65535) std::abort();
    } catch (const ESocketException&) {
    }
    try {
      (void)ResolveProto(text);
    } catch (const ESocketException&) {
    }
  }
  return 0;
}
