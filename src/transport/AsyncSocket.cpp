/*
 * Loads a socket library at run time and builds TCustomAsyncSocket, an event-driven socket, on top
 * of it. Each Sock_ wrapper resolves its kvs_ symbol on first use through Resolve, which loads and
 * starts the library under WinsockLock. SocketCount is raised by every socket object and guarded
 * call, and UnloadWinsock closes the library only at zero. The library posts select and lookup
 * results through a kvs_target to a TSocketWindow, which hands them to WndProc on the socket's
 * thread. Connect and Listen resolve the Addr, Port and Proto text, open, configure and select a
 * handle; Send queues bytes that TryToSend drains.
 */
#include "transport/AsyncSocket.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/CodePage.h"

namespace {

// ---- unit-wide state ---------------------------------------------------------

std::recursive_mutex& WinsockLock() {
  // The lock is a function-local static, so it exists on first use. It is recursive because
  // LoadWinsockEntry re-enters it through SOCK_ENTRY(WSAStartup) and Resolve, and
  // LoadWinsock2Entry calls LoadWinsockEntry while holding it.
  static std::recursive_mutex m;
  return m;
}

std::recursive_mutex& SendQueueLock() {
  // This lock is separate from WinsockLock, so queue work never waits on library loading.
  // QueueData, TryToSend and ClearSendQueue take it.
  static std::recursive_mutex m;
  return m;
}

// Each value indexes a slot in Binding::Entries and eCount sizes that array. A new entry goes
// before eCount, and SOCK_ENTRY needs a matching kvs_ declaration of the same name.
enum Entry {
  eWSAStartup,
  eWSACleanup,
  eWSASetLastError,
  eWSAGetLastError,
  eWSACancelAsyncRequest,
  eWSAAsyncGetHostByName,
  eWSAAsyncGetHostByAddr,
  eWSAAsyncSelect,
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

struct Binding {
  // Set only after WSAStartup has succeeded, so a non-null handle always means a started library.
  void* Wsock = nullptr;   // main library
  // Loaded only after the main library; it supplies just WSAIoctl.
  void* Wsock2 = nullptr;  // the one with the extended control call
  // These are the cached entry points. They are atomic so Resolve can read them without the lock,
  // and ForgetEntries clears them after every dlclose.
  std::atomic<void*> Entries[eCount] = {};
  // WSAStartup fills this; nothing else in this code reads it.
  kvs_wsadata StartupData{};
  // At start-up the two parts are combined as high * 256 + low, so the defaults give 257 and, for
  // example, low 2 with high 2 gives 514.
  quint8 ReqVerLow = 1;
  quint8 ReqVerHigh = 1;
  // Counts the live TCustomAsyncSocket objects plus the calls running inside a CountGuard;
  // UnloadWinsock refuses while it is not zero.
  int SocketCount = 0;
  // Empty until first asked for; MainPath and SecondPath then fill in the default in the program's
  // folder.
  QString Path;
  QString Path2;
};

Binding& B() {
  // A function-local static, so the binding is built on first use from any unit's initialisation.
  static Binding b;
  return b;
}

QString ProgramFolder() {
  // Uses Linux's /proc/self/exe link. When it cannot be resolved, the folder is empty and the
  // default library paths start at the root.
  QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

QString MainPath() {
  Binding& b = B();
  // The default is set lazily, so SetSocketLibraryPaths can replace it before the first load. An
  // empty path set there is replaced by the default again here.
  if (b.Path.isEmpty()) b.Path = ProgramFolder() + QStringLiteral("/libkvsock.so");
  return b.Path;
}

QString SecondPath() {
  Binding& b = B();
  if (b.Path2.isEmpty()) b.Path2 = ProgramFolder() + QStringLiteral("/libkvsock2.so");
  return b.Path2;
}

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// Bytes and Text convert through the program's code page; Text treats a null C string as empty.
QByteArray Bytes(const QString& s) { return kvx::CodePage::FromUnicode(s); }
QString Text(const char* s) { return kvx::CodePage::ToUnicode(QByteArrayView(s ? s : "")); }

int OpenErrno(const QByteArray& path) {
  // The errno left behind by dlopen is only a fallback. A missing file reports access's own errno,
  // and an existing file with no errno set reports ENOEXEC.
  int e = errno;
  if (access(path.constData(), F_OK) != 0) return errno;
  return e ? e : ENOEXEC;
}

void* LoadLibrary(const QString& path, const char* failText) {
  QByteArray p = QFile::encodeName(path);
  // errno is cleared first, so that OpenErrno does not blame a value left over from an earlier
  // call.
  errno = 0;
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies fails
  // here rather than at its first call. RTLD_LOCAL keeps its symbols out of the global namespace.
  void* h = dlopen(p.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    int code = OpenErrno(p);
    throw ESocketException(QString::fromLatin1(failText) + FileName(path) + QStringLiteral(" - ") +
                           SystemErrorMsg(code));
  }
  return h;
}

void ForgetEntries() {
  // This must follow every dlclose: cached pointers would otherwise point into code that is no
  // longer mapped.
  for (auto& e : B().Entries) e.store(nullptr);
}

// Resolve uses double-checked locking. The acquire load is the lock-free fast path; under the lock
// the slot is read again so only one thread loads it. The release store publishes the pointer.
// WSAIoctl comes from the second library and every other entry from the main one. A failed load
// throws ESocketException and caches nothing, so the next call tries again.
template <class F>
F* Resolve(Entry index, const char* name) {
  Binding& b = B();
  void* p = b.Entries[index].load(std::memory_order_acquire);
  if (!p) {
    std::lock_guard lock(WinsockLock());
    p = b.Entries[index].load();
    if (!p) {
      QString n = QString::fromLatin1(name);
      p = index == eWSAIoctl ? LoadWinsock2Entry(n) : LoadWinsockEntry(n);
      b.Entries[index].store(p, std::memory_order_release);
    }
  }
  return reinterpret_cast<F*>(p);
}

// SOCK_ENTRY(send) takes its type from kvs_send and its slot from esend, so a name must exist in
// both forms.
#define SOCK_ENTRY(name) Resolve<decltype(kvs_##name)>(e##name, #name)

// Raises the socket count for the duration of a call, so that the library
// cannot be unloaded under it.
struct CountGuard {
  // Taken under WinsockLock, so UnloadWinsock sees the raised count before it checks it.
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
    : std::runtime_error(kvx::CodePage::FromUnicode(Message).toStdString()), FMessage(Message) {}

// The first call loads the main library and starts it with the requested version, and only then is
// a symbol looked up. Symbols carry a kvs_ prefix. An empty Name only makes sure the library is
// loaded and returns nullptr.
void* LoadWinsockEntry(const QString& Name) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (!b.Wsock) {
    QString path = MainPath();
    b.Wsock = LoadLibrary(path, "Unable to load ");
    // With the defaults 1 and 1 this is 1 * 256 + 1 = 257.
    quint16 version = static_cast<quint16>(b.ReqVerHigh * 256 + b.ReqVerLow);
    int r;
    try {
      // Wsock is already set at this point, so resolving WSAStartup re-enters this function, skips
      // the loading branch and only looks up the symbol.
      r = SOCK_ENTRY(WSAStartup)(version, &b.StartupData);
    } catch (...) {
      // On a throw the half-loaded library is closed and the cache cleared, so the binding is back
      // to unloaded before the exception goes on.
      dlclose(b.Wsock);
      b.Wsock = nullptr;
      ForgetEntries();
      throw;
    }
    if (r != 0) {
      // Unloaded again, so that a corrected version request can start it.
      dlclose(b.Wsock);
      b.Wsock = nullptr;
      ForgetEntries();
      throw ESocketException(QStringLiteral("Winsock startup error ") + FileName(path) +
                             QStringLiteral(" - ") + SystemErrorMsg(r));
    }
  }
  // LoadWinsock2Entry uses the empty name just to have the main library loaded and started.
  if (Name.isEmpty()) return nullptr;
  // For example, "send" becomes the symbol "kvs_send".
  QByteArray symbol = "kvs_" + Name.toLatin1();
  void* p = dlsym(b.Wsock, symbol.constData());
  // A missing symbol is reported with ENOSYS as its code, giving that code's system text in the
  // message.
  if (!p)
    throw ESocketException(QStringLiteral("Procedure ") + QString::fromLatin1(symbol) +
                           QStringLiteral(" not found in ") + FileName(MainPath()) + QStringLiteral(" - ") +
                           SystemErrorMsg(ENOSYS));
  return p;
}

void* LoadWinsock2Entry(const QString& Name) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (!b.Wsock2) {
    // The second library is opened only after the main one is loaded and started.
    if (!b.Wsock) LoadWinsockEntry(QString());
    b.Wsock2 = LoadLibrary(SecondPath(), "Unable to load ");
  }
  if (Name.isEmpty()) return nullptr;
  QByteArray symbol = "kvs_" + Name.toLatin1();
  void* p = dlsym(b.Wsock2, symbol.constData());
  if (!p)
    throw ESocketException(QStringLiteral("Procedure ") + QString::fromLatin1(symbol) +
                           QStringLiteral(" not found in ") + FileName(SecondPath()) + QStringLiteral(" - ") +
                           SystemErrorMsg(ENOSYS));
  return p;
}

void UnloadWinsock() {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  // Does nothing when nothing is loaded, or while any socket object or guarded call still holds
  // the count.
  if (!b.Wsock || b.SocketCount != 0) return;
  // Only a started library is ever held, so cleanup always matches a start-up.
  auto cleanup = reinterpret_cast<decltype(kvs_WSACleanup)*>(dlsym(b.Wsock, "kvs_WSACleanup"));
  // The cleanup call is looked up with dlsym rather than SOCK_ENTRY, so a library without it is
  // just closed and nothing is thrown.
  if (cleanup) cleanup();
  if (b.Wsock2) {
    // The second library is closed before the main one it was loaded after.
    dlclose(b.Wsock2);
    b.Wsock2 = nullptr;
  }
  dlclose(b.Wsock);
  b.Wsock = nullptr;
  ForgetEntries();
}

namespace kvx {

bool SetSocketLibraryPaths(const QString& Main, const QString& Second) {
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  // The paths can no longer change once either library is loaded; the caller sees false.
  if (b.Wsock || b.Wsock2) return false;
  // An empty path set here is replaced by the default on its next use.
  b.Path = Main;
  b.Path2 = Second;
  return true;
}

QString SocketLibraryPath() {
  std::lock_guard lock(WinsockLock());
  return MainPath();
}

QString SocketLibrary2Path() {
  std::lock_guard lock(WinsockLock());
  return SecondPath();
}

int SocketObjectCount() {
  std::lock_guard lock(WinsockLock());
  return B().SocketCount;
}

}  // namespace kvx

// Each wrapper resolves its entry on its first call, so any of them can throw ESocketException
// when the library or the symbol cannot be loaded.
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
// WSAIoctl is resolved in the second library, so its first call also loads that one.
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

// The CountGuard keeps SocketCount above zero for the whole call, so UnloadWinsock cannot close
// the library under it.
int GuardedGetSockOpt(kvs_socket_t s, int level, int optname, char* optval, int* optlen) {
  CountGuard guard;
  return Sock_getsockopt(s, level, optname, optval, optlen);
}

int GuardedWSAIoctl(kvs_socket_t s, kvs_u_long code, void* inbuf, kvs_u_long inlen, void* outbuf,
                    kvs_u_long outlen, kvs_u_long* bytes_returned, void* overlapped, void* completion) {
  CountGuard guard;
  return Sock_WSAIoctl(s, code, inbuf, inlen, outbuf, outlen, bytes_returned, overlapped, completion);
}

QString GuardedInetNtoa(kvs_in_addr in) {
  CountGuard guard;
  // Text runs before the guard's destructor, so the library's string is converted while the
  // library is still held.
  return Text(Sock_inet_ntoa(in));
}

// Maps the library's error codes to fixed texts. Any other code gives "Not a WinSock error", and
// SystemErrorMsg compares against that exact text, so the two must change together.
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

QString WinsockErrorMsg(int Code) {
  // For example, 10061 gives "Connection refused (#10061)".
  return WinsockErrorDesc(Code) + QStringLiteral(" (#") + QString::number(Code) + QLatin1Char(')');
}

// Codes of 10000 or more that the table knows get its text; every other code gets strerror's text.
// Either way the number follows in "(#...)".
QString SystemErrorMsg(int Code) {
  // The socket library's own codes have their own texts; the rest are the
  // system's.
  QString text = Code >= 10000 && WinsockErrorDesc(Code) != QLatin1String("Not a WinSock error")
                     ? WinsockErrorDesc(Code)
                     : QString::fromLocal8Bit(std::strerror(Code));
  // For example, 10054 gives "Connection reset by peer (#10054)", while a code under 10000 gives
  // the system's text and its number.
  return text + QStringLiteral(" (#") + QString::number(Code) + QLatin1Char(')');
}

namespace {
// Unit end: unloads the library when no socket is left.
struct UnitFinalizer {
  // unitFinalizer is a namespace-scope object, so its destructor runs as the program ends.
  UnitFinalizer() {
    // Constructed first, so that they outlive this object.
    WinsockLock();
    SendQueueLock();
    B();
  }
  ~UnitFinalizer() {
    std::lock_guard lock(WinsockLock());
    // The library is unloaded at the end only when no socket object is left alive.
    if (B().SocketCount < 1) UnloadWinsock();
  }
} unitFinalizer;
}  // namespace

// ---- name resolution ---------------------------------------------------------

namespace {
// A digit run that saturates instead of overflowing.
int AddDigit(int value, QChar ch) {
  // The caller must pass a digit. The check saturates at INT_MAX instead of overflowing: 214748364
  // followed by '8' would exceed INT_MAX and so gives INT_MAX.
  int d = ch.unicode() - '0';
  if (value > (INT_MAX - d) / 10) return INT_MAX;
  return value * 10 + d;
}

// The four decimal parts of a dotted address, each checked to be at most
// 255; false for anything else.
bool DottedParts(const QString& Text, uint32_t& Address) {
  // The text is checked by IsDottedAddress first, so there are exactly four parts below 256. The
  // loop below only splits them, and the spaces that trimmed leaves inside are skipped as
  // non-digits.
  if (!IsDottedAddress(Text)) return false;
  QString t = Text.trimmed();
  uint32_t parts[4] = {0, 0, 0, 0};
  int n = 0;
  for (QChar ch : t) {
    if (ch == QLatin1Char('.')) {
      ++n;
    } else if (IsDigit(ch)) {
      // Clamping at 256 keeps the running part small even though the check above already bounds
      // it.
      parts[n] = static_cast<uint32_t>(std::min(AddDigit(static_cast<int>(parts[n]), ch), 256));
    }
  }
  // Network byte order: the first part in the lowest-addressed byte.
  unsigned char bytes[4] = {static_cast<unsigned char>(parts[0]), static_cast<unsigned char>(parts[1]),
                            static_cast<unsigned char>(parts[2]), static_cast<unsigned char>(parts[3])};
  std::memcpy(&Address, bytes, 4);
  return true;
}

QString HexAddress(const void* p) {
  // Gives the low 32 bits of the pointer as eight upper-case hex digits, used to tell objects
  // apart in log lines.
  return QStringLiteral("%1")
      .arg(reinterpret_cast<quintptr>(p) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0'))
      .toUpper();
}

QString DottedText(uint32_t Address) {
  unsigned char b[4];
  // The reverse of DottedParts: the lowest-addressed byte is printed first.
  std::memcpy(b, &Address, 4);
  return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}
}  // namespace

// Leading spaces are skipped, then digits are read up to the first non-digit, saturating at
// INT_MAX. "  80x" gives 80, and text without leading digits gives 0.
int ParseDecimal(const QString& Text) {
  int i = 0;
  while (i < Text.size() && Text[i] == QLatin1Char(' ')) ++i;
  int value = 0;
  while (i < Text.size() && IsDigit(Text[i])) value = AddDigit(value, Text[i++]);
  return value;
}

bool IsDigit(QChar Ch) { return Ch >= QLatin1Char('0') && Ch <= QLatin1Char('9'); }

bool IsDottedAddress(const QString& Text) {
  int i = 0;
  const int n = Text.size();
  while (i < n && Text[i] == QLatin1Char(' ')) ++i;
  // A dot first, after the leading spaces, is rejected.
  if (i < n && Text[i] == QLatin1Char('.')) return false;
  int dots = 0;
  int value = 0;
  for (; i < n; ++i) {
    QChar ch = Text[i];
    if (IsDigit(ch)) {
      value = std::min(AddDigit(value, ch), 256);
    } else if (ch == QLatin1Char('.')) {
      ++dots;
      // A dot is refused when it would be the fourth, when the run before it exceeds 255, or when
      // no digit follows it; this rejects "1.2.3." and "1..2.3".
      if (dots > 3 || value > 255 || i + 1 >= n || !IsDigit(Text[i + 1])) return false;
      value = 0;
    } else {
      while (i < n && Text[i] == QLatin1Char(' ')) ++i;
      // Only spaces may follow the address; any other character anywhere else ends the check as
      // false.
      if (i < n) return false;
      break;
    }
  }
  // The last run has no dot after it, so its range is checked here; empty text ends with no dots
  // and fails.
  return dots == 3 && value <= 255;
}

// Resolves a host to an address in network byte order. Text of 1 to 256 characters is required, or
// the call throws. Dotted text is parsed here without any library call. Other names go to the
// blocking gethostbyname, and only its first address is kept.
uint32_t ResolveHost(const QString& Host) {
  if (Host.isEmpty() || Host.size() > 256)
    throw ESocketException(QStringLiteral("Winsock Resolve Host: '") + Host +
                           QStringLiteral("' Invalid Hostname."));
  QString host = Host.trimmed();
  uint32_t address;
  if (DottedParts(host, address)) return address;
  QByteArray name = Bytes(host);
  kvs_hostent* entry = Sock_gethostbyname(name.constData());
  if (!entry || !entry->h_addr_list || !entry->h_addr_list[0])
    throw ESocketException(QStringLiteral("Winsock Resolve Host: Cannot convert host address '") + host +
                           QStringLiteral("' - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
  // Takes the first four bytes of the first address in the entry.
  std::memcpy(&address, entry->h_addr_list[0], 4);
  return address;
}

// Port and Proto must each be 1 to 31 characters, or the call throws. A port that starts with a
// digit must be all digits and at most 65535: "8080" gives 8080, while "80a" and "70000" throw.
// Any other port is looked up as a service name for the given protocol.
int ResolvePort(const QString& Port, const QString& Proto) {
  if (Port.isEmpty() || Port.size() >= 32)
    throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Port."));
  if (Proto.isEmpty() || Proto.size() >= 32)
    throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Proto."));
  if (IsDigit(Port[0])) {
    // Digits only, and a value a port can have.
    int value = 0;
    for (QChar ch : Port) {
      if (!IsDigit(ch)) throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Port."));
      value = AddDigit(value, ch);
    }
    // AddDigit saturates, so an overlong digit string still compares above 65535 here instead of
    // wrapping.
    if (value > 65535) throw ESocketException(QStringLiteral("Winsock Resolve Port: Invalid Port."));
    return value;
  }
  QByteArray port = Bytes(Port.trimmed());
  QByteArray proto = Bytes(Proto.trimmed());
  // After trimming, a protocol of spaces only becomes a null pointer, so the lookup is not tied to
  // a protocol.
  kvs_servent* entry = Sock_getservbyname(port.constData(), proto.isEmpty() ? nullptr : proto.constData());
  if (!entry)
    throw ESocketException(QStringLiteral("Winsock Resolve Port: Cannot convert port '") + Port +
                           QStringLiteral("' - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
  // s_port arrives in network byte order and is turned back into a plain number.
  return Sock_ntohs(static_cast<kvs_u_short>(entry->s_port));
}

// Proto must be 1 to 31 characters, or the call throws. A leading digit means only the leading
// digits are read, so "17abc" gives 17. Otherwise tcp, udp and raw are answered here in any case
// and with spaces trimmed, and only other names are asked of the library.
int ResolveProto(const QString& Proto) {
  if (Proto.isEmpty() || Proto.size() >= 32)
    throw ESocketException(QStringLiteral("Winsock Resolve Proto: Invalid Protocol."));
  if (IsDigit(Proto[0])) return ParseDecimal(Proto);
  QString p = Proto.trimmed().toLower();
  if (p == QLatin1String("tcp")) return 6;
  if (p == QLatin1String("udp")) return 17;
  if (p == QLatin1String("raw")) return 255;
  QByteArray name = Bytes(p);
  kvs_protoent* entry = Sock_getprotobyname(name.constData());
  if (!entry)
    throw ESocketException(QStringLiteral("Winsock Resolve Proto: Cannot convert protocol '") + p +
                           QStringLiteral("' - ") + WinsockErrorMsg(Sock_WSAGetLastError()));
  return entry->p_proto;
}

// ---- the hidden window -------------------------------------------------------

namespace {
// Registered once on first use; every socket's window shares this one event type.
QEvent::Type SocketEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class TSocketMessageEvent : public QEvent {
 public:
  // Carries the three values of one library message from Post to TSocketWindow::event.
  TSocketMessageEvent(unsigned msg, uintptr_t w, intptr_t l)
      : QEvent(SocketEventType()), Msg(msg), WParam(w), LParam(l) {}
  unsigned Msg;
  uintptr_t WParam;
  intptr_t LParam;
};
}  // namespace

// A parentless object on the socket's thread; posts are queued events, so
// they arrive in order on that thread, inside modal loops too.
class TSocketWindow : public QObject {
 public:
  // The library is handed &Target, whose callback and context lead back to this window.
  explicit TSocketWindow(TCustomAsyncSocket* owner) : Owner(owner) {
    Target.post = &TSocketWindow::Post;
    Target.context = this;
  }

  // The library may call this from any thread. postEvent queues the event for the thread the
  // window lives on and takes ownership of it.
  static void Post(kvs_target* self, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    auto* window = static_cast<TSocketWindow*>(self->context);
    QCoreApplication::postEvent(window, new TSocketMessageEvent(msg, wparam, lparam));
  }

  // Detaches from the socket; deleted at once, or when the dispatch that
  // is running returns.
  void Release() {
    // Owner is cleared first, so a dispatch that is still unwinding no longer reaches the socket.
    Owner = nullptr;
    if (Depth == 0)
      delete this;
    else
      Dead = true;
  }

  // Depth counts nested dispatches, because WndProc can pump events again through Flush,
  // WaitForClose or MessagePump. A Release during a dispatch only marks the window Dead.
  // Exceptions from WndProc and from the background handler are all caught, so none escapes into
  // Qt's event loop.
  bool event(QEvent* e) override {
    if (e->type() != SocketEventType()) return QObject::event(e);
    auto* m = static_cast<TSocketMessageEvent*>(e);
    ++Depth;
    if (Owner) {
      TMessage msg;
      msg.Msg = m->Msg;
      msg.WParam = m->WParam;
      msg.LParam = m->LParam;
      try {
        Owner->WndProc(msg);
      } catch (const std::exception& ex) {
        // Owner is checked again, because the failed handler may already have released the window.
        if (Owner) {
          try {
            Owner->HandleBackgroundException(ex);
          } catch (...) {
          }
        }
      } catch (...) {
        if (Owner) {
          try {
            Owner->HandleBackgroundException(ESocketException(QStringLiteral("Unknown exception")));
          } catch (...) {
          }
        }
      }
    }
    // A window released during a dispatch is deleted only when the outermost dispatch returns.
    if (--Depth == 0 && Dead) delete this;
    // The socket event is always treated as handled.
    return true;
  }

  // Filled in by the constructor; the library keeps a pointer to it for posting.
  kvs_target Target{};
  TCustomAsyncSocket* Owner;
  // How many socket events are being dispatched on this window right now.
  int Depth = 0;
  bool Dead = false;
};

// ---- the component -----------------------------------------------------------

TCustomAsyncSocket::TCustomAsyncSocket(QObject* Owner) : QObject(Owner) {
  // The handle is marked invalid before anything else, so Close and the destructor can test it
  // safely.
  SocketHandle = KVS_INVALID_SOCKET;
  // The window and ThreadId belong to the thread that constructs the socket; events for this
  // socket are handled there.
  AllocateSocketWindow();
  FSendChunkSize = 1460;
  FMultiCastIpTTL = 1;
  FListenBacklog = 5;
  // ResetToDefaults sets the address, protocol, linger and state fields; the chunk size, TTL,
  // backlog and keep-alive values set around it are outside its reach.
  ResetToDefaults();
  FKeepAliveOnOff = wsKeepAliveOnSystem;
  FKeepAliveTime = 30000;
  FKeepAliveInterval = 1000;
  std::lock_guard lock(WinsockLock());
  // Counted here and released in the destructor, so the library stays loaded while any socket
  // object exists.
  ++B().SocketCount;
}

TCustomAsyncSocket::~TCustomAsyncSocket() {
  // Destroying keeps SessionClosed and DnsLookupDone from firing during teardown.
  Destroying = true;
  try {
    // Errors are swallowed because a destructor must not throw.
    CancelDnsLookup();
  } catch (...) {
  }
  if (State() != wsClosed) {
    try {
      Close();
    } catch (...) {
    }
  }
  {
    std::lock_guard lock(WinsockLock());
    // The last socket to go unloads the library. This happens after the handle is closed, so the
    // close call still reaches a loaded library.
    if (--B().SocketCount < 1) UnloadWinsock();
  }
  ClearSendQueue();
  // The window is released last. If a dispatch is running on it, for example the one that deleted
  // this object, it deletes itself when that dispatch returns.
  ReleaseSocketWindow();
}

// ThreadId is set in AllocateSocketWindow, so after ThreadAttach the attaching thread is the
// owner.
bool TCustomAsyncSocket::IsOwnerThread() const { return QThread::currentThread() == ThreadId; }

void TCustomAsyncSocket::AllocateSocketWindow() {
  WindowHandle = new TSocketWindow(this);
  ThreadId = QThread::currentThread();
}

void TCustomAsyncSocket::ReleaseSocketWindow() {
  if (!WindowHandle) return;
  WindowHandle->Release();
  WindowHandle = nullptr;
}

void TCustomAsyncSocket::PostSocketMessage(unsigned Msg, uintptr_t WParam, intptr_t LParam) {
  if (WindowHandle) TSocketWindow::Post(&WindowHandle->Target, Msg, WParam, LParam);
}

void TCustomAsyncSocket::SetSockLogger(TSockLogger* Value) { FSockLogger = Value; }

// Answers false when there is no logger or when the option's value is above 15, without asking the
// logger.
bool TCustomAsyncSocket::CheckLogOption(TLogOption Option) {
  TSockLogger* logger = FSockLogger.data();
  if (!logger || static_cast<unsigned>(Option) > 15) return false;
  return logger->LogOptions().Contains(Option);
}

void TCustomAsyncSocket::DebugLog(TLogOption Option, const QString& Text) {
  if (TSockLogger* logger = FSockLogger.data()) logger->LogMessage(this, Option, Text);
}

void TCustomAsyncSocket::ResetToDefaults() {
  std::memset(&SockAddr, 0, sizeof SockAddr);
  SockAddr.sin_family = KVS_AF_INET;
  AddrFormat = KVS_AF_INET;
  PortAssigned = false;
  AddrAssigned = false;
  AddrResolved = false;
  PortResolved = false;
  ProtoResolved = false;
  LocalPortResolved = false;
  // The protocol stays assigned, because the default tcp is filled in just below.
  ProtoAssigned = true;
  FProto = QStringLiteral("tcp");
  ProtoNum = KVS_IPPROTO_TCP;
  SocketType = KVS_SOCK_STREAM;
  FLocalPort = QStringLiteral("0");
  FLocalAddr = QStringLiteral("0.0.0.0");
  FLingerOnOff = wsLingerOn;
  FLingerTimeout = 0;
  SocketHandle = KVS_INVALID_SOCKET;
  SelectEvents = 0;
  FState = wsClosed;
  QueueDrained = true;
  FPaused = false;
  FReadCount = 0;
  // A new session may report its close again.
  CloseReported = false;
}

// ---- setters -----------------------------------------------------------------

namespace {
// Addr, Port and Proto: the same text again changes nothing in any state,
// another one is taken only while closed. False when it must be refused.
bool AssignWhileClosed(QString& Field, bool& Assigned, bool& Resolved, const QString& Value,
                       TSocketState State) {
  // Field holds trimmed text and Value is compared untrimmed. While open, the same text is
  // accepted but " host" for a stored "host" is refused.
  if (Assigned && Value == Field) return true;
  if (State != wsClosed) return false;
  Field = Value.trimmed();
  // Text of spaces only leaves the field unassigned.
  Assigned = !Field.isEmpty();
  // The next Connect or Listen resolves the new text afresh.
  Resolved = false;
  return true;
}

// The version is requested at start-up: false once the library is loaded.
bool StoreReqVer(quint8 Binding::*Field, quint8 Value) {
  // The same value is always accepted. A different one is refused once the library has started,
  // since the version was already requested at start-up.
  std::lock_guard lock(WinsockLock());
  Binding& b = B();
  if (b.*Field != Value && b.Wsock) return false;
  b.*Field = Value;
  return true;
}
}  // namespace

// RaiseException either throws or, when OnError is set, only runs the handler; the setter then
// returns without changing anything.
void TCustomAsyncSocket::SetAddr(const QString& Value) {
  if (!AssignWhileClosed(FAddr, AddrAssigned, AddrResolved, Value, State()))
    RaiseException(QStringLiteral("Cannot change Addr if not closed"));
}

void TCustomAsyncSocket::SetPort(const QString& Value) {
  if (!AssignWhileClosed(FPort, PortAssigned, PortResolved, Value, State()))
    RaiseException(QStringLiteral("Cannot change Port if not closed"));
}

void TCustomAsyncSocket::SetProto(const QString& Value) {
  if (!AssignWhileClosed(FProto, ProtoAssigned, ProtoResolved, Value, State()))
    RaiseException(QStringLiteral("Cannot change Proto if not closed"));
}

void TCustomAsyncSocket::SetLocalPort(const QString& Value) {
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Cannot change LocalPort if not closed"));
    return;
  }
  // The local port is stored as given, without trimming, and is resolved again on the next
  // Connect.
  FLocalPort = Value;
  LocalPortResolved = false;
}

void TCustomAsyncSocket::SetLocalAddr(const QString& Value) {
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Cannot change LocalAddr if not closed"));
    return;
  }
  // An empty local address means any address, 0.0.0.0.
  FLocalAddr = Value.isEmpty() ? QStringLiteral("0.0.0.0") : Value;
}

quint8 TCustomAsyncSocket::ReqVerLow() const {
  std::lock_guard lock(WinsockLock());
  return B().ReqVerLow;
}

quint8 TCustomAsyncSocket::ReqVerHigh() const {
  std::lock_guard lock(WinsockLock());
  return B().ReqVerHigh;
}

// A refusal is reported through SocketError, so the message carries the library's last error code.
void TCustomAsyncSocket::SetReqVerLow(quint8 Value) {
  if (!StoreReqVer(&Binding::ReqVerLow, Value))
    SocketError(QStringLiteral("SetReqVerLow: WinSock version can't be changed now"));
}

void TCustomAsyncSocket::SetReqVerHigh(quint8 Value) {
  if (!StoreReqVer(&Binding::ReqVerHigh, Value))
    SocketError(QStringLiteral("SetReqVerHigh: WinSock version can't be changed now"));
}

// SetSendFlags only ever stores 0 or 1, and this maps them back.
TSocketSendFlags TCustomAsyncSocket::SendFlags() {
  switch (FSendFlags) {
    case 0: return wsSendNormal;
    case 1: return wsSendUrgent;
  }
  RaiseException(QStringLiteral("Invalid internal SendFlags"));
  return wsSendNormal;
}

void TCustomAsyncSocket::SetSendFlags(TSocketSendFlags Value) {
  switch (Value) {
    case wsSendNormal: FSendFlags = 0; return;
    case wsSendUrgent: FSendFlags = 1; return;
  }
  RaiseException(QStringLiteral("Invalid SendFlags"));
}

// ---- errors ------------------------------------------------------------------

void TCustomAsyncSocket::RaiseException(const QString& Text) {
  // With OnError set, the text is dropped and only the handler runs; the caller then goes on to
  // its own return. Every caller therefore returns straight after calling this.
  if (OnError) {
    TriggerError();
    return;
  }
  throw ESocketException(Text);
}

void TCustomAsyncSocket::SocketError(const QString& Operation) {
  // The code is read first, before any call below can replace the library's last error. For
  // example, 10054 during "Send" gives "Connection reset by peer (#10054 in Send)".
  int code = Sock_WSAGetLastError();
  QString text = WinsockErrorDesc(code) + QStringLiteral(" (#") + QString::number(code) +
                 QStringLiteral(" in ") + Operation + QLatin1Char(')');
  // A reset or not-connected error also ends the session. On the owner's thread the handle is
  // closed at once; from any other thread a WM_SOCKET_SEND_FAILED is posted and the owner's thread
  // does the closing.
  if (code == KVS_WSAECONNRESET || code == KVS_WSAENOTCONN) {
    if (!IsOwnerThread()) {
      // Closing and its event belong to the owner's thread.
      if (State() != wsClosed) PostSocketMessage(WM_SOCKET_SEND_FAILED, SocketHandle.load(), code);
    } else {
      // The exchange makes sure only one path closes the handle.
      kvs_socket_t h = SocketHandle.exchange(KVS_INVALID_SOCKET);
      if (h != KVS_INVALID_SOCKET) Sock_closesocket(h);
      if (State() != wsClosed) {
        // CloseReported keeps SessionClosed to one report per session, whichever path closes
        // first.
        bool report = !CloseReported;
        CloseReported = true;
        if (report && !Destroying) TriggerSessionClosed(static_cast<quint16>(code));
        ChangeState(wsClosed);
        ResetToDefaults();
      }
    }
  }
  FLastError = code;
  RaiseException(text);
}

// OnBgException may clear CanClose to keep the socket open; otherwise the socket is aborted.
// Errors from the handler and from Abort are swallowed, since this runs inside event dispatch.
void TCustomAsyncSocket::HandleBackgroundException(const std::exception& E) {
  bool CanClose = true;
  if (OnBgException) {
    try {
      OnBgException(this, E, CanClose);
    } catch (...) {
    }
  }
  if (CanClose) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

// ---- state and triggers ------------------------------------------------------

void TCustomAsyncSocket::ChangeState(TSocketState NewState) {
  // The exchange swaps the state atomically, and the change event fires only for a real change.
  TSocketState old = FState.exchange(NewState);
  if (old != NewState) TriggerChangeState(old, NewState);
}

void TCustomAsyncSocket::TriggerChangeState(TSocketState OldState, TSocketState NewState) {
  if (OnChangeState) OnChangeState(this, OldState, NewState);
}

// Returns whether a handler ran; ReceiveLoop reads and discards the data itself when none did.
bool TCustomAsyncSocket::TriggerDataAvailable(quint16 ErrCode) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, ErrCode);
  return true;
}

void TCustomAsyncSocket::TriggerSessionAvailable(quint16 ErrCode) {
  if (OnSessionAvailable) OnSessionAvailable(this, ErrCode);
}

void TCustomAsyncSocket::NotifySessionConnected(quint16 ErrCode) { TriggerSessionConnected(ErrCode); }

void TCustomAsyncSocket::TriggerSessionConnected(quint16 ErrCode) {
  if (OnSessionConnected) OnSessionConnected(this, ErrCode);
}

void TCustomAsyncSocket::TriggerSessionClosed(quint16 ErrCode) {
  if (OnSessionClosed) OnSessionClosed(this, ErrCode);
}

void TCustomAsyncSocket::TriggerDataSent(quint16 ErrCode) {
  // The log line is built only when the loWsockDump option is on.
  if (CheckLogOption(loWsockDump))
    DebugLog(loWsockDump,
             HexAddress(this) + QStringLiteral(" TriggerDataSent ") + QString::number(SocketHandle.load()));
  if (OnDataSent) OnDataSent(this, ErrCode);
}

void TCustomAsyncSocket::TriggerDnsLookupDone(quint16 ErrCode) {
  if (OnDnsLookupDone) OnDnsLookupDone(this, ErrCode);
}

void TCustomAsyncSocket::TriggerError() {
  if (OnError) OnError(this);
}

void TCustomAsyncSocket::TriggerSendData(int BytesSent) {
  if (OnSendData) OnSendData(this, BytesSent);
}

// ---- messages ----------------------------------------------------------------

void TCustomAsyncSocket::WndProc(TMessage& Msg) {
  // Each posted message is dispatched by its number, and unknown numbers are ignored. Exceptions
  // from the handlers go to HandleBackgroundException.
  try {
    switch (Msg.Msg) {
      case WM_SOCKET_SELECT: WMSocketSelect(Msg); break;
      case WM_SOCKET_HOSTBYNAME: WMHostByNameDone(Msg); break;
      case WM_SOCKET_HOSTBYADDR: WMHostByAddrDone(Msg); break;
      case WM_SOCKET_CLOSE_LATER: WMCloseLater(Msg); break;
      case WM_SOCKET_RELEASE:
        // Returns at once, so nothing after the switch touches members of the deleted object.
        WMReleaseSocket(Msg);  // the object is gone now
        return;
      case WM_SOCKET_TEST_EXCEPTION: throw ESocketException(QStringLiteral("Test exception in AsyncSocket"));
      case WM_SOCKET_SEND_FAILED: WMSendFailed(Msg); break;
      default: break;
    }
  } catch (const std::exception& e) {
    HandleBackgroundException(e);
  }
}

void TCustomAsyncSocket::WMSocketSelect(TMessage& Msg) {
  // The low word of LParam holds the event bits and the high word the error code.
  unsigned events = KVS_LOWORD(Msg.LParam);
  auto error = static_cast<quint16>(KVS_HIWORD(Msg.LParam));
  if (CheckLogOption(loWsockDump)) {
    QString names;
    if (events & KVS_FD_CONNECT) names += QStringLiteral(" FD_CONNECT");
    if (events & KVS_FD_READ) names += QStringLiteral(" FD_READ");
    if (events & KVS_FD_WRITE) names += QStringLiteral(" FD_WRITE");
    if (events & KVS_FD_CLOSE) names += QStringLiteral(" FD_CLOSE");
    if (events & KVS_FD_ACCEPT) names += QStringLiteral(" FD_ACCEPT");
    DebugLog(loProtSpecDump, QStringLiteral("AsyncSelect CtrlSocket %1, %2%3")
                                 .arg(static_cast<qint64>(Msg.WParam))
                                 .arg(events)
                                 .arg(names));
  }
  // Events for an earlier handle are dropped, and so are all events while the socket is paused.
  if (static_cast<kvs_socket_t>(Msg.WParam) != SocketHandle.load() || FPaused) return;
  // The events are handled in a fixed order: connect first, so read handlers see a connected
  // socket, and close last, so data delivered with the close is read before SessionClosed.
  if (events & KVS_FD_CONNECT) HandleFdConnect(error);
  if (events & KVS_FD_READ) HandleFdRead(error);
  if (events & KVS_FD_WRITE) HandleFdWrite(error);
  if (events & KVS_FD_ACCEPT) HandleFdAccept(error);
  if (events & KVS_FD_CLOSE) HandleFdClose(error);
}

void TCustomAsyncSocket::HandleFdConnect(quint16 ErrCode) {
  // A repeated connect event changes nothing.
  if (State() == wsConnected) return;
  ChangeState(wsConnected);
  NotifySessionConnected(ErrCode);
  // A failed connect is still reported as connected, with its error code, and then closed, unless
  // the handler has already closed the socket.
  if (ErrCode != 0 && State() != wsClosed) Close();
}

void TCustomAsyncSocket::HandleFdRead(quint16 ErrCode) {
  // Data arriving before the connect event also counts as a connect, and is reported as one.
  if (State() != wsConnected) {
    ChangeState(wsConnected);
    NotifySessionConnected(ErrCode);
  }
  ReceiveLoop(ErrCode, FComponentOptions);
}

void TCustomAsyncSocket::HandleFdWrite(quint16 ErrCode) {
  TryToSend();
  // DataSent fires only once the queue is empty; a partial send waits for the next write event.
  if (QueueDrained) TriggerDataSent(ErrCode);
}

void TCustomAsyncSocket::HandleFdAccept(quint16 ErrCode) { TriggerSessionAvailable(ErrCode); }

void TCustomAsyncSocket::HandleFdClose(quint16 ErrCode) {
  // A close is ignored while still connecting and once the handle is gone.
  if (State() == wsConnecting || SocketHandle.load() == KVS_INVALID_SOCKET) return;
  // One more read pass runs with looping forced on, so data that came with the close reaches the
  // handlers before SessionClosed.
  ReceiveLoop(0, FComponentOptions & ~TAsyncSocketOptions(wsoNoReceiveLoop));
  if (!CloseReported) {
    CloseReported = true;
    TriggerSessionClosed(ErrCode);
  }
  if (State() != wsClosed) Close();
}

void TCustomAsyncSocket::WMCloseLater(TMessage&) { Close(); }

// The object deletes itself here; WndProc returns straight after this call.
void TCustomAsyncSocket::WMReleaseSocket(TMessage&) { delete this; }

void TCustomAsyncSocket::WMSendFailed(TMessage& Msg) {
  // A failure reported for an earlier handle is ignored.
  if (static_cast<kvs_socket_t>(Msg.WParam) != SocketHandle.load()) return;
  CloseAfterSendError(static_cast<int>(Msg.LParam));
}

void TCustomAsyncSocket::CloseAfterSendError(int Code) {
  // Does nothing when already closed or when the close was already reported.
  if (State() == wsClosed || CloseReported) return;
  if (CheckLogOption(loWsockErr))
    DebugLog(loWsockErr, objectName() + QStringLiteral(" Winsock Send failed - ") + WinsockErrorMsg(Code));
  FLastError = Code;
  // CloseReported is set before Close, so Close does not report the session with code 0. The
  // report below carries the send error instead.
  CloseReported = true;
  Close();
  TriggerSessionClosed(static_cast<quint16>(Code));
}

void TCustomAsyncSocket::MessagePump() {
  // In multithreaded mode, an interruption request on the current thread is recorded in FQuitSeen.
  if (FMultiThreaded && QThread::currentThread()->isInterruptionRequested()) FQuitSeen = true;
  // Runs this thread's pending events, which can re-enter this socket's handlers.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TCustomAsyncSocket::Pause() {
  FPaused = true;
  // A null target with no events stops notifications; FPaused also makes WMSocketSelect drop any
  // that are already queued.
  return Sock_WSAAsyncSelect(SocketHandle.load(), nullptr, WM_SOCKET_SELECT, 0);
}

int TCustomAsyncSocket::Resume() {
  FPaused = false;
  // Without a window nothing can receive events, so the call fails with WSAEINVAL set as the last
  // error.
  if (!WindowHandle) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    return KVS_SOCKET_ERROR;
  }
  return Sock_WSAAsyncSelect(SocketHandle.load(), &WindowHandle->Target, WM_SOCKET_SELECT, SelectEvents);
}

void TCustomAsyncSocket::ThreadAttach() {
  if (WindowHandle) {
    RaiseException(QStringLiteral("Cannot attach when not detached"));
    return;
  }
  // The new window lives on the calling thread, which becomes ThreadId. An open handle is then
  // selected again with its old events.
  AllocateSocketWindow();
  if (SocketHandle.load() != KVS_INVALID_SOCKET)
    Sock_WSAAsyncSelect(SocketHandle.load(), &WindowHandle->Target, WM_SOCKET_SELECT, SelectEvents);
}

void TCustomAsyncSocket::ThreadDetach() {
  // Only the owner's thread may detach.
  if (QThread::currentThread() != ThreadId) {
    RaiseException(QStringLiteral("Cannot detach from other thread"));
    return;
  }
  // Notifications are stopped before the window they target is released.
  if (SocketHandle.load() != KVS_INVALID_SOCKET)
    Sock_WSAAsyncSelect(SocketHandle.load(), nullptr, WM_SOCKET_SELECT, 0);
  ReleaseSocketWindow();
}

// ---- connect -----------------------------------------------------------------

void TCustomAsyncSocket::ResolvePortAndAddr(bool LocalPortToo) {
  // Each part is resolved once, until its setter clears the flag. For example, port "80" gives
  // PortNum 80 and a sin_port in network order. The local port is resolved only when asked for, as
  // Connect does.
  if (!PortResolved) {
    PortNum = ResolvePort(FPort, FProto) & 0xFFFF;
    SockAddr.sin_port = qToBigEndian(static_cast<quint16>(PortNum));
    PortResolved = true;
  }
  if (LocalPortToo && !LocalPortResolved) {
    LocalPortNum = ResolvePort(FLocalPort, FProto) & 0xFFFF;
    LocalPortResolved = true;
  }
  if (!AddrResolved) {
    SockAddr.sin_addr.s_addr = ResolveHost(FAddr);
    AddrResolved = true;
  }
}

bool TCustomAsyncSocket::OpenHandle(const QString& Operation) {
  // Any unsent data from an earlier session is dropped before the new handle opens.
  ClearSendQueue();
  // The handle is made from the resolved family, type and protocol; on failure SocketError reports
  // it and the caller gets false.
  SocketHandle = Sock_socket(AddrFormat, SocketType, ProtoNum);
  if (SocketHandle.load() != KVS_INVALID_SOCKET) return true;
  SocketError(Operation);
  return false;
}

void TCustomAsyncSocket::DropHandle(const QString& Operation) {
  // The error code is saved before closesocket can replace it, and put back so SocketError reports
  // the original failure.
  int code = Sock_WSAGetLastError();
  kvs_socket_t h = SocketHandle.exchange(KVS_INVALID_SOCKET);
  if (h != KVS_INVALID_SOCKET) Sock_closesocket(h);
  Sock_WSASetLastError(code);
  SocketError(Operation);
}

void TCustomAsyncSocket::Connect() {
  // A left-over handle on a closed socket does not block a new Connect.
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
  // Resolution errors are caught as exceptions and turned into one message prefixed "connect: ",
  // raised through RaiseException after the try.
  QString failure;
  try {
    if (!ProtoResolved) {
      ProtoNum = ResolveProto(FProto);
      // TCP gets a stream socket, UDP a datagram socket, and any other protocol a raw socket.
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
  // The option buffer is an int, so its length is 4 bytes.
  int len = 4;
  int size = 0;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_SNDBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    DropHandle(QStringLiteral("getsockopt(SO_SNDBUF)"));
    return;
  }
  FSndBufSize = size;
  len = 4;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_RCVBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    DropHandle(QStringLiteral("getsockopt(SO_RCVBUF)"));
    return;
  }
  FRcvBufSize = size;

  // An OnChangeState handler may change the state itself; that is checked next and reported as
  // invalid.
  ChangeState(wsOpened);
  if (State() != wsOpened) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("Connect (Invalid operation in OnChangeState)"));
    return;
  }

