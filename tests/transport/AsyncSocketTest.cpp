// The socket component as a TCP client on 127.0.0.1: event order, setters,
// send queue, receive and close.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include <future>
#include <memory>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

// The fixture's log records the events of every socket attached to it, together with the thread
// each event ran on.
class AsyncSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltSocketLibrary(); }

  // A client, as the connection manager sets it up.
  std::unique_ptr<TAsyncSocket> Client(int port) {
    auto s = std::make_unique<TAsyncSocket>();
    log.Attach(*s);
    s->SetProto(QStringLiteral("tcp"));
    s->SetPort(QString::number(port));
    s->SetAddr(QStringLiteral("127.0.0.1"));
    s->SetLingerOnOff(wsLingerOn);
    return s;
  }

  // Connects to the peer and pumps until the connection is reported.
  std::unique_ptr<TAsyncSocket> ConnectedClient(LocalPeer& peer) {
    auto s = Client(peer.Port());
    s->Connect();
    EXPECT_TRUE(peer.Accept());
    // The connect's write notice comes after the connect notice: waited for
    // too, so that nothing of the connect arrives after a test clears the log.
    EXPECT_TRUE(PumpUntil([&] { return log.Has("SessionConnected") && log.Has("DataSent"); }));
    EXPECT_EQ(s->State(), wsConnected);
    return s;
  }

  EventLog log;
};

TEST_F(AsyncSocketTest, NewObjectIsClosedWithTheDefaults) {
  TAsyncSocket s;
  EXPECT_EQ(s.State(), wsClosed);
  // No handle exists until Connect makes one.
  EXPECT_EQ(s.HSocket(), KVS_INVALID_SOCKET);
  EXPECT_EQ(s.Proto(), QStringLiteral("tcp"));
  EXPECT_EQ(s.LocalAddr(), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(s.LocalPort(), QStringLiteral("0"));
  EXPECT_EQ(s.LingerOnOff(), wsLingerOn);
  EXPECT_EQ(s.KeepAliveOnOff(), wsKeepAliveOnSystem);
  EXPECT_EQ(s.KeepAliveTime(), 30000);
  EXPECT_EQ(s.KeepAliveInterval(), 1000);
  // Send cuts data into pieces of this size; see the 1460, 1460 and 80 split of 3000 bytes below.
  EXPECT_EQ(s.SendChunkSize(), 1460);
  EXPECT_EQ(s.ListenBacklog(), 5);
  EXPECT_EQ(s.FlushTimeout(), 60);
  EXPECT_EQ(s.SendFlags(), wsSendNormal);
  EXPECT_TRUE(s.QueueIsDrained());
}

// Creates a socket in a separate program that has no application object. Its whole output must be
// the error text, then a bar and 0, which is the socket count the test name refers to.
TEST(AsyncSocketWithoutApplication, CreationRaisesAndCountsNoSocket) {
  QProcess p;
  p.start(QStringLiteral(KVX_SOCKET_WITHOUT_APPLICATION), {});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(),
            QStringLiteral("Cannot create a hidden window for TAsyncSocket|0"));
}

// At its start the socket unit writes one line to the debugger output, which
// shows only when asked for.
TEST(AsyncSocketUnit, WritesOneLineToTheDebuggerOutputAtStart) {
  const QString line = QStringLiteral("kvx.socket: AsyncSocket initialization section");
  const std::pair<const char*, int> cases[] = {{"kvx.socket.debug=true", 1}, {"", 0}};
  for (const auto& [rules, count] : cases) {
    SCOPED_TRACE(rules);
    QProcess p;
    // The inherited logging rules and message pattern are removed, so only the rule set here
    // decides whether the line shows, and it prints in Qt's default form of category, colon,
    // message.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    if (*rules) env.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(rules));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KVX_SOCKET_WITHOUT_APPLICATION), {});
    ASSERT_TRUE(p.waitForFinished(10000));
    // Counts whole lines equal to the expected one: exactly one must appear with the debug rule
    // and none without it.
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()).split(u'\n').count(line), count);
  }
}

