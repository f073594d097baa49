/*
 * Tests TBatt, which keeps one low-battery entry per transmitter code and writes the whole list to
 * LowBatt.dat as '#'-separated lines. An entry holds a state, a time, a user ID and four user
 * fields. Each test builds a ListWorld for the texts, app directory, clock and receiver records,
 * then drives TBatt through RecordReception, Load, RefreshUserInfo, Sort, the remove actions and
 * BatteryGridRows. It then checks Items() and the file's lines. Grid rows and row-based calls
 * count from 1, so row R holds entry R-1.
 */
#include <gtest/gtest.h>

#include "ListWorld.h"
#include "monitor/Batt.h"
#include "support/MessageRecorder.h"

using kvx::test::ListWorld;

namespace {

// All five column flags are off. Tests that do not look at user columns use this.
const kvx::TUserColumns kNoUserColumns = ListWorld::Columns({false, false, false, false, false});

// The State field of every line of LowBatt.dat.
QStringList FileStates(const ListWorld& w) {
  // The file is split on '\n' only, so a trailing '\r' stays in the last field but never in field
  // 1, the state. For example, "x012345#0#..." gives "0". Empty lines are skipped.
  QStringList states;
  for (const QByteArray& line : w.File(TBatt::kFileName).split('\n'))
    if (!line.isEmpty()) states << QString::fromLatin1(line.split('#').value(1));
  return states;
}

}  // namespace

// Levels 0, 5 and -1 give no calls even with both flags set. Within a level the flags pick the
// count: level 3 gives 2 with both flags set, 1 with either one, and 0 with neither.
TEST(Batt, ReceptionCallsFollowTheLevel) {
  struct Case {
    int level;
    bool stored, known;
    int calls;
  } cases[] = {
      {0, true, true, 0},   {1, true, false, 1},  {1, false, true, 0}, {2, true, false, 0},
      {2, false, true, 1},  {3, true, true, 2},   {3, true, false, 1}, {3, false, true, 1},
      {3, false, false, 0}, {4, false, false, 1}, {5, true, true, 0},  {-1, true, true, 0},
  };
  // The three inputs are streamed so a failing row can be identified.
  for (const Case& c : cases)
    EXPECT_EQ(TBatt::ReceptionCalls(c.level, c.stored, c.known), c.calls) << c.level << c.stored << c.known;
}

// A low reception adds or resets an entry to state 0. A good reception moves a listed entry to 1
// and never adds an unknown code.
TEST(Batt, AReceptionUpdatesTheListByStateAndLow) {
  struct Case {
    int before;  // -1: not in the list
    bool low;
    int after;  // -1: not in the list
  } cases[] = {
      {-1, true, 0}, {-1, false, -1}, {0, true, 0}, {0, false, 1}, {1, true, 0}, {1, false, 1},
  };
  for (const Case& c : cases) {
    ListWorld w;
    TBatt batt(w.texts, w.AppDir(), w.Clock());
    // Recording another code first keeps items[0] fixed, so the checks show that only the received
    // code's entry gets the new time.
    batt.RecordReception("x012345", true, w.records, 0, true, kNoUserColumns);  // another transmitter
    if (c.before >= 0) batt.RecordReception("x054321", true, w.records, 0, true, kNoUserColumns);
    if (c.before == 1) batt.RecordReception("x054321", false, w.records, 0, true, kNoUserColumns);
    // The minute between receptions lets the two entries' times be told apart.
    w.Tick(60);
    batt.RecordReception("x054321", c.low, w.records, 0, true, kNoUserColumns);
    const auto& items = batt.Items();
    ASSERT_EQ(items.size(), c.after < 0 ? 1u : 2u) << c.before << c.low;
    EXPECT_EQ(items[0].Code, "x012345");
    EXPECT_EQ(items[0].Time, w.now.addSecs(-60));
    if (c.after >= 0) {
      EXPECT_EQ(items[1].State, c.after) << c.before << c.low;
      EXPECT_EQ(items[1].Time, w.now);
    }
    // The file is written even when the list did not change.
    EXPECT_EQ(FileStates(w).size(), static_cast<qsizetype>(items.size()));
  }
}

