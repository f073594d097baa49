#define KVSOCK_BUILDING
#include "kvsock.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// No thread_local object here may have a destructor, and nothing may be a
// GNU unique symbol: either would keep the library in the process after
// the last dlclose.

namespace {

thread_local int tLastError = 0;

int SetError(int code) {
  tLastError = code;
  return KVS_SOCKET_ERROR;
}

// errno to the Windows socket codes (10000 + the BSD number, which differs
// from Linux for most of them).
int MapErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return 10022;
  }
}

int ErrnoError() { return SetError(MapErrno(errno)); }

int MapGai(int rc) {
  switch (rc) {
    case EAI_NONAME: return KVS_WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return KVS_WSATRY_AGAIN;
    case EAI_FAIL: return KVS_WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA: return KVS_WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return KVS_WSANO_DATA;
#endif
    case EAI_MEMORY: return KVS_WSAENOBUFS;
    case EAI_SYSTEM: return MapErrno(errno);
    default: return KVS_WSANO_RECOVERY;
  }
}

enum class Conn { Idle, Connecting, Connected, Failed, Listening };

// The descriptor of a socket is closed only when the socket is closed and
// no call is using it any more: the system hands the number out again at
// once, and a send running on another thread must never reach its new owner.
struct FdOwner {
  explicit FdOwner(int f) : fd(f) {}
  ~FdOwner() { ::close(fd); }
  FdOwner(const FdOwner&) = delete;
  FdOwner& operator=(const FdOwner&) = delete;
  const int fd;
};

// The descriptor as one call uses it.
class FdRef {
 public:
  operator int() const { return hold ? hold->fd : -1; }
  std::shared_ptr<FdOwner> hold;
};

struct Sock {
  int fd = -1;
  std::shared_ptr<FdOwner> owner;
  int type = SOCK_STREAM;
  Conn conn = Conn::Idle;
  kvs_target* target = nullptr;
  unsigned msg = 0;
  long mask = 0;
  bool readEnabled = false;
  bool writeEnabled = false;
  bool acceptEnabled = false;
  bool closeReported = false;
  bool reset = false;  // a send or receive saw the connection reset
  bool held = false;   // watched by a caller's thread, not by the I/O thread
};

struct Lookup {
  std::thread thread;
  bool done = false;
};

// Lookups are never waited for once their reply is no longer wanted (a
// name server may take many seconds). Those still running at the last
// cleanup keep the library loaded until they end.

struct State {
  ~State();
  std::mutex mu;
  int starts = 0;
  std::map<kvs_socket_t, Sock> socks;
  kvs_socket_t nextHandle = 1;
  int wakeFd = -1;
  bool stopping = false;
  std::thread io;
  std::map<kvs_handle_t, bool> running;  // lookup handle -> not cancelled
  std::list<Lookup> lookups;
  std::list<Lookup> orphans;  // outlived a cleanup
  void* selfRef = nullptr;    // held while there are orphans
  kvs_handle_t nextLookup = 1;
};

State& S() {
  static State s;
  return s;
}

void StopAll(State& st, std::unique_lock<std::mutex>& lock);

// Reached only when the process ends with the library started.
State::~State() {
  std::unique_lock lock(mu);
  if (io.joinable() || !lookups.empty() || !socks.empty()) StopAll(*this, lock);
  for (auto& l : orphans) l.thread.detach();
}

