#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <array>

#include "ShellWorld.h"
#include "ViewsWorld.h"
#include "app/GridGeometry.h"
#include "app/RecordViews.h"
#include "app/SettingsFile.h"
#include "platform/Texts.h"

namespace {

namespace txt = kvx::txt;
namespace kind = kvx::ColumnKind;

// The two grids as plain values; every call is recorded.
class FakeViews : public TRecordViewsWindow {
 public:
  struct TView {
    bool shown = false;
    TGridRows rows;
    std::vector<int> widths;
    int row = 1;
  };
  QStringList calls;

  TView& Of(TRecordView v) { return views_[v == TRecordView::Memory ? 0 : 1]; }
  const TView& Of(TRecordView v) const { return views_[v == TRecordView::Memory ? 0 : 1]; }
  static QString Name(TRecordView v) { return v == TRecordView::Memory ? "Memory" : "File"; }

  void BeginRebuild() override { calls << "Begin"; }
  void EndRebuild() override { calls << "End"; }
  void ShowWorking(const QString& text) override { calls << "Working " + text; }
  void HideWorking() override { calls << "WorkingDone"; }
  bool ViewShown(TRecordView v) const override { return Of(v).shown; }
  void ShowView(TRecordView v, const TGridRows& rows, const std::vector<int>& widths) override {
    calls << "Show" + Name(v);
    TView& view = Of(v);
    view.shown = true;
    view.rows = rows;
    if (!widths.empty()) view.widths = widths;
    view.widths.resize(rows.Header.size(), 64);
    view.row = std::min<int>(view.row, static_cast<int>(rows.Cells.size()));
  }
  void HideView(TRecordView v) override {
    calls << "Hide" + Name(v);
    Of(v).shown = false;
  }
  std::vector<int> ViewWidths(TRecordView v) const override { return Of(v).widths; }
  const TGridRows& ViewRows(TRecordView v) const override { return Of(v).rows; }
  int CurrentRow(TRecordView v) const override { return Of(v).row; }
  void SetCurrentRow(TRecordView v, int row) override { Of(v).row = row; }
  void RefreshLists() override { calls << "Lists"; }

 private:
  std::array<TView, 2> views_;
};

class RecordViewsWorld : public kvx::test::ShellWorld {
 public:
  RecordViewsWorld() {
    Start();
    shell.Receiver.Device = Device(QStringLiteral("MK8TRA-S"), 8);
    ws.Records = Records(8, {{1, "x0", "00010", "01", "00", 1, "delta"},
                             {3, "x0", "00030", "03", "0A", 3, "alpha"},
                             {4, "x0", "00040", "02", "00", 4, "charlie"},
                             {6, "x0", "00060", "01", "00", 6, "bravo"}});
    ws.Records[4].Buttons = QStringLiteral("0");
  }
  const PopisType& T() const { return ws.LanguageTable; }
  std::vector<int> FilePositions() const { return window.Of(TRecordView::File).rows.Positions; }

