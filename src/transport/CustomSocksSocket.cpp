/*
 * Puts a SOCKS 4, 4A or 5 client negotiation in front of a TCP connect. Connect checks the request
 * sizes and resolves the socks server's address into SockAddr and the target port into PortNum. It
 * then sets SocksState to socksNegotiateMethod and lets the base connect to the server. When that
 * connection completes, NotifySessionConnected sends the method offer (level 5) or the connect
 * request (levels 4 and 4A). Each reply arrives through TriggerDataAvailable, which reads it into
 * SocksReply and moves SocksState through authenticating and requesting to socksRelay. Only then
 * does the application get its connected notice and data, with any bytes that came behind the
 * final reply served first. Every failure goes through FailSocks.
 */
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "platform/CodePage.h"
#include "transport/CustomSocksSocket.h"
#include "transport/SocketEntries.h"

namespace {

// What the requests can carry: each is built in a block of 128 bytes.
constexpr int MaxSocks5Auth = 125;  // user code and password together
// A level-5 request spends 7 of the 128 bytes on version, command, reserved, address type, the
// length byte and two port bytes, leaving 121. The auth request's version byte and two length
// bytes leave 125.
constexpr int MaxSocks5Host = 121;
// Version, command, port and address take 8 bytes, and the user code's zero takes 1, leaving 119.
constexpr int MaxSocks4User = 119;
// As for level 4, plus the host name's terminating zero, leaving 118.
constexpr int MaxSocks4AUserHost = 118;

// The size checks and the requests both use this conversion, so the sizes checked match the bytes
// sent.
QByteArray Bytes(const QString& s) { return kvx::CodePage::FromUnicode(s); }

// Gives texts for 20004 to 20011, which TriggerDataAvailable derives as 20003 plus a level-5 reply
// code from 1 to 8. Any other code gives a null string.
QString SocksErrorText(int Code) {
  switch (Code) {
    case 20004: return QStringLiteral("general SOCKS server failure");
    case 20005: return QStringLiteral("connection not allowed by ruleset");
    case 20006: return QStringLiteral("network unreachable");
    case 20007: return QStringLiteral("host unreachable");
    case 20008: return QStringLiteral("connection refused");
    case 20009: return QStringLiteral("time to live expired");
    case 20010: return QStringLiteral("command not supported");
    case 20011: return QStringLiteral("address type not supported");
  }
  return QString();
}

QString ExceptionText(const std::exception& e) {
  // Socket exceptions keep their own message; other exceptions are converted from what().
  if (const auto* s = dynamic_cast<const ESocketException*>(&e)) return s->Message();
  return kvx::CodePage::ToUnicode(QByteArrayView(e.what()));
}

QString ExceptionClassName(const std::exception& e) {
  if (dynamic_cast<const ESocketException*>(&e)) return QStringLiteral("ESocketException");
  // For other exceptions, typeid names are implementation-defined.
  return QString::fromLatin1(typeid(e).name());
}

}  // namespace

TCustomSocksSocket::TCustomSocksSocket(QObject* Owner) : TCustomAsyncSocket(Owner) {}

// Returns to plain relay, level 5, with no server or port assigned and no leftover reply bytes.
void TCustomSocksSocket::ResetToDefaults() {
  TCustomAsyncSocket::ResetToDefaults();
  SocksState = socksRelay;
  socks_server_.clear();
  socks_port_.clear();
  SocksServerAssigned = false;
  SocksPortAssigned = false;
  socks_level_ = QStringLiteral("5");
  socks_reply_count_ = 0;
  socks_leftover_count_ = 0;
  socks_leftover_pos_ = 0;
}

// Allowed only while closed. The value is stored upper-cased, so later checks compare only against
// "4", "4A" and "5".
void TCustomSocksSocket::SetSocksLevel(const QString& Value) {
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Can't change socks level if not closed"));
    return;
  }
  if (Value != QLatin1String("4") && Value != QLatin1String("5") && Value != QLatin1String("4A") &&
      Value != QLatin1String("4a")) {
    RaiseException(QStringLiteral("Invalid socks level. Must be 4, 4A or 5."));
    return;
  }
  socks_level_ = Value.toUpper();
}