// Joins the lookups that have ended; called with the lock held (an ended
// lookup needs it no more).
void Reap(std::list<Lookup>& list) {
  for (auto it = list.begin(); it != list.end();) {
    if (it->done) {
      it->thread.join();
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

void ReapOrphans(State& st) {
  Reap(st.orphans);
  if (st.orphans.empty() && st.selfRef) {
    // Never the last reference: the caller's own keeps the library loaded.
    dlclose(st.selfRef);
    st.selfRef = nullptr;
  }
}

// Keeps the code of running lookups in the process after the caller's
// last dlclose.
void HoldLibrary(State& st) {
  if (st.selfRef || st.orphans.empty()) return;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&kvs_WSAStartup), &info) && info.dli_fname)
    st.selfRef = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

void Wake(State& st) {
  if (st.wakeFd >= 0) {
    uint64_t one = 1;
    ssize_t r = write(st.wakeFd, &one, sizeof one);
    (void)r;
  }
}

bool Started() {
  State& st = S();
  std::lock_guard lock(st.mu);
  return st.starts > 0;
}

// Finds the descriptor of a handle; 10093 before start-up, 10038 for an
// unknown handle.
bool Fd(kvs_socket_t s, FdRef& fd) {
  State& st = S();
  std::lock_guard lock(st.mu);
  if (st.starts <= 0) {
    SetError(KVS_WSANOTINITIALISED);
    return false;
  }
  auto it = st.socks.find(s);
  if (it == st.socks.end()) {
    SetError(KVS_WSAENOTSOCK);
    return false;
  }
  fd.hold = it->second.owner;
  return true;
}

// True when posted.
bool Post(const Sock& k, kvs_socket_t h, int event, int error) {
  if (!k.target || !(k.mask & event)) return false;
  k.target->post(k.target, k.msg, static_cast<uintptr_t>(h), KVS_MAKELPARAM(event, error));
  return true;
}

short PollEvents(const Sock& k) {
  if (!k.target || k.mask == 0) return 0;
  short ev = 0;
  switch (k.conn) {
    case Conn::Connecting: ev = POLLOUT; break;
    case Conn::Listening:
      if (k.acceptEnabled && (k.mask & KVS_FD_ACCEPT)) ev = POLLIN;
      break;
    case Conn::Connected:
      if (k.readEnabled && !k.closeReported && (k.mask & (KVS_FD_READ | KVS_FD_CLOSE)))
        ev |= POLLIN | POLLRDHUP;
      if (k.writeEnabled && (k.mask & KVS_FD_WRITE)) ev |= POLLOUT;
      break;
    default: break;
  }
  return ev;
}

// Called with the lock held; the notifications posted.
int Evaluate(kvs_socket_t h, Sock& k, short rev) {
  int posted = 0;
  if (k.conn == Conn::Connecting) {
    if (!(rev & (POLLOUT | POLLERR | POLLHUP))) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(k.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0) {
      k.conn = Conn::Connected;
      k.writeEnabled = true;
      k.readEnabled = true;
      return Post(k, h, KVS_FD_CONNECT, 0);
    }
    k.conn = Conn::Failed;
    return Post(k, h, KVS_FD_CONNECT, MapErrno(err));
  }
  if (k.conn == Conn::Listening) {
    if ((rev & POLLIN) && k.acceptEnabled) {
      k.acceptEnabled = false;
      return Post(k, h, KVS_FD_ACCEPT, 0);
    }
    return 0;
  }
  if (k.conn != Conn::Connected) return 0;
  if ((rev & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) && k.readEnabled && !k.closeReported) {
    // Input with neither the peer's end nor an error: something waits to be
    // read, and no count is needed to tell it from a close.
    int n = (rev & (POLLRDHUP | POLLHUP | POLLERR)) == 0 ? 1 : 0;
    if (n == 0 && ioctl(k.fd, FIONREAD, &n) != 0) n = 0;
    if (n > 0) {
      k.readEnabled = false;
      posted += Post(k, h, KVS_FD_READ, 0);
    } else {
      // Nothing unread: either the peer has gone or the wake-up was spurious.
      char c;
      ssize_t r = ::recv(k.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (r > 0 || (r == 0 && k.type != SOCK_STREAM)) {
        k.readEnabled = false;
        posted += Post(k, h, KVS_FD_READ, 0);
      } else if (r == 0) {
        // A reset that a send or receive has reported already still makes
        // this an abortive close.
        k.closeReported = true;
        posted += Post(k, h, KVS_FD_CLOSE, k.reset ? KVS_WSAECONNRESET : 0);
      } else if (errno != EAGAIN && errno != EINTR) {
        k.closeReported = true;
        posted += Post(k, h, KVS_FD_CLOSE, MapErrno(errno));
      } else if (k.type != SOCK_STREAM) {
        k.readEnabled = false;
      }
    }
  }
  if ((rev & (POLLOUT | POLLERR | POLLHUP)) && k.writeEnabled && (k.mask & KVS_FD_WRITE)) {
    k.writeEnabled = false;
    posted += Post(k, h, KVS_FD_WRITE, 0);
  }
  return posted;
}

void IoThread() {
  State& st = S();
  std::vector<pollfd> fds;
  std::vector<kvs_socket_t> handles;
  for (;;) {
    fds.clear();
    handles.clear();
    {
      std::lock_guard lock(st.mu);
      if (st.stopping) return;
      fds.push_back({st.wakeFd, POLLIN, 0});
      handles.push_back(KVS_INVALID_SOCKET);
      for (auto& [h, k] : st.socks) {
        short ev = k.held ? 0 : PollEvents(k);
        if (ev) {
          fds.push_back({k.fd, ev, 0});
          handles.push_back(h);
        }
      }
    }
    int r = poll(fds.data(), fds.size(), -1);
    if (r < 0) continue;
    if (fds[0].revents) {
      uint64_t v;
      ssize_t n = read(st.wakeFd, &v, sizeof v);
      (void)n;
    }
    std::lock_guard lock(st.mu);
    if (st.stopping) return;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = st.socks.find(handles[i]);
      // Held since the poll began: its own watcher evaluates it.
      if (it == st.socks.end() || it->second.fd != fds[i].fd || it->second.held) continue;
      Evaluate(it->first, it->second, fds[i].revents);
    }
  }
}

void MarkReset(kvs_socket_t s, int err) {
  if (err != ECONNRESET && err != EPIPE) return;
  State& st = S();
  std::lock_guard lock(st.mu);
  auto it = st.socks.find(s);
  if (it != st.socks.end()) it->second.reset = true;
}

// Re-enables a notification after the call that Windows ties it to.
void Enable(kvs_socket_t s, bool Sock::*flag) {
  State& st = S();
  std::lock_guard lock(st.mu);
  auto it = st.socks.find(s);
  if (it == st.socks.end()) return;
  if (!(it->second.*flag)) {
    it->second.*flag = true;
    // A held socket's watcher looks again by itself.
    if (!it->second.held) Wake(st);
  }
}

bool ToSockaddr(const kvs_sockaddr* name, int namelen, sockaddr_in& out) {
  if (!name || namelen < static_cast<int>(sizeof(kvs_sockaddr_in))) {
    SetError(KVS_WSAEFAULT);
    return false;
  }
  kvs_sockaddr_in inRec;
  std::memcpy(&inRec, name, sizeof inRec);
  const kvs_sockaddr_in* in = &inRec;
  if (in->sin_family != KVS_AF_INET) {
    SetError(KVS_WSAEAFNOSUPPORT);
    return false;
  }
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = in->sin_port;
  out.sin_addr.s_addr = in->sin_addr.s_addr;
  return true;
}

bool FromSockaddr(const sockaddr_storage& ss, kvs_sockaddr* name, int* namelen) {
  if (!name || !namelen || *namelen < static_cast<int>(sizeof(kvs_sockaddr_in))) {
    SetError(KVS_WSAEFAULT);
    return false;
  }
  kvs_sockaddr_in out;
  std::memset(&out, 0, sizeof out);
  if (ss.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
    out.sin_family = KVS_AF_INET;
    out.sin_port = in->sin_port;
    out.sin_addr.s_addr = in->sin_addr.s_addr;
  } else {
    out.sin_family = static_cast<int16_t>(ss.ss_family);
  }
  std::memcpy(name, &out, sizeof out);
  *namelen = sizeof out;
  return true;
}

kvs_socket_t Register(int fd, int type, Conn conn) {
  State& st = S();
  std::lock_guard lock(st.mu);
  kvs_socket_t h = st.nextHandle++;
  Sock k;
  k.fd = fd;
  k.owner = std::make_shared<FdOwner>(fd);
  k.type = type;
  k.conn = conn;
  st.socks.emplace(h, k);
  return h;
}

// ---- host entries -------------------------------------------------------

struct HostData {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<uint32_t> addrs;  // network byte order
};

// A name whose last label is all digits cannot be a host name, and the
// reserved top-level name "invalid" never resolves: neither is worth a
// query to the name service.
bool NeverResolves(const std::string& name) {
  std::string n = name;
  while (!n.empty() && n.back() == '.') n.pop_back();
  if (n.empty()) return true;
  size_t dot = n.rfind('.');
  std::string last = dot == std::string::npos ? n : n.substr(dot + 1);
  if (dot != std::string::npos &&
      std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  std::string lower = last;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "invalid";
}

int ResolveName(const char* name, HostData& out) {
  if (!name) return KVS_WSAEFAULT;
  std::string n(name);
  in_addr a;
  if (inet_aton(name, &a)) {
    out.name = n;
    out.addrs.push_back(a.s_addr);
    return 0;
  }
  if (NeverResolves(n)) return KVS_WSAHOST_NOT_FOUND;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(name, nullptr, &hints, &res);
  if (rc != 0) return MapGai(rc);
  out.name = res->ai_canonname ? res->ai_canonname : n;
  if (out.name != n) out.aliases.push_back(n);
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    uint32_t v = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
    if (std::find(out.addrs.begin(), out.addrs.end(), v) == out.addrs.end()) out.addrs.push_back(v);
  }
  freeaddrinfo(res);
  return out.addrs.empty() ? KVS_WSANO_DATA : 0;
}

int ResolveAddr(const char* addr, int len, int type, HostData& out) {
  if (!addr || len != 4) return KVS_WSAEFAULT;
  if (type != KVS_AF_INET) return KVS_WSAEAFNOSUPPORT;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  std::memcpy(&sa.sin_addr.s_addr, addr, 4);
  char host[NI_MAXHOST];
  int rc =
      getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (rc != 0) return rc == EAI_NONAME ? KVS_WSAHOST_NOT_FOUND : MapGai(rc);
  out.name = host;
  out.addrs.push_back(sa.sin_addr.s_addr);
  return 0;
}

size_t Align(size_t v) { return (v + alignof(char*) - 1) & ~(alignof(char*) - 1); }

// The bytes of a host entry that refers only to itself, for an entry that
// will be placed at `base`.
std::vector<char> Pack(const HostData& d, char* base) {
  size_t head = Align(sizeof(kvs_hostent));
  size_t aliasArr = (d.aliases.size() + 1) * sizeof(char*);
  size_t addrArr = (d.addrs.size() + 1) * sizeof(char*);
  size_t addrBytes = d.addrs.size() * 4;
  size_t strings = d.name.size() + 1;
  for (const auto& a : d.aliases) strings += a.size() + 1;
  std::vector<char> buf(head + aliasArr + addrArr + addrBytes + strings);
  char* p = buf.data();
  auto at = [&](size_t off) { return base + off; };
  size_t aliasOff = head, addrOff = aliasOff + aliasArr, bytesOff = addrOff + addrArr,
         strOff = bytesOff + addrBytes;
  kvs_hostent he{};
  he.h_addrtype = KVS_AF_INET;
  he.h_length = 4;
  he.h_aliases = reinterpret_cast<char**>(at(aliasOff));
  he.h_addr_list = reinterpret_cast<char**>(at(addrOff));
  std::memcpy(p + strOff, d.name.c_str(), d.name.size() + 1);
  he.h_name = at(strOff);
  strOff += d.name.size() + 1;
  std::vector<char*> aliasPtrs;
  for (const auto& a : d.aliases) {
    std::memcpy(p + strOff, a.c_str(), a.size() + 1);
    aliasPtrs.push_back(at(strOff));
    strOff += a.size() + 1;
  }
  aliasPtrs.push_back(nullptr);
  std::memcpy(p + aliasOff, aliasPtrs.data(), aliasArr);
  std::vector<char*> addrPtrs;
  for (size_t i = 0; i < d.addrs.size(); ++i) {
    std::memcpy(p + bytesOff + i * 4, &d.addrs[i], 4);
    addrPtrs.push_back(at(bytesOff + i * 4));
  }
  addrPtrs.push_back(nullptr);
  std::memcpy(p + addrOff, addrPtrs.data(), addrArr);
  std::memcpy(p, &he, sizeof he);
  return buf;
}

// Per-thread result storage of the blocking data-base calls.
constexpr size_t kHostStore = 4096;
alignas(alignof(char*)) thread_local char tHost[kHostStore];
thread_local char tNtoa[16];
thread_local kvs_servent tServ;
thread_local char tServBuf[1024];
thread_local kvs_protoent tProto;
thread_local char tProtoBuf[1024];

kvs_hostent* StoreHost(int rc, HostData& d) {
  if (rc != 0) {
    SetError(rc);
    return nullptr;
  }
  std::vector<char> packed = Pack(d, tHost);
  while (packed.size() > kHostStore && !d.aliases.empty()) {
    d.aliases.pop_back();
    packed = Pack(d, tHost);
  }
  while (packed.size() > kHostStore && d.addrs.size() > 1) {
    d.addrs.pop_back();
    packed = Pack(d, tHost);
  }
  if (packed.size() > kHostStore) {
    SetError(KVS_WSAENOBUFS);
    return nullptr;
  }
  std::memcpy(tHost, packed.data(), packed.size());
  return reinterpret_cast<kvs_hostent*>(tHost);
}

template <class Resolve>
kvs_handle_t StartLookup(kvs_target* target, unsigned msg, char* buf, int buflen, Resolve resolve) {
  State& st = S();
  std::lock_guard lock(st.mu);
  if (st.starts <= 0) {
    SetError(KVS_WSANOTINITIALISED);
    return 0;
  }
  if (!target || !buf || buflen < 0) {
    SetError(KVS_WSAEFAULT);
    return 0;
  }
  Reap(st.lookups);
  ReapOrphans(st);
  kvs_handle_t h = st.nextLookup++;
  st.running[h] = true;
  st.lookups.emplace_back();
  Lookup* self = &st.lookups.back();
  self->thread = std::thread([&st, self, h, target, msg, buf, buflen, resolve]() {
    HostData d;
    int rc = resolve(d);
    std::vector<char> packed;
    if (rc == 0) packed = Pack(d, buf);
    std::lock_guard lock(st.mu);
    auto it = st.running.find(h);
    if (it != st.running.end()) {
      st.running.erase(it);
      int needed = static_cast<int>(packed.size());
      if (rc == 0 && needed > buflen) rc = KVS_WSAENOBUFS;
      if (rc == 0) std::memcpy(buf, packed.data(), packed.size());
      target->post(target, msg, static_cast<uintptr_t>(h), KVS_MAKELPARAM(std::min(needed, 0xFFFF), rc));
    }
    self->done = true;
  });
  return h;
}

void StopAll(State& st, std::unique_lock<std::mutex>& lock) {
  st.stopping = true;
  Wake(st);
  std::thread io = std::move(st.io);
  // No reply is posted any more; what still runs is left to end by itself.
  st.running.clear();
  Reap(st.lookups);
  st.orphans.splice(st.orphans.end(), st.lookups);
  ReapOrphans(st);
  HoldLibrary(st);
  std::map<kvs_socket_t, Sock> socks;
  socks.swap(st.socks);
  lock.unlock();
  if (io.joinable()) io.join();
  socks.clear();
  lock.lock();
  if (st.wakeFd >= 0) close(st.wakeFd);
  st.wakeFd = -1;
  st.stopping = false;
}

}  // namespace

