#include <gtest/gtest.h>

#include "CodecWorld.h"
#include "platform/TextFile.h"
#include "receiver/HexText.h"
#include "receiver/MemoryCodec.h"
#include "support/TestPaths.h"

using namespace kvx;
using namespace kvx::test;

namespace {

constexpr const char* kErased = "FFFFFFFF";
constexpr const char* kEmpty = "00000000";

// A T8 record: channels, serial, button.
QString T8(const char* channels, const char* serial, const char* button) {
  return QString::fromLatin1(channels) + QString::fromLatin1(serial) + QString::fromLatin1(button);
}

QString Join(const QStringList& records) { return records.join(QString()); }

// A model of the shipped Rx.def as a receiver login reads it, erase block included.
TDevice ShippedModel(const QString& model, int positions) {
  LineReader reader;
  EXPECT_TRUE(reader.Open(DataDir() + "/Rx.def"));
  TDevice d;
  d.Model = model;
  EXPECT_TRUE(ReadModelEntry(reader.Lines(), d, NumberedLanguage(), true)) << model.toStdString();
  d.Positions = positions;
  return d;
}

// A record of zero digits with `hex` written from byte `at` on.
QString RecordWith(const TDevice& d, int at, const QString& hex) {
  QString r(d.EmptyPattern.size(), u'0');
  r.replace(2 * at, hex.size(), hex);
  return r;
}

}  // namespace

TEST(HexToText, PairsThroughTheCodePage) {
  struct Case {
    const char* hex;
    const char16_t* text;
  } cases[] = {
      {"4142004400000000", u"AB D"},  // inner 00 is a blank, trailing ones vanish
      {"2020", u""},
      {"", u""},
      {"41204220", u"A B"},
      {"E8", u"\u010D"},  // c with caron in the code page
      {"80", u"\u20AC"},
      {"6a6B", u"jk"},
      {"414", u"A\u0004"},  // a lone last digit is a byte of its own
  };
  for (const auto& c : cases) {
    QString text = QStringLiteral("unchanged");
    EXPECT_TRUE(HexToText(QString::fromLatin1(c.hex), text)) << c.hex;
    EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.hex;
  }
  for (const char* bad : {"4G", "G1", " 1", "41-2"}) {
    QString text = QStringLiteral("unchanged");
    EXPECT_FALSE(HexToText(QString::fromLatin1(bad), text)) << bad;
    EXPECT_EQ(text, "unchanged");
  }
}

TEST(HexToText, CharToHexNeverGivesMoreThanOneByte) {
  EXPECT_EQ(CharToHex(u'A'), "41");
  EXPECT_EQ(CharToHex(QChar(0x010D)), "E8");
  EXPECT_EQ(CharToHex(QChar(0x4E2D)), "3F");  // outside the code page
  EXPECT_EQ(CharToHex(QChar(0x00FF)), "3F");
}

TEST(DecodeMemory, UsedCountFollowsTheLastEndMark) {
  struct Case {
    const char* name;
    QStringList records;
    int used;
  } cases[] = {
      {"first erased", {kErased, kErased, kErased}, 0},
      {"the last end mark wins", {kErased, T8("01", "12345", "1"), kErased}, 2},
      {"no end mark", {T8("01", "12345", "1"), kEmpty, T8("02", "22222", "2")}, 3},
      {"two end marks",
       {T8("01", "11111", "1"), T8("01", "11112", "1"), T8("01", "11113", "1"), T8("01", "11114", "1"),
        T8("01", "11115", "1"), kErased, T8("01", "11117", "1"), kErased},
       7},
      {"erased run", {T8("01", "11111", "1"), kErased, kErased, kErased}, 1},
  };
  for (const auto& c : cases) {
    CodecWorld w;
    TDevice d = w.Model("T8", c.records.size());
    TRecords records;
    ASSERT_TRUE(DecodeMemory(d, Join(c.records), records)) << c.name;
    EXPECT_EQ(d.UsedCount, c.used) << c.name;
    ASSERT_EQ(records.size(), static_cast<size_t>(c.records.size() + 1));
    for (int i = 1; i <= c.records.size(); ++i) EXPECT_EQ(records[i].Position, i);
  }
}

