/*
 * Opens, configures and connects the socket for an outgoing session, and adopts an already-open
 * handle. Connect checks that port, address and protocol are assigned, then resolves them once and
 * caches the results behind the *Resolved flags. It then opens the handle, records the buffer
 * sizes and applies options that depend on the socket type, with helpers for binding, linger and
 * keep-alive. After that it registers for window-message notification and either reports a
 * datagram session as connected at once or starts a TCP connect. Dup takes a handle from elsewhere
 * and runs the same buffer, linger and event setup.
 */
#include "transport/CustomAsyncSocket.h"

#include <QtEndian>

#include <cstring>

#include "platform/CodePage.h"
#include "transport/SocketEntries.h"
#include "transport/SocketWindow.h"

// Each value is resolved once and cached, so a second Connect reuses it. Only the low 16 bits of
// the port are kept, so 70000 becomes 4464. The local port is resolved only when LocalPortToo is
// set; Listen passes false.
void TCustomAsyncSocket::ResolvePortAndAddr(bool LocalPortToo) {
  if (!PortResolved) {
    PortNum = ResolvePort(port_, proto_) & 0xFFFF;
    // The socket address holds the port in network byte order, while PortNum keeps the host-order
    // value.
    SockAddr.sin_port = qToBigEndian(static_cast<quint16>(PortNum));
    PortResolved = true;
  }
  if (LocalPortToo && !LocalPortResolved) {
    LocalPortNum = ResolvePort(local_port_, proto_) & 0xFFFF;
    LocalPortResolved = true;
  }
  if (!AddrResolved) {
    SockAddr.sin_addr.s_addr = ResolveHost(addr_);
    AddrResolved = true;
  }
}

// The send queue is emptied before a new handle exists, so no data queued for an earlier
// connection goes out on it.
bool TCustomAsyncSocket::OpenHandle(const QString& Operation) {
  ClearSendQueue();
  SocketHandle = Sock_socket(AddrFormat, SocketType, ProtoNum);
  if (SocketHandle.load() != KVS_INVALID_SOCKET) return true;
  SocketError(Operation);
  return false;
}

// closesocket can overwrite the last error, so the code is saved first and restored, and
// SocketError then reports the original failure.
void TCustomAsyncSocket::DropHandle(const QString& Operation) {
  int code = Sock_WSAGetLastError();
  kvs_socket_t h = SocketHandle.exchange(KVS_INVALID_SOCKET);
  if (h != KVS_INVALID_SOCKET) Sock_closesocket(h);
  Sock_WSASetLastError(code);
  SocketError(Operation);
}

