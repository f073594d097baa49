// The socket library on its own, loaded the way the component loads it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>

#include <condition_variable>
#include <deque>
#include <optional>
#include <set>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

struct Api {
  void* lib = nullptr;
  void* lib2 = nullptr;
// Declares a member named after the entry point, with the pointer type of the matching kvs_
// declaration, left null until the constructor resolves it.
#define KVS_FN(name) decltype(&kvs_##name) name = nullptr
  KVS_FN(WSAStartup);
  KVS_FN(WSACleanup);
  KVS_FN(WSAGetLastError);
  KVS_FN(WSASetLastError);
  KVS_FN(socket);
  KVS_FN(closesocket);
  KVS_FN(connect);
  KVS_FN(bind);
  KVS_FN(listen);
  KVS_FN(accept);
  KVS_FN(send);
  KVS_FN(recv);
  KVS_FN(shutdown);
  KVS_FN(setsockopt);
  KVS_FN(getsockopt);
  KVS_FN(ioctlsocket);
  KVS_FN(WSAAsyncSelect);
  KVS_FN(WSAHoldSelect);
  KVS_FN(WSAWaitSelect);
  KVS_FN(WSAAsyncGetHostByName);
  KVS_FN(WSACancelAsyncRequest);
  KVS_FN(gethostbyname);
  KVS_FN(getsockname);
  KVS_FN(inet_addr);
  KVS_FN(WSAIoctl);
#undef KVS_FN

  // RTLD_NOW makes an unresolved symbol fail at open time rather than at first call, and
  // RTLD_LOCAL keeps each library's symbols out of the global namespace; SetUp asserts both
  // handles, so a failed open stops every test with the dlerror text.
  Api() {
    lib = dlopen(KVX_SOCKET_LIB, RTLD_NOW | RTLD_LOCAL);
    lib2 = dlopen(KVX_SOCKET_LIB2, RTLD_NOW | RTLD_LOCAL);
// Looks up "kvs_" followed by the member name in handle h and casts the result to the member's own
// pointer type.
#define KVS_LOAD(h, name) name = reinterpret_cast<decltype(name)>(dlsym(h, "kvs_" #name))
    KVS_LOAD(lib, WSAStartup);
    KVS_LOAD(lib, WSACleanup);
    KVS_LOAD(lib, WSAGetLastError);
    KVS_LOAD(lib, WSASetLastError);
    KVS_LOAD(lib, socket);
    KVS_LOAD(lib, closesocket);
    KVS_LOAD(lib, connect);
    KVS_LOAD(lib, bind);
    KVS_LOAD(lib, listen);
    KVS_LOAD(lib, accept);
    KVS_LOAD(lib, send);
    KVS_LOAD(lib, recv);
    KVS_LOAD(lib, shutdown);
    KVS_LOAD(lib, setsockopt);
    KVS_LOAD(lib, getsockopt);
    KVS_LOAD(lib, ioctlsocket);
    KVS_LOAD(lib, WSAAsyncSelect);
    KVS_LOAD(lib, WSAHoldSelect);
    KVS_LOAD(lib, WSAWaitSelect);
    KVS_LOAD(lib, WSAAsyncGetHostByName);
    KVS_LOAD(lib, WSACancelAsyncRequest);
    KVS_LOAD(lib, gethostbyname);
    KVS_LOAD(lib, getsockname);
    KVS_LOAD(lib, inet_addr);
    // WSAIoctl is the only entry point taken from the second library; every other one comes from
    // the first.
    KVS_LOAD(lib2, WSAIoctl);
#undef KVS_LOAD
  }
  // Closes the libraries in reverse order of opening.
  ~Api() {
    if (lib2) dlclose(lib2);
    if (lib) dlclose(lib);
  }
};

