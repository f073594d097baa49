#include <gtest/gtest.h>

#include <ctime>

#include "ListWorld.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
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
      {"02.01.2024 03:04:05", QDateTime(d, QTime(3, 4, 5), Qt::UTC)},
      {"2.1.2024 3:04:05", QDateTime(d, QTime(3, 4, 5), Qt::UTC)},
      {"02.01.2024", QDateTime(d, QTime(0, 0), Qt::UTC)},
      {" 02.01.2024 23:59 ", QDateTime(d, QTime(23, 59), Qt::UTC)},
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

namespace {

// The local time zone of the process, for the life of the object.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray old_;
  bool had_;
};

}  // namespace

TEST(ListFile, TimesInTheSpringGapAndTheAutumnHourComeBackAsStored) {
  const LocalZone prague("Europe/Prague");
  const char* times[] = {"31.03.2024 02:30:00", "27.10.2024 02:30:00", "31.03.2024", "01.01.2024 12:00:00"};
  for (const char* time : times) {
    SCOPED_TRACE(time);
    test::ListWorld w;
    const QByteArray battLine = QByteArray("x012345#0#") + time + "#0#####\r\n";
    const QByteArray historyLine = QByteArray("x012345#1#") + time + "#0#0#####\r\n";
    w.WriteFile(TBatt::kFileName, battLine);
    w.WriteFile(THistory::kFileName, historyLine);
    TBatt batt(w.texts, w.AppDir(), w.Clock());
    batt.Load();
    THistory history(w.texts, w.AppDir(), w.Clock());
    history.Load();
    ASSERT_EQ(batt.Items().size(), 1u);
    ASSERT_EQ(history.Items().size(), 1u);
    EXPECT_EQ(ListTimeText(batt.Items()[0].Time).toStdString(), time);
    EXPECT_EQ(ListTimeText(history.Items()[0].Time).toStdString(), time);
    ASSERT_TRUE(batt.Save());
    ASSERT_TRUE(history.Save());
    EXPECT_EQ(w.File(TBatt::kFileName).toStdString(), battLine.toStdString());
    EXPECT_EQ(w.File(THistory::kFileName).toStdString(), historyLine.toStdString());
  }
}