TEST_F(AsyncSocketTest, SuccessfulConnect) {
  LocalPeer peer;
  auto s = Client(peer.Port());
  s->Connect();
  EXPECT_EQ(s->State(), wsConnecting);  // never waits for the network
  ASSERT_TRUE(peer.Accept());
  // DataSent is the last event of a connect, so waiting for it covers the whole sequence.
  ASSERT_TRUE(PumpUntil([&] { return log.Has("DataSent"); }));
  std::vector<Event> want = {Ev("ChangeState", wsOpened), Ev("ChangeState", wsConnecting),
                             Ev("ChangeState", wsConnected), Ev("SessionConnected", 0), Ev("DataSent", 0)};
  EXPECT_EQ(log.Events(), want);
  // Every handler runs on the test thread, which owns the socket.
  for (const auto& e : log.Events()) EXPECT_EQ(e.thread, QThread::currentThread());
  EXPECT_EQ(s->PeerAddr(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(s->PeerPort(), peer.PortText());
  EXPECT_EQ(s->GetBoundAddr(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(s->SelectedEvents(), 59);
}

TEST_F(AsyncSocketTest, RefusedConnectReportsTheCodeThenCloses) {
  auto s = Client(ClosedPort());
  s->Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionClosed"); }));
  // A refused connect still passes through wsConnected, then reports 10061 in SessionConnected and
  // closes with SessionClosed 0.
  std::vector<Event> want = {Ev("ChangeState", wsOpened),    Ev("ChangeState", wsConnecting),
                             Ev("ChangeState", wsConnected), Ev("SessionConnected", 10061),
                             Ev("ChangeState", wsClosed),    Ev("SessionClosed", 0)};
  EXPECT_EQ(log.Events(), want);
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(s->HSocket(), KVS_INVALID_SOCKET);
}

TEST_F(AsyncSocketTest, OrderlyPeerCloseOffersTheDataFirst) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  log.Clear();
  peer.Write("hello");
  peer.CloseGracefully();
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
  EXPECT_EQ(log.Received(), "hello");
  // For a close from the peer, SessionClosed comes before the change to wsClosed; a local Close
  // gives the opposite order.
  std::vector<Event> want = {Ev("SessionClosed", 0), Ev("ChangeState", wsClosed)};
  EXPECT_EQ(log.Lifecycle(), want);
  auto events = log.Events();
  // The pending "hello" is offered before the close is reported.
  EXPECT_EQ(events.front().name, "DataAvailable");
  PumpFor(100);
  // Any later notice for the same close must not report it a second time.
  EXPECT_EQ(log.Count("SessionClosed"), 1);
}

TEST_F(AsyncSocketTest, PeerResetClosesWith10054) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  log.Clear();
  peer.Reset();
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
  // A reset from the peer gives 10054 in SessionClosed.
  std::vector<Event> want = {Ev("SessionClosed", 10054), Ev("ChangeState", wsClosed)};
  EXPECT_EQ(log.Lifecycle(), want);
}

TEST_F(AsyncSocketTest, CloseShutsDownAndReportsOnce) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  log.Clear();
  s->Close();
  // A second Close on a closed socket adds no events.
  s->Close();
  std::vector<Event> want = {Ev("ChangeState", wsClosed), Ev("SessionClosed", 0)};
  EXPECT_EQ(log.Events(), want);
  EXPECT_EQ(s->State(), wsClosed);
  peer.Read(1, 1000);
  // The shutdown reaches the peer as an end of stream.
  EXPECT_TRUE(peer.SawEof());
  // Addr and Port read as before but must be set again.
  EXPECT_EQ(s->Port(), peer.PortText());
  // The port text still reads back, yet Connect treats it as unset.
  EXPECT_THROW(
      {
        try {
          s->Connect();
        } catch (const ESocketException& e) {
          EXPECT_EQ(e.Message(), QStringLiteral("Connect: No Port Specified"));
          throw;
        }
      },
      ESocketException);
  s->SetPort(peer.PortText());                   // the same text counts again
  EXPECT_THROW(s->Connect(), ESocketException);  // now the address is missing
}

TEST_F(AsyncSocketTest, DestructionWhileConnectedClosesWithoutSessionClosed) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  log.Clear();
  // Destroying a connected socket closes the connection without firing SessionClosed; the pump
  // afterwards processes anything still queued for the destroyed object inside the test.
  s.reset();
  EXPECT_FALSE(log.Has("SessionClosed"));
  peer.Read(1, 1000);
  EXPECT_TRUE(peer.SawEof());
  PumpFor(50);
}