// A message target that queues what the library posts.
struct Posted {
  // The message number given to WSAAsyncSelect or WSAAsyncGetHostByName.
  unsigned msg;
  // The socket handle for select notifications, or the request handle for an asynchronous lookup.
  uintptr_t wparam;
  // Low word of the posted lparam: the FD_ event, or for a lookup that ran out of room, the size
  // it needed.
  int event;
  // High word of the posted lparam: the error code, 0 on success.
  int error;
  std::thread::id thread;  // that posted it
};

// Turns the library's callback-style posts into a queue the test thread can wait on; the library
// only sees the kvs_target, whose context pointer leads back to this object.
class Target {
 public:
  // Post is static so it fits the C function pointer in kvs_target, and the context carries the
  // object it must fill.
  Target() {
    target.post = &Target::Post;
    target.context = this;
  }
  // Runs on whichever thread the library posts from, so the queue is guarded by the mutex; the
  // thread id is recorded so held-socket tests can tell who made each notification.
  static void Post(kvs_target* t, unsigned msg, uintptr_t w, intptr_t l) {
    auto* self = static_cast<Target*>(t->context);
    std::lock_guard lock(self->mu);
    self->queue.push_back({msg, w, static_cast<int>(KVS_LOWORD(l)), static_cast<int>(KVS_HIWORD(l)),
                           std::this_thread::get_id()});
    // Wakes any Next call blocked on the queue.
    self->cv.notify_all();
  }
  // The next post within ms, or nullopt.
  std::optional<Posted> Next(int ms = 2000) {
    // The predicate form covers posts that arrived before the call and spurious wake-ups; with ms
    // 0 it only checks what is already queued.
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !queue.empty(); }))
      return std::nullopt;
    Posted p = queue.front();
    queue.pop_front();
    return p;
  }
  // The object handed to the library; it must outlive every select and lookup that points at it.
  kvs_target target{};

 private:
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Posted> queue;
};

kvs_sockaddr_in Loopback(int port) {
  kvs_sockaddr_in a{};
  a.sin_family = KVS_AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Reinterprets the IPv4 address as the generic address type the library's calls take.
const kvs_sockaddr* Sa(const kvs_sockaddr_in& a) { return reinterpret_cast<const kvs_sockaddr*>(&a); }

class SocketLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must run before the WSAStartup below.
    UnloadWinsock();  // nothing of the component's may hold a start-up
    ASSERT_NE(api.lib, nullptr) << dlerror();
    ASSERT_NE(api.lib2, nullptr) << dlerror();
    kvs_wsadata data;
    // Each test starts from one start-up, which TearDown's WSACleanup balances.
    ASSERT_EQ(api.WSAStartup(0x0101, &data), 0);
  }
  void TearDown() override { api.WSACleanup(); }

  // A client handle connected to a LocalPeer, selected for everything.
  kvs_socket_t Connected(LocalPeer& peer, Target& t, long mask = 0x3B) {
    kvs_socket_t s = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, KVS_IPPROTO_TCP);
    EXPECT_EQ(api.WSAAsyncSelect(s, &t.target, 0x401, mask), 0);
    auto a = Loopback(peer.Port());
    // A selected socket is non-blocking, so connect returns at once with WOULDBLOCK and completes
    // only after the peer accepts.
    EXPECT_EQ(api.connect(s, Sa(a), sizeof a), KVS_SOCKET_ERROR);
    EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEWOULDBLOCK);
    EXPECT_TRUE(peer.Accept());
    return s;
  }

  Api api;
};

// After the one cleanup the count is zero: calls fail as not initialised and a second cleanup
// fails; the fresh start-up at the end is what TearDown's cleanup balances.
TEST_F(SocketLibrary, CallsBeforeStartUpAndAfterCleanupFailWith10093) {
  ASSERT_EQ(api.WSACleanup(), 0);
  EXPECT_EQ(api.socket(KVS_AF_INET, KVS_SOCK_STREAM, 0), KVS_INVALID_SOCKET);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSANOTINITIALISED);
  EXPECT_EQ(api.gethostbyname("localhost"), nullptr);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSANOTINITIALISED);
  EXPECT_EQ(api.WSACleanup(), KVS_SOCKET_ERROR);
  kvs_wsadata data;
  // A requested version of zero is refused outright, while 0x0202 is accepted and echoed in
  // wVersion.
  EXPECT_EQ(api.WSAStartup(0x0000, &data), KVS_WSAVERNOTSUPPORTED);
  ASSERT_EQ(api.WSAStartup(0x0202, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0202);
}

