#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"
#include "transport/AsyncSocket.h"

// The line being offered always starts at the front of LineBuffer: every
// byte the handler takes is removed from the front at once.

TCustomLineSocket::TCustomLineSocket(QObject* Owner) : TCustomSocksSocket(Owner) {
  FLineEnd = QByteArrayLiteral("\r\n");
  FLineMode = false;
  FLineLimit = 65536;
}

TCustomLineSocket::~TCustomLineSocket() { FreeLineBuffer(); }

void TCustomLineSocket::FreeLineBuffer() {
  LineBuffer = QByteArray();
  LineCount = 0;
  LineLength = 0;
  LineSearched = 0;
}

void TCustomLineSocket::Consume(qsizetype Len) {
  Len = std::min(Len, LineCount);
  if (Len <= 0) return;
  std::memmove(LineBuffer.data(), LineBuffer.constData() + Len, static_cast<size_t>(LineCount - Len));
  LineCount -= Len;
  LineBuffer[LineCount] = '\0';
  LineSearched = 0;
}

void TCustomLineSocket::SetLineMode(bool Value) {
  if (Value == FLineMode) return;
  FLineMode = Value;
  LineSearched = 0;
  bool pending = LineCount > 0 || LineLength > 0;
  // Without line mode every held byte is plain data.
  if (!Value) LineLength = 0;
  if (pending) PostSocketMessage(WM_SOCKET_LINE_PENDING, SocketHandle.load(), 0);
}

int TCustomLineSocket::SendLine(const QByteArray& Str) {
  if (Str.isEmpty()) return 0;
  // One send: the text leaves even without a line end, and no other
  // thread's bytes can come between the two.
  const QByteArray line = Str + FLineEnd;
  Send(line.constData(), static_cast<int>(line.size()));
  return static_cast<int>(line.size());
}

int TCustomLineSocket::SendLine(const QString& Str) { return SendLine(kvx::CodePage::FromUnicode(Str)); }

void TCustomLineSocket::WndProc(TMessage& Msg) {
  if (Msg.Msg != WM_SOCKET_LINE_PENDING) {
    TCustomSocksSocket::WndProc(Msg);
    return;
  }
  try {
    WMLinePending(Msg);
  } catch (const std::exception& e) {
    HandleBackgroundException(e);
  }
}

void TCustomLineSocket::WMLinePending(TMessage&) {
  int passes = 0;
  while (LineCount > 0) {
    ++passes;
    LineFound = false;
    const qsizetype before = LineCount;
    const bool mode = FLineMode;
    TriggerDataAvailable(0);
    if (LineCount == 0) break;
    if (FLineMode && passes > 3 && !LineFound) break;
    // A handler that takes nothing would be offered the same bytes forever.
    if (LineCount == before && FLineMode == mode) break;
  }
}

int TCustomLineSocket::GetRcvdCount() {
  if (FLineMode) return static_cast<int>(LineLength);
  if (LineCount > 0) return static_cast<int>(LineCount);
  return TCustomSocksSocket::GetRcvdCount();
}

int TCustomLineSocket::RecvRaw(void* Buffer, int BufferSize, int Flags) {
  if (FLineMode && LineLength > 0) {
    qsizetype n = std::min<qsizetype>(std::max(BufferSize, 0), LineLength);
    std::memcpy(Buffer, LineBuffer.constData(), static_cast<size_t>(n));
    Consume(n);
    LineLength -= n;
    return static_cast<int>(n);
  }
  if (!FLineMode && LineCount > 0) {
    qsizetype n = std::min<qsizetype>(std::max(BufferSize, 0), LineCount);
    std::memcpy(Buffer, LineBuffer.constData(), static_cast<size_t>(n));
    Consume(n);
    return static_cast<int>(n);
  }
  return TCustomSocksSocket::RecvRaw(Buffer, BufferSize, Flags);
}

void TCustomLineSocket::TriggerLineLimitExceeded(int Cnt, bool& ClearData) {
  if (OnLineLimitExceeded) OnLineLimitExceeded(this, Cnt, ClearData);
}

bool TCustomLineSocket::OfferLine() {
  while (FLineMode && LineLength > 0) {
    const qsizetype before = LineCount;
    if (!TCustomSocksSocket::TriggerDataAvailable(0)) {
      // Nobody to take it.
      Consume(LineLength);
      LineLength = 0;
      break;
    }
    if (LineCount == before && FLineMode && LineLength > 0) return false;
  }
  if (!FLineMode) LineLength = 0;
  return true;
}

void TCustomLineSocket::OfferUnframed() {
  while (!FLineMode && LineCount > 0) {
    const qsizetype before = LineCount;
    if (!TCustomSocksSocket::TriggerDataAvailable(0)) {
      LineCount = 0;
      break;
    }
    if (LineCount == before && !FLineMode) break;
  }
}