TEST_F(AsyncSocketTest, WaitForCloseWaitsForThePeer) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  peer.Write("bye");
  // WaitForClose must go on processing events, since this timer fires on the same thread; the data
  // sent before the close is delivered first.
  QTimer::singleShot(200, [&] { peer.CloseGracefully(); });
  s->WaitForClose();
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(log.Received(), "bye");
  EXPECT_EQ(log.Count("SessionClosed"), 1);
}

TEST_F(AsyncSocketTest, SettersFollowTheClosedRule) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  const QString port = s->Port();
  s->SetPort(port);  // the same value does nothing in any state
  s->SetAddr(QStringLiteral("127.0.0.1"));
  s->SetProto(QStringLiteral("tcp"));
  struct Case {
    std::function<void()> set;
    const char* text;
  };
  std::vector<Case> cases = {
      {[&] { s->SetPort(QStringLiteral("1")); }, "Cannot change Port if not closed"},
      {[&] { s->SetAddr(QStringLiteral("10.0.0.1")); }, "Cannot change Addr if not closed"},
      {[&] { s->SetProto(QStringLiteral("udp")); }, "Cannot change Proto if not closed"},
      {[&] { s->SetLocalPort(QStringLiteral("0")); }, "Cannot change LocalPort if not closed"},
      {[&] { s->SetLocalAddr(QStringLiteral("0.0.0.0")); }, "Cannot change LocalAddr if not closed"},
  };
  for (const auto& c : cases) {
    try {
      c.set();
      ADD_FAILURE() << c.text;
    } catch (const ESocketException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.text));
    }
  }
  EXPECT_EQ(s->Port(), port);

  // With OnError assigned the error fires it instead.
  int errors = 0;
  // With OnError assigned, the refused SetPort calls it instead of throwing, and the port keeps
  // its old value.
  s->OnError = [&](QObject*) { ++errors; };
  s->SetPort(QStringLiteral("2"));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(s->Port(), port);

  TAsyncSocket closed;
  closed.SetPort(QStringLiteral(" 10001 "));
  EXPECT_EQ(closed.Port(), QStringLiteral("10001"));
  closed.SetLocalAddr(QString());
  EXPECT_EQ(closed.LocalAddr(), QStringLiteral("0.0.0.0"));
  closed.SetLocalPort(QStringLiteral(" 5000"));
  EXPECT_EQ(closed.LocalPort(), QStringLiteral(" 5000"));
}

TEST_F(AsyncSocketTest, SendQueueDrainsInOrderAndReportsDataSentAfterSend) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  PumpUntil([&] { return log.Has("DataSent"); });
  log.Clear();
  std::vector<int> sent;
  // OnSendData fires once per piece during SendStr itself: 3000 bytes with a chunk size of 1460 go
  // as 1460, 1460 and 80.
  s->OnSendData = [&](QObject*, int n) { sent.push_back(n); };
  std::string data(3000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(s->SendStr(QByteArray::fromStdString(data)), 3000);
  EXPECT_FALSE(log.Has("DataSent"));  // only from the window, after Send
  EXPECT_EQ(sent, (std::vector<int>{1460, 1460, 80}));
  ASSERT_TRUE(PumpUntil([&] { return log.Has("DataSent"); }));
  // One DataSent covers the whole burst.
  EXPECT_EQ(log.Count("DataSent"), 1);
  EXPECT_EQ(peer.Read(3000), data);
  // An empty send returns 0.
  EXPECT_EQ(s->SendStr(QByteArray()), 0);
}

