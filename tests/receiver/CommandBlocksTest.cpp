/*
 * Tests turning command text into bytes and back, and storing a TCommandPage's rows and serial
 * settings into a record's data field as hex blocks, then loading them back, for several models.
 * StoreCommands returns an empty result on success and otherwise a TRefusal naming the control and
 * text. LoadCommands fills a page from the field. Page supplies the parity list that parity names
 * are checked and normalised against.
 */
#include <gtest/gtest.h>

#include "platform/Texts.h"
#include "receiver/CommandBlocks.h"
#include "support/QtPrint.h"

namespace {

using kvx::TCommandPage;
using kvx::TRefusal;

TCommandPage Page() {
  TCommandPage p;
  p.ParityItems = {"-", "Even", "Odd"};
  return p;
}

// Fails the current test when the text cannot be encoded.
QByteArray Bytes(QStringView text) {
  QByteArray b;
  EXPECT_TRUE(kvx::EncodeCommandText(text, b));
  return b;
}

TEST(CommandText, SpecialForms) {
  struct Case {
    const char16_t* text;
    QByteArray bytes;
  };
  // After "$", two hex digits of either case give that byte. "$$" followed by more text gives one
  // "$" but stays "$$" at the end, and a "$" without two hex digits after it is kept. A character
  // outside the code page makes encoding fail.
  const Case cases[] = {
      {u"AB", "AB"},
      {u"$0D", "\x0d"},
      {u"A$$B", "A$B"},
      {u"$$", "$$"},
      {u"A$B", "A$B"},
      {u"$0d1",
       "\x0d"
       "1"},
      {u"$GZ", "$GZ"},
      {u"\u010d", "\xe8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    EXPECT_EQ(Bytes(c.text), c.bytes);
  }
  QByteArray b;
  EXPECT_FALSE(kvx::EncodeCommandText(u"A\u4e2d", b));
}

TEST(CommandText, EveryByteComesBackUnchanged) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(char(i));
  // Bytes that cannot stand as themselves come out as "$" plus two hex digits, and "$" itself as
  // "$24", between "#" and "%". The text then encodes back to all 256 bytes.
  const QString text = kvx::CommandTextOfBytes(all);
  EXPECT_TRUE(text.startsWith("$00$01"));
  EXPECT_TRUE(text.contains("#$24%"));
  EXPECT_EQ(Bytes(text), all);
}

TEST(CommandBlocks, Mk1ZentTwoCommandsStoresOneHundredCharacters) {
  TCommandPage p = Page();
  p.Rows[0].Command = "AB";
  QString data = "000";
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "E0", "A", 100));
  // Function E0 gives two 48-digit blocks after the three kept digits. The first has header
  // "020102F008", with length 02, and command bytes 4142. An empty block follows, then one zero to
  // reach 100 digits (3 + 48 + 48 + 1).
  const QString expected =
      "000"
      "020102F008"
      "4142" +
      QString(34, '0') + "000002F008" + QString(38, '0') + "0";
  EXPECT_EQ(data, expected);
  EXPECT_EQ(data.size(), 100);

  TCommandPage loaded = Page();
  kvx::LoadCommands(loaded, "MK1ZENT", data, "E0", "A");
  EXPECT_EQ(loaded.Rows[0].Command, "AB");
  // Two blocks are shown for this function and a third is not.
  EXPECT_TRUE(loaded.Rows[1].Shown);
  EXPECT_FALSE(loaded.Rows[2].Shown);
  EXPECT_EQ(loaded.BlockLength, 48);
}

TEST(CommandBlocks, OneBlockOf96ForOtherFunctions) {
  TCommandPage p = Page();
  p.Rows[0].Command = "$0D";
  p.Rows[0].Repeat = 3;
  p.Parity = "odd";  // looked up without regard to case
  QString data = "12";
  // Function 12 gives one block of 96, and the short field "12" gets a third digit. Repeat 3 is
  // stored as 04, one above the count, after length 01 for the single byte of "$0D".
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "12", "3", 100));
  EXPECT_EQ(data.left(17),
            "120"
            "010402F028"
            "0D00");
  EXPECT_EQ(data.size(), 100);
  EXPECT_EQ(p.Parity, "Odd");
}

