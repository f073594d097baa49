// The SOCKS 4, 4A and 5 client layer against a scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

// One step of the server's part of a negotiation.
struct Step {
  // Kind selects what Run does with the step; a Close step ends Run at once, so no step after it
  // is ever played.
  enum Kind { Read, Write, WriteBytewise, Close } kind;
  std::string bytes;  // Write: what to send
  size_t count = 0;   // Read: how many bytes to take
};

// ReadN(n) waits for n bytes beyond those already recorded, so each read step counts on from where
// the previous step stopped.
Step ReadN(size_t n) { return {Step::Read, {}, n}; }
Step Write(std::string b) { return {Step::Write, std::move(b), 0}; }
// Trickle sends one byte at a time, 15 ms apart, so the client has to build each reply from
// several partial reads.
Step Trickle(std::string b) { return {Step::WriteBytewise, std::move(b), 0}; }
// Hangup closes the accepted connection and ends the server thread; nothing later in the script
// runs and no trailing bytes are recorded.
Step Hangup() { return {Step::Close, {}, 0}; }

// Each integer is cast to char, so values above 127, such as 192 or 0xFF, land in the string as
// the intended byte.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// Accepts one connection and plays its script, recording every byte it
// receives, then keeps reading until it is stopped.
class ScriptedServer {
 public:
  // The listener is bound and listening before the thread starts, so a client given PortText can
  // connect as soon as the constructor returns.
  explicit ScriptedServer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = BindLoopback(SOCK_STREAM, port_);
    ::listen(listener_, 4);
    thread_ = std::thread([this] { Run(); });
  }
  // stop_ is set before the join so that Run leaves its 20 ms poll loops; the descriptors are
  // closed only after the thread has stopped using them.
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    if (conn_ >= 0) ::close(conn_);
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  QString PortText() const { return QString::number(port_); }
  bool Accepted() const { return accepted_; }
  // Copies under mu_ because the server thread appends to received_ while the test thread reads
  // it.
  std::string Received() const {
    std::lock_guard lock(mu_);
    return received_;
  }

 private:
  // Polls with a timeout so that every loop calling it looks at stop_ again at least once per
  // interval.
  bool WaitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // Takes at most want bytes so that a read step never swallows bytes of a later step; otherwise
  // the next target, counted from the recorded size, would be set too far. Returns false on end of
  // stream or error, and that ends Run.
  bool ReadSome(size_t want) {
    char buf[4096];
    ssize_t r = ::recv(conn_, buf, std::min(want, sizeof buf), 0);
    if (r <= 0) return false;
    std::lock_guard lock(mu_);
    received_.append(buf, static_cast<size_t>(r));
    return true;
  }
  // Waits up to 5 seconds for the client to connect, then plays the steps in order; a failed read
  // or a Close step ends the thread early.
  void Run() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stop_ && !WaitReadable(listener_, 20))
      if (std::chrono::steady_clock::now() > deadline) return;
    if (stop_) return;
    conn_ = ::accept(listener_, nullptr, nullptr);
    accepted_ = true;
    for (const Step& step : script_) {
      switch (step.kind) {
        case Step::Read: {
          // The target is cumulative: with 3 bytes already recorded, ReadN(18) waits until 21 have
          // arrived.
          size_t target = Received().size() + step.count;
          while (Received().size() < target) {
            if (stop_) return;
            if (WaitReadable(conn_, 20) && !ReadSome(target - Received().size())) return;
          }
          break;
        }
        // MSG_NOSIGNAL keeps a send to a peer that has already gone from raising SIGPIPE in the
        // test process.
        case Step::Write: ::send(conn_, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL); break;
        case Step::WriteBytewise:
          for (char c : step.bytes) {
            ::send(conn_, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
          }
          break;
        case Step::Close:
          ::close(conn_);
          // Setting -1 keeps the destructor from closing the connection a second time.
          conn_ = -1;
          return;
      }
    }
    // Once the script is done, everything the client still sends is recorded, so a client that
    // sends more than the expected request shows up as a mismatch.
    while (!stop_)
      if (WaitReadable(conn_, 20) && !ReadSome(4096)) return;
  }

  std::vector<Step> script_;
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
  // Written by the destructor and read by the server thread.
  std::atomic<bool> stop_{false};
  std::atomic<bool> accepted_{false};
  // Guards received_; mutable so that the const Received can lock it.
  mutable std::mutex mu_;
  std::string received_;
  std::thread thread_;
};

