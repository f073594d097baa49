#pragma once

#include <QString>

#include <stdexcept>

#include "platform/kvsock/kvsock.h"

// The socket library, loaded at its first use and unloaded with the last
// socket object. Its entries are reachable only from the component itself.

class ESocketException : public std::runtime_error {
 public:
  explicit ESocketException(const QString& Message);
  QString Message() const { return message_; }

 private:
  QString message_;
};

// These keep the library loaded while they run.
int GuardedGetSockOpt(kvs_socket_t s, int level, int optname, char* optval, int* optlen);
int GuardedWSAIoctl(kvs_socket_t s, kvs_u_long code, void* inbuf, kvs_u_long inlen, void* outbuf,
                    kvs_u_long outlen, kvs_u_long* bytes_returned, void* overlapped, void* completion);
QString GuardedInetNtoa(kvs_in_addr in);

// Loads (and starts) the library when needed; an empty name only loads.
void* LoadWinsockEntry(const QString& Name);
void* LoadWinsock2Entry(const QString& Name);
void UnloadWinsock();

QString WinsockErrorDesc(int Code);
QString WinsockErrorMsg(int Code);
QString SystemErrorMsg(int Code);

namespace kvx {
// The library files, by default beside the program. Refused (false) while
// the library is loaded.
bool SetSocketLibraryPaths(const QString& Main, const QString& Second);
QString SocketLibraryPath();
// Sockets alive, as the library's unload rule counts them.
int SocketObjectCount();
}  // namespace kvx
