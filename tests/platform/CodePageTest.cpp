#include <gtest/gtest.h>

#include "platform/CodePage.h"

using namespace kvx;

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(CodePage::FromUnicode(CodePage::ToUnicode(all)), all);
}

TEST(CodePage, ATextDecodesAsItsBytesOneByOne) {
  // Plain ASCII, as the receiver's replies are, and one high byte anywhere.
  QByteArray ascii;
  for (int b = 0; b < 0x80; ++b) ascii.append(static_cast<char>(b));
  for (const QByteArray& bytes : {QByteArray(), ascii, ascii + "\x80", "\xFF" + ascii,
                                  QByteArray(":0010 0A0B\x8A\r\n"), QByteArray(1000, 'F') + "\x9A"}) {
    QString expected;
    for (char c : bytes) expected += CodePage::ToUnicode(static_cast<unsigned char>(c));
    EXPECT_EQ(CodePage::ToUnicode(bytes), expected) << bytes.toHex().toStdString();
  }
  EXPECT_FALSE(CodePage::ToUnicode(QByteArray()).isNull());
}

TEST(CodePage, CzechLettersMapToTheirWindows1250Bytes) {
  const QString text = QString::fromUtf8("není Příliš žluťoučký kůň €");
  const QByteArray bytes = CodePage::FromUnicode(text);
  EXPECT_EQ(bytes, QByteArray("nen\xED P\xF8\xEDli\x9A \x9Elu\x9Do\x75\xE8k\xFD k\xF9\xF2 \x80"));
  EXPECT_EQ(CodePage::ToUnicode(bytes), text);
}

TEST(CodePage, CharactersOutsideBecomeOneQuestionMark) {
  EXPECT_EQ(CodePage::FromUnicode(QString::fromUtf8("a\u4E2Db\u00F1")), QByteArray("a?b?"));
  EXPECT_EQ(CodePage::FromUnicode(QString::fromUtf8("\U0001F600")).size(),
            2);  // a surrogate pair is two characters
}

TEST(CodePage, CanEncodeTellsWhetherATextReadsBackAsWritten) {
  EXPECT_TRUE(CodePage::CanEncode(u""));
  EXPECT_TRUE(CodePage::CanEncode(QString::fromUtf8("/home/p\u0159\u00EDli\u0161 \u20AC/a.kvt")));
  EXPECT_FALSE(CodePage::CanEncode(QString::fromUtf8("/home/\u00F1/a.kvt")));
  EXPECT_FALSE(CodePage::CanEncode(QString::fromUtf8("\U0001F600")));
  for (int b = 0; b < 256; ++b)
    EXPECT_TRUE(CodePage::CanEncode(QString(CodePage::ToUnicode(static_cast<unsigned char>(b))))) << b;
}