// A SOCKS 5 greeting that offers one method, 0 (no authentication); kMethodUser offers method 2
// (user name and password) instead. kConnect5 below comes to 5 + 11 + 2 = 18 bytes, with port
// 0x2711 = 10001 in network order, which is why the scripts take ReadN(18).
const std::string kMethodNone = Bytes({5, 1, 0});
const std::string kMethodUser = Bytes({5, 1, 2});
// The target 192.168.1.1:10001, always sent as a name.
const std::string kConnect5 = Bytes({5, 1, 0, 3, 11}) + "192.168.1.1" + Bytes({0x27, 0x11});
// Sub-negotiation version 1, then the length-prefixed "user" and "secret": 1 + 1 + 4 + 1 + 6 = 13
// bytes, matching ReadN(13).
const std::string kAuthUserSecret = Bytes({1, 4}) + "user" + Bytes({6}) + "secret";
const std::string kGranted5 = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x12, 0x34});
// An 8-byte SOCKS 4 reply: version byte 0, status 90 for granted, and six bytes of port and
// address left at zero.
const std::string kGranted4 = Bytes({0, 90, 0, 0, 0, 0, 0, 0});

// A success reply whose bound address is a name made of length 'n' bytes, followed by port 0x0050;
// the length has to fit in one byte, so 255 is the largest value the cases use.
std::string NameReply(size_t length) {
  return Bytes({5, 0, 0, 3, static_cast<int>(length)}) + std::string(length, 'n') + Bytes({0x00, 0x50});
}

struct SocksCase {
  const char* name;
  QString level;
  bool authenticate;
  QString addr;
  // The server's part; an empty script plays nothing once the connection is accepted.
  std::vector<Step> script;
  std::string request;      // every byte the server must have seen
  std::vector<Event> tail;  // events after the TCP connect to the server
  std::string data;         // what the application must receive
  // Empty means the test checks neither the bound address nor the relay state.
  QString boundAddr;
};

// gtest calls this to print a parameter, so a failing case is shown by its name rather than by a
// dump of its fields.
void PrintTo(const SocksCase& c, std::ostream* os) { *os << c.name; }

// The three state changes every case sees before the SOCKS layer reports; each case's tail follows
// them.
const std::vector<Event> kConnecting = {Ev("ChangeState", wsOpened), Ev("ChangeState", wsConnecting),
                                        Ev("ChangeState", wsConnected)};

// Appends SocksError, then SessionConnected and SessionClosed that both carry the same code, with
// the change to wsClosed between them. Cases that end another way, such as the hang-up or the
// unresolved target, spell out their own tail.
std::vector<Event> Failed(std::vector<Event> before, int code) {
  before.push_back(Ev("SocksError", code));
  before.push_back(Ev("SessionConnected", code));
  before.push_back(Ev("ChangeState", wsClosed));
  before.push_back(Ev("SessionClosed", code));
  return before;
}