TEST_F(AsyncSocketTest, SendWhileNotConnectedClosesAndRaises) {
  LocalPeer peer;
  auto s = Client(peer.Port());
  s->Connect();
  ASSERT_EQ(s->State(), wsConnecting);
  try {
    // A Send made while still connecting closes the socket with 10057 and throws.
    s->SendStr(QByteArray("x"));
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Socket is not connected (#10057 in Send)"));
  }
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(log.Count("SessionClosed"), 1);
  // No change to wsConnected occurs, and SessionClosed comes before wsClosed.
  std::vector<Event> want = {Ev("ChangeState", wsOpened), Ev("ChangeState", wsConnecting),
                             Ev("SessionClosed", 10057), Ev("ChangeState", wsClosed)};
  EXPECT_EQ(log.Lifecycle(), want);
  // Finished like every close: the settings are the defaults again.
  try {
    s->Connect();
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Connect: No Port Specified"));
  }
  // An empty send returns 0 even on the reset socket.
  EXPECT_EQ(s->SendStr(QByteArray()), 0);
}

TEST_F(AsyncSocketTest, ReceiveStrAndDiscardingWithoutHandler) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  QByteArray got;
  // ReceiveStr inside the handler drains what has arrived; ReadCount then gives 8 for the eight
  // bytes.
  s->OnDataAvailable = [&](QObject*, quint16) { got += s->ReceiveStr(); };
  peer.Write("line one");
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 8; }));
  EXPECT_EQ(got, QByteArray("line one"));
  EXPECT_EQ(s->ReadCount(), 8);

  // No handler: read and thrown away, the connection stays usable.
  s->OnDataAvailable = nullptr;
  peer.Write(std::string(5000, 'z'));
  PumpFor(200);
  // With no handler the 5000 bytes are read and dropped, so RcvdCount shows nothing left waiting.
  EXPECT_EQ(s->RcvdCount(), 0);
  EXPECT_EQ(s->State(), wsConnected);
}

TEST_F(AsyncSocketTest, HandlerEndsTheReceiveLoopQuietlyWithMinusOne) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  int calls = 0;
  // Each call takes one byte and sets LastError to -1, which ends the receive loop without
  // reporting an error. LastError reads 0 afterwards, and each remaining byte brings its own
  // notification, so "abc" takes three calls.
  s->OnDataAvailable = [&](QObject*, quint16) {
    ++calls;
    char c;
    s->Receive(&c, 1);
    s->SetLastError(-1);
  };
  peer.Write("abc");
  ASSERT_TRUE(PumpUntil([&] { return calls >= 1; }));
  PumpFor(50);
  EXPECT_EQ(s->LastError(), 0);
  ASSERT_TRUE(PumpUntil([&] { return calls == 3; }));  // one byte per notification
}

TEST_F(AsyncSocketTest, StaleNotificationsArePassedOver) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  log.Clear();
  // A handle 1000 above the real one belongs to no socket. KVS_MAKELPARAM packs the close event
  // with error 10054, which must leave this connection alone.
  s->PostSocketMessage(WM_SOCKET_SELECT, static_cast<uintptr_t>(s->HSocket() + 1000),
                       KVS_MAKELPARAM(KVS_FD_CLOSE, 10054));
  PumpFor(100);
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(s->State(), wsConnected);
}