// A blank value clears the assignment, and Connect then goes straight to the base connect.
void TCustomSocksSocket::SetSocksServer(const QString& Value) {
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Can't change socks server if not closed"));
    return;
  }
  socks_server_ = Value.trimmed();
  SocksServerAssigned = !socks_server_.isEmpty();
}

void TCustomSocksSocket::SetSocksPort(const QString& Value) {
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Can't change socks port if not closed"));
    return;
  }
  socks_port_ = Value.trimmed();
  SocksPortAssigned = !socks_port_.isEmpty();
}

void TCustomSocksSocket::Connect() {
  // The base refuses a socket in use before the negotiation state is touched.
  if (!SocksServerAssigned || (SocketHandle.load() != KVS_INVALID_SOCKET && State() != wsClosed)) {
    TCustomAsyncSocket::Connect();
    return;
  }
  // Accepts "tcp" in any case, or the protocol number 6.
  if (proto_.toLower() != QLatin1String("tcp") && proto_.trimmed() != QLatin1String("6")) {
    RaiseException(QStringLiteral("TCP is the only protocol supported thru socks server"));
    return;
  }
  // Every request must fit its block; refused here, before anything is sent.
  const qsizetype host = Bytes(addr_).size();
  const qsizetype user = Bytes(socks_usercode_).size();
  if (socks_level_ == QLatin1String("5")) {
    if (host > MaxSocks5Host) {
      RaiseException(
          QStringLiteral("Connect: host name too long for the socks 5 request (%1 bytes, at most %2)")
              .arg(host)
              .arg(MaxSocks5Host));
      return;
    }
    const qsizetype auth = user + Bytes(socks_password_).size();
    if (socks_authentication_ == socksAuthenticateUsercode && auth > MaxSocks5Auth) {
      RaiseException(
          QStringLiteral(
              "Connect: user code and password too long for socks 5 (%1 bytes together, at most %2)")
              .arg(auth)
              .arg(MaxSocks5Auth));
      return;
    }
  } else if (socks_level_ == QLatin1String("4")) {
    if (user > MaxSocks4User) {
      RaiseException(QStringLiteral("Connect: user code too long for socks 4 (%1 bytes, at most %2)")
                         .arg(user)
                         .arg(MaxSocks4User));
      return;
    }
  } else if (user + host > MaxSocks4AUserHost) {
    RaiseException(
        QStringLiteral(
            "Connect: user code and host name too long for socks 4A (%1 bytes together, at most %2)")
            .arg(user + host)
            .arg(MaxSocks4AUserHost));
    return;
  }
  QString failure;
  try {
    // The server's port and address are resolved once and marked, so a repeated connect reuses
    // them.
    if (!PortResolved) {
      SockAddr.sin_port = qToBigEndian(static_cast<quint16>(ResolvePort(socks_port_, proto_) & 0xFFFF));
      PortResolved = true;
    }
    if (!AddrResolved) {
      SockAddr.sin_addr.s_addr = ResolveHost(socks_server_);
      AddrResolved = true;
    }
    // PortNum is the target's port, which goes inside the socks request. SockAddr now points at
    // the socks server.
    PortNum = ResolvePort(port_, proto_) & 0xFFFF;
    SocksState = socksNegotiateMethod;
    socks_reply_count_ = 0;
    socks_leftover_count_ = 0;
    socks_leftover_pos_ = 0;
  } catch (const std::exception& e) {
    failure = QStringLiteral("Connect: ") + ExceptionText(e);
  }
  if (!failure.isNull()) {
    RaiseException(failure);
    return;
  }
  // Refused before a socket existed: neither the negotiation nor the
  // server's address may carry over to a later connect without the server.
  auto forgetServer = [this] {
    // Applies only when no socket came into being. A connect that is in progress keeps the
    // negotiation state.
    if (SocketHandle.load() != KVS_INVALID_SOCKET || State() != wsClosed) return;
    SocksState = socksRelay;
    PortResolved = false;
    AddrResolved = false;
  };
  try {
    TCustomAsyncSocket::Connect();
  } catch (...) {
    forgetServer();
    throw;
  }
  forgetServer();
}

void TCustomSocksSocket::Listen() {
  if (SocksServerAssigned) {
    RaiseException(QStringLiteral("Listening is not supported thru socks server"));
    return;
  }
  TCustomAsyncSocket::Listen();
}

