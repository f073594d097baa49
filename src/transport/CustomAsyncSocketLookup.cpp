/*
 * Resolves host names and addresses and reports the socket's local and peer endpoints. DnsLookup
 * and ReverseDnsLookup start asynchronous Winsock queries that fill DnsHostBuffer. The replies
 * return as window messages to WMHostByNameDone and WMHostByAddrDone, which match them against
 * DnsLookupHandle. A new lookup or CancelDnsLookup clears that handle, so older replies are
 * dropped. Every lookup ends in TriggerDnsLookupDone with an error code, and the results are
 * stored in dns_result_ and dns_result_list_. The peer and bound getters return the text "error"
 * when the state or the system call does not allow an answer.
 */
#include "transport/CustomAsyncSocket.h"

#include <cstring>

#include "platform/CodePage.h"
#include "transport/SocketEntries.h"
#include "transport/SocketWindow.h"

namespace {
QByteArray Bytes(const QString& s) { return kvx::CodePage::FromUnicode(s); }
// A null pointer becomes an empty string.
QString Text(const char* s) { return kvx::CodePage::ToUnicode(QByteArrayView(s ? s : "")); }
}  // namespace

void TCustomAsyncSocket::DnsLookup(const QString& HostName) {
  if (HostName.isEmpty()) {
    RaiseException(QStringLiteral("DNS lookup: invalid host name."));
    TriggerDnsLookupDone(KVS_WSAEINVAL);
    return;
  }
  if (DnsLookupHandle != 0) {
    Sock_WSACancelAsyncRequest(DnsLookupHandle);
    DnsLookupHandle = 0;
  }
  dns_result_.clear();
  dns_result_list_.clear();
  uint32_t address;
  if (kvx::DottedParts(HostName, address) && address != KVS_INADDR_NONE) {
    dns_result_ = kvx::DottedText(address);
    dns_result_list_.append(dns_result_);
    TriggerDnsLookupDone(0);
    return;
  }
  if (!WindowHandle) {
    RaiseException(QStringLiteral("DNS Lookup: Window not assigned"));
    return;
  }
  // The reply message may be handled before DnsLookupHandle is assigned. WMHostByNameDone then
  // stores it in DnsEarlyReply and sets this flag, and it is replayed below once the handle is
  // known.
  dns_early_reply_flag_ = false;
  QByteArray name = Bytes(HostName);
  DnsLookupHandle = Sock_WSAAsyncGetHostByName(WindowHandle->Target(), WM_SOCKET_HOSTBYNAME, name.constData(),
                                               DnsHostBuffer, sizeof DnsHostBuffer);
  if (DnsLookupHandle == 0) {
    RaiseException(HostName + QStringLiteral(": can't start DNS lookup - ") +
                   WinsockErrorMsg(Sock_WSAGetLastError()));
    return;
  }
  if (dns_early_reply_flag_) {
    dns_early_reply_flag_ = false;
    WMHostByNameDone(DnsEarlyReply);
  }
}

void TCustomAsyncSocket::AddAddressList(const kvs_hostent* Entry) {
  if (!Entry || !Entry->h_addr_list) return;
  for (char** p = Entry->h_addr_list; *p; ++p) {
    kvs_in_addr in;
    // Each list entry holds a 4-byte IPv4 address, and the list ends with a null pointer.
    std::memcpy(&in.s_addr, *p, 4);
    dns_result_list_.append(GuardedInetNtoa(in));
  }
}

void TCustomAsyncSocket::AddAliasList(const kvs_hostent* Entry) {
  if (!Entry) return;
  // The canonical name comes first, then every non-empty alias.
  dns_result_list_.append(Text(Entry->h_name));
  if (!Entry->h_aliases) return;
  for (char** p = Entry->h_aliases; *p; ++p)
    if (**p) dns_result_list_.append(Text(*p));
}

void TCustomAsyncSocket::WMHostByNameDone(TMessage& Msg) {
  if (DnsLookupHandle == 0) {
    DnsEarlyReply = Msg;
    dns_early_reply_flag_ = true;
    return;
  }
  // A reply whose handle differs from the current one belongs to a replaced or cancelled lookup
  // and is ignored.
  if (Msg.WParam != DnsLookupHandle) return;
  DnsLookupHandle = 0;
  // The high word of lParam carries the lookup's error code, and 0 means success.
  auto error = static_cast<quint16>(KVS_HIWORD(Msg.LParam));
  if (error == 0) {
    AddAddressList(reinterpret_cast<const kvs_hostent*>(DnsHostBuffer));
    // The first address becomes the main result.
    if (!dns_result_list_.isEmpty()) dns_result_ = dns_result_list_.first();
  }
  TriggerDnsLookupDone(error);
}

void TCustomAsyncSocket::WMHostByAddrDone(TMessage& Msg) {
  if (Msg.WParam != DnsLookupHandle) return;
  DnsLookupHandle = 0;
  auto error = static_cast<quint16>(KVS_HIWORD(Msg.LParam));
  if (error == 0) {
    const auto* entry = reinterpret_cast<const kvs_hostent*>(DnsHostBuffer);
    dns_result_ = Text(entry->h_name);
    // The list is rebuilt with the canonical name first, matching dns_result_.
    dns_result_list_.clear();
    AddAliasList(entry);
  }
  TriggerDnsLookupDone(error);
}