// A closed handle value is not given out again: b differs from a, and a stays invalid with
// WSAENOTSOCK.
TEST_F(SocketLibrary, HandlesAreNeverReused) {
  kvs_socket_t a = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, 0);
  ASSERT_NE(a, KVS_INVALID_SOCKET);
  ASSERT_EQ(api.closesocket(a), 0);
  kvs_socket_t b = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(api.closesocket(a), KVS_SOCKET_ERROR);  // closed for good, never again
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAENOTSOCK);
  api.closesocket(b);
}

// open returns the lowest free descriptor number, so this probes which number the next socket will
// get.
int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST_F(SocketLibrary, ADescriptorStaysTakenWhileACallOnTheClosedSocketRuns) {
  LocalPeer peer;
  const int number = OpenNull();  // the lowest free number: the socket's next
  ASSERT_GE(number, 0);
  ::close(number);
  // Taken right after the probe, the socket should land on the probed number.
  kvs_socket_t s = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, KVS_IPPROTO_TCP);
  ASSERT_NE(s, KVS_INVALID_SOCKET);
  char link[64] = {};
  const std::string path = "/proc/self/fd/" + std::to_string(number);
  // The /proc link tells whether the socket really got that number; another thread opening a
  // descriptor in between would make the rest meaningless.
  if (::readlink(path.c_str(), link, sizeof link - 1) <= 0 || std::strncmp(link, "socket:", 7) != 0)
    GTEST_SKIP() << "another thread took the descriptor number";
  auto a = Loopback(peer.Port());
  ASSERT_EQ(api.connect(s, Sa(a), sizeof a), 0);  // no select: a blocking socket
  ASSERT_TRUE(peer.Accept());
  // 32 MiB is far more than both kernel buffers hold, so the send has to block.
  std::string block(32 << 20, 'x');  // more than every buffer holds
  // The sender thread stays inside send until the peer drains the data.
  std::thread sender([&] { api.send(s, block.data(), static_cast<int>(block.size()), 0); });
  int waiting = 0;  // bytes at the peer: the send runs, and blocks as nobody reads
  // Polls for at most 300 times 10 ms, three seconds, until bytes reach the peer, which shows the
  // send has started.
  for (int i = 0; i < 300 && waiting == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::ioctl(peer.Fd(), FIONREAD, &waiting);
  }
  ASSERT_GT(waiting, 0);
  // closesocket returns 0 at once even though another thread is still blocked in send on the same
  // socket.
  ASSERT_EQ(api.closesocket(s), 0);
  // Because the library still holds the descriptor for the running send, a new open has to get a
  // different number.
  int other = OpenNull();
  EXPECT_NE(other, number);  // a send of this socket may still reach the number
  ::close(other);
  // Draining the peer lets the blocked send finish and return.
  peer.Read(block.size(), 5000);
  // After the join no call on the closed socket is running, so the number must be released.
  sender.join();
  other = OpenNull();
  EXPECT_EQ(other, number);  // gone with the last call
  ::close(other);
}

// 10061 and 10054 only need to differ, so each thread can be shown to read back its own value.
TEST_F(SocketLibrary, LastErrorIsKeptPerThread) {
  api.WSASetLastError(10061);
  int other = -1;
  std::thread([&] {
    api.WSASetLastError(10054);
    other = api.WSAGetLastError();
  }).join();
  EXPECT_EQ(other, 10054);
  EXPECT_EQ(api.WSAGetLastError(), 10061);
}