  // A datagram socket always binds its local address and port, so LocalPortNum learns the port
  // actually used.
  if (SocketType == KVS_SOCK_DGRAM) {
    BindSocket();
    if (FMultiCast) {
      // The TTL is set only when it differs from 1.
      if (FMultiCastIpTTL != 1) {
        int ttl = FMultiCastIpTTL;
        if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_IP, KVS_IP_MULTICAST_TTL, reinterpret_cast<char*>(&ttl),
                            4) != 0) {
          SocketError(QStringLiteral("setsockopt(IP_MULTICAST_TTL)"));
          return;
        }
      }
      // The multicast interface is set only when a local address was given; it is resolved the
      // same way as a host.
      if (FLocalAddr != QLatin1String("0.0.0.0")) {
        uint32_t iface;
        try {
          iface = ResolveHost(FLocalAddr);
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
    // A destination that resolved to KVS_INADDR_NONE turns on SO_BROADCAST.
    if (SockAddr.sin_addr.s_addr == KVS_INADDR_NONE) {
      int on = 1;
      if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_BROADCAST, reinterpret_cast<char*>(&on), 4) !=
          0) {
        SocketError(QStringLiteral("setsockopt(SO_BROADCAST)"));
        return;
      }
    }
  } else {
    int on = -1;
    if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_REUSEADDR, reinterpret_cast<char*>(&on), 4) !=
        0) {
      SocketError(QStringLiteral("setsockopt(SO_REUSEADDR)"));
      return;
    }
    // TCP_NODELAY is set only when wsoTcpNoDelay is among the options.
    if (FComponentOptions.testFlag(wsoTcpNoDelay)) {
      if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_TCP, KVS_TCP_NODELAY, reinterpret_cast<char*>(&on), 4) !=
          0) {
        SocketError(QStringLiteral("setsockopt(IPPROTO_TCP, TCP_NODELAY)"));
        return;
      }
    }
    // Linger and keep-alive are applied before the bind and the connect.
    SetLingerOption();
    SetKeepAliveOption();
    // A stream socket binds only when a local port or address was given; otherwise the library
    // picks them at connect.
    if (LocalPortNum != 0 || FLocalAddr != QLatin1String("0.0.0.0")) BindSocket();
  }

  // Every event is selected, including accept, before the connect starts, so the connect's outcome
  // arrives as FD_CONNECT.
  SelectEvents = KVS_FD_READ | KVS_FD_WRITE | KVS_FD_ACCEPT | KVS_FD_CONNECT | KVS_FD_CLOSE;
  if (Sock_WSAAsyncSelect(SocketHandle, &WindowHandle->Target, WM_SOCKET_SELECT, SelectEvents) != 0) {
    SocketError(QStringLiteral("WSAAsyncSelect"));
    return;
  }

  // A datagram socket has no connect step and is reported connected at once.
  if (SocketType == KVS_SOCK_DGRAM) {
    ChangeState(wsConnected);
    NotifySessionConnected(0);
    return;
  }
  if (CheckLogOption(loWsockInfo))
    DebugLog(loWsockInfo, QStringLiteral("TAsyncSocket will connect to %1:%2")
                              .arg(DottedText(SockAddr.sin_addr.s_addr))
                              .arg(Sock_ntohs(SockAddr.sin_port)));
  // An immediate success and a would-block both mean connecting; the FD_CONNECT event completes
  // the session.
  if (Sock_connect(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&SockAddr), sizeof SockAddr) == 0) {
    ChangeState(wsConnecting);
    return;
  }
  int code = Sock_WSAGetLastError();
  if (code == KVS_WSAEWOULDBLOCK) {
    ChangeState(wsConnecting);
    return;
  }
  // Any other error is recorded and raised.
  FLastError = code;
  SocketError(QStringLiteral("Connect"));
}