TEST(DecodeMemory, FieldsEmptinessAndComments) {
  CodecWorld w;
  TDevice d = w.Model("T8", 4);
  TRecords records;
  ASSERT_TRUE(DecodeMemory(d, Join({T8("13", "A1B2C", "F"), kEmpty, kErased, "00000001"}), records));
  const TData& r = records[1];
  EXPECT_FALSE(r.Empty);
  EXPECT_EQ(r.Raw, "13A1B2CF");
  EXPECT_EQ(r.Channels, "13");
  EXPECT_EQ(r.Serial, "A1B2C");
  EXPECT_EQ(r.Buttons, "F");
  EXPECT_EQ(r.Function, "");
  EXPECT_EQ(r.Time, "");
  EXPECT_EQ(r.Data, "");
  EXPECT_EQ(r.UserID, 0);
  EXPECT_EQ(r.TxType, "-");
  EXPECT_EQ(r.SerialPrefix, "x0");
  EXPECT_TRUE(records[2].Empty);
  EXPECT_TRUE(records[3].Empty);
  EXPECT_FALSE(records[4].Empty);  // one digit off the empty pattern
}

TEST(DecodeMemory, UnnamedPlacesOfAFieldHoldZeros) {
  CodecWorld w;
  TDevice d;
  d.Model = "X";
  d.EmptyPattern = "0000000000000";
  d.ErasedPattern = "FFFFFFFFFFFFF";
  d.DecodeTemplate = Items('S', 1, 5) + Items('E', 1, 4) + "E007" + "Z001" + "Q999" + "S003";
  d.Positions = 1;
  TRecords records;
  ASSERT_TRUE(DecodeMemory(d, QStringLiteral("12345ABCD9XYZ"), records));
  EXPECT_EQ(records[1].Data, "ABCD009");
  // a later digit for the same place wins
  EXPECT_EQ(records[1].Serial, "12Z45");
}

TEST(DecodeMemory, ABrokenTemplateChangesNothing) {
  for (const QString& bad : {Items('S', 1, 7) + "B0x1", Items('S', 1, 7) + "B000", Items('S', 1, 7) + "B501",
                             Items('S', 1, 7) + "B01"}) {
    CodecWorld w;
    TDevice d = w.Model("T8", 2);
    d.DecodeTemplate = bad;
    d.UsedCount = 5;
    TRecords records(1);
    records[0].UserID = 77;
    EXPECT_FALSE(DecodeMemory(d, Join({kEmpty, kEmpty}), records)) << bad.toStdString();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].UserID, 77);
    EXPECT_EQ(d.UsedCount, 5);
  }
}

TEST(DecodeMemory, AShortImageReadsAsErasedMemory) {
  CodecWorld w;
  TDevice d = w.Model("T8", 3);
  TRecords records;
  ASSERT_TRUE(DecodeMemory(d, T8("01", "12345", "1") + "0001", records));
  EXPECT_EQ(records[2].Raw, "0001FFFF");
  EXPECT_EQ(records[3].Raw, kErased);
  EXPECT_EQ(d.UsedCount, 2);
}

