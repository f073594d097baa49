/*
 * Exercises finding text in the grids. Accept takes a search text and an item, with 0 for all
 * columns and higher numbers for one kind of column, and adds the text to a history. FindNext then
 * walks a page's rows from that page's remembered position and returns the 1-based row of the next
 * hit. A miss records one message and clears every page's position, so the next call starts over
 * from the top. FindItemColumn turns an item into a grid column through the column map and the
 * shown flags, and FindItems gives the captions each page offers.
 */
#include <gtest/gtest.h>

#include "ViewsWorld.h"
#include "app/Find.h"
#include "support/MessageRecorder.h"

namespace {

// All five shown flags on, so no mapped column is hidden.
const std::array<bool, 5> kAllShown{true, true, true, true, true};

// Each data row gets a default position; the tests only need the header and cells filled in.
TGridRows Grid(const QStringList& header, const std::vector<QStringList>& cells) {
  TGridRows rows;
  rows.Header = header;
  rows.Cells = cells;
  rows.Positions.resize(cells.size());
  return rows;
}

class FindTest : public ::testing::Test {
 protected:
  // Runs one search on the shared state, so successive calls continue from wherever the previous
  // hit left that page's position.
  std::optional<int> Next(kvx::MainPage page, const TGridRows& rows, const TColumnMap& map = {},
                          const std::array<bool, 5>& shown = kAllShown) {
    return find_.FindNext(page, rows, map, shown, language_);
  }

  PopisType language_ = Language();
  TFindState find_;
  // Collects the messages the searched code shows, so a test can check that a miss reports one and
  // other paths stay silent.
  kvx::test::MessageRecorder messages_;
};

// Rows 2 and 5 hold "abc"; row 3 holds it in upper case.
const TGridRows kSix = Grid({"A", "B", "C"}, {{"1", "x", "y"},
                                              {"2", "xabcx", "y"},
                                              {"3", "ABC", "y"},
                                              {"4", "", ""},
                                              {"5", "x", "abc"},
                                              {"6", "x", "y"}});

TEST_F(FindTest, HitsInOrderThenNotFoundThenFromTheStart) {
  ASSERT_TRUE(find_.Accept("abc", 0));
  EXPECT_EQ(Next(kvx::kMemoryPage, kSix), 2);
  // The Memory page uses slot 0, which moves on with each hit so the following search starts past
  // it.
  EXPECT_EQ(find_.Positions[0], (TFindPosition{1, 3}));
  EXPECT_EQ(Next(kvx::kMemoryPage, kSix), 5);
  EXPECT_EQ(find_.Positions[0], (TFindPosition{2, 6}));
  EXPECT_TRUE(messages_.Texts().isEmpty());
  // Another page's slot is set by hand, so the check below shows that a miss clears all four slots
  // and not only the Memory page's.
  find_.Positions[2] = {4, 7};
  // After the hit in row 5 only row 6 is left, and it holds no "abc", so this search misses.
  EXPECT_EQ(Next(kvx::kMemoryPage, kSix), std::nullopt);
  EXPECT_EQ(messages_.Texts(), QStringList{"T146"});
  EXPECT_EQ(find_.Positions, (std::array<TFindPosition, 4>{}));
  // With the positions cleared, the search starts again from the top and finds the first hit.
  EXPECT_EQ(Next(kvx::kMemoryPage, kSix), 2);
}

// Matching is case-sensitive: "ABC" passes the lower-case rows 2 and 5 and stops at row 3, while
// "Abc" matches no cell.
TEST_F(FindTest, CaseSensitive) {
  ASSERT_TRUE(find_.Accept("ABC", 0));
  EXPECT_EQ(Next(kvx::kMemoryPage, kSix), 3);
  ASSERT_TRUE(find_.Accept("Abc", 0));
  EXPECT_EQ(Next(kvx::kMemoryPage, kSix), std::nullopt);
}

TEST_F(FindTest, AnEmptyTextSearchesNothingAndAddsNoHistory) {
  ASSERT_TRUE(find_.Accept("abc", 1));
  // An empty text is refused and leaves the previous text and item in place.
  EXPECT_FALSE(find_.Accept("", 2));
  EXPECT_EQ(find_.FindText, "abc");
  EXPECT_EQ(find_.FindColumn, 1);
  EXPECT_EQ(find_.Texts, QStringList{"abc"});
  // The history keeps repeats: accepting the same text again appends a second entry.
  ASSERT_TRUE(find_.Accept("abc", 0));
  EXPECT_EQ(find_.Texts, (QStringList{"abc", "abc"}));

  // A state that never accepted a text finds nothing and, unlike a miss, shows no message.
  TFindState fresh;
  EXPECT_EQ(fresh.FindNext(kvx::kMemoryPage, kSix, {}, kAllShown, language_), std::nullopt);
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// The Monitor page takes no part in finding: no hit, no message and no items to choose from.
TEST_F(FindTest, MonitoringPageSearchesNothing) {
  ASSERT_TRUE(find_.Accept("abc", 0));
  EXPECT_EQ(Next(kvx::kMonitorPage, kSix), std::nullopt);
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_TRUE(FindItems(kvx::kMonitorPage, kUserNames, language_).isEmpty());
}

// The History and User pages keep separate positions: the User search still starts at row 2 after
// the History hit there, and History then goes on to row 5.
TEST_F(FindTest, EachPageKeepsItsPosition) {
  ASSERT_TRUE(find_.Accept("abc", 0));
  EXPECT_EQ(Next(kvx::kHistoryPage, kSix), 2);
  EXPECT_EQ(Next(kvx::kUserPage, kSix), 2);
  EXPECT_EQ(Next(kvx::kHistoryPage, kSix), 5);
}

// File view: User2 (item 5) hidden at map position 12, position (item 1) missing from the map.
class FindFileViewTest : public FindTest {
 protected:
  void SetUp() override {
    std::vector<int> list;
    ParseColumnList(u"0,7,8,10,11,1,2,3,4,5,6,15,100,9,", list);
    map_ = TColumnMap::FromList(list, {true, true, false, true, true}, 0);
    ASSERT_EQ(map_.Count(), 12);
    // Rows of 60 cells, so every column the map can name exists, and each row holds the needle in
    // just one cell.
    QStringList row1(60), row2(60), row3(60);
    row1[0] = "needle";   // the user number column, searched for a missing kind
    row2[12] = "needle";  // User2, hidden
    row3[4] = "needle";   // serial
    rows_ = Grid(QStringList(12), {row1, row2, row3});
  }

  TColumnMap map_;
  TGridRows rows_;
};

TEST_F(FindFileViewTest, AHiddenUserColumnIsSearchedByItsItem) {
  ASSERT_TRUE(find_.Accept("needle", 5));
  // Item 5 reaches cell 12 even though that column is hidden, so row 2 is found; no other row has
  // the needle there.
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), 2);
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), std::nullopt);
}