TEST_F(AsyncSocketTest, TestExceptionAbortsUnlessTheHandlerKeepsTheSocket) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  QString seen;
  s->OnBgException = [&](QObject*, const std::exception& e, bool& canClose) {
    seen = QString::fromUtf8(e.what());
    canClose = false;
  };
  // The posted message raises an exception inside the window's handling; setting canClose to false
  // keeps the socket connected.
  s->PostSocketMessage(WM_SOCKET_TEST_EXCEPTION, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !seen.isEmpty(); }));
  EXPECT_EQ(seen, QStringLiteral("Test exception in AsyncSocket"));
  EXPECT_EQ(s->State(), wsConnected);

  s->OnBgException = nullptr;
  // With no handler the same exception aborts the socket, and the abort brings back the default
  // settings.
  s->PostSocketMessage(WM_SOCKET_TEST_EXCEPTION, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
  EXPECT_EQ(s->LingerOnOff(), wsLingerOn);  // defaults after the abort
}

TEST_F(AsyncSocketTest, HandlerExceptionsNeverLeaveTheEventLoop) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  // The thrown value is not even a std::exception, yet the close still completes.
  s->OnSessionClosed = [](QObject*, quint16) { throw 42; };  // not even a std::exception
  peer.CloseGracefully();
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
}

TEST_F(AsyncSocketTest, ReleaseFromInsideAHandlerFreesAfterwards) {
  LocalPeer peer;
  // The socket owns itself from here. Release inside OnSessionClosed must not destroy it while the
  // handler is running; it is destroyed later, from the event loop.
  auto* s = Client(peer.Port()).release();
  bool destroyed = false;
  QObject::connect(s, &QObject::destroyed, [&] { destroyed = true; });
  s->OnSessionClosed = [&](QObject*, quint16) {
    s->Release();
    EXPECT_FALSE(destroyed);
  };
  s->Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsConnected; }));
  peer.CloseGracefully();
  ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
  PumpFor(20);
}

TEST_F(AsyncSocketTest, CloseDelayedClosesFromTheWindow) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  // CloseDelayed only queues the close; the state changes when the window handles the request.
  s->CloseDelayed();
  EXPECT_EQ(s->State(), wsConnected);
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
  EXPECT_EQ(log.Count("SessionClosed"), 1);
}

// A delayed close belongs to the connection of its call. When the object
// has been closed at once after all and connects anew (as a session-closed
// handler may do) before its window runs the request, the new connection
// stays; so it does after a request made while nothing was open.
TEST_F(AsyncSocketTest, ADelayedCloseLeavesTheNextConnectionAlone) {
  for (const bool askedConnected : {true, false}) {
    SCOPED_TRACE(askedConnected ? "asked while connected" : "asked while closed");
    log.Clear();
    LocalPeer first;
    LocalPeer second;
    auto s = ConnectedClient(first);
    if (askedConnected) s->CloseDelayed();
    // When asked while connected, the delayed request is still queued at this Close; when asked
    // while closed, it is made after it.
    s->Close();
    if (!askedConnected) s->CloseDelayed();
    log.Clear();
    s->SetPort(second.PortText());
    s->SetAddr(QStringLiteral("127.0.0.1"));
    // The request waits in the window's queue, ahead of the new connect's
    // notice.
    s->Connect();
    ASSERT_TRUE(second.Accept());
    EXPECT_TRUE(PumpUntil([&] { return log.Has("SessionConnected") && log.Has("DataSent"); }));
    EXPECT_EQ(s->State(), wsConnected);
    // The queued request must not close the new connection, which stays open for sending and sees
    // no end of stream.
    EXPECT_FALSE(log.Has("SessionClosed"));
    if (s->State() != wsConnected) continue;
    EXPECT_EQ(s->SendStr(QByteArray("next")), 4);
    EXPECT_EQ(second.Read(4), "next");
    EXPECT_FALSE(second.SawEof());
  }
}

