/*
 * Binds a socket library that is opened with dlopen on first use and closed again when the last
 * socket object goes. Every Sock_ wrapper gets its entry through Resolve, which caches the symbol
 * address in an atomic slot. The first lookup loads the main library and calls its start-up entry
 * with the requested version; the extended control entry comes from a second library, loaded only
 * after the main one. One recursive lock guards the handles, the cache misses, the socket count
 * and the version request, and UnloadWinsock runs the cleanup entry only while the count is zero.
 * The error-text functions turn library and system codes into the messages carried by
 * ESocketException.
 */
#include "transport/SocketBinding.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/LateLibrary.h"
#include "transport/SocketEntries.h"

namespace {

// ---- unit-wide state ---------------------------------------------------------

std::recursive_mutex& WinsockLock() {
  // A function-local static, so it exists before first use from any other static's constructor. It
  // is recursive because LoadWinsockEntry holds it while calling Resolve for the start-up entry,
  // and Resolve takes it again on the same thread.
  static std::recursive_mutex m;
  return m;
}

// Indexes the entry cache, one slot per entry, and eCount sizes the array. Each name passed to
// SOCK_ENTRY needs a matching e-prefixed member here.
enum Entry {
  eWSAStartup,
  eWSACleanup,
  eWSASetLastError,
  eWSAGetLastError,
  eWSACancelAsyncRequest,
  eWSAAsyncGetHostByName,
  eWSAAsyncGetHostByAddr,
  eWSAAsyncSelect,
  eWSAHoldSelect,
  eWSAWaitSelect,
  egetservbyname,
  egetprotobyname,
  egethostbyname,
  egethostbyaddr,
  esocket,
  ebind,
  econnect,
  elisten,
  eaccept,
  eshutdown,
  eclosesocket,
  esetsockopt,
  egetsockopt,
  eioctlsocket,
  eWSAIoctl,
  esend,
  esendto,
  erecv,
  erecvfrom,
  egetsockname,
  egetpeername,
  einet_addr,
  einet_ntoa,
  ehtons,
  entohs,
  eCount
};

// All loading state, reached through B(). The entries are atomics so that Resolve can read a
// cached address without the lock; every other field is changed only under WinsockLock.
struct Binding {
  void* wsock = nullptr;   // main library
  void* wsock2 = nullptr;  // the one with the extended control call
  std::atomic<void*> entries[eCount] = {};
  // Written by the start-up call; this unit does not read it afterwards.
  kvs_wsadata startup_data{};
  // The version asked for at start-up, combined as High*256+Low, so the defaults 1 and 1 send 257
  // (0x0101).
  quint8 ReqVerLow = 1;
  quint8 ReqVerHigh = 1;
  // Counts live socket objects plus calls in progress under CountGuard; the library is unloaded
  // only while this is zero.
  int SocketCount = 0;
  // Empty until first needed, then the program-folder default, unless SetSocketLibraryPaths set it
  // first.
  QString path;
  QString path2;
};

Binding& B() {
  static Binding b;
  return b;
}

// Fills in the default path lazily; each caller holds WinsockLock.
QString MainPath() {
  Binding& b = B();
  if (b.path.isEmpty()) b.path = kvx::ProgramFolderFile(QStringLiteral("libkvsock.so"));
  return b.path;
}

QString SecondPath() {
  Binding& b = B();
  if (b.path2.isEmpty()) b.path2 = kvx::ProgramFolderFile(QStringLiteral("libkvsock2.so"));
  return b.path2;
}

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// Converts a C string from the library through the code page. A null pointer becomes an empty
// string.
QString Text(const char* s) { return kvx::CodePage::ToUnicode(QByteArrayView(s ? s : "")); }

// Picks the errno to report after a failed dlopen. If the file cannot be found, access's own errno
// says so; otherwise it uses the errno left by dlopen, or ENOEXEC if that was zero.
int OpenErrno(const QByteArray& path) {
  // Saved first, because the access call below overwrites errno.
  int e = errno;
  if (access(path.constData(), F_OK) != 0) return errno;
  return e ? e : ENOEXEC;
}

void* LoadLibrary(const QString& path, const char* failText) {
  QByteArray p = QFile::encodeName(path);
  // Cleared so that an errno left by an earlier call is not taken for dlopen's.
  errno = 0;
  // RTLD_NOW binds every symbol at load, so an incomplete library fails here rather than at a
  // later call. RTLD_LOCAL keeps its symbols private, which is why each lookup goes through dlsym
  // on this handle.
  void* h = dlopen(p.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    int code = OpenErrno(p);
    // The message is failText, the bare file name and the system text with its code, such as
    // "Unable to load libkvsock.so - " followed by the strerror text and "(#n)".
    throw ESocketException(QString::fromLatin1(failText) + FileName(path) + QStringLiteral(" - ") +
                           SystemErrorMsg(code));
  }
  return h;
}

// Clears every cached address, so the next Resolve loads and starts the library again instead of
// calling into a closed one.
void ForgetEntries() {
  for (auto& e : B().entries) e.store(nullptr);
}

// A double-checked lookup. The acquire load lets the common path skip the lock; on a miss the slot
// is read again under the lock, so two threads racing on the first call resolve the symbol only
// once. The release store pairs with the acquire load.
template <class F>
F* Resolve(Entry index, const char* name) {
  Binding& b = B();
  void* p = b.entries[index].load(std::memory_order_acquire);
  if (!p) {
    std::lock_guard lock(WinsockLock());
    p = b.entries[index].load();
    if (!p) {
      QString n = QString::fromLatin1(name);
      // Only the extended control entry lives in the second library; every other name is looked up
      // in the main one.
      p = index == eWSAIoctl ? LoadWinsock2Entry(n) : LoadWinsockEntry(n);
      b.entries[index].store(p, std::memory_order_release);
    }
  }
  return reinterpret_cast<F*>(p);
}

// Uses the name three ways: kvs_name gives the function type, ename the cache slot, and the string
// the symbol suffix. For example, SOCK_ENTRY(send) resolves kvs_send into slot esend.
#define SOCK_ENTRY(name) Resolve<decltype(kvs_##name)>(e##name, #name)

// Raises the socket count for the duration of a call, so that the library
// cannot be unloaded under it.
struct CountGuard {
  // Counted under WinsockLock, the lock UnloadWinsock tests the count under, so an unload cannot
  // start once the count is raised.
  CountGuard() {
    std::lock_guard lock(WinsockLock());
    ++B().SocketCount;
  }
  ~CountGuard() {
    std::lock_guard lock(WinsockLock());
    --B().SocketCount;
  }
};

}  // namespace