TEST_F(FindFileViewTest, AllColumnsSearchOnlyTheShownOnes) {
  ASSERT_TRUE(find_.Accept("needle", 0));
  // With all columns, hidden cell 12 is skipped: row 2 is passed over, while rows 1 and 3, with
  // the needle in cells 0 and 4, are hit.
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), 1);
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), 3);
  // The first value of the User page's slot matches cell 4, where row 3's needle sits.
  EXPECT_EQ(find_.Positions[1], (TFindPosition{4, 4}));
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), std::nullopt);
}

TEST_F(FindFileViewTest, AMissingKindSearchesTheRememberedColumn) {
  // Item 1 has no column in this map, so FindItemColumn gives none and FindNext searches a column
  // it remembers instead.
  EXPECT_EQ(FindItemColumn(kvx::kUserPage, 1, map_, kAllShown), std::nullopt);
  ASSERT_TRUE(find_.Accept("needle", 1));
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), 1);
  // Pointing the User page's slot at column 4 by hand moves the remembered column there, so the
  // next hit is row 3's serial cell.
  find_.Positions[1] = {4, 1};
  EXPECT_EQ(Next(kvx::kUserPage, rows_, map_), 3);
}

// One parameter set: a page, its shown flags and the expected grid column for each of items 1 to
// 7, with kNone where the item has no column.
struct ItemCase {
  const char* name;
  kvx::MainPage page;
  std::array<bool, 5> shown;
  std::vector<std::optional<int>> columns;  // items 1 to 7
};
// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class FindItemColumnTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(FindItemColumnTest, Columns) {
  const ItemCase& c = GetParam();
  std::vector<int> list;
  ParseColumnList(u"0,7,8,9,10,11,0,1,2,3,4,5,6,15,", list);
  const TColumnMap map = TColumnMap::FromList(list, kAllShown, 0);
  std::vector<std::optional<int>> columns;
  // Asks for items 1 to 7 in turn, so the result lines up with the case's seven expectations.
  for (int item = 1; item <= 7; ++item) columns.push_back(FindItemColumn(c.page, item, map, c.shown));
  EXPECT_EQ(columns, c.columns);
}

const std::optional<int> kNone;