extern "C" {

int kvs_WSAStartup(uint16_t version, kvs_wsadata* data) {
  unsigned major = version & 0xFF, minor = version >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return KVS_WSAVERNOTSUPPORTED;
  if (!data) return KVS_WSAEFAULT;
  State& st = S();
  std::unique_lock lock(st.mu);
  ReapOrphans(st);
  if (st.starts == 0) {
    st.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (st.wakeFd < 0) return MapErrno(errno);
    st.io = std::thread(IoThread);
  }
  ++st.starts;
  std::memset(data, 0, sizeof *data);
  data->wVersion = major > 2 || (major == 2 && minor > 2) ? 0x0202 : version;
  data->wHighVersion = 0x0202;
  std::strcpy(data->szDescription, "kvsock");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 0xFFFF;
  data->iMaxUdpDg = 65467;
  return 0;
}

int kvs_WSACleanup(void) {
  State& st = S();
  std::unique_lock lock(st.mu);
  if (st.starts <= 0) return SetError(KVS_WSANOTINITIALISED);
  if (--st.starts == 0) StopAll(st, lock);
  return 0;
}

void kvs_WSASetLastError(int error) { tLastError = error; }
int kvs_WSAGetLastError(void) { return tLastError; }

int kvs_WSACancelAsyncRequest(kvs_handle_t handle) {
  State& st = S();
  std::lock_guard lock(st.mu);
  if (st.starts <= 0) return SetError(KVS_WSANOTINITIALISED);
  if (handle == 0 || handle >= st.nextLookup) return SetError(KVS_WSAEINVAL);
  // A lookup that has posted its reply (or was cancelled before) is over:
  // too late, and the reply stands.
  if (st.running.erase(handle) == 0) return SetError(KVS_WSAEALREADY);
  return 0;
}

kvs_handle_t kvs_WSAAsyncGetHostByName(kvs_target* target, unsigned msg, const char* name, char* buf,
                                       int buflen) {
  if (!name) {
    SetError(KVS_WSAEFAULT);
    return 0;
  }
  std::string n(name);
  return StartLookup(target, msg, buf, buflen, [n](HostData& d) { return ResolveName(n.c_str(), d); });
}

kvs_handle_t kvs_WSAAsyncGetHostByAddr(kvs_target* target, unsigned msg, const char* addr, int len, int type,
                                       char* buf, int buflen) {
  if (!addr || len != 4) {
    SetError(KVS_WSAEFAULT);
    return 0;
  }
  std::string a(addr, 4);
  return StartLookup(target, msg, buf, buflen,
                     [a, len, type](HostData& d) { return ResolveAddr(a.data(), len, type, d); });
}

int kvs_WSAAsyncSelect(kvs_socket_t s, kvs_target* target, unsigned msg, long events) {
  State& st = S();
  std::lock_guard lock(st.mu);
  if (st.starts <= 0) return SetError(KVS_WSANOTINITIALISED);
  auto it = st.socks.find(s);
  if (it == st.socks.end()) return SetError(KVS_WSAENOTSOCK);
  Sock& k = it->second;
  if (events != 0 && !target) return SetError(KVS_WSAEINVAL);
  int fl = fcntl(k.fd, F_GETFL);
  if (fl >= 0) fcntl(k.fd, F_SETFL, fl | O_NONBLOCK);
  k.target = events ? target : nullptr;
  k.msg = msg;
  k.mask = events;
  if (events) {
    if (k.conn == Conn::Idle && k.type != SOCK_STREAM) k.conn = Conn::Connected;
    k.readEnabled = true;
    k.acceptEnabled = true;
    k.writeEnabled = k.conn == Conn::Connected;
  }
  Wake(st);
  return 0;
}

int kvs_WSAHoldSelect(kvs_socket_t s, int hold) {
  State& st = S();
  std::lock_guard lock(st.mu);
  if (st.starts <= 0) return SetError(KVS_WSANOTINITIALISED);
  auto it = st.socks.find(s);
  if (it == st.socks.end()) return SetError(KVS_WSAENOTSOCK);
  it->second.held = hold != 0;
  // Taken out, it is passed over at the I/O thread's next look; handed back,
  // it is looked at now.
  if (!hold) Wake(st);
  return 0;
}

int kvs_WSAWaitSelect(kvs_socket_t s, int wake_fd, int timeout_ms) {
  State& st = S();
  pollfd fds[2];
  nfds_t count = 0;
  FdRef fd;
  {
    std::lock_guard lock(st.mu);
    if (st.starts <= 0) return SetError(KVS_WSANOTINITIALISED);
    auto it = st.socks.find(s);
    if (it == st.socks.end()) return SetError(KVS_WSAENOTSOCK);
    const short ev = PollEvents(it->second);
    if (ev) {
      fd.hold = it->second.owner;
      fds[count++] = {fd, ev, 0};
    }
  }
  const nfds_t wake = count;
  if (wake_fd >= 0) fds[count++] = {wake_fd, POLLIN, 0};
  const int r = poll(fds, count, timeout_ms < 0 ? -1 : timeout_ms);
  // A signal ends the wait early, as a wake-up would.
  if (r < 0) return errno == EINTR ? 0 : ErrnoError();
  if (wake_fd >= 0 && fds[wake].revents) {
    uint64_t v;
    ssize_t n = read(wake_fd, &v, sizeof v);
    (void)n;
  }
  if (wake == 0 || !fds[0].revents) return 0;
  std::lock_guard lock(st.mu);
  auto it = st.socks.find(s);
  // Closed meanwhile: nothing is due any more.
  if (it == st.socks.end() || it->second.fd != fds[0].fd) return 0;
  return Evaluate(s, it->second, fds[0].revents);
}

kvs_servent* kvs_getservbyname(const char* name, const char* proto) {
  if (!Started()) {
    SetError(KVS_WSANOTINITIALISED);
    return nullptr;
  }
  if (!name) {
    SetError(KVS_WSAEFAULT);
    return nullptr;
  }
  servent se, *res = nullptr;
  if (getservbyname_r(name, proto, &se, tServBuf, sizeof tServBuf, &res) != 0 || !res) {
    SetError(KVS_WSANO_DATA);
    return nullptr;
  }
  tServ.s_name = se.s_name;
  tServ.s_aliases = se.s_aliases;
  tServ.s_port = static_cast<int16_t>(se.s_port);
  tServ.s_proto = se.s_proto;
  return &tServ;
}

kvs_protoent* kvs_getprotobyname(const char* name) {
  if (!Started()) {
    SetError(KVS_WSANOTINITIALISED);
    return nullptr;
  }
  if (!name) {
    SetError(KVS_WSAEFAULT);
    return nullptr;
  }
  protoent pe, *res = nullptr;
  if (getprotobyname_r(name, &pe, tProtoBuf, sizeof tProtoBuf, &res) != 0 || !res) {
    SetError(KVS_WSANO_DATA);
    return nullptr;
  }
  tProto.p_name = pe.p_name;
  tProto.p_aliases = pe.p_aliases;
  tProto.p_proto = static_cast<int16_t>(pe.p_proto);
  return &tProto;
}

kvs_hostent* kvs_gethostbyname(const char* name) {
  if (!Started()) {
    SetError(KVS_WSANOTINITIALISED);
    return nullptr;
  }
  HostData d;
  int rc = ResolveName(name, d);
  return StoreHost(rc, d);
}

kvs_hostent* kvs_gethostbyaddr(const char* addr, int len, int type) {
  if (!Started()) {
    SetError(KVS_WSANOTINITIALISED);
    return nullptr;
  }
  HostData d;
  int rc = ResolveAddr(addr, len, type, d);
  return StoreHost(rc, d);
}

kvs_socket_t kvs_socket(int af, int type, int protocol) {
  if (!Started()) {
    SetError(KVS_WSANOTINITIALISED);
    return KVS_INVALID_SOCKET;
  }
  if (af != KVS_AF_INET) {
    SetError(KVS_WSAEAFNOSUPPORT);
    return KVS_INVALID_SOCKET;
  }
  int t = type == KVS_SOCK_STREAM  ? SOCK_STREAM
          : type == KVS_SOCK_DGRAM ? SOCK_DGRAM
          : type == KVS_SOCK_RAW   ? SOCK_RAW
                                   : -1;
  if (t < 0) {
    SetError(10044);
    return KVS_INVALID_SOCKET;
  }
  int fd = ::socket(AF_INET, t | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    ErrnoError();
    return KVS_INVALID_SOCKET;
  }
  return Register(fd, t, Conn::Idle);
}

int kvs_bind(kvs_socket_t s, const kvs_sockaddr* name, int namelen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  sockaddr_in sa;
  if (!ToSockaddr(name, namelen, sa)) return KVS_SOCKET_ERROR;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return ErrnoError();
  return 0;
}

int kvs_connect(kvs_socket_t s, const kvs_sockaddr* name, int namelen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  sockaddr_in sa;
  if (!ToSockaddr(name, namelen, sa)) return KVS_SOCKET_ERROR;
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  int err = rc == 0 ? 0 : errno;
  State& st = S();
  std::lock_guard lock(st.mu);
  auto it = st.socks.find(s);
  if (it == st.socks.end()) return SetError(KVS_WSAENOTSOCK);
  Sock& k = it->second;
  int fl = fcntl(fd, F_GETFL);
  bool nonBlocking = fl >= 0 && (fl & O_NONBLOCK);
  if (k.type != SOCK_STREAM) {
    if (rc == 0) k.conn = Conn::Connected;
  } else if (rc == 0 || err == EINPROGRESS) {
    // A non-blocking connect always reports its outcome as a notification.
    k.conn = nonBlocking ? Conn::Connecting : Conn::Connected;
    Wake(st);
  }
  if (rc == 0) return 0;
  return SetError(err == EINPROGRESS ? KVS_WSAEWOULDBLOCK : MapErrno(err));
}

int kvs_listen(kvs_socket_t s, int backlog) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  if (::listen(fd, backlog) != 0) return ErrnoError();
  State& st = S();
  std::lock_guard lock(st.mu);
  auto it = st.socks.find(s);
  if (it != st.socks.end()) {
    it->second.conn = Conn::Listening;
    it->second.acceptEnabled = true;
    Wake(st);
  }
  return 0;
}

