// Name resolution, lookups and the error texts.
#include <gtest/gtest.h>

#include "AsyncSocketTestSupport.h"
#include "SlowResolver.h"

namespace {

using namespace kvx::test;

class Resolve : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltSocketLibrary(); }
};

QString RaisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const ESocketException& e) {
    return e.Message();
  }
  return QString();
}

QString Dotted(uint32_t a) {
  unsigned char b[4];
  std::memcpy(b, &a, 4);
  return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

TEST_F(Resolve, IsDottedAddress) {
  struct Case {
    const char* text;
    bool dotted;
  };
  const Case cases[] = {
      {"192.168.1.1", true},
      {"  10.0.0.1  ", true},
      {"0001.2.3.4", true},
      {"255.255.255.255", true},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.256", false},
      {"256.1.1.1", false},
      {".1.2.3.4", false},
      {"1.2.3.4.", false},
      {"1.2 .3.4", false},
      {"1..2.3", false},
      {"1.2.3.4x", false},
      {"", false},
      {"99999999999999999999.1.1.1", false},  // a long digit run must not wrap round
      {"1.2.3.4294967297", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDottedAddress(QString::fromLatin1(c.text)), c.dotted) << c.text;
}

TEST_F(Resolve, ParseDecimal) {
  EXPECT_EQ(ParseDecimal(QStringLiteral("  42abc")), 42);
  EXPECT_EQ(ParseDecimal(QStringLiteral("x1")), 0);
  EXPECT_EQ(ParseDecimal(QStringLiteral("99999999999999999999")), INT_MAX);
}

TEST_F(Resolve, ResolveHost) {
  struct Case {
    const char* host;
    const char* address;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},          {" 10.1.2.3 ", "10.1.2.3"}, {"255.255.255.255", "255.255.255.255"},
      {"192.168.001.010", "192.168.1.10"},  // decimal, not octal
      {"0001.2.3.4", "1.2.3.4"},           {"localhost", "127.0.0.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Dotted(ResolveHost(QString::fromLatin1(c.host))), QString::fromLatin1(c.address)) << c.host;

  EXPECT_EQ(RaisedBy([] { ResolveHost(QString()); }),
            QStringLiteral("Winsock Resolve Host: '' Invalid Hostname."));
  QString longName(257, QLatin1Char('a'));
  EXPECT_EQ(RaisedBy([&] { ResolveHost(longName); }),
            QStringLiteral("Winsock Resolve Host: '") + longName + QStringLiteral("' Invalid Hostname."));
  // Not a dotted address (a part above 255): handed to the name service.
  EXPECT_EQ(RaisedBy([] { ResolveHost(QStringLiteral("300.1.1.1")); }),
            QStringLiteral(
                "Winsock Resolve Host: Cannot convert host address '300.1.1.1' - Host not found (#11001)"));
}

TEST_F(Resolve, ResolvePort) {
  EXPECT_EQ(ResolvePort(QStringLiteral("10001"), QStringLiteral("tcp")), 10001);
  EXPECT_EQ(ResolvePort(QStringLiteral("65535"), QStringLiteral("tcp")), 65535);
  EXPECT_EQ(ResolvePort(QStringLiteral("0"), QStringLiteral("tcp")), 0);
  EXPECT_EQ(ResolvePort(QStringLiteral("5000 "), QStringLiteral("tcp")), 5000);  // LocalPort is not trimmed
  EXPECT_EQ(ResolvePort(QStringLiteral("ftp"), QStringLiteral("tcp")), 21);
  EXPECT_EQ(ResolvePort(QStringLiteral("domain"), QStringLiteral("udp")), 53);
  struct Case {
    const char* port;
    const char* proto;
    const char* text;
  };
  const Case bad[] = {
      {"", "tcp", "Winsock Resolve Port: Invalid Port."},
      {"0123456789012345678901234567890123", "tcp", "Winsock Resolve Port: Invalid Port."},
      {"80", "", "Winsock Resolve Port: Invalid Proto."},
      {"100001", "tcp", "Winsock Resolve Port: Invalid Port."},  // no longer cut to 16 bits
      {"65536", "tcp", "Winsock Resolve Port: Invalid Port."},
      {"80abc", "tcp", "Winsock Resolve Port: Invalid Port."},
      {"80 1", "tcp", "Winsock Resolve Port: Invalid Port."},
      {"99999999999999999999", "tcp", "Winsock Resolve Port: Invalid Port."},
      {"nosuchservice", "tcp",
       "Winsock Resolve Port: Cannot convert port 'nosuchservice' - No Data (#11004)"},
  };
  for (const auto& c : bad)
    EXPECT_EQ(RaisedBy([&] { ResolvePort(QString::fromLatin1(c.port), QString::fromLatin1(c.proto)); }),
              QString::fromLatin1(c.text))
        << c.port;
}

TEST_F(Resolve, ResolveProto) {
  struct Case {
    const char* proto;
    int number;
  };
  const Case cases[] = {{"tcp", 6}, {"TCP ", 6}, {"udp", 17}, {"raw", 255}, {"17", 17}, {"icmp", 1}};
  for (const auto& c : cases) EXPECT_EQ(ResolveProto(QString::fromLatin1(c.proto)), c.number) << c.proto;
  EXPECT_EQ(RaisedBy([] { ResolveProto(QString()); }),
            QStringLiteral("Winsock Resolve Proto: Invalid Protocol."));
  EXPECT_EQ(RaisedBy([] { ResolveProto(QStringLiteral("Bogus")); }),
            QStringLiteral("Winsock Resolve Proto: Cannot convert protocol 'bogus' - No Data (#11004)"));
}

TEST_F(Resolve, DnsLookupOfADottedAddressAnswersAtOnce) {
  TAsyncSocket s;
  EventLog log;
  log.Attach(s);
  s.DnsLookup(QStringLiteral("10.1.2.3"));
  EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 0)});
  EXPECT_EQ(s.DnsResult(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(s.DnsResultList(), QStringList{QStringLiteral("10.1.2.3")});
  s.DnsLookup(QStringLiteral("010.001.002.003"));
  EXPECT_EQ(s.DnsResult(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(RaisedBy([&] { s.DnsLookup(QString()); }), QStringLiteral("DNS lookup: invalid host name."));
}

TEST_F(Resolve, DnsLookupOfLocalhostThroughTheEventLoop) {
  TAsyncSocket s;
  EventLog log;
  log.Attach(s);
  s.DnsLookup(QStringLiteral("localhost"));
  EXPECT_FALSE(log.Has("DnsLookupDone"));  // the answer comes as a message
  ASSERT_TRUE(PumpUntil([&] { return log.Has("DnsLookupDone"); }));
  EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 0)});
  EXPECT_EQ(log.Events()[0].thread, QThread::currentThread());
  EXPECT_EQ(s.DnsResult(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(s.DnsResultList().value(0), QStringLiteral("127.0.0.1"));

  s.DnsLookup(QStringLiteral("no-such-host.invalid"));
  ASSERT_TRUE(PumpUntil([&] { return log.Count("DnsLookupDone") == 2; }));
  EXPECT_EQ(log.Events().back(), Ev("DnsLookupDone", 11001));
  EXPECT_TRUE(s.DnsResult().isEmpty());
}

TEST_F(Resolve, CancelledDnsLookupReportsInterruptedOnly) {
  TAsyncSocket s;
  EventLog log;
  log.Attach(s);
  s.DnsLookup(QStringLiteral("localhost"));
  s.CancelDnsLookup();
  EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 10004)});
  PumpFor(300);
  EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 10004)});
  s.CancelDnsLookup();  // nothing runs: nothing happens
  EXPECT_EQ(log.Count("DnsLookupDone"), 1);
}