void TCustomAsyncSocket::BindSocket() {
  kvs_sockaddr_in local{};
  local.sin_family = KVS_AF_INET;
  // The local port goes into the sockaddr in network order.
  local.sin_port = Sock_htons(static_cast<kvs_u_short>(LocalPortNum));
  try {
    local.sin_addr.s_addr = ResolveHost(FLocalAddr);
  } catch (const std::exception& e) {
    RaiseException(QStringLiteral("Bind socket failed - ") +
                   kvx::CodePage::ToUnicode(QByteArrayView(e.what())));
    return;
  }
  // Bind failures are raised through RaiseException, so with OnError set the caller goes on as if
  // bound.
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
  // Reading the bound name back turns a local port of 0 into the port actually chosen, in both
  // LocalPortNum and FLocalPort.
  LocalPortNum = Sock_ntohs(bound.sin_port);
  FLocalPort = QString::number(LocalPortNum);
}

void TCustomAsyncSocket::SetLingerOption() {
  // wsLingerNoSet leaves the socket's linger setting as the system has it.
  if (FLingerOnOff == wsLingerNoSet) return;
  if (SocketHandle.load() == KVS_INVALID_SOCKET) {
    RaiseException(QStringLiteral("Cannot set linger option at this time"));
    return;
  }
  kvs_linger l;
  l.l_onoff = FLingerOnOff == wsLingerOn ? 1 : 0;
  // Only the low 16 bits of the timeout are used: 70000 becomes 4464.
  l.l_linger = static_cast<kvs_u_short>(FLingerTimeout & 0xFFFF);
  if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_LINGER, reinterpret_cast<char*>(&l), sizeof l) !=
      0)
    SocketError(QStringLiteral("setsockopt(SO_LINGER)"));
}

