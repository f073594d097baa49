// Listening, accepting, Dup, datagrams and raw sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

class ListenTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltSocketLibrary(); }

  // A listener on 127.0.0.1 at a port the system picks.
  std::unique_ptr<TAsyncSocket> Listener(const QString& proto) {
    auto s = std::make_unique<TAsyncSocket>();
    log.Attach(*s, false);
    s->OnSessionAvailable = [this](QObject*, quint16 e) { log.Add("SessionAvailable", e); };
    s->SetProto(proto);
    s->SetPort(QStringLiteral("0"));
    s->SetAddr(QStringLiteral("127.0.0.1"));
    return s;
  }

  static QString RaisedBy(const std::function<void()>& f) {
    try {
      f();
    } catch (const ESocketException& e) {
      return e.Message();
    }
    return QString();
  }

  EventLog log;
};

TEST_F(ListenTest, TcpListenerAcceptsAndDupExchangesData) {
  auto listener = Listener(QStringLiteral("tcp"));
  TAsyncSocket server;
  listener->OnSessionAvailable = [&](QObject*, quint16 e) {
    log.Add("SessionAvailable", e);
    kvs_socket_t h = listener->Accept();
    EXPECT_EQ(h, listener->AcceptedSocket());
    server.Dup(h);
  };
  listener->Listen();
  EXPECT_EQ(listener->State(), wsListening);
  EXPECT_EQ(listener->SelectedEvents(), 40);
  std::vector<Event> want = {Ev("ChangeState", wsBound), Ev("ChangeState", wsListening)};
  EXPECT_EQ(log.Events(), want);
  QString port = listener->GetBoundPort();
  ASSERT_NE(port, QStringLiteral("0"));

  TAsyncSocket client;
  std::string atClient, atServer;
  client.OnDataAvailable = [&](QObject*, quint16) { atClient += client.ReceiveStr().toStdString(); };
  server.OnDataAvailable = [&](QObject*, quint16) { atServer += server.ReceiveStr().toStdString(); };
  client.SetPort(port);
  client.SetAddr(QStringLiteral("127.0.0.1"));
  client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return client.State() == wsConnected && server.State() == wsConnected; }));
  EXPECT_EQ(log.Count("SessionAvailable"), 1);
  EXPECT_EQ(server.PeerAddr(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(server.PeerPort(), client.GetBoundPort());
  client.SendStr(QByteArray("ping"));
  ASSERT_TRUE(PumpUntil([&] { return atServer == "ping"; }));
  server.SendStr(QByteArray("pong"));
  ASSERT_TRUE(PumpUntil([&] { return atClient == "pong"; }));
  EXPECT_EQ(listener->State(), wsListening);
}

TEST_F(ListenTest, EveryPendingConnectionIsOffered) {
  auto listener = Listener(QStringLiteral("tcp"));
  std::vector<kvs_socket_t> accepted;
  listener->OnSessionAvailable = [&](QObject*, quint16) { accepted.push_back(listener->Accept()); };
  listener->Listen();
  int port = listener->GetBoundPort().toInt();
  std::vector<int> clients;
  for (int i = 0; i < 3; ++i) {
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    clients.push_back(c);
  }
  ASSERT_TRUE(PumpUntil([&] { return accepted.size() == 3; }));
  PumpFor(30);
  EXPECT_EQ(accepted.size(), 3u);
  for (kvs_socket_t h : accepted) {
    EXPECT_NE(h, KVS_INVALID_SOCKET);
    // Accepted sockets never block.
    char b;
    EXPECT_EQ(KVS_ENTRY(recv)(h, &b, 1, 0), KVS_SOCKET_ERROR);
    EXPECT_EQ(KVS_ENTRY(WSAGetLastError)(), KVS_WSAEWOULDBLOCK);
    KVS_ENTRY(closesocket)(h);
  }
  for (int c : clients) ::close(c);
}

TEST_F(ListenTest, AcceptNeedsAListeningSocket) {
  TAsyncSocket s;
  EXPECT_EQ(RaisedBy([&] { s.Accept(); }),
            QStringLiteral("Invalid argument (#10022 in not a listening socket)"));
  int errors = 0;
  s.OnError = [&](QObject*) { ++errors; };
  EXPECT_EQ(s.Accept(), KVS_INVALID_SOCKET);
  EXPECT_EQ(s.LastError(), KVS_WSAEINVAL);
  EXPECT_EQ(errors, 1);
}

TEST_F(ListenTest, SecondListenIsRefusedAndTheFirstKeepsWorking) {
  auto listener = Listener(QStringLiteral("tcp"));
  listener->Listen();
  kvs_socket_t first = listener->HSocket();
  EXPECT_EQ(RaisedBy([&] { listener->Listen(); }), QStringLiteral("Listen: socket already in use"));
  EXPECT_EQ(listener->HSocket(), first);
  EXPECT_EQ(listener->State(), wsListening);
  TAsyncSocket client;
  client.SetPort(listener->GetBoundPort());
  client.SetAddr(QStringLiteral("127.0.0.1"));
  client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionAvailable"); }));
  listener->Close();
  EXPECT_EQ(listener->HSocket(), KVS_INVALID_SOCKET);
}

TEST_F(ListenTest, FailedBindLeavesNoSocketBehind) {
  LocalPeer taken;  // holds a port
  auto listener = Listener(QStringLiteral("tcp"));
  listener->SetPort(taken.PortText());
  EXPECT_EQ(RaisedBy([&] { listener->Listen(); }), QStringLiteral("Address already in use (#10048 in Bind)"));
  EXPECT_EQ(listener->HSocket(), KVS_INVALID_SOCKET);
  EXPECT_EQ(listener->State(), wsClosed);
  listener->SetPort(QStringLiteral("0"));
  listener->Listen();
  EXPECT_EQ(listener->State(), wsListening);
}

TEST_F(ListenTest, UnassignedSettingsAreReported) {
  struct Row {
    const char* port;
    const char* addr;
    const char* proto;
    const char* text;
  } rows[] = {
      {"", "127.0.0.1", "tcp", "Invalid argument (#10022 in listen: port not assigned)"},
      {"0", "127.0.0.1", "", "Invalid argument (#10022 in listen: protocol not assigned)"},
      {"0", "", "tcp", "Invalid argument (#10022 in listen: address not assigned)"},
      {"0", "127.0.0.1", "nosuchproto", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.proto);
    TAsyncSocket s;
    s.SetPort(QString::fromLatin1(r.port));
    s.SetAddr(QString::fromLatin1(r.addr));
    s.SetProto(QString::fromLatin1(r.proto));
    QString text = RaisedBy([&] { s.Listen(); });
    if (r.text)
      EXPECT_EQ(text, QString::fromLatin1(r.text));
    else
      EXPECT_TRUE(text.startsWith(QStringLiteral("Listen: Winsock Resolve Proto"))) << text.toStdString();
    EXPECT_EQ(s.State(), wsClosed);
    EXPECT_EQ(s.HSocket(), KVS_INVALID_SOCKET);
  }
}

// A POSIX datagram socket on 127.0.0.1.
struct UdpPeer {
  UdpPeer() { fd = BindLoopback(SOCK_DGRAM, port); }
  ~UdpPeer() { ::close(fd); }
  void SendTo(int toPort, const std::string& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(toPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  std::string Receive(int ms = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return {};
    char buf[2048];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  int fd;
  int port;
};

TEST_F(ListenTest, UdpReceivesWithTheSenderAndAnswers) {
  auto s = Listener(QStringLiteral("udp"));
  std::vector<std::pair<std::string, kvs_sockaddr_in>> datagrams;
  s->OnDataAvailable = [&](QObject*, quint16) {
    char buf[2048];
    kvs_sockaddr_in from{};
    int fromLen = sizeof from;
    int n = s->ReceiveFrom(buf, sizeof buf, from, fromLen);
    if (n >= 0) datagrams.emplace_back(std::string(buf, static_cast<size_t>(n)), from);
  };
  int sent = 0;
  s->OnSendData = [&](QObject*, int n) { sent += n; };
  s->Listen();
  std::vector<Event> want = {Ev("ChangeState", wsBound), Ev("ChangeState", wsListening),
                             Ev("ChangeState", wsConnected), Ev("SessionConnected", 0)};
  EXPECT_EQ(log.Events(), want);
  EXPECT_EQ(s->SelectedEvents(), 43);
  int port = s->GetBoundPort().toInt();

  UdpPeer peer;
  peer.SendTo(port, "a");
  peer.SendTo(port, "bc");
  ASSERT_TRUE(PumpUntil([&] { return datagrams.size() == 2; }));
  EXPECT_EQ(datagrams[0].first, "a");
  EXPECT_EQ(datagrams[1].first, "bc");  // boundaries kept
  const kvs_sockaddr_in& from = datagrams[0].second;
  EXPECT_EQ(from.sin_family, KVS_AF_INET);
  EXPECT_EQ(KVS_ENTRY(ntohs)(from.sin_port), peer.port);
  EXPECT_EQ(GuardedInetNtoa(from.sin_addr), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(s->ReadCount(), 3);

  log.Clear();
  EXPECT_EQ(s->SendTo(from, sizeof from, "reply", 5), 5);
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(peer.Receive(), "reply");
  ASSERT_TRUE(PumpUntil([&] { return log.Has("DataSent"); }));
}

TEST_F(ListenTest, MulticastGroupOnTheBoundInterface) {
  struct Row {
    const char* group;
    const char* error;  // nullptr: joined
  } rows[] = {
      {"239.255.42.99", nullptr},
      {"127.0.0.1", "Invalid argument (#10022 in setsockopt(IP_ADD_MEMBERSHIP))"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.group);
    log.Clear();
    auto s = Listener(QStringLiteral("udp"));
    s->SetMultiCast(true);
    s->SetMultiCastAddrStr(QString::fromLatin1(r.group));
    QString text = RaisedBy([&] { s->Listen(); });
    if (!r.error) {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
      EXPECT_EQ(s->State(), wsConnected);
      continue;
    }
    EXPECT_EQ(text, QString::fromLatin1(r.error));
    // A failed join leaves the socket bound and open.
    EXPECT_EQ(s->State(), wsBound);
    EXPECT_NE(s->HSocket(), KVS_INVALID_SOCKET);
    EXPECT_FALSE(log.Has("SessionConnected"));
    s->Close();
    EXPECT_EQ(s->HSocket(), KVS_INVALID_SOCKET);
  }
}

TEST_F(ListenTest, ReceiveAllIsNotAvailable) {
  // The control call answers "not supported" on any socket.
  TAsyncSocket s;  // keeps the library loaded
  kvs_socket_t h = KVS_ENTRY(socket)(KVS_AF_INET, KVS_SOCK_DGRAM, KVS_IPPROTO_UDP);
  ASSERT_NE(h, KVS_INVALID_SOCKET);
  kvs_u_long in = 1, out = 0, returned = 0;
  EXPECT_EQ(GuardedWSAIoctl(h, KVS_SIO_RCVALL, &in, sizeof in, &out, sizeof out, &returned, nullptr, nullptr),
            KVS_SOCKET_ERROR);
  EXPECT_EQ(KVS_ENTRY(WSAGetLastError)(), KVS_WSAEOPNOTSUPP);
  KVS_ENTRY(closesocket)(h);
}

TEST_F(ListenTest, RawSocketReceiveAllClosesBeforeRaising) {
  for (bool receiveAll : {false, true}) {
    SCOPED_TRACE(receiveAll);
    log.Clear();
    auto s = Listener(QStringLiteral("RAW_icmp"));  // the prefix in any case
    if (receiveAll) s->SetComponentOptions(wsoSIO_RCVALL);
    QString text = RaisedBy([&] { s->Listen(); });
    if (s->LastError() == KVS_WSAEACCES) GTEST_SKIP() << "no raw sockets here";
    if (receiveAll) {
      EXPECT_EQ(text, QStringLiteral("Operation not supported on socket (#10045 in WSAIoctl(SIO_RCVALL))"));
      EXPECT_EQ(s->HSocket(), KVS_INVALID_SOCKET);
      EXPECT_EQ(s->State(), wsClosed);
    } else {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
      EXPECT_EQ(s->State(), wsConnected);
      EXPECT_EQ(s->SelectedEvents(), 43);
      EXPECT_TRUE(log.Has("SessionConnected"));
    }
  }
}

TEST_F(ListenTest, TimeValues) {
  TAsyncSocket s;
  kvs_timeval a{1, 500}, b{1, 500}, c{0, 0};
  EXPECT_TRUE(s.TimeValIsSet(a));
  EXPECT_FALSE(s.TimeValIsSet(c));
  EXPECT_TRUE(s.TimeValCompare(a, b, true));
  EXPECT_FALSE(s.TimeValCompare(a, b, false));
  EXPECT_TRUE(s.TimeValCompare(a, c, false));
  s.TimeValClear(a);
  EXPECT_FALSE(s.TimeValIsSet(a));
}

}  // namespace