// In HistoryUserColumnsHidden, items 3 and 5 drop out and each later item moves left by the hidden
// columns before it: item 4 from 5 to 4, item 6 from 7 to 5 and item 7 from 8 to 6.
INSTANTIATE_TEST_SUITE_P(
    Pages, FindItemColumnTest,
    ::testing::Values(
        ItemCase{"Memory", kvx::kMemoryPage, kAllShown, {0, 1, kNone, kNone, kNone, kNone, kNone}},
        ItemCase{"File", kvx::kUserPage, kAllShown, {5, 6, 0, 1, 2, 3, 4}},
        ItemCase{"History", kvx::kHistoryPage, kAllShown, {2, 0, 4, 5, 6, 7, 8}},
        ItemCase{"Battery", kvx::kBatteryPage, kAllShown, {2, 0, 3, 4, 5, 6, 7}},
        ItemCase{"HistoryUserColumnsHidden",
                 kvx::kHistoryPage,
                 {false, true, false, true, true},
                 {2, 0, kNone, 4, kNone, 5, 6}},
        ItemCase{"BatteryUserColumnsHidden",
                 kvx::kBatteryPage,
                 {true, false, true, true, false},
                 {2, 0, 3, kNone, 4, 5, kNone}},
        ItemCase{"Monitoring", kvx::kMonitorPage, kAllShown, std::vector<std::optional<int>>(7)}),
    [](const auto& info) { return std::string(info.param.name); });

// With the user number hidden on the History page, User2 is in grid column 5, not 6.
TEST_F(FindTest, HiddenUserColumnsDoNotShiftTheHistoryColumns) {
  // Row 1 has "Hall" as User2 and row 2 has it as User1, so the row found shows which column item
  // 5 reached.
  const TGridRows history =
      Grid({"Code", "Btn", "Time", "Batt", "U1", "U2"},
           {{"x000001", "1", "t", "ok", "Smith", "Hall"}, {"x000002", "1", "t", "ok", "Hall", "Room"}});
  ASSERT_TRUE(find_.Accept("Hall", 5));  // User2
  EXPECT_EQ(Next(kvx::kHistoryPage, history, {}, {false, true, true, true, true}), 1);
}

TEST(FindItems, PerPage) {
  const PopisType language = Language();
  // Every page starts with the same caption; the Memory page offers three items and the other
  // pages add five more.
  EXPECT_EQ(FindItems(kvx::kMemoryPage, kUserNames, language), (QStringList{"T145", "T27", "T28"}));
  EXPECT_EQ(FindItems(kvx::kUserPage, kUserNames, language),
            (QStringList{"T145", "T27", "T28", "U0", "U1", "U2", "U3", "U4"}));
  EXPECT_EQ(FindItems(kvx::kHistoryPage, kUserNames, language),
            (QStringList{"T145", "T216", "T28", "U0", "U1", "U2", "U3", "U4"}));
  EXPECT_EQ(FindItems(kvx::kBatteryPage, kUserNames, language),
            (QStringList{"T145", "T168", "T28", "U0", "U1", "U2", "U3", "U4"}));
}

// On the File view item k names the column it searches: its caption is that column's header, for every
// findable kind, and no item is left without a caption.
TEST(FindItems, EachFileViewItemIsTheHeaderOfTheColumnItSearches) {
  const PopisType language = Language();
  // The list starts with 0 and adds every kind FindColumnKind accepts, so the map holds exactly
  // the findable kinds.
  std::vector<int> list{0};
  for (int k = 0; k < kvx::ColumnKind::kNone; ++k)
    if (FindColumnKind(k)) list.push_back(k);
  TColumnMap map = TColumnMap::FromList(list, kAllShown, 0);
  // The count is one less than the list, matching the number of kinds added after the leading 0.
  map.SetCount(static_cast<int>(list.size()) - 1);
  const QStringList header = FileViewHeader(map, kUserNames, language);
  const QStringList items = FindItems(kvx::kUserPage, kUserNames, language);
  // Item 0 is skipped; every later item must map to a column whose header reads the same as the
  // item's caption.
  for (int item = 1; item < items.size(); ++item) {
    const std::optional<int> column = FindItemColumn(kvx::kUserPage, item, map, kAllShown);
    ASSERT_TRUE(column.has_value()) << "item " << item;
    EXPECT_EQ(items[item], header.value(*column)) << "item " << item;
  }
  EXPECT_EQ(FindItemColumn(kvx::kUserPage, static_cast<int>(items.size()), map, kAllShown), std::nullopt)
      << "a findable kind without its item";
}

}  // namespace
