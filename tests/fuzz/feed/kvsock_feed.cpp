/*
 * Stands in for the socket library with one fake connection and no network. kvs_socket hands out
 * one fixed handle and refuses another until it is closed, and any call on a handle other than the
 * open one fails with not-a-socket. Bytes to receive come from the chunk queue that kvs_feed_push
 * fills, and recv and FIONREAD look only at the front chunk. Sent bytes pile up until
 * kvs_feed_reset. Connect always reports would-block, and every name lookup fails with an error
 * code set.
 */
#define KVSOCK_BUILDING
#include <arpa/inet.h>

#include <cstring>
#include <deque>
#include <string>

#include "platform/kvsock/kvsock.h"

// A socket library without a network, for the fuzzers: one connection whose
// received bytes are chunks the fuzzer pushes (one receive never crosses a
// chunk) and whose sent bytes are kept. Host names never resolve.
namespace {
// Per thread, like the error WSAGetLastError reports; only Fail, the lookups and
// kvs_WSASetLastError change it, so a success leaves the last failure's code in place.
thread_local int lastError = 0;
std::deque<std::string> chunks;
std::string sent;
bool open = false;
constexpr kvs_socket_t kHandle = 5;

int Fail(int code) {
  lastError = code;
  return KVS_SOCKET_ERROR;
}
// A handle counts only while the one socket is open, so after kvs_closesocket even the fixed
// handle is rejected.
bool Known(kvs_socket_t s) { return open && s == kHandle; }
}  // namespace

extern "C" {

KVS_API void kvs_feed_push(const char* data, int len) {
  // Empty or negative pushes are dropped, so every queued chunk has bytes and a recv with a
  // positive length never returns 0 while the queue is non-empty.
  if (len > 0) chunks.emplace_back(data, static_cast<size_t>(len));
}
KVS_API const char* kvs_feed_sent(int* len) {
  *len = static_cast<int>(sent.size());
  // The pointer stays valid only until the next send or reset.
  return sent.data();
}
// Leaves the open flag and the last error as they are, so a socket left open by an earlier input
// makes the next kvs_socket fail.
KVS_API void kvs_feed_reset(void) {
  chunks.clear();
  sent.clear();
}

KVS_API int kvs_WSAStartup(uint16_t, kvs_wsadata* data) {
  std::memset(data, 0, sizeof *data);
  return 0;
}
KVS_API int kvs_WSACleanup(void) { return 0; }
KVS_API void kvs_WSASetLastError(int error) { lastError = error; }
KVS_API int kvs_WSAGetLastError(void) { return lastError; }
KVS_API int kvs_WSACancelAsyncRequest(kvs_handle_t) { return 0; }
KVS_API int kvs_WSAAsyncSelect(kvs_socket_t s, kvs_target*, unsigned, long) {
  return Known(s) ? 0 : Fail(KVS_WSAENOTSOCK);
}

KVS_API kvs_hostent* kvs_gethostbyname(const char*) {
  lastError = KVS_WSAHOST_NOT_FOUND;
  return nullptr;
}
KVS_API kvs_servent* kvs_getservbyname(const char*, const char*) {
  lastError = KVS_WSANO_DATA;
  return nullptr;
}
KVS_API kvs_protoent* kvs_getprotobyname(const char*) {
  lastError = KVS_WSANO_DATA;
  return nullptr;
}

KVS_API kvs_socket_t kvs_socket(int, int, int) {
  // A second socket while one is open fails with EMFILE.
  if (open) return Fail(KVS_WSAEMFILE);
  open = true;
  return kHandle;
}
KVS_API int kvs_bind(kvs_socket_t s, const kvs_sockaddr*, int) {
  return Known(s) ? 0 : Fail(KVS_WSAENOTSOCK);
}
KVS_API int kvs_connect(kvs_socket_t s, const kvs_sockaddr*, int) {
  // A known socket never connects at once: like a non-blocking connect it answers would-block, and
  // completion comes only from a notification posted by the caller.
  return Fail(Known(s) ? KVS_WSAEWOULDBLOCK : KVS_WSAENOTSOCK);
}
KVS_API int kvs_shutdown(kvs_socket_t s, int) { return Known(s) ? 0 : Fail(KVS_WSAENOTSOCK); }
KVS_API int kvs_closesocket(kvs_socket_t s) {
  if (!Known(s)) return Fail(KVS_WSAENOTSOCK);
  open = false;
  return 0;
}
KVS_API int kvs_setsockopt(kvs_socket_t s, int, int, const char*, int) {
  return Known(s) ? 0 : Fail(KVS_WSAENOTSOCK);
}
KVS_API int kvs_getsockopt(kvs_socket_t s, int, int, char* optval, int* optlen) {
  if (!Known(s)) return Fail(KVS_WSAENOTSOCK);
  // Fills all optlen bytes with zeros, so every option reads as 0.
  std::memset(optval, 0, static_cast<size_t>(*optlen));
  return 0;
}
KVS_API int kvs_ioctlsocket(kvs_socket_t s, long cmd, kvs_u_long* argp) {
  if (!Known(s)) return Fail(KVS_WSAENOTSOCK);
  // Only FIONREAD is accepted, and it reports the front chunk's size, not the total queued.
  if (static_cast<kvs_u_long>(cmd) != KVS_FIONREAD) return Fail(KVS_WSAEINVAL);
  *argp = chunks.empty() ? 0 : static_cast<kvs_u_long>(chunks.front().size());
  return 0;
}

KVS_API int kvs_send(kvs_socket_t s, const char* buf, int len, int) {
  if (!Known(s)) return Fail(KVS_WSAENOTSOCK);
  sent.append(buf, static_cast<size_t>(len));
  return len;
}
KVS_API int kvs_recv(kvs_socket_t s, char* buf, int len, int) {
  if (!Known(s)) return Fail(KVS_WSAENOTSOCK);
  if (chunks.empty()) return Fail(KVS_WSAEWOULDBLOCK);
  std::string& front = chunks.front();
  // A negative length counts as 0; with 10 bytes in front and len 4, 4 are copied and the other 6
  // wait for the next recv.
  const size_t n = std::min(front.size(), static_cast<size_t>(len < 0 ? 0 : len));
  std::memcpy(buf, front.data(), n);
  front.erase(0, n);
  if (front.empty()) chunks.pop_front();
  return static_cast<int>(n);
}

KVS_API int kvs_getsockname(kvs_socket_t s, kvs_sockaddr* name, int* namelen) {
  if (!Known(s)) return Fail(KVS_WSAENOTSOCK);
  // Both the own and the peer address read back as all zeros.
  std::memset(name, 0, static_cast<size_t>(*namelen));
  return 0;
}
KVS_API int kvs_getpeername(kvs_socket_t s, kvs_sockaddr* name, int* namelen) {
  return kvs_getsockname(s, name, namelen);
}

KVS_API kvs_u_long kvs_inet_addr(const char* cp) { return inet_addr(cp); }
KVS_API kvs_u_short kvs_htons(kvs_u_short v) { return htons(v); }
KVS_API kvs_u_short kvs_ntohs(kvs_u_short v) { return ntohs(v); }
}
