// The line layer (lines, limit, echo and editing) and the synchronous wait.
#include <gtest/gtest.h>

#include <QTimer>

#include <time.h>

#include <memory>

#include "AsyncSocketTestSupport.h"

namespace {

using namespace kvx::test;

// How the data handler reads during a line case.
enum class Reader { WholeLine, ThreeBytePieces, SwitchOffAfterFirstLine };

struct LineCase {
  const char* name;
  std::vector<std::string> packets;  // each one read by the socket before the next is sent
  std::vector<std::string> lines;    // lines offered, as the handler read them
  std::string unframed;              // read after line mode went off
  // Bytes held in the line buffer after all packets.
  int held;                          // bytes left in the line buffer
  std::string echo;                  // what the peer got back
  // ThreeBytePieces takes a line in 3-byte reads; SwitchOffAfterFirstLine turns line mode off
  // after the first line.
  Reader reader = Reader::WholeLine;
  // Backspace and tab editing.
  bool edit = false;
  bool echoOn = false;
  // Line buffer limit in bytes.
  int limit = 65536;
  // Value the limit handler writes to its clear flag; true drops the held bytes.
  bool clearData = true;
  // The count passed to each limit event, in order.
  std::vector<int> limitEvents = {};
  std::string lineEnd = "\r\n";
  // Closes the peer after the packets; the unfinished line must be offered before the close event.
  bool closeAtEnd = false;
};

// gtest prints a parameter with this, so failures name the case.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// In LimitDropsTheBytes, 11 bytes against a limit of 10 raise one event with 11 and, cleared,
// leave 0 held; at exactly 10 bytes there is no event and all 10 stay held; a tab after "abc" at
// column 3 pads to column 8 with 5 blanks.
const LineCase kLineCases[] = {
    {"LineEndSplitAcrossReads", {"XY\r", "\nZW"}, {"XY\r\n"}, "", 2, ""},
    {"TwoLinesInOnePacket", {"ab\r\ncd\r\n"}, {"ab\r\n", "cd\r\n"}, "", 0, ""},
    {"ThreeByteLineEndOverThreeReads",
     {"aE", "N", "Dz"},
     {"aEND"},
     "",
     1,
     "",
     Reader::WholeLine,
     false,
     false,
     65536,
     true,
     {},
     "END"},
    {"SingleByteLineEnd",
     {"a\nb\n"},
     {"a\n", "b\n"},
     "",
     0,
     "",
     Reader::WholeLine,
     false,
     false,
     65536,
     true,
     {},
     "\n"},
    {"LimitDropsTheBytes", {"abcdefghijk"}, {}, "", 0, "", Reader::WholeLine, false, false, 10, true, {11}},
    {"LimitKeepsTheBytesWhenAsked",
     {"abcdefghijk", "x\r\n"},
     {"abcdefghijkx\r\n"},
     "",
     0,
     "",
     Reader::WholeLine,
     false,
     false,
     10,
     false,
     {11}},
    {"LimitNotReachedAtTheLimit", {"abcdefghij"}, {}, "", 10, "", Reader::WholeLine, false, false, 10},
    {"BackspaceEdits", {"XY\bZ\r\n"}, {"XZ\r\n"}, "", 0, "", Reader::WholeLine, true},
    {"BackspaceErasesAHeldByte", {"XY", "\bZ\r\n"}, {"XZ\r\n"}, "", 0, "", Reader::WholeLine, true},
    {"TabToTheNextStopWithEcho",
     {"abc\tZ\r\n"},
     {"abc     Z\r\n"},
     "",
     0,
     "abc     Z\r\n",
     Reader::WholeLine,
     true,
     true},
    {"TabAtAStopIsEightBlanks", {"\tZ\r\n"}, {"        Z\r\n"}, "", 0, "", Reader::WholeLine, true},
    {"BackspaceEcho", {"XY\bZ\r\n"}, {"XZ\r\n"}, "", 0, "XY\b \bZ\r\n", Reader::WholeLine, true, true},
    {"BackspaceAtTheStartEchoesNothing",
     {"\bA\r\n"},
     {"A\r\n"},
     "",
     0,
     "A\r\n",
     Reader::WholeLine,
     true,
     true},
    {"EchoWithoutEditing", {"a\bb\r\n"}, {"a\bb\r\n"}, "", 0, "a\bb\r\n", Reader::WholeLine, false, true},
    {"LineReadInPieces",
     {"abcdefg\r\nhi\r\n"},
     {"abcdefg\r\n", "hi\r\n"},
     "",
     0,
     "",
     Reader::ThreeBytePieces},
    {"SwitchedOffInsideTheHandler",
     {"l1\r\nrest\r\nmore"},
     {"l1\r\n"},
     "rest\r\nmore",
     0,
     "",
     Reader::SwitchOffAfterFirstLine},
    {"UnfinishedLineAtClose",
     {"done\r\npartial"},
     {"done\r\n", "partial"},
     "",
     0,
     "",
     Reader::WholeLine,
     false,
     false,
     65536,
     true,
     {},
     "\r\n",
     true},
};

// SetUp points TAsyncSocket at the built socket library.
class LineTest : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltSocketLibrary(); }

  // Records connect and close events in order, then pumps until the socket is connected and the
  // connect handler has run.
  std::unique_ptr<TAsyncSocket> Connected(LocalPeer& peer) {
    auto s = std::make_unique<TAsyncSocket>();
    s->OnSessionConnected = [this](QObject*, quint16 e) {
      order.push_back("connected " + std::to_string(e));
    };
    s->OnSessionClosed = [this](QObject*, quint16) { order.push_back("closed"); };
    s->SetPort(peer.PortText());
    s->SetAddr(QStringLiteral("127.0.0.1"));
    s->Connect();
    EXPECT_TRUE(peer.Accept());
    EXPECT_TRUE(PumpUntil([&] { return s->State() == wsConnected && !order.empty(); }));
    return s;
  }

  // Sends one packet and pumps until the socket has taken it.
  void Deliver(LocalPeer& peer, TAsyncSocket& s, const std::string& packet) {
    peer.Write(packet);
    // FIONREAD through the library reaching 0 means the socket has read the packet off the wire.
    EXPECT_TRUE(PumpUntil([&] {
      kvs_u_long waiting = 0;
      KVS_ENTRY(ioctlsocket)(s.HSocket(), static_cast<long>(KVS_FIONREAD), &waiting);
      return waiting == 0;
    }));
    // A few more milliseconds let the posted data handlers run.
    PumpFor(5);
  }

  // Event log shared by the handlers, so tests can check what came before the close.
  std::vector<std::string> order;
};