TEST_F(AsyncSocketTest, ChangeStateHandlerThatClosesDuringConnect) {
  LocalPeer peer;
  auto s = Client(peer.Port());
  // Closing from the wsOpened handler takes the socket away while Connect is running; Connect
  // throws with 10022 and names the handler in the text, and leaves no handle behind.
  s->OnChangeState = [&](QObject*, TSocketState, TSocketState n) {
    if (n == wsOpened) s->Close();
  };
  try {
    s->Connect();
    ADD_FAILURE();
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Invalid argument (#10022 in Connect (Invalid operation in OnChangeState))"));
  }
  EXPECT_EQ(s->HSocket(), KVS_INVALID_SOCKET);
}

TEST_F(AsyncSocketTest, ConnectRejectsBadSettingsBeforeMakingASocket) {
  struct Case {
    const char* port;
    const char* addr;
    const char* text;
  };
  // "100001" is beyond the port range and "80x" is not a number, so both fail port resolution; a
  // ".invalid" host never resolves. Each error comes before a socket is made.
  const Case cases[] = {
      {"", "127.0.0.1", "Connect: No Port Specified"},
      {"80", "", "Connect: No IP Address Specified"},
      {"100001", "127.0.0.1", "connect: Winsock Resolve Port: Invalid Port."},
      {"80x", "127.0.0.1", "connect: Winsock Resolve Port: Invalid Port."},
      {"80", "no-such-host.invalid",
       "connect: Winsock Resolve Host: Cannot convert host address 'no-such-host.invalid' - Host not found "
       "(#11001)"},
  };
  for (const auto& c : cases) {
    TAsyncSocket s;
    s.SetPort(QString::fromLatin1(c.port));
    s.SetAddr(QString::fromLatin1(c.addr));
    try {
      s.Connect();
      ADD_FAILURE() << c.text;
    } catch (const ESocketException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(s.HSocket(), KVS_INVALID_SOCKET);
    EXPECT_EQ(s.State(), wsClosed);
  }
  TAsyncSocket s;
  s.SetPort(QStringLiteral("80"));
  s.SetAddr(QStringLiteral("127.0.0.1"));
  // An empty protocol is refused too.
  s.SetProto(QString());
  EXPECT_THROW(s.Connect(), ESocketException);
}

TEST_F(AsyncSocketTest, LeadingZerosInADottedAddressAreDecimal) {
  LocalPeer peer;
  auto s = Client(peer.Port());
  // Zero-padded parts still give the peer address 127.0.0.1.
  s->SetAddr(QStringLiteral("127.000.000.001"));
  s->Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsConnected; }));
  EXPECT_EQ(s->PeerAddr(), QStringLiteral("127.0.0.1"));
}

TEST_F(AsyncSocketTest, LocalPortBindsAndReadsBack) {
  LocalPeer peer;
  int local = ClosedPort();
  auto s = Client(peer.Port());
  s->SetLocalPort(QString::number(local));
  s->Connect();
  // LocalPort reads back right after Connect, and GetBoundPort matches it once connected.
  EXPECT_EQ(s->LocalPort(), QString::number(local));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsConnected; }));
  EXPECT_EQ(s->GetBoundPort(), QString::number(local));
}

TEST_F(AsyncSocketTest, CustomKeepAliveGoesThroughTheSecondLibrary) {
  LocalPeer peer;
  auto s = Client(peer.Port());
  // The default KeepAliveTime of 30000 shows as 30 in TCP_KEEPIDLE, which counts seconds; the
  // option is already set while the connect is still running.
  s->SetKeepAliveOnOff(wsKeepAliveOnCustom);
  s->Connect();
  EXPECT_EQ(s->State(), wsConnecting);
  // len is the size of the int read back.
  int v = 0, len = 4;
  ASSERT_EQ(KVS_ENTRY(getsockopt)(s->HSocket(), KVS_IPPROTO_TCP, KVS_TCP_KEEPIDLE,
                                  reinterpret_cast<char*>(&v), &len),
            0);
  EXPECT_EQ(v, 30);
}

