#include <gtest/gtest.h>

#include <QDir>
#include <deque>
#include <functional>

#include "receiver/MemoryCodec.h"
#include "receiver/RecordCommands.h"
#include "receiver/Workspace.h"
#include "support/DataScripts.h"
#include "support/DataWorkspace.h"
#include "support/FormTest.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace {

using kvx::test::SetSerial;

class RecordingShell : public kvx::TRecordShell {
 public:
  QStringList calls;
  void RefreshViews() override { calls << "RefreshViews"; }
  void RefreshUserInfo() override { calls << "RefreshUserInfo"; }
  void RefreshBatteryUserInfo() override { calls << "RefreshBatteryUserInfo"; }
  void RequestStatusRefresh() override { calls << "RequestStatusRefresh"; }
};

class RecordCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.LanguageTable = kvx::test::NumberedLanguage();
    kvx::test::SetProgramFolder(ws_, kvx::test::DataDir());
    ASSERT_TRUE(CreateBlankMemory(ctx_, "MK4STD"));
    // A small memory: positions 1 to 10, the first `used` in use.
    device_.Positions = 10;
    records_.resize(11);
    Use(5);
  }

  void Use(int used) {
    for (int i = 1; i <= 10; ++i) records_[i] = BlankRecord(device_, i);
    for (int i = 1; i <= used; ++i) {
      records_[i].Empty = false;
      records_[i].Serial = QStringLiteral("0000%1").arg(i, 1, 16).right(5).toUpper();
      records_[i].Buttons = "8";
      records_[i].User[0] = QStringLiteral("user %1").arg(i);
    }
    device_.UsedCount = used;
  }

  TWorkspace ws_;
  TRecords& records_ = ws_.Records;
  TDevice device_;
  QString image_, encoded_;
  kvx::DataContext ctx_ = ws_.Context(device_, image_, encoded_);
  bool fileSaved_ = true;
  bool memoryChanged_ = false;
  RecordingShell shell_;
  kvx::test::ScriptedEditor editor_;
  kvx::TRecordCommands commands_{ctx_, {fileSaved_, memoryChanged_}, shell_, editor_};
  kvx::test::MessageRecorder messages_;
};

TEST_F(RecordCommandsTest, AddPlacesTheNewRecordAndMovesTheEndMark) {
  struct Case {
    const char* name;
    int used;
    std::vector<int> holes;
    int position, usedAfter;
    bool endMark;
  };
  const Case cases[] = {
      {"after the used ones", 5, {}, 6, 6, true},
      {"into a hole", 5, {2}, 2, 5, false},
      {"the last position", 9, {}, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.used);
    for (int h : c.holes) ClearRecord(ctx_, h);
    editor_.script = {{kvx::IdOk, SetSerial("ABCDE")}};
    commands_.MenuAddClick(0);
    ASSERT_EQ(editor_.positions.back(), c.position);
    EXPECT_EQ(device_.UsedCount, c.usedAfter);
    EXPECT_FALSE(records_[c.position].Empty);
    EXPECT_EQ(records_[c.position].Serial, "ABCDE");
    if (c.position < 10) {
      EXPECT_EQ(records_[c.position + 1].Raw == device_.ErasedPattern, c.endMark);
    }
  }
}

TEST_F(RecordCommandsTest, AddCopiesTheSelectedRecordWithButtonsZero) {
  editor_.script = {{kvx::IdOk, SetSerial("ABCDE")}};
  commands_.MenuAddClick(3);
  EXPECT_EQ(editor_.buttons, std::vector<QString>{"0"});
  EXPECT_EQ(records_[6].User[0], "user 3");
  EXPECT_EQ(records_[6].Position, 6);
  EXPECT_FALSE(fileSaved_);
  EXPECT_TRUE(memoryChanged_);
  EXPECT_EQ(shell_.calls, (QStringList{"RequestStatusRefresh", "RefreshUserInfo", "RefreshViews"}));
  EXPECT_EQ(editor_.captionsGiven, std::vector<bool>{true});
}

TEST_F(RecordCommandsTest, CancelledAddClearsThePositionAndKeepsTheCount) {
  editor_.script = {{kvx::IdCancel}};
  commands_.MenuAddClick(3);
  EXPECT_TRUE(records_[6].Empty);
  EXPECT_EQ(records_[6].User[0], "");
  EXPECT_EQ(device_.UsedCount, 6);
  EXPECT_TRUE(fileSaved_);
  EXPECT_TRUE(shell_.calls.isEmpty());
}

TEST_F(RecordCommandsTest, AddWithTheSerialLeftAtZeroStaysEmpty) {
  editor_.script = {{kvx::IdOk}};
  commands_.MenuAddClick(0);
  EXPECT_TRUE(records_[6].Empty);
  EXPECT_TRUE(fileSaved_);
  EXPECT_FALSE(memoryChanged_);
}

TEST_F(RecordCommandsTest, NoFreePositionShowsText94) {
  Use(10);
  commands_.MenuAddClick(1);
  EXPECT_TRUE(commands_.BtnAddClick("x012345", "1"));
  EXPECT_EQ(messages_.Texts(), (QStringList{"T94", "T94"}));
  EXPECT_TRUE(editor_.positions.empty());
  EXPECT_EQ(device_.UsedCount, 10);
}

TEST_F(RecordCommandsTest, DeleteClearsExactlyTheSelectedPositions) {
  // Rows of a File view sorted by a user text: positions out of order.
  commands_.MenuDeleteClick(true, {4, 1, 3});
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(records_[i].Empty, i == 2 || i == 5 ? false : true) << i;
  EXPECT_FALSE(fileSaved_);
  EXPECT_TRUE(memoryChanged_);
  EXPECT_EQ(shell_.calls, QStringList{"RefreshViews"});
  EXPECT_EQ(device_.UsedCount, 5);
}