class LineModeTest : public LineTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineModeTest, OffersLines) {
  const LineCase& c = GetParam();
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  s->SetLineEnd(QByteArray::fromStdString(c.lineEnd));
  s->SetLineLimit(c.limit);
  s->SetLineEdit(c.edit);
  s->SetLineEcho(c.echoOn);
  std::vector<std::string> lines;
  std::string current;
  std::string unframed;
  std::vector<int> limitEvents;
  // Records each count and answers with the case's clear choice.
  s->OnLineLimitExceeded = [&](QObject*, int n, bool& clear) {
    limitEvents.push_back(n);
    clear = c.clearData;
  };
  s->OnDataAvailable = [&](QObject*, quint16) {
    if (!s->LineMode()) {
      unframed += s->ReceiveStr().toStdString();
      return;
    }
    if (c.reader == Reader::ThreeBytePieces) {
      char piece[3];
      int n = s->Receive(piece, 3);
      if (n > 0) current.append(piece, static_cast<size_t>(n));
      // Bytes of the line still unread mean the line is not done, so it is not recorded yet.
      if (s->RcvdCount() > 0) return;
    } else {
      current = s->ReceiveStr().toStdString();
    }
    lines.push_back(current);
    order.push_back("line " + current);
    current.clear();
    // Switching off inside the handler makes the remaining bytes arrive as unframed data.
    if (c.reader == Reader::SwitchOffAfterFirstLine) s->SetLineMode(false);
  };
  for (const auto& packet : c.packets) Deliver(peer, *s, packet);
  // The last line has no line end; it is offered just before the close event.
  if (c.closeAtEnd) {
    peer.CloseGracefully();
    ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.back(), "closed");
    EXPECT_EQ(order[order.size() - 2], "line " + c.lines.back());
  }
  PumpFor(10);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(unframed, c.unframed);
  EXPECT_EQ(s->LineBufferCount(), c.held);
  EXPECT_EQ(limitEvents, c.limitEvents);
  if (!c.closeAtEnd) {
    // Reads one byte more than expected so extra echo shows, and waits only briefly when none is
    // expected.
    EXPECT_EQ(peer.Read(c.echo.size() + 1, c.echo.empty() ? 50 : 200), c.echo);
  }
}

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Packets, LineModeTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineTest, DefaultsPassDataThrough) {
  LocalPeer peer;
  auto s = Connected(peer);
  EXPECT_FALSE(s->LineMode());
  EXPECT_EQ(s->LineEnd(), QByteArray("\r\n"));
  EXPECT_EQ(s->LineLimit(), 65536);
  EXPECT_FALSE(s->LineEcho());
  EXPECT_FALSE(s->LineEdit());
  std::string got;
  s->OnDataAvailable = [&](QObject*, quint16) { got += s->ReceiveStr().toStdString(); };
  Deliver(peer, *s, "no\r\nlines\r");
  EXPECT_EQ(got, "no\r\nlines\r");
  EXPECT_EQ(s->LineBufferCount(), 0);
  // ReadCount counts the 10 bytes delivered without line mode.
  EXPECT_EQ(s->ReadCount(), 10);
}

