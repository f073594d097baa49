#ifndef KVSOCK_H
#define KVSOCK_H

/*
 * kvsock: a small socket library with the calling conventions of the
 * Windows socket library, for code that expects them: handles that are never
 * reused, a last error per thread, error codes 10000 + the BSD number,
 * one-shot readiness notifications posted to a message target, and
 * asynchronous host lookups.
 *
 * Two shared libraries: libkvsock.so holds everything but kvs_WSAIoctl,
 * which lives in libkvsock2.so. Callers load them at run time.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KVSOCK_BUILDING)
#define KVS_API __attribute__((visibility("default")))
#else
#define KVS_API
#endif

typedef intptr_t kvs_socket_t;
typedef uint32_t kvs_u_long;
typedef uint16_t kvs_u_short;
typedef uintptr_t kvs_handle_t; /* asynchronous lookup handle, 0 = none */

#define KVS_INVALID_SOCKET ((kvs_socket_t)-1)
#define KVS_SOCKET_ERROR (-1)

/* The message target ("window") that notifications are posted to. The
 * library calls post() from its own threads; post() must be thread-safe,
 * must not block and must not call back into the library. */
typedef struct kvs_target kvs_target;
struct kvs_target {
  void (*post)(kvs_target* self, unsigned msg, uintptr_t wparam, intptr_t lparam);
  void* context;
};

/* lparam of a select notification: low word event, high word error. */
#define KVS_MAKELPARAM(lo, hi) ((intptr_t)(uint32_t)(((uint32_t)(hi) << 16) | ((uint32_t)(lo)&0xFFFFu)))
#define KVS_LOWORD(l) ((unsigned)((uint32_t)(l)&0xFFFFu))
#define KVS_HIWORD(l) ((unsigned)(((uint32_t)(l) >> 16) & 0xFFFFu))

/* Notification events */
#define KVS_FD_READ 0x01
#define KVS_FD_WRITE 0x02
#define KVS_FD_OOB 0x04
#define KVS_FD_ACCEPT 0x08
#define KVS_FD_CONNECT 0x10
#define KVS_FD_CLOSE 0x20

/* Families, types, protocols */
#define KVS_AF_INET 2
#define KVS_SOCK_STREAM 1
#define KVS_SOCK_DGRAM 2
#define KVS_SOCK_RAW 3
#define KVS_IPPROTO_IP 0
#define KVS_IPPROTO_ICMP 1
#define KVS_IPPROTO_TCP 6
#define KVS_IPPROTO_UDP 17
#define KVS_IPPROTO_RAW 255
#define KVS_INADDR_ANY 0x00000000u
#define KVS_INADDR_NONE 0xFFFFFFFFu

/* Option levels and names */
#define KVS_SOL_SOCKET 0xFFFF
#define KVS_SO_DEBUG 0x0001
#define KVS_SO_ACCEPTCONN 0x0002
#define KVS_SO_REUSEADDR 0x0004
#define KVS_SO_KEEPALIVE 0x0008
#define KVS_SO_DONTROUTE 0x0010
#define KVS_SO_BROADCAST 0x0020
#define KVS_SO_LINGER 0x0080
#define KVS_SO_OOBINLINE 0x0100
#define KVS_SO_SNDBUF 0x1001
#define KVS_SO_RCVBUF 0x1002
#define KVS_SO_SNDTIMEO 0x1005
#define KVS_SO_RCVTIMEO 0x1006
#define KVS_SO_ERROR 0x1007
#define KVS_SO_TYPE 0x1008
#define KVS_TCP_NODELAY 0x0001
#define KVS_TCP_KEEPIDLE 3 /* seconds */
#define KVS_TCP_KEEPCNT 16
#define KVS_TCP_KEEPINTVL 17 /* seconds */
#define KVS_IP_MULTICAST_IF 2
#define KVS_IP_MULTICAST_TTL 3
#define KVS_IP_MULTICAST_LOOP 4
#define KVS_IP_ADD_MEMBERSHIP 5
#define KVS_IP_DROP_MEMBERSHIP 6
#define KVS_IP_TTL 7

/* shutdown() */
#define KVS_SD_RECEIVE 0
#define KVS_SD_SEND 1
#define KVS_SD_BOTH 2

/* send()/recv() flags */
#define KVS_MSG_OOB 0x1
#define KVS_MSG_PEEK 0x2

/* ioctlsocket() commands */
#define KVS_FIONREAD 0x4004667Fu
#define KVS_FIONBIO 0x8004667Eu
#define KVS_SIOCATMARK 0x40047307u