TEST(EncodeMemory, RoundTripUpToTheEndMark) {
  const QStringList used = {T8("01", "11111", "1"), T8("02", "22222", "2"), T8("04", "33333", "4")};
  struct Case {
    const char* model;
    QStringList expected;
  } cases[] = {
      {"T8P", used + QStringList{kErased, kErased}},  // erase block 2048 packs to the end mark
      {"T8", used + QStringList{kEmpty, kEmpty}},     // every other rebuilds every position
  };
  for (const auto& c : cases) {
    CodecWorld w;
    TDevice d = w.Model(c.model, 5);
    d.EraseBlock = QString(c.model) == "T8P" ? 2048 : 0;
    TRecords records;
    ASSERT_TRUE(DecodeMemory(d, Join(used + QStringList{kErased, "12345678"}), records));
    ASSERT_EQ(d.UsedCount, 3);
    QString encoded;
    ASSERT_TRUE(EncodeMemory(d, records, encoded)) << c.model;
    EXPECT_EQ(encoded, Join(c.expected)) << c.model;
    EXPECT_EQ(d.UsedCount, d.EraseBlock == 2048 ? 3 : 5);
    // the record after the end mark was cleared, not encoded
    EXPECT_TRUE(records[5].Empty);
    EXPECT_TRUE(w.messages.Texts().isEmpty());
  }
}

// Records a receiver may hold, decoded and encoded again: the image comes back
// as it was, and no record turns empty and is packed away.
TEST(EncodeMemory, ShippedModelsGiveBackTheImageTheyDecoded) {
  struct Case {
    const char* name;
    const char* model;
    int at;  // the byte where `hex` begins in the middle record
    const char* hex;
  } cases[] = {
      {"00h inside a name", "MK1TRA-S", 7, "410042"},
      {"only a trailing 20h in the name", "MK1TRA-S", 22, "20"},
      {"only a 20h in the name", "MK1TRA-S", 7, "20"},
      {"a name of blanks and 00h", "MK1TRA-S", 7, "2000200020"},
      {"control bytes, # and the bytes the code page leaves unassigned", "MK1TRA-S", 7,
       "0D0A23098183889098FF7F"},
      {"a full name ending in a blank", "TRAKOV-S", 9, "4142434445464748494A4B4C4D4E4F20"},
      {"00h inside a name after the first data digit", "MK8TRA-S", 8, "41004200"},
      {"the first data byte holds two digits", "MK8TRA-S", 7, "3A"},
      {"only the first data digit", "MK8TRA-S", 7, "50"},
      {"a command block that no editor wrote", "MK1ZENT", 7, "420002F0084142FF00FF"},
      {"four blocks", "MK1LOGA2", 200, "7F7F7F"},
      {"a relay time", "MK4RELE", 5, "00000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    TDevice d = ShippedModel(c.model, 5);
    const QString middle = RecordWith(d, c.at, c.hex);
    const QStringList used = {RecordWith(d, 1, "12345F01"), middle, RecordWith(d, 1, "54321F01")};
    const QString image = Join(used) + d.ErasedPattern + d.ErasedPattern;
    // Models without packing rebuild the positions after the end mark as empty records.
    const QString tail = d.EraseBlock == 2048 ? d.ErasedPattern : d.EmptyPattern;
    TRecords decoded;
    ASSERT_TRUE(DecodeMemory(d, image, decoded));
    ASSERT_EQ(d.UsedCount, 3);
    ASSERT_FALSE(decoded[2].Empty);

    TRecords records = decoded;
    QString encoded;
    ASSERT_TRUE(EncodeMemory(d, records, encoded));
    EXPECT_EQ(encoded, Join(used) + tail + tail);
    EXPECT_EQ(d.UsedCount, d.EraseBlock == 2048 ? 3 : 5);
    TRecords again;
    ASSERT_TRUE(DecodeMemory(d, encoded, again));
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(again[i].Raw, decoded[i].Raw) << i;
      EXPECT_EQ(again[i].Data, decoded[i].Data) << i;
      EXPECT_EQ(again[i].User[0], decoded[i].User[0]) << i;
      EXPECT_FALSE(again[i].Empty) << i;
    }
    EXPECT_TRUE(messages.Texts().isEmpty());
  }
}

