/*
 * Tests TColumnMap, which places column kinds at 60 grid positions. ParseColumnList turns comma
 * text into a list, and FromList builds the map from that list with the five shown flags and the
 * relay count. Text writes the map back in the same form, so the list round-trips. Move,
 * HideColumn and ShowColumn rearrange positions, while FollowColumnMove, ClickSort, DragSort and
 * THeaderPress keep the sort column and its flag in step with those moves and with header presses.
 */
#include <gtest/gtest.h>

#include "app/ColumnMap.h"
#include "app/HeaderSort.h"
#include "support/QtPrint.h"

namespace {

const std::array<bool, 5> kAllShown{true, true, true, true, true};
// The leading 12 is not where the count comes from: FromList gives 13 here, one for each kind
// after it, and Text then writes 13.
const QString kSingleDefault = "12,7,8,9,10,11,0,1,2,3,4,5,6,15,";
// Ten leading kinds are followed by 19 pairs, from 21/41 to 39/59. Four relays show four pairs, so
// MultiFourRelays counts 10 + 4 * 2 = 18.
const QString kMultiDefault =
    "11,7,8,9,10,11,0,1,2,3,15,21,41,22,42,23,43,24,44,25,45,26,46,27,47,28,48,29,49,30,50,31,51,32,52,33,53,"
    "34,54,"
    "35,55,36,56,37,57,38,58,39,59,";

std::vector<int> Parse(const QString& text, std::vector<int> list = {}) {
  ParseColumnList(text, list);
  return list;
}

// The kinds at grid positions 0 .. n - 1.
std::vector<int> Kinds(const TColumnMap& map, int n) {
  std::vector<int> kinds;
  for (int g = 0; g < n; ++g) kinds.push_back(map.Kind(g));
  return kinds;
}

struct ParseCase {
  const char* name;
  QString text;
  std::vector<int> list;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseColumnListTest : public ::testing::TestWithParam<ParseCase> {};

// Prefilling {1, 2, 3} tells a replaced list from an untouched one, as happens when the text has
// no comma.
TEST_P(ParseColumnListTest, List) { EXPECT_EQ(Parse(GetParam().text, {1, 2, 3}), GetParam().list); }

// Each piece ended by a comma becomes one entry, and an unreadable or empty piece becomes 99. The
// 8 in "7,8" has no comma after it, so it is dropped.
INSTANTIATE_TEST_SUITE_P(Texts, ParseColumnListTest,
                         ::testing::Values(ParseCase{"Numbers", "7,8,", {7, 8}},
                                           ParseCase{"UnreadablePiece", "7,8,x,", {7, 8, 99}},
                                           ParseCase{"EmptyPieces", ",,", {99, 99}},
                                           ParseCase{"TextAfterTheLastCommaIgnored", "7,8", {7}},
                                           ParseCase{"NoCommaKeepsTheList", "78", {1, 2, 3}},
                                           ParseCase{"EmptyKeepsTheList", "", {1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BuildCase {
  const char* name;
  QString list;
  std::array<bool, 5> shown;
  int singleRelay;
  int count;
  std::vector<int> first;  // kinds at the first positions
};
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class ColumnMapBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ColumnMapBuildTest, CountAndKinds) {
  const BuildCase& c = GetParam();
  const TColumnMap map = TColumnMap::FromList(Parse(c.list), c.shown, c.singleRelay);
  EXPECT_EQ(map.Count(), c.count);
  EXPECT_EQ(Kinds(map, static_cast<int>(c.first.size())), c.first);
  EXPECT_EQ(map.Kind(-1), kvx::ColumnKind::kNone);
  EXPECT_EQ(map.Kind(60), kvx::ColumnKind::kNone);
}

// "0,x,3," shows that the first entry is skipped, the rest fill from position 0, and every
// unfilled position holds 100. Each false flag drops one position (13 - 2 = 11), and TooManyRelays
// stops at 60.
INSTANTIATE_TEST_SUITE_P(
    Lists, ColumnMapBuildTest,
    ::testing::Values(
        BuildCase{"SingleAllShown",
                  kSingleDefault,
                  kAllShown,
                  0,
                  13,
                  {7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 15, 100}},
        BuildCase{"SingleTwoHidden", kSingleDefault, {true, false, true, false, true}, 0, 11, {7, 8}},
        BuildCase{
            "MultiFourRelays", kMultiDefault, kAllShown, 4, 18, {7, 8, 9, 10, 11, 0, 1, 2, 3, 15, 21, 41}},
        BuildCase{"MultiNothingShown", kMultiDefault, {false, false, false, false, false}, 2, 9, {7}},
        BuildCase{"UnreadableEntry", "0,x,3,", kAllShown, 0, 13, {99, 3, 100}},
        BuildCase{"TooManyRelays", "0,", kAllShown, 40, 60, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Text writes the count and then all 60 positions, each with a comma after it, which makes 61
// commas.
TEST(ColumnMap, TextHoldsAll61EntriesAndReadsBack) {
  const TColumnMap map = TColumnMap::FromList(Parse(kSingleDefault), kAllShown, 0);
  const QString text = map.Text();
  EXPECT_TRUE(text.startsWith("13,7,8,9,10,11,0,1,2,3,4,5,6,15,100,100,"));
  EXPECT_EQ(text.count(u','), 61);
  EXPECT_TRUE(text.endsWith("100,"));
  EXPECT_EQ(TColumnMap::FromList(Parse(text), kAllShown, 0), map);
}

// A column moved by drag is stored as text and comes back from it after a restart.
TEST(ColumnMap, AMovedColumnComesBackFromItsText) {
  // With four relays, position 11 holds 41; moving it to 2 pushes 9 one place right.
  TColumnMap map = TColumnMap::FromList(Parse(kMultiDefault), kAllShown, 4);
  map.Move(11, 2);
  const TColumnMap restored = TColumnMap::FromList(Parse(map.Text()), kAllShown, 4);
  EXPECT_EQ(restored, map);
  EXPECT_EQ(Kinds(restored, 4), (std::vector<int>{7, 8, 41, 9}));
}

TEST(ColumnMap, LastAndFirstPositionOfAKind) {
  // With the first entry skipped, the positions hold 0, 1, 0, 3. A kind not in the map gives -1.
  const TColumnMap map = TColumnMap::FromList({0, 0, 1, 0, 3}, kAllShown, 0);
  EXPECT_EQ(map.LastPosition(0), 2);
  EXPECT_EQ(map.FirstPosition(0), 0);
  EXPECT_EQ(map.LastPosition(3), 3);
  EXPECT_EQ(map.LastPosition(7), -1);
  EXPECT_EQ(map.FirstPosition(7), -1);
}

struct MoveCase {
  const char* name;
  int from;
  int to;
  std::vector<int> kinds;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ColumnMapMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ColumnMapMoveTest, Kinds) {
  TColumnMap map = TColumnMap::FromList({0, 10, 11, 12, 13, 14}, kAllShown, 0);
  map.Move(GetParam().from, GetParam().to);
  EXPECT_EQ(Kinds(map, 6), GetParam().kinds);
}

// The column leaves its place and the columns between shift to close the gap. For example, 4 to 1
// pushes 11 .. 13 right, and 0 to 59 sends 10 to 59 so position 4 becomes 100. Moving to the same
// place, to 60 or from -1 changes nothing.
INSTANTIATE_TEST_SUITE_P(Moves, ColumnMapMoveTest,
                         ::testing::Values(MoveCase{"Left", 4, 1, {10, 14, 11, 12, 13, 100}},
                                           MoveCase{"Right", 1, 4, {10, 12, 13, 14, 11, 100}},
                                           MoveCase{"ToTheEnd", 0, 59, {11, 12, 13, 14, 100, 100}},
                                           MoveCase{"Same", 2, 2, {10, 11, 12, 13, 14, 100}},
                                           MoveCase{"OutsideTheMap", 2, 60, {10, 11, 12, 13, 14, 100}},
                                           MoveCase{"NoColumn", -1, 2, {10, 11, 12, 13, 14, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FollowCase {
  const char* name;
  int column;
  int from;
  int to;
  int after;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowColumnMoveTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowColumnMoveTest, Column) {
  const FollowCase& c = GetParam();
  EXPECT_EQ(FollowColumnMove(c.column, c.from, c.to), c.after);
}

// The moved column ends up at to, and the columns between shift by one. Moving 12 to 9 pushes 9 ..
// 11 right, so 10 becomes 11; moving 2 to 11 pulls 3 .. 11 left, so 5 becomes 4. Other columns and
// -1 stay where they are.
INSTANTIATE_TEST_SUITE_P(Moves, FollowColumnMoveTest,
                         ::testing::Values(FollowCase{"ShownFrom12To9", 10, 12, 9, 11},
                                           FollowCase{"HiddenFrom2To11", 5, 2, 11, 4},
                                           FollowCase{"TheMovedColumn", 3, 3, 7, 7},
                                           FollowCase{"LeftEdgeOfTheShift", 9, 12, 9, 10},
                                           FollowCase{"BeforeTheShift", 8, 12, 9, 8},
                                           FollowCase{"RightEdgeOfTheShift", 11, 2, 11, 10},
                                           FollowCase{"AfterTheShift", 12, 2, 11, 12},
                                           FollowCase{"NoSortColumn", -1, 2, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hiding moves the column to the new count's position and shifts later columns left, so sort
// column 5 becomes 4 and then 3. Showing puts the column at the first hidden position, which is
// the old count 11; that lies behind the sort column, so the sort column stays.
TEST(ColumnMap, HideAndShowUserColumnsWithTheSortColumn) {
  TColumnMap map = TColumnMap::FromList(Parse(kSingleDefault), kAllShown, 0);
  int sortColumn = 5;
  ASSERT_TRUE(map.HideColumn(9, sortColumn));  // User2 from position 2 to 12
  EXPECT_EQ(map.Count(), 12);
  EXPECT_EQ(sortColumn, 4);
  EXPECT_EQ(Kinds(map, 13), (std::vector<int>{7, 8, 10, 11, 0, 1, 2, 3, 4, 5, 6, 15, 9}));
  ASSERT_TRUE(map.HideColumn(7, sortColumn));  // the user number from 0 to 11
  EXPECT_EQ(map.Count(), 11);
  EXPECT_EQ(sortColumn, 3);
  ASSERT_TRUE(map.ShowColumn(9, sortColumn));  // User2 from 12 to 11
  EXPECT_EQ(map.Count(), 12);
  EXPECT_EQ(Kinds(map, 13), (std::vector<int>{8, 10, 11, 0, 1, 2, 3, 4, 5, 6, 15, 9, 7}));
  EXPECT_EQ(sortColumn, 3);

  const TColumnMap before = map;
  EXPECT_FALSE(map.ShowColumn(30, sortColumn));
  EXPECT_FALSE(map.HideColumn(30, sortColumn));
  EXPECT_EQ(map, before);
  EXPECT_EQ(sortColumn, 3);
}

TEST(ColumnMap, ShownColumnTakesTheFirstHiddenPosition) {
  // The positions hold 0, 1, 2, 3, 4, 5, 6, 15, 8, 9, 10, 7, 11. With count 9, kind 11 moves from
  // 12 to 9 and 9, 10, 7 shift right, which takes the sort column from 10 to 11.
  TColumnMap map = TColumnMap::FromList({0, 0, 1, 2, 3, 4, 5, 6, 15, 8, 9, 10, 7, 11}, kAllShown, 0);
  map.SetCount(9);
  int sortColumn = 10;
  ASSERT_TRUE(map.ShowColumn(11, sortColumn));  // from 12 to 9
  EXPECT_EQ(sortColumn, 11);
  EXPECT_EQ(map.Count(), 10);
  EXPECT_EQ(Kinds(map, 13), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 15, 8, 11, 9, 10, 7}));
}

struct ClickCase {
  const char* name;
  TSortPair before;
  int column;
  TSortPair after;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickSortTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickSortTest, Pair) { EXPECT_EQ(ClickSort(GetParam().before, GetParam().column), GetParam().after); }

// Clicking the sort column flips its flag; clicking any other column, or -1 right of the last one,
// starts that column with true.
INSTANTIATE_TEST_SUITE_P(Clicks, ClickSortTest,
                         ::testing::Values(ClickCase{"SortColumnReverses", {3, true}, 3, {3, false}},
                                           ClickCase{"AndBackAgain", {3, false}, 3, {3, true}},
                                           ClickCase{"NewColumnAscends", {3, false}, 4, {4, true}},
                                           ClickCase{"RightOfTheLastColumn", {3, true}, -1, {-1, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderSort, ADraggedColumnIsTheSortColumnAtItsNewPlace) {
  // The flag is set as a click on the dragged column would set it. In the first case 2 is not sort
  // column 5, so the flag is true; in the second, 2 is the sort column, so true becomes false.
  EXPECT_EQ(DragSort({5, false}, 2, 7), (TSortPair{7, true}));
  EXPECT_EQ(DragSort({2, true}, 2, 7), (TSortPair{7, false}));
}

TEST(HeaderSort, OnlyAClickChangesTheSort) {
  // A column comes back only when it is released where it was pressed with no drag in between.
  THeaderPress press;
  press.Press(3);
  EXPECT_EQ(press.Release(3), std::optional<int>(3));
  press.Press(3);
  press.Dragged();  // a column resize or move began with this press
  EXPECT_EQ(press.Release(3), std::nullopt);
  press.Press(3);
  EXPECT_EQ(press.Release(4), std::nullopt);
  EXPECT_EQ(press.Release(4), std::nullopt);  // no press
  press.Press(-1);
  EXPECT_EQ(press.Release(-1), std::optional<int>(-1));
}

}  // namespace
