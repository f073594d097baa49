#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/RxDef.h"
#include "support/FileBytes.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace {

// A 4-digit record: empty pattern "0000" and 16-character templates.
const QString kTemplate = QStringLiteral("S001S002B001K001");

QStringList Entry(const QString& model, const QString& description = QStringLiteral("Test receiver"),
                  const QString& outputs = QStringLiteral("4"),
                  const QString& pattern = QStringLiteral("0000"), const QString& decode = kTemplate,
                  const QString& encode = kTemplate, const QString& erase = QStringLiteral("256")) {
  return {model, description, outputs, pattern, decode, encode, erase, QStringLiteral("#E")};
}

class RxDefTest : public ::testing::Test {
 protected:
  void Write(const QStringList& lines) {
    ASSERT_TRUE(kvx::WriteTextFile(QDir(dir_.path()).filePath("Rx.def"), lines));
  }

  // Reads `model` with the chosen reader into a device that carries marks
  // in the fields no reader may touch.
  bool Read(const QString& model, bool withEraseBlock, TDevice* out = nullptr) {
    TDevice d;
    d.Model = model;
    d.Password = QStringLiteral("pw");
    d.MemoryStart = 0x100;
    d.MemoryEnd = 0x1FF;
    d.UsedCount = 7;
    const bool ok =
        withEraseBlock ? ReadRxDef(dir_.path(), d, language_) : ReadDeviceDef(dir_.path(), d, language_);
    if (out) *out = d;
    return ok;
  }

  QTemporaryDir dir_;
  PopisType language_ = kvx::test::NumberedLanguage();
  kvx::test::MessageRecorder messages_;
};