TEST(EncodeMemory, AChangedNameOrDataDigitIsWritten) {
  MessageRecorder messages;
  TDevice tra = ShippedModel("MK1TRA-S", 1);
  TRecords records;
  ASSERT_TRUE(DecodeMemory(tra, RecordWith(tra, 7, "41004220"), records));
  ASSERT_EQ(records[1].User[0], "A B");
  records[1].User[0] = "A C";
  QString encoded;
  ASSERT_TRUE(EncodeMemory(tra, records, encoded));
  EXPECT_EQ(encoded, RecordWith(tra, 7, "412043"));

  // MK8TRA-S names its first data digit twice: a changed value reaches both.
  TDevice tra8 = ShippedModel("MK8TRA-S", 1);
  ASSERT_TRUE(DecodeMemory(tra8, RecordWith(tra8, 7, "3A"), records));
  ASSERT_EQ(records[1].Data[0], u'A');
  records[1].Data[0] = u'5';
  ASSERT_TRUE(EncodeMemory(tra8, records, encoded));
  EXPECT_EQ(encoded, RecordWith(tra8, 7, "55"));
}

TEST(EncodeMemory, HolesCloseUp) {
  CodecWorld w;
  TDevice d = w.Model("T8", 4);
  d.EraseBlock = 2048;
  TRecords records;
  ASSERT_TRUE(
      DecodeMemory(d, Join({T8("01", "11111", "1"), kEmpty, T8("02", "33333", "3"), kErased}), records));
  ASSERT_EQ(d.UsedCount, 3);
  records[3].User[1] = "kept";
  records[3].SortMark = true;
  QString encoded;
  ASSERT_TRUE(EncodeMemory(d, records, encoded));
  EXPECT_EQ(d.UsedCount, 2);
  EXPECT_EQ(records[2].Serial, "33333");
  EXPECT_EQ(records[2].Position, 2);
  EXPECT_EQ(records[2].User[1], "kept");
  EXPECT_TRUE(records[2].SortMark);
  EXPECT_TRUE(records[3].Empty);
  EXPECT_EQ(records[3].Serial, "00000");
  EXPECT_EQ(records[3].Position, 3);
  EXPECT_EQ(encoded, Join({T8("01", "11111", "1"), T8("02", "33333", "3"), kErased, kErased}));
}

TEST(EncodeMemory, FieldEditsReachTheImage) {
  CodecWorld w;
  TDevice d = w.Model("T8", 2);
  TRecords records;
  ASSERT_TRUE(DecodeMemory(d, Join({T8("01", "11111", "1"), kErased}), records));
  records[1].Buttons = "A";
  records[1].Channels = "80";
  QString encoded;
  ASSERT_TRUE(EncodeMemory(d, records, encoded));
  EXPECT_EQ(records[1].Raw, T8("80", "11111", "A"));
  EXPECT_EQ(encoded, T8("80", "11111", "A") + kEmpty);
}

TEST(EncodeMemory, User1GoesThroughTheCodePage) {
  struct Case {
    const char* model;
    QString data;
    QString user1;
    QString expected;
  } cases[] = {
      {"MK1TRA-S", "00000000", "AB", "41420000"},
      {"MK1TRA-S", "00000000", "ABCDE", "41424344"},  // the fifth character finds no pair
      {"MK1TRA-S", "12345678", "", "00000000"},
      {"MK1TRA-S", "00000000", QString::fromUtf16(u"\u010D\u4E2D"), "E83F0000"},
      {"MK8TRA-S", "300000000", "A", "341000000"},
      {"MK8TRA-S", "7FFFFFFFF", "xyzw", "778797A77"},
  };
  for (const auto& c : cases) {
    CodecWorld w;
    TDevice d = w.Model(c.model, 1);
    d.UsedCount = 1;
    TRecords records = {TData(), BlankRecord(d, 1)};
    records[1].Empty = false;
    records[1].Serial = "12345";
    records[1].Data = c.data;
    records[1].User[0] = c.user1;
    QString encoded;
    ASSERT_TRUE(EncodeMemory(d, records, encoded)) << c.model;
    EXPECT_EQ(records[1].Data, c.expected) << c.model << " " << c.user1.toStdString();
    // and the decoder reads it back
    TRecords back;
    ASSERT_TRUE(DecodeMemory(d, encoded, back));
    EXPECT_EQ(back[1].Data, c.expected);
  }
}

