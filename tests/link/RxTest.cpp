/*
 * Drives the receiver object over a simulated receiver held in LinkWorld, once per link kind where
 * the test is parameterised. The login read fills LoginDevice and reaches the current Device only
 * through CommitLogin; memory reads check their address bounds before anything goes on the wire
 * and read again after a broken line; a bad info block or identity ends in a message built from
 * numbered texts. Each test builds its own LinkWorld, and faults are queued on the simulator
 * before the call under test so they hit its frames.
 */
#include "LinkWorld.h"

using namespace kvx::test;

namespace {

// Copies each character of the text as one byte, for writing ASCII into the simulator's memory.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A description the simulator cannot parse fails the test with the parser's error text; the fault
// is still returned, as it stood before the parse.
kvx::rxsim::Fault Fault(const char* text) {
  kvx::rxsim::Fault f;
  std::string error;
  EXPECT_TRUE(kvx::rxsim::ParseFault(text, &f, &error)) << error;
  return f;
}

class RxViaTest : public testing::TestWithParam<Via> {};

TEST_P(RxViaTest, ReadInfoFillsTheLoginsDeviceAndLeavesTheCurrentOne) {
  LinkWorld w(GetParam());
  auto layout = w.sim.GetLayout();
  layout.password = "pw12";
  w.sim.SetLayout(layout);
  w.rx->Device.Model = QStringLiteral("TRAKOV-S");  // the open data file's model
  ASSERT_TRUE(w.rx->Init());
  // The expected values are the simulator's default layout; only the password was changed above.
  const TDevice& d = w.rx->LoginDevice;
  EXPECT_EQ(d.MemoryStart, 0x1000);
  EXPECT_EQ(d.MemoryEnd, 0x1FFF);
  EXPECT_EQ(d.EventAddress, 0x0F10);
  EXPECT_EQ(d.NameAddress, 0x0F20);
  EXPECT_EQ(d.PasswordAddress, 0x0F30);
  EXPECT_EQ(d.Model, QStringLiteral("MK1TRA-S"));
  EXPECT_EQ(d.Password, QStringLiteral("pw12"));
  EXPECT_EQ(d.Description, QStringLiteral("MK1TRA-S 1 relay, name to RS-232"));
  EXPECT_EQ(d.EraseBlock, 2048);
  ASSERT_GE(d.EmptyPattern.size(), 2);
  // 1000h to 1FFFh are 4096 addresses, and half the empty pattern's length is the divisor; a
  // pattern of 16 characters would give 512 positions.
  EXPECT_EQ(d.Positions, 4096 / (d.EmptyPattern.size() / 2));
  EXPECT_TRUE(w.rx->Kom != nullptr);
  // Nothing of the receiver reaches the current model before the login completes.
  EXPECT_EQ(w.rx->Device.Model, QStringLiteral("TRAKOV-S"));
  EXPECT_EQ(w.rx->Device.MemoryEnd, 0);
  // Only this step copies the login's device into Device, so Model and Positions change here and
  // not at Init.
  w.rx->CommitLogin();
  EXPECT_EQ(w.rx->Device.Model, QStringLiteral("MK1TRA-S"));
  EXPECT_EQ(w.rx->Device.Positions, d.Positions);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  w.rx->DeInit();
  EXPECT_FALSE(w.link->Connected);
  EXPECT_EQ(w.rx->Kom, nullptr);
}

TEST_P(RxViaTest, ReadMemoryTakesExactlyItsFortyCharactersAndRetriesABrokenLine) {
  LinkWorld w(GetParam());
  ASSERT_TRUE(w.Open());
  // The fault breaks the line on the first try, so the read's frame reaches the receiver twice.
  w.sim.WriteMemory(0x1230, Bytes("0123456789abcdef"));
  w.sim.AddFault(Fault("break@1"));
  QString data;
  ASSERT_TRUE(w.rx->ReadMemory(u'9', 0x1230, 16, data));
  // Each byte comes back as two hex digits of its ASCII code: '0' is 30, 'a' is 61.
  EXPECT_EQ(data, QStringLiteral("30313233343536373839616263646566"));
  // The frame carries type 9, start 1230h and end 123Fh, which is the start plus 16 bytes less
  // one.
  EXPECT_EQ(w.FramesOf(QStringLiteral(":050000091230123F00")), 2);
  std::uint8_t left = 0;
  EXPECT_FALSE(w.link->JeEcho(left));  // the '.' after the line was read as the 40th
  ASSERT_TRUE(w.rx->ReadMemory(u'7', 0x0F10, 16, data));
  // The event address holds nothing in the simulator, so its 16 bytes come back as 32 zero digits.
  EXPECT_EQ(data, QString(32, u'0'));
}

INSTANTIATE_TEST_SUITE_P(Links, RxViaTest, testing::Values(Via::Serial, Via::Dump, Via::Tcp),
                         [](const auto& info) { return std::string(ViaName(info.param)); });

// start, end and model replace the simulator's layout; texts are message numbers that together
// make one message.
struct BadBlockCase {
  const char* name;
  int start;
  int end;
  std::string model;
  std::vector<int> texts;  // joined by " - "
};
// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const BadBlockCase& c, std::ostream* os) { *os << c.name; }

class ReadInfoRefusesTest : public testing::TestWithParam<BadBlockCase> {};

TEST_P(ReadInfoRefusesTest, WithItsTextAndNothingCommitted) {
  const BadBlockCase& c = GetParam();
  LinkWorld w;
  auto layout = w.sim.GetLayout();
  layout.memoryStart = c.start;
  layout.memoryEnd = c.end;
  layout.model = c.model;
  w.sim.SetLayout(layout);
  ASSERT_TRUE(w.Open());
  EXPECT_FALSE(w.rx->ReadInfo());
  QStringList parts;
  // The expected message is the numbered texts in order, joined into a single string.
  for (int n : c.texts) parts << w.Text(n);
  EXPECT_EQ(w.messages.Texts(), QStringList{parts.join(QStringLiteral(" - "))});
  EXPECT_TRUE(w.rx->LoginDevice.Model.isEmpty());
  EXPECT_EQ(w.rx->LoginDevice.MemoryEnd, 0);
}

// The end lies below the start in the first case, and 1000h to 1003h spans four bytes in the
// second; both give texts 110 and 112, while an unknown or empty model gives text 90 alone.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadInfoRefusesTest,
    testing::Values(BadBlockCase{"EndBeforeStart", 0x2000, 0x1FFF, "MK1TRA-S", {110, 112}},
                    BadBlockCase{"LessThanOneRecord", 0x1000, 0x1003, "MK1TRA-S", {110, 112}},
                    BadBlockCase{"UnknownModel", 0x1000, 0x1FFF, "NOSUCH", {90}},
                    BadBlockCase{"NoName", 0x1000, 0x1FFF, "", {90}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RxTest, ReadMemoryRefusesAddressesTheRequestCannotCarry) {
  LinkWorld w;
  ASSERT_TRUE(w.Open());
  QString data;
  // 10000h needs five hex digits, which the request cannot carry, so it is refused with text 122
  // before any byte is sent.
  EXPECT_FALSE(w.rx->ReadMemory(u'9', 0x10000, 16, data));
  EXPECT_FALSE(w.rx->ReadMemory(u'9', 0xFFF8, 16, data));  // ends at 10007h
  EXPECT_FALSE(w.rx->ReadMemory(u'2', 0x1000, 16, data));
  EXPECT_EQ(w.messages.Texts(), (QStringList{w.Text(122), w.Text(122), w.Text(123)}));
  EXPECT_TRUE(w.Wire().empty());
  // FFF0h plus 16 bytes ends at FFFFh, the last address the request can carry, so this read goes
  // through.
  EXPECT_TRUE(w.rx->ReadMemory(u'9', 0xFFF0, 16, data));
}

TEST(RxTest, ReadInfoFailsOnASilentReceiverAfterItsTries) {
  LinkWorld w(Via::Dump);
  ASSERT_TRUE(w.Open());
  // From here on the simulator answers no frame at all.
  w.sim.SetSilent(true);
  EXPECT_FALSE(w.rx->ReadInfo());
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " - " + w.Text(112)});
  // 3 tries of 8 attempts each.
  EXPECT_EQ(w.FramesOf(QStringLiteral(":050000010F000F0F00")), 24);
}