TEST(CommandBlocks, DirectCodeAndEmptyBlocks) {
  TCommandPage p = Page();
  p.Rows[0].DirectCode = true;
  p.Rows[0].Command = "ignored";
  p.Rows[0].Repeat = 3;
  p.Rows[1].Repeat = 5;
  QString data = QString(100, '0');
  // A direct-code row stores length 00 whatever its command, and keeps its repeat. The empty
  // second row stores 0000 at digit 51 even though its Repeat is 5.
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "0E", "5", 100));
  EXPECT_EQ(data.mid(3, 4), "0004");
  EXPECT_EQ(data.mid(51, 4), "0000");

  TCommandPage loaded = Page();
  loaded.Rows[0].DirectCode = false;
  kvx::LoadCommands(loaded, "MK1ZENT", data, "0E", "5");
  EXPECT_TRUE(loaded.Rows[0].DirectCode);
  EXPECT_EQ(loaded.Rows[0].Repeat, 3);
  EXPECT_FALSE(loaded.Rows[1].DirectCode);
}

TEST(CommandBlocks, RefusalsNameTheControlAndText) {
  struct Case {
    const char* name;
    void (*change)(TCommandPage&);
    TRefusal refusal;
  };
  const Case cases[] = {
      {"20th byte",
       [](TCommandPage& p) { p.Rows[0].Command = QString(20, 'x'); },
       {"CommandEdit1", kvx::txt::kProjCommandTooLong}},
      {"20th byte of block 2",
       [](TCommandPage& p) { p.Rows[1].Command = QString(20, 'x'); },
       {"CommandEdit2", kvx::txt::kProjCommandTooLong}},
      {"outside the code page",
       [](TCommandPage& p) { p.Rows[0].Command = QString(QChar(0x4e2d)); },
       {"CommandEdit1", kvx::txt::kEditCharNotStorable}},
      {"parity",
       [](TCommandPage& p) { p.Parity = "mark"; },
       {"ProjParityCombo", kvx::txt::kProjParityNotValid}},
      {"data bits",
       [](TCommandPage& p) { p.DataBits = "9"; },
       {"ProjDataCombo", kvx::txt::kProjDataBitsNotValid}},
      {"baud rate",
       [](TCommandPage& p) { p.Speed = "9601"; },
       {"ProjSpeedCombo", kvx::txt::kProjSpeedNotValid}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCommandPage p = Page();
    c.change(p);
    QString data = QString(100, '0');
    const auto refusal = kvx::StoreCommands(p, "MK1ZENT", data, "E0", "A", 100);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, c.refusal);
  }
  // 19 bytes fit, and "$0D" counts as one byte, so 18 letters plus "$0D" fit too, even in an empty
  // field.
  TCommandPage p = Page();
  p.Rows[0].Command = QString(19, 'x');
  QString data;
  EXPECT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "E0", "A", 100));
  p.Rows[0].Command = QString(18, 'x') + "$0D";
  EXPECT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "E0", "A", 100));
}

TEST(CommandBlocks, SequenceBitsOfMk1Talpo) {
  TCommandPage p = Page();
  p.Sequence = 2;  // "3"
  p.Rows[0].Command = "ABCDE";
  QString data = QString(100, '0');
  // The chosen sequence sets bits in the length byte: five bytes alone give 05, and sequence 2
  // makes it 85.
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1TALPO", data, "12", "3", 100));
  EXPECT_EQ(data.mid(3, 2), "85");

  TCommandPage loaded = Page();
  kvx::LoadCommands(loaded, "MK1TALPO", data, "12", "3");
  EXPECT_TRUE(loaded.SequenceShown);
  EXPECT_EQ(loaded.Sequence, 2);
  EXPECT_EQ(loaded.Rows[0].Command, "ABCDE");

  // No selection counts as the first sequence.
  p.Sequence = -1;
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1TALPO", data, "12", "3", 100));
  EXPECT_EQ(data.mid(3, 2), "05");
  // A direct-code block carries no sequence bits.
  p.Sequence = 3;
  p.Rows[0].DirectCode = true;
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1TALPO", data, "12", "3", 100));
  EXPECT_EQ(data.mid(3, 2), "00");
}

TEST(CommandBlocks, DelayOfMk1Loga3) {
  TCommandPage p = Page();
  p.Rows[0].Command = QString(18, 'x');
  p.Rows[0].Delay = 25;
  QString data = QString(100, '0');
  // Digits 13 to 16 read FA78 here. A 19th byte is refused on this model, while MK1ZENT accepts
  // 19.
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1LOGA3", data, "E0", "A", 100));
  EXPECT_EQ(data.mid(13, 4), "FA78");
  p.Rows[0].Command += "x";
  EXPECT_EQ(kvx::StoreCommands(p, "MK1LOGA3", data, "E0", "A", 100)->Text, kvx::txt::kProjCommandTooLong);

  TCommandPage loaded = Page();
  kvx::LoadCommands(loaded, "MK1LOGA3", data, "E0", "A");
  EXPECT_TRUE(loaded.DelaysShown);
  EXPECT_EQ(loaded.Rows[0].Delay, 25);
}