TEST_F(AsyncSocketTest, AbortDropsTheLingerAndRestoresDefaults) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  log.Clear();
  // Abort closes with one SessionClosed and returns linger to its default; a second Abort adds
  // nothing.
  s->Abort();
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(s->LingerOnOff(), wsLingerOn);
  EXPECT_EQ(log.Count("SessionClosed"), 1);
  s->Abort();
  EXPECT_EQ(log.Count("SessionClosed"), 1);
}

TEST_F(AsyncSocketTest, UdpConnectReportsConnectedAtOnce) {
  auto s = std::make_unique<TAsyncSocket>();
  log.Attach(*s);
  s->SetProto(QStringLiteral("udp"));
  s->SetPort(QString::number(ClosedPort()));
  s->SetAddr(QStringLiteral("127.0.0.1"));
  s->Connect();
  // UDP skips wsConnecting and is connected at once.
  std::vector<Event> want = {Ev("ChangeState", wsOpened), Ev("ChangeState", wsConnected),
                             Ev("SessionConnected", 0)};
  EXPECT_EQ(log.Events(), want);
  EXPECT_NE(s->LocalPort(), QStringLiteral("0"));  // bound, and the port read back
}

// More than the socket takes at once: the rest waits for send room.
TEST_F(AsyncSocketTest, LargeSendToASlowReaderDrainsAndReportsDataSent) {
  LocalPeer peer(4096);
  auto s = ConnectedClient(peer);
  // A fixed send buffer too: the system would grow it to hold everything.
  int size = 16384;
  ASSERT_EQ(KVS_ENTRY(setsockopt)(s->HSocket(), KVS_SOL_SOCKET, KVS_SO_SNDBUF, reinterpret_cast<char*>(&size),
                                  sizeof size),
            0);
  const size_t total = 300 * 1024;
  std::string data(total, '\0');
  // Mixes two step sizes so that a swapped or repeated block is likely to break the byte
  // comparison.
  for (size_t i = 0; i < total; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  // The same 300 KB goes out twice, once drained by Flush and once by the event loop alone.
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "with Flush" : "from the event loop");
    log.Clear();
    std::string got;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the send buffer fills first
      while (got.size() < total) {
        // Reads pieces of at most 1000 bytes with a pause between them, slower than the sender; a
        // read that returns nothing within 3 s ends the reader.
        std::string part = peer.Read(std::min<size_t>(1000, total - got.size()), 3000);
        if (part.empty()) break;
        got += part;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // Send accepts all 307200 bytes at once and returns the full count; what the socket cannot
    // take yet waits in the queue.
    EXPECT_EQ(s->Send(data.data(), static_cast<int>(total)), static_cast<int>(total));
    if (flush) s->Flush();
    // DataSent marks the end of the drain; after it the queue must be empty and the peer must have
    // every byte in order.
    bool sent = PumpUntil([&] { return log.Has("DataSent"); }, 10000);
    reader.join();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(s->QueueIsDrained());
    ASSERT_EQ(got.size(), total);
    EXPECT_TRUE(got == data);
  }
}

