#define KVSOCK_BUILDING
#include "platform/kvsock/kvsock.h"

// Starts and stops, and has no other entry.
extern "C" {
static thread_local int lastError = 0;
int kvs_WSAStartup(uint16_t, kvs_wsadata*) { return 0; }
int kvs_WSACleanup(void) { return 0; }
void kvs_WSASetLastError(int error) { lastError = error; }
int kvs_WSAGetLastError(void) { return lastError; }
}
