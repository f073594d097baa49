#include <vector>

#include "LinkWorld.h"
#include "link/CommandLine.h"

using namespace kvx::test;

namespace {

const QString kInfoRead = QStringLiteral(":050000010F000F0F00");
const QString kErase = QStringLiteral(":03000004011000");
const std::string kInfoFrame = ":050000010F000F0F00CD\r\n";
const std::string kEraseFrame = ":03000004011000E8";

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The normal serial wake-up of one attempt that nobody answers.
const std::string kSilentWakeup =
    "U"
    "U"
    "UUU"
    "UUU"
    "\xAA\xAA\xAA"
    "UUU"
    "UUU"
    "UUU"
    "UUU";

struct SenderCase {
  const char* name;
  Via via;
  std::vector<const char*> faults;
  QString line;
  bool ok;
  int code;          // ErrorCode after the last attempt
  int frames;        // frames of the line that reached the receiver
  std::string wire;  // every byte sent, when given
};

void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class SenderTest : public testing::TestWithParam<SenderCase> {};

TEST_P(SenderTest, ResultAttemptsAndBytesOnTheWire) {
  const SenderCase& c = GetParam();
  // Only the attempts that end in a time-out wait one out.
  const bool timesOut = c.code == 1 || c.code == 2;
  LinkWorld w(c.via, timesOut ? FastTiming() : SteadyTiming());
  ASSERT_TRUE(w.Open());
  for (const char* text : c.faults) {
    kvx::rxsim::Fault f;
    std::string error;
    ASSERT_TRUE(kvx::rxsim::ParseFault(text, &f, &error)) << error;
    w.sim.AddFault(f);
  }
  EXPECT_EQ(w.link->PosliPrikaz(c.line), c.ok);
  if (c.code == 2) {
    // A reply cut short times out as 2, or as 1 when a loaded machine's
    // receiver had not begun it by the limit; ReplyScanTest tells the two
    // apart without a clock.
    EXPECT_TRUE(w.link->ErrorCode == 2 || w.link->ErrorCode == 1) << w.link->ErrorCode;
  } else {
    EXPECT_EQ(w.link->ErrorCode, c.code);
  }
  EXPECT_EQ(w.FramesOf(c.line), c.frames);
  if (!c.wire.empty()) {
    // The receiver may still be reading the last bytes.
    PumpUntil([&] { return w.Wire().size() >= c.wire.size(); }, 2000);
    EXPECT_EQ(w.Wire(), c.wire);
  }
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SenderTest,
    testing::Values(
        // Normal serial sender: handshake, 3 attempts, status after every echo.
        SenderCase{"SerialInfoRead", Via::Serial, {}, kInfoRead, true, 0, 1, "U" + kInfoFrame},
        SenderCase{"SerialErase", Via::Serial, {}, kErase, true, 0, 1, "U" + kEraseFrame},
        SenderCase{"SerialEchoChangedOnce", Via::Serial, {"echo@1"}, kInfoRead, true, 0, 2, ""},
        SenderCase{
            "SerialEchoChanged", Via::Serial, {"echo"}, kInfoRead, false, 3, 3, Repeat("U" + kInfoFrame, 3)},
        SenderCase{"SerialStatusX", Via::Serial, {"status=X"}, kErase, false, 4, 3, ""},
        SenderCase{"SerialStatusR", Via::Serial, {"status=R"}, kErase, false, 5, 3, ""},
        SenderCase{"SerialNoticeInEcho", Via::Serial, {"notice@1"}, kInfoRead, true, 0, 2, ""},
        SenderCase{"SerialCutReply", Via::Serial, {"cut"}, kErase, false, 2, 3, ""},
        SenderCase{"SerialSilent",
                   Via::Serial,
                   {"ignore", "wakeup=-1"},
                   kInfoRead,
                   false,
                   1,
                   0,
                   Repeat(kSilentWakeup, 3)},
        SenderCase{"SerialWakeupOtherBytes",
                   Via::Serial,
                   {"wakeup=120"},
                   kInfoRead,
                   false,
                   1,
                   0,
                   Repeat(kSilentWakeup, 3)},
        // Dump mode: "UUU" unanswered, 8 attempts, AAh after the third.
        SenderCase{"DumpInfoRead", Via::Dump, {}, kInfoRead, true, 0, 1, "UUU" + kInfoFrame},
        SenderCase{"DumpEchoChanged",
                   Via::Dump,
                   {"echo"},
                   kInfoRead,
                   false,
                   3,
                   8,
                   Repeat("UUU" + kInfoFrame, 3) + "\xAA\xAA\xAA" + Repeat("UUU" + kInfoFrame, 5)},
        SenderCase{"DumpStatusX", Via::Dump, {"status=X"}, kErase, false, 4, 8, ""},
        // An 'R' is dropped as a notice: the status never comes.
        SenderCase{"DumpStatusRDropped", Via::Dump, {"status=R"}, kErase, false, 2, 8, ""},
        SenderCase{"DumpNoticeInEchoDropped", Via::Dump, {"notice=6"}, kInfoRead, true, 0, 1, ""},
        SenderCase{"DumpSilent",
                   Via::Dump,
                   {"ignore"},
                   kErase,
                   false,
                   1,
                   8,
                   Repeat("UUU" + kEraseFrame, 3) + "\xAA\xAA\xAA" + Repeat("UUU" + kEraseFrame, 5)},
        // TCP: "UUU" and the frame in one piece, 8 attempts, AAh after the third.
        SenderCase{"TcpInfoRead", Via::Tcp, {}, kInfoRead, true, 0, 1, "UUU" + kInfoFrame},
        SenderCase{"TcpEchoChangedTwice", Via::Tcp, {"echo@1-2"}, kInfoRead, true, 0, 3, ""},
        SenderCase{"TcpEchoChanged",
                   Via::Tcp,
                   {"echo"},
                   kErase,
                   false,
                   3,
                   8,
                   Repeat("UUU" + kEraseFrame, 3) + "\xAA\xAA\xAA" + Repeat("UUU" + kEraseFrame, 5)},
        SenderCase{"TcpStatusX", Via::Tcp, {"status=X"}, kErase, false, 4, 8, ""},
        SenderCase{"TcpNoticeInEchoDropped", Via::Tcp, {"notice=3"}, kErase, true, 0, 1, ""},
        SenderCase{"TcpSilent", Via::Tcp, {"ignore"}, kInfoRead, false, 1, 8, ""}),
    [](const testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.name); });