// In negotiation, the application's connected notice is held back until the socks reply;
// OnSocksConnected reports the link to the server instead.
void TCustomSocksSocket::NotifySessionConnected(quint16 ErrCode) {
  if (SocksState != socksNegotiateMethod) {
    TCustomAsyncSocket::NotifySessionConnected(ErrCode);
    return;
  }
  TriggerSocksConnected(ErrCode);
  if (ErrCode != 0) {
    // No connection to the server: nothing may be sent on it.
    SocksState = socksRelay;
    TCustomAsyncSocket::NotifySessionConnected(ErrCode);
    return;
  }
  if (socks_level_.startsWith(QLatin1Char('4'))) {
    SendSocksRequest();
    return;
  }
  // The level-5 method offer is version 5, one method, and either 2 (user name and password) or 0
  // (no authentication).
  SocksAuthMethod = socks_authentication_ == socksAuthenticateUsercode ? 2 : 0;
  const char request[3] = {5, 1, static_cast<char>(SocksAuthMethod)};
  Send(request, 3);
}

// Sends the user name and password sub-negotiation: version 1, then a length byte before the user
// and before the password.
void TCustomSocksSocket::SendSocksAuthentication() {
  QByteArray user = Bytes(socks_usercode_);
  QByteArray password = Bytes(socks_password_);
  if (user.size() + password.size() > MaxSocks5Auth) {
    // Only when the server asked for a method that was not offered.
    FailSocks(20003, QStringLiteral("authentification method not acceptable"));
    return;
  }
  SocksState = socksAuthenticating;
  TriggerSocksAuthState(socksAuthStart);
  QByteArray request;
  request.append(char(1));
  request.append(static_cast<char>(user.size()));
  request.append(user);
  request.append(static_cast<char>(password.size()));
  request.append(password);
  try {
    Send(request.constData(), static_cast<int>(request.size()));
  } catch (const std::exception&) {
  }
}

void TCustomSocksSocket::SendSocksRequest() {
  SocksState = socksRequesting;
  // The port goes high byte first: 8080 gives 0x1F then 0x90.
  const char port[2] = {static_cast<char>(PortNum >> 8), static_cast<char>(PortNum & 0xFF)};
  QByteArray request;
  if (socks_level_ == QLatin1String("5")) {
    const QByteArray host = Bytes(addr_);
    request.append("\x05\x01\x00\x03", 4);
    request.append(static_cast<char>(host.size()));
    request.append(host);
    request.append(port, 2);
  } else {
    request.append("\x04\x01", 2);
    request.append(port, 2);
    if (socks_level_ == QLatin1String("4")) {
      uint32_t address = 0;
      QString failure;
      try {
        address = ResolveHost(addr_);
      } catch (const std::exception& e) {
        failure = ExceptionClassName(e) + QLatin1Char(' ') + ExceptionText(e);
      }
      if (!failure.isNull()) {
        // A failed lookup is reported through OnSocksError with the exception's class and text,
        // then the socket closes with the same code.
        TriggerSocksError(20017, failure);
        InternalClose(true, 20017);
        return;
      }
      // Copies the same value that Connect stores in sin_addr.s_addr, byte for byte as held in
      // memory.
      request.append(reinterpret_cast<const char*>(&address), 4);
    } else {
      request.append("\x00\x00\x00\x01", 4);
    }
    request.append(Bytes(socks_usercode_));
    request.append('\0');
    if (socks_level_ != QLatin1String("4")) {
      request.append(Bytes(addr_));
      request.append('\0');
    }
  }
  try {
    Send(request.constData(), static_cast<int>(request.size()));
  } catch (const std::exception&) {
  }
}

// The order matters. The error event fires first; switching to relay then lets
// NotifySessionConnected pass the code to the base as a failed connect; the close comes last.
void TCustomSocksSocket::FailSocks(int Code, const QString& Msg) {
  TriggerSocksError(Code, Msg);
  SocksState = socksRelay;
  NotifySessionConnected(static_cast<quint16>(Code));
  InternalClose(true, static_cast<quint16>(Code));
}