namespace {
uint32_t AddressOf(const QString& HostAddr) {
  uint32_t address;
  if (kvx::DottedParts(HostAddr, address)) return address;
  // Text that is not a plain dotted form falls back to inet_addr.
  return Sock_inet_addr(kvx::CodePage::FromUnicode(HostAddr).constData());
}
}  // namespace

bool TCustomAsyncSocket::StartReverseLookup(const QString& HostAddr, uint32_t& address) {
  // An empty text, or one longer than 256 characters, fails at once with WSAEINVAL.
  if (HostAddr.isEmpty() || HostAddr.size() > 256) {
    RaiseException(QStringLiteral("Reverse DNS Lookup: Invalid host name."));
    TriggerDnsLookupDone(KVS_WSAEINVAL);
    return false;
  }
  if (DnsLookupHandle != 0) {
    Sock_WSACancelAsyncRequest(DnsLookupHandle);
    DnsLookupHandle = 0;
  }
  dns_result_.clear();
  dns_result_list_.clear();
  address = AddressOf(HostAddr);
  return true;
}

void TCustomAsyncSocket::ReverseDnsLookup(const QString& HostAddr) {
  uint32_t address;
  if (!StartReverseLookup(HostAddr, address)) return;
  if (!WindowHandle) {
    RaiseException(QStringLiteral("Reverse DNS Lookup: Window not assigned"));
    return;
  }
  DnsLookupHandle = Sock_WSAAsyncGetHostByAddr(WindowHandle->Target(), WM_SOCKET_HOSTBYADDR,
                                               reinterpret_cast<const char*>(&address), 4, KVS_AF_INET,
                                               DnsHostBuffer, sizeof DnsHostBuffer);
  if (DnsLookupHandle == 0)
    RaiseException(HostAddr + QStringLiteral(": can't start reverse DNS lookup - ") +
                   WinsockErrorMsg(Sock_WSAGetLastError()));
}

void TCustomAsyncSocket::ReverseDnsLookupSync(const QString& HostAddr) {
  uint32_t address;
  if (!StartReverseLookup(HostAddr, address)) return;
  // Blocks until the lookup ends. Errors are cut to 16 bits, like the codes that the asynchronous
  // path reports.
  kvs_hostent* entry = Sock_gethostbyaddr(reinterpret_cast<const char*>(&address), 4, KVS_AF_INET);
  if (!entry) {
    TriggerDnsLookupDone(static_cast<quint16>(Sock_WSAGetLastError()));
    return;
  }
  dns_result_ = Text(entry->h_name);
  AddAliasList(entry);
  TriggerDnsLookupDone(0);
}

void TCustomAsyncSocket::CancelDnsLookup() {
  if (DnsLookupHandle == 0) return;
  // Too late for the library means the reply waits in our queue: with the
  // handle cleared it is dropped there, so the lookup is cancelled all the same.
  if (Sock_WSACancelAsyncRequest(DnsLookupHandle) != 0 && Sock_WSAGetLastError() != KVS_WSAEALREADY) {
    // The handle is cleared even when the cancel fails, so a late reply is still ignored.
    DnsLookupHandle = 0;
    SocketError(QStringLiteral("WSACancelAsyncRequest"));
    return;
  }
  DnsLookupHandle = 0;
  // A successful cancel is reported as WSAEINTR, except while the socket is being destroyed.
  if (!destroying_) TriggerDnsLookupDone(KVS_WSAEINTR);
}

QString TCustomAsyncSocket::GetPeerAddr() {
  if (State() != wsConnected) return QStringLiteral("error");
  kvs_sockaddr_in peer{};
  int len = sizeof peer;
  if (Sock_getpeername(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&peer), &len) != 0) {
    SocketError(QStringLiteral("GetPeerAddr"));
    return QStringLiteral("error");
  }
  return kvx::DottedText(peer.sin_addr.s_addr);
}

QString TCustomAsyncSocket::GetPeerPort() {
  if (State() != wsConnected) return QStringLiteral("error");
  kvs_sockaddr_in peer{};
  int len = sizeof peer;
  if (Sock_getpeername(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&peer), &len) != 0) {
    SocketError(QStringLiteral("GetPeerPort"));
    return QStringLiteral("error");
  }
  return QString::number(Sock_ntohs(peer.sin_port));
}

// Returns -1 when not connected. NameLen is taken by value, so the length that getpeername writes
// stays local.
int TCustomAsyncSocket::GetPeerName(kvs_sockaddr_in& Name, int NameLen) {
  if (State() != wsConnected) return -1;
  return Sock_getpeername(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&Name), &NameLen);
}

int TCustomAsyncSocket::GetSockName(kvs_sockaddr_in& Name, int& NameLen) {
  return Sock_getsockname(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&Name), &NameLen);
}

QString TCustomAsyncSocket::GetBoundPort() {
  TSocketState st = State();
  // The local name exists only once the socket is bound, connected or listening.
  if (st != wsBound && st != wsConnected && st != wsListening) return QStringLiteral("error");
  kvs_sockaddr_in name{};
  int len = sizeof name;
  if (GetSockName(name, len) != 0) return QStringLiteral("error");
  return QString::number(Sock_ntohs(name.sin_port));
}

QString TCustomAsyncSocket::GetBoundAddr() {
  TSocketState st = State();
  if (st != wsBound && st != wsConnected && st != wsListening) return QStringLiteral("error");
  kvs_sockaddr_in name{};
  int len = sizeof name;
  if (GetSockName(name, len) != 0) return QStringLiteral("error");
  return kvx::DottedText(name.sin_addr.s_addr);
}