const SocksCase kSocksCases[] = {
    {.name = "Socks5WithoutAuthentication",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(kGranted5)},
     .request = kMethodNone + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SessionConnected", 0)},
     .data = "",
     .boundAddr = "127.0.0.1"},
    {.name = "Socks5WithAuthentication",
     .level = "5",
     .authenticate = true,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 2})), ReadN(13), Write(Bytes({1, 0})), ReadN(18), Write(kGranted5)},
     .request = kMethodUser + kAuthUserSecret + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SocksAuthState", socksAuthStart),
              Ev("SocksAuthState", socksAuthSuccess), Ev("SessionConnected", 0)},
     .data = "",
     .boundAddr = "127.0.0.1"},
    {.name = "Socks5AuthenticationOfferedNotRequired",
     .level = "5",
     .authenticate = true,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(kGranted5)},
     .request = kMethodUser + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SocksAuthState", socksAuthNotRequired), Ev("SessionConnected", 0)},
     .data = "",
     .boundAddr = "127.0.0.1"},
    {.name = "Socks5MethodRefused",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0xFF}))},
     .request = kMethodNone,
     .tail = Failed({Ev("SocksConnected", 0)}, 20003),
     .data = "",
     .boundAddr = ""},
    {.name = "Socks5AuthenticationFailure",
     .level = "5",
     .authenticate = true,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 2})), ReadN(13), Write(Bytes({1, 1}))},
     .request = kMethodUser + kAuthUserSecret,
     .tail = Failed({Ev("SocksConnected", 0), Ev("SocksAuthState", socksAuthStart)}, 20015),
     .data = "",
     .boundAddr = ""},
    {.name = "Socks5ServerHangsUpDuringAuthentication",
     .level = "5",
     .authenticate = true,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 2})), ReadN(13), Hangup()},
     .request = kMethodUser + kAuthUserSecret,
     .tail = {Ev("SocksConnected", 0), Ev("SocksAuthState", socksAuthStart),
              Ev("SocksAuthState", socksAuthFailure), Ev("SessionClosed", 0), Ev("ChangeState", wsClosed)},
     .data = "",
     .boundAddr = ""},
    {.name = "Socks5RepliesInSingleBytes",
     .level = "5",
     .authenticate = true,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Trickle(Bytes({5, 2})), ReadN(13), Trickle(Bytes({1, 0})), ReadN(18),
                Trickle(kGranted5)},
     .request = kMethodUser + kAuthUserSecret + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SocksAuthState", socksAuthStart),
              Ev("SocksAuthState", socksAuthSuccess), Ev("SessionConnected", 0)},
     .data = "",
     .boundAddr = "127.0.0.1"},
    {.name = "Socks5ReplyFollowedByData",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(kGranted5 + "HELLO\r\n")},
     .request = kMethodNone + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SessionConnected", 0)},
     .data = "HELLO\r\n",
     .boundAddr = "127.0.0.1"},
    {.name = "Socks5LongBoundName",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(NameReply(200) + "tail")},
     .request = kMethodNone + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SessionConnected", 0)},
     .data = "tail",
     .boundAddr = QString(200, QLatin1Char('n'))},
    {.name = "Socks5LongestBoundNameWithMoreDataThanFits",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(NameReply(255) + std::string(3000, 'd'))},
     .request = kMethodNone + kConnect5,
     .tail = {Ev("SocksConnected", 0), Ev("SessionConnected", 0)},
     .data = std::string(3000, 'd'),
     .boundAddr = QString(255, QLatin1Char('n'))},
    {.name = "Socks5ConnectionRefusedByServer",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}))},
     .request = kMethodNone + kConnect5,
     .tail = Failed({Ev("SocksConnected", 0)}, 20008),
     .data = "",
     .boundAddr = ""},
    {.name = "Socks5UnassignedReplyCode",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(Bytes({5, 9, 0, 1, 0, 0, 0, 0, 0, 0}))},
     .request = kMethodNone + kConnect5,
     .tail = Failed({Ev("SocksConnected", 0)}, 20012),
     .data = "",
     .boundAddr = ""},
    {.name = "Socks5UnknownAddressType",
     .level = "5",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(3), Write(Bytes({5, 0})), ReadN(18), Write(Bytes({5, 0, 0, 4, 0, 0, 0, 0}))},
     .request = kMethodNone + kConnect5,
     .tail = Failed({Ev("SocksConnected", 0)}, 20011),
     .data = "",
     .boundAddr = ""},
    {.name = "Socks4Granted",
     .level = "4",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(11), Write(kGranted4 + "X")},
     .request = Bytes({4, 1, 0x27, 0x11, 192, 168, 1, 1}) + "kv" + Bytes({0}),
     .tail = {Ev("SocksConnected", 0), Ev("SessionConnected", 0)},
     .data = "X",
     .boundAddr = ""},
    {.name = "Socks4Refused",
     .level = "4",
     .authenticate = false,
     .addr = "192.168.1.1",
     .script = {ReadN(11), Write(Bytes({0, 91, 0, 0, 0, 0, 0, 0}))},
     .request = Bytes({4, 1, 0x27, 0x11, 192, 168, 1, 1}) + "kv" + Bytes({0}),
     .tail = Failed({Ev("SocksConnected", 0)}, 20016),
     .data = "",
     .boundAddr = ""},
    // Resolved by the client: a host that cannot be resolved ends it with
    // nothing sent and no session announced.
    {.name = "Socks4TargetNotResolved",
     .level = "4",
     .authenticate = false,
     .addr = QString(257, QLatin1Char('h')),
     .script = {},
     .request = "",
     .tail = {Ev("SocksConnected", 0), Ev("SocksError", 20017), Ev("ChangeState", wsClosed),
              Ev("SessionClosed", 20017)},
     .data = "",
     .boundAddr = ""},
    {.name = "Socks4ARequestCarriesTheHostName",
     .level = "4a",
     .authenticate = false,
     .addr = "receiver.example",
     .script = {ReadN(28), Trickle(kGranted4)},
     .request = Bytes({4, 1, 0x27, 0x11, 0, 0, 0, 1}) + "kv" + Bytes({0}) + "receiver.example" + Bytes({0}),
     .tail = {Ev("SocksConnected", 0), Ev("SessionConnected", 0)},
     .data = "",
     .boundAddr = ""},
};

class SocksTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltSocketLibrary(); }

  std::unique_ptr<TAsyncSocket> Client(const QString& socksPort, const QString& level = QStringLiteral("5"),
                                       bool authenticate = false,
                                       const QString& addr = QStringLiteral("192.168.1.1")) {
    auto s = std::make_unique<TAsyncSocket>();
    log.Attach(*s);
    s->OnSocksConnected = [this](QObject*, quint16 e) { log.Add("SocksConnected", e); };
    s->OnSocksAuthState = [this](QObject*, TSocksAuthState a) { log.Add("SocksAuthState", a); };
    // The last error text is kept so that tests can check the message as well as the code.
    s->OnSocksError = [this](QObject*, int e, const QString& msg) {
      log.Add("SocksError", e);
      socksErrorText = msg;
    };
    s->SetProto(QStringLiteral("tcp"));
    s->SetAddr(addr);
    s->SetPort(QStringLiteral("10001"));
    s->SetSocksServer(QStringLiteral("127.0.0.1"));
    s->SetSocksPort(socksPort);
    s->SetSocksLevel(level);
    // SOCKS 4 and 4A carry the user code "kv" (two bytes of their requests), and SOCKS 5 carries
    // "user".
    s->SetSocksUsercode(level == QLatin1String("5") ? QStringLiteral("user") : QStringLiteral("kv"));
    s->SetSocksPassword(QStringLiteral("secret"));
    s->SetSocksAuthentication(authenticate ? socksAuthenticateUsercode : socksNoAuthentication);
    return s;
  }

  EventLog log;
  QString socksErrorText;
};

class SocksScriptTest : public SocksTest, public ::testing::WithParamInterface<SocksCase> {};