// Reads straight from the socket through the base RecvRaw, bypassing the overrides that serve held
// bytes. It fills SocksReply up to Limit, capped at kSocksReplySize, and returns false only on a
// receive error. With Limit 8 and 3 bytes held, it asks for 5.
bool TCustomSocksSocket::ReadSocksReply(int Limit) {
  Limit = std::min(Limit, kSocksReplySize);
  int room = Limit - socks_reply_count_;
  if (room <= 0) return true;
  // The negotiation is not the application's data: ReadCount stays.
  int got = TCustomAsyncSocket::RecvRaw(SocksReply + socks_reply_count_, room, 0);
  if (got < 0) {
    last_error_ = Sock_WSAGetLastError();
    return false;
  }
  socks_reply_count_ += got;
  return true;
}

bool TCustomSocksSocket::TriggerDataAvailable(quint16 ErrCode) {
  if (SocksState == socksRelay) return TCustomAsyncSocket::TriggerDataAvailable(ErrCode);
  // A receive error during negotiation ends it as a failed connect with that code.
  if (ErrCode != 0) {
    FailSocks(ErrCode, QStringLiteral("data receive error"));
    return false;
  }
  switch (SocksState) {
    case socksNegotiateMethod: {
      if (!ReadSocksReply(kSocksReplySize)) return true;
      // Level 4 leaves this state as soon as the connect completes, so a reply here is not
      // expected.
      if (socks_level_.startsWith(QLatin1Char('4'))) {
        FailSocks(20001, QStringLiteral("TAsyncSocket logic error"));
        return true;
      }
      // The method reply is two bytes: version 5 and the chosen method.
      if (socks_reply_count_ < 2) return true;
      socks_reply_count_ = 0;
      if (SocksReply[0] != 5) {
        FailSocks(20002, QStringLiteral("socks version error"));
        return true;
      }
      switch (SocksReply[1]) {
        case 0:
          // User-code authentication was offered but the server chose none, so it is reported as
          // not required.
          if (SocksAuthMethod != 0) TriggerSocksAuthState(socksAuthNotRequired);
          SendSocksRequest();
          break;
        case 2: SendSocksAuthentication(); break;
        default: FailSocks(20003, QStringLiteral("authentification method not acceptable")); break;
      }
      return true;
    }
    case socksAuthenticating: {
      if (!ReadSocksReply(kSocksReplySize)) return true;
      // The auth reply must be exactly version 1 and a status, where 0 means success. Extra bytes
      // are refused, because nothing else should arrive before the request is sent.
      if (socks_reply_count_ >= 1 && SocksReply[0] != 1) {
        FailSocks(20002, QStringLiteral("socks version error"));
        return true;
      }
      if (socks_reply_count_ < 2) return true;
      if (socks_reply_count_ > 2) {
        FailSocks(20001, QStringLiteral("too much data availaible"));
        return true;
      }
      if (SocksReply[1] != 0) {
        FailSocks(20015, QStringLiteral("socks authentication failed"));
        return true;
      }
      socks_reply_count_ = 0;
      TriggerSocksAuthState(socksAuthSuccess);
      SendSocksRequest();
      return true;
    }
    case socksRequesting: break;
    default: FailSocks(20013, QStringLiteral("internal error")); return false;
  }

  if (socks_level_.startsWith(QLatin1Char('4'))) {
    // Only the 8 bytes of the reply: what follows is the target's.
    if (!ReadSocksReply(8)) return true;
    if (socks_reply_count_ < 8) return true;
    socks_reply_count_ = 0;
    // The level-4 reply starts with version 0, and status 90 means granted.
    if (SocksReply[0] != 0) {
      FailSocks(20002, QStringLiteral("socks version error"));
      return true;
    }
    switch (SocksReply[1]) {
      case 90: break;
      case 91: FailSocks(20016, QStringLiteral("request rejected or failed")); return true;
      case 92: FailSocks(20008, QStringLiteral("connection refused")); return true;
      case 93: FailSocks(20015, QStringLiteral("authentification failed")); return true;
      default:
        FailSocks(20012, QStringLiteral("unassigned error #") + QString::number(SocksReply[1]));
        return true;
    }
    SocksState = socksRelay;
    TCustomAsyncSocket::NotifySessionConnected(0);
    // This is a virtual call, and the state is now relay, so the subclass's handling, such as line
    // framing, receives the target's data already waiting.
    if (State() == wsConnected && TCustomSocksSocket::GetRcvdCount() > 0) return TriggerDataAvailable(0);
    return true;
  }

  // The buffer holds the longest reply, so a read below never asks for
  // nothing while the reply is incomplete.
  if (!ReadSocksReply(kSocksReplySize)) return true;
  // The version and status are checked as soon as they arrive, so a failure is reported without
  // waiting for the whole reply.
  if (socks_reply_count_ >= 1 && SocksReply[0] != 5) {
    FailSocks(20002, QStringLiteral("socks version error"));
    return true;
  }
  if (socks_reply_count_ >= 2 && SocksReply[1] != 0) {
    int code = SocksReply[1];
    // Reply codes 1 to 8 map to 20004 to 20011; for example, 5 (refused) gives 20008.
    if (code >= 1 && code <= 8)
      FailSocks(20003 + code, SocksErrorText(20003 + code));
    else
      FailSocks(20012, QStringLiteral("unassigned error #") + QString::number(code));
    return true;
  }
  if (socks_reply_count_ < 5) return true;
  // At most 7 + 255 bytes: the buffer holds every reply whole.
  int needed = SocksReply[3] == 1 ? 10 : SocksReply[3] == 3 ? 7 + SocksReply[4] : 5;
  if (socks_reply_count_ < needed) return true;
  int offset;
  if (SocksReply[3] == 1) {
    socks_bound_addr_ = QStringLiteral("%1.%2.%3.%4")
                            .arg(SocksReply[4])
                            .arg(SocksReply[5])
                            .arg(SocksReply[6])
                            .arg(SocksReply[7]);
    offset = 8;
  } else if (SocksReply[3] == 3) {
    socks_bound_addr_ = kvx::CodePage::ToUnicode(
        QByteArrayView(reinterpret_cast<const char*>(SocksReply + 5), SocksReply[4]));
    offset = 5 + SocksReply[4];
  } else {
    FailSocks(20011, SocksErrorText(20011));
    return true;
  }
  // The port is big-endian: the bytes 0x1F 0x90 give 8080.
  socks_bound_port_ = QString::number(SocksReply[offset] * 256 + SocksReply[offset + 1]);
  // Bytes behind the reply are the target's first data; they are served
  // before anything still waiting in the socket.
  socks_leftover_pos_ = offset + 2;
  // If an IPv4 reply arrived with 13 bytes read, the offset is 8, and the 3 leftover bytes start
  // at index 10.
  socks_leftover_count_ = std::max(0, socks_reply_count_ - offset - 2);
  socks_reply_count_ = 0;
  SocksState = socksRelay;
  TCustomAsyncSocket::NotifySessionConnected(0);
  if (State() == wsConnected && TCustomSocksSocket::GetRcvdCount() > 0) return TriggerDataAvailable(0);
  return true;
}