// ClosedPort gives a port nobody listens on; the refusal arrives as exactly one CONNECT post
// carrying the error, with no CLOSE after it.
TEST_F(SocketLibrary, RefusedConnectIsOneConnectNotificationWithItsCode) {
  Target t;
  kvs_socket_t s = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, 0);
  ASSERT_EQ(api.WSAAsyncSelect(s, &t.target, 0x401, 0x3B), 0);
  auto a = Loopback(ClosedPort());
  EXPECT_EQ(api.connect(s, Sa(a), sizeof a), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEWOULDBLOCK);  // EINPROGRESS
  auto p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->msg, 0x401u);
  EXPECT_EQ(p->wparam, static_cast<uintptr_t>(s));
  EXPECT_EQ(p->event, KVS_FD_CONNECT);
  EXPECT_EQ(p->error, KVS_WSAECONNREFUSED);
  EXPECT_FALSE(t.Next(200));
  api.closesocket(s);
}

// Each event is posted once and comes again only after the call that re-enables it.
TEST_F(SocketLibrary, NotificationsFollowTheReEnablingRules) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  // Connect once, then write once.
  auto p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_CONNECT);
  EXPECT_EQ(p->error, 0);
  p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_WRITE);
  // No send has failed with WOULDBLOCK, so no second WRITE comes.
  EXPECT_FALSE(t.Next(150));

  // Read once, and again only after a receive.
  peer.Write("abc");
  p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_READ);
  peer.Write("def");
  // A READ is still outstanding with no recv since, so new data adds no post.
  EXPECT_FALSE(t.Next(150));
  char buf[2];
  EXPECT_EQ(api.recv(s, buf, 2, 0), 2);  // data is left: read comes again
  p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_READ);

  // Close once, after the unread data.
  peer.CloseGracefully();
  // CLOSE is held back while unread bytes remain.
  EXPECT_FALSE(t.Next(150));
  char rest[16];
  // "ab" was taken, leaving "c" plus "def": 4 bytes.
  EXPECT_EQ(api.recv(s, rest, sizeof rest, 0), 4);
  p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_CLOSE);
  EXPECT_EQ(p->error, 0);
  // At end of stream recv returns 0, and CLOSE is not posted a second time.
  EXPECT_EQ(api.recv(s, rest, sizeof rest, 0), 0);
  EXPECT_FALSE(t.Next(150));
  api.closesocket(s);
}

// A send that succeeds leaves WRITE off; only a send that fails with WOULDBLOCK re-enables it.
TEST_F(SocketLibrary, WriteComesAgainOnlyAfterASendThatWouldBlock) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  ASSERT_EQ(t.Next()->event, KVS_FD_CONNECT);
  ASSERT_EQ(t.Next()->event, KVS_FD_WRITE);
  int size = 4096;
  // A 4096-byte send buffer makes the loop below fill the socket quickly.
  api.setsockopt(s, KVS_SOL_SOCKET, KVS_SO_SNDBUF, reinterpret_cast<char*>(&size), 4);
  std::string block(65536, 'x');
  EXPECT_GT(api.send(s, block.data(), 100, 0), 0);
  EXPECT_FALSE(t.Next(150));  // a send that went through re-enables nothing
  int r;
  // Sends 64 KiB blocks until one fails; that failure is what re-arms WRITE.
  while ((r = api.send(s, block.data(), static_cast<int>(block.size()), 0)) > 0) {
  }
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEWOULDBLOCK);
  // Asks for up to 1 GiB within 300 ms, which empties whatever is queued at the peer.
  peer.Read(1 << 30, 300);  // drain, so room comes back
  auto p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_WRITE);
  api.closesocket(s);
}

