#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>

#include "platform/TextFile.h"
#include "receiver/DataFile.h"
#include "receiver/FileCommands.h"
#include "receiver/MemoryCodec.h"
#include "receiver/Workspace.h"
#include "support/DataScripts.h"
#include "support/DataWorkspace.h"
#include "support/FormTest.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace {

using kvx::IdCancel;
using kvx::IdNo;
using kvx::IdYes;

class RecordingShell : public kvx::TFileShell {
 public:
  QStringList calls;
  bool monitorContent = false;
  bool monitorSaved = true;
  bool monitorSaves = true;

  void RefreshViews() override { calls << "RefreshViews"; }
  void RefreshUserInfo() override { calls << "RefreshUserInfo"; }
  void RefreshBatteryUserInfo() override { calls << "RefreshBatteryUserInfo"; }
  void RequestStatusRefresh() override { calls << "RequestStatusRefresh"; }
  QString MainCaption() const override { return "Korvenix"; }
  bool FileViewShown() const override { return true; }
  void SaveFileViewWidths() override {}
  void LoadFileViewWidths() override {}
  void ShowPage(kvx::MainPage page) override { calls << QStringLiteral("ShowPage %1").arg(page); }
  bool MonitorHasContent() const override { return monitorContent; }
  bool MonitorSaved() const override { return monitorSaved; }
  bool SaveMonitor() override {
    calls << "SaveMonitor";
    monitorSaved = monitorSaves;
    return monitorSaves;
  }
};

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.LanguageTable = kvx::test::NumberedLanguage();
    kvx::test::SetProgramFolder(ws_, kvx::test::DataDir());
  }

  // A transmitter in position 1: the writer keeps the comments of used
  // positions only.
  void ChangeRecord(int userId) {
    records_[1].Empty = false;
    records_[1].Serial = "12345";
    records_[1].UserID = userId;
  }

  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  struct State {
    bool open, saved, changed;
    QString path;
  };
  State Now() const { return {dataFileOpen_, fileSaved_, memoryChanged_, dataFilePath_}; }

  // A new MK4STD file saved as `name`, then one record changed.
  void OpenChangedFile(const QString& name) {
    dialogs_.answers = {"MK4STD", Path(name)};
    commands_.MenuNewClick();
    commands_.MenuSaveAsClick();
    ASSERT_TRUE(fileSaved_);
    ChangeRecord(77);
    fileSaved_ = false;
    memoryChanged_ = true;
  }

  QTemporaryDir dir_;
  TWorkspace ws_;
  TRecords& records_ = ws_.Records;
  TRxFnc& fnc_ = ws_.RxFunctions;
  TDevice device_;
  QString image_, encoded_;
  kvx::DataContext ctx_ = ws_.Context(device_, image_, encoded_);
  bool& loggedIn_ = ws_.Link.LoggedIn;
  bool downloaded_ = false, dataFileOpen_ = false, fileSaved_ = true, memoryChanged_ = false,
       uploadable_ = false;
  QString dataFilePath_;
  RecordingShell shell_;
  kvx::test::ScriptedFiles dialogs_;
  kvx::TFileCommands commands_{
      ctx_,
      {loggedIn_, downloaded_, dataFileOpen_, fileSaved_, memoryChanged_, dataFilePath_, uploadable_},
      shell_,
      dialogs_};
  kvx::test::MessageRecorder messages_;
};

