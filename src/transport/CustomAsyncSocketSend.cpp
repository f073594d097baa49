/*
 * Queues outgoing bytes in chunked buffers and pushes them to the socket, and reads incoming bytes
 * through overridable receive hooks. Send appends to SendQueue under the shared send-queue lock,
 * then TryToSend sends the front buffer one call at a time, fires the sent-data event after each
 * positive send, and sorts errors into close, wait or report. QueueDrained is the flag that Send
 * and Flush read to learn whether anything is left; TryToSend sets it when the queue empties or
 * the handle is gone. ReceiveLoop keeps raising the data-available event while the socket reports
 * waiting bytes. Receive, ReceiveStr and GetRcvdCount all go through RecvRaw and GetRcvdCount,
 * which subclasses override to serve bytes they already hold.
 */
#include "transport/CustomAsyncSocket.h"

#include <mutex>

#include "platform/CodePage.h"
#include "transport/SocketEntries.h"

// Returns Len when bytes were queued and 0 when Len is zero or less. In any state other than
// connected or socks-connected it sets the not-connected error, reports it, and returns -1.
int TCustomAsyncSocket::Send(const void* Data, int Len) {
  TSocketState st = State();
  if (st != wsConnected && st != wsSocksConnected) {
    Sock_WSASetLastError(KVS_WSAENOTCONN);
    SocketError(QStringLiteral("Send"));
    return -1;
  }
  QueueDrained = false;
  int result = 0;
  if (Len > 0) {
    QueueData(Data, Len);
    result = Len;
  }
  // After the flag was cleared above, it is true here only if another thread's TryToSend emptied
  // the queue in between, so nothing is left to push.
  if (QueueDrained) return result;
  TryToSend();
  // When this call emptied the queue, a write-ready select message for the handle is posted to the
  // owner's loop.
  if (QueueDrained) PostSocketMessage(WM_SOCKET_SELECT, SocketHandle.load(), KVS_MAKELPARAM(KVS_FD_WRITE, 0));
  return result;
}

// An empty string returns 0 without touching the queue or the connection state.
int TCustomAsyncSocket::SendStr(const QByteArray& Str) {
  if (Str.isEmpty()) return 0;
  return Send(Str.constData(), static_cast<int>(Str.size()));
}

int TCustomAsyncSocket::SendStr(const QString& Str) { return SendStr(kvx::CodePage::FromUnicode(Str)); }

// Writes into the last queued buffer and appends buffers of send_chunk_size_ until all of Len is
// taken, advancing by whatever Write took. For example, if Write takes 1000 of 5000 bytes, p moves
// by 1000, Len drops to 4000, and a new buffer receives the rest.
void TCustomAsyncSocket::QueueData(const void* Data, int Len) {
  if (Len <= 0 || !Data) return;
  const char* p = static_cast<const char*>(Data);
  std::lock_guard lock(kvx::sock::SendQueueLock());
  if (SendQueue.empty()) SendQueue.push_back(std::make_unique<TBuffer>(send_chunk_size_));
  for (;;) {
    int n = SendQueue.back()->Write(p, Len);
    p += n;
    Len -= n;
    if (Len <= 0) break;
    SendQueue.push_back(std::make_unique<TBuffer>(send_chunk_size_));
  }
  QueueDrained = false;
}

// Datagram sockets name SockAddr as the destination on every call; other socket types use a plain
// send. Both use send_flags_.
int TCustomAsyncSocket::SendCall(const void* Data, int Len) {
  if (SocketType == KVS_SOCK_DGRAM)
    return Sock_sendto(SocketHandle, static_cast<const char*>(Data), Len, send_flags_,
                       reinterpret_cast<kvs_sockaddr*>(&SockAddr), sizeof SockAddr);
  return Sock_send(SocketHandle, static_cast<const char*>(Data), Len, send_flags_);
}

// Sends directly and skips the queue. The sent-data event fires only for a positive count, and an
// error result is passed back unchanged.
int TCustomAsyncSocket::RawSend(const void* Data, int Len) {
  int r = SendCall(Data, Len);
  if (r > 0) TriggerSendData(r);
  return r;
}