// A zero-length recv with nothing buffered fails with WOULDBLOCK instead of returning 0, so it
// cannot be mistaken for end of stream.
TEST_F(SocketLibrary, EmptyReceiveWouldBlockUntilThereIsSomethingToRead) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  ASSERT_EQ(t.Next()->event, KVS_FD_CONNECT);
  ASSERT_EQ(t.Next()->event, KVS_FD_WRITE);
  char c;
  EXPECT_EQ(api.recv(s, &c, 0, 0), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEWOULDBLOCK);
  peer.Write("x");
  auto p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_READ);
  // With data buffered, the same zero-length recv returns 0.
  EXPECT_EQ(api.recv(s, &c, 0, 0), 0);
  EXPECT_EQ(api.recv(s, &c, 1, 0), 1);  // the probe took nothing
  EXPECT_EQ(c, 'x');
  peer.CloseGracefully();
  do p = t.Next();  // the probe may have re-enabled a read while 'x' waited
  while (p && p->event == KVS_FD_READ);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_CLOSE);
  // After the peer's close, a zero-length recv returns 0.
  EXPECT_EQ(api.recv(s, &c, 0, 0), 0);
  api.closesocket(s);
}

// An abortive close by the peer shows up as CLOSE with WSAECONNRESET.
TEST_F(SocketLibrary, ResetPeerGivesCloseWith10054AndSendsNeverRaiseSignals) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  ASSERT_EQ(t.Next()->event, KVS_FD_CONNECT);
  ASSERT_EQ(t.Next()->event, KVS_FD_WRITE);
  peer.Reset();
  auto p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_CLOSE);
  EXPECT_EQ(p->error, KVS_WSAECONNRESET);
  // A send on the dead connection: EPIPE without SIGPIPE, reported as a reset.
  EXPECT_EQ(api.send(s, "x", 1, 0), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAECONNRESET);
  api.closesocket(s);
}

TEST_F(SocketLibrary, MaskZeroAndCloseStopEveryNotification) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  ASSERT_EQ(t.Next()->event, KVS_FD_CONNECT);
  ASSERT_EQ(t.Next()->event, KVS_FD_WRITE);
  // A null target with mask 0 turns notifications off; the data written next produces nothing.
  ASSERT_EQ(api.WSAAsyncSelect(s, nullptr, 0x401, 0), 0);
  peer.Write("abc");
  EXPECT_FALSE(t.Next(200));
  ASSERT_EQ(api.WSAAsyncSelect(s, &t.target, 0x401, 0x3B), 0);  // selecting again reports what is there
  std::set<int> seen;
  // Collects events until 300 ms pass with no post; only READ is required, since other events may
  // come too.
  for (auto p = t.Next(300); p; p = t.Next(300)) seen.insert(p->event);
  EXPECT_TRUE(seen.count(KVS_FD_READ));
  // After closesocket, neither new data nor the peer's close posts anything.
  ASSERT_EQ(api.closesocket(s), 0);
  peer.Write("more");
  peer.CloseGracefully();
  EXPECT_FALSE(t.Next(200));
}

