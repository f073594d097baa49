/*
 * Puts the socket into a listening or receiving state and handles the per-datagram and accept
 * calls that follow. Listen resolves the protocol, port and address, then binds SockAddr, which
 * here is the local endpoint. Each step moves the state through wsBound and wsListening. A stream
 * socket then waits for connections through Accept. A datagram or raw socket is also reported as
 * connected, and it exchanges data through SendTo and ReceiveFrom. Small helpers test, clear and
 * compare timeval values.
 */
#include "transport/CustomAsyncSocket.h"

#include "platform/CodePage.h"
#include "transport/SocketEntries.h"
#include "transport/SocketWindow.h"

void TCustomAsyncSocket::Listen() {
  // A second Listen would lose the first socket.
  if (SocketHandle.load() != KVS_INVALID_SOCKET) {
    RaiseException(QStringLiteral("Listen: socket already in use"));
    return;
  }
  if (!PortAssigned) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("listen: port not assigned"));
    return;
  }
  if (!ProtoAssigned) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("listen: protocol not assigned"));
    return;
  }
  if (!AddrAssigned) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("listen: address not assigned"));
    return;
  }
  QString failure;
  try {
    if (!ProtoResolved) {
      // A "raw_" prefix asks for a raw socket for the protocol named after it, so "raw_icmp"
      // resolves "icmp". Without it, UDP gives a datagram socket and every other protocol a stream
      // socket.
      if (proto_.left(4).toLower() == QLatin1String("raw_")) {
        SocketType = KVS_SOCK_RAW;
        ProtoNum = ResolveProto(proto_.mid(4, 10));
      } else {
        ProtoNum = ResolveProto(proto_);
        SocketType = ProtoNum == KVS_IPPROTO_UDP ? KVS_SOCK_DGRAM : KVS_SOCK_STREAM;
      }
      ProtoResolved = true;
    }
    // false: the local port fields are not used here, because the socket binds to port_ and addr_
    // themselves.
    ResolvePortAndAddr(false);
  } catch (const std::exception& e) {
    failure = QStringLiteral("Listen: ") + kvx::CodePage::ToUnicode(QByteArrayView(e.what()));
  }
  if (!failure.isNull()) {
    RaiseException(failure);
    return;
  }

  if (!OpenHandle(QStringLiteral("socket"))) return;
  // Address reuse applies only to datagram sockets, and only when reuse_addr_ asks for it.
  if (SocketType == KVS_SOCK_DGRAM && reuse_addr_) {
    int on = -1;
    if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_REUSEADDR, reinterpret_cast<char*>(&on), 4) !=
        0) {
      DropHandle(QStringLiteral("setsockopt(SO_REUSEADDR)"));
      return;
    }
  }
  if (Sock_bind(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&SockAddr), sizeof SockAddr) != 0) {
    DropHandle(QStringLiteral("Bind"));
    return;
  }
  ChangeState(wsBound);

  switch (SocketType) {
    case KVS_SOCK_STREAM:
      // listen_backlog_ caps how many pending connections the stack queues before Accept takes
      // them.
      if (Sock_listen(SocketHandle, listen_backlog_) != 0) {
        SocketError(QStringLiteral("Listen"));
        return;
      }
      break;
    case KVS_SOCK_DGRAM:
      if (multi_cast_) {
        // The interface is the address just bound.
        const uint32_t membership[2] = {static_cast<uint32_t>(Sock_inet_addr(
                                            kvx::CodePage::FromUnicode(multi_cast_addr_str_).constData())),
                                        SockAddr.sin_addr.s_addr};
        if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_IP, KVS_IP_ADD_MEMBERSHIP,
                            reinterpret_cast<const char*>(membership), sizeof membership) != 0) {
          SocketError(QStringLiteral("setsockopt(IP_ADD_MEMBERSHIP)"));
          return;
        }
      }
      break;
    case KVS_SOCK_RAW:
      // SIO_RCVALL with 1 makes the raw socket receive all IP traffic on the bound interface.
      if (component_options_.testFlag(wsoSIO_RCVALL)) {
        kvs_u_long in = 1;
        kvs_u_long out = 0;
        kvs_u_long returned = 0;
        if (GuardedWSAIoctl(SocketHandle, KVS_SIO_RCVALL, &in, sizeof in, &out, sizeof out, &returned,
                            nullptr, nullptr) != 0) {
          // Closed first: the raise must not leave the socket behind.
          int code = Sock_WSAGetLastError();
          Close();
          Sock_WSASetLastError(code);
          SocketError(QStringLiteral("WSAIoctl(SIO_RCVALL)"));
          return;
        }
      }
      break;
    default: SocketError(QStringLiteral("Listen: unexpected protocol.")); return;
  }

  // Selected before any event fires, so that a handler may close.
  SelectEvents = SocketType == KVS_SOCK_STREAM ? KVS_FD_ACCEPT | KVS_FD_CLOSE
                                               : KVS_FD_ACCEPT | KVS_FD_CLOSE | KVS_FD_READ | KVS_FD_WRITE;
  if (Sock_WSAAsyncSelect(SocketHandle, WindowHandle->Target(), WM_SOCKET_SELECT, SelectEvents) != 0) {
    SocketError(QStringLiteral("WSAASyncSelect"));
    return;
  }
  ChangeState(wsListening);
  // Datagram and raw sockets have no accept step, so they go from listening straight to connected
  // and the session is announced at once.
  if (SocketType != KVS_SOCK_STREAM) {
    ChangeState(wsConnected);
    NotifySessionConnected(0);
  }
}