void TCustomSocksSocket::TriggerSessionClosed(quint16 ErrCode) {
  // A close during authentication is reported to the auth-state handler as a failure.
  if (SocksState == socksAuthenticating) TriggerSocksAuthState(socksAuthFailure);
  TCustomAsyncSocket::TriggerSessionClosed(ErrCode);
}

int TCustomSocksSocket::GetRcvdCount() {
  // Leftover target bytes from the final reply are counted before the socket's own.
  if (socks_leftover_count_ > 0) return socks_leftover_count_;
  return TCustomAsyncSocket::GetRcvdCount();
}

int TCustomSocksSocket::RecvRaw(void* Buffer, int BufferSize, int Flags) {
  // Serves leftover bytes from SocksReply first, advancing the position, and touches the socket
  // only once they are used up.
  if (socks_leftover_count_ > 0) {
    int n = std::min(std::max(BufferSize, 0), socks_leftover_count_);
    std::memcpy(Buffer, SocksReply + socks_leftover_pos_, static_cast<size_t>(n));
    socks_leftover_pos_ += n;
    socks_leftover_count_ -= n;
    return n;
  }
  return TCustomAsyncSocket::RecvRaw(Buffer, BufferSize, Flags);
}

void TCustomSocksSocket::TriggerSocksConnected(quint16 ErrCode) {
  if (OnSocksConnected) OnSocksConnected(this, ErrCode);
}

void TCustomSocksSocket::TriggerSocksError(int Error, const QString& Msg) {
  if (OnSocksError) OnSocksError(this, Error, Msg);
}

void TCustomSocksSocket::TriggerSocksAuthState(TSocksAuthState AuthState) {
  if (OnSocksAuthState) OnSocksAuthState(this, AuthState);
}