/* kvs_WSAIoctl() control codes */
#define KVS_SIO_RCVALL 0x98000001u
#define KVS_SIO_KEEPALIVE_VALS 0x98000004u

/* Error codes */
#define KVS_WSAEINTR 10004
#define KVS_WSAEBADF 10009
#define KVS_WSAEACCES 10013
#define KVS_WSAEFAULT 10014
#define KVS_WSAEINVAL 10022
#define KVS_WSAEMFILE 10024
#define KVS_WSAEWOULDBLOCK 10035
#define KVS_WSAEINPROGRESS 10036
#define KVS_WSAEALREADY 10037
#define KVS_WSAENOTSOCK 10038
#define KVS_WSAEMSGSIZE 10040
#define KVS_WSAENOPROTOOPT 10042
#define KVS_WSAEOPNOTSUPP 10045
#define KVS_WSAEAFNOSUPPORT 10047
#define KVS_WSAECONNABORTED 10053
#define KVS_WSAECONNRESET 10054
#define KVS_WSAENOBUFS 10055
#define KVS_WSAENOTCONN 10057
#define KVS_WSAECONNREFUSED 10061
#define KVS_WSAVERNOTSUPPORTED 10092
#define KVS_WSANOTINITIALISED 10093
#define KVS_WSAHOST_NOT_FOUND 11001
#define KVS_WSATRY_AGAIN 11002
#define KVS_WSANO_RECOVERY 11003
#define KVS_WSANO_DATA 11004

/* Records. The address records have the BSD layout: 16 bytes, family,
 * port and address in network byte order. */
typedef struct kvs_in_addr {
  uint32_t s_addr;
} kvs_in_addr;

typedef struct kvs_sockaddr {
  kvs_u_short sa_family;
  char sa_data[14];
} kvs_sockaddr;

typedef struct kvs_sockaddr_in {
  int16_t sin_family;
  kvs_u_short sin_port;
  kvs_in_addr sin_addr;
  char sin_zero[8];
} kvs_sockaddr_in;

/* Seconds and microseconds. */
typedef struct kvs_timeval {
  int32_t tv_sec;
  int32_t tv_usec;
} kvs_timeval;

typedef struct kvs_linger {
  kvs_u_short l_onoff;
  kvs_u_short l_linger; /* seconds */
} kvs_linger;

typedef struct kvs_keepalive_vals {
  kvs_u_long onoff;
  kvs_u_long keepalivetime;     /* milliseconds */
  kvs_u_long keepaliveinterval; /* milliseconds */
} kvs_keepalive_vals;

typedef struct kvs_hostent {
  char* h_name;
  char** h_aliases;
  int16_t h_addrtype;
  int16_t h_length;
  char** h_addr_list;
} kvs_hostent;

typedef struct kvs_servent {
  char* s_name;
  char** s_aliases;
  int16_t s_port; /* network byte order */
  char* s_proto;
} kvs_servent;

typedef struct kvs_protoent {
  char* p_name;
  char** p_aliases;
  int16_t p_proto;
} kvs_protoent;

#define KVS_WSADESCRIPTION_LEN 256
#define KVS_WSASYS_STATUS_LEN 128

typedef struct kvs_wsadata {
  uint16_t wVersion;
  uint16_t wHighVersion;
  char szDescription[KVS_WSADESCRIPTION_LEN + 1];
  char szSystemStatus[KVS_WSASYS_STATUS_LEN + 1];
  uint16_t iMaxSockets;
  uint16_t iMaxUdpDg;
  char* lpVendorInfo;
} kvs_wsadata;

/* Library. A version word: low byte major, high byte minor; 1.1 to 2.2
 * are served. Start-ups are counted; the last cleanup stops the I/O
 * thread and closes the sockets left open; lookups still running end by
 * themselves (no reply), the library staying loaded until they have. */
KVS_API int kvs_WSAStartup(uint16_t version, kvs_wsadata* data);
KVS_API int kvs_WSACleanup(void);
KVS_API void kvs_WSASetLastError(int error);
KVS_API int kvs_WSAGetLastError(void);

/* Asynchronous. After kvs_WSAAsyncSelect with mask 0 or kvs_closesocket
 * has returned, nothing more is posted for that socket; after a
 * successful kvs_WSACancelAsyncRequest nothing more is posted for that
 * lookup. A cancel of a lookup that has posted its reply fails with
 * KVS_WSAEALREADY, and that reply stands. A lookup reply has
 * wparam = handle, lparam = KVS_MAKELPARAM(bytes needed, error), and never
 * writes past buflen (error KVS_WSAENOBUFS instead). */
