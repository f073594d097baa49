#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CodecWorld.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

using namespace kvx;
using namespace kvx::test;

namespace {

const QString kEmpty8 = QStringLiteral("00000000");

// Comment block lines of an uncommented position.
QStringList Blank(int position) {
  return {QString::number(position).leftJustified(4, u' ') + "0#####", "x0 -"};
}

// A T8 data file of the given records (raw images) and comment blocks.
QStringList T8File(const QStringList& raws, const QStringList& blocks, const QString& model = "T8") {
  return QStringList{model, QString::number(raws.size()), raws.join(QString())} + blocks;
}

// A world with a T8 memory of `positions` made blank and filled with `used`
// transmitters.
void Fill(CodecWorld& w, int positions, const QStringList& serials) {
  ASSERT_TRUE(CreateBlankMemory(w.ctx, "T8"));
  w.device.Positions = positions;
  w.records.resize(positions + 1, BlankRecord(w.device, 0));
  for (int i = 1; i <= positions; ++i) w.records[i].Position = i;
  for (int i = 0; i < serials.size(); ++i) {
    TData& r = w.records[i + 1];
    r.Serial = serials[i];
    r.Channels = "01";
    r.Buttons = "1";
    r.Empty = false;
  }
}

struct Snapshot {
  QString model;
  int positions;
  QString image;
  std::size_t records;
  int firstUserId;
};

Snapshot Take(const CodecWorld& w) {
  return {w.device.Model, w.device.Positions, w.image, w.records.size(),
          w.records.size() > 1 ? w.records[1].UserID : -1};
}

void ExpectSame(const Snapshot& a, const Snapshot& b, const char* name) {
  EXPECT_EQ(a.model, b.model) << name;
  EXPECT_EQ(a.positions, b.positions) << name;
  EXPECT_EQ(a.image, b.image) << name;
  EXPECT_EQ(a.records, b.records) << name;
  EXPECT_EQ(a.firstUserId, b.firstUserId) << name;
}

}  // namespace

