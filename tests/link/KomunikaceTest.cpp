/*
 * Tests TBuff, the byte buffer between the socket or port and the reader, together with
 * TKomunikace's opening, closing, keep-alive and busy guard. LinkWorld connects a link to a
 * simulated receiver over serial or TCP. Its sim can pace, silence, stop or fault the receiver,
 * and its messages record every box shown. Many tests hold a TKomunikace::Guard to stand for a
 * running exchange, then check what is deferred until the guard ends.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <random>

#include "LinkWorld.h"

using namespace kvx::test;
using Clock = std::chrono::steady_clock;

namespace {

// Reads one byte, then appends more, so the second segment must follow the unread remainder of the
// first.
TEST(BuffTest, KeepsUnreadBytesInArrivalOrder) {
  TBuff buff;
  buff.Append("abc", 3);
  std::uint8_t b = 0;
  ASSERT_TRUE(buff.PopByte(b));
  EXPECT_EQ(b, 'a');
  // A second segment while two bytes are still unread.
  buff.Append("def", 3);
  // Three appended, one popped and three more appended gives five unread.
  EXPECT_EQ(buff.Count(), 5);
  std::string rest;
  while (buff.PopByte(b)) rest += static_cast<char>(b);
  EXPECT_EQ(rest, "bcdef");
  EXPECT_EQ(buff.Count(), 0);
  buff.Append("xy", 2);
  buff.Clear();
  EXPECT_FALSE(buff.PopByte(b));
}

// A peer that sends faster than the link reads: the buffer keeps its newest
// bytes, in order, within its capacity, and counts what it dropped.
TEST(BuffTest, AFloodKeepsTheNewestBytesWithinTheCapacity) {
  // Each byte carries its send position modulo 251, so the survivors can be checked for both order
  // and position.
  TBuff buff;
  std::vector<char> chunk(TBuff::kChunk);
  std::uint64_t sent = 0;
  const auto append = [&](std::size_t n) {
    chunk.resize(n);
    for (char& c : chunk) c = static_cast<char>(sent++ % 251);
    buff.Append(chunk.data(), static_cast<qsizetype>(n));
  };
  std::uint8_t b = 0;
  // Ten bytes are sent and one is read, so the count of dropped bytes below excludes that one.
  ASSERT_TRUE((append(10), buff.PopByte(b)));
  while (sent < 20 * static_cast<std::uint64_t>(TBuff::kCapacity)) {
    append(TBuff::kChunk);
    ASSERT_LE(buff.Count(), TBuff::kCapacity);
  }
  // One piece larger than all the room.
  append(TBuff::kCapacity + 100);
  // After a single append larger than the capacity, the buffer is exactly full with the newest
  // bytes.
  EXPECT_EQ(buff.Count(), TBuff::kCapacity);
  // All but the one byte read and the kCapacity bytes kept were dropped. For example, with sent =
  // S, the dropped count is S − 1 − kCapacity.
  EXPECT_EQ(buff.Dropped(), sent - 1 - TBuff::kCapacity);
  bool inOrder = true;
  // The kept bytes must be the last kCapacity sent, starting at position sent − kCapacity.
  for (std::uint64_t at = sent - TBuff::kCapacity; buff.PopByte(b); ++at) inOrder = inOrder && b == at % 251;
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(buff.Count(), 0);
}

// The producer never appends more than the free room, so nothing may be dropped, and the consumer
// must see every byte in order.
TEST(BuffTest, OneProducerOneConsumerLoseNothing) {
  TBuff buff;
  constexpr int kTotal = 1 << 20;
  std::thread producer([&] {
    std::mt19937 random(1);
    std::vector<char> chunk(TBuff::kChunk);
    for (int sent = 0; sent < kTotal;) {
      const int n = std::min<int>(1 + random() % TBuff::kChunk, kTotal - sent);
      for (int i = 0; i < n; ++i) chunk[i] = static_cast<char>((sent + i) % 251);
      // As a receiver's stream: never more on its way than the buffer holds.
      while (buff.Count() > TBuff::kCapacity - n) std::this_thread::yield();
      buff.Append(chunk.data(), n);
      sent += n;
    }
  });
  int got = 0;
  bool inOrder = true;
  while (got < kTotal) {
    std::uint8_t b = 0;
    if (!buff.PopByte(b)) {
      // On an empty buffer the consumer blocks until data arrives. The five-second deadline turns
      // a lost wake-up into a failure instead of a hang.
      ASSERT_TRUE(buff.WaitForData(Clock::now() + std::chrono::seconds(5)));
      continue;
    }
    inOrder = inOrder && b == got % 251;
    ++got;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(buff.Count(), 0);
  EXPECT_EQ(buff.Dropped(), 0u);
}

// The first wait has no data and no wake, so it returns false only at its 30 ms deadline; 25 ms
// allows for timer slack.
TEST(BuffTest, WaitEndsOnWakeOrDeadline) {
  TBuff buff;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(buff.WaitForData(Clock::now() + std::chrono::milliseconds(30)));
  EXPECT_GE(t.elapsed(), 25);
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    buff.Wake();
  });
  t.restart();
  // Wake ends the wait long before its ten-second deadline. It still returns false, because no
  // data arrived.
  EXPECT_FALSE(buff.WaitForData(Clock::now() + std::chrono::seconds(10)));
  EXPECT_LT(t.elapsed(), 5000);
  waker.join();
}

TEST(KomunikaceTest, OpenTwiceAndConnectionTexts) {
  for (Via via : {Via::Serial, Via::Tcp}) {
    SCOPED_TRACE(ViaName(via));
    LinkWorld w(via);
    ASSERT_TRUE(w.Open());
    EXPECT_TRUE(w.link->Connected);
    // Otevri on an open link returns false without closing or reopening it.
    EXPECT_FALSE(w.link->Otevri());  // already open: left as it is
    EXPECT_TRUE(w.link->Connected);
    EXPECT_EQ(w.link->ConnectionText, via == Via::Tcp ? QStringLiteral("IP 127.0.0.1:%1").arg(w.sim.TcpPort())
                                                      : QStringLiteral("COM 5:19200"));
    w.link->Zavri();
    EXPECT_FALSE(w.link->Connected);
    std::uint8_t b = 9;
    EXPECT_FALSE(w.link->JeEcho(b));
    // After Zavri, JeEcho returns false and sets its byte to 0.
    EXPECT_EQ(b, 0);
    w.link->Zavri();  // nothing open
    EXPECT_TRUE(w.messages.Texts().isEmpty());
  }
}

// A port number with no device behind it fails with a single box.
TEST(KomunikaceTest, PortThatCannotOpenAndRefusedConnection) {
  LinkWorld w(Via::Serial);
  w.link->ComNumber = 31;  // no such device here
  EXPECT_FALSE(w.link->Otevri());
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(120)});

  TLinkTiming timing = FastTiming();
  timing.ConnectMs = 300;
  LinkWorld t(Via::Tcp, timing);
  const int port = t.sim.TcpPort();
  t.sim.Stop();
  t.link->IPPort = QString::number(port);
  QElapsedTimer timer;
  timer.start();
  // The simulator is stopped before connecting, so the connection is refused at a port that was
  // just in use.
  EXPECT_FALSE(t.link->Otevri());
  // The refusal is reported at once, the failure when the connect wait has run out.
  EXPECT_GE(timer.elapsed(), 290);
  const QStringList texts = t.messages.Texts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Can't connect, error #"))) << texts[0].toStdString();
  EXPECT_EQ(texts[1], QStringLiteral("Can't connect"));
  EXPECT_FALSE(t.link->Connected);
  EXPECT_EQ(t.link->IPClient(), nullptr);
}

TEST(KomunikaceTest, PacedTcpRepliesArriveInPiecesAndStayInOrder) {
  LinkWorld w(Via::Tcp);
  ASSERT_TRUE(w.Open());
  // At 38400 baud the simulator sends its reply in paced pieces, which the reader must put back
  // together in order.
  w.sim.SetBaud(38400);
  QString data;
  ASSERT_TRUE(w.rx->ReadMemory(u'1', 0x0F00, 16, data));
  EXPECT_EQ(data.left(20), QStringLiteral("10001FFF0F100F200F30"));
}

// A 30 ms keep-alive period, short enough for several to pass during one test.
TLinkTiming KeepAliveTiming() {
  TLinkTiming t = SteadyTiming();
  t.KeepAliveMs = 30;
  return t;
}

// While idle, only keep-alive bytes 'S' go out. During a slow exchange, all 'S' bytes come before
// the request frame and none follow it.
TEST(KeepAliveTest, SendsSWhileIdleAndNeverInsideAnExchange) {
  LinkWorld w(Via::Tcp, KeepAliveTiming());
  ASSERT_TRUE(w.Open());
  std::string idle;
  EXPECT_TRUE(PumpUntil([&] {
    idle = w.Wire();
    return std::count(idle.begin(), idle.end(), 'S') >= 3;
  }));
  EXPECT_EQ(idle.find_first_not_of('S'), std::string::npos);

  // A slow exchange of many keep-alive periods.
  w.sim.SetBaud(4800);
  w.ClearLog();
  QString data;
  ASSERT_TRUE(w.rx->ReadMemory(u'1', 0x0F00, 16, data));
  const std::string during = w.Wire();
  // The request as sent: "UUU", the line from ReadRequest, its checksum CD, and CR LF.
  const std::string frame = "UUU:050000010F000F0F00CD\r\n";
  ASSERT_GE(during.size(), frame.size());
  EXPECT_EQ(during.substr(during.size() - frame.size()), frame);
  EXPECT_EQ(during.substr(0, during.size() - frame.size()).find_first_not_of('S'), std::string::npos);
}

// Each byte may take 3 s, and the receiver drops every frame from the next one on. The exchange
// must still fail quickly once the link is seen as lost.
TEST(KeepAliveTest, ALostConnectionFailsTheExchangeAndIsClosedOnlyAfterIt) {
  TLinkTiming timing = KeepAliveTiming();
  timing.TcpCharMs = 3000;
  LinkWorld w(Via::Tcp, timing);
  ASSERT_TRUE(w.Open());
  w.sim.AddFault({kvx::rxsim::FaultKind::Drop, w.sim.FrameCount() + 1, kvx::rxsim::kAllFrames, 0, 0});
  {
    TKomunikace::Guard exchange(*w.link);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(w.link->PosliPrikaz(QStringLiteral(":03000004011000")));
    EXPECT_LT(t.elapsed(), 2500);  // not 8 attempts of 3 s each
    EXPECT_TRUE(w.link->LinkLost());
    // Keep-alive periods pass while the exchange still holds the link.
    PumpUntil([] { return false; }, 150);
    EXPECT_TRUE(w.link->Connected);
    EXPECT_NE(w.link->IPClient(), nullptr);
    // A close asked for meanwhile waits for the exchange.
    w.link->Zavri();
    EXPECT_NE(w.link->IPClient(), nullptr);
  }
  EXPECT_FALSE(w.link->Connected);
  EXPECT_EQ(w.link->IPClient(), nullptr);
}

TEST(KeepAliveTest, AnIdleLinkWhosePeerLeftIsClosedByTheNextTick) {
  LinkWorld w(Via::Tcp, KeepAliveTiming());
  ASSERT_TRUE(w.Open());
  // With no exchange running, the next keep-alive tick finds the peer gone and closes the link.
  // The following command then fails with a box.
  w.sim.Stop();
  EXPECT_TRUE(PumpUntil([&] { return !w.link->Connected; }, 3000));
  EXPECT_FALSE(w.link->PosliPrikaz(QStringLiteral(":03000004011000")));
  EXPECT_EQ(w.messages.Texts().last(), w.Text(121));
}

// A guard taken on another thread while the outer one is held must neither end the busy state nor
// send a signal of its own. busyChanged reports only the outer true and false.
TEST(KomunikaceTest, BusyGuardNestsAcrossThreads) {
  LinkWorld w(Via::Serial);
  std::vector<bool> changes;
  QObject::connect(w.link.get(), &TKomunikace::busyChanged, [&](bool busy) { changes.push_back(busy); });
  {
    TKomunikace::Guard outer(*w.link);
    std::thread worker([&] { TKomunikace::Guard inner(*w.link); });
    worker.join();
    // The inner guard has ended, yet the link is still busy because the outer guard is held.
    EXPECT_TRUE(w.link->Busy());
  }
  EXPECT_FALSE(w.link->Busy());
  PumpUntil([&] { return changes.size() >= 2; }, 1000);
  // Exactly two changes: the inner guard emitted nothing.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Measures the test thread's own CPU time across roughly 350 ms of waiting on a silent receiver.
// Waiting must block rather than poll.
TEST(KomunikaceTest, WaitingOnTheGuiThreadDoesNotSpin) {
  LinkWorld w(Via::Serial);
  ASSERT_TRUE(w.Open());
  w.sim.SetSilent(true);
  timespec before{};
  timespec after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  QString text;
  EXPECT_FALSE(w.link->PrijemDat(1, text));  // one 150 ms limit
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(w.link->WaitForInput(200));
  EXPECT_GE(t.elapsed(), 190);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  const double cpu = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
  EXPECT_LT(cpu, 0.1);  // of 350 ms waited
}

}  // namespace

namespace {

// A fresh link holds the same values as a default TLinkSettings. After SetSettings, NastavIni
// rebuilds ConnectionText from them.
TEST(KomunikaceTest, SettingsStartAtTheSettingsFileDefaults) {
  TKomunikace link(UsTable());
  EXPECT_EQ(link.ComSpeed, 9600);
  EXPECT_TRUE(link.Settings() == TLinkSettings{});
  TLinkSettings s;
  s.ConnectionType = 1;
  s.IPAddress = QStringLiteral("10.0.0.7");
  s.IPPort = QStringLiteral("5000");
  link.SetSettings(s);
  link.NastavIni();
  EXPECT_EQ(link.ConnectionText, QStringLiteral("IP 10.0.0.7:5000"));
}

// Otevri pauses for SettleMs after opening. A Zavri fired from a timer during that pause finds the
// link busy and must take effect after the open, not during it.
TEST(KomunikaceTest, ACloseDuringTheSettlePauseWaitsForTheOpen) {
  TLinkTiming timing = FastTiming();
  timing.SettleMs = 300;
  LinkWorld w(Via::Serial, timing);
  bool busyMeanwhile = false;
  // The timer fires 50 ms into the 300 ms pause, so the open is still running when Zavri is
  // called.
  QTimer::singleShot(50, [&] {
    busyMeanwhile = w.link->Busy();
    w.link->Zavri();
  });
  EXPECT_FALSE(w.link->Otevri());
  EXPECT_TRUE(busyMeanwhile);
  EXPECT_FALSE(w.link->Connected);
  std::uint8_t b = 0;
  EXPECT_FALSE(w.link->JeEcho(b));
  // The link opens again afterwards.
  EXPECT_TRUE(w.link->Otevri());
  QString data;
  // The earlier close left nothing behind, so a full read works on the new connection.
  EXPECT_TRUE(w.rx->ReadMemory(u'1', 0x0F00, 16, data));
}

}  // namespace

namespace {

// The notifications of a connection that the link has closed, held back
// and delivered while a command holds the next connection (as a queue that
// runs late would deliver them): they leave that one alone. No box, no
// lost link, and the command's reads go through.
TEST(KomunikaceTest, ALateNotificationOfThePreviousConnectionLeavesTheNextAlone) {
  // Either a close or a connect outcome from the old connection, with the error it carries; 0 is
  // an orderly close.
  struct Late {
    const char* name;
    bool closed;  // a close, else the outcome of the connect
    int error;
  };
  const Late cases[] = {
      {"orderly close", true, 0},
      {"reset", true, 10054},
      {"failed connect", false, 10061},
  };
  for (const Late& c : cases) {
    SCOPED_TRACE(c.name);
    LinkWorld w(Via::Tcp, SteadyTiming());
    ASSERT_TRUE(w.Login());
    // Keeps copies of the first client's handlers, to be called after that client is gone.
    const TSessionClosed closed = w.link->IPClient()->OnSessionClosed;
    const TSessionConnected connected = w.link->IPClient()->OnSessionConnected;
    w.link->Zavri();
    ASSERT_EQ(w.link->IPClient(), nullptr);
    ASSERT_TRUE(w.Open());
    {
      // The stale handlers are called while a command holds the new connection, where a lost link
      // would fail the command.
      TKomunikace::Guard command(*w.link);
      if (c.closed)
        closed(nullptr, static_cast<quint16>(c.error));
      else
        connected(nullptr, static_cast<quint16>(c.error));
      EXPECT_FALSE(w.link->LinkLost());
      EXPECT_TRUE(w.rx->OverHeslo());
    }
    EXPECT_TRUE(w.link->Connected);
    EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join(u'|').toStdString();
  }
}

}  // namespace