void TCustomAsyncSocket::SetKeepAliveOption() {
  // Off leaves the socket untouched; OnSystem only turns SO_KEEPALIVE on.
  if (FKeepAliveOnOff == wsKeepAliveOff) return;
  if (FKeepAliveOnOff == wsKeepAliveOnSystem) {
    int on = 1;
    if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_KEEPALIVE, reinterpret_cast<char*>(&on), 4) != 0)
      SocketError(QStringLiteral("setsockopt(SO_KEEPALIVE)"));
    return;
  }
  // Any other setting sends FKeepAliveTime and FKeepAliveInterval through SIO_KEEPALIVE_VALS, with
  // keep-alive on.
  kvs_keepalive_vals in{1, static_cast<kvs_u_long>(FKeepAliveTime),
                        static_cast<kvs_u_long>(FKeepAliveInterval)};
  char out[12];
  kvs_u_long returned = 0;
  // The call is guarded, since WSAIoctl lives in the second library.
  if (GuardedWSAIoctl(SocketHandle, KVS_SIO_KEEPALIVE_VALS, &in, sizeof in, out, sizeof out, &returned,
                      nullptr, nullptr) != 0)
    SocketError(QStringLiteral("Sock_WSAIoctl(SIO_KEEPALIVE_VALS)"));
}