// A held socket's notifications are made by the thread that waits for it,
// under the same rules; handed back, the I/O thread posts what is due.
TEST_F(SocketLibrary, AHeldSocketIsWatchedByItsWaiterAlone) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  ASSERT_EQ(t.Next()->event, KVS_FD_CONNECT);
  ASSERT_EQ(t.Next()->event, KVS_FD_WRITE);
  // A non-blocking eventfd serves as the wake-up descriptor that can end WSAWaitSelect early.
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Holding hands the watching of s to a thread that calls WSAWaitSelect.
  ASSERT_EQ(api.WSAHoldSelect(s, 1), 0);
  const auto self = std::this_thread::get_id();
  // A return of 1 means the waiting thread posted a notification itself before returning, so
  // Next(0) finds it queued without waiting.
  auto waited = [&](int event, int error) {
    ASSERT_EQ(api.WSAWaitSelect(s, wake, 10000), 1);
    auto p = t.Next(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->event, event);
    EXPECT_EQ(p->error, error);
    EXPECT_EQ(p->thread, self);  // the I/O thread made none of it
  };

  peer.Write("abc");
  waited(KVS_FD_READ, 0);
  // Read, but not answered yet: only the wake-up ends the wait, and is
  // taken with it.
  const std::uint64_t one = 1;
  // Writes 1 to the eventfd, the amount it counts.
  ASSERT_EQ(::write(wake, &one, sizeof one), 8);
  // Returns 0 because the wake-up ended the wait, not an event.
  EXPECT_EQ(api.WSAWaitSelect(s, wake, 10000), 0);
  std::uint64_t left = 0;
  // The read fails because WSAWaitSelect consumed the count and the eventfd is non-blocking.
  EXPECT_EQ(::read(wake, &left, sizeof left), -1);
  // With no wake descriptor and a zero timeout this only polls; READ is still off because nothing
  // was received.
  EXPECT_EQ(api.WSAWaitSelect(s, -1, 0), 0);

  char buf[16];
  // Taking the 3 bytes re-enables READ.
  EXPECT_EQ(api.recv(s, buf, sizeof buf, 0), 3);
  peer.Write("d");
  peer.CloseGracefully();
  // The byte "d" is unread, so READ comes before CLOSE.
  waited(KVS_FD_READ, 0);
  EXPECT_EQ(api.recv(s, buf, sizeof buf, 0), 1);
  waited(KVS_FD_CLOSE, 0);
  EXPECT_EQ(api.WSAWaitSelect(s, -1, 0), 0);  // once
  ASSERT_EQ(api.closesocket(s), 0);
  // Once closed, the handle is unknown to both the wait and the hold.
  EXPECT_EQ(api.WSAWaitSelect(s, -1, 0), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAENOTSOCK);
  EXPECT_EQ(api.WSAHoldSelect(s, 0), KVS_SOCKET_ERROR);
  ::close(wake);
}

// Data arrives while the socket is held and nobody waits, so no post is made until the socket is
// handed back.
TEST_F(SocketLibrary, WhatBecameDueWhileHeldIsPostedWhenHandedBack) {
  LocalPeer peer;
  Target t;
  kvs_socket_t s = Connected(peer, t);
  ASSERT_EQ(t.Next()->event, KVS_FD_CONNECT);
  ASSERT_EQ(t.Next()->event, KVS_FD_WRITE);
  ASSERT_EQ(api.WSAHoldSelect(s, 1), 0);
  peer.Write("abc");
  // Nobody waits for the held socket: its read is due, and made only now.
  ASSERT_EQ(api.WSAHoldSelect(s, 0), 0);
  // After the hand-back the I/O thread posts the READ, so the thread ids differ.
  auto p = t.Next(10000);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_READ);
  EXPECT_NE(p->thread, std::this_thread::get_id());
  api.closesocket(s);
}

// A second pending connection adds no ACCEPT until accept has been called.
TEST_F(SocketLibrary, AcceptComesAgainAfterAnAccept) {
  Target t;
  kvs_socket_t l = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, 0);
  auto any = Loopback(0);
  // Port 0 lets the system choose; getsockname then gives the chosen port, already in network
  // order.
  ASSERT_EQ(api.bind(l, Sa(any), sizeof any), 0);
  ASSERT_EQ(api.listen(l, 5), 0);
  kvs_sockaddr_in bound{};
  int len = sizeof bound;
  ASSERT_EQ(api.getsockname(l, reinterpret_cast<kvs_sockaddr*>(&bound), &len), 0);
  // Only ACCEPT and CLOSE are selected on the listener.
  ASSERT_EQ(api.WSAAsyncSelect(l, &t.target, 0x401, KVS_FD_ACCEPT | KVS_FD_CLOSE), 0);
  // Plain system sockets connect from outside the library, so only the listener's posts reach t.
  auto connectOnce = [&] {
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = bound.sin_port;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return c;
  };
  int c1 = connectOnce();
  auto p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_ACCEPT);
  int c2 = connectOnce();
  EXPECT_FALSE(t.Next(150));
  kvs_socket_t a1 = api.accept(l, nullptr, nullptr);
  ASSERT_NE(a1, KVS_INVALID_SOCKET);
  // The accept re-enables ACCEPT, and c2 is still pending, so it is posted again.
  p = t.Next();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->event, KVS_FD_ACCEPT);
  kvs_socket_t a2 = api.accept(l, nullptr, nullptr);
  EXPECT_NE(a2, KVS_INVALID_SOCKET);
  EXPECT_NE(a1, a2);
  for (auto h : {a1, a2, l}) api.closesocket(h);
  ::close(c1);
  ::close(c2);
}

