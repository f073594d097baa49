/*
 * Frames received bytes into lines while line mode is on and offers each line to the
 * data-available handler, which reads it through RecvRaw and GetRcvdCount. New bytes are appended
 * to LineBuffer, where line_count_ counts the held bytes and LineLength is the framed line at the
 * front. The buffer is searched for line_end_, and OfferLine hands out each line found. If the
 * handler turns line mode off, OfferUnframed hands out the rest as plain data. EditLine can apply
 * backspace and tab editing and collects an echo that is sent only after the buffer is consistent.
 * Bytes still held when the mode changes are offered again from a posted WM_SOCKET_LINE_PENDING
 * message, and they are flushed to the handler when the session closes.
 */
#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"
#include "transport/CustomLineSocket.h"
#include "transport/SocketEntries.h"

// The line being offered always starts at the front of LineBuffer: every
// byte the handler takes is removed from the front at once.

TCustomLineSocket::TCustomLineSocket(QObject* Owner) : TCustomSocksSocket(Owner) {
  line_end_ = QByteArrayLiteral("\r\n");
  line_mode_ = false;
  // A limit of zero or less turns off the overlong-line check in TriggerDataAvailable.
  line_limit_ = 65536;
}

TCustomLineSocket::~TCustomLineSocket() { FreeLineBuffer(); }

// Drops the storage and every counter, so the next read grows LineBuffer from empty.
void TCustomLineSocket::FreeLineBuffer() {
  LineBuffer = QByteArray();
  line_count_ = 0;
  LineLength = 0;
  line_searched_ = 0;
}

// Shifts the remaining bytes down over the removed ones and restarts the search, because the
// searched offsets moved. Len is capped at line_count_. For example, with 10 held, Consume(4)
// leaves 6, and the old byte 4 is now at index 0.
void TCustomLineSocket::Consume(qsizetype Len) {
  Len = std::min(Len, line_count_);
  if (Len <= 0) return;
  std::memmove(LineBuffer.data(), LineBuffer.constData() + Len, static_cast<size_t>(line_count_ - Len));
  line_count_ -= Len;
  // Reads size LineBuffer to line_count_ + n + 1, so the terminating zero has room.
  LineBuffer[line_count_] = '\0';
  line_searched_ = 0;
}

// If bytes are held, a line-pending message is posted. The held bytes are then offered under the
// new mode from the message loop, not inside the caller.
void TCustomLineSocket::SetLineMode(bool Value) {
  if (Value == line_mode_) return;
  line_mode_ = Value;
  line_searched_ = 0;
  bool pending = line_count_ > 0 || LineLength > 0;
  // Without line mode every held byte is plain data.
  if (!Value) LineLength = 0;
  if (pending) PostSocketMessage(WM_SOCKET_LINE_PENDING, SocketHandle.load(), 0);
}

// The count returned includes the line end; for example, "ab" with CRLF returns 4.
int TCustomLineSocket::SendLine(const QByteArray& Str) {
  if (Str.isEmpty()) return 0;
  // One send: the text leaves even without a line end, and no other
  // thread's bytes can come between the two.
  const QByteArray line = Str + line_end_;
  Send(line.constData(), static_cast<int>(line.size()));
  return static_cast<int>(line.size());
}

int TCustomLineSocket::SendLine(const QString& Str) { return SendLine(kvx::CodePage::FromUnicode(Str)); }

// Handles only the line-pending message itself. Exceptions thrown by the handler go to
// HandleBackgroundException instead of leaving the message loop.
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

// Offers the held bytes until they are gone, the handler takes nothing under an unchanged mode, or
// line mode passes its third pass without finding a line.
void TCustomLineSocket::WMLinePending(TMessage&) {
  int passes = 0;
  while (line_count_ > 0) {
    ++passes;
    LineFound = false;
    const qsizetype before = line_count_;
    const bool mode = line_mode_;
    TriggerDataAvailable(0);
    if (line_count_ == 0) break;
    if (line_mode_ && passes > 3 && !LineFound) break;
    // A handler that takes nothing would be offered the same bytes forever.
    if (line_count_ == before && line_mode_ == mode) break;
  }
}

// In line mode only the framed line counts, which is 0 while no line end has arrived. Otherwise
// held bytes come before the socket's count.
int TCustomLineSocket::GetRcvdCount() {
  if (line_mode_) return static_cast<int>(LineLength);
  if (line_count_ > 0) return static_cast<int>(line_count_);
  return TCustomSocksSocket::GetRcvdCount();
}