// Takes over an existing handle, such as one from Accept, as a connected session.
void TCustomAsyncSocket::Dup(kvs_socket_t NewHandle) {
  // A handle of 0 or the invalid handle is refused with WSAEINVAL.
  if (NewHandle == 0 || NewHandle == KVS_INVALID_SOCKET) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("Dup"));
    return;
  }
  if (State() != wsClosed) {
    // An open session's handle is closed first, so it is not left behind.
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
  FSndBufSize = size;
  len = 4;
  if (GuardedGetSockOpt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_RCVBUF, reinterpret_cast<char*>(&size), &len) !=
      0) {
    SocketError(QStringLiteral("getsockopt(SO_RCVBUF)"));
    return;
  }
  FRcvBufSize = size;
  SetLingerOption();
  // A taken-over handle gets only read, write and close events; it never connects or accepts.
  SelectEvents = KVS_FD_READ | KVS_FD_WRITE | KVS_FD_CLOSE;
  if (Sock_WSAAsyncSelect(SocketHandle, &WindowHandle->Target, WM_SOCKET_SELECT, SelectEvents) != 0) {
    SocketError(QStringLiteral("WSAAsyncSelect"));
    return;
  }
  // DupConnected marks the socket connected without firing SessionConnected.
  DupConnected();
}