// The transfer thread sends while the GUI thread owns the socket.
TEST_F(AsyncSocketTest, WorkerSendsOneMegabyteInOrder) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  const size_t total = 1 << 20;
  std::string data(total, '\0');
  for (size_t i = 0; i < total; ++i) data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  std::atomic<bool> done{false};
  std::string failure;
  std::thread worker([&] {
    try {
      // 3001-byte pieces do not line up with the 1460-byte chunks; 1048576 bytes make 349 full
      // pieces and a last one of 1227.
      for (size_t off = 0; off < total; off += 3001) {
        size_t n = std::min<size_t>(3001, total - off);
        s->Send(data.data() + off, static_cast<int>(n));
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    done = true;
  });
  std::string got;
  std::thread reader([&] { got = peer.Read(total, 15000); });
  // The worker can finish while bytes still wait in the queue, so the test waits for both.
  ASSERT_TRUE(PumpUntil([&] { return done.load() && s->QueueIsDrained(); }, 15000));
  reader.join();
  worker.join();
  EXPECT_EQ(failure, "");
  ASSERT_EQ(got.size(), total);
  EXPECT_TRUE(got == data);
  PumpFor(50);
  EXPECT_FALSE(log.Has("SessionClosed"));
  // Events caused by the worker's sends still fire on the owning thread.
  for (const auto& e : log.Events()) EXPECT_EQ(e.thread, QThread::currentThread()) << e;
}

TEST_F(AsyncSocketTest, PeerResetDuringWorkerSendsClosesOnTheOwnerThread) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  std::atomic<bool> done{false};
  QString raised;
  std::thread worker([&] {
    std::string chunk(4096, 'w');
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      try {
        s->Send(chunk.data(), static_cast<int>(chunk.size()));
      } catch (const ESocketException& e) {
        raised = e.Message();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  // Reading 64 KB first shows that the worker's sends are flowing before the reset.
  peer.Read(64 * 1024, 3000);
  peer.Reset();
  bool finished = PumpUntil([&] { return done.load(); }, 12000);
  worker.join();
  ASSERT_TRUE(finished);
  PumpFor(100);
  // The worker's Send that meets the reset throws 10057, while the close itself is reported once,
  // with 10054, on the test thread.
  EXPECT_EQ(raised, QStringLiteral("Socket is not connected (#10057 in Send)"));
  EXPECT_EQ(s->State(), wsClosed);
  std::vector<Event> closes;
  for (const auto& e : log.Events())
    if (e.name == "SessionClosed") closes.push_back(e);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].arg, 10054);
  EXPECT_EQ(closes[0].thread, QThread::currentThread());
}

// The send-queue lock is not held while a send error fires its event: a
// handler that waits for another thread's Send does not dead-lock.
TEST_F(AsyncSocketTest, SessionClosedFromASendErrorRunsWithoutTheQueueLock) {
  LocalPeer peer, other;
  auto s = ConnectedClient(peer);
  auto s2 = std::make_unique<TAsyncSocket>();
  s2->SetPort(other.PortText());
  s2->SetAddr(QStringLiteral("127.0.0.1"));
  s2->Connect();
  ASSERT_TRUE(other.Accept());
  ASSERT_TRUE(PumpUntil([&] { return s2->State() == wsConnected; }));

  // Stays deferred unless the handler ran and waited.
  std::future_status waited = std::future_status::deferred;
  int closedWith = -1;
  s->OnSessionClosed = [&](QObject*, quint16 e) {
    closedWith = e;
    // Sends on a second socket from another thread while the handler holds the owner thread; a
    // ready status within 3 s shows that this Send did not block.
    auto f = std::async(std::launch::async, [&] { return s2->SendStr(QByteArray("ping")); });
    waited = f.wait_for(std::chrono::seconds(3));
    if (waited == std::future_status::ready) f.get();
  };
  peer.Reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Sends from the owner until the reset shows (without pumping the close).
  for (int i = 0; i < 100 && closedWith < 0; ++i) {
    try {
      s->SendStr(QByteArray(1000, 'x'));
    } catch (const ESocketException&) {
      break;
    }
  }
  PumpUntil([&] { return closedWith >= 0; });
  EXPECT_EQ(closedWith, 10054);
  EXPECT_EQ(waited, std::future_status::ready);
  // The ping reaches the second peer.
  EXPECT_EQ(other.Read(4), "ping");
}

TEST_F(AsyncSocketTest, PausedSocketHearsNothingUntilResumed) {
  LocalPeer peer;
  auto s = ConnectedClient(peer);
  PumpFor(30);
  log.Clear();
  // Pause returns 0 and holds back data notices; after Resume the waiting "abc" is delivered.
  EXPECT_EQ(s->Pause(), 0);
  peer.Write("abc");
  PumpFor(150);
  EXPECT_FALSE(log.Has("DataAvailable"));
  EXPECT_EQ(s->Resume(), 0);
  ASSERT_TRUE(PumpUntil([&] { return log.Received() == "abc"; }));
}

}  // namespace