// The file is read after each reception, so each read must hold exactly one line for the list to
// be 0, 1, 0.
TEST(Batt, LowGoodLowGivesStatesZeroOneZeroInTheFile) {
  ListWorld w;
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  QStringList seen;
  for (const bool low : {true, false, true}) {
    batt.RecordReception("x012345", low, w.records, 0, true, kNoUserColumns);
    seen += FileStates(w);
  }
  EXPECT_EQ(seen, (QStringList{"0", "1", "0"}));
}

// A code starting with 'A' is left out of the list and the file, and the passed 3 comes back
// unchanged.
TEST(Batt, InputTypeReceptionsTouchNothing) {
  ListWorld w;
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  EXPECT_EQ(batt.RecordReception("A012345", true, w.records, 0, true, kNoUserColumns, 3), 3);
  EXPECT_TRUE(batt.Items().empty());
  EXPECT_FALSE(QFile::exists(batt.FileName()));
}

// The serial is the code without its first two characters, so "x112345" matches "12345". Each
// field takes the first non-empty value in record order, and ID 0 counts as empty. That gives ID 7
// and {"Anna", "Hall", "", "Note"}, where "Yard" loses to the earlier "Hall".
TEST(Batt, UserInformationComesFromEveryRecordWithTheSerialFirstOneFirst) {
  ListWorld w;
  w.AddRecord("12345", "1", 0, {"", "Hall", "", ""});
  w.AddRecord("99999", "1", 5, {"Other", "", "", ""});
  w.AddRecord("12345", "2", 7, {"Anna", "Yard", "", "Note"});
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  batt.RecordReception("x112345", true, w.records, 0, true, kNoUserColumns);
  const TLowBatt& e = batt.Items().at(0);
  EXPECT_EQ(e.UserID, 7);
  EXPECT_EQ(e.User, (std::array<QString, 4>{"Anna", "Hall", "", "Note"}));
  // Existing values stay at a reception; a refresh copies them anew.
  w.records[3].UserID = 8;
  // records[3] and records[1] are the third and first records added above, as the expected IDs and
  // fields show.
  w.records[1].User[1] = "Gate";
  batt.RecordReception("x112345", true, w.records, 0, true, kNoUserColumns);
  EXPECT_EQ(batt.Items().at(0).UserID, 7);
  batt.RefreshUserInfo(w.records);
  EXPECT_EQ(batt.Items().at(0).UserID, 8);
  EXPECT_EQ(batt.Items().at(0).User[1], "Gate");
  // The file line holds the user ID, then the four user fields, each ended by '#'.
  EXPECT_TRUE(w.File(TBatt::kFileName).contains("#8#Anna#Gate##Note#"));
}

TEST(Batt, ARefreshGivesEveryEntryWhatTheFirstRecordsOfItsSerialHave) {
  ListWorld w;
  w.AddMixedRecords();
  struct Case {
    const char* code;
    int userId;
    std::array<QString, 4> user;
  } cases[] = {
      {"x012345", 7, {"Four", "Hall", "Gate", "Note"}},
      {"x112345", 7, {"Four", "Hall", "Gate", "Note"}},
      {"A012345", 7, {"Four", "Hall", "Gate", "Note"}},
      {"x054321", 2, {"Other", "Six", "", ""}},
      {"x012345", 7, {"Four", "Hall", "Gate", "Note"}},
      {"x01234", 8, {}},
      {"x0ABCDE", 6, {"", "", "", "Last"}},
      {"x0abcde", 0, {}},
      {"x099999", 0, {}},
      {"x0", 0, {}},
  };
  QByteArray file;
  for (const Case& c : cases)
    file += QByteArray(c.code) + "#0#05.03.2024 14:07:09#44#Stale#Stale#Stale#Stale#\r\n";
  w.WriteFile(TBatt::kFileName, file);
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  batt.Load();
  batt.RefreshUserInfo(w.records);
  ASSERT_EQ(batt.Items().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(batt.Items()[i].UserID, cases[i].userId) << cases[i].code;
    EXPECT_EQ(batt.Items()[i].User, cases[i].user) << cases[i].code;
  }
  // Unchanged entries leave the file alone; a change writes it.
  w.WriteFile(TBatt::kFileName, "left alone");
  batt.RefreshUserInfo(w.records);
  EXPECT_EQ(w.File(TBatt::kFileName), "left alone");
  // This record belongs to serial 54321, so only that entry's third field changes, and the file is
  // written again.
  w.records[5].User[2] = "Door";
  batt.RefreshUserInfo(w.records);
  EXPECT_TRUE(w.File(TBatt::kFileName).contains("x054321#0#05.03.2024 14:07:09#2#Other#Six#Door##"));
}