void TCustomAsyncSocket::DupConnected() { ChangeState(wsConnected); }

// ---- listen, accept and datagrams --------------------------------------------

void TCustomAsyncSocket::Listen() {
  // A second Listen would lose the first socket.
  if (SocketHandle.load() != KVS_INVALID_SOCKET) {
    // Any existing handle, even on a closed socket, blocks Listen.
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
  // As in Connect, resolution errors become one message, prefixed "Listen: ".
  QString failure;
  try {
    if (!ProtoResolved) {
      // A "raw_" prefix asks for a raw socket with the protocol named after it. For example,
      // "raw_udp" gives a raw socket for protocol 17.
      if (FProto.left(4).toLower() == QLatin1String("raw_")) {
        SocketType = KVS_SOCK_RAW;
        ProtoNum = ResolveProto(FProto.mid(4, 10));
      } else {
        ProtoNum = ResolveProto(FProto);
        // Without the prefix every protocol but UDP gets a stream socket here, unlike Connect,
        // which picks raw.
        SocketType = ProtoNum == KVS_IPPROTO_UDP ? KVS_SOCK_DGRAM : KVS_SOCK_STREAM;
      }
      ProtoResolved = true;
    }
    // The local port is not resolved; the bind uses SockAddr, built from Addr and Port.
    ResolvePortAndAddr(false);
  } catch (const std::exception& e) {
    failure = QStringLiteral("Listen: ") + kvx::CodePage::ToUnicode(QByteArrayView(e.what()));
  }
  if (!failure.isNull()) {
    RaiseException(failure);
    return;
  }

  if (!OpenHandle(QStringLiteral("socket"))) return;
  // SO_REUSEADDR is set only for datagram sockets with FReuseAddr.
  if (SocketType == KVS_SOCK_DGRAM && FReuseAddr) {
    int on = -1;
    if (Sock_setsockopt(SocketHandle, KVS_SOL_SOCKET, KVS_SO_REUSEADDR, reinterpret_cast<char*>(&on), 4) !=
        0) {
      DropHandle(QStringLiteral("setsockopt(SO_REUSEADDR)"));
      return;
    }
  }
  // A failed bind closes the handle again before the error is raised.
  if (Sock_bind(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&SockAddr), sizeof SockAddr) != 0) {
    DropHandle(QStringLiteral("Bind"));
    return;
  }
  // The state is wsBound before listen is called; GetBoundPort and GetBoundAddr answer from here
  // on.
  ChangeState(wsBound);

  // Each socket type then gets its own step: listen for a stream, an optional multicast join for a
  // datagram, and optional SIO_RCVALL for a raw socket.
  switch (SocketType) {
    case KVS_SOCK_STREAM:
      if (Sock_listen(SocketHandle, FListenBacklog) != 0) {
        SocketError(QStringLiteral("Listen"));
        return;
      }
      break;
    case KVS_SOCK_DGRAM:
      if (FMultiCast) {
        // The interface is the address just bound.
        const uint32_t membership[2] = {
            static_cast<uint32_t>(Sock_inet_addr(kvx::CodePage::FromUnicode(FMultiCastAddrStr).constData())),
            SockAddr.sin_addr.s_addr};
        if (Sock_setsockopt(SocketHandle, KVS_IPPROTO_IP, KVS_IP_ADD_MEMBERSHIP,
                            reinterpret_cast<const char*>(membership), sizeof membership) != 0) {
          SocketError(QStringLiteral("setsockopt(IP_ADD_MEMBERSHIP)"));
          return;
        }
      }
      break;
    case KVS_SOCK_RAW:
      // The raw socket receives everything only when wsoSIO_RCVALL is among the options.
      if (FComponentOptions.testFlag(wsoSIO_RCVALL)) {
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
  // A stream socket waits for accept and close; datagram and raw sockets also get read and write
  // events.
  if (Sock_WSAAsyncSelect(SocketHandle, &WindowHandle->Target, WM_SOCKET_SELECT, SelectEvents) != 0) {
    SocketError(QStringLiteral("WSAASyncSelect"));
    return;
  }
  // Datagram and raw sockets go straight on from listening to connected and report it.
  ChangeState(wsListening);
  if (SocketType != KVS_SOCK_STREAM) {
    ChangeState(wsConnected);
    NotifySessionConnected(0);
  }
}

kvs_socket_t TCustomAsyncSocket::Accept() {
  // Only a listening socket accepts; otherwise WSAEINVAL is raised and the invalid handle is
  // returned.
  if (State() != wsListening) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    SocketError(QStringLiteral("not a listening socket"));
    return KVS_INVALID_SOCKET;
  }
  int len = sizeof SockAddr;
  // The peer's address overwrites SockAddr. The new handle is neither selected nor closed by this
  // object.
  AcceptedHandle = Sock_accept(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&SockAddr), &len);
  if (AcceptedHandle == KVS_INVALID_SOCKET) {
    SocketError(QStringLiteral("Accept"));
    return KVS_INVALID_SOCKET;
  }
  return AcceptedHandle;
}

// Sends one datagram straight away, bypassing the queue. A positive result fires SendData.
int TCustomAsyncSocket::SendTo(const kvs_sockaddr_in& Dest, int DestLen, const void* Data, int Len) {
  int r = Sock_sendto(SocketHandle, static_cast<const char*>(Data), Len, FSendFlags,
                      reinterpret_cast<const kvs_sockaddr*>(&Dest), DestLen);
  if (r > 0) {
    TriggerSendData(r);
    // With the queue empty on a datagram socket, a write event is posted, so DataSent fires later
    // from the event loop.
    if (QueueDrained && SocketType == KVS_SOCK_DGRAM)
      PostSocketMessage(WM_SOCKET_SELECT, SocketHandle.load(), KVS_MAKELPARAM(KVS_FD_WRITE, 0));
  }
  return r;
}