kvs_socket_t kvs_accept(kvs_socket_t s, kvs_sockaddr* addr, int* addrlen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_INVALID_SOCKET;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int nfd = ::accept4(fd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  int err = errno;
  Enable(s, &Sock::acceptEnabled);
  if (nfd < 0) {
    SetError(MapErrno(err));
    return KVS_INVALID_SOCKET;
  }
  if (addr && !FromSockaddr(ss, addr, addrlen)) {
    ::close(nfd);
    return KVS_INVALID_SOCKET;
  }
  return Register(nfd, SOCK_STREAM, Conn::Connected);
}

int kvs_shutdown(kvs_socket_t s, int how) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  int h = how == KVS_SD_RECEIVE ? SHUT_RD
          : how == KVS_SD_SEND  ? SHUT_WR
          : how == KVS_SD_BOTH  ? SHUT_RDWR
                                : -1;
  if (h < 0) return SetError(KVS_WSAEINVAL);
  if (::shutdown(fd, h) != 0) return ErrnoError();
  return 0;
}

int kvs_closesocket(kvs_socket_t s) {
  State& st = S();
  std::shared_ptr<FdOwner> owner;
  {
    std::lock_guard lock(st.mu);
    if (st.starts <= 0) return SetError(KVS_WSANOTINITIALISED);
    auto it = st.socks.find(s);
    if (it == st.socks.end()) return SetError(KVS_WSAENOTSOCK);
    owner = std::move(it->second.owner);
    st.socks.erase(it);
    Wake(st);
  }
  // Final: the handle is gone now, the descriptor with the last call on it
  // (a lingering close may block, so never under the lock).
  owner.reset();
  return 0;
}

