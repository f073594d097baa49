#define KVSOCK_BUILDING
#include "kvsock.h"

#include <cstring>

// The second library: only the extended control call, built on the options
// of the first.
extern "C" int kvs_WSAIoctl(kvs_socket_t s, kvs_u_long code, void* inbuf, kvs_u_long inlen, void* outbuf,
                            kvs_u_long outlen, kvs_u_long* bytes_returned, void* overlapped,
                            void* completion) {
  (void)outbuf;
  (void)outlen;
  if (overlapped || completion) {
    kvs_WSASetLastError(KVS_WSAEOPNOTSUPP);
    return KVS_SOCKET_ERROR;
  }
  if (bytes_returned) *bytes_returned = 0;
  switch (code) {
    case KVS_SIO_KEEPALIVE_VALS: {
      if (!inbuf || inlen < sizeof(kvs_keepalive_vals)) {
        kvs_WSASetLastError(KVS_WSAEFAULT);
        return KVS_SOCKET_ERROR;
      }
      kvs_keepalive_vals v;
      std::memcpy(&v, inbuf, sizeof v);
      int on = v.onoff ? 1 : 0;
      if (kvs_setsockopt(s, KVS_SOL_SOCKET, KVS_SO_KEEPALIVE, reinterpret_cast<const char*>(&on), 4) != 0)
        return KVS_SOCKET_ERROR;
      if (!on) return 0;
      // Whole seconds, at least one: the finest the system keeps.
      int idle = static_cast<int>(v.keepalivetime / 1000);
      int intvl = static_cast<int>(v.keepaliveinterval / 1000);
      if (idle < 1) idle = 1;
      if (intvl < 1) intvl = 1;
      if (kvs_setsockopt(s, KVS_IPPROTO_TCP, KVS_TCP_KEEPIDLE, reinterpret_cast<const char*>(&idle), 4) !=
              0 ||
          kvs_setsockopt(s, KVS_IPPROTO_TCP, KVS_TCP_KEEPINTVL, reinterpret_cast<const char*>(&intvl), 4) !=
              0)
        return KVS_SOCKET_ERROR;
      return 0;
    }
    case KVS_SIO_RCVALL:
      // No such switch on this system; the caller's error path runs.
    default:
      // Checks start-up and the handle first, like every other call.
      kvs_u_long dummy = 0;
      if (kvs_ioctlsocket(s, KVS_FIONREAD, &dummy) != 0) return KVS_SOCKET_ERROR;
      kvs_WSASetLastError(KVS_WSAEOPNOTSUPP);
      return KVS_SOCKET_ERROR;
  }
}