// Option values are translated both ways: linger round-trips, true flags read back as 1, and
// SO_TYPE gives the library's own stream constant.
TEST_F(SocketLibrary, OptionsAreTranslated) {
  kvs_socket_t s = api.socket(KVS_AF_INET, KVS_SOCK_STREAM, 0);
  kvs_linger l{1, 7};
  ASSERT_EQ(api.setsockopt(s, KVS_SOL_SOCKET, KVS_SO_LINGER, reinterpret_cast<char*>(&l), sizeof l), 0);
  kvs_linger back{};
  int len = sizeof back;
  ASSERT_EQ(api.getsockopt(s, KVS_SOL_SOCKET, KVS_SO_LINGER, reinterpret_cast<char*>(&back), &len), 0);
  EXPECT_EQ(back.l_onoff, 1);
  EXPECT_EQ(back.l_linger, 7);

  int on = -1;  // any non-zero value is true
  ASSERT_EQ(api.setsockopt(s, KVS_SOL_SOCKET, KVS_SO_REUSEADDR, reinterpret_cast<char*>(&on), 4), 0);
  ASSERT_EQ(api.setsockopt(s, KVS_IPPROTO_TCP, KVS_TCP_NODELAY, reinterpret_cast<char*>(&on), 4), 0);
  auto get = [&](int level, int name) {
    int v = -5;
    int n = 4;
    EXPECT_EQ(api.getsockopt(s, level, name, reinterpret_cast<char*>(&v), &n), 0);
    return v;
  };
  // The -1 written earlier reads back as 1.
  EXPECT_EQ(get(KVS_SOL_SOCKET, KVS_SO_REUSEADDR), 1);
  EXPECT_EQ(get(KVS_IPPROTO_TCP, KVS_TCP_NODELAY), 1);
  EXPECT_EQ(get(KVS_SOL_SOCKET, KVS_SO_TYPE), KVS_SOCK_STREAM);

  // The fields are on, idle time and interval in milliseconds; 30000 ms reads back as a 30-second
  // TCP_KEEPIDLE and 1000 ms as a 1-second TCP_KEEPINTVL.
  kvs_keepalive_vals vals{1, 30000, 1000};
  char out[12];
  kvs_u_long returned = 99;
  ASSERT_EQ(api.WSAIoctl(s, KVS_SIO_KEEPALIVE_VALS, &vals, sizeof vals, out, sizeof out, &returned, nullptr,
                         nullptr),
            0);
  // Setting the keepalive values also turns SO_KEEPALIVE on.
  EXPECT_EQ(get(KVS_SOL_SOCKET, KVS_SO_KEEPALIVE), 1);
  EXPECT_EQ(get(KVS_IPPROTO_TCP, KVS_TCP_KEEPIDLE), 30);
  EXPECT_EQ(get(KVS_IPPROTO_TCP, KVS_TCP_KEEPINTVL), 1);

  int dummy = 0;
  // An option name the library does not translate is refused with a fixed error code.
  EXPECT_EQ(api.setsockopt(s, KVS_SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&dummy), 4), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), 10042);
  api.closesocket(s);
}