TEST_F(Resolve, ACancelAfterTheReplyWasQueuedStillCancels) {
  TAsyncSocket s;
  EventLog log;
  log.Attach(s);
  s.DnsLookup(QStringLiteral("localhost"));
  // The library answers meanwhile; its reply waits, undelivered, in the queue.
  QThread::msleep(300);
  s.CancelDnsLookup();
  EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 10004)});
  PumpFor(100);
  EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 10004)});
  EXPECT_TRUE(s.DnsResult().isEmpty());
  // The next lookup is not taken for the dropped reply.
  s.DnsLookup(QStringLiteral("localhost"));
  ASSERT_TRUE(PumpUntil([&] { return log.Count("DnsLookupDone") == 2; }));
  EXPECT_EQ(log.Events().back(), Ev("DnsLookupDone", 0));
  EXPECT_EQ(s.DnsResult(), QStringLiteral("127.0.0.1"));
}

TEST_F(Resolve, DestroyingDuringALookupIsQuiet) {
  EventLog log;
  {
    TAsyncSocket s;
    log.Attach(s);
    s.DnsLookup(QStringLiteral("localhost"));
  }
  PumpFor(200);
  EXPECT_TRUE(log.Events().empty());
}

TEST_F(Resolve, DestroyingTheLastSocketDoesNotWaitForItsLookup) {
  HoldSlowLookups();
  EventLog log;
  auto s = std::make_unique<TAsyncSocket>();
  log.Attach(*s);
  s->DnsLookup(QStringLiteral("receiver.slow.test"));
  ASSERT_TRUE(PumpUntil([] { return SlowLookupsRunning() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  s.reset();  // the last socket: the library is cleaned up and unloaded
  const auto took = std::chrono::steady_clock::now() - start;
  ReleaseSlowLookups();
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_TRUE(PumpUntil([] { return SlowLookupsRunning() == 0; }));
  PumpFor(50);
  EXPECT_TRUE(log.Events().empty());

  // The library works as before once the lookup has ended, and unloads.
  {
    TAsyncSocket again;
    log.Attach(again);
    again.DnsLookup(QStringLiteral("localhost"));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("DnsLookupDone"); }));
    EXPECT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 0)});
  }
  EXPECT_EQ(kvx::SocketObjectCount(), 0);
  void* h = dlopen(KVX_SOCKET_LIB, RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  EXPECT_EQ(h, nullptr);
}