TEST_F(LineTest, ReadCountCountsEachLineOnce) {
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  s->OnDataAvailable = [&](QObject*, quint16) { s->ReceiveStr(); };
  Deliver(peer, *s, "one\r\ntwo\r\nthr");
  // "one\r\ntwo\r\n" is 10 bytes, each counted once; the 3 held bytes "thr" are not counted yet.
  EXPECT_EQ(s->ReadCount(), 10);
  EXPECT_EQ(s->LineBufferCount(), 3);
}

TEST_F(LineTest, SendLineAppendsTheLineEnd) {
  LocalPeer peer;
  auto s = Connected(peer);
  // 11 characters plus the two-byte line end make 13.
  EXPECT_EQ(s->SendLine(QStringLiteral("UUU00000000")), 13);
  EXPECT_EQ(peer.Read(13), "UUU00000000\r\n");
  // An empty string sends nothing, not even the line end.
  EXPECT_EQ(s->SendLine(QString()), 0);
  s->SetLineEnd("\n");
  EXPECT_EQ(s->SendLine(QByteArray("x")), 2);
  EXPECT_EQ(peer.Read(2), "x\n");
  // Without a line end the text alone still leaves at once.
  s->SetLineEnd(QByteArray());
  EXPECT_EQ(s->SendLine(QByteArray("yz")), 2);
  EXPECT_EQ(peer.Read(2), "yz");
}

// Turning line mode off offers the held partial line as plain data.
TEST_F(LineTest, SwitchingModeOffersHeldBytesAgain) {
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  std::vector<std::string> got;
  s->OnDataAvailable = [&](QObject*, quint16) { got.push_back(s->ReceiveStr().toStdString()); };
  Deliver(peer, *s, "abc");
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(s->LineBufferCount(), 3);
  s->SetLineMode(false);
  ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, std::vector<std::string>{"abc"});
  EXPECT_EQ(s->LineBufferCount(), 0);
}

// "ab\r\n" comes as a line, an unframed read takes "cd", then line mode finds "\r\n"; the unended
// "ef" stays held as 2 bytes.
TEST_F(LineTest, SwitchingBackAndForthInsideTheHandler) {
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  std::vector<std::string> got;
  s->OnDataAvailable = [&](QObject*, quint16) {
    if (s->LineMode()) {
      got.push_back(s->ReceiveStr().toStdString());
      if (got.size() == 1) s->SetLineMode(false);
    } else {
      // One partial read without framing, then lines again.
      char b[2];
      got.push_back(std::string(b, static_cast<size_t>(std::max(0, s->Receive(b, 2)))));
      s->SetLineMode(true);
    }
  };
  Deliver(peer, *s, "ab\r\ncd\r\nef");
  PumpFor(20);
  EXPECT_EQ(got, (std::vector<std::string>{"ab\r\n", "cd", "\r\n"}));
  EXPECT_EQ(s->LineBufferCount(), 2);
}