namespace {

struct OptionRow {
  int level, optname;  // the library's
  int lvl, opt;        // the system's
};

constexpr OptionRow kOptions[] = {
    {KVS_SOL_SOCKET, KVS_SO_DEBUG, SOL_SOCKET, SO_DEBUG},
    {KVS_SOL_SOCKET, KVS_SO_ACCEPTCONN, SOL_SOCKET, SO_ACCEPTCONN},
    {KVS_SOL_SOCKET, KVS_SO_REUSEADDR, SOL_SOCKET, SO_REUSEADDR},
    {KVS_SOL_SOCKET, KVS_SO_KEEPALIVE, SOL_SOCKET, SO_KEEPALIVE},
    {KVS_SOL_SOCKET, KVS_SO_DONTROUTE, SOL_SOCKET, SO_DONTROUTE},
    {KVS_SOL_SOCKET, KVS_SO_BROADCAST, SOL_SOCKET, SO_BROADCAST},
    {KVS_SOL_SOCKET, KVS_SO_LINGER, SOL_SOCKET, SO_LINGER},
    {KVS_SOL_SOCKET, KVS_SO_OOBINLINE, SOL_SOCKET, SO_OOBINLINE},
    {KVS_SOL_SOCKET, KVS_SO_SNDBUF, SOL_SOCKET, SO_SNDBUF},
    {KVS_SOL_SOCKET, KVS_SO_RCVBUF, SOL_SOCKET, SO_RCVBUF},
    {KVS_SOL_SOCKET, KVS_SO_SNDTIMEO, SOL_SOCKET, SO_SNDTIMEO},
    {KVS_SOL_SOCKET, KVS_SO_RCVTIMEO, SOL_SOCKET, SO_RCVTIMEO},
    {KVS_SOL_SOCKET, KVS_SO_ERROR, SOL_SOCKET, SO_ERROR},
    {KVS_SOL_SOCKET, KVS_SO_TYPE, SOL_SOCKET, SO_TYPE},
    {KVS_IPPROTO_TCP, KVS_TCP_NODELAY, IPPROTO_TCP, TCP_NODELAY},
    {KVS_IPPROTO_TCP, KVS_TCP_KEEPIDLE, IPPROTO_TCP, TCP_KEEPIDLE},
    {KVS_IPPROTO_TCP, KVS_TCP_KEEPCNT, IPPROTO_TCP, TCP_KEEPCNT},
    {KVS_IPPROTO_TCP, KVS_TCP_KEEPINTVL, IPPROTO_TCP, TCP_KEEPINTVL},
    {KVS_IPPROTO_IP, KVS_IP_MULTICAST_IF, IPPROTO_IP, IP_MULTICAST_IF},
    {KVS_IPPROTO_IP, KVS_IP_MULTICAST_TTL, IPPROTO_IP, IP_MULTICAST_TTL},
    {KVS_IPPROTO_IP, KVS_IP_MULTICAST_LOOP, IPPROTO_IP, IP_MULTICAST_LOOP},
    {KVS_IPPROTO_IP, KVS_IP_ADD_MEMBERSHIP, IPPROTO_IP, IP_ADD_MEMBERSHIP},
    {KVS_IPPROTO_IP, KVS_IP_DROP_MEMBERSHIP, IPPROTO_IP, IP_DROP_MEMBERSHIP},
    {KVS_IPPROTO_IP, KVS_IP_TTL, IPPROTO_IP, IP_TTL},
};

bool OptionName(int level, int optname, int& lvl, int& opt) {
  for (const OptionRow& row : kOptions)
    if (row.level == level && row.optname == optname) {
      lvl = row.lvl;
      opt = row.opt;
      return true;
    }
  return false;
}

}  // namespace