// Repeats until the queue is empty, the handle is invalid, a send returns 0, the socket would
// block, or an error occurs.
void TCustomAsyncSocket::TryToSend() {
  // The lock covers each queue change with its send call (so bytes leave in
  // queue order whichever thread sends), never an event.
  for (;;) {
    int sent = 0;
    int error = 0;
    kvs_socket_t handle;
    {
      std::lock_guard lock(kvx::sock::SendQueueLock());
      handle = SocketHandle.load();
      if (handle == KVS_INVALID_SOCKET || SendQueue.empty()) {
        QueueDrained = true;
        return;
      }
      int n = 0;
      const char* p = nullptr;
      for (;;) {
        // Peek returns the unsent part of the front buffer. Exhausted buffers are dropped, but the
        // last one stays so QueueData can refill it.
        p = SendQueue.front()->Peek(n);
        if (n > 0) break;
        if (SendQueue.size() > 1) {
          SendQueue.pop_front();
        } else {
          QueueDrained = true;
          return;
        }
      }
      sent = SendCall(p, n);
      // A zero return ends the attempt and leaves the queue and QueueDrained as they are.
      if (sent == 0) return;
      if (sent < 0) {
        error = Sock_WSAGetLastError();
      } else {
        SendQueue.front()->Remove(sent);
      }
    }
    // After a partial send too: the library raises the next send-room
    // notice only after a send that would block.
    if (sent > 0) {
      TriggerSendData(sent);
      continue;
    }
    switch (error) {
      // These codes mean the connection is gone. The close runs on the owner thread, either
      // directly or through a posted WM_SOCKET_SEND_FAILED message carrying the handle and the
      // code.
      case KVS_WSAECONNRESET:
      case KVS_WSAENOTSOCK:
      case KVS_WSAENOTCONN:
      case KVS_WSAEINVAL:
      case KVS_WSAECONNABORTED:
        last_error_ = error;
        if (IsOwnerThread())
          CloseAfterSendError(error);
        else
          PostSocketMessage(WM_SOCKET_SEND_FAILED, handle, error);
        return;
      // The bytes stay queued for a later call.
      case KVS_WSAEWOULDBLOCK: return;
      default:
        // The code captured under the lock is restored as the last error so that SocketError
        // reports it.
        Sock_WSASetLastError(error);
        SocketError(QStringLiteral("TryToSend failed"));
        return;
    }
  }
}

// Uses the same lock as TryToSend, so a send in progress finishes before the buffers go.
void TCustomAsyncSocket::ClearSendQueue() {
  std::lock_guard lock(kvx::sock::SendQueueLock());
  SendQueue.clear();
}

// Blocks the caller and alternates sends with message pumping, so socket notifications keep
// arriving, until the queue drains or the handle becomes invalid.
void TCustomAsyncSocket::Flush() {
  while (SocketHandle.load() != KVS_INVALID_SOCKET && !QueueDrained) {
    TryToSend();
    MessagePump();
  }
}

// Offers received data again and again while bytes are waiting. When no handler takes them, up to
// 1024 bytes are read and dropped. A would-block result ends the loop without recording an error.
void TCustomAsyncSocket::ReceiveLoop(quint16 ErrCode, TAsyncSocketOptions Options) {
  try {
    for (;;) {
      last_error_ = 0;
      if (!TriggerDataAvailable(ErrCode)) {
        char discard[1024];
        if (RecvRaw(discard, sizeof discard, 0) < 0) {
          int e = Sock_WSAGetLastError();
          last_error_ = e == KVS_WSAEWOULDBLOCK ? 0 : e;
          if (e == KVS_WSAEWOULDBLOCK) break;
        }
      }
      if (Options.testFlag(wsoNoReceiveLoop)) break;
      if (last_error_ != 0) {
        // A value of -1 stops the loop but is not kept as an error.
        if (last_error_ == -1) last_error_ = 0;
        break;
      }
      if (SocketHandle.load() == KVS_INVALID_SOCKET) break;
      kvs_u_long waiting = 0;
      if (Sock_ioctlsocket(SocketHandle, static_cast<long>(KVS_FIONREAD), &waiting) != 0) {
        last_error_ = Sock_WSAGetLastError();
        break;
      }
      // Stops once FIONREAD reports nothing waiting; otherwise the next pass offers the new bytes.
      if (waiting == 0) break;
    }
  } catch (...) {
  }
}

// Only successful reads add to read_count_. On failure the socket error is stored in last_error_.
int TCustomAsyncSocket::Receive(void* Buffer, int BufferSize) {
  int r = RecvRaw(Buffer, BufferSize, 0);
  if (r < 0)
    last_error_ = Sock_WSAGetLastError();
  else
    read_count_ += r;
  return r;
}

// Sizes the buffer from GetRcvdCount and uses 255 when that count is 0, so a read is still tried.
// Returns empty on error or when nothing arrived. For example, a count of 40 followed by a 30-byte
// read returns 30 bytes.
QByteArray TCustomAsyncSocket::ReceiveStr() {
  int n = GetRcvdCount();
  if (n < 0) return QByteArray();
  if (n == 0) n = 255;
  QByteArray s(n, '\0');
  int got = Receive(s.data(), n);
  if (got <= 0) return QByteArray();
  s.truncate(got);
  return s;
}

// Uses FIONREAD on the handle. On failure it reports the error and returns -1.
int TCustomAsyncSocket::GetRcvdCount() {
  kvs_u_long waiting = 0;
  if (Sock_ioctlsocket(SocketHandle, static_cast<long>(KVS_FIONREAD), &waiting) != 0) {
    SocketError(QStringLiteral("ioctlSocket"));
    return -1;
  }
  return static_cast<int>(waiting);
}

// This is the base read from the socket. Subclasses override it to hand out bytes they already
// hold before reading the socket.
int TCustomAsyncSocket::RecvRaw(void* Buffer, int BufferSize, int Flags) {
  return Sock_recv(SocketHandle, static_cast<char*>(Buffer), BufferSize, Flags);
}