// The reply hostent is built inside the caller's buffer, with its address list pointing into that
// same buffer.
TEST_F(SocketLibrary, AsyncLookupAnswersWithItsHandleAndRespectsTheBuffer) {
  Target t;
  // Aligned to 8 so the pointers stored inside the buffer are aligned.
  alignas(8) char buf[1025];
  kvs_handle_t h = api.WSAAsyncGetHostByName(&t.target, 0x402, "localhost", buf, sizeof buf);
  ASSERT_NE(h, 0u);
  auto p = t.Next(5000);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->msg, 0x402u);
  // The reply is matched to its request by wparam, which equals the returned handle.
  EXPECT_EQ(p->wparam, h);
  EXPECT_EQ(p->error, 0);
  auto* he = reinterpret_cast<kvs_hostent*>(buf);
  ASSERT_NE(he->h_addr_list[0], nullptr);
  uint32_t a;
  std::memcpy(&a, he->h_addr_list[0], 4);
  EXPECT_EQ(a, htonl(INADDR_LOOPBACK));

  // Too small: an error and not one byte past the buffer.
  alignas(8) char small[40 + 16];
  std::memset(small, 0x5A, sizeof small);
  h = api.WSAAsyncGetHostByName(&t.target, 0x402, "localhost", small, 40);
  p = t.Next(5000);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->error, KVS_WSAENOBUFS);
  // On WSAENOBUFS the low word carries the size the reply needed, which is more than the 40 given.
  EXPECT_GT(p->event, 40);  // the size it would have needed
  for (int i = 0; i < static_cast<int>(sizeof small); ++i) EXPECT_EQ(small[i], 0x5A) << i;
}

// Cancelling after the reply was posted fails with WSAEALREADY and leaves the reply in place.
TEST_F(SocketLibrary, ACancelInTimePostsNothingALateOneFailsAndTheReplyStands) {
  Target t;
  alignas(8) char buf[1025];
  // Late: the reply is there already.
  kvs_handle_t h = api.WSAAsyncGetHostByName(&t.target, 0x402, "localhost", buf, sizeof buf);
  auto p = t.Next(5000);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->wparam, h);
  EXPECT_EQ(api.WSACancelAsyncRequest(h), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEALREADY);

  // A cancel races the lookup; whichever wins, the other's outcome never
  // shows with it. The cancel wins nearly always, so it is seen to.
  bool cancelled = false;
  // Up to 200 tries; each try ends with the cancel winning or the reply arriving.
  for (int i = 0; i < 200 && !cancelled; ++i) {
    h = api.WSAAsyncGetHostByName(&t.target, 0x402, "localhost", buf, sizeof buf);
    ASSERT_NE(h, 0u);
    // When the cancel wins, nothing is posted within 300 ms and a second cancel fails.
    if (api.WSACancelAsyncRequest(h) == 0) {
      cancelled = true;
      EXPECT_FALSE(t.Next(300));
      EXPECT_EQ(api.WSACancelAsyncRequest(h), KVS_SOCKET_ERROR);
      EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEALREADY);
    } else {
      EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEALREADY);
      p = t.Next(5000);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->wparam, h);
    }
  }
  EXPECT_TRUE(cancelled);
  // Nothing is left in the queue from any try.
  EXPECT_FALSE(t.Next(0));

  // A handle that was never issued fails with WSAEINVAL.
  EXPECT_EQ(api.WSACancelAsyncRequest(12345678), KVS_SOCKET_ERROR);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAEINVAL);
  // Names that can never resolve are answered without the name service.
  EXPECT_EQ(api.gethostbyname("no-such-host.invalid"), nullptr);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAHOST_NOT_FOUND);
  // A dotted form whose first part exceeds 255 is rejected like an unresolvable name.
  EXPECT_EQ(api.gethostbyname("300.1.1.1"), nullptr);
  EXPECT_EQ(api.WSAGetLastError(), KVS_WSAHOST_NOT_FOUND);
}

}  // namespace