TEST_P(SocksScriptTest, NegotiatesAsScripted) {
  const SocksCase& c = GetParam();
  ScriptedServer server(c.script);
  auto s = Client(server.PortText(), c.level, c.authenticate, c.addr);
  s->Connect();
  // Stops at either ending: a close, or a connection together with all the data the case expects.
  ASSERT_TRUE(PumpUntil([&] {
    return log.Has("SessionClosed") ||
           (log.Has("SessionConnected") && log.Received().size() >= c.data.size());
  }));
  // Gives late or repeated events time to arrive before the whole sequence is compared.
  PumpFor(60);
  std::vector<Event> want = kConnecting;
  want.insert(want.end(), c.tail.begin(), c.tail.end());
  EXPECT_EQ(log.Lifecycle(), want);
  // The server thread records bytes on its own schedule, so the test waits for the full request
  // length before comparing.
  EXPECT_TRUE(PumpUntil([&] { return server.Received().size() >= c.request.size(); }, 2000));
  EXPECT_EQ(server.Received(), c.request);
  EXPECT_EQ(log.Received(), c.data);
  // Only the successful SOCKS 5 cases name a bound address; in those the socket must also be
  // connected and relaying.
  if (!c.boundAddr.isEmpty()) {
    EXPECT_EQ(s->SocksBoundAddr(), c.boundAddr);
    EXPECT_EQ(s->State(), wsConnected);
    EXPECT_EQ(s->CurrentSocksState(), socksRelay);
  }
  // The session is announced before its first data.
  auto events = log.Events();
  auto connected = std::find(events.begin(), events.end(), Ev("SessionConnected", 0));
  auto data =
      std::find_if(events.begin(), events.end(), [](const Event& e) { return e.name == "DataAvailable"; });
  // If DataAvailable never fired, find_if yields end, which orders after any SessionConnected
  // found; the data comparison above catches that case.
  if (!c.data.empty()) {
    EXPECT_LT(connected - events.begin(), data - events.begin());
  }
}

// The case name becomes the test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, SocksScriptTest, ::testing::ValuesIn(kSocksCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocksTest, ErrorTextsAndLayerStateAfterAFailure) {
  // The server refuses every offered method with 0xFF, which ends the session with a SOCKS error.
  ScriptedServer server({ReadN(3), Write(Bytes({5, 0xFF}))});
  auto s = Client(server.PortText());
  s->Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionClosed"); }));
  EXPECT_EQ(socksErrorText, QStringLiteral("authentification method not acceptable"));
  // A close forgets the server: the next connect goes straight to a target.
  EXPECT_TRUE(s->SocksServer().isEmpty());
  EXPECT_TRUE(s->SocksPort().isEmpty());
  // The level and the user code survive the close; only the server and its port are cleared.
  EXPECT_EQ(s->SocksLevel(), QStringLiteral("5"));
  EXPECT_EQ(s->SocksUsercode(), QStringLiteral("user"));

  // The second connect goes to a plain peer: no SocksConnected event, and the bytes arrive without
  // any SOCKS framing.
  LocalPeer peer;
  log.Clear();
  s->SetPort(peer.PortText());
  s->SetAddr(QStringLiteral("127.0.0.1"));
  s->Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionConnected"); }));
  EXPECT_FALSE(log.Has("SocksConnected"));
  s->SendStr(QByteArray("plain"));
  EXPECT_EQ(peer.Read(5), "plain");
}

// A connect refused before any socket exists leaves nothing of the server
// behind: a direct connect afterwards reaches its own target unnegotiated.
TEST_F(SocksTest, RefusedConnectLeavesNoNegotiationBehind) {
  auto s = Client(QString::number(ClosedPort()));
  s->SetAddr(QString());
  try {
    s->Connect();
    ADD_FAILURE() << "connected without an address";
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Connect: No IP Address Specified"));
  }
  // A Connect that throws before making a socket leaves the SOCKS state at socksRelay.
  EXPECT_EQ(s->CurrentSocksState(), socksRelay);

  LocalPeer peer;
  // The test clears the server itself before the direct connect.
  s->SetSocksServer(QString());
  s->SetPort(peer.PortText());
  s->SetAddr(QStringLiteral("127.0.0.1"));
  s->Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionConnected"); }));
  EXPECT_FALSE(log.Has("SocksConnected"));
  s->SendStr(QByteArray("plain"));
  EXPECT_EQ(peer.Read(5), "plain");
}

