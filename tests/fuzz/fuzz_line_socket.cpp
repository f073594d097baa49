// The line layer fed arbitrary bytes in arbitrary pieces, read in arbitrary
// steps: every byte is either read once, in order, or dropped by the line
// limit; in line mode a line ends at its first line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  FuzzSocketLibrary& lib = FuzzSocketLibrary::Fresh();
  // Byte 0: line end, echo, editing, switching line mode off; byte 1: the
  // read step; byte 2: the line limit.
  const char* ends[] = {"\r\n", "\n", "\r\r", "ab"};
  const QByteArray lineEnd = QByteArray(ends[data[0] & 3]);
  const bool edit = data[0] & 4;
  const bool switchOff = data[0] & 8;
  const int step = data[1] % 32 + 1;
  TAsyncSocket s;
  s.SetAddr(QStringLiteral("10.0.0.1"));
  s.SetPort(QStringLiteral("23"));
  s.SetLineMode(true);
  s.SetLineEnd(lineEnd);
  s.SetLineEcho(data[0] & 16);
  s.SetLineEdit(edit);
  s.SetLineLimit(data[2] % 64);

  std::string got, line;
  std::size_t dropped = 0;
  bool closing = false;
  s.OnLineLimitExceeded = [&](QObject*, int length, bool&) { dropped += static_cast<std::size_t>(length); };
  s.OnDataAvailable = [&](QObject*, quint16) {
    const bool framed = s.LineMode();
    char buf[32];
    int n;
    while ((n = s.Receive(buf, std::min<int>(step, framed ? s.RcvdCount() : step))) > 0) {
      got.append(buf, static_cast<std::size_t>(n));
      if (!framed) continue;
      line.append(buf, static_cast<std::size_t>(n));
      if (s.RcvdCount() > 0) continue;
      // The whole line is read: it ends at its first line end.
      const std::size_t at = line.find(lineEnd.toStdString());
      if (!closing && !edit && at + lineEnd.size() != line.size()) std::abort();
      if (at != std::string::npos && at + lineEnd.size() != line.size()) std::abort();
      line.clear();
      if (switchOff && got.size() > 8) s.SetLineMode(false);
      break;
    }
  };
  s.Connect();
  FuzzSocketLibrary::Notify(s, KVS_FD_CONNECT);

  std::string fed;
  for (std::size_t i = 3; i < size && s.State() == wsConnected;) {
    const std::size_t n = std::min<std::size_t>(data[i] % 32 + 1, size - i - 1);
    std::string chunk(reinterpret_cast<const char*>(data) + i + 1, n);
    i += 1 + n;
    if (chunk.empty()) break;
    fed += chunk;
    lib.Push(chunk);
    FuzzSocketLibrary::Notify(s, KVS_FD_READ);
  }
  closing = true;
  FuzzSocketLibrary::Notify(s, KVS_FD_CLOSE);

  if (s.State() != wsClosed) std::abort();
  if (!edit) {
    if (got.size() + dropped != fed.size()) std::abort();
    if (dropped == 0 && got != fed) std::abort();
  } else if (got.size() + dropped > fed.size() + 7 * fed.size()) {
    std::abort();  // a tab becomes at most eight blanks
  }
  return 0;
}
