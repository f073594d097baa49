#define KVSOCK_BUILDING
#include "platform/kvsock/kvsock.h"

// A library that starts and stops, opens handles that count themselves, can
// be told to fail the option read, and has no other entry.
extern "C" {
static thread_local int lastError = 0;
static int openHandles = 0;
static int failGetSockOpt = 0;

int kvs_WSAStartup(uint16_t, kvs_wsadata*) { return 0; }
int kvs_WSACleanup(void) { return 0; }
void kvs_WSASetLastError(int error) { lastError = error; }
int kvs_WSAGetLastError(void) { return lastError; }
kvs_socket_t kvs_socket(int, int, int) {
  ++openHandles;
  return 7;
}
int kvs_closesocket(kvs_socket_t) {
  --openHandles;
  return 0;
}
int kvs_getsockopt(kvs_socket_t, int, int, char* optval, int* optlen) {
  if (failGetSockOpt) {
    lastError = KVS_WSAEINVAL;
    return KVS_SOCKET_ERROR;
  }
  for (int i = 0; i < *optlen; ++i) optval[i] = 0;
  return 0;
}

int kvs_stub_open_handles(void) { return openHandles; }
void kvs_stub_fail_getsockopt(int fail) { failGetSockOpt = fail; }
}