// Each SOCKS 4 refusal status maps to its own code and text; 94 is not among the known statuses
// and is reported by its number.
TEST_F(SocksTest, Socks4ReplyTextsForEachRefusal) {
  struct Row {
    int code;
    int error;
    const char* text;
  } rows[] = {{91, 20016, "request rejected or failed"},
              {92, 20008, "connection refused"},
              {93, 20015, "authentification failed"},
              {94, 20012, "unassigned error #94"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // A new server for each row, because each one plays a single connection.
    ScriptedServer server({ReadN(11), Write(Bytes({0, r.code, 0, 0, 0, 0, 0, 0}))});
    // Cleared before the client is made, so the index below counts only this row's events.
    log.Clear();
    auto s = Client(server.PortText(), QStringLiteral("4"));
    s->Connect();
    ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionClosed"); }));
    EXPECT_EQ(log.Count("SocksError"), 1);
    auto events = log.Lifecycle();
    // Index 4 follows the three kConnecting changes and SocksConnected at index 3.
    ASSERT_GT(events.size(), 4u);
    EXPECT_EQ(events[4], Ev("SocksError", r.error));
    EXPECT_EQ(socksErrorText, QString::fromLatin1(r.text));
  }
}

// Nothing listens on the SOCKS port, so the TCP connect to the server fails.
TEST_F(SocksTest, FailedConnectToTheServerSendsNothingMore) {
  auto s = Client(QString::number(ClosedPort()));
  s->Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.Has("SessionClosed"); }));
  PumpFor(50);
  std::vector<Event> want = kConnecting;
  // The refused connect shows 10061 in SocksConnected and SessionConnected, but no SocksError
  // follows and SessionClosed carries 0.
  want.insert(want.end(), {Ev("SocksConnected", 10061), Ev("SessionConnected", 10061),
                           Ev("ChangeState", wsClosed), Ev("SessionClosed", 0)});
  // Compares all events, not just the lifecycle, so no DataSent or data event may appear.
  EXPECT_EQ(log.Events(), want);
  EXPECT_EQ(s->State(), wsClosed);
}

TEST_F(SocksTest, LevelSetter) {
  TAsyncSocket s;
  EXPECT_EQ(s.SocksLevel(), QStringLiteral("5"));
  struct Row {
    const char* value;
    const char* stored;  // nullptr: refused, the level stays
  } rows[] = {{"4", "4"},      {"4a", "4A"},   {"4A", "4A"}, {"5", "5"},
              {"4b", nullptr}, {"6", nullptr}, {"", nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    // Each row starts from level 4, so a refusal shows as the level still reading "4".
    s.SetSocksLevel(QStringLiteral("4"));
    try {
      s.SetSocksLevel(QString::fromLatin1(r.value));
      EXPECT_TRUE(r.stored);
    } catch (const ESocketException& e) {
      EXPECT_FALSE(r.stored);
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid socks level. Must be 4, 4A or 5."));
    }
    EXPECT_EQ(s.SocksLevel(), QString::fromLatin1(r.stored ? r.stored : "4"));
  }
}

TEST_F(SocksTest, SettersRefusedWhileNotClosed) {
  // The server reads the 3-byte greeting and never answers, which holds the client in method
  // negotiation while the setters are tried.
  ScriptedServer server({ReadN(3)});
  auto s = Client(server.PortText());
  s->Connect();
  auto refused = [&](const std::function<void()>& set, const char* text) {
    try {
      set();
      ADD_FAILURE() << text;
    } catch (const ESocketException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(text));
    }
  };
  refused([&] { s->SetSocksLevel(QStringLiteral("4")); }, "Can't change socks level if not closed");
  refused([&] { s->SetSocksServer(QStringLiteral("x")); }, "Can't change socks server if not closed");
  refused([&] { s->SetSocksPort(QStringLiteral("1")); }, "Can't change socks port if not closed");
  refused([&] { s->Listen(); }, "Listening is not supported thru socks server");
  refused([&] { s->Connect(); }, "Connect: Socket already in use");
  // The refused calls leave the negotiation where it was.
  EXPECT_EQ(s->CurrentSocksState(), socksNegotiateMethod);
}