int kvs_setsockopt(kvs_socket_t s, int level, int optname, const char* optval, int optlen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  int lvl, opt;
  if (!OptionName(level, optname, lvl, opt)) return SetError(KVS_WSAENOPROTOOPT);
  if (!optval) return SetError(KVS_WSAEFAULT);
  int rc;
  if (lvl == SOL_SOCKET && opt == SO_LINGER) {
    if (optlen < static_cast<int>(sizeof(kvs_linger))) return SetError(KVS_WSAEFAULT);
    kvs_linger wl;
    std::memcpy(&wl, optval, sizeof wl);
    linger l{wl.l_onoff ? 1 : 0, wl.l_linger};
    rc = ::setsockopt(fd, lvl, opt, &l, sizeof l);
  } else if (lvl == SOL_SOCKET && (opt == SO_SNDTIMEO || opt == SO_RCVTIMEO)) {
    if (optlen < 4) return SetError(KVS_WSAEFAULT);
    uint32_t ms;
    std::memcpy(&ms, optval, 4);
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    rc = ::setsockopt(fd, lvl, opt, &tv, sizeof tv);
  } else if (lvl == IPPROTO_IP && opt == IP_ADD_MEMBERSHIP) {
    rc = ::setsockopt(fd, lvl, opt, optval, optlen);
  } else if (lvl == IPPROTO_IP && opt == IP_MULTICAST_IF) {
    if (optlen < 4) return SetError(KVS_WSAEFAULT);
    in_addr a;
    std::memcpy(&a.s_addr, optval, 4);
    rc = ::setsockopt(fd, lvl, opt, &a, sizeof a);
  } else {
    // Integer options; the caller's "true" may be any non-zero value.
    int v = 0;
    if (optlen >= 4) {
      int32_t i;
      std::memcpy(&i, optval, 4);
      v = i;
    } else if (optlen >= 1) {
      v = static_cast<unsigned char>(optval[0]);
    } else {
      return SetError(KVS_WSAEFAULT);
    }
    bool boolean = (lvl == SOL_SOCKET && opt != SO_SNDBUF && opt != SO_RCVBUF) ||
                   (lvl == IPPROTO_TCP && opt == TCP_NODELAY) ||
                   (lvl == IPPROTO_IP && opt == IP_MULTICAST_LOOP);
    if (boolean) v = v != 0;
    rc = ::setsockopt(fd, lvl, opt, &v, sizeof v);
  }
  return rc == 0 ? 0 : ErrnoError();
}