TEST(DecodeMemory, User1ComesFromTheDataField) {
  CodecWorld w;
  TDevice tra = w.Model("MK1TRA-S", 1);
  TRecords records;
  ASSERT_TRUE(DecodeMemory(tra, T8("01", "12345", "1") + "E8420000", records));
  EXPECT_EQ(records[1].User[0], QString::fromUtf16(u"\u010DB"));
  TDevice tra8 = w.Model("MK8TRA-S", 1);
  ASSERT_TRUE(DecodeMemory(tra8, "12345" + QString("341420000"), records));
  EXPECT_EQ(records[1].User[0], "AB");
  TDevice other = w.Model("T8", 1);
  ASSERT_TRUE(DecodeMemory(other, T8("41", "42434", "4"), records));
  EXPECT_EQ(records[1].User[0], "");
}

TEST(EncodeMemory, RecordsThatCannotBeRebuiltAreACodingError) {
  struct Case {
    const char* name;
    void (*spoil)(TDevice&, TData&);
  } cases[] = {
      {"field shorter than its position", [](TDevice&, TData& r) { r.Serial = "123"; }},
      {"empty field", [](TDevice&, TData& r) { r.Buttons.clear(); }},
      {"position not a number", [](TDevice& d, TData&) { d.EncodeTemplate.replace(4, 4, "Sx01"); }},
      {"position above 500", [](TDevice& d, TData&) { d.EncodeTemplate.replace(4, 4, "S999"); }},
      {"letter of no field", [](TDevice& d, TData&) { d.EncodeTemplate.replace(0, 4, "Z001"); }},
      {"template too short", [](TDevice& d, TData&) { d.EncodeTemplate.chop(4); }},
  };
  for (const auto& c : cases) {
    CodecWorld w;
    TDevice d = w.Model("T8", 3);
    TRecords records;
    ASSERT_TRUE(DecodeMemory(d, Join({T8("01", "11111", "1"), T8("01", "22222", "1"), kErased}), records));
    c.spoil(d, records[2]);
    QString encoded = "old";
    EXPECT_FALSE(EncodeMemory(d, records, encoded)) << c.name;
    EXPECT_EQ(w.messages.Texts(), QStringList{"Data coding error"}) << c.name;
    EXPECT_EQ(w.messages.Messages().value(0).caption, "Korvenix");
    const bool firstFails =
        QString(c.name) != "field shorter than its position" && QString(c.name) != "empty field";
    EXPECT_EQ(encoded, firstFails ? QString() : T8("01", "11111", "1")) << c.name;
  }
}

TEST(EncodeMemory, RecordsAreGrownToTheCapacity) {
  CodecWorld w;
  TDevice d = w.Model("T8", 3);
  d.UsedCount = 9;
  TRecords records;  // nothing decoded yet
  QString encoded;
  ASSERT_TRUE(EncodeMemory(d, records, encoded));
  EXPECT_EQ(records.size(), 4u);
  EXPECT_EQ(encoded, Join({kEmpty, kEmpty, kEmpty}));
  EXPECT_EQ(d.UsedCount, 3);
}

TEST(ClearRecord, KeepsFieldLengthsPositionAndSortMark) {
  CodecWorld w;
  TDevice d;
  d.EmptyPattern = "0000";
  TRecords records(3);
  TData& r = records[2];
  r.Position = 2;
  r.SortMark = true;
  r.Empty = false;
  r.Raw = "1234";
  r.Time = "0123";
  r.Serial = "ABCDE";
  r.Data = "41";
  r.User = {"a", "b", "c", "d"};
  r.UserID = 5;
  r.TxType = "Remote";
  r.SerialPrefix = "A1";
  ClearRecord(d, records, 2);
  EXPECT_TRUE(r.Empty);
  EXPECT_EQ(r.Raw, "0000");
  EXPECT_EQ(r.Time, "0000");
  EXPECT_EQ(r.Serial, "00000");
  EXPECT_EQ(r.Data, "00");
  EXPECT_EQ(r.User[3], "");
  EXPECT_EQ(r.UserID, 0);
  EXPECT_EQ(r.TxType, "-");
  EXPECT_EQ(r.SerialPrefix, "x0");
  EXPECT_EQ(r.Position, 2);
  EXPECT_TRUE(r.SortMark);
  ClearRecord(d, records, -1);
  ClearRecord(d, records, 3);  // outside: nothing happens
  EXPECT_EQ(records.size(), 3u);
}

