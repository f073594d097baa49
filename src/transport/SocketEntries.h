#pragma once

// The socket library's entries and the binding's shared state: for the
// component's own files only.
#ifndef KVX_SOCKET_COMPONENT
#error "the socket library's entries are private to the socket component"
#endif

#include <QtGlobal>

#include <mutex>

#include "platform/kvsock/kvsock.h"

// Every library entry the component calls, resolved on its first use.
decltype(kvs_WSAStartup) Sock_WSAStartup;
decltype(kvs_WSACleanup) Sock_WSACleanup;
decltype(kvs_WSASetLastError) Sock_WSASetLastError;
decltype(kvs_WSAGetLastError) Sock_WSAGetLastError;
decltype(kvs_WSACancelAsyncRequest) Sock_WSACancelAsyncRequest;
decltype(kvs_WSAAsyncGetHostByName) Sock_WSAAsyncGetHostByName;
decltype(kvs_WSAAsyncGetHostByAddr) Sock_WSAAsyncGetHostByAddr;
decltype(kvs_WSAAsyncSelect) Sock_WSAAsyncSelect;
decltype(kvs_WSAHoldSelect) Sock_WSAHoldSelect;
decltype(kvs_WSAWaitSelect) Sock_WSAWaitSelect;
decltype(kvs_getservbyname) Sock_getservbyname;
decltype(kvs_getprotobyname) Sock_getprotobyname;
decltype(kvs_gethostbyname) Sock_gethostbyname;
decltype(kvs_gethostbyaddr) Sock_gethostbyaddr;
decltype(kvs_socket) Sock_socket;
decltype(kvs_bind) Sock_bind;
decltype(kvs_connect) Sock_connect;
decltype(kvs_listen) Sock_listen;
decltype(kvs_accept) Sock_accept;
decltype(kvs_shutdown) Sock_shutdown;
decltype(kvs_closesocket) Sock_closesocket;
decltype(kvs_setsockopt) Sock_setsockopt;
decltype(kvs_getsockopt) Sock_getsockopt;
decltype(kvs_ioctlsocket) Sock_ioctlsocket;
decltype(kvs_WSAIoctl) Sock_WSAIoctl;
decltype(kvs_send) Sock_send;
decltype(kvs_sendto) Sock_sendto;
decltype(kvs_recv) Sock_recv;
decltype(kvs_recvfrom) Sock_recvfrom;
decltype(kvs_getsockname) Sock_getsockname;
decltype(kvs_getpeername) Sock_getpeername;
decltype(kvs_inet_addr) Sock_inet_addr;
decltype(kvs_inet_ntoa) Sock_inet_ntoa;
decltype(kvs_htons) Sock_htons;
decltype(kvs_ntohs) Sock_ntohs;

namespace kvx::sock {
// One lock for the send queues of all socket objects.
std::recursive_mutex& SendQueueLock();
// A socket object is born and dies; the last one unloads the library.
void AddSocketObject();
void RemoveSocketObject();
quint8 RequestedVersion(bool High);
// False once the library is loaded: the version is asked for at start-up.
bool SetRequestedVersion(bool High, quint8 Value);
}  // namespace kvx::sock