// ---- binding -----------------------------------------------------------------

ESocketException::ESocketException(const QString& Message)
    : std::runtime_error(kvx::CodePage::FromUnicode(Message).toStdString()), message_(Message) {}

// Loads and starts the main library on first need, then returns the address of kvs_<Name>. The
// start-up entry is itself fetched through Resolve after b.wsock is set, so the nested call finds
// the library loaded and only looks up the symbol.
void* LoadWinsockEntry(const QString& Name) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (!b.wsock) {
    QString path = MainPath();
    b.wsock = LoadLibrary(path, "Unable to load ");
    // High byte first: High 2 and Low 2 give 2*256+2 = 514 (0x0202).
    quint16 version = static_cast<quint16>(b.ReqVerHigh * 256 + b.ReqVerLow);
    int r;
    // If the start-up entry cannot be resolved, the handle is closed and the cache cleared before
    // rethrowing, so no loaded but unstarted handle stays in b.wsock.
    try {
      r = SOCK_ENTRY(WSAStartup)(version, &b.startup_data);
    } catch (...) {
      dlclose(b.wsock);
      b.wsock = nullptr;
      ForgetEntries();
      throw;
    }
    if (r != 0) {
      // Unloaded again, so that a corrected version request can start it.
      dlclose(b.wsock);
      b.wsock = nullptr;
      ForgetEntries();
      // The start-up result goes through SystemErrorMsg, so a library code of 10000 or more gets
      // the library's own text.
      throw ESocketException(QStringLiteral("Winsock startup error ") + FileName(path) +
                             QStringLiteral(" - ") + SystemErrorMsg(r));
    }
  }
  // An empty name only makes sure the library is loaded and started; LoadWinsock2Entry relies on
  // this.
  if (Name.isEmpty()) return nullptr;
  // Every entry is exported with the kvs_ prefix, so Name "recv" looks up kvs_recv.
  QByteArray symbol = "kvs_" + Name.toLatin1();
  void* p = dlsym(b.wsock, symbol.constData());
  // dlsym sets no errno, so a missing symbol is reported with ENOSYS's text.
  if (!p)
    throw ESocketException(QStringLiteral("Procedure ") + Name + QStringLiteral(" not found in ") +
                           FileName(MainPath()) + QStringLiteral(" - ") + SystemErrorMsg(ENOSYS));
  return p;
}

