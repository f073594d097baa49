/*
 * Checks how MemoryViewRows lays out a receiver's memory as a grid with a header, rows of cells
 * and record positions. Each parameterised case builds a device, a function list and records
 * through the test helpers, then compares all three parts of the result with the expected values.
 * The cases vary the model, the single-relay setting, the output count and which function counts
 * as timed. A second test checks that the last column of a Multi receiver holds the formatted data
 * text only when the record's data field is full.
 */
#include <gtest/gtest.h>

#include "ViewsWorld.h"
#include "app/MemoryView.h"
#include "receiver/DataText.h"

namespace {

// One parameter set: model, singleRelay, outputs, timeFunction and records feed Device, Functions
// and Records, while header, cells and positions are the expected result.
struct MemoryCase {
  const char* name;
  QString model;
  int singleRelay;
  int outputs;
  int timeFunction;
  std::vector<RecordSpec> records;
  QStringList header;
  std::vector<QStringList> cells;
  std::vector<int> positions;
};
// gtest prints a failing parameter with this, so a failure names the case instead of dumping every
// QString field.
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

// Times: 0032 is 5 s, 000A 1 s, 0014 2 s, 001E 3 s, 0028 4 s.
const std::vector<RecordSpec> kSingle{{1, "x0", "12345", "02", "0032", 0, "first"},
                                      {3, "x1", "0000A", "01", "0032", 0, "third"}};
// Each record's time field holds four four-digit times, one per output, and MultiFourOutputs
// expects them in output order as 0:01,0, 0:02,0, 0:03,0 and 0:04,0.
const std::vector<RecordSpec> kMulti{{2, "x0", "00001", "02", "000A0014001E0028", 0, "two"},
                                     {4, "x0", "00002", "01", "000A0014001E0028", 0, "four"}};

// Every single-relay case appends one last column: "RS-232" for MK1, and the caption passed to
// MemoryViewRows for MK8TRA-S.
const QStringList kSingleHeader{"T27", "T28", "T29", "T150", "T151", "T152"};
// After the three shared columns come four pairs, one per output (3 + 4 × 2 = 11). The one-output
// MK1TRA-S and MK8TRA-S cases keep only the first pair before the caption column.
const QStringList kMultiHeader{"T27",  "T28",  "T29",  "T311", "T321", "T312",
                               "T322", "T313", "T323", "T314", "T324"};

class MemoryViewTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryViewTest, HeaderAndCells) {
  const MemoryCase& c = GetParam();
  // The time cell depends on this: with timeFunction 2, function "02" shows "0:05,0", but with 5
  // the same record shows "-". A record with function "01" shows "On" and "-" either way.
  const TRxFnc functions = Functions(c.singleRelay, "Timer", c.timeFunction);
  // The serial cell joins the record's second and third fields, for example "x0" + "12345" becomes
  // "x012345". Positions repeat the record numbers, so kSingle gives {1, 3}.
  const TGridRows rows =
      MemoryViewRows(Device(c.model, 5, c.outputs), functions, Records(5, c.records), "Caption1", Language());
  EXPECT_EQ(rows.Header, c.header);
  EXPECT_EQ(rows.Cells, c.cells);
  EXPECT_EQ(rows.Positions, c.positions);
}

