// Loading, starting and unloading the socket library at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

bool InProcess(const char* path) {
  void* h = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

QString ConnectError(TAsyncSocket& s, int port) {
  s.SetPort(QString::number(port));
  s.SetAddr(QStringLiteral("127.0.0.1"));
  try {
    s.Connect();
  } catch (const ESocketException& e) {
    return e.Message();
  }
  return QString();
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltSocketLibrary(); }
  void TearDown() override {
    UnloadWinsock();
    UseBuiltSocketLibrary();
  }
};

TEST_F(Binding, LibraryLoadsOnFirstUseAndLeavesWithTheLastSocket) {
  ASSERT_FALSE(InProcess(KVX_SOCKET_LIB));
  LocalPeer peer;
  auto a = std::make_unique<TAsyncSocket>();
  auto b = std::make_unique<TAsyncSocket>();
  EXPECT_FALSE(InProcess(KVX_SOCKET_LIB));  // creating a socket touches nothing
  a->SetKeepAliveOnOff(wsKeepAliveOnCustom);
  EXPECT_EQ(ConnectError(*a, peer.Port()), QString());
  EXPECT_TRUE(InProcess(KVX_SOCKET_LIB));
  EXPECT_TRUE(InProcess(KVX_SOCKET_LIB2));
  EXPECT_FALSE(kvx::SetSocketLibraryPaths(QStringLiteral("/x"), QStringLiteral("/y")));  // not while loaded
  a.reset();
  EXPECT_TRUE(InProcess(KVX_SOCKET_LIB));  // b is still alive
  b.reset();
  EXPECT_FALSE(InProcess(KVX_SOCKET_LIB));
  EXPECT_FALSE(InProcess(KVX_SOCKET_LIB2));

  // And again: loaded and started anew.
  EventLog log;
  TAsyncSocket c;
  log.Attach(c);
  LocalPeer peer2;
  EXPECT_EQ(ConnectError(c, peer2.Port()), QString());
  ASSERT_TRUE(peer2.Accept());
  EXPECT_TRUE(PumpUntil([&] { return log.Has("SessionConnected"); }));
  EXPECT_EQ(c.State(), wsConnected);
}

TEST_F(Binding, MissingLibraryFileIsReportedOnFirstUse) {
  ASSERT_TRUE(kvx::SetSocketLibraryPaths(QStringLiteral("/nonexistent/folder/libkvsock.so"),
                                         QStringLiteral(KVX_SOCKET_LIB2)));
  TAsyncSocket s;
  const QString text = QStringLiteral("Unable to load libkvsock.so - No such file or directory (#2)");
  EXPECT_EQ(ConnectError(s, 1), text);
  EXPECT_EQ(s.State(), wsClosed);
  EXPECT_EQ(ConnectError(s, 1), text);  // tried again, not remembered
}

TEST_F(Binding, MissingSecondLibraryIsReportedWhenItsEntryIsNeeded) {
  ASSERT_TRUE(kvx::SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_LIB),
                                         QStringLiteral("/nonexistent/folder/libkvsock2.so")));
  LocalPeer peer;
  TAsyncSocket s;
  s.SetKeepAliveOnOff(wsKeepAliveOnCustom);
  EXPECT_EQ(ConnectError(s, peer.Port()),
            QStringLiteral("Unable to load libkvsock2.so - No such file or directory (#2)"));
  s.Close();
  EXPECT_EQ(s.State(), wsClosed);
}

// The stub library counts its open handles and can fail the option read.
struct Stub {
  Stub() : handle(dlopen(KVX_SOCKET_STUB, RTLD_LAZY | RTLD_NOLOAD)) {}
  ~Stub() {
    if (handle) dlclose(handle);
  }
  int OpenHandles() { return reinterpret_cast<int (*)()>(dlsym(handle, "kvs_stub_open_handles"))(); }
  void FailGetSockOpt(int fail) {
    reinterpret_cast<void (*)(int)>(dlsym(handle, "kvs_stub_fail_getsockopt"))(fail);
  }
  void* handle;
};