// In line mode only the current line is handed out, and LineLength shrinks with each read. A
// 12-byte line read 5 bytes at a time comes back as 5, 5 and 2. Outside line mode, held bytes are
// served before the socket.
int TCustomLineSocket::RecvRaw(void* Buffer, int BufferSize, int Flags) {
  if (line_mode_ && LineLength > 0) {
    qsizetype n = std::min<qsizetype>(std::max(BufferSize, 0), LineLength);
    std::memcpy(Buffer, LineBuffer.constData(), static_cast<size_t>(n));
    Consume(n);
    LineLength -= n;
    return static_cast<int>(n);
  }
  if (!line_mode_ && line_count_ > 0) {
    qsizetype n = std::min<qsizetype>(std::max(BufferSize, 0), line_count_);
    std::memcpy(Buffer, LineBuffer.constData(), static_cast<size_t>(n));
    Consume(n);
    return static_cast<int>(n);
  }
  return TCustomSocksSocket::RecvRaw(Buffer, BufferSize, Flags);
}

// The handler may set ClearData to false to keep the bytes it was shown.
void TCustomLineSocket::TriggerLineLimitExceeded(int Cnt, bool& ClearData) {
  if (OnLineLimitExceeded) OnLineLimitExceeded(this, Cnt, ClearData);
}

bool TCustomLineSocket::OfferLine() {
  while (line_mode_ && LineLength > 0) {
    const qsizetype before = line_count_;
    if (!TCustomSocksSocket::TriggerDataAvailable(0)) {
      // Nobody to take it.
      Consume(LineLength);
      LineLength = 0;
      break;
    }
    // The handler read nothing and line mode is still on, so the line stays at the front.
    if (line_count_ == before && line_mode_ && LineLength > 0) return false;
  }
  // If the handler switched line mode off, the bytes left are no longer a framed line.
  if (!line_mode_) LineLength = 0;
  return true;
}

void TCustomLineSocket::OfferUnframed() {
  while (!line_mode_ && line_count_ > 0) {
    const qsizetype before = line_count_;
    if (!TCustomSocksSocket::TriggerDataAvailable(0)) {
      // With no handler, the held bytes are dropped by zeroing the count.
      line_count_ = 0;
      break;
    }
    if (line_count_ == before && !line_mode_) break;
  }
}

// Framing applies only in line mode, with a non-empty line end and the socks negotiation finished;
// otherwise the base handling runs.
bool TCustomLineSocket::TriggerDataAvailable(quint16 ErrCode) {
  if (!line_mode_ || line_end_.isEmpty() || SocksState != socksRelay)
    return TCustomSocksSocket::TriggerDataAvailable(ErrCode);

  int got = 0;
  if (SocketHandle.load() != KVS_INVALID_SOCKET) {
    int n = TCustomSocksSocket::GetRcvdCount();
    if (n < 0) return true;
    // When nothing is reported waiting, a 255-byte read is still attempted.
    if (n == 0) n = 255;
    // Grows the buffer for the new bytes plus the terminating zero. With 20 held and 100 waiting
    // it needs 121 bytes.
    if (LineBuffer.size() < line_count_ + n + 1) LineBuffer.resize(line_count_ + n + 1);
    // Counted in ReadCount when the application takes the bytes, not here.
    got = TCustomSocksSocket::RecvRaw(LineBuffer.data() + line_count_, n, 0);
    if (got < 0) last_error_ = Sock_WSAGetLastError();
  }
  if (got <= 0) {
    if (line_count_ == 0) return true;
    // With no new bytes, the held ones still go through the search below.
    got = 0;
  }

  QByteArray echo;
  if (got > 0) {
    if (line_edit_) {
      // Editing rewrites the new bytes and may lower both got and line_count_. Its echo is taken
      // only after this.
      EditLine(got);
      echo.swap(pending_echo_);
    } else if (line_echo_)
      echo = QByteArray(LineBuffer.constData() + line_count_, got);
  }
  // Only bytes already searched can be skipped: not those held in another
  // mode or under another line end, nor a line left unread at the front.
  line_searched_ = std::min(line_searched_, line_count_);  // editing may have taken bytes back
  // When every held byte was already searched, the search resumes line_end_.size() bytes back, so
  // a line end split across two reads is still found. With 10 held and CRLF, it resumes at 8.
  qsizetype start =
      line_searched_ == line_count_ ? std::max<qsizetype>(0, line_count_ - line_end_.size()) : 0;
  line_count_ += got;
  LineBuffer[line_count_] = '\0';
  if (!echo.isEmpty()) {
    Send(echo.constData(), static_cast<int>(echo.size()));
    if (line_count_ == 0) return true;  // the send closed the connection
  }

  while (line_mode_ && line_count_ > 0) {
    qsizetype i = line_end_.isEmpty()
                      ? -1
                      : QByteArrayView(LineBuffer.constData(), line_count_).indexOf(line_end_, start);
    if (i < 0) {
      line_searched_ = line_count_;
      // No line end yet. If more than line_limit_ bytes are held, the handler is asked, and unless
      // it says otherwise the bytes are cleared.
      if (line_limit_ > 0 && line_count_ > line_limit_) {
        LineClearData = true;
        TriggerLineLimitExceeded(static_cast<int>(line_count_), LineClearData);
        if (LineClearData) {
          LineLength = 0;
          line_count_ = 0;
          LineClearData = false;
        }
      }
      break;
    }
    // The line includes its end: "ab\r\n" found at index 2 gives a LineLength of 4.
    LineLength = i + line_end_.size();
    LineFound = true;
    if (!OfferLine()) break;  // left pending; offered again with the next data
    // Taking a line moved the front of the buffer, so the next search starts at 0.
    start = 0;
    // Does nothing while line mode stays on. If the handler turned it off, the rest goes out
    // unframed.
    OfferUnframed();
  }
  return true;
}