TEST_F(SocksTest, OnlyTcpGoesThroughTheServer) {
  // Port 1080 is never contacted: Connect refuses UDP with a SOCKS server before anything else
  // happens.
  auto s = Client(QStringLiteral("1080"));
  s->SetProto(QStringLiteral("udp"));
  try {
    s->Connect();
    ADD_FAILURE() << "connected";
  } catch (const ESocketException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TCP is the only protocol supported thru socks server"));
  }
  EXPECT_EQ(s->State(), wsClosed);
}

// Requests are never built past what they can carry: an over-long text is
// refused by Connect before any connection is made.
TEST_F(SocksTest, OverlongTextsAreRefusedBeforeAnythingIsSent) {
  struct Row {
    const char* name;
    const char* level;
    bool authenticate;
    int user;
    int password;
    int host;
    bool accepted;
  } rows[] = {
      {"socks4 user at limit", "4", false, 119, 0, 11, true},
      {"socks4 user over", "4", false, 120, 0, 11, false},
      {"socks4A user and host at limit", "4A", false, 100, 0, 18, true},
      {"socks4A user and host over", "4A", false, 101, 0, 18, false},
      {"socks5 host at limit", "5", false, 4, 6, 121, true},
      {"socks5 host over", "5", false, 4, 6, 122, false},
      {"socks5 credentials at limit", "5", true, 100, 25, 11, true},
      {"socks5 credentials over", "5", true, 100, 26, 11, false},
      {"socks5 long credentials unused", "5", false, 200, 200, 11, true},
  };
  // The lengths put every accepted row at a 128-byte request and every refused row at 129: SOCKS 4
  // is 8 + 119 + 1, SOCKS 4A 8 + 100 + 1 + 18 + 1, the SOCKS 5 connect 5 + 121 + 2, and the
  // credentials 1 + 1 + 100 + 1 + 25. Without authentication the credentials are not sent, so 200
  // and 200 pass.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LocalPeer server;  // listens; must never see a connection when refused
    TAsyncSocket s;
    s.SetPort(QStringLiteral("10001"));
    QString host = QStringLiteral("192.168.1.1");
    // A length of 11 keeps the dotted target, which SOCKS 4 sends as four address bytes; any other
    // length becomes a name of that many 'h'.
    if (r.host != 11) host = QString(r.host, QLatin1Char('h'));
    s.SetAddr(host);
    s.SetSocksServer(QStringLiteral("127.0.0.1"));
    s.SetSocksPort(server.PortText());
    s.SetSocksLevel(QString::fromLatin1(r.level));
    s.SetSocksUsercode(QString(r.user, QLatin1Char('u')));
    s.SetSocksPassword(QString(r.password, QLatin1Char('p')));
    s.SetSocksAuthentication(r.authenticate ? socksAuthenticateUsercode : socksNoAuthentication);
    bool raised = false;
    try {
      s.Connect();
    } catch (const ESocketException& e) {
      raised = true;
      EXPECT_TRUE(e.Message().contains(QStringLiteral("too long"))) << e.Message().toStdString();
    }
    EXPECT_EQ(raised, !r.accepted);
    // An accepted Connect returns while it is still connecting to the server; a refused one leaves
    // the socket closed.
    EXPECT_EQ(s.State(), r.accepted ? wsConnecting : wsClosed);
    // A refused row waits only 150 ms for a connection that must not come.
    EXPECT_EQ(server.Accept(r.accepted ? 3000 : 150), r.accepted);
  }
}

}  // namespace