// Bytes held while line mode was off, or under another line end, were
// never searched: every line in them is offered on its own.
TEST_F(LineTest, HeldBytesAreSplitUnderTheNewModeAndLineEnd) {
  // The first line switches line mode off and the handler returns early, leaving "cd\r\nef\r\n", 8
  // bytes, held.
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  std::vector<std::string> lines;
  bool switchOff = true;
  s->OnDataAvailable = [&](QObject*, quint16) {
    if (!s->LineMode()) return;  // leaves the rest held
    lines.push_back(s->ReceiveStr().toStdString());
    if (switchOff) s->SetLineMode(false);
    switchOff = false;
  };
  Deliver(peer, *s, "ab\r\ncd\r\nef\r\n");
  EXPECT_EQ(s->LineBufferCount(), 8);
  s->SetLineMode(true);
  ASSERT_TRUE(PumpUntil([&] { return lines.size() >= 3; }, 1000));
  EXPECT_EQ(lines, (std::vector<std::string>{"ab\r\n", "cd\r\n", "ef\r\n"}));

  lines.clear();
  // "gh\nij" has no "\r\n", so it is held whole.
  Deliver(peer, *s, "gh\nij");
  EXPECT_TRUE(lines.empty());
  // Under the new "\n" end the held "gh\n" becomes a line, and the next "\n" finishes "ij".
  s->SetLineEnd("\n");
  Deliver(peer, *s, "\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"gh\n", "ij\n"}));
}

// A handler that takes nothing must not hang the thread; the line stays
// pending and is offered again with the next data.
TEST_F(LineTest, HandlerThatReadsNothingDoesNotHang) {
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  int calls = 0;
  bool read = false;
  std::vector<std::string> lines;
  s->OnDataAvailable = [&](QObject*, quint16) {
    ++calls;
    if (read) lines.push_back(s->ReceiveStr().toStdString());
  };
  Deliver(peer, *s, "a\r\nb\r\nc");
  PumpFor(50);
  // The handler was called once: a line it left unread is not offered again in a loop.
  EXPECT_EQ(calls, 1);
  // All 7 bytes of "a\r\nb\r\nc" stay held.
  EXPECT_EQ(s->LineBufferCount(), 7);
  read = true;
  Deliver(peer, *s, "d\r\n");
  // The pending line first, each line on its own.
  EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "b\r\n", "cd\r\n"}));
}

// With no data handler, complete lines are dropped as they arrive, leaving only "c"; the close
// releases that byte.
TEST_F(LineTest, LinesWithoutAHandlerAreDropped) {
  LocalPeer peer;
  auto s = Connected(peer);
  s->SetLineMode(true);
  Deliver(peer, *s, "a\r\nb\r\nc");
  EXPECT_EQ(s->LineBufferCount(), 1);
  peer.CloseGracefully();
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsClosed; }));
  EXPECT_EQ(s->LineBufferCount(), 0);
}

// ---- synchronous wait --------------------------------------------------------

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST_F(LineTest, RunAndWaitReturnsOnceAHandlerSetsTheFlag) {
  LocalPeer peer;
  TAsyncSocket s;
  // Starts true: the start action expects RunAndWait to have cleared it before calling it, and the
  // connect handler sets it again.
  bool done = true;
  s.OnSessionConnected = [&](QObject*, quint16) { done = true; };
  s.SetPort(peer.PortText());
  s.SetAddr(QStringLiteral("127.0.0.1"));
  int rc = s.RunAndWait(done, [&] {
    EXPECT_FALSE(done);
    s.Connect();
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s.State(), wsConnected);
}

TEST_F(LineTest, WaitingDoesNotSpinACore) {
  TAsyncSocket s;
  bool done = false;
  QTimer::singleShot(300, [&] { done = true; });
  double before = ThreadCpuMs();
  // The timer sets the flag after 300 ms; a wait that sleeps uses far less than 150 ms of CPU in
  // that time.
  EXPECT_EQ(s.WaitUntilReady(done), 0);
  // A busy loop would burn the whole 300 ms.
  EXPECT_LT(ThreadCpuMs() - before, 150.0);
}

TEST_F(LineTest, WaitEndsWhenTheApplicationQuits) {
  TAsyncSocket s;
  bool done = false;
  int rc = -1;
  QTimer::singleShot(0, [&] {
    // quit is requested from inside the running event loop, and WaitUntilReady must end with the
    // quit code.
    QTimer::singleShot(20, [] { QCoreApplication::quit(); });
    rc = s.WaitUntilReady(done);
  });
  QCoreApplication::exec();
  EXPECT_TRUE(kvx::ApplicationTerminating());
  // The terminating flag is global, so it is reset to keep later tests from seeing it.
  kvx::SetApplicationTerminating(false);
  EXPECT_EQ(rc, WaitQuitCode);
}

TEST_F(LineTest, WaitEndsWhenItsOwnThreadIsAskedToQuit) {
  std::atomic<int> rc{-1};
  std::atomic<bool> waiting{false};
  QThread* t = QThread::create([&] {
    TAsyncSocket s;
    // Multi-threaded mode makes the wait watch its own thread's interruption request.
    s.SetMultiThreaded(true);
    bool done = false;
    waiting = true;
    rc = s.WaitUntilReady(done);
    EXPECT_TRUE(s.QuitSeen());
  });
  t->start();
  // Interruption is asked for only once the thread is about to wait.
  ASSERT_TRUE(PumpUntil([&] { return waiting.load(); }));
  t->requestInterruption();
  // A wait that missed the interruption would make this time out after 5 seconds.
  ASSERT_TRUE(t->wait(5000));
  delete t;
  EXPECT_EQ(rc, WaitQuitCode);
}

}  // namespace