KVS_API int kvs_WSACancelAsyncRequest(kvs_handle_t handle);
KVS_API kvs_handle_t kvs_WSAAsyncGetHostByName(kvs_target* target, unsigned msg, const char* name, char* buf,
                                               int buflen);
KVS_API kvs_handle_t kvs_WSAAsyncGetHostByAddr(kvs_target* target, unsigned msg, const char* addr, int len,
                                               int type, char* buf, int buflen);
KVS_API int kvs_WSAAsyncSelect(kvs_socket_t s, kvs_target* target, unsigned msg, long events);

/* Watching on the caller's thread, for a thread that waits for one socket
 * and would otherwise wait for the I/O thread too. While s is held
 * (kvs_WSAHoldSelect with hold 1) the I/O thread leaves it alone: its
 * notifications are made only by kvs_WSAWaitSelect, on the thread that
 * calls it, and posted from there to the same target, as the I/O thread
 * would. Hold 0 hands s back to the I/O thread, which posts at once what
 * became due meanwhile; so does closing s. kvs_WSAWaitSelect waits until a
 * notification of s is due, wake_fd (unless -1: an eventfd or the read end
 * of a non-blocking pipe) is readable, or timeout_ms (-1: none) has
 * passed; it posts what is due, reads wake_fd empty when it was readable,
 * and returns how many notifications it posted (0: woken or timed out). A
 * notification already posted and not yet answered (a read notification
 * whose data no receive has taken) is not due again. */
KVS_API int kvs_WSAHoldSelect(kvs_socket_t s, int hold);
KVS_API int kvs_WSAWaitSelect(kvs_socket_t s, int wake_fd, int timeout_ms);

/* Data bases. Results live in storage of the calling thread until its
 * next call of the same routine. */
KVS_API kvs_servent* kvs_getservbyname(const char* name, const char* proto);
KVS_API kvs_protoent* kvs_getprotobyname(const char* name);
KVS_API kvs_hostent* kvs_gethostbyname(const char* name);
KVS_API kvs_hostent* kvs_gethostbyaddr(const char* addr, int len, int type);

/* Socket life */
KVS_API kvs_socket_t kvs_socket(int af, int type, int protocol);
KVS_API int kvs_bind(kvs_socket_t s, const kvs_sockaddr* name, int namelen);
KVS_API int kvs_connect(kvs_socket_t s, const kvs_sockaddr* name, int namelen);
KVS_API int kvs_listen(kvs_socket_t s, int backlog);
/* The accepted socket is non-blocking and closed on exec; every call
 * re-arms the accept notification of the listening socket. */
KVS_API kvs_socket_t kvs_accept(kvs_socket_t s, kvs_sockaddr* addr, int* addrlen);
KVS_API int kvs_shutdown(kvs_socket_t s, int how);
KVS_API int kvs_closesocket(kvs_socket_t s);

/* Options and control */
KVS_API int kvs_setsockopt(kvs_socket_t s, int level, int optname, const char* optval, int optlen);
KVS_API int kvs_getsockopt(kvs_socket_t s, int level, int optname, char* optval, int* optlen);
KVS_API int kvs_ioctlsocket(kvs_socket_t s, long cmd, kvs_u_long* argp);
/* In libkvsock2.so. Overlapped operation is not supported, nor is
 * KVS_SIO_RCVALL (KVS_WSAEOPNOTSUPP). */
KVS_API int kvs_WSAIoctl(kvs_socket_t s, kvs_u_long code, void* inbuf, kvs_u_long inlen, void* outbuf,
                         kvs_u_long outlen, kvs_u_long* bytes_returned, void* overlapped, void* completion);

/* Data */
KVS_API int kvs_send(kvs_socket_t s, const char* buf, int len, int flags);
KVS_API int kvs_sendto(kvs_socket_t s, const char* buf, int len, int flags, const kvs_sockaddr* to,
                       int tolen);
KVS_API int kvs_recv(kvs_socket_t s, char* buf, int len, int flags);
KVS_API int kvs_recvfrom(kvs_socket_t s, char* buf, int len, int flags, kvs_sockaddr* from, int* fromlen);

/* Names */
KVS_API int kvs_getsockname(kvs_socket_t s, kvs_sockaddr* name, int* namelen);
KVS_API int kvs_getpeername(kvs_socket_t s, kvs_sockaddr* name, int* namelen);

/* Conversions */
KVS_API kvs_u_long kvs_inet_addr(const char* cp);
KVS_API char* kvs_inet_ntoa(kvs_in_addr in);
KVS_API kvs_u_short kvs_htons(kvs_u_short v);
KVS_API kvs_u_short kvs_ntohs(kvs_u_short v);

#ifdef __cplusplus
}
#endif

#endif
