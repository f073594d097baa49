#include <gtest/gtest.h>

#include "monitor/ListFile.h"
#include "monitor/UserColumns.h"
#include "receiver/Data.h"

using namespace kvx;

TEST(ListFile, TimesAreWrittenAndReadInTheFilesForm) {
  const QDate d(2024, 1, 2);
  EXPECT_EQ(ListTimeText(QDateTime(d, QTime(3, 4, 5))), "02.01.2024 03:04:05");
  EXPECT_EQ(ListTimeText(QDateTime(d, QTime(0, 0, 0, 999))), "02.01.2024");
  EXPECT_EQ(ListTimeText(QDateTime(d, QTime(0, 0, 1))), "02.01.2024 00:00:01");
  EXPECT_EQ(ListTimeText(QDateTime()), "");
  struct Case {
    const char* text;
    QDateTime want;
  } cases[] = {
      {"02.01.2024 03:04:05", QDateTime(d, QTime(3, 4, 5))},
      {"2.1.2024 3:04:05", QDateTime(d, QTime(3, 4, 5))},
      {"02.01.2024", QDateTime(d, QTime(0, 0))},
      {" 02.01.2024 23:59 ", QDateTime(d, QTime(23, 59))},
      {"", QDateTime()},
      {"yesterday", QDateTime()},
      {"31.02.2024 10:00:00", QDateTime()},
      {"02.01.2024 25:00:00", QDateTime()},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseListTime(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(ListFile, FieldsNeitherSplitNorShiftALine) {
  EXPECT_EQ(ListField("a#b\r\nc"), "a b  c");
  EXPECT_EQ(SplitListLine("a#b##c#tail"), (QStringList{"a", "b", "", "c"}));
  EXPECT_EQ(SplitListLine("no field"), QStringList());
}

TEST(ListFile, UserColumnsMapGridColumnsToFields) {
  TUserColumns c;
  c.Names = {"No.", "U1", "U2", "U3", "U4"};
  c.Visible = {false, true, false, true, false};
  EXPECT_EQ(c.FieldAt(0), 1);
  EXPECT_EQ(c.FieldAt(1), 3);
  EXPECT_EQ(c.FieldAt(2), -1);
  EXPECT_EQ(c.FieldAt(-1), -1);
  EXPECT_EQ(c.Captions(), (QStringList{"U1", "U3"}));
  EXPECT_EQ(c.Cells(7, {"a", "b", "c", "d"}), (QStringList{"a", "c"}));
  c.Visible[0] = true;
  EXPECT_EQ(c.Cells(7, {"a", "b", "c", "d"}), (QStringList{"7", "a", "c"}));

  TAppSettings settings;
  settings.UserColumnNames = {"No.", "U1", "U2", "U3", "U4"};
  settings.UserColumnVisibleSingle = {true, false, false, false, false};
  settings.UserColumnVisibleMulti = {false, false, false, false, true};
  EXPECT_EQ(TUserColumns::FromSettings(settings, false).Captions(), QStringList{"No."});
  EXPECT_EQ(TUserColumns::FromSettings(settings, true).Captions(), QStringList{"U4"});
}

TEST(ListFile, ACodeTooShortForASerialMatchesNoRecord) {
  // Element 0 and empty records have no serial.
  TRecords records(3);
  records[2].Serial = "12345";
  records[2].UserID = 4;
  for (const char* code : {"", "x", "x0"}) {
    EXPECT_FALSE(SerialInRecords(records, code)) << code;
    int id = 0;
    std::array<QString, 4> user;
    FillUserInfo(
        records, code, [](const TData&) { return true; }, id, user);
    EXPECT_EQ(id, 0) << code;
  }
  EXPECT_TRUE(SerialInRecords(records, "x012345"));
  EXPECT_FALSE(SerialInRecords(records, "x01234"));
}