TEST(CreateBlankMemory, WithoutAReceiverTheTableGivesTheCapacity) {
  CodecWorld w;
  ASSERT_TRUE(CreateBlankMemory(w.ctx, "MK1TRA-S"));
  EXPECT_EQ(w.device.Model, "MK1TRA-S");
  EXPECT_EQ(w.device.Description, "MK1TRA-S receiver");
  EXPECT_EQ(w.device.Positions, 4);
  EXPECT_EQ(w.device.UsedCount, 4);
  ASSERT_EQ(w.records.size(), 5u);
  for (int i = 1; i <= 4; ++i) {
    const TData& r = w.records[i];
    EXPECT_EQ(r.Position, i);
    EXPECT_TRUE(r.Empty);
    EXPECT_EQ(r.Raw, QString(16, u'0'));
    EXPECT_EQ(r.Serial, "00000");
    EXPECT_EQ(r.Channels, "00");
    EXPECT_EQ(r.Buttons, "0");
    EXPECT_EQ(r.Data, "00000000");
    EXPECT_EQ(r.Time, "");
  }
  EXPECT_EQ(w.rxfnc.Model, "MK1TRA-S");
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(CreateBlankMemory, WithAReceiverEveryPositionOfItExists) {
  for (int capacity : {12, 20, 5}) {
    CodecWorld w;
    // Records of a larger file were open at the login.
    w.device = w.Model("T8", 30);
    w.device.MemoryEnd = 0x1FFF;
    w.ws.Link.LoggedIn = true;
    w.ws.Link.Capacity = capacity;
    ASSERT_TRUE(CreateBlankMemory(w.ctx, "T8"));  // the table says 12
    EXPECT_EQ(w.device.Positions, capacity);
    EXPECT_EQ(w.device.MemoryEnd, 0x1FFF);
    EXPECT_EQ(w.device.UsedCount, capacity);
    ASSERT_EQ(w.records.size(), static_cast<size_t>(capacity + 1));
    EXPECT_EQ(w.records[capacity].Position, capacity);
    EXPECT_EQ(w.records[capacity].Serial, "00000");
    EXPECT_TRUE(EncodeMemory(w.ctx));
    EXPECT_EQ(w.encoded, QString(8 * capacity, u'0'));
  }
}

TEST(CreateBlankMemory, FailuresChangeNothing) {
  struct Case {
    const char* model;
    const char* fileName;
    QStringList messages;  // "<dir>": the program's folder
  } cases[] = {
      {"NONE", "RxFncUS.def", {}},                      // not in Rx.def
      {"NOFNC", "RxFncUS.def", {"T82 - RxFncUS.def"}},  // no block in the table
      {"T8", "Missing.def", {"T80 - Missing.def\nT305 - <dir>"}},
  };
  for (auto c : cases) {
    CodecWorld w;
    c.messages.replaceInStrings("<dir>", QDir::toNativeSeparators(w.dir.path()));
    w.rxfnc.FileName = c.fileName;
    w.device.Model = "OLD";
    w.device.Positions = 2;
    w.records.resize(3);
    EXPECT_FALSE(CreateBlankMemory(w.ctx, c.model)) << c.model;
    EXPECT_EQ(w.device.Model, "OLD");
    EXPECT_EQ(w.device.Positions, 2);
    EXPECT_EQ(w.records.size(), 3u);
    EXPECT_EQ(w.messages.Texts(), c.messages) << c.model;
  }
}