TEST_F(RecordCommandsTest, DeleteAndEditCheckEveryPositionFirst) {
  for (const std::vector<int>& rows : {std::vector<int>{2, 0, 3}, std::vector<int>{2, 11}}) {
    commands_.MenuDeleteClick(true, rows);
    commands_.MenuEditClick(true, rows);
  }
  commands_.MenuDeleteClick(false, {2});
  commands_.MenuEditClick(false, {2});
  EXPECT_FALSE(records_[2].Empty);
  EXPECT_TRUE(editor_.positions.empty());
  EXPECT_TRUE(fileSaved_);
  EXPECT_TRUE(shell_.calls.isEmpty());
}

TEST_F(RecordCommandsTest, EditOkThenCancel) {
  editor_.script = {{kvx::IdOk, SetSerial("AAAAA")}, {kvx::IdCancel}};
  commands_.MenuEditClick(true, {4, 2, 1});
  EXPECT_EQ(editor_.positions, (std::vector<int>{4, 2}));
  EXPECT_EQ(records_[4].Serial, "AAAAA");
  EXPECT_FALSE(fileSaved_);
  EXPECT_EQ(shell_.calls, QStringList{"RefreshViews"});

  shell_.calls.clear();
  editor_.script = {{kvx::IdOk}, {kvx::IdOk}};
  commands_.MenuEditClick(true, {1, 2});
  EXPECT_EQ(shell_.calls, (QStringList{"RefreshUserInfo", "RefreshViews", "RequestStatusRefresh"}));
}

TEST_F(RecordCommandsTest, AddLastReceivedWritesTheModelsFieldLengths) {
  editor_.script = {{kvx::IdOk}};
  EXPECT_FALSE(commands_.BtnAddClick("A1ABCDEF99", "A=1,B=0"));
  const TData& r = records_[6];
  EXPECT_EQ(r.SerialPrefix, "A1");
  EXPECT_EQ(r.Serial, "ABCDE");
  EXPECT_EQ(r.Buttons, "A");
  EXPECT_FALSE(r.Empty);
  EXPECT_EQ(editor_.captionsGiven, std::vector<bool>{false});
  EXPECT_EQ(shell_.calls, (QStringList{"RequestStatusRefresh", "RefreshBatteryUserInfo", "RefreshViews"}));

  // Cancel: the button stays enabled and the position stays empty.
  editor_.script = {{kvx::IdCancel}};
  EXPECT_TRUE(commands_.BtnAddClick("x012", ""));
  EXPECT_TRUE(records_[7].Empty);
  EXPECT_EQ(records_[7].Serial, "12000");
  EXPECT_EQ(records_[7].Buttons, "0");
}

TEST_F(RecordCommandsTest, AddLastReceivedStartsFromAClearedRecordAtAnErasedPosition) {
  // As a download leaves it: the positions after the records in use erased.
  TRecords decoded;
  TDevice erased = device_;
  ASSERT_TRUE(DecodeMemory(erased, QString(10 * device_.EmptyPattern.size(), u'F'), decoded));
  records_[6] = decoded[6];
  ASSERT_TRUE(records_[6].Empty);
  editor_.script = {{kvx::IdOk}};
  EXPECT_FALSE(commands_.BtnAddClick("0112345", "3"));
  TData expected = BlankRecord(device_, 6);
  expected.Empty = false;
  expected.Serial = "12345";
  expected.SerialPrefix = "01";
  expected.Buttons = "3";
  const TData& r = records_[6];
  EXPECT_EQ(r.Function, expected.Function);
  EXPECT_EQ(r.Channels, expected.Channels);
  EXPECT_EQ(r.Time, expected.Time);
  EXPECT_EQ(r.Data, expected.Data);
  EXPECT_EQ(r.User, expected.User);
  EXPECT_EQ(r.Serial + r.SerialPrefix + r.Buttons, "12345013");
}

// Without a function table (its file cannot be read) the editor would give a record a wrong code or
// time: Add, Edit and Add last received say why and change nothing; Delete needs no table.
TEST_F(RecordCommandsTest, WithoutAFunctionTableOnlyDeleteRuns) {
  struct Case {
    const char* command;
    std::function<void()> run;
    bool runs;
  };
  const Case cases[] = {
      {"Add", [&] { commands_.MenuAddClick(1); }, false},
      {"Edit", [&] { commands_.MenuEditClick(true, {2}); }, false},
      {"Add last received", [&] { EXPECT_TRUE(commands_.BtnAddClick("x012345", "1")); }, false},
      {"Delete", [&] { commands_.MenuDeleteClick(true, {2}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ws_.RxFunctions.FileName = QStringLiteral("Missing.def");
    ws_.RxFunctions.Load("MK4STD");
    ASSERT_FALSE(ws_.RxFunctions.HasTable());
    Use(5);
    const TRecords before = records_;
    messages_.Clear();
    c.run();
    EXPECT_TRUE(editor_.positions.empty());
    EXPECT_EQ(messages_.Texts(), c.runs ? QStringList()
                                        : QStringList{"T80 - Missing.def\nT305 - " +
                                                      QDir::toNativeSeparators(kvx::test::DataDir())});
    EXPECT_EQ(records_[2].Empty, c.runs);
    EXPECT_EQ(records_[6].Empty, before[6].Empty);
    EXPECT_EQ(memoryChanged_, c.runs);
    memoryChanged_ = false;
  }
}

}  // namespace
