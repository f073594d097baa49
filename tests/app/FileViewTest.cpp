/*
 * Tests the file view's pure functions, which turn a device, a function table, the records and a
 * column map into header texts, rows of cells, row order and sort keys. They also cover
 * ReselectRow, which finds the row to select after a view is rebuilt. The helpers Device,
 * Functions, Records, kUserNames and Language build the inputs. The header texts are the names
 * that Language gives to numbered texts.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ViewsWorld.h"
#include "app/FileView.h"
#include "app/GridExport.h"
#include "platform/CodePage.h"

namespace {

namespace kind = kvx::ColumnKind;

const std::array<bool, 5> kAllShown{true, true, true, true, true};

std::vector<int> DefaultSingle() {
  std::vector<int> list;
  // The list ends in a comma, which the parser takes without adding an entry.
  ParseColumnList(u"12,7,8,9,10,11,0,1,2,3,4,5,6,15,", list);
  return list;
}

TEST(FileViewHeader, SingleDefaultMapShowsThirteenColumns) {
  const TColumnMap map = TColumnMap::FromList(DefaultSingle(), kAllShown, 0);
  EXPECT_EQ(FileViewHeader(map, kUserNames, Language()),
            (QStringList{"U0", "U1", "U2", "U3", "U4", "T27", "T28", "T54", "T29", "T150", "T151", "T152",
                         "RS-232"}));
}

// Output headers are written for every output number, cells only for the receiver's outputs.
TEST(FileViewRows, OutputColumnsBeyondTheReceiversOutputsStayEmpty) {
  // The receiver has one output, so only the first output's columns get cells ("Timer", "0:01,0").
  // The other output columns keep their headers but stay empty.
  const TColumnMap map = TColumnMap::FromList({0, 0, 21, 41, 22, 42, 40, 60}, kAllShown, 1);
  ASSERT_EQ(map.Count(), 12);
  const TGridRows rows = FileViewRows(Device("MK2", 1, 1), Functions(1),
                                      Records(1, {{1, "x0", "00001", "02", "000A0014", 3, ""}}), map, 0, true,
                                      kUserNames, Language());
  EXPECT_EQ(rows.Header.mid(0, 7), (QStringList{"T27", "T311", "T321", "T312", "T322", "T3120", "T3220"}));
  EXPECT_EQ(rows.Cells[0].mid(0, 7), (QStringList{"1", "Timer", "0:01,0", "", "", "", ""}));
}

// Every row holds all 60 positions: a hidden column keeps its texts.
TEST(FileViewRows, HiddenColumnsKeepTheirCells) {
  TColumnMap map = TColumnMap::FromList(DefaultSingle(), kAllShown, 0);
  int sortColumn = 0;
  // A hidden column's cell moves past the shown ones: the U2 text "second 2" is at index 12, right
  // after the twelve shown cells.
  ASSERT_TRUE(map.HideColumn(kind::kUser1 + 1, sortColumn));
  const TGridRows rows =
      FileViewRows(Device("MK1", 2, 1), Functions(0), Records(2, {{2, "x0", "00001", "02", "0032", 9, "u"}}),
                   map, 5, true, kUserNames, Language());
  EXPECT_EQ(rows.Header.size(), 12);
  ASSERT_EQ(rows.Cells.size(), 1u);
  EXPECT_EQ(rows.Cells[0].size(), 60);
  EXPECT_EQ(rows.Cells[0].mid(0, 13), (QStringList{"9", "u", "", "", "2", "x000001", "-", "3", "Timer",
                                                   "1, 2", "0:05,0", "", "second 2"}));
  EXPECT_EQ(rows.Positions, std::vector<int>{2});
}

TEST(FileViewRows, AFileWithoutRecordsGivesOneBlankRow) {
  const TColumnMap map = TColumnMap::FromList(DefaultSingle(), kAllShown, 0);
  // With no records, the view has one row of 60 empty cells for position 0, but all 13 headers
  // remain.
  const TGridRows rows =
      FileViewRows(Device("MK1", 3, 1), Functions(0), Records(3, {}), map, 0, true, kUserNames, Language());
  EXPECT_EQ(rows.Header.size(), 13);
  EXPECT_EQ(rows.Cells, std::vector<QStringList>{QStringList(60)});
  EXPECT_EQ(rows.Positions, std::vector<int>{0});
}

// Six records at positions 1, 2, 3, 5, 6 and 7 (4 is empty) whose keys sort differently by kind.
// User1 texts: "€" is byte 80h and "á" E1h in the code page, the other way round in Unicode.
const std::vector<RecordSpec> kSix{
    {1, "x0", "0000A", "02", "0032", 5, "b"}, {2, "x1", "00003", "02", "0005", 2, QString::fromUtf8("€")},
    {3, "x0", "ZZZZZ", "02", "00FF", 5, "a"}, {5, "x2", "00010", "02", "0001", 2, QString::fromUtf8("á")},
    {6, "x0", "00001", "02", "0005", 7, "B"}, {7, "x0", "0000A", "02", "0000", 5, "ab"}};

// One sort case: the column clicked, the direction, and the positions expected in row order.
struct OrderCase {
  const char* name;
  int sortColumn;  // in the default Single map: 0 U0, 1 U1, 5 position, 6 serial, 11 time
  bool up;
  std::vector<int> order;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class FileViewOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Cell 5 is the position column in the default map, so each row's cell must match the expected
// position.
TEST_P(FileViewOrderTest, KeysInOrderEqualKeysByPosition) {
  const OrderCase& c = GetParam();
  const TColumnMap map = TColumnMap::FromList(DefaultSingle(), kAllShown, 0);
  const TGridRows rows = FileViewRows(Device("MK1", 7, 1), Functions(0), Records(7, kSix), map, c.sortColumn,
                                      c.up, kUserNames, Language());
  EXPECT_EQ(rows.Positions, c.order);
  for (std::size_t i = 0; i < rows.Cells.size(); ++i)
    EXPECT_EQ(rows.Cells[i][5], QString::number(c.order[i]));
}

// Equal keys keep position order in both directions. For example, U0 values 5, 2, 5, 2, 7, 5 at
// positions 1, 2, 3, 5, 6, 7 give {2, 5, 1, 3, 7, 6} going up and {6, 1, 3, 7, 2, 5} going down.
// The time column reads hex: 0, 1, 5, 5, 32h, FFh give {7, 5, 2, 6, 1, 3}. The column numbers -1
// and 20 name no sortable column and leave the rows in position order.
INSTANTIATE_TEST_SUITE_P(Kinds, FileViewOrderTest,
                         ::testing::Values(OrderCase{"PositionUp", 5, true, {1, 2, 3, 5, 6, 7}},
                                           OrderCase{"PositionDown", 5, false, {7, 6, 5, 3, 2, 1}},
                                           OrderCase{"SerialUp", 6, true, {3, 6, 2, 1, 7, 5}},
                                           OrderCase{"SerialDown", 6, false, {5, 1, 7, 2, 6, 3}},
                                           OrderCase{"UserNumberUp", 0, true, {2, 5, 1, 3, 7, 6}},
                                           OrderCase{"UserNumberDown", 0, false, {6, 1, 3, 7, 2, 5}},
                                           OrderCase{"UserTextBytesUp", 1, true, {6, 3, 7, 1, 2, 5}},
                                           OrderCase{"UserTextBytesDown", 1, false, {5, 2, 1, 7, 3, 6}},
                                           OrderCase{"TimeAsHexNumber", 11, true, {7, 5, 2, 6, 1, 3}},
                                           OrderCase{"NoSortColumn", -1, false, {1, 2, 3, 5, 6, 7}},
                                           OrderCase{"EmptyPosition", 20, false, {1, 2, 3, 5, 6, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sort column still names a kind when its column is hidden.
TEST(FileViewOrder, HiddenSortColumnStillSorts) {
  TColumnMap map = TColumnMap::FromList(DefaultSingle(), kAllShown, 0);
  int sortColumn = 1;  // User1
  // HideColumn moves the sort column to index 12, past the shown count, and the expected order is
  // still that of "UserTextBytesUp".
  ASSERT_TRUE(map.HideColumn(kind::kUser1, sortColumn));
  ASSERT_EQ(sortColumn, 12);
  ASSERT_GE(sortColumn, map.Count());
  EXPECT_EQ(FileViewOrder(Device("MK1", 7, 1), Functions(0), Records(7, kSix), map, sortColumn, true),
            (std::vector<int>{6, 3, 7, 1, 2, 5}));
}

// The output-time columns sort by the function literally named "Timer": with a timed function of another
// name every key is "-" and the rows keep position order, though the cells show the times.
TEST(FileViewOrder, OutputTimesSortOnlyUnderTheNameTimer) {
  const TColumnMap map = TColumnMap::FromList({0, 0, 41}, kAllShown, 1);
  const TRecords records = Records(3, {{1, "x0", "00001", "02", "0030", 0, ""},
                                       {2, "x0", "00002", "02", "0010", 0, ""},
                                       {3, "x0", "00003", "02", "0020", 0, ""}});
  const TDevice device = Device("MK2", 3, 1);
  // The times 30h, 10h and 20h at positions 1 to 3 sort to {2, 3, 1} under "Timer".
  EXPECT_EQ(FileViewOrder(device, Functions(1, "Timer"), records, map, 1, true), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(FileViewOrder(device, Functions(1, "Delay"), records, map, 1, true), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(FileViewOrder(device, Functions(1, "Delay"), records, map, 1, false),
            (std::vector<int>{1, 2, 3}));
  const TGridRows rows =
      FileViewRows(device, Functions(1, "Delay"), records, map, 1, true, kUserNames, Language());
  EXPECT_EQ(rows.Cells[0][1], "0:04,800");
}

// The row selected before the rebuild, the position it showed, the new view's positions, and the
// row to select after.
struct ReselectCase {
  const char* name;
  int oldRow;
  int oldPosition;
  std::vector<int> positions;
  int row;
};
void PrintTo(const ReselectCase& c, std::ostream* os) { *os << c.name; }

class ReselectTest : public ::testing::TestWithParam<ReselectCase> {};

TEST_P(ReselectTest, Row) {
  const ReselectCase& c = GetParam();
  TGridRows rows;
  rows.Positions = c.positions;
  rows.Cells.resize(c.positions.size());
  // Examples from the cases: a record at old row 3, position 5, is gone from {1, 2, 6}, so row 2
  // is selected. An edited position 7 moved to the front of {7, 1, 2, 3} is found at row 1.
  EXPECT_EQ(ReselectRow(c.oldRow, c.oldPosition, rows), c.row);
}

INSTANTIATE_TEST_SUITE_P(EditAndDelete, ReselectTest,
                         ::testing::Values(ReselectCase{"EditedRecordMovedUp", 4, 7, {7, 1, 2, 3}, 1},
                                           ReselectCase{"EditedRecordMovedDown", 1, 7, {1, 2, 3, 7}, 4},
                                           ReselectCase{"DeletedGoesToRowAbove", 3, 5, {1, 2, 6}, 2},
                                           ReselectCase{"DeletedLastRow", 4, 9, {1, 2, 3}, 3},
                                           ReselectCase{"RowAboveBeyondTheView", 6, 9, {1, 2}, 2},
                                           ReselectCase{"DeletedFirstRowStays", 1, 1, {2, 3}, 1},
                                           ReselectCase{"LastRecordDeleted", 2, 4, {0}, 1},
                                           ReselectCase{"BlankRowBefore", 1, 0, {3}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What a kind of column shows of one record, how it sorts and how the export writes it.
struct KindCase {
  int kind;
  QString header;
  QString cell;
  std::optional<int> number;  // the sort key of a kind that sorts by number
  QString sortText;           // else the sort text
  bool exportNumber;
};

// Every kind from 0 to 100 against one record: the kinds of the cases, and all others without a header,
// a cell or a sort text. The receiver has two outputs; its function table gives every output "Timer".
TEST(FileViewKinds, EveryKindsHeaderCellSortKeyAndExportCell) {
  // The receiver has five positions and two outputs. The record at position 4 has every field the
  // cases read.
  const TDevice device = Device("MK1LOGA2", 5, 2);
  const TRxFnc functions = Functions(1);
  TRecords records = Records(5, {{4, "x0", "0001F", "02", "000A0014", 12, "first"}});
  TData& record = records[4];
  record.TxType = "TX4";
  record.User[3] = "fourth";
  record.Data = QString(100, u'4');
  const KindCase cases[] = {
      {0, "T27", "4", 4, "", true},
      {1, "T28", "x00001F", 0x1F, "", false},
      {2, "T54", "TX4", {}, "TX4", false},
      {3, "T29", "3", {}, "3", false},
      {4, "T150", "?", {}, "?", false},
      {5, "T151", "1, 2", {}, "1, 2", false},
      {6, "T152", "-", 0xA0014, "", false},
      {7, "U0", "12", 12, "", true},
      {8, "U1", "first", {}, "first", false},
      {9, "U2", "second 4", {}, "second 4", false},
      {10, "U3", "", {}, "", false},
      {11, "U4", "fourth", {}, "fourth", false},
      {15, "RS-232", QString(43, u'D'), {}, "", false},
      {21, "T311", "Timer", {}, "Timer", false},
      {22, "T312", "Timer", {}, "Timer", false},
      {23, "T313", "", {}, "", false},
      {40, "T3120", "", {}, "", false},
      {41, "T321", "0:01,0", {}, "0:01,0", false},
      {42, "T322", "0:02,0", {}, "0:02,0", false},
      {43, "T323", "", {}, "", false},
      {60, "T3220", "", {}, "", false},
  };
  // Kinds 0 to 100 are checked, and a kind with no case is expected to give nothing at all.
  for (int kind = 0; kind <= 100; ++kind) {
    KindCase expected{kind, "", "", {}, "", false};
    for (const KindCase& c : cases)
      if (c.kind == kind) expected = c;
    SCOPED_TRACE(kind);
    TColumnMap map = TColumnMap::FromList({0, kind}, kAllShown, 0);
    map.SetCount(1);
    // Output columns without a case get a header built from their number. For example, kind 23
    // gives "T313" and kind 45 gives "T325".
    const QString outputNumber = QString::number(kind > 40 ? kind - 40 : kind - 20);
    if (kind > 20 && kind <= 60 && expected.header.isEmpty())
      expected.header = (kind > 40 ? "T32" : "T31") + outputNumber;
    EXPECT_EQ(FileViewHeader(map, kUserNames, Language()), QStringList{expected.header});
    EXPECT_EQ(FileViewCellText(device, functions, record, kind), expected.cell);
    const TFileSortKey key = FileViewSortKey(device, functions, record, kind);
    // A kind either sorts by number or by its text in the code page, never both; which key is
    // compared depends on the case.
    EXPECT_EQ(SortsByNumber(kind), expected.number.has_value());
    if (expected.number)
      EXPECT_EQ(key.Number, *expected.number);
    else
      EXPECT_EQ(key.Text, kvx::CodePage::FromUnicode(expected.sortText));
    // Only kinds 0 and 7 export as numbers.
    EXPECT_EQ(FileExportCells(map, 1)[0] == TExportCell::Number, expected.exportNumber);
  }
}

}  // namespace