TEST(SaveDataFile, TwelvePositionsGiveTwentySevenLines) {
  CodecWorld w;
  Fill(w, 12, {"11111", "22222", "33333"});
  w.records[2].UserID = 12;
  w.records[2].User = {"Hall", "Door", "", "Note"};
  w.records[2].SerialPrefix = "A1";
  w.records[2].TxType = "Remote 4";
  ASSERT_TRUE(SaveDataFile(w.ctx, w.Path("a.kvt")));
  const QStringList lines = w.ReadLines("a.kvt");
  ASSERT_EQ(lines.size(), 27);
  EXPECT_EQ(lines[0], "T8");
  EXPECT_EQ(lines[1], "12");
  EXPECT_EQ(lines[2],
            "01111111"
            "01222221"
            "01333331" +
                kEmpty8.repeated(9));
  EXPECT_EQ(lines[3], "1   0#####");
  EXPECT_EQ(lines[5], "2   12#Hall#Door##Note#");
  EXPECT_EQ(lines[6], "A1 Remote 4");
  EXPECT_EQ(lines[15], "7   0#####");
  EXPECT_EQ(lines[21], "10  0#####");
  EXPECT_EQ(lines[22], "x0 -");
  EXPECT_EQ(lines[25], "12  0#####");
  const QByteArray bytes = ReadBytes(w.Path("a.kvt"));
  EXPECT_TRUE(bytes.startsWith("T8\r\n12\r\n"));
  EXPECT_TRUE(bytes.endsWith("12  0#####\r\nx0 -\r\n"));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(SaveDataFile, WhatIsSavedOpensAgain) {
  CodecWorld w;
  Fill(w, 4, {"11111", "22222"});
  w.records[1].UserID = -3;
  w.records[1].User = {QString::fromUtf16(u"P\u0159\u00EDli\u0161"), "", "x", "y"};
  w.records[2].User = {"Door #2", "a\r\nb", "", ""};
  w.records[2].TxType = "Type\n#2";
  w.records[2].SerialPrefix = "A";
  ASSERT_TRUE(SaveDataFile(w.ctx, w.Path("a.kvt")));
  EXPECT_EQ(w.ReadLines("a.kvt").size(), 3 + 8);

  CodecWorld back;
  back.Write("a.kvt", w.ReadLines("a.kvt"));
  ASSERT_TRUE(Otevri(back.ctx, back.Path("a.kvt")));
  EXPECT_TRUE(back.messages.Texts().isEmpty());
  EXPECT_EQ(back.device.Model, "T8");
  EXPECT_EQ(back.device.Positions, 4);
  EXPECT_EQ(back.device.UsedCount, 4);
  ASSERT_EQ(back.records.size(), 5u);
  EXPECT_EQ(back.records[1].UserID, -3);
  EXPECT_EQ(back.records[1].User, w.records[1].User);
  EXPECT_EQ(back.records[1].Serial, "11111");
  // a "#" or a line break in a text cannot shift the fields
  EXPECT_EQ(back.records[2].User[0], "Door  2");
  EXPECT_EQ(back.records[2].User[1], "a  b");
  EXPECT_EQ(back.records[2].User[2], "");
  EXPECT_EQ(back.records[2].TxType, "Type #2");
  EXPECT_EQ(back.records[2].SerialPrefix, "A ");
  EXPECT_TRUE(back.records[3].Empty);
  EXPECT_EQ(back.records[3].TxType, "-");
}

// MK1TRA-S keeps User1 in the image and in the comment. The comment stands
// and a save writes it into the image, unless it is what the writer makes
// of the image's name; then the image is kept. What a save wrote opens and
// saves again byte for byte.
TEST(SaveDataFile, TheCommentOfANameInTheImageStandsUnlessTheWriterMadeIt) {
  struct Case {
    const char* raw;       // channels, serial, button, then four name bytes
    QString comment;       // User1 as the file gives it
    QString name;          // User1 once opened
    const char* savedRaw;  // the record as a save writes it
    QString saved;         // User1 as a save writes it
  } cases[] = {
      // as this program writes names
      {"0111111141004200", "A B", "A B", "0111111141004200", "A B"},  // 00h reads as a blank
      {"0122222100000020", "", "", "0122222100000020", ""},
      {"01333331230D0A41", "   A", "#\r\nA", "01333331230D0A41", "   A"},  // "#" and line breaks as blanks
      {"0144444141424344", "ABCD", "ABCD", "0144444141424344", "ABCD"},
      {"0155555141424344", "ABCDEFG", "ABCDEFG", "0155555141424344", "ABCDEFG"},  // longer than the field
      {"01AAAAA123414243", " ABCXYZ", "#ABCXYZ", "01AAAAA123414243", " ABCXYZ"},
      {"0166666141422020", "AB  ", "AB  ", "0166666141422020", "AB  "},  // trailing blanks typed
      {"0199999141420000", "AB  ", "AB", "0199999141420000", "AB"},      // blanks the image ends with
      // edited by hand
      {"0188888141424344", "Other", "Other", "018888814F746865", "Other"},
      {"0177777100001618", "", "", "0177777100000000", ""},
      {"01BBBBB100000000", "Door", "Door", "01BBBBB1446F6F72", "Door"},  // no name in the image
      // unless the record would be left empty or erased: a save would drop it
      {"0000000000001618", "", QString::fromLatin1("  \x16\x18"), "0000000000001618",
       QString::fromLatin1("  \x16\x18")},
      {"FFFFFFFFFFFF4142", QStringLiteral("\u02D9\u02D9\u02D9\u02D9"), QStringLiteral("\u02D9\u02D9AB"),
       "FFFFFFFFFFFF4142", QStringLiteral("\u02D9\u02D9AB")},
  };
  const int n = static_cast<int>(std::size(cases));
  QStringList raws, savedRaws, blocks, saved;
  for (int i = 0; i < n; ++i) {
    const QString number = QString::number(i + 1).leftJustified(4, u' ');
    raws << cases[i].raw;
    savedRaws << cases[i].savedRaw;
    blocks << number + "0#" + cases[i].comment + "####"
           << "x0 -";
    saved << number + "0#" + cases[i].saved + "####"
          << "x0 -";
  }
  CodecWorld w;
  w.Write("f.kvt", T8File(raws, blocks, "MK1TRA-S"));
  QString from = "f.kvt";
  for (const char* to : {"a.kvt", "b.kvt"}) {
    SCOPED_TRACE(to);
    ASSERT_TRUE(Otevri(w.ctx, w.Path(from)));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(w.records[i + 1].User[0], cases[i].name) << cases[i].raw;
      EXPECT_FALSE(w.records[i + 1].Empty) << cases[i].raw;
    }
    ASSERT_TRUE(SaveDataFile(w.ctx, w.Path(to)));
    const QStringList lines = w.ReadLines(to);
    ASSERT_EQ(lines.size(), 3 + 2 * n);
    EXPECT_EQ(lines[2], savedRaws.join(QString()));
    EXPECT_EQ(lines.mid(3), saved);
    from = to;
  }
  EXPECT_EQ(ReadBytes(w.Path("a.kvt")), ReadBytes(w.Path("b.kvt")));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

// MK8TRA-S keeps the name from the data field's second digit on; its first
// digit stays whatever the comment says.
TEST(SaveDataFile, TheSameRuleWhereTheNameStartsAtTheSecondDigit) {
  CodecWorld w;
  w.Write("f.kvt", QStringList{"MK8TRA-S", "2",
                               "11111"
                               "3230D4142"
                               "22222"
                               "341424344",
                               "1   0#  AB####", "x0 -", "2   0#Door####", "x0 -"});
  ASSERT_TRUE(Otevri(w.ctx, w.Path("f.kvt")));
  EXPECT_EQ(w.records[1].User[0], "#\rAB");
  EXPECT_EQ(w.records[2].User[0], "Door");
  ASSERT_TRUE(SaveDataFile(w.ctx, w.Path("a.kvt")));
  EXPECT_EQ(w.ReadLines("a.kvt").value(2),
            "111113230D4142"
            "222223446F6F72");
}

// A file this program wrote, after a download (erased memory after the
// records, as the receiver's erase block packs them) or without a receiver
// (empty records after them), opened without a receiver and saved without
// a change: every byte comes back, for every shipped model.
TEST(SaveDataFile, AnUnchangedFileSavesTheBytesItWasReadFrom) {
  kvx::LineReader rxDef;
  ASSERT_TRUE(rxDef.Open(DataDir() + "/Rx.def"));
  QTemporaryDir dir;
  for (const TRxArray& m : DeviceListOfLines(rxDef.Lines())) {
    for (const bool downloaded : {true, false}) {
      SCOPED_TRACE(m.Model.toStdString() + (downloaded ? ", after a download" : ", without a receiver"));
      TWorkspace ws;
      ws.LanguageTable = NumberedLanguage();
      SetProgramFolder(ws, DataDir());
      MessageRecorder messages;
      TDevice device;
      device.Model = m.Model;
      ASSERT_TRUE(ReadModelEntry(rxDef.Lines(), device, ws.LanguageTable, downloaded));
      device.Positions = 12;
      // Five transmitters whose every byte is a capital letter, erased memory after them.
      const qsizetype length = device.EmptyPattern.size();
      QString image, encoded;
      for (int i = 1; i <= device.Positions; ++i)
        for (qsizetype b = 0; b < length / 2; ++b)
          image += i > 5 ? QStringLiteral("FF") : QString::number(0x41 + (7 * i + 3 * b) % 26, 16).toUpper();
      kvx::DataContext written = ws.Context(device, image, encoded);
      ASSERT_TRUE(DecodeMemory(written));
      const QString first = dir.filePath(m.Model + "-1.kvt"), second = dir.filePath(m.Model + "-2.kvt");
      ASSERT_TRUE(SaveDataFile(written, first));

      TDevice offline;
      QString read, again;
      kvx::DataContext opened = ws.Context(offline, read, again);
      ASSERT_TRUE(Otevri(opened, first));
      ASSERT_TRUE(SaveDataFile(opened, second));
      EXPECT_EQ(ReadBytes(second), ReadBytes(first));
      EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
    }
  }
}

TEST(SaveDataFile, AFailedSaveLeavesTheTargetAndPackedRecords) {
  struct Case {
    const char* name;
    const char* target;
    bool exists, readOnly, spoil;
    const char* message;
  } cases[] = {
      {"folder missing", "missing/a.kvt", false, false, false, "T80"},
      {"read-only file, a backup", "a.kvt", true, true, false, "T80"},
      {"coding error", "a.kvt", true, false, true, "Data coding error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodecWorld w;
    Fill(w, 4, {"11111", "00000", "33333"});
    w.device.EraseBlock = 2048;
    w.records[2].Empty = true;  // a hole
    if (c.spoil) w.records[3].Serial = "3";
    const QString target = w.Path(c.target);
    if (c.exists) w.Write(c.target, {"old"});
    if (c.readOnly) {
      ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    }
    EXPECT_FALSE(SaveDataFile(w.ctx, target));
    EXPECT_EQ(w.messages.Texts(), QStringList{c.message});
    if (c.exists) {
      EXPECT_EQ(w.ReadLines(c.target), QStringList{"old"});
    } else {
      EXPECT_FALSE(QFile::exists(target));
    }
    // the records were packed: the caller shows them as they now are
    EXPECT_EQ(w.records[2].Serial.left(1), "3");
    EXPECT_EQ(w.records[2].Position, 2);
    EXPECT_TRUE(w.records[3].Empty);
  }
}

TEST(SaveDataFile, RefusesACapacityItCannotNumber) {
  for (int positions : {0, 10000}) {
    CodecWorld w;
    Fill(w, 1, {"11111"});
    w.device.Positions = positions;
    EXPECT_FALSE(SaveDataFile(w.ctx, w.Path("a.kvt")));
    EXPECT_EQ(w.messages.Texts(), QStringList{"T80"});
    EXPECT_FALSE(QFile::exists(w.Path("a.kvt")));
    EXPECT_EQ(w.records.size(), 2u);
  }
}

TEST(Otevri, ARejectedFileChangesNothing) {
  const QString r1 = "01111111", r2 = "01222221";
  struct Case {
    const char* name;
    bool loggedIn;
    QStringList file;
    const char* message;
  } cases[] = {
      {"missing file", false, {}, "T80"},
      {"model not in Rx.def", false, T8File({r1, r2}, {}, "NONE"), "T85"},
      {"count not a number", false, {"T8", "x", r1 + r2}, "T82"},
      {"count of 0", false, {"T8", "0", ""}, "T82"},
      {"count above 9999", false, {"T8", "10000", kEmpty8.repeated(10000)}, "T82"},
      {"negative count", false, {"T8", "-2", r1 + r2}, "T82"},
      {"image a record short", false, {"T8", "3", r1 + r2}, "T81"},
      {"image a digit long", false, {"T8", "2", r1 + r2 + "0"}, "T81"},
      {"image not hex", false, {"T8", "2", r1 + "0122222G"}, "T82"},
      {"other model than the receiver", true, T8File({r1, r2}, {}, "T8P"), "T86"},
      {"more positions than the receiver", true, T8File({r1, r2, r1, r2, r1}, {}), "T87"},
  };
  for (const auto& c : cases) {
    CodecWorld w;
    w.device = w.Model("T8", 4);
    w.device.MemoryEnd = 0x0FFF;
    w.ws.Link.LoggedIn = c.loggedIn;
    w.ws.Link.Capacity = 4;
    w.image = "kept";
    w.records.resize(3);
    w.records[1].UserID = 99;
    if (!c.file.isEmpty()) w.Write("f.kvt", c.file);
    const Snapshot before = Take(w);
    EXPECT_FALSE(Otevri(w.ctx, w.Path("f.kvt"))) << c.name;
    EXPECT_EQ(w.messages.Texts(), QStringList{c.message}) << c.name;
    ExpectSame(before, Take(w), c.name);
    EXPECT_EQ(w.device.MemoryEnd, 0x0FFF);
  }
}

TEST(Otevri, AReceiverKeepsItsCapacity) {
  CodecWorld w;
  // Records of a larger file were open at the login.
  w.device = w.Model("T8", 6);
  w.device.MemoryEnd = 0x0FFF;
  w.device.Password = "pw";
  w.ws.Link.LoggedIn = true;
  w.ws.Link.Capacity = 4;
  w.Write("f.kvt", T8File({"01111111", "01222221"}, Blank(1) + QStringList{"2   5#a####", "x0 -"}));
  ASSERT_TRUE(Otevri(w.ctx, w.Path("f.kvt")));
  EXPECT_EQ(w.device.Positions, 4);
  EXPECT_EQ(w.device.Password, "pw");
  EXPECT_EQ(w.device.MemoryEnd, 0x0FFF);
  EXPECT_EQ(w.device.UsedCount, 4);
  ASSERT_EQ(w.records.size(), 5u);
  EXPECT_EQ(w.records[2].UserID, 5);
  EXPECT_TRUE(w.records[3].Empty);
  EXPECT_TRUE(w.records[4].Empty);
  EXPECT_EQ(w.records[4].Position, 4);
  EXPECT_EQ(w.image,
            "01111111"
            "01222221" +
                kEmpty8.repeated(2));
}

TEST(Otevri, WithoutAReceiverTheFileGivesModelAndCapacity) {
  CodecWorld w;
  w.device.Password = "old";
  w.Write("f.kvt", T8File({"01111111", "0122222a", "FFFFFFFF"}, {}));
  ASSERT_TRUE(Otevri(w.ctx, w.Path("f.kvt")));
  EXPECT_EQ(w.device.Model, "T8");
  EXPECT_EQ(w.device.Description, "T8 receiver");
  EXPECT_EQ(w.device.Password, "");
  EXPECT_EQ(w.device.Positions, 3);
  EXPECT_EQ(w.device.UsedCount, 2);
  EXPECT_EQ(w.records[2].Buttons, "A");  // lower-case digits are read as hex
  // no comment blocks at all: the decoder's defaults
  EXPECT_EQ(w.records[1].TxType, "-");
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(Otevri, CommentBlocks) {
  struct Case {
    const char* name;
    QStringList blocks;
    QStringList messages;
    int userId4;
    std::array<QString, 4> user4;
    QString prefix4, type4;
  } cases[] = {
      {"four fields and a type",
       Blank(1) + Blank(2) + Blank(3) + QStringList{"4   12#Hall#Door##Note#", "A1 Remote 4"} + Blank(5),
       {},
       12,
       {"Hall", "Door", "", "Note"},
       "A1",
       "Remote 4"},
      {"a wrong position is reported once and reading goes on",
       Blank(1) + QStringList{"3   0#####", "x0 -", "3   0#####", "x0 -", "4   7#a####x", "A1 T", "5  0#####",
                              "x0 -"},
       {"T82"},
       7,
       {"a", "", "", ""},
       "A1",
       "T"},
      {"a user number that is not a number",
       Blank(1) + Blank(2) + Blank(3) + QStringList{"4   x#a#b#c#d#", "B2 Typ"} + Blank(5),
       {"T82"},
       0,
       {"a", "b", "c", "d"},
       "B2",
       "Typ"},
      {"extra fields are ignored",
       Blank(1) + Blank(2) + Blank(3) + QStringList{"4   1#a#b#c#d#e#f", ""},
       {},
       1,
       {"a", "b", "c", "d"},
       "x0",
       "-"},
      {"an unclosed field is not taken",
       Blank(1) + Blank(2) + Blank(3) + QStringList{"4   1#a#b", "A1"},
       {},
       1,
       {"a", "", "", ""},
       "A1",
       "-"},
      {"short type lines",
       Blank(1) + Blank(2) + Blank(3) + QStringList{"4   0#####", "A"},
       {},
       0,
       {},
       "x0",
       "-"},
      {"the file ends early",
       Blank(1) + Blank(2) + Blank(3) + QStringList{"4   3#a####"},
       {},
       3,
       {"a", "", "", ""},
       "x0",
       "-"},
  };
  for (const auto& c : cases) {
    CodecWorld w;
    const QStringList raws = {"01111111", "01222221", "01333331", "01444441", "01555551"};
    w.Write("f.kvt", T8File(raws, c.blocks));
    ASSERT_TRUE(Otevri(w.ctx, w.Path("f.kvt"))) << c.name;
    EXPECT_EQ(w.messages.Texts(), c.messages) << c.name;
    const TData& r = w.records[4];
    EXPECT_EQ(r.UserID, c.userId4) << c.name;
    EXPECT_EQ(r.User, c.user4) << c.name;
    EXPECT_EQ(r.SerialPrefix, c.prefix4) << c.name;
    EXPECT_EQ(r.TxType, c.type4) << c.name;
    EXPECT_EQ(r.Serial, "44444");
  }
}

TEST(ImportComments, MergesByRawDigitsThreeToEight) {
  CodecWorld w;
  Fill(w, 5, {"11111", "22222", "11111", "11111"});
  w.records[3].User[0] = "mine";
  w.records[3].TxType = "Mine";
  ASSERT_TRUE(EncodeMemory(w.ctx));
  // The file's records 1 and 3 have the digits of current records 1, 3 and
  // 4: the first two pair in order and fill what is still empty from the
  // other, the third takes from the first that has each field. A filled
  // current field is never overwritten.
  w.Write("c.kvt", T8File({"FF111111", "01999991", "00111111", kEmpty8},
                          {"1   4#one##three##", "A1 -", "2   9#nine####", "x0 Nine", "3   5#x#two#y#four#",
                           "B2 Three", "4   8#####", "x0 -"}));
  ASSERT_TRUE(ImportComments(w.ctx, w.Path("c.kvt")));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  struct Expected {
    int userId;
    std::array<QString, 4> user;
    QString type, prefix;
  };
  const Expected expected[] = {
      {},
      {4, {"one", "two", "three", "four"}, "Three", "A1"},
      {0, {}, "-", "x0"},
      {5, {"mine", "two", "y", "four"}, "Mine", "B2"},
      {4, {"one", "two", "three", "four"}, "Three", "A1"},
      // an empty position takes nothing from the file's empty one
      {0, {}, "-", "x0"},
  };
  for (int i = 1; i <= 5; ++i) {
    const TData& r = w.records[i];
    EXPECT_EQ(r.UserID, expected[i].userId) << i;
    EXPECT_EQ(r.User, expected[i].user) << i;
    EXPECT_EQ(r.TxType, expected[i].type) << i;
    EXPECT_EQ(r.SerialPrefix, expected[i].prefix) << i;
  }
}

TEST(ImportComments, TellsWhetherARecordTookAnything) {
  CodecWorld w;
  Fill(w, 2, {"11111"});
  ASSERT_TRUE(EncodeMemory(w.ctx));
  w.Write("c.kvt", T8File({"01111111", kEmpty8}, QStringList{"1   4#one####", "x0 -"} + Blank(2)));
  for (const bool expected : {true, false}) {
    bool changed = !expected;
    ASSERT_TRUE(ImportComments(w.ctx, w.Path("c.kvt"), &changed));
    EXPECT_EQ(changed, expected);
  }
  EXPECT_EQ(w.records[1].User[0], "one");
}

TEST(MergeComments, FindsAnEditedRecordUnderWhatItHoldsNow) {
  CodecWorld w;
  Fill(w, 4, {"11111", "22222"});
  ASSERT_TRUE(EncodeMemory(w.ctx));
  w.records[1].User[1] = "one";
  // Edited after the last encoding: its raw digits still name 22222.
  w.records[2].Serial = "33333";
  w.records[2].User[1] = "three";
  const TDevice device = w.device;
  const TRecords before = w.records;

  // What a download brings: the same transmitters elsewhere, without comments.
  Fill(w, 4, {"22222", "33333", "11111"});
  ASSERT_TRUE(EncodeMemory(w.ctx));
  EXPECT_TRUE(MergeComments(w.ctx, device, before));
  EXPECT_EQ(w.records[1].User[1], "");
  EXPECT_EQ(w.records[2].User[1], "three");
  EXPECT_EQ(w.records[3].User[1], "one");
  EXPECT_FALSE(MergeComments(w.ctx, device, before));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

// A download's records carry the receiver's names (User1 in the image);
// the comments before it carry the user's. A receiver's name that is only
// what the writers make of the comment keeps the comment; one that differs
// was given on the receiver and stands.
TEST(MergeComments, AReceiverNameCutFromTheCommentKeepsTheComment) {
  struct Case {
    const char* name;
    const char* model;
    const char* data;    // the receiver's data field: name bytes, after a first digit on MK8TRA-S
    QString comment;     // User1 before the download
    QString shown;       // User1 after it
    bool typed = false;  // the name was typed after the image was read
  } cases[] = {
      {"cut to the field", "MK1TRA-S", "41424344", "ABCDEFG", "ABCDEFG"},
      {"\"#\" as a blank", "MK1TRA-S", "41204200", "A#B", "A#B"},
      {"line break as blanks", "MK1TRA-S", "41202042", "A\r\nB", "A\r\nB"},
      {"00h as a blank, cut", "MK1TRA-S", "41004243", "A BCDE", "A BCDE"},
      {"trailing blanks", "MK1TRA-S", "41420000", "AB  ", "AB  "},
      {"the same name", "MK1TRA-S", "47617465", "Gate", "Gate"},
      {"renamed", "MK1TRA-S", "47617465", "Door", "Gate"},
      {"renamed after the same start", "MK1TRA-S", "41424358", "ABCDEFG", "ABCX"},
      {"no name on the receiver", "MK1TRA-S", "00000000", "Door", "Door"},
      {"no comment", "MK1TRA-S", "47617465", "", "Gate"},
      {"typed since", "MK1TRA-S", "41424344", "ABCDEFG", "ABCD typed", true},
      {"from the second digit, cut", "MK8TRA-S", "341424344", "ABCDEFG", "ABCDEFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodecWorld w;
    ASSERT_TRUE(CreateBlankMemory(w.ctx, c.model));
    TData& r = w.records[1];
    r.Empty = false;
    r.Serial = "12345";
    r.Data = c.data;
    r.User[0] = User1OfData(r.Data, User1Start(c.model));
    ASSERT_TRUE(EncodeMemory(w.ctx));
    if (c.typed) r.User[0] = c.shown;
    TRecords before = w.records;
    before[1].User[0] = c.comment;
    before[1].User[1] = "kept";

    EXPECT_TRUE(MergeComments(w.ctx, w.device, before));
    EXPECT_EQ(w.records[1].User[0], c.shown);
    EXPECT_EQ(w.records[1].User[1], "kept");
    EXPECT_TRUE(w.messages.Texts().isEmpty());
  }
}

TEST(ImportComments, FindsAnEditedOrAddedRecordUnderWhatItHoldsNow) {
  CodecWorld w;
  Fill(w, 4, {"11111", "22222"});
  ASSERT_TRUE(EncodeMemory(w.ctx));
  // Changed after the last encoding: their raw digits still name 22222 and 11111.
  w.records[2].Serial = "33333";
  w.records[3] = w.records[1];
  w.records[3].Serial = "44444";
  w.Write("c.kvt", T8File({"01222221", "01333331", "01444441", kEmpty8},
                          {"1   2#two####", "x0 -", "2   3#three####", "A1 -", "3   4#four####", "x0 -"}));
  ASSERT_TRUE(ImportComments(w.ctx, w.Path("c.kvt")));
  EXPECT_EQ(w.records[1].UserID, 0);
  EXPECT_EQ(w.records[2].UserID, 3);
  EXPECT_EQ(w.records[2].User[0], "three");
  EXPECT_EQ(w.records[2].SerialPrefix, "A1");
  EXPECT_EQ(w.records[3].UserID, 4);
  EXPECT_EQ(w.records[3].User[0], "four");
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(ImportComments, FilesOfOtherModels) {
  CodecWorld w;
  Fill(w, 2, {"12345"});
  ASSERT_TRUE(EncodeMemory(w.ctx));
  // MK1TRA-S records are longer; digits 3 to 8 are serial and button too
  w.Write("long.kvt", QStringList{"MK1TRA-S", "2",
                                  "0112345100000000"
                                  "0199999100000000",
                                  "1   6#long####", "x0 -", "2   7#####", "x0 -"});
  ASSERT_TRUE(ImportComments(w.ctx, w.Path("long.kvt")));
  EXPECT_EQ(w.records[1].User[0], "long");
  EXPECT_EQ(w.records[1].UserID, 6);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(ImportComments, RecordsTooShortForDigitsThreeToEightMergeNothing) {
  CodecWorld w;
  w.Write("current.kvt", QStringList{"T4", "2", "12345678"} + Blank(1) + Blank(2));
  ASSERT_TRUE(Otevri(w.ctx, w.Path("current.kvt")));
  // the same records, so digits 3 and 4 agree; only a whole key may match
  w.Write("short.kvt",
          QStringList{"T4", "2", "12345678", "1   6#short#two##", "A1 Short", "2   7#####", "x0 -"});
  ASSERT_TRUE(ImportComments(w.ctx, w.Path("short.kvt")));
  for (int i : {1, 2}) {
    EXPECT_EQ(w.records[i].UserID, 0) << i;
    EXPECT_EQ(w.records[i].User, (std::array<QString, 4>{})) << i;
    EXPECT_EQ(w.records[i].TxType, "-") << i;
  }
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(ImportComments, RejectedFilesMergeNothing) {
  struct Case {
    const char* name;
    QStringList file;
    const char* message;
  } cases[] = {
      {"missing", {}, "T80"},
      {"unknown model", {"NONE", "1", "01111111", "1   5#a####", "x0 -"}, "T85"},
      {"bad count", {"T8", "one", "01111111", "1   5#a####", "x0 -"}, "T82"},
      {"bad image", {"T8", "2", "01111111", "1   5#a####", "x0 -"}, "T81"},
  };
  for (const auto& c : cases) {
    CodecWorld w;
    Fill(w, 2, {"11111"});
    w.ws.Link.LoggedIn = true;
    if (!c.file.isEmpty()) w.Write("c.kvt", c.file);
    EXPECT_FALSE(ImportComments(w.ctx, w.Path("c.kvt"))) << c.name;
    EXPECT_EQ(w.messages.Texts(), QStringList{c.message}) << c.name;
    EXPECT_EQ(w.records[1].UserID, 0) << c.name;
  }
}

TEST(RestoreDataFile, TakesTheRecordsAndTheCurrentComments) {
  for (bool withCurrent : {true, false}) {
    CodecWorld w;
    w.Write("current.kvt", T8File({"01111111", kEmpty8}, {"1   3#cur####", "A1 Cur", "2   0#####", "x0 -"}));
    w.Write("backup.kvt", T8File({"01222221", "01111111", kEmpty8}, {}));
    ASSERT_TRUE(
        RestoreDataFile(w.ctx, w.Path("backup.kvt"), withCurrent ? w.Path("current.kvt") : QString()));
    EXPECT_EQ(w.device.Positions, 3);
    EXPECT_EQ(w.records[1].Serial, "22222");
    EXPECT_EQ(w.records[2].User[0], withCurrent ? "cur" : "");
    EXPECT_EQ(w.records[2].TxType, withCurrent ? "Cur" : "-");
    EXPECT_EQ(w.records[1].User[0], "");
    EXPECT_TRUE(w.messages.Texts().isEmpty());
  }
}