int kvs_getsockopt(kvs_socket_t s, int level, int optname, char* optval, int* optlen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  int lvl, opt;
  if (!OptionName(level, optname, lvl, opt)) return SetError(KVS_WSAENOPROTOOPT);
  if (!optval || !optlen) return SetError(KVS_WSAEFAULT);
  if (lvl == SOL_SOCKET && opt == SO_LINGER) {
    if (*optlen < static_cast<int>(sizeof(kvs_linger))) return SetError(KVS_WSAEFAULT);
    linger l{};
    socklen_t len = sizeof l;
    if (::getsockopt(fd, lvl, opt, &l, &len) != 0) return ErrnoError();
    kvs_linger wl{static_cast<kvs_u_short>(l.l_onoff ? 1 : 0), static_cast<kvs_u_short>(l.l_linger)};
    std::memcpy(optval, &wl, sizeof wl);
    *optlen = sizeof wl;
    return 0;
  }
  if (*optlen < 4) return SetError(KVS_WSAEFAULT);
  int32_t out;
  if (lvl == SOL_SOCKET && (opt == SO_SNDTIMEO || opt == SO_RCVTIMEO)) {
    timeval tv{};
    socklen_t len = sizeof tv;
    if (::getsockopt(fd, lvl, opt, &tv, &len) != 0) return ErrnoError();
    out = static_cast<int32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
  } else {
    int v = 0;
    socklen_t len = sizeof v;
    if (::getsockopt(fd, lvl, opt, &v, &len) != 0) return ErrnoError();
    out = opt == SO_ERROR && lvl == SOL_SOCKET ? MapErrno(v) : v;
  }
  std::memcpy(optval, &out, 4);
  *optlen = 4;
  return 0;
}