TEST(Batt, SortingIsStableInBothDirectionsAndFollowsTheSelection) {
  ListWorld w;
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  // State 1 for B and D; B, C and D share their time.
  for (const char* code : {"xB", "xA", "xD", "xC"}) {
    batt.RecordReception(code, true, w.records, -1, true, kNoUserColumns);
    w.Tick();
  }
  w.Tick(-1);
  for (const char* code : {"xB", "xD"})
    batt.RecordReception(code, false, w.records, -1, true, kNoUserColumns);
  const auto codes = [&] {
    QStringList out;
    for (const TLowBatt& e : batt.Items()) out << e.Code;
    return out;
  };
  EXPECT_EQ(codes(), (QStringList{"xB", "xA", "xD", "xC"}));
  // The last argument is the selected entry's position: 2 is xD, and the 3 returned is where xD
  // lands. By state ascending, the stable order gives A, C (state 0), then B, D.
  EXPECT_EQ(batt.Sort(1, true, kNoUserColumns, 2), 3);  // xD follows
  EXPECT_EQ(codes(), (QStringList{"xA", "xC", "xB", "xD"}));
  // Descending puts state 1 first and keeps the earlier relative order: B, D, A, C.
  batt.Sort(1, false, kNoUserColumns);
  EXPECT_EQ(codes(), (QStringList{"xB", "xD", "xA", "xC"}));
  batt.Sort(0, true, kNoUserColumns);
  EXPECT_EQ(codes(), (QStringList{"xA", "xB", "xC", "xD"}));
  // B, C and D share t3 and keep their code order ahead of A at t1.
  batt.Sort(2, false, kNoUserColumns);
  EXPECT_EQ(codes(), (QStringList{"xB", "xC", "xD", "xA"}));
  // A column that shows no field keeps the order, and the file is written.
  QFile::remove(batt.FileName());
  EXPECT_EQ(batt.Sort(3, true, kNoUserColumns, 1), 1);
  EXPECT_EQ(codes(), (QStringList{"xB", "xC", "xD", "xA"}));
  EXPECT_TRUE(QFile::exists(batt.FileName()));
}

TEST(Batt, UserColumnsSortByTheFieldTheyShowAndTextsAsCodePageBytes) {
  ListWorld w;
  // In the bytes the file uses, Z sorts before ť, ť before ž, and ž before á. Unicode order would
  // put á second.
  const QString names[] = {QString::fromUtf8("á"), QString::fromUtf8("ž"), QString::fromUtf8("ť"), "Z"};
  for (int i = 0; i < 4; ++i)
    w.AddRecord(QStringLiteral("1000%1").arg(i), "1", 4 - i, {names[i], "", "", ""});
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  for (int i = 0; i < 4; ++i)
    batt.RecordReception(QStringLiteral("x01000%1").arg(i), true, w.records, 0, true, {});
  const auto user1 = [&] {
    QStringList out;
    for (const TLowBatt& e : batt.Items()) out << e.User[0];
    return out;
  };
  // With the user number hidden, column 3 shows User1.
  batt.Sort(3, true, ListWorld::Columns({false, true, true, false, false}));
  EXPECT_EQ(user1(), (QStringList{"Z", names[2], names[1], names[0]}));
  // With the user number shown, column 3 sorts by user ID, and AddRecord gave IDs 4 - i.
  batt.Sort(3, true, ListWorld::Columns({true, true, true, false, false}));
  EXPECT_EQ(batt.Items().front().UserID, 1);
  EXPECT_EQ(batt.Items().back().UserID, 4);
}