struct IdentityCase {
  const char* name;
  std::function<void(LinkWorld&)> change;  // after the login
  QString newPassword;                     // null: check only
  bool ok;
  // 1101: 110 + " " + 112, 1102: 110 + " - " + 114, 1103: 110 + " - " + 303
  std::vector<int> textNumbers;
  // Whether any frame began with :100F300A, a 16-byte record addressed at 0F30h, the password
  // address.
  bool written;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class IdentityTest : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityTest, OverHesloAndPisPass) {
  const IdentityCase& c = GetParam();
  TLinkTiming quick = FastTiming();
  quick.SerialCharMs = 60;
  LinkWorld w(Via::Serial, quick);
  auto layout = w.sim.GetLayout();
  layout.password = "old";
  w.sim.SetLayout(layout);
  // The log is cleared after the login so that only the frames and messages of the call under test
  // are counted.
  ASSERT_TRUE(w.Login());
  w.ClearLog();
  if (c.change) c.change(w);
  const bool ok = c.newPassword.isNull() ? w.rx->OverHeslo() : w.rx->PisPass(c.newPassword);
  EXPECT_EQ(ok, c.ok);
  QStringList expected;
  for (int n : c.textNumbers)
    expected << (n == 1101   ? w.Text(110) + " " + w.Text(112)
                 : n == 1102 ? w.Text(110) + " - " + w.Text(114)
                 : n == 1103 ? w.Text(110) + " - " + w.Text(303)
                             : w.Text(n));
  EXPECT_EQ(w.messages.Texts(), expected);
  EXPECT_EQ(w.FramesOf(QStringLiteral(":100F300A")) > 0, c.written);
  if (c.ok && !c.newPassword.isNull()) {
    EXPECT_EQ(w.rx->LoginDevice.Password, c.newPassword);
    // The new password sits at the start of the 16 bytes; a shorter one is followed by a zero
    // byte, so "new" is stored as n, e, w and 0.
    const auto stored = w.sim.ReadMemory(0x0F30, 16);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + c.newPassword.size()),
              c.newPassword.toStdString());
    if (c.newPassword.size() < 16) {
      EXPECT_EQ(stored[c.newPassword.size()], 0);
    }
  }
}