int kvs_ioctlsocket(kvs_socket_t s, long cmd, kvs_u_long* argp) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  if (!argp) return SetError(KVS_WSAEFAULT);
  switch (static_cast<kvs_u_long>(cmd)) {
    case KVS_FIONREAD: {
      int n = 0;
      if (ioctl(fd, FIONREAD, &n) != 0) return ErrnoError();
      *argp = static_cast<kvs_u_long>(n);
      return 0;
    }
    case KVS_FIONBIO: {
      int fl = fcntl(fd, F_GETFL);
      if (fl < 0) return ErrnoError();
      fl = *argp ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK);
      if (fcntl(fd, F_SETFL, fl) != 0) return ErrnoError();
      return 0;
    }
    case KVS_SIOCATMARK: {
      int v = sockatmark(fd);
      if (v < 0) return ErrnoError();
      *argp = v ? 1 : 0;  // Windows reads "no urgent data" as true
      return 0;
    }
  }
  return SetError(KVS_WSAEINVAL);
}

int kvs_send(kvs_socket_t s, const char* buf, int len, int flags) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return SetError(KVS_WSAEFAULT);
  ssize_t r = ::send(fd, buf, static_cast<size_t>(len), (flags & KVS_MSG_OOB ? MSG_OOB : 0) | MSG_NOSIGNAL);
  if (r >= 0) return static_cast<int>(r);
  int err = errno;
  if (err == EAGAIN) Enable(s, &Sock::writeEnabled);
  MarkReset(s, err);
  return SetError(MapErrno(err));
}

int kvs_sendto(kvs_socket_t s, const char* buf, int len, int flags, const kvs_sockaddr* to, int tolen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return SetError(KVS_WSAEFAULT);
  int f = (flags & KVS_MSG_OOB ? MSG_OOB : 0) | MSG_NOSIGNAL;
  ssize_t r;
  if (to) {
    sockaddr_in sa;
    if (!ToSockaddr(to, tolen, sa)) return KVS_SOCKET_ERROR;
    r = ::sendto(fd, buf, static_cast<size_t>(len), f, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } else {
    r = ::send(fd, buf, static_cast<size_t>(len), f);
  }
  if (r >= 0) return static_cast<int>(r);
  int err = errno;
  if (err == EAGAIN) Enable(s, &Sock::writeEnabled);
  return SetError(MapErrno(err));
}

int kvs_recv(kvs_socket_t s, char* buf, int len, int flags) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return SetError(KVS_WSAEFAULT);
  int f = (flags & KVS_MSG_OOB ? MSG_OOB : 0) | (flags & KVS_MSG_PEEK ? MSG_PEEK : 0);
  ssize_t r;
  int type = 0;
  socklen_t typeLen = sizeof type;
  if (len == 0 && getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) == 0 && type == SOCK_STREAM) {
    // Linux answers an empty receive at once; here it would block, as any
    // other receive, until there is something to read or the peer closed.
    char c;
    r = ::recv(fd, &c, 1, f | MSG_PEEK);
    if (r > 0) r = 0;
  } else {
    r = ::recv(fd, buf, static_cast<size_t>(len), f);
  }
  int err = errno;
  Enable(s, &Sock::readEnabled);
  if (r >= 0) return static_cast<int>(r);
  MarkReset(s, err);
  return SetError(MapErrno(err));
}

int kvs_recvfrom(kvs_socket_t s, char* buf, int len, int flags, kvs_sockaddr* from, int* fromlen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return SetError(KVS_WSAEFAULT);
  int f = (flags & KVS_MSG_OOB ? MSG_OOB : 0) | (flags & KVS_MSG_PEEK ? MSG_PEEK : 0);
  sockaddr_storage ss{};
  socklen_t sl = sizeof ss;
  ssize_t r = ::recvfrom(fd, buf, static_cast<size_t>(len), f, reinterpret_cast<sockaddr*>(&ss), &sl);
  int err = errno;
  Enable(s, &Sock::readEnabled);
  if (r < 0) return SetError(MapErrno(err));
  if (from && !FromSockaddr(ss, from, fromlen)) return KVS_SOCKET_ERROR;
  return static_cast<int>(r);
}

int kvs_getsockname(kvs_socket_t s, kvs_sockaddr* name, int* namelen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return ErrnoError();
  return FromSockaddr(ss, name, namelen) ? 0 : KVS_SOCKET_ERROR;
}

int kvs_getpeername(kvs_socket_t s, kvs_sockaddr* name, int* namelen) {
  FdRef fd;
  if (!Fd(s, fd)) return KVS_SOCKET_ERROR;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return ErrnoError();
  return FromSockaddr(ss, name, namelen) ? 0 : KVS_SOCKET_ERROR;
}

kvs_u_long kvs_inet_addr(const char* cp) {
  if (!cp) return KVS_INADDR_NONE;
  in_addr a;
  if (!inet_aton(cp, &a)) return KVS_INADDR_NONE;
  return a.s_addr;
}

char* kvs_inet_ntoa(kvs_in_addr in) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
  std::snprintf(tNtoa, sizeof tNtoa, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return tNtoa;
}

kvs_u_short kvs_htons(kvs_u_short v) { return htons(v); }
kvs_u_short kvs_ntohs(kvs_u_short v) { return ntohs(v); }

}  // extern "C"
