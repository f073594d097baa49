/*
 * Tests the builders of the receiver's command lines and their framing. Checksum, ReadRequest,
 * EraseCommand, WriteRecord and PasswordRecord produce the text of a line. Frame adds the
 * checksum, encodes the result through the code page, and optionally adds a line end and a prefix.
 * LineType and IsReadType classify a line by its ninth character.
 */
#include <gtest/gtest.h>

#include "link/CommandLine.h"
#include "platform/CodePage.h"
#include "support/QtPrint.h"

using namespace kvx;

namespace {

// A line and the two hex digits expected as its checksum; PrintTo names the case by its line.
struct ChecksumCase {
  const char* line;
  const char* checksum;
};
void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.line; }

class ChecksumTest : public testing::TestWithParam<ChecksumCase> {};

// Pairs of hex digits after the colon are summed as bytes, and the low byte of the negated sum is
// returned. For ":050000010F000F0F00" the bytes 05, 01, 0F, 0F and 0F sum to 33h, which gives CD.
TEST_P(ChecksumTest, IsTheTwosComplementOfTheByteSum) {
  EXPECT_EQ(Checksum(QString::fromLatin1(GetParam().line)), QString::fromLatin1(GetParam().checksum));
}

// ":FF01" sums to 100h, whose low byte 00 negates to 00. In ":011" the lone 1 counts as 10h, so
// the sum is 11h and the result EF. A lower-case "a" counts 0, as "G" does.
INSTANTIATE_TEST_SUITE_P(Lines, ChecksumTest,
                         testing::Values(ChecksumCase{":050000010F000F0F00", "CD"},  // information block
                                         ChecksumCase{":03000004011000", "E8"},      // erase at 1000h
                                         ChecksumCase{":0100000000", "FF"},
                                         ChecksumCase{":FF01", "00"},  // sum 100h: never "100"
                                         ChecksumCase{":", "00"}, ChecksumCase{":80", "80"},
                                         // a digit that is not hex counts 0
                                         ChecksumCase{":0G", "00"}, ChecksumCase{":0a", "00"},
                                         // a lone last digit is a high nibble
                                         ChecksumCase{":011", "EF"}));

// The same expectation is checked for each line, including an empty one and characters outside the
// code page.
TEST(CommandLineTest, FrameIsTheEncodedLineAndChecksumBetweenItsExtras) {
  // Lines as the senders get them, and ones that no builder makes: odd
  // lengths, lower case, characters of the code page and outside it.
  const QString lines[] = {QStringLiteral(":050000010F000F0F00"),
                           QStringLiteral(":0300000401FFF0"),
                           QStringLiteral(":20100000") + QString(64, u'A'),
                           QStringLiteral(":100F300A4142") + QString(28, u'0'),
                           QStringLiteral(":"),
                           QString(),
                           QStringLiteral(":011"),
                           QStringLiteral(":0a0b0C0d0E0f"),
                           QStringLiteral(u":0\u010D1\u00E9F"),
                           QStringLiteral(u":\u4E2D12\U0001F600AB")};
  for (const QString& line : lines) {
    SCOPED_TRACE(line.toStdString());
    // The checksum is appended before encoding, so characters outside the code page become
    // whatever FromUnicode makes of them in both the expected and the actual frame.
    const QByteArray encoded = CodePage::FromUnicode(line + Checksum(line));
    EXPECT_EQ(Frame(line, false), encoded);
    EXPECT_EQ(Frame(line, true), encoded + "\r\n");
    EXPECT_EQ(Frame(line, true, "UUU"), "UUU" + encoded + "\r\n");
  }
}

TEST(CommandLineTest, BuildsTheReceiversLines) {
  // The layout is ":05", then "0000", "0", the type character, the start address, the end address
  // and "00", with addresses as at least four upper-case hex digits.
  EXPECT_EQ(ReadRequest(u'1', 0x0F00, 0x0F0F), QStringLiteral(":050000010F000F0F00"));
  EXPECT_EQ(ReadRequest(u'9', 0x1000, 0x1FFF), QStringLiteral(":0500000910001FFF00"));
  EXPECT_EQ(ReadRequest(u'7', 0, 0xFFFF), QStringLiteral(":050000070000FFFF00"));
  EXPECT_EQ(ReadRequest(u'9', 0xABCD, 0x00EF), QStringLiteral(":05000009ABCD00EF00"));
  // Addresses beyond four digits take as many as they need.
  EXPECT_EQ(ReadRequest(u'9', 0x10000, 0x1000F), QStringLiteral(":05000009100001000F00"));
  EXPECT_EQ(ReadRequest(u'1', 0x0F00, 0x123456), QStringLiteral(":050000010F0012345600"));
  // -1 comes out as eight F digits, so the address is written as an unsigned 32-bit value.
  EXPECT_EQ(ReadRequest(u'9', -1, 0), QStringLiteral(":05000009FFFFFFFF000000"));
  EXPECT_EQ(EraseCommand(0x1800), QStringLiteral(":03000004011800"));
  // The length field is the data's hex digits divided by two: 8 digits give 04, and 64 give 20h.
  // It is followed by the address and the type 00.
  EXPECT_EQ(WriteRecord(0x1020, QStringLiteral("00112233")), QStringLiteral(":0410200000112233"));
  EXPECT_EQ(WriteRecord(0x1000, QString(64, u'A')), QStringLiteral(":20100000") + QString(64, u'A'));
}

// The record is ":10" (sixteen bytes), the address, type 0A, then each password character as one
// code-page byte in hex, padded with 00 bytes.
TEST(CommandLineTest, PasswordRecordPadsWithZeroBytesToSixteen) {
  EXPECT_EQ(PasswordRecord(0x0F30, QStringLiteral("AB")),
            QStringLiteral(":100F300A4142") + QString(28, u'0'));
  EXPECT_EQ(PasswordRecord(0x0F30, QString()), QStringLiteral(":100F300A") + QString(32, u'0'));
  EXPECT_EQ(PasswordRecord(0x0F30, QString(16, u'z')),
            QStringLiteral(":100F300A") + QStringLiteral("7A").repeated(16));
  // A code-page character is one byte.
  EXPECT_EQ(PasswordRecord(0x0F30, QStringLiteral("\u010D")).mid(9, 2), QStringLiteral("E8"));
  // Seventeen characters do not fit in sixteen bytes, so no record is built and the result is
  // empty.
  EXPECT_TRUE(PasswordRecord(0x0F30, QString(17, u'z')).isEmpty());
}

TEST(CommandLineTest, TypeDigitIsCharacterNine) {
  EXPECT_EQ(LineType(u":050000010F000F0F00"), u'1');
  EXPECT_EQ(LineType(u":20100000"), u'0');
  // ":0500" has no ninth character, so LineType returns a null QChar rather than reading past the
  // end.
  EXPECT_TRUE(LineType(u":0500").isNull());
  for (QChar t : {u'1', u'7', u'9'}) EXPECT_TRUE(IsReadType(t));
  for (QChar t : {u'0', u'4', u'A', u'3'}) EXPECT_FALSE(IsReadType(t));
}

}  // namespace