TEST_F(FileCommandsTest, TheFlagsThroughTheCommands) {
  const QString a = Path("a.kvt");
  struct Step {
    const char* name;
    std::function<void()> run;
    State after;
  };
  const Step steps[] = {
      {"New without a file open",
       [&] {
         dialogs_.answers = {"MK4STD"};
         commands_.MenuNewClick();
       },
       {true, true, false, ""}},
      {"an edit", [&] { fileSaved_ = false, memoryChanged_ = true; }, {true, false, true, ""}},
      {"Save as",
       [&] {
         dialogs_.answers = {a};
         commands_.MenuSaveAsClick();
       },
       {true, true, true, a}},
      {"New with a file open",
       [&] {
         dialogs_.answers = {"MK4STD"};
         commands_.MenuNewClick();
       },
       {true, true, true, ""}},
      {"Open",
       [&] {
         dialogs_.answers = {a};
         commands_.MenuOpenClick();
       },
       {true, true, true, a}},
      {"Open backup",
       [&] {
         dialogs_.answers = {a};
         commands_.MenuOpenBackupClick();
       },
       {true, false, true, a}},
      {"Close, answered No",
       [&] {
         messages_.Answer(IdNo);
         commands_.MenuCloseClick();
       },
       {false, false, true, ""}},
      {"Save all without a file", [&] { commands_.MenuSaveClick(); }, {false, false, true, ""}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.run();
    const State now = Now();
    EXPECT_EQ(now.open, s.after.open);
    EXPECT_EQ(now.saved, s.after.saved);
    EXPECT_EQ(now.changed, s.after.changed);
    EXPECT_EQ(now.path, s.after.path);
  }
  EXPECT_TRUE(dialogs_.answers.empty());
  EXPECT_TRUE(dialogs_.calls.contains("Backup " + kvx::test::DataDir() + "/Backup"));
}

// Records an upload may send: those read from a file or made as a new one,
// not those a file command left as they were.
TEST_F(FileCommandsTest, RecordsOfAFileOpenedOrMadeMayBeUploaded) {
  const QString a = Path("a.kvt");
  dialogs_.answers = {"MK4STD", a};
  commands_.MenuNewClick();
  commands_.MenuSaveAsClick();
  struct Case {
    const char* name;
    std::deque<QString> answers;
    std::function<void()> run;
    bool uploadable;
  } const cases[] = {
      {"New", {"MK4STD"}, [&] { commands_.MenuNewClick(); }, true},
      {"New, cancelled", {}, [&] { commands_.MenuNewClick(); }, false},
      {"Open", {a}, [&] { commands_.MenuOpenClick(); }, true},
      {"Open, cancelled", {}, [&] { commands_.MenuOpenClick(); }, false},
      {"Open backup", {a}, [&] { commands_.MenuOpenBackupClick(); }, true},
      {"Open backup, cancelled", {}, [&] { commands_.MenuOpenBackupClick(); }, false},
      {"Import comments",
       {a},
       [&] {
         messages_.Answer(IdYes);
         commands_.MenuImportClick();
       },
       false},
      {"Close", {}, [&] { commands_.MenuCloseClick(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As after a login without a file: a blank memory nobody has seen.
    uploadable_ = false;
    fileSaved_ = true;
    dialogs_.answers = c.answers;
    c.run();
    EXPECT_EQ(uploadable_, c.uploadable);
  }
}

TEST_F(FileCommandsTest, NewThenSaveAsWritesTheModelCountImageAndComments) {
  dialogs_.answers = {"MK4STD", Path("new.kvt")};
  commands_.MenuNewClick();
  commands_.MenuSaveAsClick();
  ASSERT_TRUE(fileSaved_);
  kvx::LineReader r;
  ASSERT_TRUE(r.Open(Path("new.kvt")));
  const QStringList lines = r.Lines();
  ASSERT_EQ(lines.size(), 3 + 2 * fnc_.RecordCount);
  EXPECT_EQ(lines[0], "MK4STD");
  EXPECT_EQ(lines[1], QString::number(fnc_.RecordCount));
  EXPECT_EQ(lines[2], QString(device_.EmptyPattern.size() * fnc_.RecordCount, '0'));
  EXPECT_EQ(lines[3], "1   0#####");
  EXPECT_EQ(lines[4], "x0 -");
}

TEST_F(FileCommandsTest, TheSavePromptsBranches) {
  struct Case {
    const char* name;
    int answer;
    QString saveTo;  // the save dialog's answer; empty cancels it
    bool readOnlyTarget;
    bool goesOn;
  };
  const Case cases[] = {
      {"Yes, saved", IdYes, "saved.kvt", false, true},
      {"Yes, the save fails", IdYes, "locked.kvt", true, false},
      {"Yes, the save dialog cancelled", IdYes, "", false, false},
      {"No", IdNo, "", false, true},
      {"Cancel", IdCancel, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dataFileOpen_ = false;
    fileSaved_ = true;
    dataFilePath_.clear();
    dialogs_.answers = {"MK4STD"};
    commands_.MenuNewClick();
    ChangeRecord(5);
    fileSaved_ = false;
    if (c.readOnlyTarget) {
      QFile(Path(c.saveTo)).open(QIODevice::WriteOnly);
      QFile::setPermissions(Path(c.saveTo), QFile::ReadOwner);
    }
    messages_.Clear();
    messages_.Answer(c.answer);
    dialogs_.answers = {c.saveTo.isEmpty() ? QString() : Path(c.saveTo)};
    if (c.answer == IdNo) dialogs_.answers = {};
    dialogs_.answers.push_back("MK4STD");
    commands_.MenuNewClick();
    ASSERT_GE(messages_.Messages().size(), 1);
    EXPECT_EQ(messages_.Messages()[0].text, "T84");
    EXPECT_EQ(messages_.Messages()[0].caption, "Korvenix");
    // Going on makes a blank memory: the changed record is gone.
    EXPECT_EQ(records_[1].UserID == 0, c.goesOn);
    EXPECT_EQ(fileSaved_, c.goesOn);
  }
}

TEST_F(FileCommandsTest, NewStopsWhenNoBlankMemoryCanBeMade) {
  dialogs_.answers = {"NOSUCH"};
  commands_.MenuNewClick();
  EXPECT_FALSE(dataFileOpen_);
  EXPECT_TRUE(records_.empty());
  EXPECT_TRUE(shell_.calls.isEmpty());
  dialogs_.answers = {""};
  commands_.MenuSaveAsClick();
  EXPECT_FALSE(dataFileOpen_);
  EXPECT_EQ(dialogs_.calls, (QStringList{"New", "New"}));
}

TEST_F(FileCommandsTest, AFileThatFailsToOpenIsNeverWrittenOver) {
  OpenChangedFile("mine.kvt");
  ASSERT_TRUE(kvx::WriteTextFile(Path("other.kvt"), {"NOSUCH", "1", "00000000000000", "1   0#####", "x0 -"}));
  const QByteArray other = Bytes(Path("other.kvt"));
  messages_.Answer(IdNo);
  dialogs_.answers = {Path("other.kvt")};
  commands_.MenuOpenClick();
  EXPECT_EQ(messages_.Texts(), (QStringList{"T97", "T85"}));
  EXPECT_EQ(dataFilePath_, Path("mine.kvt"));
  commands_.MenuSaveClick();
  EXPECT_EQ(Bytes(Path("other.kvt")), other);
  EXPECT_TRUE(fileSaved_);
}

// The start panel's last file goes the way of Open: the save question first, the path only after a read.
TEST_F(FileCommandsTest, ANamedFileOpensLikeOpen) {
  OpenChangedFile("mine.kvt");
  ASSERT_TRUE(kvx::WriteTextFile(Path("other.kvt"), {"NOSUCH", "1", "00000000000000", "1   0#####", "x0 -"}));
  dialogs_.calls.clear();
  messages_.Answer(IdCancel);
  commands_.OpenDataFile(Path("mine.kvt"));
  EXPECT_EQ(messages_.Texts(), QStringList{"T97"});
  EXPECT_FALSE(fileSaved_);

  messages_.Clear();
  messages_.Answer(IdNo);
  commands_.OpenDataFile(Path("other.kvt"));
  EXPECT_EQ(messages_.Texts(), (QStringList{"T97", "T85"}));
  EXPECT_EQ(dataFilePath_, Path("mine.kvt"));

  messages_.Clear();
  messages_.Answer(IdNo);
  commands_.OpenDataFile(Path("mine.kvt"));
  EXPECT_EQ(messages_.Texts(), QStringList{"T97"});
  EXPECT_EQ(dataFilePath_, Path("mine.kvt"));
  EXPECT_TRUE(fileSaved_);
  EXPECT_TRUE(dataFileOpen_);
  EXPECT_TRUE(dialogs_.calls.isEmpty());
}

TEST_F(FileCommandsTest, ClosingTheWindowAsksForTheFileAndTheMonitoring) {
  OpenChangedFile("mine.kvt");
  const QByteArray before = Bytes(Path("mine.kvt"));
  shell_.monitorContent = true;
  shell_.monitorSaved = false;

  messages_.Answer(IdCancel);
  messages_.Answer(IdNo);
  EXPECT_FALSE(commands_.FormCloseQuery());
  EXPECT_EQ(messages_.Texts(), (QStringList{"T84", "T84 - T231"}));
  EXPECT_EQ(messages_.Messages()[0].caption, "Korvenix");

  messages_.Clear();
  messages_.Answer(IdNo);
  messages_.Answer(IdNo);
  EXPECT_TRUE(commands_.FormCloseQuery());
  EXPECT_EQ(Bytes(Path("mine.kvt")), before);

  messages_.Answer(IdYes);
  messages_.Answer(IdYes);
  shell_.monitorSaves = false;
  EXPECT_FALSE(commands_.FormCloseQuery());
  EXPECT_NE(Bytes(Path("mine.kvt")), before);
  EXPECT_TRUE(fileSaved_);

  messages_.Clear();
  shell_.monitorSaved = true;
  EXPECT_TRUE(commands_.FormCloseQuery());
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(FileCommandsTest, ImportAsksFirstAndSaveAllSavesTheMonitoring) {
  OpenChangedFile("mine.kvt");
  // Unanswered, the question takes its default: No, and nothing is imported.
  commands_.MenuImportClick();
  ASSERT_EQ(messages_.Messages().size(), 1);
  const kvx::MessageRequest ask = messages_.Messages()[0];
  EXPECT_EQ(ask.text, "T96");
  EXPECT_EQ(ask.icon, kvx::MsgIcon::Question);
  EXPECT_EQ(ask.buttons, kvx::MsgButtons::YesNo);
  EXPECT_EQ(ask.defaultButton, IdNo);
  EXPECT_FALSE(dialogs_.calls.contains("Open"));
  messages_.Answer(IdYes);
  commands_.MenuImportClick();
  EXPECT_TRUE(dialogs_.calls.contains("Open"));

  shell_.monitorContent = true;
  shell_.calls.clear();
  commands_.MenuSaveClick();
  EXPECT_TRUE(fileSaved_);
  EXPECT_EQ(shell_.calls, (QStringList{"RefreshViews", "SaveMonitor", "RequestStatusRefresh"}));
}

// Before a download replaces the records: an open file's changes get
// Close's question, the Memory view's without a file the logout's; nothing
// unsaved asks nothing.
TEST_F(FileCommandsTest, BeforeTheRecordsAreReplacedUnsavedChangesAreAsked) {
  struct Case {
    const char* name;
    bool open, saved, changed;
    int answer;        // 0: no question
    bool readOnly;     // the open file cannot be written
    bool mayReplace;   // the download goes on
    bool fileWritten;  // mine.kvt was saved
  };
  const Case cases[] = {
      {"open, saved", true, true, true, 0, false, true, false},
      {"open, changed, Yes", true, false, true, IdYes, false, true, true},
      {"open, changed, Yes, the save fails", true, false, true, IdYes, true, false, false},
      {"open, changed, No", true, false, true, IdNo, false, true, false},
      {"open, changed, Cancel", true, false, true, IdCancel, false, false, false},
      {"no file, Memory view changed, Cancel", false, false, true, IdCancel, false, false, false},
      {"no file, Memory view changed, No", false, false, true, IdNo, false, true, false},
      {"no file, downloaded", false, false, false, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Path("mine.kvt"));
    dataFileOpen_ = false;
    fileSaved_ = true;
    dataFilePath_.clear();
    OpenChangedFile("mine.kvt");
    const QByteArray before = Bytes(Path("mine.kvt"));
    if (c.readOnly) QFile::setPermissions(Path("mine.kvt"), QFile::ReadOwner);
    loggedIn_ = true;
    dataFileOpen_ = c.open;
    fileSaved_ = c.saved;
    memoryChanged_ = c.changed;
    if (!c.open) dataFilePath_.clear();
    messages_.Clear();
    if (c.answer) messages_.Answer(c.answer);
    dialogs_.answers.clear();

    EXPECT_EQ(commands_.RecordsDropQuery(), c.mayReplace);
    EXPECT_EQ(messages_.Texts().value(0), c.answer ? "T84" : "");
    if (c.answer) {
      EXPECT_EQ(messages_.Messages()[0].caption, "Korvenix");
      EXPECT_EQ(messages_.Messages()[0].buttons, kvx::MsgButtons::YesNoCancel);
    }
    EXPECT_EQ(Bytes(Path("mine.kvt")) != before, c.fileWritten);
    if (c.open) {
      EXPECT_EQ(fileSaved_, c.saved || c.fileWritten);
    }
    QFile::setPermissions(Path("mine.kvt"), QFile::ReadOwner | QFile::WriteOwner);
    loggedIn_ = false;
  }
}

}  // namespace