void* LoadWinsock2Entry(const QString& Name) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (!b.wsock2) {
    // The main library is loaded and started before the second one, and UnloadWinsock closes the
    // second before the main one.
    if (!b.wsock) LoadWinsockEntry(QString());
    b.wsock2 = LoadLibrary(SecondPath(), "Unable to load ");
  }
  if (Name.isEmpty()) return nullptr;
  QByteArray symbol = "kvs_" + Name.toLatin1();
  void* p = dlsym(b.wsock2, symbol.constData());
  if (!p)
    throw ESocketException(QStringLiteral("Procedure ") + Name + QStringLiteral(" not found in ") +
                           FileName(SecondPath()) + QStringLiteral(" - ") + SystemErrorMsg(ENOSYS));
  return p;
}

// Does nothing when no library is loaded or while any socket object or guarded call is counted.
// The cleanup entry is looked up with dlsym directly, so a missing cleanup entry is skipped
// instead of thrown, and unloading never passes through LoadWinsockEntry.
void UnloadWinsock() {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (!b.wsock || b.SocketCount != 0) return;
  // Only a started library is ever held, so cleanup always matches a start-up.
  auto cleanup = reinterpret_cast<decltype(kvs_WSACleanup)*>(dlsym(b.wsock, "kvs_WSACleanup"));
  if (cleanup) cleanup();
  if (b.wsock2) {
    dlclose(b.wsock2);
    b.wsock2 = nullptr;
  }
  dlclose(b.wsock);
  b.wsock = nullptr;
  // Cleared after both handles are closed, so any later Resolve misses and goes through a fresh
  // load and start-up.
  ForgetEntries();
}

namespace kvx {

// Refused while either library is held, since the open handle came from the old path. An empty
// path falls back to the default at the next MainPath or SecondPath.
bool SetSocketLibraryPaths(const QString& Main, const QString& Second) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (b.wsock || b.wsock2) return false;
  b.path = Main;
  b.path2 = Second;
  return true;
}

QString SocketLibraryPath() {
  std::lock_guard lock(WinsockLock());
  return MainPath();
}

// Includes calls in progress under CountGuard as well as socket objects.
int SocketObjectCount() {
  std::lock_guard lock(WinsockLock());
  return B().SocketCount;
}

}  // namespace kvx