// Accepted only in wsListening. The peer's address is written into SockAddr, which replaces the
// bound endpoint kept there.
kvs_socket_t TCustomAsyncSocket::Accept() {
  if (State() != wsListening) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("not a listening socket"));
    return KVS_INVALID_SOCKET;
  }
  int len = sizeof SockAddr;
  AcceptedHandle = Sock_accept(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&SockAddr), &len);
  if (AcceptedHandle == KVS_INVALID_SOCKET) {
    SocketError(QStringLiteral("Accept"));
    return KVS_INVALID_SOCKET;
  }
  return AcceptedHandle;
}

int TCustomAsyncSocket::SendTo(const kvs_sockaddr_in& Dest, int DestLen, const void* Data, int Len) {
  int r = Sock_sendto(SocketHandle, static_cast<const char*>(Data), Len, send_flags_,
                      reinterpret_cast<const kvs_sockaddr*>(&Dest), DestLen);
  if (r > 0) {
    TriggerSendData(r);
    // Winsock sends FD_WRITE only after a send has failed with WSAEWOULDBLOCK. When the queue is
    // empty, a datagram socket posts itself one so that the write-ready path runs again. The low
    // word of the lParam carries the event and the high word error 0.
    if (QueueDrained && SocketType == KVS_SOCK_DGRAM)
      PostSocketMessage(WM_SOCKET_SELECT, SocketHandle.load(), KVS_MAKELPARAM(KVS_FD_WRITE, 0));
  }
  return r;
}

int TCustomAsyncSocket::ReceiveFrom(void* Buffer, int BufferSize, kvs_sockaddr_in& From, int& FromLen) {
  int r = RecvFromRaw(Buffer, BufferSize, From, FromLen);
  // A negative result records the error. Zero or more adds to read_count_.
  if (r < 0)
    last_error_ = Sock_WSAGetLastError();
  else
    read_count_ += r;
  return r;
}

int TCustomAsyncSocket::RecvFromRaw(void* Buffer, int BufferSize, kvs_sockaddr_in& From, int& FromLen) {
  return Sock_recvfrom(SocketHandle, static_cast<char*>(Buffer), BufferSize, 0,
                       reinterpret_cast<kvs_sockaddr*>(&From), &FromLen);
}

bool TCustomAsyncSocket::TimeValIsSet(const kvs_timeval& T) const { return T.tv_sec != 0 || T.tv_usec != 0; }

void TCustomAsyncSocket::TimeValClear(kvs_timeval& T) const {
  T.tv_sec = 0;
  T.tv_usec = 0;
}

bool TCustomAsyncSocket::TimeValCompare(const kvs_timeval& A, const kvs_timeval& B, bool Equal) const {
  bool same = A.tv_sec == B.tv_sec && A.tv_usec == B.tv_usec;
  // Equal picks the test: true asks whether A and B match, false whether they differ.
  return Equal ? same : !same;
}