// In the two empty cases the grid still has one row, blank in every column (7 or 12 cells), and
// its position is 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MemoryViewTest,
    ::testing::Values(MemoryCase{.name = "Single",
                                 .model = "MK1",
                                 .singleRelay = 0,
                                 .outputs = 1,
                                 .timeFunction = 2,
                                 .records = kSingle,
                                 .header = kSingleHeader + QStringList{"RS-232"},
                                 .cells = {{"1", "x012345", "3", "Timer", "1, 2", "0:05,0", ""},
                                           {"3", "x10000A", "3", "On", "1, 2", "-", ""}},
                                 .positions = {1, 3}},
                      MemoryCase{.name = "SingleWithoutValidTimedFunction",
                                 .model = "MK1",
                                 .singleRelay = 0,
                                 .outputs = 1,
                                 .timeFunction = 5,
                                 .records = kSingle,
                                 .header = kSingleHeader + QStringList{"RS-232"},
                                 .cells = {{"1", "x012345", "3", "Timer", "1, 2", "-", ""},
                                           {"3", "x10000A", "3", "On", "1, 2", "-", ""}},
                                 .positions = {1, 3}},
                      MemoryCase{.name = "SingleMK8TRA_S",
                                 .model = "MK8TRA-S",
                                 .singleRelay = 0,
                                 .outputs = 1,
                                 .timeFunction = 2,
                                 .records = kSingle,
                                 .header = kSingleHeader + QStringList{"Caption1"},
                                 .cells = {{"1", "x012345", "3", "Timer", "1, 2", "0:05,0", "first"},
                                           {"3", "x10000A", "3", "On", "1, 2", "-", "third"}},
                                 .positions = {1, 3}},
                      MemoryCase{
                          .name = "MultiFourOutputs",
                          .model = "MK2",
                          .singleRelay = 4,
                          .outputs = 4,
                          .timeFunction = 2,
                          .records = kMulti,
                          .header = kMultiHeader + QStringList{"RS-232"},
                          .cells = {{"2", "x000001", "3", "Timer", "0:01,0", "Timer", "0:02,0", "Timer",
                                     "0:03,0", "Timer", "0:04,0", ""},
                                    {"4", "x000002", "3", "On", "-", "On", "-", "On", "-", "On", "-", ""}},
                          .positions = {2, 4}},
                      MemoryCase{.name = "MultiMK1TRA_S",
                                 .model = "MK1TRA-S",
                                 .singleRelay = 4,
                                 .outputs = 1,
                                 .timeFunction = 2,
                                 .records = kMulti,
                                 .header = QStringList{"T27", "T28", "T29", "T311", "T321", "Caption1"},
                                 .cells = {{"2", "x000001", "3", "Timer", "0:01,0", "two"},
                                           {"4", "x000002", "3", "On", "-", "four"}},
                                 .positions = {2, 4}},
                      // The header names the User1 column, the cells keep the data text.
                      MemoryCase{.name = "MultiMK8TRA_S",
                                 .model = "MK8TRA-S",
                                 .singleRelay = 4,
                                 .outputs = 1,
                                 .timeFunction = 2,
                                 .records = kMulti,
                                 .header = QStringList{"T27", "T28", "T29", "T311", "T321", "Caption1"},
                                 .cells = {{"2", "x000001", "3", "Timer", "0:01,0", ""},
                                           {"4", "x000002", "3", "On", "-", ""}},
                                 .positions = {2, 4}},
                      MemoryCase{.name = "EmptySingle",
                                 .model = "MK1",
                                 .singleRelay = 0,
                                 .outputs = 1,
                                 .timeFunction = 2,
                                 .records = {},
                                 .header = kSingleHeader + QStringList{"RS-232"},
                                 .cells = {QStringList(7)},
                                 .positions = {0}},
                      MemoryCase{.name = "EmptyMulti",
                                 .model = "MK2",
                                 .singleRelay = 4,
                                 .outputs = 4,
                                 .timeFunction = 2,
                                 .records = {},
                                 .header = kMultiHeader + QStringList{"RS-232"},
                                 .cells = {QStringList(12)},
                                 .positions = {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The serial-output column of a Multi receiver shows the data text only for a full data field.
TEST(MemoryViewDataText, MultiNeedsAFullDataField) {
  // Both records start with a placeholder time field. The fields this test cares about are
  // overwritten below, and the test reaches the records as records[1] and records[2].
  TRecords records =
      Records(2, {{1, "x0", "00001", "01", "0000", 0, ""}, {2, "x0", "00002", "01", "0000", 0, ""}});
  records[1].Buttons = records[2].Buttons = "A";
  records[1].Function = records[2].Function = "E0";
  // 2 + 96 + 1 characters; the second record takes the first 98 of them, one short of the full
  // field.
  records[1].Data = "01" + QString(96, u'4') + "1";  // 99 characters
  records[2].Data = records[1].Data.left(98);
  // These asserts show that both records have non-empty data text of their own. An empty cell for
  // the second record must therefore come from the field-length rule, not from FormatDataText.
  ASSERT_FALSE(FormatDataText(records[1], "MK1LOGA").isEmpty());
  ASSERT_FALSE(FormatDataText(records[2], "MK1LOGA").isEmpty());
  const TGridRows rows = MemoryViewRows(Device("MK1LOGA", 2, 1), Functions(1), records, "C", Language());
  // Cells[0] belongs to records[1], so the rows follow the record order.
  EXPECT_EQ(rows.Cells[0].back(), FormatDataText(records[1], "MK1LOGA"));
  EXPECT_EQ(rows.Cells[1].back(), "");
}

}  // namespace