// Each wrapper resolves its entry on every call, which is one atomic load once the address is
// cached, and passes its arguments on unchanged. Whichever wrapper is called first loads and
// starts the library.
int Sock_WSAStartup(uint16_t v, kvs_wsadata* d) { return SOCK_ENTRY(WSAStartup)(v, d); }
int Sock_WSACleanup() { return SOCK_ENTRY(WSACleanup)(); }
void Sock_WSASetLastError(int e) { SOCK_ENTRY(WSASetLastError)(e); }
int Sock_WSAGetLastError() { return SOCK_ENTRY(WSAGetLastError)(); }
int Sock_WSACancelAsyncRequest(kvs_handle_t h) { return SOCK_ENTRY(WSACancelAsyncRequest)(h); }
kvs_handle_t Sock_WSAAsyncGetHostByName(kvs_target* t, unsigned m, const char* n, char* b, int l) {
  return SOCK_ENTRY(WSAAsyncGetHostByName)(t, m, n, b, l);
}
kvs_handle_t Sock_WSAAsyncGetHostByAddr(kvs_target* t, unsigned m, const char* a, int len, int type, char* b,
                                        int l) {
  return SOCK_ENTRY(WSAAsyncGetHostByAddr)(t, m, a, len, type, b, l);
}
int Sock_WSAAsyncSelect(kvs_socket_t s, kvs_target* t, unsigned m, long e) {
  return SOCK_ENTRY(WSAAsyncSelect)(s, t, m, e);
}
int Sock_WSAHoldSelect(kvs_socket_t s, int hold) { return SOCK_ENTRY(WSAHoldSelect)(s, hold); }
int Sock_WSAWaitSelect(kvs_socket_t s, int wake, int ms) { return SOCK_ENTRY(WSAWaitSelect)(s, wake, ms); }
kvs_servent* Sock_getservbyname(const char* n, const char* p) { return SOCK_ENTRY(getservbyname)(n, p); }
kvs_protoent* Sock_getprotobyname(const char* n) { return SOCK_ENTRY(getprotobyname)(n); }
kvs_hostent* Sock_gethostbyname(const char* n) { return SOCK_ENTRY(gethostbyname)(n); }
kvs_hostent* Sock_gethostbyaddr(const char* a, int l, int t) { return SOCK_ENTRY(gethostbyaddr)(a, l, t); }
kvs_socket_t Sock_socket(int af, int type, int proto) { return SOCK_ENTRY(socket)(af, type, proto); }
int Sock_bind(kvs_socket_t s, const kvs_sockaddr* n, int l) { return SOCK_ENTRY(bind)(s, n, l); }
int Sock_connect(kvs_socket_t s, const kvs_sockaddr* n, int l) { return SOCK_ENTRY(connect)(s, n, l); }
int Sock_listen(kvs_socket_t s, int b) { return SOCK_ENTRY(listen)(s, b); }
kvs_socket_t Sock_accept(kvs_socket_t s, kvs_sockaddr* a, int* l) { return SOCK_ENTRY(accept)(s, a, l); }
int Sock_shutdown(kvs_socket_t s, int h) { return SOCK_ENTRY(shutdown)(s, h); }
int Sock_closesocket(kvs_socket_t s) { return SOCK_ENTRY(closesocket)(s); }
int Sock_setsockopt(kvs_socket_t s, int lv, int o, const char* v, int l) {
  return SOCK_ENTRY(setsockopt)(s, lv, o, v, l);
}
int Sock_getsockopt(kvs_socket_t s, int lv, int o, char* v, int* l) {
  return SOCK_ENTRY(getsockopt)(s, lv, o, v, l);
}
int Sock_ioctlsocket(kvs_socket_t s, long c, kvs_u_long* a) { return SOCK_ENTRY(ioctlsocket)(s, c, a); }
int Sock_WSAIoctl(kvs_socket_t s, kvs_u_long c, void* i, kvs_u_long il, void* o, kvs_u_long ol,
                  kvs_u_long* br, void* ov, void* cr) {
  return SOCK_ENTRY(WSAIoctl)(s, c, i, il, o, ol, br, ov, cr);
}
int Sock_send(kvs_socket_t s, const char* b, int l, int f) { return SOCK_ENTRY(send)(s, b, l, f); }
int Sock_sendto(kvs_socket_t s, const char* b, int l, int f, const kvs_sockaddr* to, int tl) {
  return SOCK_ENTRY(sendto)(s, b, l, f, to, tl);
}
int Sock_recv(kvs_socket_t s, char* b, int l, int f) { return SOCK_ENTRY(recv)(s, b, l, f); }
int Sock_recvfrom(kvs_socket_t s, char* b, int l, int f, kvs_sockaddr* fr, int* fl) {
  return SOCK_ENTRY(recvfrom)(s, b, l, f, fr, fl);
}
int Sock_getsockname(kvs_socket_t s, kvs_sockaddr* n, int* l) { return SOCK_ENTRY(getsockname)(s, n, l); }
int Sock_getpeername(kvs_socket_t s, kvs_sockaddr* n, int* l) { return SOCK_ENTRY(getpeername)(s, n, l); }
kvs_u_long Sock_inet_addr(const char* cp) { return SOCK_ENTRY(inet_addr)(cp); }
char* Sock_inet_ntoa(kvs_in_addr in) { return SOCK_ENTRY(inet_ntoa)(in); }
kvs_u_short Sock_htons(kvs_u_short v) { return SOCK_ENTRY(htons)(v); }
kvs_u_short Sock_ntohs(kvs_u_short v) { return SOCK_ENTRY(ntohs)(v); }