TEST(Batt, TheGridShowsEntryRMinusOneInRowR) {
  ListWorld w;
  w.AddRecord("12345", "1", 3, {"Anna", "Hall", "", ""});
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  const kvx::TUserColumns cols = ListWorld::Columns({true, false, true, false, false});
  TGridRows rows = batt.BatteryGridRows(cols);
  EXPECT_EQ(rows.Header, (QStringList{"Tx", "Battery", "Last", "No.", "Place"}));
  ASSERT_EQ(rows.Cells.size(), 1u);
  // An empty list still gives one blank row with a cell per column.
  EXPECT_EQ(rows.Cells[0], QStringList(5, QString()));
  batt.RecordReception("x112345", true, w.records, 0, true, cols);
  // A midnight time is shown as the date alone.
  w.now = QDateTime(QDate(2024, 3, 6), QTime(0, 0), Qt::UTC);
  batt.RecordReception("x000001", true, w.records, 0, true, cols);
  batt.RecordReception("x000001", false, w.records, 0, true, cols);
  rows = batt.BatteryGridRows(cols);
  ASSERT_EQ(rows.Cells.size(), 2u);
  // State 1 shows as "Changed" with kind 0, and state 0 as "Low" with kLowRow. A code with no
  // record shows ID 0 and an empty place.
  EXPECT_EQ(rows.Cells[0], (QStringList{"x000001", "Changed", "06.03.2024", "0", ""}));
  EXPECT_EQ(rows.Cells[1], (QStringList{"x112345", "Low", "05.03.2024 14:07:09", "3", "Hall"}));
  EXPECT_EQ(rows.Kind(0), 0);
  EXPECT_EQ(rows.Kind(1), TBatt::kLowRow);
  // Row 2 is entry 1, x112345, whose serial drops the first two characters. Rows 0 and 3 fall
  // outside the list and give "".
  EXPECT_EQ(batt.SerialAtRow(2), "12345");
  EXPECT_EQ(batt.SerialAtRow(0), "");
  EXPECT_EQ(batt.SerialAtRow(3), "");
}

TEST(Batt, TheClearActionsRemoveAndWrite) {
  ListWorld w;
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  for (const char* code : {"x1", "x2", "x3", "x4", "x5"})
    batt.RecordReception(code, true, w.records, -1, true, {});
  batt.RecordReception("x2", false, w.records, -1, true, {});
  batt.RecordReception("x5", false, w.records, -1, true, {});
  // Rows are 1-based, so rows 3 to 4 are entries 2 and 3. That leaves x1 (0), x2 (1) and x5 (1).
  batt.RemoveRows(3, 4);  // x3 and x4
  EXPECT_EQ(FileStates(w), (QStringList{"0", "1", "1"}));
  batt.RemoveChanged();
  EXPECT_EQ(batt.Items().size(), 1u);
  EXPECT_EQ(batt.Items()[0].Code, "x1");
  // A row past the end changes nothing.
  batt.RemoveAt(5);
  EXPECT_EQ(batt.Items().size(), 1u);
  batt.Clear();
  EXPECT_TRUE(batt.Items().empty());
  EXPECT_TRUE(QFile::exists(batt.FileName()));
  EXPECT_EQ(w.File(TBatt::kFileName), "");
  // Clear Selected on the empty list still writes an empty file.
  QFile::remove(batt.FileName());
  batt.RemoveRows(1, 1);
  EXPECT_TRUE(QFile::exists(batt.FileName()));
}

