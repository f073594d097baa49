#include <gtest/gtest.h>

#include <functional>

#include "ListWorld.h"
#include "monitor/History.h"
#include "monitor/ListSort.h"
#include "support/FullDisk.h"
#include "support/MessageRecorder.h"

using kvx::test::ListWorld;

namespace {

QStringList Receptions(const THistory& h) {
  QStringList out;
  for (const THistoryRec& e : h.Items()) out << e.Code + u'/' + e.Buttons;
  return out;
}

int FileLines(const ListWorld& w) { return static_cast<int>(w.File(THistory::kFileName).count("\r\n")); }

}  // namespace

TEST(History, ReceptionsFollowTheLevel) {
  struct Case {
    int level;
    bool stored, known, takes;
  } cases[] = {
      {0, true, true, false},  {1, true, false, true}, {1, false, true, false}, {2, false, true, true},
      {2, true, false, false}, {3, true, true, true},  {3, false, true, true},  {3, false, false, false},
      {4, false, false, true}, {7, true, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(THistory::TakesReception(c.level, c.stored, c.known), c.takes)
        << c.level << c.stored << c.known;
}

TEST(History, ButtonsMatchWhenTheyShareABit) {
  struct Case {
    const char *a, *b;
    bool match;
  } cases[] = {
      // 0x10 is taken apart as 8, 4, 2 and a rest: every bit set.
      {"3", "1", true},  {"4", "3", false}, {"C", "4", true},  {"c", "8", true},  {"F", "1", true},
      {"0", "0", false}, {"0", "F", false}, {"G", "1", false}, {"1", "x", false}, {"", "1", false},
      {"9", "6", false}, {"8", "F", true},  {"2", "A", true},  {"10", "1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(THistory::ButtonsMatch(c.a, c.b), c.match) << c.a << " " << c.b;
}

TEST(History, AReceptionGoesToTheFrontWithItsButtonsText) {
  struct Case {
    const char *code, *button, *buttons;
  } cases[] = {
      {"A012345", "3", "A=0,B=0"}, {"A012345", "6", "A=1,B=0"}, {"A012345", "9", "A=0,B=1"},
      {"A012345", "C", "A=1,B=1"}, {"A012345", "F", "Ini"},     {"A012345", "2", "2"},
      {"A012345", "c", "c"},       {"x012345", "C", "C"},       {"a012345", "C", "C"},
  };
  for (const Case& c : cases) {
    ListWorld w;
    THistory h(w.texts, w.AppDir(), w.Clock());
    h.AddReception("x999999", "1", false, w.records, 100);
    w.Tick();
    EXPECT_TRUE(h.AddReception(c.code, c.button, true, w.records, 100));
    ASSERT_EQ(h.Items().size(), 2u);
    const THistoryRec& e = h.Items()[0];
    EXPECT_EQ(e.Buttons, c.buttons) << c.code << " " << c.button;
    EXPECT_TRUE(e.LowBattery);
    EXPECT_EQ(e.Time, w.now);
    EXPECT_EQ(FileLines(w), 2);
  }
}

TEST(History, TheLengthLimitDropsTheOldestEntry) {
  ListWorld w;
  THistory h(w.texts, w.AppDir(), w.Clock());
  for (const char* code : {"x1", "x2", "x3", "x4"}) {
    h.AddReception(code, "1", false, w.records, 3);
    w.Tick();
  }
  EXPECT_EQ(Receptions(h), (QStringList{"x4/1", "x3/1", "x2/1"}));
  EXPECT_EQ(FileLines(w), 3);
  // Sorted by code, the oldest entry is not the last one.
  h.Sort(0, false, {});
  EXPECT_EQ(Receptions(h), (QStringList{"x4/1", "x3/1", "x2/1"}));
  h.Sort(0, true, {});
  h.AddReception("x0", "1", false, w.records, 3);
  EXPECT_EQ(Receptions(h), (QStringList{"x0/1", "x3/1", "x4/1"}));
  // A length below 1 keeps one entry.
  for (const int length : {0, -5}) {
    h.AddReception("x9", "2", false, w.records, length);
    EXPECT_EQ(h.Items().size(), 3u);
  }
  THistory single(w.texts, w.dir.filePath("."), w.Clock());
  single.AddReception("x1", "1", false, w.records, 0);
  single.AddReception("x2", "1", false, w.records, 0);
  EXPECT_EQ(Receptions(single), QStringList{"x2/1"});
}

TEST(History, AManualRefreshSkipsTheSameReceptionAtTheFront) {
  struct Case {
    const char *code, *button;
    bool manual, added;
  } cases[] = {
      {"A012345", "C", true, false}, {"A012345", "C", false, true}, {"A012345", "3", true, true},
      {"x012345", "C", true, true},  {"A012346", "C", true, true},
  };
  for (const Case& c : cases) {
    ListWorld w;
    THistory h(w.texts, w.AppDir(), w.Clock());
    h.AddReception("A012345", "C", false, w.records, 100);
    EXPECT_EQ(h.AddReception(c.code, c.button, false, w.records, 100, c.manual), c.added)
        << c.code << c.button;
    EXPECT_EQ(h.Items().size(), c.added ? 2u : 1u);
  }
  ListWorld w;
  THistory empty(w.texts, w.AppDir(), w.Clock());
  EXPECT_TRUE(empty.AddReception("x1", "1", false, w.records, 100, true));
}

TEST(History, UserInformationOnlyFromRecordsWhoseButtonsMatch) {
  ListWorld w;
  w.AddRecord("12345", "3", 1, {"Three", "", "", ""});
  w.AddRecord("12345", "4", 2, {"Four", "Hall", "", ""});
  w.AddRecord("12345", "C", 3, {"Twelve", "Yard", "Gate", ""});
  THistory h(w.texts, w.AppDir(), w.Clock());
  struct Case {
    const char *code, *button;
    int userId;
    const char *user1, *user3;
  } cases[] = {
      {"x012345", "4", 2, "Four", "Gate"},   {"x012345", "1", 1, "Three", ""},
      {"x012345", "8", 3, "Twelve", "Gate"}, {"x012345", "0", 0, "", ""},
      {"A012345", "C", 2, "Four", "Gate"},   {"x054321", "F", 0, "", ""},
  };
  for (const Case& c : cases) {
    h.AddReception(c.code, c.button, false, w.records, 100);
    const THistoryRec& e = h.Items().front();
    EXPECT_EQ(e.UserID, c.userId) << c.code << c.button;
    EXPECT_EQ(e.User[0], c.user1) << c.code << c.button;
    EXPECT_EQ(e.User[2], c.user3) << c.code << c.button;
  }
  // A refresh matches with the digit a converted text came from.
  w.records[2].UserID = 9;
  h.RefreshUserInfo(w.records);
  EXPECT_EQ(h.Items()[1].Buttons, "A=1,B=1");
  EXPECT_EQ(h.Items()[1].UserID, 9);
  EXPECT_EQ(h.Items()[0].UserID, 0);
  EXPECT_TRUE(w.File(THistory::kFileName).contains("#9#Four#Hall#Gate##"));
}

TEST(History, ARefreshGivesEveryEntryWhatTheFirstMatchingRecordsHave) {
  ListWorld w;
  w.AddMixedRecords();
  struct Case {
    const char *code, *buttons;
    int userId;
    std::array<QString, 4> user;
  } cases[] = {
      {"x012345", "1", 5, {"Late", "Hall", "", "Note"}},
      {"x012345", "4", 7, {"Four", "Yard", "Gate", ""}},
      {"x012345", "8", 9, {"Twelve", "Yard", "Gate", ""}},
      {"x012345", "F", 7, {"Four", "Hall", "Gate", "Note"}},
      {"x012345", "0", 0, {}},
      {"x112345", "1", 5, {"Late", "Hall", "", "Note"}},
      {"x012345", "1", 5, {"Late", "Hall", "", "Note"}},
      // Input types match with the digit their text came from.
      {"A012345", "A=1,B=1", 7, {"Four", "Yard", "Gate", ""}},
      {"A012345", "A=0,B=0", 5, {"Late", "Hall", "", "Note"}},
      {"x012345", "Ini", 0, {}},
      {"x054321", "1", 2, {"Other", "", "", ""}},
      {"x054321", "10", 2, {"Other", "", "", ""}},
      {"x054321", "x", 0, {}},
      {"x01234", "1", 8, {}},
      {"x0ABCDE", "3", 6, {"", "", "", "Last"}},
      {"x0abcde", "1", 0, {}},
      {"x099999", "1", 0, {}},
      {"x0", "1", 0, {}},
  };
  QByteArray file;
  for (const Case& c : cases)
    file.append(QByteArray(c.code) + '#' + c.buttons +
                "#05.03.2024 14:07:09#0#44#Stale#Stale#Stale#Stale#\r\n");
  w.WriteFile(THistory::kFileName, file);
  THistory h(w.texts, w.AppDir(), w.Clock());
  h.Load();
  h.RefreshUserInfo(w.records);
  ASSERT_EQ(h.Items().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(h.Items()[i].UserID, cases[i].userId) << cases[i].code << " " << cases[i].buttons;
    EXPECT_EQ(h.Items()[i].User, cases[i].user) << cases[i].code << " " << cases[i].buttons;
  }
  // A reception fills its entry by the same rule.
  for (const Case& c : cases) {
    if (QString(c.buttons).startsWith(u'A') || QString(c.buttons) == u"Ini") continue;
    h.AddReception(c.code, c.buttons, false, w.records, 100);
    EXPECT_EQ(h.Items().front().UserID, c.userId) << c.code << " " << c.buttons;
    EXPECT_EQ(h.Items().front().User, c.user) << c.code << " " << c.buttons;
  }
}

TEST(History, ARefreshWritesTheFileOnlyWhenAnEntryChanged) {
  ListWorld w;
  w.AddMixedRecords();
  THistory h(w.texts, w.AppDir(), w.Clock());
  h.AddReception("x012345", "1", false, w.records, 100);
  h.AddReception("x054321", "1", false, w.records, 100);
  const QByteArray written = w.File(THistory::kFileName);
  w.WriteFile(THistory::kFileName, "left alone");
  h.RefreshUserInfo(w.records);
  EXPECT_EQ(w.File(THistory::kFileName), "left alone");
  // A record that gives no entry anything changes nothing either.
  w.records[6].User[2] = "Unused";
  h.RefreshUserInfo(w.records);
  EXPECT_EQ(w.File(THistory::kFileName), "left alone");
  w.records[5].User[2] = "Door";
  h.RefreshUserInfo(w.records);
  EXPECT_EQ(w.File(THistory::kFileName), QByteArray(written).replace("#Other###", "#Other##Door#"));
}

TEST(History, TruncatingWritesTheFileSoReloadingKeepsItShort) {
  ListWorld w;
  THistory h(w.texts, w.AppDir(), w.Clock());
  for (int i = 0; i < 12; ++i) h.AddReception(QStringLiteral("x%1").arg(i), "1", false, w.records, 100);
  h.Truncate(10);
  EXPECT_EQ(h.Items().size(), 10u);
  h.Load();
  EXPECT_EQ(h.Items().size(), 10u);
  EXPECT_EQ(h.Items().front().Code, "x11");
  h.Truncate(0);
  h.Load();
  EXPECT_EQ(Receptions(h), QStringList{"x11/1"});
}

TEST(History, TheGridShowsEntryRMinusOneInRowR) {
  ListWorld w;
  w.AddRecord("12345", "1", 4, {"Anna", "", "", "Note"});
  THistory h(w.texts, w.AppDir(), w.Clock());
  const kvx::TUserColumns cols = ListWorld::Columns({true, true, false, false, true});
  TGridRows rows = h.HistoryGridRows(cols);
  EXPECT_EQ(rows.Header, (QStringList{"Tx", "Btn", "Received", "Battery", "No.", "Name", "Note"}));
  ASSERT_EQ(rows.Cells.size(), 1u);
  EXPECT_EQ(rows.Cells[0], QStringList(7, QString()));
  h.AddReception("x012345", "1", true, w.records, 100);
  w.now = QDateTime(QDate(2024, 3, 6), QTime(0, 0), Qt::UTC);
  h.AddReception("A000001", "9", false, w.records, 100);
  rows = h.HistoryGridRows(cols);
  ASSERT_EQ(rows.Cells.size(), 2u);
  EXPECT_EQ(rows.Cells[0], (QStringList{"A000001", "A=0,B=1", "06.03.2024", "OK", "0", "", ""}));
  EXPECT_EQ(rows.Cells[1], (QStringList{"x012345", "1", "05.03.2024 14:07:09", "Low", "4", "Anna", "Note"}));
  EXPECT_EQ(rows.Kind(0), 0);
  EXPECT_EQ(rows.Kind(1), THistory::kLowRow);
  // Sorting by a user column keeps the rows and entries together.
  EXPECT_EQ(h.Sort(4, true, cols, 1), 1);
  EXPECT_EQ(h.HistoryGridRows(cols).Cells[0][0], "A000001");
  EXPECT_EQ(h.Sort(5, false, cols, 1), 0);
  EXPECT_EQ(h.Items()[0].Code, "x012345");
  EXPECT_EQ(h.Sort(7, true, cols, 1), 1);
  EXPECT_EQ(h.Items()[0].Code, "x012345");
}

TEST(History, SaveAndLoadRoundTripAndBadFiles) {
  ListWorld w;
  w.AddRecord("12345", "1", 4, {"a#b", "c\rd", "", ""});
  THistory h(w.texts, w.AppDir(), w.Clock());
  w.now = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
  h.AddReception("x012345", "1", true, w.records, 100);
  EXPECT_EQ(w.File(THistory::kFileName), "x012345#1#01.01.2025#1#4#a b#c d###\r\n");
  THistory loaded(w.texts, w.AppDir(), w.Clock());
  loaded.Load();
  ASSERT_EQ(loaded.Items().size(), 1u);
  EXPECT_EQ(loaded.Items()[0].Time, w.now);
  EXPECT_TRUE(loaded.Items()[0].LowBattery);
  EXPECT_EQ(loaded.Items()[0].User[1], "c d");

  w.WriteFile(THistory::kFileName,
              "x2#3#01.02.2024 10:11:12#1#5#a#b#c#d#e#\r\n"
              "\r\n"
              "x1#2#not a time#yes#id#\r\n");
  loaded.Load();
  ASSERT_EQ(loaded.Items().size(), 2u);
  EXPECT_FALSE(loaded.Items()[1].Time.isValid());
  EXPECT_FALSE(loaded.Items()[1].LowBattery);
  EXPECT_EQ(loaded.Items()[1].UserID, 0);
  EXPECT_EQ(loaded.Items()[0].UserID, 5);
  EXPECT_EQ(loaded.Items()[0].User[3], "d");
  // The last line is the oldest and goes first when the list is full.
  loaded.AddReception("x3", "1", false, w.records, 2);
  EXPECT_EQ(Receptions(loaded), (QStringList{"x3/1", "x2/3"}));
}

TEST(History, ClearFileEmptiesFileAndListUnlessItCannotWrite) {
  ListWorld w;
  THistory h(w.texts, w.AppDir(), w.Clock());
  h.AddReception("x1", "1", false, w.records, 100);
  EXPECT_TRUE(h.ClearFile());
  EXPECT_TRUE(h.Items().empty());
  EXPECT_TRUE(QFile::exists(h.FileName()));
  EXPECT_EQ(w.File(THistory::kFileName), "");

  kvx::test::MessageRecorder messages;
  THistory lost(w.texts, w.dir.filePath("missing"), w.Clock());
  for (int i = 0; i < 3; ++i) lost.AddReception("x1", "1", false, w.records, 100);
  EXPECT_FALSE(lost.ClearFile());
  EXPECT_EQ(lost.Items().size(), 3u);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].endsWith("History.dat"));
}

namespace {

QByteArray Line(const char* code, const char* time) {
  return QByteArray(code) + "#1#" + time + "#0#0#####\r\n";
}

}  // namespace

// A file read, one reception, and the file written: line by line the newest
// first, and the list read back in the file's order. The times never reorder
// the lines: one second holds many receptions, and a clock put back in
// autumn gives a later reception an earlier time.
TEST(History, AReceptionKeepsTheFileNewestFirstWhateverTheTimes) {
  struct Case {
    const char* name;
    std::vector<QByteArray> lines;
    int length;
    // The lines of the file read, by index, that follow the new one.
    std::vector<int> kept;
  } cases[] = {
      {"newest first",
       {Line("x000003", "05.03.2024 14:03:00"), Line("x000002", "05.03.2024 14:02:00"),
        Line("x000001", "05.03.2024 14:01:00")},
       100,
       {0, 1, 2}},
      {"equal seconds, the list full",
       {Line("x000003", "05.03.2024 14:00:00"), Line("x000002", "05.03.2024 14:00:00"),
        Line("x000001", "05.03.2024 14:00:00")},
       3,
       {0, 1}},
      {"a clock put back, the list full",
       {Line("x000004", "27.10.2024 02:10:00"), Line("x000003", "27.10.2024 02:55:00"),
        Line("x000002", "27.10.2024 02:50:00"), Line("x000001", "27.10.2024 02:45:00")},
       4,
       {0, 1, 2}},
      {"a full list whose times rise",
       {Line("x000001", "05.03.2024 14:01:00"), Line("x000002", "05.03.2024 14:02:00"),
        Line("x000003", "05.03.2024 14:03:00")},
       3,
       {0, 1}},
      {"a list longer than its length keeps its length",
       {Line("x000004", "05.03.2024 14:04:00"), Line("x000003", "05.03.2024 14:03:00"),
        Line("x000002", "05.03.2024 14:02:00"), Line("x000001", "05.03.2024 14:01:00")},
       2,
       {0, 1, 2}},
      {"a line without a time",
       {Line("x000002", "05.03.2024 14:02:00"), Line("x000001", ""), Line("x000000", "05.03.2024 14:00:00")},
       3,
       {0, 1}},
      {"one line", {Line("x000001", "05.03.2024 14:01:00")}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListWorld w;
    QByteArray file;
    for (const QByteArray& line : c.lines) file += line;
    w.WriteFile(THistory::kFileName, file);
    THistory h(w.texts, w.AppDir(), w.Clock());
    h.Load();
    QStringList read;
    for (const QByteArray& line : c.lines) read << QString::fromLatin1(line.left(7)) + "/1";
    EXPECT_EQ(Receptions(h).join(u' ').toStdString(), read.join(u' ').toStdString());
    ASSERT_TRUE(h.AddReception("x000009", "1", false, w.records, c.length));
    std::vector<QByteArray> expected{Line("x000009", "05.03.2024 14:07:09")};
    for (const int k : c.kept) expected.push_back(c.lines[static_cast<std::size_t>(k)]);
    const QList<QByteArray> written = w.File(THistory::kFileName).split('\n');
    ASSERT_EQ(written.size(), static_cast<qsizetype>(expected.size()) + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ((written[static_cast<qsizetype>(i)] + '\n').toStdString(), expected[i].toStdString())
          << "line " << i + 1;
    EXPECT_EQ(written.back(), "");
    // Read back, the list is the file's lines in their order.
    THistory loaded(w.texts, w.AppDir(), w.Clock());
    loaded.Load();
    EXPECT_EQ(Receptions(loaded).join(u' ').toStdString(), Receptions(h).join(u' ').toStdString());
  }
}

// Whatever became of the file since it was read or written here, a
// reception writes the whole list, newest entry first.
TEST(History, AReceptionWritesTheWholeListWhateverTheFileHeld) {
  struct Case {
    const char* name;
    std::function<void(THistory&, ListWorld&)> before;
    int length;
  } cases[] = {
      {"the list is full", [](THistory&, ListWorld&) {}, 2},
      {"another program changed the file",
       [](THistory&, ListWorld& w) { w.WriteFile(THistory::kFileName, Line("x000009", "01.01.2024")); }, 100},
      {"the file's last line has no end",
       [](THistory& h, ListWorld& w) {
         w.WriteFile(THistory::kFileName, w.File(THistory::kFileName).chopped(2));
         h.Load();
       },
       100},
      {"the file is gone", [](THistory& h, ListWorld&) { QFile::remove(h.FileName()); }, 100},
      {"the file was read-only",
       [](THistory& h, ListWorld&) {
         QFile::setPermissions(h.FileName(), QFile::ReadOwner);
         h.AddReception("x000005", "1", false, {}, 100);
         QFile::setPermissions(h.FileName(), QFile::ReadOwner | QFile::WriteOwner);
       },
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListWorld w;
    kvx::test::MessageRecorder messages;
    w.WriteFile(THistory::kFileName,
                Line("x000001", "05.03.2024 14:00:00") + Line("x000002", "05.03.2024 14:05:00"));
    THistory h(w.texts, w.AppDir(), w.Clock());
    h.Load();
    c.before(h, w);
    ASSERT_TRUE(h.AddReception("x000003", "1", false, w.records, c.length));
    QByteArray whole;
    for (const THistoryRec& e : h.Items())
      whole += Line(qPrintable(e.Code), qPrintable(kvx::ListTimeText(e.Time)));
    EXPECT_EQ(w.File(THistory::kFileName), whole);
  }
}

// The codes of History.dat in the order of its lines.
std::string FileCodes(const ListWorld& w) {
  QStringList codes;
  for (const QByteArray& line : w.File(THistory::kFileName).split('\n'))
    if (!line.isEmpty()) codes << QString::fromLatin1(line.left(line.indexOf('#')));
  return codes.join(u' ').toStdString();
}

// Every write of the file keeps the newest reception first, whatever order
// the History page sorted the list into.
TEST(History, TheFileHoldsTheNewestFirstWhateverOrderTheListIsIn) {
  ListWorld w;
  w.AddRecord("00002", "1", 0, {"Two", "", "", ""});
  THistory h(w.texts, w.AppDir(), w.Clock());
  for (const char* code : {"x000003", "x000001", "x000002"}) {
    h.AddReception(code, "1", false, w.records, 3);
    w.Tick();
  }
  h.Sort(THistory::kSerialColumn, true, {});
  ASSERT_EQ(Receptions(h), (QStringList{"x000001/1", "x000002/1", "x000003/1"}));
  // A refresh that changes an entry.
  w.records[1].User[0] = QStringLiteral("Renamed");
  h.RefreshUserInfo(w.records);
  EXPECT_EQ(FileCodes(w), "x000002 x000001 x000003");
  // A reception into the full list drops the oldest.
  h.AddReception("x000000", "1", false, w.records, 3);
  EXPECT_EQ(FileCodes(w), "x000000 x000002 x000001");
  // A shorter list.
  h.Sort(THistory::kSerialColumn, false, {});
  h.Truncate(2);
  EXPECT_EQ(FileCodes(w), "x000000 x000002");
  // Read back and sorted again, the next reception is still the newest.
  THistory loaded(w.texts, w.AppDir(), w.Clock());
  loaded.Load();
  loaded.Sort(THistory::kSerialColumn, true, {});
  w.Tick();
  loaded.AddReception("x000009", "1", false, w.records, 2);
  EXPECT_EQ(FileCodes(w), "x000009 x000000");
}

// Receptions of one second (the file keeps no finer time), or of a clock
// put back, are told apart by the order they came in.
TEST(History, TheEarliestReceptionGoesAlsoAmongEqualTimes) {
  ListWorld w;
  THistory h(w.texts, w.AppDir(), w.Clock());
  for (const char* code : {"x000001", "x000002", "x000003"}) h.AddReception(code, "1", false, w.records, 3);
  h.Sort(THistory::kSerialColumn, true, {});
  h.AddReception("x000004", "1", false, w.records, 3);
  EXPECT_EQ(FileCodes(w), "x000004 x000003 x000002");
  w.Tick(-60);
  h.AddReception("x000005", "1", false, w.records, 4);
  h.Truncate(2);
  EXPECT_EQ(FileCodes(w), "x000005 x000004");
}

TEST(History, AFailedLineLeavesTheFileAsItWasAndIsSaid) {
  ListWorld w;
  kvx::test::MessageRecorder messages;
  w.WriteFile(THistory::kFileName, Line("x000001", "05.03.2024 14:00:00"));
  THistory h(w.texts, w.AppDir(), w.Clock());
  h.Load();
  const QByteArray before = w.File(THistory::kFileName);
  // Room for part of the line only.
  const std::optional<QByteArray> out =
      kvx::test::RunOnFullDisk(static_cast<rlim_t>(before.size() + 10), [&] {
        h.AddReception("x000002", "1", false, w.records, 100);
        return messages.Texts().join(u'\n').toUtf8();
      });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->toStdString(), (w.texts[kvx::txt::kCannotOpen] + " - " + h.FileName()).toStdString());
  EXPECT_EQ(w.File(THistory::kFileName), before);
}

TEST(History, AReceptionInASortedListGoesWhereASortWouldPutIt) {
  const kvx::TUserColumns columns = ListWorld::Columns({true, true, false, false, false});
  for (const int column : {0, 1, 2, 3, 4, 5}) {
    for (const bool up : {true, false}) {
      SCOPED_TRACE(testing::Message() << "column " << column << (up ? " up" : " down"));
      const auto key = [column](const THistoryRec& e) {
        switch (column) {
          case 0: return kvx::TextKey(e.Code);
          case 1: return kvx::TextKey(e.Buttons);
          case 2: return kvx::TimeKey(e.Time);
          case 3: return kvx::NumberKey(e.LowBattery ? 1 : 0);
          case 4: return kvx::NumberKey(e.UserID);
          default: return kvx::TextKey(e.User[0]);
        }
      };
      ListWorld w;
      w.AddRecord("00002", "1", 3, {"B", "", "", ""});
      w.AddRecord("00003", "2", 1, {"A", "", "", ""});
      THistory h(w.texts, w.AppDir(), w.Clock());
      const char* codes[] = {"x000002", "x000001", "x000003", "x000002",
                             "x000003", "x000001", "x000002", "x000003"};
      int selected = 0;
      for (int i = 0; i < 8; ++i) {
        // Equal times and codes, and a clock put back once.
        w.Tick(i == 5 ? -30 : i % 2);
        h.AddReception(codes[i], QString::number(1 + i % 3), i % 2 == 0, w.records, 6);
        std::vector<THistoryRec> expected(h.Items().begin(), h.Items().end());
        const int expectedSelected = kvx::StableSortBy(expected, up, key, selected);
        selected = h.Sort(column, up, columns, selected);
        EXPECT_EQ(selected, expectedSelected) << i;
        ASSERT_EQ(h.Items().size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
          EXPECT_EQ(h.Items()[k].Code, expected[k].Code) << i << " " << k;
          EXPECT_EQ(h.Items()[k].Time, expected[k].Time) << i << " " << k;
          EXPECT_EQ(h.Items()[k].Buttons, expected[k].Buttons) << i << " " << k;
        }
      }
    }
  }
}