// The guard raises the count before the call and its destructor lowers it, even if resolving the
// entry throws, so RemoveSocketObject on another thread cannot unload the library during the call.
int GuardedGetSockOpt(kvs_socket_t s, int level, int optname, char* optval, int* optlen) {
  CountGuard guard;
  return Sock_getsockopt(s, level, optname, optval, optlen);
}

int GuardedWSAIoctl(kvs_socket_t s, kvs_u_long code, void* inbuf, kvs_u_long inlen, void* outbuf,
                    kvs_u_long outlen, kvs_u_long* bytes_returned, void* overlapped, void* completion) {
  CountGuard guard;
  return Sock_WSAIoctl(s, code, inbuf, inlen, outbuf, outlen, bytes_returned, overlapped, completion);
}

// Text converts the returned char* before the guard's destructor runs, so the conversion happens
// while the library is still counted as in use.
QString GuardedInetNtoa(kvs_in_addr in) {
  CountGuard guard;
  return Text(Sock_inet_ntoa(in));
}

// Fixed texts for the library's own error codes. Any code not listed, including every system
// errno, maps to "Not a WinSock error", and SystemErrorMsg tests for that text.
QString WinsockErrorDesc(int Code) {
  switch (Code) {
    case 0: return QStringLiteral("No Error");
    case 10004: return QStringLiteral("Interrupted system call");
    case 10009: return QStringLiteral("Bad file number");
    case 10013: return QStringLiteral("Permission denied");
    case 10014: return QStringLiteral("Bad address");
    case 10022: return QStringLiteral("Invalid argument");
    case 10024: return QStringLiteral("Too many open files");
    case 10035: return QStringLiteral("Operation would block");
    case 10036: return QStringLiteral("Operation now in progress");
    case 10037: return QStringLiteral("Operation already in progress");
    case 10038: return QStringLiteral("Socket operation on non-socket");
    case 10039: return QStringLiteral("Destination address required");
    case 10040: return QStringLiteral("Message too long");
    case 10041: return QStringLiteral("Protocol wrong type for socket");
    case 10042: return QStringLiteral("Protocol not available");
    case 10043: return QStringLiteral("Protocol not supported");
    case 10044: return QStringLiteral("Socket type not supported");
    case 10045: return QStringLiteral("Operation not supported on socket");
    case 10046: return QStringLiteral("Protocol family not supported");
    case 10047: return QStringLiteral("Address family not supported by protocol family");
    case 10048: return QStringLiteral("Address already in use");
    case 10049: return QStringLiteral("Address not available");
    case 10050: return QStringLiteral("Network is down");
    case 10051: return QStringLiteral("Network is unreachable");
    case 10052: return QStringLiteral("Network dropped connection on reset");
    case 10053: return QStringLiteral("Connection aborted");
    case 10054: return QStringLiteral("Connection reset by peer");
    case 10055: return QStringLiteral("No buffer space available");
    case 10056: return QStringLiteral("Socket is already connected");
    case 10057: return QStringLiteral("Socket is not connected");
    case 10058: return QStringLiteral("Can't send after socket shutdown");
    case 10059: return QStringLiteral("Too many references: can't splice");
    case 10060: return QStringLiteral("Connection timed out");
    case 10061: return QStringLiteral("Connection refused");
    case 10062: return QStringLiteral("Too many levels of symbolic links");
    case 10063: return QStringLiteral("File name too long");
    case 10064: return QStringLiteral("Host is down");
    case 10065: return QStringLiteral("No route to host");
    case 10066: return QStringLiteral("Directory not empty");
    case 10067: return QStringLiteral("Too many processes");
    case 10068: return QStringLiteral("Too many users");
    case 10069: return QStringLiteral("Disc quota exceeded");
    case 10070: return QStringLiteral("Stale NFS file handle");
    case 10071: return QStringLiteral("Too many levels of remote in path");
    case 10091: return QStringLiteral("Network sub-system is unusable");
    case 10092: return QStringLiteral("WinSock DLL cannot support this application");
    case 10093: return QStringLiteral("WinSock not initialized");
    case 11001: return QStringLiteral("Host not found");
    case 11002: return QStringLiteral("Non-authoritative host not found");
    case 11003: return QStringLiteral("Non-recoverable error");
    case 11004: return QStringLiteral("No Data");
    default: return QStringLiteral("Not a WinSock error");
  }
}