  FakeViews window;
  TRecordViews views{ws, shell.SettingsFile, shell.Receiver.Device, window};
};

TEST(RecordViews, RebuildsWhatIsOpenHidesTheRestAndKeepsTheWidthsOfEachLayout) {
  RecordViewsWorld w;
  {
    kvx::IniFile ini(w.SettingsPath());
    ini.WriteInteger(FileViewSection(TViewLayout::Single), "Col2", 111);
  }
  w.ws.Link.LoggedIn = true;
  w.ws.DataFile.DataFileOpen = true;
  w.views.RefreshViews();
  EXPECT_EQ(w.window.calls, QStringList({"Begin", "Working " + w.T()[txt::kInfoBuildingViews], "ShowFile",
                                         "WorkingDone", "ShowMemory", "Lists", "End"}));
  EXPECT_EQ(w.ws.Views.MemGridLayout, TViewLayout::Single);
  EXPECT_EQ(w.ws.Views.UserGridLayout, TViewLayout::Single);
  EXPECT_FALSE(w.ws.Views.MemoryViewEmpty);
  EXPECT_FALSE(w.ws.Views.FileViewEmpty);
  // The stored widths go on the grid that was hidden.
  EXPECT_EQ(w.window.Of(TRecordView::File).widths[1], 111);

  const TGridRows& mem = w.window.Of(TRecordView::Memory).rows;
  ASSERT_EQ(mem.Header.size(), 7);
  EXPECT_EQ(mem.Positions, std::vector<int>({1, 3, 4, 6}));
  EXPECT_EQ(mem.Kinds, std::vector<int>({0, 0, kvx::kRedRowKind, 0}));
  const TGridRows& file = w.window.Of(TRecordView::File).rows;
  EXPECT_EQ(file.Header.size(), 13);
  EXPECT_EQ(file.Kinds, std::vector<int>({0, 0, kvx::kRedRowKind, 0}));

  // Logged out with the file closed: both hide, their widths stored under the layout they showed.
  w.window.Of(TRecordView::Memory).widths[0] = 77;
  w.window.Of(TRecordView::File).widths[2] = 88;
  w.window.calls.clear();
  w.ws.Link.LoggedIn = false;
  w.ws.DataFile.DataFileOpen = false;
  w.views.RefreshViews();
  EXPECT_EQ(w.window.calls, QStringList({"Begin", "HideFile", "HideMemory", "Lists", "End"}));
  EXPECT_TRUE(w.ws.Views.MemoryViewEmpty);
  EXPECT_TRUE(w.ws.Views.FileViewEmpty);
  EXPECT_EQ(w.Setting(MemoryViewSection(TViewLayout::Single), "Col1"), "77");
  EXPECT_EQ(w.Setting(FileViewSection(TViewLayout::Single), "Col3"), "88");

  // A Multi model on a shown Memory view: the Single widths are stored first, the Multi ones loaded.
  w.ws.Link.LoggedIn = true;
  w.views.RefreshViews();
  w.window.Of(TRecordView::Memory).widths[1] = 55;
  w.shell.Receiver.Device = Device(QStringLiteral("MK4RELE"), 8, 4);
  w.views.RefreshViews();
  EXPECT_EQ(w.Setting(MemoryViewSection(TViewLayout::Single), "Col2"), "55");
  EXPECT_EQ(w.ws.Views.MemGridLayout, TViewLayout::Multi);
  EXPECT_EQ(w.window.Of(TRecordView::Memory).rows.Header.size(), 12);
  // None stored for Multi: the grid fits the column.
  EXPECT_EQ(w.window.Of(TRecordView::Memory).widths[1], kvx::kFitColumnWidth);
}

// A function table that cannot be read is told once, with what to do, and the records show without
// it, every function as "?"; a table read again is told again when it fails once more.
TEST(RecordViews, AFunctionTableThatCannotBeReadIsToldOnceAndTheRecordsShow) {
  RecordViewsWorld w;
  w.ws.Link.LoggedIn = true;
  w.ws.DataFile.DataFileOpen = true;
  w.ws.RxFunctions.FileName = QStringLiteral("missing.def");
  const QString told = w.T()[txt::kCannotOpen] + " - missing.def\n" + w.T()[txt::kFunctionTableRestore] +
                       " - " + QDir::toNativeSeparators(w.ws.AppDir);
  for (int refresh = 0; refresh < 3; ++refresh) w.views.RefreshViews();
  EXPECT_EQ(w.messages.Texts(), QStringList{told});
  for (const TRecordView view : {TRecordView::Memory, TRecordView::File}) {
    SCOPED_TRACE(FakeViews::Name(view).toStdString());
    EXPECT_TRUE(w.window.Of(view).shown);
    EXPECT_EQ(w.window.Of(view).rows.Positions,
              (view == TRecordView::Memory ? std::vector<int>{1, 3, 4, 6} : w.FilePositions()));
  }
  const TGridRows& memory = w.window.Of(TRecordView::Memory).rows;
  ASSERT_EQ(memory.Header.value(3), w.T()[txt::kColFunction]);
  for (const QStringList& row : memory.Cells) EXPECT_EQ(row.value(3), "?") << row.join('|').toStdString();

  w.ws.RxFunctions.FileName = QStringLiteral("RxFncUS.def");
  w.views.RefreshViews();
  w.ws.RxFunctions.FileName = QStringLiteral("missing.def");
  w.views.RefreshViews();
  EXPECT_EQ(w.messages.Texts(), QStringList({told, told}));
}

TEST(RecordViews, TheEditedRecordStaysSelectedAndADeleteSelectsTheRowAbove) {
  RecordViewsWorld w;
  w.ws.DataFile.DataFileOpen = true;
  w.ws.Settings.SortColSingle = 1;  // User1 in the default map
  w.views.RefreshViews();
  EXPECT_EQ(w.FilePositions(), std::vector<int>({3, 6, 4, 1}));
  w.window.SetCurrentRow(TRecordView::File, 2);

  w.ws.Records[6].User[0] = QStringLiteral("echo");
  w.views.RefreshViews();
  EXPECT_EQ(w.FilePositions(), std::vector<int>({3, 4, 1, 6}));
  EXPECT_EQ(w.window.CurrentRow(TRecordView::File), 4);

  w.ws.Records[6].Empty = true;
  w.views.RefreshViews();
  EXPECT_EQ(w.window.CurrentRow(TRecordView::File), 3);

  // Without a position column the record is still found by its position.
  {
    kvx::IniFile ini(w.SettingsPath());
    ini.WriteString("Grid_Config", "User_Single", "12,7,8,9,10,11,1,2,3,4,5,6,15,");
  }
  w.views.RefreshViews();
  ASSERT_EQ(w.views.ColumnMap().LastPosition(kind::kPosition), -1);
  EXPECT_EQ(w.FilePositions(), std::vector<int>({3, 4, 1}));
  w.window.SetCurrentRow(TRecordView::File, 2);
  w.ws.Records[4].User[0] = QStringLiteral("zulu");
  w.views.RefreshViews();
  EXPECT_EQ(w.FilePositions(), std::vector<int>({3, 1, 4}));
  EXPECT_EQ(w.window.CurrentRow(TRecordView::File), 3);

  // The last record gone: one blank row, nothing reselected.
  for (int p : {1, 3, 4}) w.ws.Records[p].Empty = true;
  w.views.RefreshViews();
  EXPECT_TRUE(w.ws.Views.FileViewEmpty);
  EXPECT_EQ(w.FilePositions(), std::vector<int>({0}));
}

TEST(RecordViews, HeaderClicksSortAndAMovedColumnIsStoredAndKeepsTheSort) {
  RecordViewsWorld w;
  w.ws.DataFile.DataFileOpen = true;
  w.views.RefreshViews();
  const int serial = w.views.ColumnMap().LastPosition(kind::kSerial);
  w.views.HeaderClick(serial);
  EXPECT_EQ(w.views.SortPair(), (TSortPair{serial, true}));
  EXPECT_EQ(w.FilePositions(), std::vector<int>({1, 3, 4, 6}));
  w.views.HeaderClick(serial);
  EXPECT_EQ(w.views.SortPair(), (TSortPair{serial, false}));
  EXPECT_EQ(w.FilePositions(), std::vector<int>({6, 4, 3, 1}));

  // The serial column dragged to the front: it stays the sort column (reversed, as a click on it) and
  // the map is stored and read back.
  w.views.ColumnMoved(serial, 0);
  EXPECT_EQ(w.views.SortPair(), (TSortPair{0, true}));
  EXPECT_EQ(w.views.ColumnMap().Kind(0), kind::kSerial);
  EXPECT_EQ(w.Setting("Grid_Config", "User_Single").section(',', 1, 2), "1,7");
  EXPECT_EQ(w.FilePositions(), std::vector<int>({1, 3, 4, 6}));
  EXPECT_EQ(w.window.Of(TRecordView::File).rows.Header[0], w.T()[txt::kColSerial]);
}

}  // namespace
