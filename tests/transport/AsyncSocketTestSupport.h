#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "transport/AsyncSocket.h"

namespace kvx::test {

// The socket libraries of this build (tests do not run from the program
// folder).
inline void UseBuiltSocketLibrary() {
  UnloadWinsock();
  kvx::SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_LIB), QStringLiteral(KVX_SOCKET_LIB2));
}

// An entry of the socket library, called as any client of it would; the
// library is loaded (and started) first when needed.
template <class F>
F* LibraryEntry(const char* name) {
  LoadWinsockEntry(QString());
  void* h = dlopen(kvx::SocketLibraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return nullptr;
  void* p = dlsym(h, name);
  dlclose(h);  // still held by the component
  return reinterpret_cast<F*>(p);
}
#define KVS_ENTRY(name) kvx::test::LibraryEntry<decltype(kvs_##name)>("kvs_" #name)

// Runs the event loop until pred() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// A POSIX socket of the given type bound to a free port on 127.0.0.1.
inline int BindLoopback(int type, int& port) {
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// A plain POSIX peer on 127.0.0.1.
class LocalPeer {
 public:
  // A receive buffer of a few kilobytes makes a slow reader: the connection
  // then holds little of what is sent.
  explicit LocalPeer(int receiveBuffer = 0) {
    listener_ = BindLoopback(SOCK_STREAM, port_);
    if (receiveBuffer > 0)
      ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    ::listen(listener_, 4);
  }
  ~LocalPeer() {
    if (conn_ >= 0) ::close(conn_);
    ::close(listener_);
  }
  LocalPeer(const LocalPeer&) = delete;
  LocalPeer& operator=(const LocalPeer&) = delete;

  int Port() const { return port_; }
  QString PortText() const { return QString::number(port_); }

  // Waits (without pumping) for the pending connection.
  bool Accept(int ms = 3000) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    conn_ = ::accept(listener_, nullptr, nullptr);
    return conn_ >= 0;
  }
  bool Connected() const { return conn_ >= 0; }
  int Fd() const { return conn_; }

  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = ::send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (r <= 0) return;
      done += static_cast<size_t>(r);
    }
  }
  // Reads what arrives within ms (stops early at `want` bytes or at EOF).
  std::string Read(size_t want, int ms = 3000) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[65536];
    while (out.size() < want) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) break;
      pollfd p{conn_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      ssize_t r = ::recv(conn_, buf, sizeof buf, 0);
      if (r <= 0) {
        eof_ = true;
        break;
      }
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  bool SawEof() const { return eof_; }
  void CloseGracefully() {
    ::close(conn_);
    conn_ = -1;
  }
  // Linger on with time 0: the close sends a reset.
  void Reset() {
    linger l{1, 0};
    ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(conn_);
    conn_ = -1;
  }

 private:
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
  bool eof_ = false;
};

// A local port with nobody listening.
inline int ClosedPort() {
  int port = 0;
  ::close(BindLoopback(SOCK_STREAM, port));
  return port;
}

struct Event {
  std::string name;
  int arg;
  QThread* thread;
  bool operator==(const Event& o) const { return name == o.name && arg == o.arg; }
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << e.name << "(" << e.arg << ")";
}

// Records the events of sockets: name, argument and thread.
class EventLog {
 public:
  void Attach(TCustomAsyncSocket& s, bool readData = true) {
    s.OnChangeState = [this](QObject*, TSocketState, TSocketState n) { Add("ChangeState", n); };
    s.OnSessionConnected = [this](QObject*, quint16 e) { Add("SessionConnected", e); };
    s.OnSessionClosed = [this](QObject*, quint16 e) { Add("SessionClosed", e); };
    s.OnDataSent = [this](QObject*, quint16 e) { Add("DataSent", e); };
    s.OnDnsLookupDone = [this](QObject*, quint16 e) { Add("DnsLookupDone", e); };
    if (readData) {
      s.OnDataAvailable = [this, &s](QObject*, quint16 e) {
        Add("DataAvailable", e);
        char buf[4096];
        int n = s.Receive(buf, sizeof buf);
        std::lock_guard lock(mu_);
        if (n > 0) received_.append(buf, static_cast<size_t>(n));
      };
    }
  }
  void Add(const char* name, int arg) {
    std::lock_guard lock(mu_);
    events_.push_back({name, arg, QThread::currentThread()});
  }
  std::vector<Event> Events() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  // The events without the data ones, which depend on how the bytes arrive.
  std::vector<Event> Lifecycle() const {
    std::vector<Event> out;
    for (const auto& e : Events())
      if (e.name != "DataAvailable" && e.name != "DataSent") out.push_back(e);
    return out;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : Events()) n += e.name == name;
    return n;
  }
  bool Has(const std::string& name) const { return Count(name) > 0; }
  std::string Received() const {
    std::lock_guard lock(mu_);
    return received_;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    events_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<Event> events_;
  std::string received_;
};

inline Event Ev(const char* name, int arg) { return {name, arg, nullptr}; }

}  // namespace kvx::test
