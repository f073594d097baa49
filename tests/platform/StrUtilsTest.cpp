/*
 * Checks the kvx string helpers against fixed case tables: 1-based copying, searching and
 * character access, hex parsing and writing, hex digit tests, flattening line breaks and decimal
 * parsing. Each table loop prints or traces the input text, so a failing case names itself.
 */
#include <gtest/gtest.h>

#include "platform/StrUtils.h"

using namespace kvx;

// Positions count from 1, so start 2 and count 3 of "ABCDE" give "BCD", and a count past the end
// stops at "DE". Start 0, start 6 or a negative count give an empty string. CharAt past the end
// gives a null QChar, and Pos gives 0 when the text is absent.
TEST(StrUtils, CopyNeverReadsPastEitherEnd) {
  EXPECT_EQ(Copy(u"ABCDE", 2, 3), "BCD");
  EXPECT_EQ(Copy(u"ABCDE", 4, 10), "DE");
  EXPECT_EQ(Copy(u"ABCDE", 6, 1), "");
  EXPECT_EQ(Copy(u"ABCDE", 0, 2), "");
  EXPECT_EQ(Copy(u"ABCDE", 1, -1), "");
  EXPECT_EQ(CharAt(u"AB", 3), QChar());
  EXPECT_EQ(CharAt(u"AB", 2), QChar(u'B'));
  EXPECT_EQ(Pos(u"CD", u"ABCDE"), 3);
  EXPECT_EQ(Pos(u"X", u"ABCDE"), 0);
}

TEST(StrUtils, HexParsing) {
  struct Case {
    const char16_t* text;
    std::optional<std::uint32_t> value;
  };
  // At most eight digits of either case are taken, so the full 32-bit range parses. Nine digits,
  // an empty text, a leading blank, a sign or a non-hex letter give nullopt.
  const Case cases[] = {
      {u"0", 0u},
      {u"ff", 255u},
      {u"FFFF", 0xFFFFu},
      {u"FFFFFFFF", 0xFFFFFFFFu},
      {u"", std::nullopt},
      {u"123456789", std::nullopt},
      {u"1G", std::nullopt},
      {u" 1", std::nullopt},
      {u"-1", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseHex(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

// Upper case, zeros in front up to the width, never cut to it.
TEST(StrUtils, HexWriting) {
  struct Case {
    std::uint32_t value;
    int digits;
    const char* text;
  };
  // The digit count only pads: 0xABCDEF with 4 still writes six digits, and 0 or -1 digits still
  // write one. AppendHex must add exactly what IntToHex returns after the existing ":05".
  const Case cases[] = {
      {0x2A, 4, "002A"},
      {0, 1, "0"},
      {0, 4, "0000"},
      {0xF, 0, "F"},
      {0x10, 2, "10"},
      {0xABCDEF, 4, "ABCDEF"},
      {0xFFFFFFFF, 8, "FFFFFFFF"},
      {0x80000000, 2, "80000000"},
      {7, -1, "7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToHex(c.value, c.digits), QLatin1String(c.text)) << c.text;
    QString line = QStringLiteral(":05");
    AppendHex(line, c.value, c.digits);
    EXPECT_EQ(line, QStringLiteral(":05") + QLatin1String(c.text)) << c.text;
  }
}

TEST(StrUtils, HexDigitsOfEitherOrUpperCase) {
  struct Case {
    const char16_t* text;
    bool hex, upper;
  };
  // Empty text counts as both hex and upper hex. Lower-case letters are hex but not upper hex.
  const Case cases[] = {
      {u"", true, true},        {u"0123456789ABCDEF", true, true},
      {u"abcdef", true, false}, {u"12G4", false, false},
      {u"1 2", false, false},   {u"\uFF11", false, false},  // a full-width digit is no hex digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    EXPECT_EQ(IsHexText(c.text), c.hex);
    EXPECT_EQ(IsUpperHexText(c.text), c.upper);
  }
  EXPECT_EQ(HexDigitValue(u'f'), 15);
  EXPECT_EQ(HexDigitValue('B'), 11);
  EXPECT_EQ(HexDigitValue(QChar(u'g')), -1);
}

TEST(StrUtils, UpperHexDigitsIsToUpperForHexAndLeavesTheRest) {
  for (const char16_t* hex :
       {u"", u"0123456789abcdef", u"ABCDEF", u"fF0a", u"ffffffffffffffffffffffffffffffff"}) {
    const QString text = QString::fromUtf16(hex);
    EXPECT_EQ(UpperHexDigits(text), text.toUpper()) << text.toStdString();
  }
  // Not hex: the replies are checked first, and nothing else is touched.
  EXPECT_EQ(UpperHexDigits(u"a-g z\u00E1\uFF41"), QStringLiteral(u"A-g z\u00E1\uFF41"));
}

TEST(StrUtils, OneLineTurnsEveryLineBreakIntoABlank) {
  // CR and LF each become one blank, so "\r\n" becomes two blanks and the text keeps its length.
  EXPECT_EQ(OneLine("a\r\nb\rc\nd"), "a  b c d");
  EXPECT_EQ(OneLine("plain"), "plain");
}

TEST(StrUtils, DecimalParsing) {
  struct Case {
    const char16_t* text;
    std::optional<int> value;
  };
  // Unlike ParseHex, blanks around the number and a plus sign are accepted. A value outside int, a
  // lone sign or trailing letters give nullopt.
  const Case cases[] = {
      {u"12", 12},
      {u" -7 ", -7},
      {u"+3", 3},
      {u"2147483647", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"2147483648", std::nullopt},
      {u"99999999999999999999", std::nullopt},
      {u"", std::nullopt},
      {u"1a", std::nullopt},
      {u"-", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseInt(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
  EXPECT_EQ(StrToIntDef(u"x", 5), 5);
}
