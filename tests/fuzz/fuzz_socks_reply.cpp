// A SOCKS server's replies, in arbitrary pieces: the negotiation ends once,
// either connected or failed and closed, and the bytes after the reply reach
// the application in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  FuzzSocketLibrary& lib = FuzzSocketLibrary::Fresh();
  // Byte 0: level, authentication, and whether the target is a name.
  const char* levels[] = {"4", "4A", "5", "5"};
  TAsyncSocket s;
  s.SetSocksServer(QStringLiteral("10.0.0.1"));
  s.SetSocksPort(QStringLiteral("1080"));
  s.SetSocksLevel(QString::fromLatin1(levels[data[0] & 3]));
  s.SetSocksAuthentication((data[0] & 4) ? socksAuthenticateUsercode : socksNoAuthentication);
  s.SetSocksUsercode(QStringLiteral("user"));
  s.SetSocksPassword(QStringLiteral("secret"));
  s.SetAddr((data[0] & 8) ? QStringLiteral("receiver.example") : QStringLiteral("192.168.1.1"));
  s.SetPort(QStringLiteral("10001"));

  int connected = 0, closed = 0, errors = 0, connectCode = -1, closeCode = -1, errorCode = -1;
  std::string got;
  s.OnSessionConnected = [&](QObject*, quint16 e) {
    ++connected;
    connectCode = e;
  };
  s.OnSessionClosed = [&](QObject*, quint16 e) {
    ++closed;
    closeCode = e;
  };
  s.OnSocksError = [&](QObject*, int e, const QString&) {
    ++errors;
    errorCode = e;
  };
  s.OnDataAvailable = [&](QObject*, quint16) {
    char buf[97];
    int n;
    while ((n = s.Receive(buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  };
  s.Connect();
  FuzzSocketLibrary::Notify(s, KVS_FD_CONNECT);

  // Then chunks: a length byte and up to that many bytes.
  std::string fed;
  for (std::size_t i = 1; i < size && s.State() == wsConnected;) {
    const std::size_t n = std::min<std::size_t>(data[i] % 64 + 1, size - i - 1);
    std::string chunk(reinterpret_cast<const char*>(data) + i + 1, n);
    i += 1 + n;
    if (chunk.empty()) break;
    fed += chunk;
    lib.Push(chunk);
    FuzzSocketLibrary::Notify(s, KVS_FD_READ);
  }

  if (connected > 1 || closed > 1 || errors > 1) std::abort();
  // A SOCKS 4 target that does not resolve (20017) fails before any reply.
  if (errors == 1 &&
      (closeCode != errorCode || (errorCode == 20017 ? connected != 0 : connectCode != errorCode)))
    std::abort();
  if (connected == 1 && connectCode == 0) {
    if (s.CurrentSocksState() != socksRelay) std::abort();
    if (got.size() > fed.size() || fed.compare(fed.size() - got.size(), got.size(), got) != 0) std::abort();
  } else if (!got.empty()) {
    std::abort();  // nothing reaches the application before the reply
  }
  return 0;
}