void TCustomAsyncSocket::Connect() {
  // A handle left over from a session that has reached wsClosed may be reused. Any other live
  // handle is refused.
  if (SocketHandle.load() != KVS_INVALID_SOCKET && State() != wsClosed) {
    RaiseException(QStringLiteral("Connect: Socket already in use"));
    return;
  }
  if (!PortAssigned) {
    RaiseException(QStringLiteral("Connect: No Port Specified"));
    return;
  }
  if (!AddrAssigned) {
    RaiseException(QStringLiteral("Connect: No IP Address Specified"));
    return;
  }
  if (!ProtoAssigned) {
    RaiseException(QStringLiteral("Connect: No Protocol Specified"));
    return;
  }
  QString failure;
  // Resolution errors arrive as C++ exceptions. They are turned into a message and raised outside
  // the catch block.
  try {
    if (!ProtoResolved) {
      ProtoNum = ResolveProto(proto_);
      // TCP maps to a stream socket and UDP to a datagram socket; any other protocol number
      // becomes a raw socket.
      SocketType = ProtoNum == KVS_IPPROTO_TCP   ? KVS_SOCK_STREAM
                   : ProtoNum == KVS_IPPROTO_UDP ? KVS_SOCK_DGRAM
                                                 : KVS_SOCK_RAW;
      ProtoResolved = true;
    }
    ResolvePortAndAddr(true);
  } catch (const std::exception& e) {
    failure = QStringLiteral("connect: ") + kvx::CodePage::ToUnicode(QByteArrayView(e.what()));
  }
  if (!failure.isNull()) {
    RaiseException(failure);
    return;
  }

  if (!OpenHandle(QStringLiteral("Connect (socket)"))) return;
  // The option length is the size of an int, and getsockopt writes the buffer size into size.
  int len = 4;
  int size = 0;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_SNDBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    DropHandle(QStringLiteral("getsockopt(SO_SNDBUF)"));
    return;
  }
  snd_buf_size_ = size;
  len = 4;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_RCVBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    DropHandle(QStringLiteral("getsockopt(SO_RCVBUF)"));
    return;
  }
  rcv_buf_size_ = size;

  // A state-change handler may close or change the socket. If the state is no longer wsOpened,
  // setup stops with WSAEINVAL.
  ChangeState(wsOpened);
  if (State() != wsOpened) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("Connect (Invalid operation in OnChangeState)"));
    return;
  }

  // Datagram sockets are always bound so that replies have a fixed local port to return to.
  if (SocketType == KVS_SOCK_DGRAM) {
    BindSocket();
    if (multi_cast_) {
      // The TTL option is set only when the wanted TTL differs from 1.
      if (multi_cast_ip_ttl_ != 1) {
        int ttl = multi_cast_ip_ttl_;
        if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_IP, KVS_IP_MULTICAST_TTL, reinterpret_cast<char*>(&ttl),
                            4) != 0) {
          SocketError(QStringLiteral("setsockopt(IP_MULTICAST_TTL)"));
          return;
        }
      }
      // A specific local address selects the interface that outgoing multicast leaves by.
      if (local_addr_ != QLatin1String("0.0.0.0")) {
        uint32_t iface;
        try {
          iface = ResolveHost(local_addr_);
        } catch (const std::exception& e) {
          RaiseException(QStringLiteral("connect: ") + kvx::CodePage::ToUnicode(QByteArrayView(e.what())));
          return;
        }
        if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_IP, KVS_IP_MULTICAST_IF,
                            reinterpret_cast<char*>(&iface), 4) != 0) {
          SocketError(QStringLiteral("setsockopt(IP_MULTICAST_IF)"));
          return;
        }
      }
    }
    if (SockAddr.sin_addr.s_addr == KVS_INADDR_NONE) {
      int on = 1;
      if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_BROADCAST, reinterpret_cast<char*>(&on), 4) !=
          0) {
        SocketError(QStringLiteral("setsockopt(SO_BROADCAST)"));
        return;
      }
    }
  } else {
    // A nonzero value turns the option on. The same variable also turns on TCP_NODELAY below.
    int on = -1;
    if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_REUSEADDR, reinterpret_cast<char*>(&on), 4) !=
        0) {
      SocketError(QStringLiteral("setsockopt(SO_REUSEADDR)"));
      return;
    }
    if (component_options_.testFlag(wsoTcpNoDelay)) {
      if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_TCP, KVS_TCP_NODELAY, reinterpret_cast<char*>(&on), 4) !=
          0) {
        SocketError(QStringLiteral("setsockopt(IPPROTO_TCP, TCP_NODELAY)"));
        return;
      }
    }
    SetLingerOption();
    SetKeepAliveOption();
    // A stream socket is bound only when a local port or address was given. Otherwise connect
    // picks them.
    if (LocalPortNum != 0 || local_addr_ != QLatin1String("0.0.0.0")) BindSocket();
  }

  SelectEvents = KVS_FD_READ | KVS_FD_WRITE | KVS_FD_ACCEPT | KVS_FD_CONNECT | KVS_FD_CLOSE;
  // After WSAAsyncSelect the socket is non-blocking, and read, write, connect and close events
  // arrive as WM_SOCKET_SELECT messages at the window.
  if (Sock_WSAAsyncSelect(SocketHandle, WindowHandle->Target(), WM_SOCKET_SELECT, SelectEvents) != 0) {
    SocketError(QStringLiteral("WSAAsyncSelect"));
    return;
  }

  // Datagrams have no handshake, so the session counts as connected as soon as events are
  // registered.
  if (SocketType == KVS_SOCK_DGRAM) {
    ChangeState(wsConnected);
    NotifySessionConnected(0);
    return;
  }
  if (CheckLogOption(loWsockInfo))
    DebugLog(loWsockInfo, QStringLiteral("TAsyncSocket will connect to %1:%2")
                              .arg(kvx::DottedText(SockAddr.sin_addr.s_addr))
                              .arg(Sock_ntohs(SockAddr.sin_port)));
  // Immediate success and WSAEWOULDBLOCK both leave the socket in wsConnecting. The outcome
  // arrives later as an FD_CONNECT message.
  if (Sock_connect(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&SockAddr), sizeof SockAddr) == 0) {
    ChangeState(wsConnecting);
    return;
  }
  int code = Sock_WSAGetLastError();
  if (code == KVS_WSAEWOULDBLOCK) {
    ChangeState(wsConnecting);
    return;
  }
  last_error_ = code;
  SocketError(QStringLiteral("Connect"));
}