bool TCustomLineSocket::TriggerDataAvailable(quint16 ErrCode) {
  if (!FLineMode || FLineEnd.isEmpty() || SocksState != socksRelay)
    return TCustomSocksSocket::TriggerDataAvailable(ErrCode);

  int got = 0;
  if (SocketHandle.load() != KVS_INVALID_SOCKET) {
    int n = TCustomSocksSocket::GetRcvdCount();
    if (n < 0) return true;
    if (n == 0) n = 255;
    if (LineBuffer.size() < LineCount + n + 1) LineBuffer.resize(LineCount + n + 1);
    // Counted in ReadCount when the application takes the bytes, not here.
    got = TCustomSocksSocket::RecvRaw(LineBuffer.data() + LineCount, n, 0);
    if (got < 0) FLastError = Sock_WSAGetLastError();
  }
  if (got <= 0) {
    if (LineCount == 0) return true;
    got = 0;
  }

  QByteArray echo;
  if (got > 0) {
    if (FLineEdit) {
      EditLine(got);
      echo.swap(PendingEcho);
    } else if (FLineEcho)
      echo = QByteArray(LineBuffer.constData() + LineCount, got);
  }
  // Only bytes already searched can be skipped: not those held in another
  // mode or under another line end, nor a line left unread at the front.
  LineSearched = std::min(LineSearched, LineCount);  // editing may have taken bytes back
  qsizetype start = LineSearched == LineCount ? std::max<qsizetype>(0, LineCount - FLineEnd.size()) : 0;
  LineCount += got;
  LineBuffer[LineCount] = '\0';
  if (!echo.isEmpty()) {
    Send(echo.constData(), static_cast<int>(echo.size()));
    if (LineCount == 0) return true;  // the send closed the connection
  }

  while (FLineMode && LineCount > 0) {
    qsizetype i =
        FLineEnd.isEmpty() ? -1 : QByteArrayView(LineBuffer.constData(), LineCount).indexOf(FLineEnd, start);
    if (i < 0) {
      LineSearched = LineCount;
      if (FLineLimit > 0 && LineCount > FLineLimit) {
        LineClearData = true;
        TriggerLineLimitExceeded(static_cast<int>(LineCount), LineClearData);
        if (LineClearData) {
          LineLength = 0;
          LineCount = 0;
          LineClearData = false;
        }
      }
      break;
    }
    LineLength = i + FLineEnd.size();
    LineFound = true;
    if (!OfferLine()) break;  // left pending; offered again with the next data
    start = 0;
    OfferUnframed();
  }
  return true;
}

void TCustomLineSocket::EditLine(int& Len) {
  static const char BackspaceEcho[] = {8, ' ', 8};
  qsizetype out = LineCount;
  qsizetype low = LineCount;
  QByteArray work;
  bool editing = false;
  QByteArray echo;
  auto startEditing = [&](qsizetype upTo) {
    if (editing) return;
    work = QByteArray(LineBuffer.constData(), upTo);
    editing = true;
  };
  auto put = [&](char c) {
    if (editing) {
      if (work.size() <= out) work.resize(out + 1);
      work[out] = c;
    } else {
      LineBuffer[out] = c;
    }
    ++out;
  };
  for (int j = 0; j < Len; ++j) {
    const char c = LineBuffer.at(LineCount + j);
    if (c == 8) {
      if (FLineEcho && out > 0) echo.append(BackspaceEcho, 3);
      startEditing(LineCount + j);
      if (out > 0) {
        --out;
        low = std::min(low, out);
      }
    } else if (c == 9) {
      startEditing(LineCount + j);
      do {
        if (FLineEcho) echo.append(' ');
        put(' ');
      } while (out % 8 != 0);
    } else {
      if (FLineEcho) echo.append(c);
      put(c);
    }
  }
  if (editing) {
    if (LineBuffer.size() < out + 1) LineBuffer.resize(out + 1);
    std::memcpy(LineBuffer.data(), work.constData(), static_cast<size_t>(out));
    LineBuffer[out] = '\0';
    LineCount = low;
    Len = static_cast<int>(out - low);
  }
  // Sent by the caller once the buffer is consistent again.
  PendingEcho += echo;
}

void TCustomLineSocket::TriggerSessionClosed(quint16 ErrCode) {
  if (FLineMode && LineCount > 0 && !LineClearData) {
    // Complete lines still held first, then the unfinished rest as the last.
    while (FLineMode && LineCount > 0) {
      qsizetype i =
          FLineEnd.isEmpty() ? -1 : QByteArrayView(LineBuffer.constData(), LineCount).indexOf(FLineEnd);
      LineLength = i >= 0 ? i + FLineEnd.size() : LineCount;
      if (!OfferLine()) break;
    }
    OfferUnframed();
  }
  FreeLineBuffer();
  TCustomSocksSocket::TriggerSessionClosed(ErrCode);
}

void TCustomLineSocket::ResetToDefaults() {
  TCustomSocksSocket::ResetToDefaults();
  FreeLineBuffer();
}