TEST(Batt, SaveAndLoadRoundTripWithMidnightAndForeignCharacters) {
  ListWorld w;
  // '#' and line breaks in a field would break the line format.
  w.AddRecord("12345", "1", -2, {QString::fromUtf8("Příliš#žluťoučký"), "line\r\nbreak", "", "x"});
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  w.now = QDateTime(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC);
  batt.RecordReception("x012345", true, w.records, 0, true, {});
  EXPECT_EQ(w.File(TBatt::kFileName),
            QByteArray("x012345#0#31.12.2024#-2#P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD#line  "
                       "break##x#\r\n"));
  TBatt loaded(w.texts, w.AppDir(), w.Clock());
  loaded.Load();
  ASSERT_EQ(loaded.Items().size(), 1u);
  const TLowBatt& e = loaded.Items()[0];
  EXPECT_EQ(e.Time, w.now);
  EXPECT_EQ(e.UserID, -2);
  EXPECT_EQ(e.User[0], QString::fromUtf8("Příliš žluťoučký"));
  EXPECT_EQ(e.User[3], "x");
}

TEST(Batt, BadFilesLoadWhatTheyCanAndNeverStop) {
  ListWorld w;
  // The first line has non-numeric fields, which load as 0 with no time. The blank line is
  // skipped. A lone '\n' or '\r' also ends a line, so the five lines give four entries. Extra
  // fields beyond the four user fields are dropped.
  w.WriteFile(TBatt::kFileName,
              "x1#one#yesterday#two#\r\n"
              "\r\n"
              "x2#1#01.02.2024 10:11:12#4#a#b#c#d#e#f#\n"
              "x3#0#01.02.2024\r"
              "no field at all\r\n");
  TBatt batt(w.texts, w.AppDir(), w.Clock());
  batt.Load();
  ASSERT_EQ(batt.Items().size(), 4u);
  const auto& i = batt.Items();
  EXPECT_EQ(i[0].Code, "x1");
  EXPECT_EQ(i[0].State, 0);
  EXPECT_FALSE(i[0].Time.isValid());
  EXPECT_EQ(i[0].UserID, 0);
  EXPECT_EQ(i[1].State, 1);
  EXPECT_EQ(i[1].Time, QDateTime(QDate(2024, 2, 1), QTime(10, 11, 12), Qt::UTC));
  EXPECT_EQ(i[1].User, (std::array<QString, 4>{"a", "b", "c", "d"}));
  EXPECT_EQ(i[2].Code, "x3");
  EXPECT_FALSE(i[2].Time.isValid());  // the text after the last "#" is no field
  // A line with no '#' gives an entry with an empty code.
  EXPECT_EQ(i[3].Code, "");
  // An entry without a time shows none and sorts first.
  EXPECT_EQ(batt.BatteryGridRows({}).Cells[0][2], "");
  // x2 has the only valid time, so an ascending sort puts it last.
  batt.Sort(2, true, {});
  EXPECT_EQ(batt.Items()[3].Code, "x2");

  QFile::remove(batt.FileName());
  // Loading a missing file empties a list that already had entries.
  batt.Load();
  EXPECT_TRUE(batt.Items().empty());
}

TEST(Batt, AFileThatCannotBeWrittenIsReportedOncePerRun) {
  ListWorld w;
  kvx::test::MessageRecorder messages;
  TBatt batt(w.texts, w.dir.filePath("missing/folder"), w.Clock());
  // Three receptions and a Clear each try to write to the missing folder, yet only one message is
  // shown.
  for (int i = 0; i < 3; ++i) batt.RecordReception("x012345", i != 1, w.records, 0, true, {});
  EXPECT_EQ(batt.Items().size(), 1u);
  batt.Clear();
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].startsWith("Cannot open"));
  EXPECT_TRUE(messages.Texts()[0].endsWith("LowBatt.dat"));
}
