/*
 * Tests the receiver simulator RxSim: framing and checksums, answers to wake-ups and to read,
 * erase, write and password frames, and refusals. It also covers scripted faults, floods, silence
 * and dropped links, baud pacing, and the loading of data files, descriptions and fault spellings.
 * The helpers build frames and expected answers with the simulator's own Checksum and Hex. An
 * answer is the echoed request, then one line of up to 16 bytes per address, then "." or a status
 * letter. RxSimLink starts both the pty and the TCP server and connects through the parameter's
 * link, so each TEST_P runs once per link. NextFrame places a fault on the frame after those
 * counted so far.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "RawLink.h"
#include "rxsim/RxSim.h"

using kvx::RxSim;
using kvx::rxsim::Checksum;
using kvx::rxsim::Fault;
using kvx::rxsim::FaultKind;
using kvx::rxsim::Hex;
using kvx::test::RawLink;

namespace {

// Appends the checksum of the text: ":0100000000FF" gains "00".
std::string Frame(const std::string& line) { return line + Checksum(line); }

std::string ReadRequest(char type, int first, int last) {
  // Builds a read request of the given type from first to last, both as four hex digits. Type '1'
  // from 0F00 to 0F0F gives kInfoRequest.
  return Frame(std::string(":0500000") + type + Hex(first, 4) + Hex(last, 4) + "00") + "\r\n";
}

// An answer line: 4 address digits, a space, the data and CR LF, which is 39 characters for 16
// bytes.
std::string DataLine(int address, const std::string& hex) { return Hex(address, 4) + " " + hex + "\r\n"; }

// The text's bytes in hex, padded with '0' digits or cut to bytes*2 digits: "AB" at 4 bytes gives
// "41420000".
std::string TextHex(const std::string& text, std::size_t bytes) {
  std::string r;
  for (unsigned char c : text) r += Hex(c, 2);
  r.resize(bytes * 2, '0');
  return r;
}

// Sixteen distinct bytes per record, so that a misplaced byte shows.
std::string RecordHex(int index) {
  std::string r;
  // Record i holds the bytes 16i to 16i+15, modulo 256: record 1 is 10, 11, and so on up to 1F.
  for (int i = 0; i < 16; ++i) r += Hex(static_cast<unsigned>((index * 16 + i) & 0xFF), 2);
  return r;
}

std::vector<std::uint8_t> Bytes(const std::string& hex) {
  std::vector<std::uint8_t> b;
  // The hex is taken two digits at a time; an odd last digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

std::string MemHex(const RxSim& sim, int address, int count) {
  std::string r;
  for (auto b : sim.ReadMemory(address, count)) r += Hex(b, 2);
  return r;
}

Fault NextFrame(const RxSim& sim, FaultKind kind, int param = -1, char type = 0) {
  Fault f;
  f.kind = kind;
  // The first and last frame are both the next frame number, so the fault covers that one frame
  // only.
  f.firstFrame = f.lastFrame = sim.FrameCount() + 1;
  f.param = param;
  f.type = type;
  return f;
}

const std::string kInfoRequest = ":050000010F000F0F00CD\r\n";
// Read as in the description test: start 1000, end 1FFF, then the event, name and password
// addresses 0F10, 0F20 and 0F30.
const std::string kInfoData = "10001FFF0F100F200F30000000000000";

enum class Via { Pty, Tcp };
// gtest uses this to print the parameter in failure messages.
void PrintTo(Via via, std::ostream* os) { *os << (via == Via::Pty ? "Pty" : "Tcp"); }

class RxSimLink : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    RxSim::Layout layout;
    layout.password = "1234";
    sim.SetLayout(layout);
    std::string error;
    ASSERT_TRUE(sim.StartPty(&error)) << error;
    // Both servers always run, on port 0 so that a free port is taken, so a TCP test can reconnect
    // after a drop.
    ASSERT_TRUE(sim.StartTcp(0, &error)) << error;
    Connect();
  }

  void Connect() {
    link = GetParam() == Via::Pty ? RawLink::Pty(sim.PtyPath()) : RawLink::Tcp(sim.TcpPort());
    ASSERT_TRUE(link);
  }

  // The whole answer to `frame`, and nothing more within a short while.
  std::string Exchange(const std::string& frame, std::size_t expected) {
    link->Send(frame);
    std::string r = link->Read(expected);
    // A further 100 ms read catches any surplus, so an extra byte shows as a longer string.
    return r + link->Read(1, 100);
  }

  void ExpectNotice() {
    // An "R" notice must arrive on its own, with nothing after it.
    EXPECT_EQ(link->Read(1), "R");
    EXPECT_EQ(link->Read(1, 100), "");
  }

  RxSim sim;
  std::unique_ptr<RawLink> link;
};

}  // namespace

TEST(RxSimFraming, ChecksumIsTheTwosComplementOfTheByteSum) {
  EXPECT_EQ(Checksum(":050000010F000F0F00"), "CD");
  EXPECT_EQ(Checksum(":03000004011000"), "E8");
  EXPECT_EQ(Checksum(":0100000000FF"), "00");  // a sum of 0 gives two digits
  EXPECT_EQ(ReadRequest('1', 0x0F00, 0x0F0F), kInfoRequest);
}

TEST_P(RxSimLink, AnswersWakeUpInformationBlockNameAndPassword) {
  // Wake-up bytes are echoed one for one.
  EXPECT_EQ(Exchange("U", 1), "U");
  EXPECT_EQ(Exchange("UUU", 3), "UUU");
  const std::string infoAnswer = kInfoRequest + DataLine(0x0F00, kInfoData) + ".";
  // 63 = the 23-character echo + a 39-character data line + ".".
  EXPECT_EQ(Exchange(kInfoRequest, 63), infoAnswer);
  // Over TCP the wake-up comes in front of the frame, in one piece.
  EXPECT_EQ(Exchange("UUU" + kInfoRequest, 66), "UUU" + infoAnswer);

  const std::string name = ReadRequest('9', 0x0F20, 0x0F2F);
  // The name at 0F20 comes back padded with zero bytes to 16.
  EXPECT_EQ(Exchange(name, 63), name + DataLine(0x0F20, TextHex("MK1TRA-S", 16)) + ".");
  const std::string password = ReadRequest('9', 0x0F30, 0x0F3F);
  EXPECT_EQ(Exchange(password, 63), password + DataLine(0x0F30, TextHex("1234", 16)) + ".");

  const auto frames = sim.Frames();
  // Only the four requests count as frames; the wake-ups are not recorded.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].text, kInfoRequest);
  EXPECT_EQ(frames[0].verdict, "ok");
  EXPECT_EQ(frames[0].action, "read 0F00-0F0F");
  EXPECT_EQ(frames[3].action, "read 0F30-0F3F");
}

TEST_P(RxSimLink, StreamsALongReadInLinesOf16Bytes) {
  for (int i = 0; i < 4; ++i) sim.WriteMemory(0x1000 + 16 * i, Bytes(RecordHex(i)));
  const std::string dump = ReadRequest('9', 0x1000, 0x103F);
  std::string expected = dump;
  for (int i = 0; i < 4; ++i) expected += DataLine(0x1000 + 16 * i, RecordHex(i));
  // The extra 1 is the closing ".".
  EXPECT_EQ(Exchange(dump, expected.size() + 1), expected + ".");

  // A range that is not a multiple of 16 ends with a shorter line; erased memory reads FFh.
  const std::string tail = ReadRequest('9', 0x1038, 0x104B);
  // 0F38 to 104B is 20 bytes. The first line starts at the requested address with the second half
  // of record 3 and eight erased bytes; 1048 holds the last four.
  const std::string tailAnswer = tail + DataLine(0x1038, RecordHex(3).substr(16) + std::string(16, 'F')) +
                                 DataLine(0x1048, "FFFFFFFF") + ".";
  EXPECT_EQ(Exchange(tail, tailAnswer.size()), tailAnswer);

  // A host that gives up on a paced stream and sends again cuts the stream short.
  sim.SetBaud(9600);
  const std::string all = ReadRequest('9', 0x1000, 0x1FFF);
  link->Send(all);
  // This waits for the echo plus two data lines before the 'U' is sent.
  std::string answer = link->Read(all.size() + 2 * 39);
  EXPECT_EQ(answer.substr(0, all.size()), all);
  link->Send("U");
  // The 'U' is echoed after what was on its way; nothing follows it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answer.back() != 'U' && std::chrono::steady_clock::now() < end) answer += link->Read(1 << 16, 20);
  EXPECT_EQ(answer.back(), 'U');
  EXPECT_EQ(link->ReadFor(100), "");
  // However late the 'U' came, far from the 256 lines of the whole range.
  EXPECT_LT(answer.size(), all.size() + 128 * 39);
}

TEST_P(RxSimLink, EraseWriteAndPasswordRecordChangeTheMemory) {
  sim.WriteMemory(0x1000, Bytes(RecordHex(1)));
  sim.WriteMemory(0x1800, Bytes("00"));  // the next erase block stays as it is

  const std::string erase = Frame(":03000004011000");
  EXPECT_EQ(erase, ":03000004011000E8");
  // The erase is answered with its echo and ".\r\n" and clears 2048 bytes: 1000 to 17FF become FF,
  // while 1800 keeps its 00.
  EXPECT_EQ(Exchange(erase, erase.size() + 3), erase + ".\r\n");
  EXPECT_EQ(MemHex(sim, 0x1000, 16), std::string(32, 'F'));
  EXPECT_EQ(MemHex(sim, 0x17FF, 2), "FF00");

  const std::string data = RecordHex(2) + RecordHex(3);
  // 20h = 32 bytes at 1000, logged as "write 1000+32".
  const std::string write = Frame(":20100000" + data);
  EXPECT_EQ(Exchange(write, write.size() + 3), write + ".\r\n");
  const std::string last = Frame(":03102000A5F00F");
  EXPECT_EQ(Exchange(last, last.size() + 3), last + ".\r\n");
  // 35 bytes: the 32 just written plus the 3 at 1020.
  EXPECT_EQ(MemHex(sim, 0x1000, 35), data + "A5F00F");

  // Written again without an erase, record memory only loses bits.
  const std::string again = Frame(":031020000F0FF0");
  EXPECT_EQ(Exchange(again, again.size() + 3), again + ".\r\n");
  // Old and new bytes combine by AND: A5&0F = 05, F0&0F = 00, 0F&F0 = 00.
  EXPECT_EQ(MemHex(sim, 0x1020, 3), "050000");

  // This frame writes 16 bytes at 0F30, logged as "password 0F30+16", and the read below returns
  // them.
  const std::string password = Frame(":100F300A" + TextHex("NEW", 16));
  EXPECT_EQ(Exchange(password, password.size() + 3), password + ".\r\n");
  const std::string read = ReadRequest('9', 0x0F30, 0x0F3F);
  EXPECT_EQ(Exchange(read, 63), read + DataLine(0x0F30, TextHex("NEW", 16)) + ".");

  const auto frames = sim.Frames();
  // Six frames: erase, two writes, the rewrite, password and read; index 4 is the password.
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[0].action, "erase 1000+2048");
  EXPECT_EQ(frames[1].action, "write 1000+32");
  EXPECT_EQ(frames[4].action, "password 0F30+16");
}

TEST_P(RxSimLink, RefusesBadFramesWithXAndLeavesTheMemoryAlone) {
  struct Case {
    std::string sent;
    std::string answer;
    std::string verdict;
  };
  // The info request with its checksum one lower.
  const std::string badRead = ":050000010F000F0F00CC";
  // A refused frame is echoed up to where it was judged, then "X\r\n" follows. A backward range is
  // cut after 21 characters, before its CR LF. An unexpected character ends the frame before
  // itself, and the trailing "b" is echoed as idle input.
  const Case cases[] = {
      {":021000001234B7", ":021000001234B7X\r\n", "bad checksum"},
      {Frame(":0100000300"), Frame(":0100000300") + "X\r\n", "unknown record type 03"},
      {Frame(":03000004021000"), Frame(":03000004021000") + "X\r\n", "bad erase command"},
      {badRead + "\r\n", badRead + "X\r\n", "bad checksum"},
      {ReadRequest('9', 0x1010, 0x1000), ReadRequest('9', 0x1010, 0x1000).substr(0, 21) + "X\r\n",
       "read range ends before it starts"},
      {":050000010F000F0F00CDZ", ":050000010F000F0F00CDZX\r\n", "no CR LF after a read request"},
      {":0210000012ab", ":0210000012aX\r\nb", "unexpected character"},  // b: echoed as idle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    EXPECT_EQ(Exchange(c.sent, c.answer.size()), c.answer);
    ASSERT_FALSE(sim.Frames().empty());
    EXPECT_EQ(sim.Frames().back().verdict, c.verdict);
  }
  // 4096 record bytes, all still FF after every refusal.
  EXPECT_EQ(sim.RecordImage(), std::string(2 * 0x1000, 'F'));
}

TEST_P(RxSimLink, AReceptionSendsRAndSetsTheLastReceivedRecord) {
  // A type-'7' read of the event block at 0F10, which starts as zeros.
  const std::string request = ReadRequest('7', 0x0F10, 0x0F1F);
  EXPECT_EQ(Exchange(request, 63), request + DataLine(0x0F10, std::string(32, '0')) + ".");

  // The event line shows the first argument as one digit, the seven digits, eight zeros, the flag
  // as 01 or 00, and the last argument as four hex digits, with -1 shown as FFFF.
  ASSERT_TRUE(sim.Receive(3, "10ABCDE", true, 5));
  // Each reception sends an 'R' unprompted.
  ExpectNotice();
  EXPECT_EQ(Exchange(request, 63),
            request + DataLine(0x0F10, "310ABCDE00000000010005" + std::string(10, '0')) + ".");

  ASSERT_TRUE(sim.Receive(0xC, "A100042", false, -1));
  ExpectNotice();
  EXPECT_EQ(Exchange(request, 63), request +
                                       DataLine(0x0F10,
                                                "CA10004200000000"
                                                "00FFFF" +
                                                    std::string(10, '0')) +
                                       ".");
  EXPECT_FALSE(sim.Receive(1, "x012345", false, 0));  // the receiver holds hex digits only

  // A reception during an answer is noticed after it.
  sim.SetBaud(19200);
  const std::string dump = ReadRequest('9', 0x1000, 0x103F);
  link->Send(dump);
  std::string answer = link->Read(1);
  ASSERT_TRUE(sim.Receive(1, "1000001", false, 0));
  answer += link->Read(dump.size() + 4 * 39 + 2 - 1);
  EXPECT_EQ(answer.substr(0, dump.size()), dump);
  EXPECT_EQ(answer.substr(answer.size() - 2), ".R");
}

TEST_P(RxSimLink, EchoesKeepAliveAndAAhResetsAPartialFrame) {
  // The keep-alive 'S' is echoed and logged.
  EXPECT_EQ(Exchange("S", 1), "S");
  // Three AAh bytes end ":0500" as a frame reset by AAh and are not echoed; the full request after
  // them is answered normally.
  EXPECT_EQ(Exchange(":0500\xAA\xAA\xAA" + kInfoRequest, 5 + 63),
            ":0500" + kInfoRequest + DataLine(0x0F00, kInfoData) + ".");
  const auto frames = sim.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].verdict, "reset by AAh");
  EXPECT_EQ(frames[1].verdict, "ok");
  bool keepAliveLogged = false;
  for (const auto& line : sim.LogLines()) keepAliveLogged |= line.find("keep-alive S") != std::string::npos;
  EXPECT_TRUE(keepAliveLogged);
}

TEST_P(RxSimLink, ScriptedFaultsChangeOnlyTheirFrame) {
  struct Case {
    const char* name;
    FaultKind kind;
    int param;
    char type;
    std::string sent;
    std::string answer;
  };
  sim.WriteMemory(0x1000, Bytes(RecordHex(0) + RecordHex(1)));
  const std::string info = kInfoRequest + DataLine(0x0F00, kInfoData) + ".";
  const std::string two = ReadRequest('9', 0x1000, 0x101F);
  sim.WriteMemory(0x1800, Bytes("5A"));
  const std::string erase = Frame(":03000004011000");
  const std::string refused = Frame(":03000004011800");
  const std::string write = Frame(":01104000AB");
  const Case cases[] = {
      {"echo digit", FaultKind::EchoDigit, 4, 0, kInfoRequest, ":051000010F000F0F00CD\r\n" + info.substr(23)},
      {"status X on a read", FaultKind::Status, 'X', 0, kInfoRequest, kInfoRequest.substr(0, 21) + "X\r\n"},
      {"status R on a read", FaultKind::Status, 'R', 0, kInfoRequest,
       kInfoRequest.substr(0, 21) + "R\r\n" + info.substr(23)},
      {"status X on an erase", FaultKind::Status, 'X', 0, refused, refused + "X\r\n"},
      {"status X for writes only", FaultKind::Status, 'X', '0', erase, erase + ".\r\n"},
      {"status R on a write", FaultKind::Status, 'R', 0, write, write + "R\r\n"},
      {"ignored frame", FaultKind::IgnoreFrame, -1, 0, kInfoRequest, ""},
      {"R inside the echo", FaultKind::NoticeInEcho, 5, 0, kInfoRequest, ":0500R" + info.substr(5)},
      {"broken data line", FaultKind::BreakLine, 1, 0, two,
       two + DataLine(0x1000, RecordHex(0)) + "1010 " + RecordHex(1) + "?\n."},
      {"changed data digit", FaultKind::ChangeData, 0, 0, two,
       two + "1000 1" + RecordHex(0).substr(1) + "\r\n" + DataLine(0x1010, RecordHex(1)) + "."},
      {"data digit that is no hex digit", FaultKind::GarbleData, 1, 0, two,
       two + DataLine(0x1000, RecordHex(0)) + "1010 G" + RecordHex(1).substr(1) + "\r\n."},
      {"cut answer", FaultKind::CutReply, 10, 0, kInfoRequest, kInfoRequest + "0F00 10001"},
      {"wake-up answered with another byte", FaultKind::WakeupReply, '?', 0, "UUU", "???"},
      {"wake-up not answered", FaultKind::WakeupReply, -1, 0, "U", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.WriteMemory(0x1000, Bytes(RecordHex(0) + RecordHex(1)));
    sim.AddFault(NextFrame(sim, c.kind, c.param, c.type));
    EXPECT_EQ(Exchange(c.sent, c.answer.size()), c.answer);
    // The fault was for that frame alone.
    EXPECT_EQ(Exchange(kInfoRequest, info.size()), info);
  }
  EXPECT_EQ(MemHex(sim, 0x1800, 1), "5A");  // the erase answered X was not carried out
  EXPECT_EQ(MemHex(sim, 0x1040, 1), "AB");  // the write answered R was
}

TEST_P(RxSimLink, FallsSilentAndDropsTheConnection) {
  // While silent, frames are still parsed and recorded as "ok (silent)", but nothing at all is
  // sent.
  sim.SetSilent(true);
  EXPECT_EQ(Exchange("U" + kInfoRequest, 0), "");
  EXPECT_EQ(sim.Frames().back().verdict, "ok (silent)");
  sim.SetSilent(false);
  const std::string info = kInfoRequest + DataLine(0x0F00, kInfoData) + ".";
  EXPECT_EQ(Exchange(kInfoRequest, info.size()), info);

  // Silent from the middle of an answer on, wake-ups included.
  sim.AddFault(NextFrame(sim, FaultKind::GoSilent, 10));
  // 33 = the 23-character echo + 10 data bytes. After that the simulator stays silent, even to
  // wake-ups, until ClearFaults.
  EXPECT_EQ(Exchange(kInfoRequest, 33), kInfoRequest + "0F00 10001");
  EXPECT_EQ(Exchange("UUU" + kInfoRequest, 0), "");
  EXPECT_TRUE(sim.Silent());
  sim.ClearFaults();
  EXPECT_EQ(Exchange(kInfoRequest, info.size()), info);

  sim.AddFault(NextFrame(sim, FaultKind::Drop));
  // A Drop frame still gets its echo. Then TCP closes the connection, while the pty falls silent.
  EXPECT_EQ(Exchange(kInfoRequest, 23), kInfoRequest);
  if (GetParam() == Via::Tcp) {
    EXPECT_TRUE(link->Closed());
    Connect();  // the next connection is served again
  } else {
    EXPECT_TRUE(sim.Silent());  // a serial line cannot hang up
    sim.ClearFaults();
  }
  EXPECT_EQ(Exchange(kInfoRequest, info.size()), info);
}

// A flood stands in for a peer that is no receiver: it never ends by itself,
// and the frames sent meanwhile get no answer.
TEST_P(RxSimLink, AFloodGoesOnUntilAFrameItDoesNotCoverBegins) {
  Fault flood = NextFrame(sim, FaultKind::Flood);
  // The flood covers this frame and the next; the third frame falls outside it.
  flood.lastFrame = sim.FrameCount() + 2;
  sim.SetFloodText("\r\n");
  sim.AddFault(flood);
  link->Send(kInfoRequest);
  // Long limits only end a hung test.
  constexpr int kGuardMs = 60000;
  // 300000 bytes of CR LF only: the request got no echo and no answer, and the flood goes on.
  std::string got = link->Read(300000, kGuardMs);
  ASSERT_EQ(got.size(), 300000u);
  EXPECT_EQ(got.substr(0, 4), "\r\n\r\n");
  EXPECT_EQ(got.find_first_not_of("\r\n"), std::string::npos);
  // A second frame that it covers: no echo, no answer, the flood goes on.
  link->Send(kInfoRequest);
  got = link->Read(300000, kGuardMs);
  EXPECT_EQ(got.find_first_not_of("\r\n"), std::string::npos);
  ASSERT_EQ(got.size(), 300000u);

  // The third frame is answered, after what was on its way.
  link->Send(kInfoRequest);
  const std::string info = kInfoRequest + DataLine(0x0F00, kInfoData) + ".";
  std::string rest;
  // It reads 200 ms at a time, up to 1000 times, until the answer's ':' appears; everything before
  // it must be flood.
  for (int i = 0; i < 1000 && rest.find(':') == std::string::npos; ++i) rest += link->Read(1 << 16, 200);
  const auto colon = rest.find(':');
  ASSERT_NE(colon, std::string::npos);
  EXPECT_EQ(rest.substr(0, colon).find_first_not_of("\r\n"), std::string::npos);
  rest = rest.substr(colon);
  if (rest.size() < info.size()) rest += link->Read(info.size() - rest.size(), kGuardMs);
  EXPECT_EQ(rest, info);
  EXPECT_EQ(link->Read(1, 100), "");
}

TEST_P(RxSimLink, ASlowFloodSendsHexDigitsAtItsPace) {
  Fault flood = NextFrame(sim, FaultKind::Flood, 40);
  sim.AddFault(flood);
  const auto start = std::chrono::steady_clock::now();
  link->Send(kInfoRequest);
  // Long limits only end a hung test.
  constexpr int kGuardMs = 60000;
  EXPECT_EQ(link->Read(5, kGuardMs), "01234");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A param of 40 paces the digits 40 ms apart: five digits take at least four gaps, with 5%
  // slack.
  EXPECT_GE(seconds, 4 * 0.040 * 0.95);
  // Clearing the fault ends it: the next frame is answered after the digits
  // on their way, and nothing follows the answer.
  sim.ClearFaults();
  link->Send(kInfoRequest);
  const std::string info = kInfoRequest + DataLine(0x0F00, kInfoData) + ".";
  std::string rest;
  while (rest.find(':') == std::string::npos) {
    const std::string more = link->Read(1, kGuardMs);
    if (more.empty()) break;
    rest += more;
  }
  const auto colon = rest.find(':');
  ASSERT_NE(colon, std::string::npos);
  // The flood digits that were already on their way are all hex digits.
  EXPECT_EQ(rest.substr(0, colon).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The ':' was already read in the loop above.
  EXPECT_EQ(link->Read(info.size() - 1, kGuardMs), info.substr(1));
  EXPECT_EQ(link->Read(1, 100), "");
}

TEST_P(RxSimLink, PacesItsBytesAtTheBaudRate) {
  sim.SetBaud(9600);
  const std::string info = kInfoRequest + DataLine(0x0F00, kInfoData) + ".";
  const auto start = std::chrono::steady_clock::now();
  link->Send(kInfoRequest);
  EXPECT_EQ(link->Read(info.size()), info);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The echo runs beside the request; the data line follows it: at least
  // 23 + 40 characters of 10 bits each.
  EXPECT_GE(seconds, 63 * 10.0 / 9600 * 0.95);
}

TEST(RxSimPty, WaitsUntilItsInputIsHandled) {
  RxSim sim;
  ASSERT_TRUE(sim.StartPty());
  auto link = RawLink::Pty(sim.PtyPath());
  ASSERT_TRUE(link);
  // Read at once, the request is handled a byte time after each byte.
  sim.SetBaud(2400);
  const std::string request = ReadRequest('1', 0x0F00, 0x0F0F);
  link->Send(request);
  // At 2400 baud each byte takes about 4.2 ms. The wait returns true once that many bytes were
  // handled, and by then the frame is recorded.
  EXPECT_TRUE(sim.WaitForPtyInput(request.size(), 5000));
  EXPECT_EQ(sim.Frames().size(), 1u);
  // No further byte ever comes, so a wait for one more byte must fail after its 50 ms.
  EXPECT_FALSE(sim.WaitForPtyInput(request.size() + 1, 50));
  // A stopped simulator handles nothing more: the wait ends at once.
  sim.Stop();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sim.WaitForPtyInput(request.size() + 1, 60000));
  // After Stop even a 60 s wait has to return false; anything under 30 s counts as at once.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// The naming lambda gives the test name suffixes Pty and Tcp.
INSTANTIATE_TEST_SUITE_P(Links, RxSimLink, ::testing::Values(Via::Pty, Via::Tcp),
                         [](const auto& info) { return info.param == Via::Pty ? "Pty" : "Tcp"; });

TEST(RxSimMemory, LoadsADataFileAndSavesItBack) {
  char dir[] = "/tmp/rxsimXXXXXX";
  // mkdtemp replaces the X's in place and makes a private directory.
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/mem.kvt";
  std::string image;
  for (int i = 0; i < 4; ++i) image += RecordHex(i);
  {
    std::ofstream f(path, std::ios::binary);
    // The file gives the model, the record count 4 and the 4×16-byte image, which places memory at
    // 1000 to 103F.
    f << "MK1TEST\r\n4\r\n" << image << "\r\n1   7#Hall####\r\nx0 -\r\n";
  }
  RxSim sim;
  std::string error;
  ASSERT_TRUE(sim.LoadDataFile(path, &error)) << error;
  const auto layout = sim.GetLayout();
  EXPECT_EQ(layout.model, "MK1TEST");
  EXPECT_EQ(layout.memoryStart, 0x1000);
  EXPECT_EQ(layout.memoryEnd, 0x103F);
  EXPECT_EQ(sim.RecordImage(), image);
  // The info block at 0F00 gets the start and end addresses, and 0F20 gets the model name.
  EXPECT_EQ(MemHex(sim, 0x0F00, 4), "1000103F");
  EXPECT_EQ(MemHex(sim, 0x0F20, 16), TextHex("MK1TEST", 16));
  // Memory past the last record reads FF.
  EXPECT_EQ(MemHex(sim, 0x1040, 1), "FF");

  const std::string saved = std::string(dir) + "/saved.kvt";
  ASSERT_TRUE(sim.SaveDataFile(saved, &error)) << error;
  std::ifstream in(saved, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The first 12 characters are the model and count lines; the image and its CR LF follow,
  // unchanged.
  EXPECT_EQ(ss.str().substr(0, 12 + image.size() + 2), "MK1TEST\r\n4\r\n" + image + "\r\n");
  EXPECT_NE(ss.str().find("\r\n4   0#####\r\nx0 -\r\n"), std::string::npos);

  // A count that is not a number is not a data file. An image of the wrong length, or one with
  // non-hex digits, fails the record count.
  const std::pair<const char*, const char*> broken[] = {
      {"MK1TEST\r\nfour\r\n00\r\n", "not a data file"},
      {"MK1TEST\r\n2\r\n001\r\n", "not 2 records"},
      {"MK1TEST\r\n3\r\n0011\r\n", "not 3 records"},
      {"MK1TEST\r\n1\r\n00GG\r\n", "not 1 records"},
  };
  for (const auto& [text, message] : broken) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(sim.LoadDataFile(path, &error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
  std::remove(path.c_str());
  std::remove(saved.c_str());
  rmdir(dir);
}

TEST(RxSimMemory, TakesASmallDescription) {
  RxSim sim;
  std::string error;
  // The description takes optional "=" and '#' comment lines, hex numbers with optional 0x and h,
  // records placed from the start address, and write lines placing bytes anywhere.
  ASSERT_TRUE(
      sim.LoadDescriptionText("# a test receiver\n"
                              "model = MK8REL\n"
                              "password secret\n"
                              "start 2000\nend 0x27FFh\n"
                              "event 0E00\nname-at 0E10\npassword-at 0E20\n"
                              "erase-block 1024\n"
                              "record " +
                                  RecordHex(0) + "\nrecord " + RecordHex(1) +
                                  "\n"
                                  "write 3000 CAFE\n",
                              &error))
      << error;
  const auto layout = sim.GetLayout();
  EXPECT_EQ(layout.model, "MK8REL");
  EXPECT_EQ(layout.eraseBlock, 1024);
  // The info block holds start, end, event, name and password addresses, each as four hex digits,
  // with zeros after them.
  EXPECT_EQ(MemHex(sim, 0x0F00, 16), "200027FF0E000E100E20000000000000");
  EXPECT_EQ(MemHex(sim, 0x0E10, 16), TextHex("MK8REL", 16));
  EXPECT_EQ(MemHex(sim, 0x0E20, 16), TextHex("secret", 16));
  EXPECT_EQ(MemHex(sim, 0x0E00, 16), std::string(32, '0'));
  // Two records from 2000, then erased FF.
  EXPECT_EQ(MemHex(sim, 0x2000, 33), RecordHex(0) + RecordHex(1) + "FF");
  EXPECT_EQ(MemHex(sim, 0x3000, 2), "CAFE");

  // Per-line errors carry the line number. A 34-digit end is a bad value. An odd-length record is
  // a bad value. Seventeen bytes cannot fit 1000 to 100F. A backward range is refused.
  const std::pair<const char*, const char*> broken[] = {
      {"colour red\n", "line 1: unknown key"},
      {"model X\nstart 12G4\n", "line 2: bad value for \"start\""},
      {"end 1CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCF\n", "line 1: bad value for \"end\""},
      {"record 0A1\n", "bad value for \"record\""},
      {"start 1000\nend 100F\nrecord "
       "00112233445566778899AABBCCDDEEFF00\n",
       "do not fit"},
      {"start 2000\nend 1000\n", "ends before it starts"},
  };
  for (const auto& [text, message] : broken) {
    EXPECT_FALSE(sim.LoadDescriptionText(text, &error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(RxSimFaults, ParsesTheCommandLineSpelling) {
  Fault f;
  std::string error;
  // With a single "@n" both the first and the last frame are n.
  ASSERT_TRUE(kvx::rxsim::ParseFault("echo@3", &f, &error));
  EXPECT_EQ(f.kind, FaultKind::EchoDigit);
  EXPECT_EQ(f.firstFrame, 3);
  EXPECT_EQ(f.lastFrame, 3);
  // Slash gives the frame type, and "=" gives the parameter, here stored as the character 'X'.
  ASSERT_TRUE(kvx::rxsim::ParseFault("status@5-7/0=X", &f, &error));
  EXPECT_EQ(f.kind, FaultKind::Status);
  EXPECT_EQ(f.lastFrame, 7);
  EXPECT_EQ(f.type, '0');
  EXPECT_EQ(f.param, 'X');
  ASSERT_TRUE(kvx::rxsim::ParseFault("silent@10-", &f, &error));
  // An open-ended range runs to kAllFrames.
  EXPECT_EQ(f.lastFrame, kvx::rxsim::kAllFrames);
  ASSERT_TRUE(kvx::rxsim::ParseFault("wakeup=-1", &f, &error));
  // Without "@" the fault starts at frame 1.
  EXPECT_EQ(f.firstFrame, 1);
  EXPECT_EQ(f.param, -1);
  ASSERT_TRUE(kvx::rxsim::ParseFault("flood@2-=2800", &f, &error));
  EXPECT_EQ(f.kind, FaultKind::Flood);
  EXPECT_EQ(f.param, 2800);
  // Refused: an unknown kind, frame 0, a range that runs backward, "status/G", and a parameter
  // with trailing characters.
  for (const char* bad : {"bogus", "echo@0", "echo@5-3", "status/G", "cut=12x"})
    EXPECT_FALSE(kvx::rxsim::ParseFault(bad, &f, &error)) << bad;
}