TEST_F(Resolve, ReverseLookupOfLoopback) {
  TAsyncSocket s;
  EventLog log;
  log.Attach(s);
  s.ReverseDnsLookupSync(QStringLiteral("127.0.0.1"));
  ASSERT_EQ(log.Events(), std::vector<Event>{Ev("DnsLookupDone", 0)});
  EXPECT_EQ(s.DnsResult(), QStringLiteral("localhost"));
  s.ReverseDnsLookup(QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(PumpUntil([&] { return log.Count("DnsLookupDone") == 2; }));
  EXPECT_EQ(log.Events().back(), Ev("DnsLookupDone", 0));
  EXPECT_EQ(s.DnsResultList().value(0), QStringLiteral("localhost"));
}

TEST(SocketErrorTexts, All51Codes) {
  const std::pair<int, const char*> table[] = {
      {0, "No Error"},
      {10004, "Interrupted system call"},
      {10009, "Bad file number"},
      {10013, "Permission denied"},
      {10014, "Bad address"},
      {10022, "Invalid argument"},
      {10024, "Too many open files"},
      {10035, "Operation would block"},
      {10036, "Operation now in progress"},
      {10037, "Operation already in progress"},
      {10038, "Socket operation on non-socket"},
      {10039, "Destination address required"},
      {10040, "Message too long"},
      {10041, "Protocol wrong type for socket"},
      {10042, "Protocol not available"},
      {10043, "Protocol not supported"},
      {10044, "Socket type not supported"},
      {10045, "Operation not supported on socket"},
      {10046, "Protocol family not supported"},
      {10047, "Address family not supported by protocol family"},
      {10048, "Address already in use"},
      {10049, "Address not available"},
      {10050, "Network is down"},
      {10051, "Network is unreachable"},
      {10052, "Network dropped connection on reset"},
      {10053, "Connection aborted"},
      {10054, "Connection reset by peer"},
      {10055, "No buffer space available"},
      {10056, "Socket is already connected"},
      {10057, "Socket is not connected"},
      {10058, "Can't send after socket shutdown"},
      {10059, "Too many references: can't splice"},
      {10060, "Connection timed out"},
      {10061, "Connection refused"},
      {10062, "Too many levels of symbolic links"},
      {10063, "File name too long"},
      {10064, "Host is down"},
      {10065, "No route to host"},
      {10066, "Directory not empty"},
      {10067, "Too many processes"},
      {10068, "Too many users"},
      {10069, "Disc quota exceeded"},
      {10070, "Stale NFS file handle"},
      {10071, "Too many levels of remote in path"},
      {10091, "Network sub-system is unusable"},
      {10092, "WinSock DLL cannot support this application"},
      {10093, "WinSock not initialized"},
      {11001, "Host not found"},
      {11002, "Non-authoritative host not found"},
      {11003, "Non-recoverable error"},
      {11004, "No Data"},
  };
  static_assert(std::size(table) == 51);
  for (const auto& [code, text] : table) {
    EXPECT_EQ(WinsockErrorDesc(code), QString::fromLatin1(text)) << code;
    EXPECT_EQ(WinsockErrorMsg(code),
              QString::fromLatin1(text) + QStringLiteral(" (#") + QString::number(code) + QLatin1Char(')'));
  }
  for (int code : {12, 10001, 10072, 10090, 10094, 11000, 11005, -1})
    EXPECT_EQ(WinsockErrorDesc(code), QStringLiteral("Not a WinSock error")) << code;
  EXPECT_EQ(WinsockErrorMsg(10061), QStringLiteral("Connection refused (#10061)"));
  EXPECT_EQ(SystemErrorMsg(2), QStringLiteral("No such file or directory (#2)"));
}

}  // namespace