TEST_F(Binding, MissingEntryIsReportedOnThatEntrysUse) {
  ASSERT_TRUE(kvx::SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_STUB), QStringLiteral(KVX_SOCKET_LIB2)));
  {
    TAsyncSocket s;
    const QString text = QStringLiteral(
        "Procedure setsockopt not found in libkvsock_stub.so - Function not implemented (#38)");
    EXPECT_EQ(ConnectError(s, 1), text);
    EXPECT_TRUE(InProcess(KVX_SOCKET_STUB));  // loaded and started; only the entry is missing
    EXPECT_EQ(s.State(), wsOpened);
    s.Abort();  // no shutdown entry either: close without it
    EXPECT_EQ(s.State(), wsClosed);
    EXPECT_EQ(ConnectError(s, 1), text);  // resolved on each use until it is there
    s.Abort();
    EXPECT_EQ(Stub().OpenHandles(), 0);
  }
  EXPECT_FALSE(InProcess(KVX_SOCKET_STUB));
}

TEST_F(Binding, FailureBeforeTheSocketLeavesClosedDoesNotLeakTheHandle) {
  ASSERT_TRUE(kvx::SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_STUB), QStringLiteral(KVX_SOCKET_LIB2)));
  TAsyncSocket s;
  LoadWinsockEntry(QString());
  Stub stub;
  ASSERT_NE(stub.handle, nullptr);
  stub.FailGetSockOpt(1);
  EXPECT_EQ(ConnectError(s, 1), QStringLiteral("Invalid argument (#10022 in getsockopt(SO_SNDBUF))"));
  EXPECT_EQ(s.State(), wsClosed);
  EXPECT_EQ(s.HSocket(), KVS_INVALID_SOCKET);
  EXPECT_EQ(stub.OpenHandles(), 0);
  EXPECT_EQ(ConnectError(s, 1), QStringLiteral("Invalid argument (#10022 in getsockopt(SO_SNDBUF))"));
  EXPECT_EQ(stub.OpenHandles(), 0);
  stub.FailGetSockOpt(0);
}

TEST_F(Binding, FailedStartUpUnloadsSoACorrectedVersionCanStart) {
  TAsyncSocket s;
  s.SetReqVerLow(0);  // major version 0: refused by the library
  try {
    LoadWinsockEntry(QString());
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(
        e.Message(),
        QStringLiteral(
            "Winsock startup error libkvsock.so - WinSock DLL cannot support this application (#10092)"));
  }
  EXPECT_FALSE(InProcess(KVX_SOCKET_LIB));
  s.SetReqVerLow(1);  // possible again: nothing is loaded
  EXPECT_EQ(s.ReqVerLow(), 1);
  LocalPeer peer;
  EXPECT_EQ(ConnectError(s, peer.Port()), QString());
  EXPECT_TRUE(InProcess(KVX_SOCKET_LIB));
}

TEST_F(Binding, VersionCannotChangeOnceLoaded) {
  TAsyncSocket s;
  s.SetReqVerHigh(2);
  EXPECT_EQ(s.ReqVerHigh(), 2);
  s.SetReqVerHigh(1);
  LoadWinsockEntry(QString());
  s.SetReqVerHigh(1);  // the same value: nothing
  try {
    s.SetReqVerHigh(2);
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_TRUE(
        e.Message().endsWith(QStringLiteral(" in SetReqVerHigh: WinSock version can't be changed now)")))
        << e.what();
  }
  EXPECT_EQ(s.ReqVerHigh(), 1);
  try {
    s.SetReqVerLow(2);
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_TRUE(
        e.Message().endsWith(QStringLiteral(" in SetReqVerLow: WinSock version can't be changed now)")));
  }
  EXPECT_EQ(s.ReqVerLow(), 1);
}

}  // namespace