TEST_F(RxDefTest, FindsTheEntryAnywhereAndFillsOnlyItsFields) {
  QStringList file = Entry("A");
  QStringList b = Entry("B", "Second", "2", "00000000", kTemplate + "T001T002T003T004",
                        "T004T003T002T001" + kTemplate, "2048");
  b.insert(7, "an extra line");
  b.insert(7, "and one more");
  file << b << Entry("C");
  Write(file);

  for (bool rx : {false, true}) {
    SCOPED_TRACE(rx ? "ReadRxDef" : "ReadDeviceDef");
    TDevice d;
    ASSERT_TRUE(Read("B", rx, &d));
    EXPECT_EQ(d.Description, "Second");
    EXPECT_EQ(d.Outputs, 2);
    EXPECT_EQ(d.EmptyPattern, "00000000");
    EXPECT_EQ(d.ErasedPattern, "FFFFFFFF");
    EXPECT_EQ(d.DecodeTemplate, kTemplate + "T001T002T003T004");
    EXPECT_EQ(d.EncodeTemplate, "T004T003T002T001" + kTemplate);
    EXPECT_EQ(d.Model, "B");
    EXPECT_EQ(d.Password, "pw");
    EXPECT_EQ(d.MemoryStart, 0x100);
    EXPECT_EQ(d.UsedCount, 7);
    // Only the login's reading takes the erase block and the capacity:
    // 256 bytes of 4-byte records.
    EXPECT_EQ(d.EraseBlock, rx ? 2048 : 0);
    EXPECT_EQ(d.Positions, rx ? 64 : 0);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RxDefTest, AbsentModelIsFalseWithoutMessage) {
  Write(Entry("MK1TRA-S") + Entry("B"));
  for (const char* model : {"MK1TRA-s", "MK1TRA-S ", "MK1TRA", "X"}) {
    EXPECT_FALSE(Read(model, false)) << model;
    EXPECT_FALSE(Read(model, true)) << model;
  }
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RxDefTest, RepeatedKeyFirstWinsForFilesLastForLogin) {
  Write(Entry("A", "first") + Entry("A", "second"));
  TDevice d;
  ASSERT_TRUE(Read("A", false, &d));
  EXPECT_EQ(d.Description, "first");
  ASSERT_TRUE(Read("A", true, &d));
  EXPECT_EQ(d.Description, "second");
}

TEST_F(RxDefTest, AcceptsTheBoundsOfEveryField) {
  struct Case {
    const char* name;
    QStringList entry;
  };
  const Case cases[] = {
      {"no outputs", Entry("A", "d", "0")},
      {"most outputs", Entry("A", "d", QString::number(kMaxOutputs))},
      {"upper-case hex pattern", Entry("A", "d", "1", "09AF")},
      {"other letter in decode template", Entry("A", "d", "1", "0000", "X001S001S002B001")},
      {"positions 1 and 500", Entry("A", "d", "1", "0000", "E500S001E001B001", "E500S001E001B001")},
      {"every encode letter",
       Entry("A", "d", "1", "000000", "S001B001O001K001T001E001", "S001B001O001K001T001E001")},
  };
  for (const auto& c : cases) {
    Write(c.entry);
    EXPECT_TRUE(Read("A", false)) << c.name;
    EXPECT_TRUE(Read("A", true)) << c.name;
  }
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RxDefTest, MalformedEntryIsAFormatErrorAndLeavesTheDeviceAlone) {
  struct Case {
    const char* name;
    QStringList entry;
    bool onlyLogin = false;
  };
  const Case cases[] = {
      {"empty description", Entry("A", "")},
      {"outputs not a number", Entry("A", "d", "four")},
      {"negative outputs", Entry("A", "d", "-1")},
      {"more outputs than the views show", Entry("A", "d", QString::number(kMaxOutputs + 1))},
      {"empty pattern", Entry("A", "d", "4", "")},
      {"odd pattern", Entry("A", "d", "4", "000", kTemplate.left(12), kTemplate.left(12))},
      {"lower-case pattern", Entry("A", "d", "4", "00a0")},
      {"pattern not hex", Entry("A", "d", "4", "00G0")},
      {"decode template of 15", Entry("A", "d", "4", "0000", kTemplate.left(15))},
      {"decode template of 17", Entry("A", "d", "4", "0000", kTemplate + "1")},
      {"encode template of 15", Entry("A", "d", "4", "0000", kTemplate, kTemplate.left(15))},
      {"position 000", Entry("A", "d", "4", "0000", "S000S002B001K001")},
      {"position 501", Entry("A", "d", "4", "0000", kTemplate, "S501S002B001K001")},
      {"position not digits", Entry("A", "d", "4", "0000", "S0A1S002B001K001")},
      {"position with blank", Entry("A", "d", "4", "0000", kTemplate, "S 01S002B001K001")},
      {"encode letter outside the fields", Entry("A", "d", "4", "0000", kTemplate, "X001S002B001K001")},
      {"lower-case encode letter", Entry("A", "d", "4", "0000", kTemplate, "s001S002B001K001")},
      {"entry cut short by its end line", {"A", "d", "4", "0000", "#E", "B"}},
      {"erase block not a number", Entry("A", "d", "4", "0000", kTemplate, kTemplate, "2k"), true},
      {"erase block zero", Entry("A", "d", "4", "0000", kTemplate, kTemplate, "0"), true},
      {"erase block negative", Entry("A", "d", "4", "0000", kTemplate, kTemplate, "-2048"), true},
      {"erase block missing at the end", {"A", "d", "4", "0000", kTemplate, kTemplate}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(Entry("Z") + c.entry);
    for (bool rx : {false, true}) {
      messages_.Clear();
      TDevice d;
      const bool ok = Read("A", rx, &d);
      if (c.onlyLogin && !rx) {
        EXPECT_TRUE(ok);
        continue;
      }
      EXPECT_FALSE(ok);
      EXPECT_EQ(messages_.Texts(), QStringList{"T82 - Rx.def"});
      EXPECT_TRUE(d.Description.isEmpty());
      EXPECT_TRUE(d.EmptyPattern.isEmpty());
      EXPECT_EQ(d.Outputs, 0);
      EXPECT_EQ(d.EraseBlock, 0);
    }
  }
}

TEST_F(RxDefTest, OnlyTheWantedEntryIsChecked) {
  Write(Entry("BAD", "", "x", "zz") + Entry("A"));
  EXPECT_TRUE(Read("A", false));
  EXPECT_TRUE(Read("A", true));
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RxDefTest, LaterBadEntryOfTheSameModelFailsTheLogin) {
  Write(Entry("A") + Entry("A", "d", "x"));
  EXPECT_TRUE(Read("A", false));
  EXPECT_FALSE(Read("A", true));
  EXPECT_EQ(messages_.Texts(), QStringList{"T82 - Rx.def"});
}

TEST_F(RxDefTest, MissingFileIsReported) {
  for (bool rx : {false, true}) {
    messages_.Clear();
    EXPECT_FALSE(Read("A", rx));
    EXPECT_EQ(messages_.Texts(), QStringList{"T80 - Rx.def"});
  }
}

TEST_F(RxDefTest, AcceptsLinesEndedByLineFeedAlone) {
  kvx::test::WriteBytes(QDir(dir_.path()).filePath("Rx.def"),
                        (Entry("X") + Entry("A", "lf")).join('\n').toLatin1());
  TDevice d;
  ASSERT_TRUE(Read("A", true, &d));
  EXPECT_EQ(d.Description, "lf");
}

}  // namespace