TEST(SenderTest, TcpSendsWakeupAndFrameInOnePiece) {
  LinkWorld w(Via::Tcp);
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.link->PosliPrikaz(kInfoRead));
  const auto chunks = w.sim.InputChunks();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front().bytes, "UUU" + kInfoFrame);
}

TEST(SenderTest, DataAfterTheEchoStaysForTheReader) {
  for (Via via : {Via::Serial, Via::Dump, Via::Tcp}) {
    SCOPED_TRACE(ViaName(via));
    LinkWorld w(via);
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.link->PosliPrikaz(kInfoRead));
    QString line;
    ASSERT_TRUE(w.link->PrijemDat(40, line));
    EXPECT_EQ(line.left(5), QStringLiteral("0F00 "));
    EXPECT_EQ(line.mid(37), QStringLiteral("\r\n."));
  }
}

TEST(SenderTest, BytesBeforeTheReplyAreDropped) {
  for (Via via : {Via::Serial, Via::Dump, Via::Tcp}) {
    SCOPED_TRACE(ViaName(via));
    LinkWorld w(via);
    ASSERT_TRUE(w.Open());
    // A reception notice waiting on the line before the command.
    ASSERT_TRUE(w.sim.Receive(1, "10ABCDE", false, 0));
    PumpUntil([&] { return w.link->WaitForInput(0); }, 2000);
    EXPECT_TRUE(w.link->PosliPrikaz(kErase)) << w.link->ErrorCode;
    EXPECT_EQ(w.FramesOf(kErase), 1);
    if (HasFailure())
      for (const auto& l : w.sim.LogLines()) std::printf("%s\n", l.c_str());
  }
}

TEST(SenderTest, NoLinkShowsTextAndSendsNothing) {
  for (Via via : {Via::Serial, Via::Dump, Via::Tcp}) {
    SCOPED_TRACE(ViaName(via));
    LinkWorld w(via);
    EXPECT_FALSE(w.link->PosliPrikaz(kInfoRead));
    EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(121)});
    EXPECT_TRUE(w.Wire().empty());
  }
}

// A reply is limited as a whole, from the request, and a slow line's long
// reply gets the time its characters need on the line besides the limit.
TEST(SenderTest, ASlowLinesLongReplyTakesItsLineTimeBesideTheLimit) {
  TLinkTiming timing = FastTiming();
  timing.SerialCharMs = 1500;
  LinkWorld w(Via::Serial, timing);
  w.link->ComSpeed = 300;
  w.sim.SetBaud(300);
  ASSERT_TRUE(w.Open());
  // 73 characters and the status: 2.6 s on the line.
  const QString write = kvx::WriteRecord(0x1000, QString(64, u'A'));
  EXPECT_TRUE(w.link->PosliPrikaz(write)) << w.link->ErrorCode;
  EXPECT_EQ(w.FramesOf(write), 1);
}

TEST(SenderTest, ReplyReaderTimesOutOnAShortReply) {
  LinkWorld w(Via::Serial);
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.link->PosliPrikaz(kInfoRead));
  QString line = QStringLiteral("untouched");
  EXPECT_FALSE(w.link->PrijemDat(41, line));
  EXPECT_TRUE(line.isEmpty());
  EXPECT_TRUE(w.link->TimedOut);
  std::uint8_t byte = 1;
  EXPECT_FALSE(w.link->JeEcho(byte));
  EXPECT_EQ(byte, 0);
}

}  // namespace