// A default QString is null, which picks OverHeslo; WriteNone passes an empty but not null string
// and so writes.
const QString kCheck;  // null: OverHeslo

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentityTest,
    testing::Values(
        IdentityCase{"SameReceiver", nullptr, kCheck, true, {}, false},
        IdentityCase{"OtherPassword",
                     [](LinkWorld& w) { w.sim.WriteMemory(0x0F30, Bytes("new")); },
                     kCheck,
                     false,
                     {92},
                     false},
        IdentityCase{"PasswordCase",
                     [](LinkWorld& w) { w.sim.WriteMemory(0x0F30, Bytes("OLD")); },
                     kCheck,
                     false,
                     {92},
                     false},
        IdentityCase{"OtherModel",
                     [](LinkWorld& w) { w.sim.WriteMemory(0x0F20, Bytes("MK8TRA-S")); },
                     kCheck,
                     false,
                     {92},
                     false},
        IdentityCase{"Silent", [](LinkWorld& w) { w.sim.SetSilent(true); }, kCheck, false, {1101}, false},
        IdentityCase{"Write", nullptr, QStringLiteral("new16charpasswd!"), true, {}, true},
        IdentityCase{"WriteNone", nullptr, QStringLiteral(""), true, {}, true},
        IdentityCase{"WriteTooLong", nullptr, QStringLiteral("seventeen chars!!"), false, {100}, false},
        IdentityCase{"WriteToOtherReceiver",
                     [](LinkWorld& w) { w.sim.WriteMemory(0x0F30, Bytes("xyz")); },
                     QStringLiteral("new"),
                     false,
                     {92},
                     false},
        IdentityCase{"WriteRefused",
                     [](LinkWorld& w) {
                       kvx::rxsim::Fault f = Fault("status");
                       f.type = 'A';
                       w.sim.AddFault(f);
                     },
                     QStringLiteral("new"),
                     false,
                     {1102},
                     true},
        // The write is taken, then the receiver answers nothing more: the new
        // password may hold, and the message says so.
        IdentityCase{"WrittenButNotReadBack",
                     [](LinkWorld& w) {
                       kvx::rxsim::Fault f = Fault("silent=1000");
                       f.type = 'A';
                       w.sim.AddFault(f);
                     },
                     QStringLiteral("new"),
                     false,
                     {1103},
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RxTest, HexConversions) {
  struct IntCase {
    const char* text;
    bool ok;
    int value;
  };
  for (const IntCase& c : {IntCase{"0F00", true, 3840}, IntCase{"0f00", true, 3840}, IntCase{"", true, 0},
                           IntCase{"0G00", false, 77}, IntCase{"123456789", false, 77},
                           IntCase{"FFFFFFFF", true, -1}, IntCase{"7FFFFFFF", true, 0x7FFFFFFF}}) {
    // 77 shows whether a failed parse left the value alone.
    int v = 77;
    // An empty text parses as 0, nine digits are refused, and FFFFFFFF wraps to -1 in an int.
    EXPECT_EQ(TRx::HexToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  QString text;
  // Each pair of digits becomes one character: 41 and 42 give A and B, the 00 between them and 44
  // gives a space, and the trailing zeros are dropped.
  ASSERT_TRUE(TRx::HexToText(u"4142004400000000", text));
  EXPECT_EQ(text, QStringLiteral("AB D"));
  ASSERT_TRUE(TRx::HexToText(u"0000000000000000", text));
  EXPECT_TRUE(text.isEmpty());
  text = QStringLiteral("kept");
  // A pair that is not hex fails, and the text passed in keeps its old value.
  EXPECT_FALSE(TRx::HexToText(u"41ZZ", text));
  EXPECT_EQ(text, QStringLiteral("kept"));
}

}  // namespace