// Handles the Len new bytes at line_count_. Backspace removes the last output byte, even one held
// from earlier, and tab pads with spaces to the next multiple of 8. It writes in place until the
// first backspace or tab, then builds a copy in work. Afterwards line_count_ becomes the lowest
// position changed, and Len the bytes beyond it, so the caller adds them back as new. For example,
// with "ab" held and new "c\b\bd", out runs 3, 2, 1, 2 and low is 1, leaving "ad" with line_count_
// 1 and Len 1.
void TCustomLineSocket::EditLine(int& Len) {
  static const char BackspaceEcho[] = {8, ' ', 8};
  qsizetype out = line_count_;
  qsizetype low = line_count_;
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
    const char c = LineBuffer.at(line_count_ + j);
    if (c == 8) {
      // The erase sequence is echoed only when there is a byte to erase.
      if (line_echo_ && out > 0) echo.append(BackspaceEcho, 3);
      startEditing(line_count_ + j);
      if (out > 0) {
        --out;
        low = std::min(low, out);
      }
    } else if (c == 9) {
      startEditing(line_count_ + j);
      do {
        if (line_echo_) echo.append(' ');
        put(' ');
      } while (out % 8 != 0);
    } else {
      if (line_echo_) echo.append(c);
      put(c);
    }
  }
  if (editing) {
    if (LineBuffer.size() < out + 1) LineBuffer.resize(out + 1);
    std::memcpy(LineBuffer.data(), work.constData(), static_cast<size_t>(out));
    LineBuffer[out] = '\0';
    line_count_ = low;
    Len = static_cast<int>(out - low);
  }
  // Sent by the caller once the buffer is consistent again.
  pending_echo_ += echo;
}

// Before the close event, held bytes are offered: each complete line in turn, then any rest
// without a line end as one last line. This is skipped while LineClearData is set.
void TCustomLineSocket::TriggerSessionClosed(quint16 ErrCode) {
  if (line_mode_ && line_count_ > 0 && !LineClearData) {
    // Complete lines still held first, then the unfinished rest as the last.
    while (line_mode_ && line_count_ > 0) {
      qsizetype i =
          line_end_.isEmpty() ? -1 : QByteArrayView(LineBuffer.constData(), line_count_).indexOf(line_end_);
      // With no line end found, all the held rest is offered as the line.
      LineLength = i >= 0 ? i + line_end_.size() : line_count_;
      if (!OfferLine()) break;
    }
    OfferUnframed();
  }
  // The buffer is freed before the base close event fires.
  FreeLineBuffer();
  TCustomSocksSocket::TriggerSessionClosed(ErrCode);
}

void TCustomLineSocket::ResetToDefaults() {
  TCustomSocksSocket::ResetToDefaults();
  FreeLineBuffer();
}