TEST(CommandBlocks, Mk1Loga2PacksItsCommandsIntoFourBlocks) {
  TCommandPage p = Page();
  p.Rows[1].Command = "X";
  // Packing moves the "X" of row 1 up into the empty row 0, and this model's field is stored as
  // 500 digits.
  for (int pass = 0; pass < 3; ++pass) kvx::PackCommands(p, "MK1LOGA2");
  EXPECT_EQ(p.Rows[0].Command, "X");
  EXPECT_EQ(p.Rows[1].Command, "");
  QString data = "000";
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1LOGA2", data, "01", "1", 500));
  EXPECT_EQ(data.size(), 500);
  EXPECT_EQ(data.mid(3, 4), "0101");
  EXPECT_EQ(data.mid(13, 4), "5800");
  EXPECT_EQ(data.mid(127, 4), "0000");

  // A direct-code row above is not a gap; other models do not pack.
  TCommandPage d = Page();
  d.Rows[0].DirectCode = true;
  d.Rows[1].Command = "Y";
  kvx::PackCommands(d, "MK1LOGA2");
  EXPECT_EQ(d.Rows[1].Command, "Y");
  TCommandPage z = Page();
  z.Rows[1].Command = "Y";
  kvx::PackCommands(z, "MK1ZENT");
  EXPECT_EQ(z.Rows[1].Command, "Y");
}

TEST(CommandBlocks, LoadingStaysInsideTheBlockAndTheField) {
  // Length byte 3F in a block of 48 (19 bytes at most), in a field cut short.
  const QString data =
      "000"
      "3F0102F008" +
      QString("41").repeated(30);
  TCommandPage p = Page();
  // Length byte 3F is more than the 19 bytes a 48-digit block holds, so reading stops at 19. The
  // field ends inside block 1, so block 2 reads empty and the header's speed code gives 9600.
  kvx::LoadCommands(p, "MK1ZENT", data, "E0", "A");
  EXPECT_EQ(p.Rows[0].Command, QString(19, 'A'));
  EXPECT_EQ(p.Rows[1].Command, "");
  EXPECT_EQ(p.Speed, "9600");

  const QString shortData =
      "000"
      "0301";
  // A field that ends inside the header clears the command left by the first load, and repeat byte
  // 01 reads as 0.
  kvx::LoadCommands(p, "MK1ZENT", shortData, "12", "3");
  EXPECT_EQ(p.Rows[0].Command, "");
  EXPECT_EQ(p.Rows[0].Repeat, 0);
}

TEST(CommandBlocks, ShortFieldsArePaddedAndOtherModelsUntouched) {
  TCommandPage p = Page();
  QString data = "";
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "12", "3", 100));
  EXPECT_EQ(data.left(7), "0000000");
  EXPECT_EQ(data.size(), 100);
  QString other = "ABC";
  // MK4STD leaves the field "ABC" untouched.
  ASSERT_FALSE(kvx::StoreCommands(p, "MK4STD", other, "12", "3", 0));
  EXPECT_EQ(other, "ABC");
}

TEST(CommandBlocks, BaudRatesAndTheirCodes) {
  TCommandPage p = Page();
  p.Speed = "115200";
  p.DataBits = "7";
  p.Parity = "Even";
  QString data = QString(100, '0');
  ASSERT_FALSE(kvx::StoreCommands(p, "MK1ZENT", data, "12", "3", 100));
  // 115200 baud, 7 data bits and even parity fill digits 7 to 12 with 003017 and load back
  // unchanged. BaudRates offers 12 rates.
  EXPECT_EQ(data.mid(7, 6), "003017");
  TCommandPage loaded = Page();
  kvx::LoadCommands(loaded, "MK1ZENT", data, "12", "3");
  EXPECT_EQ(loaded.Speed, "115200");
  EXPECT_EQ(loaded.DataBits, "7");
  EXPECT_EQ(loaded.Parity, "Even");
  EXPECT_EQ(kvx::BaudRates().size(), 12);
}

}  // namespace