// For example, 10061 gives "Connection refused (#10061)".
QString WinsockErrorMsg(int Code) {
  return WinsockErrorDesc(Code) + QStringLiteral(" (#") + QString::number(Code) + QLatin1Char(')');
}

QString SystemErrorMsg(int Code) {
  // The socket library's own codes have their own texts; the rest are the
  // system's.
  QString text = Code >= 10000 && WinsockErrorDesc(Code) != QLatin1String("Not a WinSock error")
                     ? WinsockErrorDesc(Code)
                     : QString::fromLocal8Bit(std::strerror(Code));
  // A code below 10000, such as 2, always takes the strerror text and then " (#2)".
  return text + QStringLiteral(" (#") + QString::number(Code) + QLatin1Char(')');
}

namespace {
// The debugger output: quiet unless asked for, e.g. QT_LOGGING_RULES="kvx.socket.debug=true".
Q_LOGGING_CATEGORY(DebuggerOutput, "kvx.socket", QtInfoMsg)

// Unit start and end: the end unloads the library when no socket is left.
struct UnitLife {
  UnitLife() {
    // Constructed first, so that they outlive this object.
    WinsockLock();
    kvx::sock::SendQueueLock();
    B();
    qCDebug(DebuggerOutput) << "AsyncSocket initialization section";
  }
  // At program exit, unloads only when no socket object is counted; otherwise the library stays
  // loaded.
  ~UnitLife() {
    std::lock_guard lock(WinsockLock());
    if (B().SocketCount < 1) UnloadWinsock();
  }
} unitLife;
}  // namespace

namespace kvx::sock {

// One lock shared by every socket object's send queue across threads; it is a function-local
// static so that UnitLife can build it first.
std::recursive_mutex& SendQueueLock() {
  static std::recursive_mutex m;
  return m;
}

// Called once for each socket object created; pairs with RemoveSocketObject.
void AddSocketObject() {
  std::lock_guard lock(WinsockLock());
  ++B().SocketCount;
}

// The object that brings the count to zero unloads the library at once, under the same lock. A
// socket being created on another thread waits for the lock, and its next call loads the library
// again.
void RemoveSocketObject() {
  std::lock_guard lock(WinsockLock());
  if (--B().SocketCount < 1) UnloadWinsock();
}

// High selects the high byte of the start-up version; otherwise the low byte is returned.
quint8 RequestedVersion(bool High) {
  std::lock_guard lock(WinsockLock());
  return High ? B().ReqVerHigh : B().ReqVerLow;
}

// Setting the value already held is always accepted. A change is refused while the main library is
// loaded, because the version is only read at start-up; after UnloadWinsock the next start-up uses
// the new value.
bool SetRequestedVersion(bool High, quint8 Value) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  quint8& field = High ? b.ReqVerHigh : b.ReqVerLow;
  if (field != Value && b.wsock) return false;
  field = Value;
  return true;
}

}  // namespace kvx::sock
