#pragma once

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>

#include <string>

#include "transport/AsyncSocket.h"

// The socket component over the in-memory library (feed/kvsock_feed.cpp):
// the fuzzer pushes received chunks and posts the notifications the
// network would.
class FuzzSocketLibrary {
 public:
  static FuzzSocketLibrary& Get() {
    static FuzzSocketLibrary lib;
    return lib;
  }

  void Push(const std::string& chunk) { push_(chunk.data(), static_cast<int>(chunk.size())); }
  std::string Sent() {
    int n = 0;
    const char* p = sent_(&n);
    return std::string(p, static_cast<size_t>(n));
  }
  void Reset() { reset_(); }
  // The library emptied for the next input.
  static FuzzSocketLibrary& Fresh() {
    Get().Reset();
    return Get();
  }

  // Posts a notification and lets the socket handle it.
  static void Notify(TCustomAsyncSocket& s, int event, int error = 0) {
    s.PostSocketMessage(WM_SOCKET_SELECT, static_cast<uintptr_t>(s.HSocket()), KVS_MAKELPARAM(event, error));
    QCoreApplication::processEvents();
  }

 private:
  FuzzSocketLibrary() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
    kvx::SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_FEED), QStringLiteral(KVX_SOCKET_FEED));
    keeper_ = new TAsyncSocket;  // alive throughout: the library stays loaded
    LoadWinsockEntry(QString());
    void* h = dlopen(KVX_SOCKET_FEED, RTLD_NOW | RTLD_NOLOAD);
    push_ = reinterpret_cast<void (*)(const char*, int)>(dlsym(h, "kvs_feed_push"));
    sent_ = reinterpret_cast<const char* (*)(int*)>(dlsym(h, "kvs_feed_sent"));
    reset_ = reinterpret_cast<void (*)()>(dlsym(h, "kvs_feed_reset"));
  }

  QCoreApplication* app_ = nullptr;
  TAsyncSocket* keeper_ = nullptr;
  void (*push_)(const char*, int) = nullptr;
  const char* (*sent_)(int*) = nullptr;
  void (*reset_)() = nullptr;
};

// Loads the library before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSocketLibrary::Get();
  return 0;
}