int TCustomAsyncSocket::ReceiveFrom(void* Buffer, int BufferSize, kvs_sockaddr_in& From, int& FromLen) {
  // Errors land in FLastError and received bytes are added to FReadCount.
  int r = RecvFromRaw(Buffer, BufferSize, From, FromLen);
  if (r < 0)
    FLastError = Sock_WSAGetLastError();
  else
    FReadCount += r;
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

// Equal picks the test: true asks whether the two times are the same, false whether they differ.
bool TCustomAsyncSocket::TimeValCompare(const kvs_timeval& A, const kvs_timeval& B, bool Equal) const {
  bool same = A.tv_sec == B.tv_sec && A.tv_usec == B.tv_usec;
  return Equal ? same : !same;
}

// ---- send queue and receive --------------------------------------------------

int TCustomAsyncSocket::Send(const void* Data, int Len) {
  TSocketState st = State();
  // Sending needs a connected session, either direct or through socks; otherwise WSAENOTCONN is
  // raised and -1 returned.
  if (st != wsConnected && st != wsSocksConnected) {
    Sock_WSASetLastError(KVS_WSAENOTCONN);
    SocketError(QStringLiteral("Send"));
    return -1;
  }
  QueueDrained = false;
  int result = 0;
  // The bytes are copied into the queue, and Len is returned as soon as they are queued, not once
  // they are sent. A Len of 0 or less queues nothing and only pushes what is already queued.
  if (Len > 0) {
    QueueData(Data, Len);
    result = Len;
  }
  if (QueueDrained) return result;
  // TryToSend sends what the library takes now; the rest waits for FD_WRITE.
  TryToSend();
  // When the queue empties here, a write event is posted, so DataSent fires from the event loop
  // and not inside Send.
  if (QueueDrained) PostSocketMessage(WM_SOCKET_SELECT, SocketHandle.load(), KVS_MAKELPARAM(KVS_FD_WRITE, 0));
  return result;
}

int TCustomAsyncSocket::SendStr(const QByteArray& Str) {
  // Empty text returns 0 without calling Send, so it needs no connected state.
  if (Str.isEmpty()) return 0;
  return Send(Str.constData(), static_cast<int>(Str.size()));
}

// The text is sent in the program's code page.
int TCustomAsyncSocket::SendStr(const QString& Str) { return SendStr(kvx::CodePage::FromUnicode(Str)); }

void TCustomAsyncSocket::QueueData(const void* Data, int Len) {
  // Null data or a length of 0 or less leaves the queue unchanged.
  if (Len <= 0 || !Data) return;
  const char* p = static_cast<const char*>(Data);
  std::lock_guard lock(SendQueueLock());
  // The queue is a chain of buffers of FSendChunkSize bytes. For example, with a size of 1460,
  // 3000 bytes into an empty queue fill 1460, 1460 and 80.
  if (SendQueue.empty()) SendQueue.push_back(std::make_unique<TBuffer>(FSendChunkSize));
  for (;;) {
    // Write returns how many bytes the last buffer took; the rest goes into a new buffer.
    int n = SendQueue.back()->Write(p, Len);
    p += n;
    Len -= n;
    if (Len <= 0) break;
    SendQueue.push_back(std::make_unique<TBuffer>(FSendChunkSize));
  }
  QueueDrained = false;
}

int TCustomAsyncSocket::SendCall(const void* Data, int Len) {
  // A datagram socket sends each piece to SockAddr, the resolved Addr and Port.
  if (SocketType == KVS_SOCK_DGRAM)
    return Sock_sendto(SocketHandle, static_cast<const char*>(Data), Len, FSendFlags,
                       reinterpret_cast<kvs_sockaddr*>(&SockAddr), sizeof SockAddr);
  return Sock_send(SocketHandle, static_cast<const char*>(Data), Len, FSendFlags);
}

// Sends directly, bypassing the queue; a positive result fires SendData.
int TCustomAsyncSocket::RawSend(const void* Data, int Len) {
  int r = SendCall(Data, Len);
  if (r > 0) TriggerSendData(r);
  return r;
}

void TCustomAsyncSocket::TryToSend() {
  // The lock covers each queue change with its send call (so bytes leave in
  // queue order whichever thread sends), never an event.
  for (;;) {
    // Each pass sends the first non-empty buffer once under the lock, then fires events outside
    // it.
    int sent = 0;
    int error = 0;
    bool partial = false;
    kvs_socket_t handle;
    {
      std::lock_guard lock(SendQueueLock());
      handle = SocketHandle.load();
      // With no handle or no data left, the queue counts as drained.
      if (handle == KVS_INVALID_SOCKET || SendQueue.empty()) {
        QueueDrained = true;
        return;
      }
      int n = 0;
      const char* p = nullptr;
      // Empty buffers at the front are dropped, but the last one is kept for the next writes.
      for (;;) {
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
      // A result of 0 stops the loop and leaves QueueDrained false.
      if (sent == 0) return;
      if (sent < 0) {
        error = Sock_WSAGetLastError();
      } else {
        SendQueue.front()->Remove(sent);
        // A partial send means the library is full; the rest waits for the next write event.
        partial = sent < n;
      }
    }
    if (sent > 0) {
      TriggerSendData(sent);
      if (partial) return;
      continue;
    }
    // A reset, not-socket, not-connected, invalid or aborted error ends the session, directly on
    // the owner's thread and through a posted message from any other thread. A would-block waits
    // for the next write event. Any other error is raised.
    switch (error) {
      case KVS_WSAECONNRESET:
      case KVS_WSAENOTSOCK:
      case KVS_WSAENOTCONN:
      case KVS_WSAEINVAL:
      case KVS_WSAECONNABORTED:
        FLastError = error;
        if (IsOwnerThread())
          CloseAfterSendError(error);
        else
          PostSocketMessage(WM_SOCKET_SEND_FAILED, handle, error);
        return;
      case KVS_WSAEWOULDBLOCK: return;
      default:
        Sock_WSASetLastError(error);
        SocketError(QStringLiteral("TryToSend failed"));
        return;
    }
  }
}

// Drops unsent data; QueueDrained is left as it was.
void TCustomAsyncSocket::ClearSendQueue() {
  std::lock_guard lock(SendQueueLock());
  SendQueue.clear();
}

void TCustomAsyncSocket::Flush() {
  // Blocks until the queue is empty or the handle is gone, pumping events meanwhile, so handlers
  // can run during a Flush.
  while (SocketHandle.load() != KVS_INVALID_SOCKET && !QueueDrained) {
    TryToSend();
    MessagePump();
  }
}

// Calls OnDataAvailable again and again while FIONREAD reports bytes waiting. Without a handler,
// the data is read and discarded in 1 KiB pieces. The loop ends on wsoNoReceiveLoop, a closed
// handle, nothing waiting, or any FLastError. A handler can set FLastError to -1 to stop the loop;
// it reads as 0 afterwards. Exceptions are swallowed.
void TCustomAsyncSocket::ReceiveLoop(quint16 ErrCode, TAsyncSocketOptions Options) {
  try {
    for (;;) {
      FLastError = 0;
      if (!TriggerDataAvailable(ErrCode)) {
        char discard[1024];
        if (RecvRaw(discard, sizeof discard, 0) < 0) {
          int e = Sock_WSAGetLastError();
          // Would-block means the data is used up, so it ends the loop without an error.
          FLastError = e == KVS_WSAEWOULDBLOCK ? 0 : e;
          if (e == KVS_WSAEWOULDBLOCK) break;
        }
      }
      if (Options.testFlag(wsoNoReceiveLoop)) break;
      if (FLastError != 0) {
        if (FLastError == -1) FLastError = 0;
        break;
      }
      if (SocketHandle.load() == KVS_INVALID_SOCKET) break;
      kvs_u_long waiting = 0;
      // An ioctl failure ends the loop with the library's code kept in FLastError.
      if (Sock_ioctlsocket(SocketHandle, static_cast<long>(KVS_FIONREAD), &waiting) != 0) {
        FLastError = Sock_WSAGetLastError();
        break;
      }
      if (waiting == 0) break;
    }
  } catch (...) {
  }
}

int TCustomAsyncSocket::Receive(void* Buffer, int BufferSize) {
  // Errors land in FLastError and received bytes are added to FReadCount.
  int r = RecvRaw(Buffer, BufferSize, 0);
  if (r < 0)
    FLastError = Sock_WSAGetLastError();
  else
    FReadCount += r;
  return r;
}

QByteArray TCustomAsyncSocket::ReceiveStr() {
  // Asks for exactly the bytes waiting; when none are reported, up to 255 are tried. An error or a
  // read of 0 bytes gives an empty array.
  int n = GetRcvdCount();
  if (n < 0) return QByteArray();
  if (n == 0) n = 255;
  QByteArray s(n, '\0');
  int got = Receive(s.data(), n);
  if (got <= 0) return QByteArray();
  s.truncate(got);
  return s;
}

// Returns -1 after the error has been raised, which only happens when OnError handles it.
int TCustomAsyncSocket::GetRcvdCount() {
  kvs_u_long waiting = 0;
  if (Sock_ioctlsocket(SocketHandle, static_cast<long>(KVS_FIONREAD), &waiting) != 0) {
    SocketError(QStringLiteral("ioctlSocket"));
    return -1;
  }
  return static_cast<int>(waiting);
}

int TCustomAsyncSocket::RecvRaw(void* Buffer, int BufferSize, int Flags) {
  return Sock_recv(SocketHandle, static_cast<char*>(Buffer), BufferSize, Flags);
}

// ---- close and abort ---------------------------------------------------------

void TCustomAsyncSocket::Close() { InternalClose(true, 0); }

void TCustomAsyncSocket::Abort() { InternalAbort(0); }

void TCustomAsyncSocket::CloseDelayed() { PostSocketMessage(WM_SOCKET_CLOSE_LATER, 0, 0); }

void TCustomAsyncSocket::Release() { PostSocketMessage(WM_SOCKET_RELEASE, 0, 0); }

void TCustomAsyncSocket::InternalClose(bool Shut, quint16 ErrCode) {
  // Without a handle there is nothing to close; the state is only reset.
  if (SocketHandle.load() == KVS_INVALID_SOCKET) {
    if (State() != wsClosed) {
      ChangeState(wsClosed);
      ResetToDefaults();
    }
    return;
  }
  if (State() == wsClosed) return;
  // A normal Close shuts the sending side first; Abort skips this.
  if (Shut) Shutdown(KVS_SD_SEND);
  // The library closes for good on the first call; it is never repeated.
  kvs_socket_t h = SocketHandle.exchange(KVS_INVALID_SOCKET);
  // The handle is already invalid here, so a failed close is never retried.
  if (Sock_closesocket(h) != 0) {
    int code = Sock_WSAGetLastError();
    FLastError = code;
    // A not-initialised library still counts as closed; any other error is raised and the state is
    // left as it was.
    if (code != KVS_WSANOTINITIALISED) {
      SocketError(QStringLiteral("Disconnect (closesocket)"));
      return;
    }
  }
  ChangeState(wsClosed);
  // The session is reported closed once, and never during destruction.
  if (!Destroying && !CloseReported) {
    CloseReported = true;
    TriggerSessionClosed(ErrCode);
  }
  try {
    ResetToDefaults();
  } catch (...) {
  }
}

// Cancels any lookup and drops unsent data. A connected TCP socket gets its linger turned off. The
// close then skips the shutdown.
void TCustomAsyncSocket::InternalAbort(quint16 ErrCode) {
  CancelDnsLookup();
  ClearSendQueue();
  if (State() == wsConnected && ProtoNum == KVS_IPPROTO_TCP) {
    FLingerOnOff = wsLingerOff;
    SetLingerOption();
  }
  InternalClose(false, ErrCode);
}

void TCustomAsyncSocket::Shutdown(int How) {
  if (CheckLogOption(loWsockInfo))
    DebugLog(loWsockInfo, HexAddress(this) + QStringLiteral(" TCustomAsyncSocket.Shutdown ") +
                              QString::number(How) + QLatin1Char(' ') + QString::number(SocketHandle.load()));
  // Does nothing without a handle, and the shutdown's result is not checked.
  if (SocketHandle.load() != KVS_INVALID_SOCKET) Sock_shutdown(SocketHandle, How);
}

// Blocks while the socket is open, pumping events and passing waiting data to OnDataAvailable. It
// stops at close, at an ioctl failure, or when the zero-length probe reports an error other than
// would-block.
void TCustomAsyncSocket::WaitForClose() {
  while (SocketHandle.load() != KVS_INVALID_SOCKET && State() != wsClosed) {
    MessagePump();
    if (SocketHandle.load() == KVS_INVALID_SOCKET || State() == wsClosed) break;
    kvs_u_long waiting = 0;
    if (Sock_ioctlsocket(SocketHandle, static_cast<long>(KVS_FIONREAD), &waiting) != 0) break;
    if (waiting > 0) TriggerDataAvailable(0);
    char probe;
    if (RecvRaw(&probe, 0, 0) < 1) {
      int e = Sock_WSAGetLastError();
      FLastError = e;
      if (e != KVS_WSAEWOULDBLOCK) break;
    }
    MessagePump();
  }
}

// ---- lookups and addresses ---------------------------------------------------

void TCustomAsyncSocket::DnsLookup(const QString& HostName) {
  // With OnError set, RaiseException returns, and DnsLookupDone then reports WSAEINVAL.
  if (HostName.isEmpty()) {
    RaiseException(QStringLiteral("DNS lookup: invalid host name."));
    TriggerDnsLookupDone(KVS_WSAEINVAL);
    return;
  }
  // A lookup still pending is cancelled without a DnsLookupDone event.
  if (DnsLookupHandle != 0) {
    Sock_WSACancelAsyncRequest(DnsLookupHandle);
    DnsLookupHandle = 0;
  }
  FDnsResult.clear();
  FDnsResultList.clear();
  uint32_t address;
  // A dotted address other than KVS_INADDR_NONE is answered at once, without the library.
  if (DottedParts(HostName, address) && address != KVS_INADDR_NONE) {
    FDnsResult = DottedText(address);
    FDnsResultList.append(FDnsResult);
    TriggerDnsLookupDone(0);
    return;
  }
  if (!WindowHandle) {
    RaiseException(QStringLiteral("DNS Lookup: Window not assigned"));
    return;
  }
  // A reply dispatched before the handle is stored is kept in DnsEarlyReply and replayed once the
  // handle is known.
  DnsEarlyReplyFlag = false;
  QByteArray name = Bytes(HostName);
  // The library writes its answer into DnsHostBuffer; the reply event says when it is ready.
  DnsLookupHandle = Sock_WSAAsyncGetHostByName(&WindowHandle->Target, WM_SOCKET_HOSTBYNAME, name.constData(),
                                               DnsHostBuffer, sizeof DnsHostBuffer);
  if (DnsLookupHandle == 0) {
    RaiseException(HostName + QStringLiteral(": can't start DNS lookup - ") +
                   WinsockErrorMsg(Sock_WSAGetLastError()));
    return;
  }
  if (DnsEarlyReplyFlag) {
    DnsEarlyReplyFlag = false;
    WMHostByNameDone(DnsEarlyReply);
  }
}

void TCustomAsyncSocket::AddAddressList(const kvs_hostent* Entry) {
  if (!Entry || !Entry->h_addr_list) return;
  // Each address in the null-terminated list becomes dotted text, in the order given.
  for (char** p = Entry->h_addr_list; *p; ++p) {
    kvs_in_addr in;
    std::memcpy(&in.s_addr, *p, 4);
    FDnsResultList.append(GuardedInetNtoa(in));
  }
}

void TCustomAsyncSocket::AddAliasList(const kvs_hostent* Entry) {
  if (!Entry) return;
  // The host name comes first, followed by every non-empty alias.
  FDnsResultList.append(Text(Entry->h_name));
  if (!Entry->h_aliases) return;
  for (char** p = Entry->h_aliases; *p; ++p)
    if (**p) FDnsResultList.append(Text(*p));
}

void TCustomAsyncSocket::WMHostByNameDone(TMessage& Msg) {
  // A reply arriving while no handle is stored yet is held for DnsLookup to replay.
  if (DnsLookupHandle == 0) {
    DnsEarlyReply = Msg;
    DnsEarlyReplyFlag = true;
    return;
  }
  // Replies for a cancelled or replaced lookup are ignored.
  if (Msg.WParam != DnsLookupHandle) return;
  DnsLookupHandle = 0;
  auto error = static_cast<quint16>(KVS_HIWORD(Msg.LParam));
  if (error == 0) {
    AddAddressList(reinterpret_cast<const kvs_hostent*>(DnsHostBuffer));
    // FDnsResult is the first address found; on error both results stay empty.
    if (!FDnsResultList.isEmpty()) FDnsResult = FDnsResultList.first();
  }
  TriggerDnsLookupDone(error);
}

void TCustomAsyncSocket::WMHostByAddrDone(TMessage& Msg) {
  if (Msg.WParam != DnsLookupHandle) return;
  DnsLookupHandle = 0;
  auto error = static_cast<quint16>(KVS_HIWORD(Msg.LParam));
  if (error == 0) {
    const auto* entry = reinterpret_cast<const kvs_hostent*>(DnsHostBuffer);
    // A reverse lookup gives the host name as FDnsResult, and the name plus its aliases as the
    // list.
    FDnsResult = Text(entry->h_name);
    FDnsResultList.clear();
    AddAliasList(entry);
  }
  TriggerDnsLookupDone(error);
}

namespace {
uint32_t AddressOf(const QString& HostAddr) {
  uint32_t address;
  // Dotted text is parsed here; anything else goes to the library's inet_addr.
  if (DottedParts(HostAddr, address)) return address;
  return Sock_inet_addr(kvx::CodePage::FromUnicode(HostAddr).constData());
}
}  // namespace

// Checks that the address text has 1 to 256 characters, reporting WSAEINVAL otherwise. It cancels
// any pending lookup without an event, clears both results and converts the text to an address.
bool TCustomAsyncSocket::StartReverseLookup(const QString& HostAddr, uint32_t& address) {
  if (HostAddr.isEmpty() || HostAddr.size() > 256) {
    RaiseException(QStringLiteral("Reverse DNS Lookup: Invalid host name."));
    TriggerDnsLookupDone(KVS_WSAEINVAL);
    return false;
  }
  if (DnsLookupHandle != 0) {
    Sock_WSACancelAsyncRequest(DnsLookupHandle);
    DnsLookupHandle = 0;
  }
  FDnsResult.clear();
  FDnsResultList.clear();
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
  // The answer arrives later as WM_SOCKET_HOSTBYADDR, written into DnsHostBuffer.
  DnsLookupHandle = Sock_WSAAsyncGetHostByAddr(&WindowHandle->Target, WM_SOCKET_HOSTBYADDR,
                                               reinterpret_cast<const char*>(&address), 4, KVS_AF_INET,
                                               DnsHostBuffer, sizeof DnsHostBuffer);
  if (DnsLookupHandle == 0)
    RaiseException(HostAddr + QStringLiteral(": can't start reverse DNS lookup - ") +
                   WinsockErrorMsg(Sock_WSAGetLastError()));
}

void TCustomAsyncSocket::ReverseDnsLookupSync(const QString& HostAddr) {
  uint32_t address;
  if (!StartReverseLookup(HostAddr, address)) return;
  // This call blocks; a failure is reported only through DnsLookupDone, with the library's code.
  kvs_hostent* entry = Sock_gethostbyaddr(reinterpret_cast<const char*>(&address), 4, KVS_AF_INET);
  if (!entry) {
    TriggerDnsLookupDone(static_cast<quint16>(Sock_WSAGetLastError()));
    return;
  }
  FDnsResult = Text(entry->h_name);
  AddAliasList(entry);
  TriggerDnsLookupDone(0);
}

void TCustomAsyncSocket::CancelDnsLookup() {
  if (DnsLookupHandle == 0) return;
  // A failed cancel still forgets the handle before the error is raised, so the reply of that
  // lookup is ignored.
  if (Sock_WSACancelAsyncRequest(DnsLookupHandle) != 0) {
    DnsLookupHandle = 0;
    SocketError(QStringLiteral("WSACancelAsyncRequest"));
    return;
  }
  DnsLookupHandle = 0;
  // A successful cancel reports WSAEINTR through DnsLookupDone, except during destruction.
  if (!Destroying) TriggerDnsLookupDone(KVS_WSAEINTR);
}

// Gives the text "error" when not connected or when the library fails.
QString TCustomAsyncSocket::GetPeerAddr() {
  if (State() != wsConnected) return QStringLiteral("error");
  kvs_sockaddr_in peer{};
  int len = sizeof peer;
  if (Sock_getpeername(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&peer), &len) != 0) {
    SocketError(QStringLiteral("GetPeerAddr"));
    return QStringLiteral("error");
  }
  return DottedText(peer.sin_addr.s_addr);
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

// Returns -1 without calling the library unless connected.
int TCustomAsyncSocket::GetPeerName(kvs_sockaddr_in& Name, int NameLen) {
  if (State() != wsConnected) return -1;
  return Sock_getpeername(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&Name), &NameLen);
}

int TCustomAsyncSocket::GetSockName(kvs_sockaddr_in& Name, int& NameLen) {
  return Sock_getsockname(SocketHandle, reinterpret_cast<kvs_sockaddr*>(&Name), &NameLen);
}

// Answers only while bound, connected or listening, with "error" otherwise; a bound port of 0 is
// read back as the chosen one.
QString TCustomAsyncSocket::GetBoundPort() {
  TSocketState st = State();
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
  return DottedText(name.sin_addr.s_addr);
}