// Binds to local_addr_ and LocalPortNum, then reads back the real port. With port 0 the stack
// picks one, say 50123, and LocalPortNum and local_port_ become 50123 and "50123".
void TCustomAsyncSocket::BindSocket() {
  kvs_sockaddr_in local{};
  local.sin_family = KVS_AF_INET;
  local.sin_port = Sock_htons(static_cast<kvs_u_short>(LocalPortNum));
  try {
    local.sin_addr.s_addr = ResolveHost(local_addr_);
  } catch (const std::exception& e) {
    RaiseException(QStringLiteral("Bind socket failed - ") +
                   kvx::CodePage::ToUnicode(QByteArrayView(e.what())));
    return;
  }
  if (Sock_bind(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&local), sizeof local) != 0) {
    RaiseException(QStringLiteral("Bind socket failed - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
    return;
  }
  kvs_sockaddr_in bound{};
  int len = sizeof bound;
  if (Sock_getsockname(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&bound), &len) != 0) {
    RaiseException(QStringLiteral("Winsock get socket name failed - ") +
                   WinsockErrorMsg(Sock_WSAGetLastError()));
    return;
  }
  LocalPortNum = Sock_ntohs(bound.sin_port);
  local_port_ = QString::number(LocalPortNum);
}

void TCustomAsyncSocket::SetLingerOption() {
  // wsLingerNoSet leaves the system default untouched.
  if (linger_on_off_ == wsLingerNoSet) return;
  if (SocketHandle.load() == KVS_INVALID_SOCKET) {
    RaiseException(QStringLiteral("Cannot set linger option at this time"));
    return;
  }
  kvs_linger l;
  l.l_onoff = linger_on_off_ == wsLingerOn ? 1 : 0;
  // The timeout keeps only its low 16 bits, so 70000 becomes 4464.
  l.l_linger = static_cast<kvs_u_short>(linger_timeout_ & 0xFFFF);
  if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_LINGER, reinterpret_cast<char*>(&l), sizeof l) !=
      0)
    SocketError(QStringLiteral("setsockopt(SO_LINGER)"));
}

void TCustomAsyncSocket::SetKeepAliveOption() {
  // wsKeepAliveOnSystem turns keep-alive on with the system timings. Any other non-off setting
  // passes keep_alive_time_ and keep_alive_interval_ through SIO_KEEPALIVE_VALS.
  if (keep_alive_on_off_ == wsKeepAliveOff) return;
  if (keep_alive_on_off_ == wsKeepAliveOnSystem) {
    int on = 1;
    if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_KEEPALIVE, reinterpret_cast<char*>(&on), 4) != 0)
      SocketError(QStringLiteral("setsockopt(SO_KEEPALIVE)"));
    return;
  }
  kvs_keepalive_vals in{1, static_cast<kvs_u_long>(keep_alive_time_),
                        static_cast<kvs_u_long>(keep_alive_interval_)};
  char out[12];
  kvs_u_long returned = 0;
  if (GuardedWSAIoctl(SocketHandle, KVS_SIO_KEEPALIVE_VALS, &in, sizeof in, out, sizeof out, &returned,
                      nullptr, nullptr) != 0)
    SocketError(QStringLiteral("Sock_WSAIoctl(SIO_KEEPALIVE_VALS)"));
}

// Adopts NewHandle in place of the current socket. Zero and invalid handles are refused with
// WSAEINVAL.
void TCustomAsyncSocket::Dup(kvs_socket_t NewHandle) {
  if (NewHandle == 0 || NewHandle == KVS_INVALID_SOCKET) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("Dup"));
    return;
  }
  if (State() != wsClosed) {
    // The old handle is cleared before it is closed, so the stored value never names a closed
    // socket.
    kvs_socket_t old = SocketHandle.exchange(KVS_INVALID_SOCKET);
    if (Sock_closesocket(old) != 0) {
      SocketError(QStringLiteral("Dup (closesocket)"));
      return;
    }
    ChangeState(wsClosed);
  }
  SocketHandle = NewHandle;
  int len = 4, size = 0;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_SNDBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    SocketError(QStringLiteral("getsockopt(SO_SNDBUF)"));
    return;
  }
  snd_buf_size_ = size;
  len = 4;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_RCVBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    SocketError(QStringLiteral("getsockopt(SO_RCVBUF)"));
    return;
  }
  rcv_buf_size_ = size;
  SetLingerOption();
  // The adopted handle is taken as already connected, so it gets only read, write and close
  // events, without accept or connect.
  SelectEvents = KVS_FD_READ | KVS_FD_WRITE | KVS_FD_CLOSE;
  if (Sock_WSAAsyncSelect(SocketHandle, WindowHandle->Target(), WM_SOCKET_SELECT, SelectEvents) != 0) {
    SocketError(QStringLiteral("WSAAsyncSelect"));
    return;
  }
  DupConnected();
}

void TCustomAsyncSocket::DupConnected() { ChangeState(wsConnected); }
