#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>

#include "app/forms/WelcomeForm.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "platform/forms/BlockedCloseFilter.h"
#include "receiver/HexText.h"
#include "support/FileBytes.h"
#include "support/ProgramRun.h"

// Orders of commands that users take with a data file or a receiver in
// hand, run through the real main window against the simulator; each
// compares the receiver's memory and the files on disk with what was shown.

namespace {

namespace txt = kvx::txt;
using kvx::IdCancel;
using kvx::IdNo;
using kvx::IdOk;
using kvx::IdYes;
using kvx::test::FileComments;
using kvx::test::FileImage;
using kvx::test::ModalScript;
using kvx::test::ProgramRun;
using kvx::test::PumpUntil;
using kvx::test::ReadBytes;

// The receiver's erase requests so far.
int Erases(const kvx::RxSim& sim) {
  const auto frames = sim.Frames();
  return static_cast<int>(
      std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.text.rfind(":03", 0) == 0; }));
}

// Gives a receiver without a password its first one through the password change.
void ChangePassword(ProgramRun& run, const QString& password) {
  ModalScript script([&](QWidget& modal) {
    if (modal.objectName() != QStringLiteral("TChangePassForm")) return false;
    auto* fresh = modal.findChild<QLineEdit*>(QStringLiteral("EditNewPass"));
    fresh->setText(password);
    QTest::keyClick(fresh, Qt::Key_Return);
    return true;
  });
  run.Trigger("MenuPassChange");
  EXPECT_TRUE(script.Done());
}

enum class LoginBy { Login, PasswordChange, Upload };

struct KeepCase {
  const char* name;
  bool commandLine;
  LoginBy login;
  // Logged in before the file is opened; or logged in, out and in again with it open.
  bool openLater = false;
  bool again = false;
};
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class LoginKeepsTheOpenFile : public testing::TestWithParam<KeepCase> {};

// Every way to a login with a data file open ends alike: the records
// shown are the file's, marked as differing from the receiver's.
TEST_P(LoginKeepsTheOpenFile, AndAnUploadSendsItsRecords) {
  const KeepCase& c = GetParam();
  ProgramRun run;
  run.LoadReceiver(6, 1);
  const QString file = run.WriteSiteFile("site.kvt", 4, 5);
  const QByteArray bytes = ReadBytes(file);
  run.Start(c.commandLine ? QStringList{file} : QStringList{});
  if (c.openLater) run.Trigger("MenuLogin");
  if (!c.commandLine) {
    run.files.answers = {file};
    run.Trigger("MenuOpen");
  }
  ASSERT_TRUE(run.Ws().DataFile.DataFileOpen);
  if (c.again) {
    run.Trigger("MenuLogin");
    ASSERT_TRUE(run.Ws().Link.LoggedIn);
    run.Trigger("MenuLogin");
    ASSERT_FALSE(run.Ws().Link.LoggedIn);
  }
  if (c.login == LoginBy::Login && !c.openLater) run.Trigger("MenuLogin");
  if (c.login == LoginBy::PasswordChange) ChangePassword(run, QStringLiteral("abcd"));
  if (c.login != LoginBy::Upload) {
    ASSERT_TRUE(run.Ws().Link.LoggedIn);
    EXPECT_TRUE(run.Ws().Memory.MemoryChanged);
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.Form().PageControl()->PageMarked(kvx::kMemoryPage));
  }
  run.messages.Clear();
  run.messages.Answer(IdYes);

  run.Trigger("MenuUpload");
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  EXPECT_EQ(run.messages.Texts(), QStringList{run.Text(txt::kAskUpload)});
  const QStringList transmitters = run.Transmitters(FileImage(file));
  ASSERT_EQ(transmitters.size(), 4);
  EXPECT_EQ(run.Transmitters(run.ReceiverImage()), transmitters);
  EXPECT_EQ(run.Transmitters(run.EncodedNow()), transmitters);
  EXPECT_EQ(ReadBytes(file), bytes);
  EXPECT_TRUE(run.Ws().DataFile.FileSaved);
  EXPECT_FALSE(run.Ws().Memory.MemoryChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LoginKeepsTheOpenFile,
    testing::Values(KeepCase{"CommandLineLogin", true, LoginBy::Login},
                    KeepCase{"OpenLogin", false, LoginBy::Login},
                    KeepCase{"LoginOpen", false, LoginBy::Login, true},
                    KeepCase{"OpenLoginLogoutLogin", false, LoginBy::Login, false, true},
                    KeepCase{"OpenPasswordChange", false, LoginBy::PasswordChange},
                    KeepCase{"OpenLoginLogoutPasswordChange", false, LoginBy::PasswordChange, false, true},
                    KeepCase{"OpenLoginLogoutUploadLogsIn", false, LoginBy::Upload, false, true},
                    KeepCase{"CommandLineUploadLogsIn", true, LoginBy::Upload},
                    KeepCase{"OpenUploadLogsIn", false, LoginBy::Upload}),
    [](const auto& info) { return std::string(info.param.name); });

enum class SaveBy { Save, SaveAs, Close, CloseWindow };

struct SaveCase {
  const char* name;
  SaveBy by;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveAfterLogin : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveAfterLogin, WritesEveryRecord) {
  const SaveCase& c = GetParam();
  ProgramRun run;
  run.LoadReceiver(6, 1);
  const QString file = run.WriteSiteFile("site.kvt", 4, 5);
  QStringList comments = FileComments(file);
  comments[2].replace(QStringLiteral("site 5 tx 2"), QStringLiteral("typed"));
  const QStringList transmitters = run.Transmitters(FileImage(file));
  ASSERT_EQ(transmitters.size(), 4);
  run.Start({file});
  run.Trigger("MenuLogin");
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  run.EditRecord(kvx::kUserPage, 2, [](TData& r) { r.User[1] = QStringLiteral("typed"); });
  ASSERT_FALSE(run.Ws().DataFile.FileSaved);

  QString target = file;
  switch (c.by) {
    case SaveBy::Save: run.Trigger("MenuSave"); break;
    case SaveBy::SaveAs:
      target = run.Path("copy.kvt");
      run.files.answers = {target};
      run.Trigger("MenuSaveAs");
      break;
    case SaveBy::Close:
      run.messages.Answer(IdYes);
      run.Trigger("MenuClose");
      break;
    case SaveBy::CloseWindow:
      run.messages.Answer(IdYes);
      run.Form().close();
      EXPECT_FALSE(run.Form().isVisible());
      break;
  }
  EXPECT_EQ(run.Transmitters(FileImage(target)), transmitters);
  EXPECT_EQ(FileComments(target), comments);
  EXPECT_TRUE(run.Ws().DataFile.FileSaved);
}

INSTANTIATE_TEST_SUITE_P(Orders, SaveAfterLogin,
                         testing::Values(SaveCase{"Save", SaveBy::Save}, SaveCase{"SaveAs", SaveBy::SaveAs},
                                         SaveCase{"CloseYes", SaveBy::Close},
                                         SaveCase{"CloseWindowYes", SaveBy::CloseWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandOrder, AnUploadThatClosesAHoleLeavesTheOpenFileToBeSaved) {
  ProgramRun run;
  run.LoadReceiver(6, 1);
  const QString file = run.WriteSiteFile("site.kvt", 4, 5);
  const TDevice device = run.Device();
  const qsizetype length = device.EmptyPattern.size();
  kvx::LineReader reader;
  ASSERT_TRUE(reader.Open(file));
  QStringList lines = reader.Lines();
  lines[2].replace(length, length, device.EmptyPattern);
  kvx::WriteTextFile(file, lines);
  const QStringList transmitters = run.Transmitters(FileImage(file));
  ASSERT_EQ(transmitters.size(), 3);
  run.Start({file});
  run.Trigger("MenuLogin");
  run.messages.Answer(IdYes);

  run.Trigger("MenuUpload");
  EXPECT_EQ(run.Transmitters(run.ReceiverImage()), transmitters);
  // The records moved up over the hole; the file still has them where they were.
  EXPECT_EQ(run.Ws().Records[2].User[1], QStringLiteral("site 5 tx 3"));
  EXPECT_FALSE(run.Ws().DataFile.FileSaved);
  run.Trigger("MenuSave");
  EXPECT_EQ(FileImage(file), run.ReceiverImage());
  EXPECT_TRUE(FileComments(file).value(2).startsWith(QStringLiteral("2   103#")));
}

TEST(CommandOrder, ADownloadThatLoggedInAndWasCancelledLeavesTheOpenFileWhole) {
  ProgramRun run;
  run.LoadReceiver(6, 1);
  const QString file = run.WriteSiteFile("site.kvt", 4, 5);
  const QStringList transmitters = run.Transmitters(FileImage(file));
  run.Start({file});
  run.sim.SetBaud(9600);
  ModalScript script([](QWidget& modal) {
    if (modal.objectName() != QStringLiteral("TCommForm")) return false;
    modal.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    return true;
  });
  run.Trigger("MenuDownload");
  ASSERT_TRUE(script.Done());
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  EXPECT_FALSE(run.Ws().Memory.MemoryDownloaded);
  run.EditRecord(kvx::kUserPage, 2, [](TData& r) { r.User[1] = QStringLiteral("typed"); });
  run.Trigger("MenuSave");
  EXPECT_TRUE(run.Ws().DataFile.FileSaved);
  EXPECT_EQ(run.Transmitters(FileImage(file)), transmitters);
  EXPECT_TRUE(FileComments(file).value(2).contains(QStringLiteral("#typed#")));
}

// The ways to a login whose records are the blank memory it made: nothing
// the receiver or a file held. An upload then stops with text 93 before its
// question and writes nothing, whichever login made it.
enum class BlankBy { UploadsOwnLogin, Login, PasswordChange };

struct BlankCase {
  const char* name;
  BlankBy by;
  bool otherModelOpen;  // a data file of another model is open and closed by Yes to question 77
};
void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class AnUploadOfABlankMemory : public testing::TestWithParam<BlankCase> {};

TEST_P(AnUploadOfABlankMemory, StopsBeforeTheQuestion) {
  const BlankCase& c = GetParam();
  ProgramRun run;
  run.LoadReceiver(6, 1);
  const QString image = run.ReceiverImage();
  const QString other = run.WriteSiteFile("other.kvt", 3, 9, true, QStringLiteral("MK8TRA-S"));
  const QByteArray bytes = ReadBytes(other);
  run.Start(c.otherModelOpen ? QStringList{other} : QStringList{});
  if (c.otherModelOpen) run.messages.Answer(IdYes);  // close the file and go on with the login
  if (c.by == BlankBy::Login) run.Trigger("MenuLogin");
  if (c.by == BlankBy::PasswordChange) ChangePassword(run, QStringLiteral("abcd"));
  QStringList shown{run.Text(txt::kNothingToUpload)};
  if (c.otherModelOpen) shown.prepend(run.Text(txt::kAskCloseOtherModelFile));
  if (c.by != BlankBy::UploadsOwnLogin) {
    ASSERT_TRUE(run.Ws().Link.LoggedIn);
    EXPECT_EQ(run.messages.Texts(), shown.mid(0, shown.size() - 1));
    run.messages.Clear();
    shown = shown.mid(shown.size() - 1);
  }

  run.Trigger("MenuUpload");
  EXPECT_TRUE(run.Ws().Link.LoggedIn);
  EXPECT_FALSE(run.Ws().DataFile.DataFileOpen);
  EXPECT_EQ(run.messages.Texts(), shown);
  EXPECT_EQ(run.ReceiverImage(), image);
  EXPECT_EQ(Erases(run.sim), 0);
  EXPECT_EQ(ReadBytes(other), bytes);
  EXPECT_FALSE(run.Form().Shell().Connection.Connected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, AnUploadOfABlankMemory,
    testing::Values(BlankCase{"ItsOwnLoginRightAfterStart", BlankBy::UploadsOwnLogin, false},
                    BlankCase{"ItsOwnLoginClosedAFileOfAnotherModel", BlankBy::UploadsOwnLogin, true},
                    BlankCase{"AfterALogin", BlankBy::Login, false},
                    BlankCase{"AfterALoginThatClosedAFileOfAnotherModel", BlankBy::Login, true},
                    BlankCase{"AfterAPasswordChangeThatLoggedIn", BlankBy::PasswordChange, false},
                    BlankCase{"AfterAPasswordChangeThatClosedAFileOfAnotherModel", BlankBy::PasswordChange,
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandOrder, ADownloadKeepsTheCommentsTypedSinceTheLastSave) {
  for (const bool fileSaved : {true, false}) {
    SCOPED_TRACE(fileSaved ? "a saved data file" : "a new data file never saved");
    ProgramRun run;
    run.LoadReceiver(4, 5);
    const QString file = run.WriteSiteFile("site.kvt", 4, 5);
    const QByteArray bytes = ReadBytes(file);
    run.Start(fileSaved ? QStringList{file} : QStringList{});
    run.Ws().Settings.Backup = false;
    run.Trigger("MenuLogin");
    if (!fileSaved) {
      run.Trigger("MenuDownload");
      run.Trigger("MenuNew");
      ASSERT_TRUE(run.Ws().DataFile.DataFileOpen);
      run.EditRecord(kvx::kUserPage, 1, [](TData& r) { r.UserID = 7; });
    }
    run.EditRecord(kvx::kUserPage, 2, [](TData& r) { r.User[1] = QStringLiteral("typed"); });
    ASSERT_FALSE(run.Ws().DataFile.FileSaved);
    // Not saved: the records the receiver replaces go, their comments stay.
    run.messages.Clear();
    run.messages.Answer(IdNo);

    run.Trigger("MenuDownload");
    EXPECT_EQ(run.messages.Texts(), QStringList{run.Text(txt::kAskSaveChanges)});
    ASSERT_TRUE(run.Ws().Memory.MemoryDownloaded);
    const TRecords& records = run.Ws().Records;
    EXPECT_EQ(records[2].User[1], QStringLiteral("typed"));
    EXPECT_EQ(records[1].UserID, fileSaved ? 101 : 7);
    if (fileSaved) {
      EXPECT_EQ(records[3].User[1], QStringLiteral("site 5 tx 3"));
    }
    EXPECT_FALSE(run.Ws().DataFile.FileSaved);
    EXPECT_EQ(run.EncodedNow(), run.ReceiverImage());
    EXPECT_EQ(ReadBytes(file), bytes);
  }
}

// A merge of comments into new records, as Import comments does it, gives
// the battery list the user data of the records shown: a transmitter that
// only the new records hold gets its name, one they no longer hold loses
// the file's comments, in LowBatt.dat and on the Battery page.
enum class MergeBy { Download, OpenBackup, Import };

struct BatteryCase {
  const char* name;
  MergeBy by;
};
void PrintTo(const BatteryCase& c, std::ostream* os) { *os << c.name; }

class AMergeOverTheOpenFile : public testing::TestWithParam<BatteryCase> {};

TEST_P(AMergeOverTheOpenFile, RefreshesTheBatteryList) {
  const BatteryCase& c = GetParam();
  ProgramRun run;
  run.LoadReceiver(4, 1);
  // The receiver's transmitters and the file's are others.
  const QString site = run.WriteSiteFile("site.kvt", 4, 5);
  QDir().mkpath(run.Path("Backup"));
  const QString backup = run.WriteSiteFile("Backup/backup.kvt", 4, 1, false);
  const QString newSerial = run.Transmitters(run.ReceiverImage()).value(0).mid(2, 5);
  const QString oldSerial = run.Transmitters(FileImage(site)).value(0).mid(2, 5);
  ASSERT_FALSE(newSerial.isEmpty());
  ASSERT_NE(newSerial, oldSerial);
  kvx::WriteTextFile(run.Path("LowBatt.dat"), {"01" + newSerial + "#0#01.02.2025 10:00:00#0#####",
                                               "01" + oldSerial + "#0#01.02.2025 10:00:00#0#####"});
  run.Start({site});
  run.Ws().Settings.Backup = false;
  // Opened, the file gave its comments to the list.
  ASSERT_TRUE(kvx::test::ReadBytes(run.Path("LowBatt.dat")).contains("#site 5 tx 1#"));

  switch (c.by) {
    case MergeBy::Download: run.Trigger("MenuDownload"); break;
    case MergeBy::OpenBackup:
      run.files.answers = {backup};
      run.Trigger("MenuOpenBackup");
      break;
    case MergeBy::Import:
      // The records of the backup without comments, then the file's comments into them.
      run.files.answers = {backup, site};
      run.Trigger("MenuOpenBackup");
      run.messages.Answer(IdYes);
      run.Trigger("MenuImport");
      break;
  }
  QString name;
  for (const TData& r : run.Ws().Records)
    if (!r.Empty && r.Serial == newSerial) name = r.User[0];
  ASSERT_FALSE(name.isEmpty());
  kvx::LineReader reader;
  ASSERT_TRUE(reader.Open(run.Path("LowBatt.dat")));
  EXPECT_EQ(reader.Lines(), (QStringList{"01" + newSerial + "#0#01.02.2025 10:00:00#0#" + name + "####",
                                         "01" + oldSerial + "#0#01.02.2025 10:00:00#0#####"}));
  run.Form().ShowPage(kvx::kBatteryPage);
  const TGrid* grid = run.Form().findChild<TGrid*>("BatteryGrid");
  const int column = int(grid->Rows().Header.indexOf(run.Ws().Settings.UserColumnNames[1]));
  ASSERT_GE(column, 0);
  EXPECT_EQ(grid->Cell(column, 1), name);
  EXPECT_EQ(grid->Cell(column, 2), QString());
}

INSTANTIATE_TEST_SUITE_P(Orders, AMergeOverTheOpenFile,
                         testing::Values(BatteryCase{"Download", MergeBy::Download},
                                         BatteryCase{"OpenBackup", MergeBy::OpenBackup},
                                         BatteryCase{"ImportComments", MergeBy::Import}),
                         [](const auto& info) { return std::string(info.param.name); });

// A record added and a name edited in an open file, not saved: a download
// asks as Close does. Yes saves them first, No drops them, Cancel keeps
// everything and reads nothing from the receiver.
class ADownloadOverUnsavedChanges : public testing::TestWithParam<int> {};

TEST_P(ADownloadOverUnsavedChanges, AsksFirst) {
  const int answer = GetParam();
  ProgramRun run;
  run.LoadReceiver(4, 5);
  const QString receiver = run.ReceiverImage();
  const QString file = run.WriteSiteFile("site.kvt", 4, 5);
  const QByteArray bytes = ReadBytes(file);
  run.Start({file});
  run.Ws().Settings.Backup = false;
  run.Trigger("MenuLogin");
  run.EditRecord(kvx::kUserPage, 2, [](TData& r) { r.User[0] = QStringLiteral("Edited"); });
  run.Form().findChild<TGrid*>("UserGrid")->SetRow(1);
  run.editor.script.push_back({IdOk, [](TData& r) { r.Serial = QStringLiteral("ABCDE"); }});
  run.Trigger("MenuAdd");
  ASSERT_EQ(run.Ws().Records[5].Serial, QStringLiteral("ABCDE"));
  ASSERT_FALSE(run.Ws().DataFile.FileSaved);
  const int frames = static_cast<int>(run.sim.Frames().size());
  run.messages.Clear();
  run.messages.Answer(answer);

  run.Trigger("MenuDownload");
  EXPECT_EQ(run.messages.Texts(), QStringList{run.Text(txt::kAskSaveChanges)});
  ASSERT_FALSE(run.messages.Messages().isEmpty());
  EXPECT_EQ(run.messages.Messages()[0].caption, run.Form().windowTitle());
  EXPECT_EQ(run.Ws().Memory.MemoryDownloaded, answer != IdCancel);
  const TRecords& records = run.Ws().Records;
  if (answer == IdCancel) {
    EXPECT_EQ(static_cast<int>(run.sim.Frames().size()), frames);
    EXPECT_EQ(records[2].User[0], QStringLiteral("Edited"));
    EXPECT_FALSE(records[5].Empty);
    EXPECT_FALSE(run.Ws().DataFile.FileSaved);
  } else {
    EXPECT_NE(records[2].User[0], QStringLiteral("Edited"));
    EXPECT_TRUE(records[5].Empty);
    EXPECT_EQ(run.EncodedNow(), receiver);
  }
  // Yes wrote the changes into the file first; No and Cancel left it alone.
  EXPECT_EQ(ReadBytes(file) == bytes, answer != IdYes);
  if (answer == IdYes) {
    EXPECT_EQ(run.Transmitters(FileImage(file)).size(), 5);
    EXPECT_TRUE(FileComments(file).value(2).contains(QStringLiteral("#Edited#")));
  }
  EXPECT_EQ(run.ReceiverImage(), receiver);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ADownloadOverUnsavedChanges, testing::Values(IdYes, IdNo, IdCancel), [](const auto& info) {
      return std::string(info.param == IdYes ? "Yes" : info.param == IdNo ? "No" : "Cancel");
    });

TEST(CommandOrder, ADataFileLargerThanTheReceiverStaysWholeThroughLoginSaveAndUpload) {
  ProgramRun run;
  const int full = run.Device().Positions;
  // Every position used, so that no erase block setting changes an empty one.
  const QString file = run.WriteSiteFile("site.kvt", full, 5);
  const QByteArray bytes = ReadBytes(file);
  const QStringList transmitters = run.Transmitters(FileImage(file));
  // A receiver of the same model with half the memory.
  auto layout = run.sim.GetLayout();
  layout.memoryEnd = layout.memoryStart + (layout.memoryEnd - layout.memoryStart + 1) / 2 - 1;
  run.sim.SetLayout(layout);
  run.LoadReceiver(3, 1);
  const int capacity = run.Device().Positions;
  ASSERT_LT(capacity, full);
  run.Start();
  run.files.answers = {file};
  run.Trigger("MenuOpen");
  run.Trigger("MenuLogin");
  ASSERT_TRUE(run.Ws().Link.LoggedIn);

  run.Trigger("MenuSave");
  EXPECT_TRUE(run.Ws().DataFile.FileSaved);
  EXPECT_TRUE(ReadBytes(file) == bytes) << FileComments(file).size();
  const std::vector<int>& rows = run.Form().findChild<TGrid*>("UserGrid")->Rows().Positions;
  EXPECT_NE(std::find(rows.begin(), rows.end(), full), rows.end());

  run.messages.Clear();
  run.messages.Answer(IdOk);
  run.messages.Answer(IdYes);
  run.Trigger("MenuUpload");
  EXPECT_EQ(run.messages.Texts(),
            (QStringList{run.Text(txt::kFileMorePositions), run.Text(txt::kAskUpload)}));
  EXPECT_TRUE(run.Transmitters(run.ReceiverImage()) == transmitters.mid(0, capacity));
  EXPECT_TRUE(run.Ws().Memory.MemoryChanged);
  run.Trigger("MenuSave");
  EXPECT_TRUE(ReadBytes(file) == bytes) << FileComments(file).size();
}

TEST(CommandOrder, ImportedCommentsAreChangesThatCloseAsksToSave) {
  ProgramRun run;
  const QString file = run.WriteSiteFile("site.kvt", 4, 5, false);
  const QString source = run.WriteSiteFile("source.kvt", 4, 5);
  run.Start({file});
  run.files.answers = {source};
  run.messages.Answer(IdYes);
  run.Trigger("MenuImport");
  EXPECT_EQ(run.Ws().Records[2].User[1], QStringLiteral("site 5 tx 2"));
  EXPECT_FALSE(run.Ws().DataFile.FileSaved);

  run.messages.Clear();
  run.messages.Answer(IdYes);
  run.Trigger("MenuClose");
  EXPECT_EQ(run.messages.Texts(), QStringList{run.Text(txt::kAskSaveChanges)});
  EXPECT_FALSE(run.Ws().DataFile.DataFileOpen);
  EXPECT_EQ(FileImage(file), FileImage(source));
  EXPECT_EQ(FileComments(file), FileComments(source));
}

enum class DropBy { Logout, CloseWindow };

struct DropCase {
  const char* name;
  DropBy by;
  int answer;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class MemoryEditsWithoutAFile : public testing::TestWithParam<DropCase> {};

TEST_P(MemoryEditsWithoutAFile, AreDroppedOnlyAfterTheSaveQuestion) {
  const DropCase& c = GetParam();
  ProgramRun run;
  run.LoadReceiver(6, 1);
  const QString image = run.ReceiverImage();
  run.Start();
  run.Ws().Settings.Backup = false;
  run.Trigger("MenuLogin");
  run.Trigger("MenuDownload");
  run.EditRecord(kvx::kMemoryPage, 3, [](TData& r) { r.User[1] = QStringLiteral("typed"); });
  ASSERT_TRUE(run.Ws().Memory.MemoryChanged);
  const QString saved = run.Path("memory.kvt");
  run.files.answers = {saved};
  run.messages.Clear();
  run.messages.Answer(c.answer);

  if (c.by == DropBy::Logout)
    run.Trigger("MenuLogin");
  else
    run.Form().close();

  ASSERT_FALSE(run.messages.Texts().isEmpty());
  EXPECT_EQ(run.messages.Texts().first(), run.Text(txt::kAskSaveChanges));
  const bool stays = c.answer == IdCancel;
  EXPECT_EQ(c.by == DropBy::Logout ? run.Ws().Link.LoggedIn : run.Form().isVisible(), stays);
  if (stays) {
    EXPECT_EQ(run.Ws().Records[3].User[1], QStringLiteral("typed"));
  }
  EXPECT_EQ(QFileInfo::exists(saved), c.answer == IdYes);
  if (c.answer == IdYes) {
    EXPECT_EQ(run.Transmitters(FileImage(saved)), run.Transmitters(image));
    EXPECT_TRUE(FileComments(saved).value(4).contains(QStringLiteral("#typed#")));
  }
  EXPECT_EQ(run.ReceiverImage(), image);
}

INSTANTIATE_TEST_SUITE_P(Orders, MemoryEditsWithoutAFile,
                         testing::Values(DropCase{"LogoutYes", DropBy::Logout, IdYes},
                                         DropCase{"LogoutNo", DropBy::Logout, IdNo},
                                         DropCase{"LogoutCancel", DropBy::Logout, IdCancel},
                                         DropCase{"CloseWindowYes", DropBy::CloseWindow, IdYes},
                                         DropCase{"CloseWindowNo", DropBy::CloseWindow, IdNo},
                                         DropCase{"CloseWindowCancel", DropBy::CloseWindow, IdCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// The save questions against the states a user reaches: a question comes
// only where something the user did would be lost, and the File view's
// mark and the status panel show exactly that. The Memory view's mark
// tells that the records differ from the receiver's (an upload would change
// it); without a data file its unsaved edits are what Logout, Exit,
// Download and Open ask about.
namespace questions {

enum class Asking { New, Close, Open, OpenBackup, Exit, Logout, Download };
constexpr std::array kAskings{Asking::New,  Asking::Close,  Asking::Open,    Asking::OpenBackup,
                              Asking::Exit, Asking::Logout, Asking::Download};
const char* Name(Asking a) {
  static const char* names[] = {"New", "Close", "Open", "OpenBackup", "Exit", "Logout", "Download"};
  return names[static_cast<int>(a)];
}

struct State {
  const char* name;
  std::function<void(ProgramRun&)> reach;  // from the start, logged in
  bool fileMark;                           // "*" on the File view's tab
  bool saved;                              // the status panel's "saved"
  bool memoryMark;                         // "*" on the Memory view's tab
  std::array<int, kAskings.size()> asks;   // the question of each, 0: none
};
void PrintTo(const State& s, std::ostream* os) { *os << s.name; }

constexpr int k84 = txt::kAskSaveChanges;
constexpr int k97 = txt::kAskSaveBeforeOpen;

void OpenSiteAndLogin(ProgramRun& run, const char* file = "site.kvt") {
  run.files.answers = {run.Path(file)};
  run.Trigger("MenuOpen");
  run.Trigger("MenuLogin");
}

void Typed(ProgramRun& run, kvx::MainPage page) {
  run.EditRecord(page, 2, [](TData& r) { r.User[1] = QStringLiteral("typed"); });
}

const State kStates[] = {
    {"Opened", [](ProgramRun& run) { OpenSiteAndLogin(run); }, false, true, true, {}},
    {"Downloaded",
     [](ProgramRun& run) {
       run.Trigger("MenuLogin");
       run.Trigger("MenuDownload");
     },
     false,
     false,
     false,
     {}},
    {"DownloadedOverTheFile",
     [](ProgramRun& run) {
       OpenSiteAndLogin(run);
       run.Trigger("MenuDownload");
     },
     false,
     true,
     false,
     {}},
    {"EditedInTheFile",
     [](ProgramRun& run) {
       OpenSiteAndLogin(run);
       Typed(run, kvx::kUserPage);
     },
     true,
     false,
     true,
     {k84, k84, k97, k97, k84, 0, k84}},
    {"EditedInTheMemoryView",
     [](ProgramRun& run) {
       run.Trigger("MenuLogin");
       run.Trigger("MenuDownload");
       Typed(run, kvx::kMemoryPage);
     },
     false,
     false,
     true,
     {0, 0, k97, k97, k84, k84, k84}},
    {"EditedAndSaved",
     [](ProgramRun& run) {
       OpenSiteAndLogin(run);
       Typed(run, kvx::kUserPage);
       run.Trigger("MenuSave");
     },
     false,
     true,
     true,
     {}},
    {"DownloadedOverTheFileAndSaved",
     [](ProgramRun& run) {
       OpenSiteAndLogin(run);
       run.Trigger("MenuDownload");
       run.Trigger("MenuSave");
     },
     false,
     true,
     false,
     {}},
    {"Imported",
     [](ProgramRun& run) {
       OpenSiteAndLogin(run, "bare.kvt");
       run.files.answers = {run.Path("site.kvt")};
       run.messages.Answer(IdYes);
       run.Trigger("MenuImport");
     },
     true,
     false,
     true,
     {k84, k84, k97, k97, k84, 0, k84}},
};

class SaveQuestions : public testing::TestWithParam<std::tuple<State, Asking>> {};

TEST_P(SaveQuestions, ComeOnlyWhereTheMarksShowUnsavedWork) {
  const auto& [state, asking] = GetParam();
  ProgramRun run;
  run.LoadReceiver(4, 1);
  run.WriteSiteFile("site.kvt", 4, 5);
  run.WriteSiteFile("bare.kvt", 4, 5, false);
  run.Start();
  run.Ws().Settings.Backup = false;
  state.reach(run);
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  QCoreApplication::processEvents();
  TPageControl& pages = *run.Form().PageControl();
  EXPECT_EQ(pages.PageMarked(kvx::kUserPage), state.fileMark);
  const QString panel = run.Form().findChild<QLabel*>("StatusPanel3")->text();
  EXPECT_EQ(panel == run.Text(txt::kStatusSaved), state.saved) << panel.toStdString();
  EXPECT_EQ(pages.PageMarked(kvx::kMemoryPage), state.memoryMark);
  run.messages.Clear();
  // Cancel keeps everything; without a question the command goes on, its
  // choosers cancelled.
  run.messages.Answer(IdCancel);

  switch (asking) {
    case Asking::New: run.Trigger("MenuNew"); break;
    case Asking::Close: run.Trigger("MenuClose"); break;
    case Asking::Open: run.Trigger("MenuOpen"); break;
    case Asking::OpenBackup: run.Trigger("MenuOpenBackup"); break;
    case Asking::Exit:
      run.Trigger("MenuExit");
      // The close comes queued.
      QCoreApplication::processEvents();
      break;
    case Asking::Logout: run.Trigger("MenuLogin"); break;
    case Asking::Download: run.Trigger("MenuDownload"); break;
  }
  const int asked = state.asks[static_cast<std::size_t>(asking)];
  EXPECT_EQ(run.messages.Texts(), asked ? QStringList{run.Text(asked)} : QStringList{});
  if (asking == Asking::Exit) {
    EXPECT_EQ(run.Form().isVisible(), asked != 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SaveQuestions,
                         testing::Combine(testing::ValuesIn(kStates), testing::ValuesIn(kAskings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  Name(std::get<1>(info.param));
                         });

}  // namespace questions

// Every way of reading a data file, against one file that this program
// wrote and that was then edited by hand, of MK1TRA-S, which keeps each
// transmitter's name (User1) in its record as well as in the comment.
namespace opening {

// Name bytes in the image: the text's code-page bytes, "00" after them.
QString NameDigits(const QString& text) {
  QString hex;
  for (QChar c : text) hex += c == QChar(0) ? QStringLiteral("00") : CharToHex(c);
  return hex.leftJustified(32, u'0', true);
}

// Function, serial, button, channels, time and the name bytes.
QString Record(const char* function, const char* serial, const QString& name) {
  return QLatin1String(function) + QLatin1String(serial) + QStringLiteral("1010010") + NameDigits(name);
}

struct Shown {
  QString user1;
  int userId;
  QString user2;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << '"' << s.user1.toStdString() << "\" " << s.userId << " \"" << s.user2.toStdString() << '"';
}

// The records, what the program writes for them (User1 as the program
// keeps it, the comment line it writes) and the hand edits after that.
struct Fixture {
  QStringList written;  // records as the program wrote them
  QStringList edited;   // and after the hand edits
  QStringList comments;
};

// Positions 1 to 8: names with "#" and line breaks, with 00h, with trailing
// blanks typed, longer than the field; then three comments edited by hand
// (a name, and a name where the image holds none); position 8 has the
// serial and button of position 7 and no comments at all.
Fixture Make(ProgramRun& run, const QString& path) {
  const QString names[] = {"A#B\r\nC", "A B", "AB  ", "ABCDEFGHIJKLMNOPQRST", "Gate", "", "Gate7", ""};
  const QString images[] = {
      Record("01", "11111", names[0]), Record("01", "22222", QStringLiteral("A") + QChar(0) + "B"),
      Record("01", "33333", names[2]), Record("01", "44444", names[3]),
      Record("01", "55555", names[4]), Record("01", "66666", names[5]),
      Record("01", "77777", names[6]), Record("02", "77777", names[7]),
  };
  TDevice d = run.Device();
  QString image;
  for (const QString& r : images) image += r;
  for (int i = 9; i <= d.Positions; ++i) image += d.ErasedPattern;
  TWorkspace site;
  site.LanguageTable.Resize(kLanguageTableMinSize);
  site.AppDir = run.dir.path();
  QString encoded;
  kvx::DataContext ctx = site.Context(d, image, encoded);
  EXPECT_TRUE(DecodeMemory(ctx));
  for (int i = 1; i <= 8; ++i) {
    TData& r = site.Records[std::size_t(i)];
    r.User[0] = names[i - 1];
    if (i == 2) r.User[0] = QStringLiteral("A B");  // as the image shows it
    if (i == 8) continue;
    r.UserID = i;
    r.User[1] = i == 7 ? QStringLiteral("left") : QStringLiteral("tx %1").arg(i);
    r.TxType = QStringLiteral("Remote 4");
  }
  EXPECT_TRUE(SaveDataFile(ctx, path));
  Fixture f;
  f.comments = FileComments(path);
  const QStringList comments = f.comments;
  EXPECT_EQ(comments.value(0), "1   1#A B  C#tx 1###");
  EXPECT_EQ(comments.value(2), "2   2#A B#tx 2###");
  for (const QString& r : images) f.written << r;
  EXPECT_EQ(FileImage(path).left(8 * 46), f.written.join(QString()));
  // By hand: three comments, and nothing else.
  f.comments[8] = "5   5#Door#tx 5###";
  f.comments[10] = "6   6#Porch#tx 6###";
  f.comments[12] = "7   7#Door7#left###";
  kvx::LineReader reader;
  EXPECT_TRUE(reader.Open(path));
  kvx::WriteTextFile(path, reader.Lines().mid(0, 3) + f.comments);
  f.edited = f.written;
  f.edited[4] = Record("01", "55555", "Door");
  f.edited[5] = Record("01", "66666", "Porch");
  f.edited[6] = Record("01", "77777", "Door7");
  return f;
}

enum class Way { Open, CommandLine, StartupFile, LastFile, Backup, BackupOverTheFile, Import, Download };

struct Case {
  const char* name;
  Way way;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The first eight records of an image, and whether the rest is erased.
std::pair<QStringList, bool> EightRecords(const QString& image, const QString& erased) {
  QStringList records;
  for (int i = 0; i < 8; ++i) records << image.mid(i * 46, 46);
  return {records, image.mid(8 * 46) == erased};
}

class EveryWayOfOpening : public testing::TestWithParam<Case> {};

// After each: what the File view shows, the flags (a file read is not what
// the receiver holds: the Memory view is marked once logged in), what Save
// as writes and what an upload sends.
TEST_P(EveryWayOfOpening, ShowsSavesAndUploadsTheSameRecords) {
  const Way way = GetParam().way;
  ProgramRun run;
  const QString site = run.Path("site.kvt");
  const Fixture f = Make(run, site);
  const QString backup = run.Path("Backup/backup.kvt");
  QDir().mkpath(run.Path("Backup"));
  ASSERT_TRUE(QFile::copy(site, backup));
  QStringList settings{"[Setup]",
                       "Language=US",
                       "ConnectionType=1",
                       "IPAddress=127.0.0.1",
                       QStringLiteral("IPPort=%1").arg(run.sim.TcpPort()),
                       "Backup=0"};
  settings << (way == Way::LastFile ? "Welcome=1" : "Welcome=0");
  if (way == Way::LastFile) settings << "LastFile=" + site;
  if (way == Way::StartupFile)
    settings << "OpenDataFile=1"
             << "OpenDataPath=" + site;
  run.WriteSettings(settings);
  const TDevice d = run.Device();
  QString erased;
  for (int i = 9; i <= d.Positions; ++i) erased += d.ErasedPattern;
  if (way == Way::Download) {
    // The receiver holds the file as the program wrote it, before the edits.
    const QString image = f.written.join(QString()) + erased;
    std::vector<std::uint8_t> bytes;
    for (qsizetype i = 0; i + 1 < image.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(image.mid(i, 2).toUInt(nullptr, 16)));
    run.sim.WriteMemory(run.sim.GetLayout().memoryStart, bytes);
  }

  run.Start(way == Way::CommandLine ? QStringList{site} : QStringList{});
  switch (way) {
    case Way::Open:
    case Way::Download:
      run.files.answers = {site};
      run.Trigger("MenuOpen");
      break;
    case Way::LastFile: run.program->WelcomeForm->findChild<QPushButton*>("BtnOpen2")->click(); break;
    case Way::Backup:
      run.files.answers = {backup};
      run.Trigger("MenuOpenBackup");
      break;
    case Way::BackupOverTheFile:
      run.files.answers = {site, backup};
      run.Trigger("MenuOpen");
      run.Trigger("MenuOpenBackup");
      break;
    case Way::Import: {
      // The same records without a comment: each takes its own.
      QStringList bare = f.comments;
      for (int i = 0; i < bare.size(); i += 2)
        bare[i] = QString::number(i / 2 + 1).leftJustified(4, u' ') + "0#####";
      for (int i = 1; i < bare.size(); i += 2) bare[i] = "x0 -";
      kvx::LineReader reader;
      ASSERT_TRUE(reader.Open(site));
      kvx::WriteTextFile(run.Path("bare.kvt"), reader.Lines().mid(0, 3) + bare);
      run.files.answers = {run.Path("bare.kvt"), site};
      run.Trigger("MenuOpen");
      run.messages.Answer(IdYes);
      run.Trigger("MenuImport");
      break;
    }
    default: break;
  }
  run.Trigger("MenuLogin");
  if (way == Way::Download) run.Trigger("MenuDownload");
  QCoreApplication::processEvents();
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  ASSERT_TRUE(run.Ws().DataFile.DataFileOpen);

  // A download shows the receiver's names where it holds another one; a
  // name it holds only as the writers make it of the comment (cut to the
  // field, trailing blanks dropped) keeps the comment.
  const bool downloaded = way == Way::Download;
  const bool merged = downloaded || way == Way::Import || way == Way::BackupOverTheFile;
  const std::vector<Shown> expected = {
      {"A#B\r\nC", 1, "tx 1"},
      {"A B", 2, "tx 2"},
      {"AB  ", 3, "tx 3"},
      {"ABCDEFGHIJKLMNOPQRST", 4, "tx 4"},
      {downloaded ? "Gate" : "Door", 5, "tx 5"},
      {"Porch", 6, "tx 6"},
      {downloaded ? "Gate7" : "Door7", 7, "left"},
      // Without comments of its own, it takes those of its serial and button in a merge.
      merged ? Shown{"Door7", 7, "left"} : Shown{"", 0, ""},
  };
  const TGridRows& rows = run.Form().findChild<TGrid*>("UserGrid")->Rows();
  const TUserColumnNames& columns = run.Ws().Settings.UserColumnNames;
  const auto column = [&rows](const QString& header) { return int(rows.Header.indexOf(header)); };
  const int position = column(run.Text(txt::kColPosition));
  // By position: the view may be sorted.
  std::vector<Shown> shown(expected.size());
  ASSERT_EQ(rows.Cells.size(), expected.size());
  for (const QStringList& cells : rows.Cells) {
    const int p = cells.value(position).toInt();
    ASSERT_TRUE(p >= 1 && p <= int(expected.size())) << p;
    shown[std::size_t(p - 1)] = {cells.value(column(columns[1])), cells.value(column(columns[0])).toInt(),
                                 cells.value(column(columns[2]))};
  }
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(shown[r], expected[r]) << "position " << r + 1;
  const bool backedUp = way == Way::Backup || way == Way::BackupOverTheFile;
  // A download over the saved file leaves nothing unsaved: the receiver's records and the file's comments.
  EXPECT_EQ(run.Ws().DataFile.FileSaved, !backedUp && way != Way::Import);
  EXPECT_EQ(run.Ws().Memory.MemoryChanged, !downloaded);
  EXPECT_EQ(run.Form().PageControl()->PageMarked(kvx::kMemoryPage), !downloaded);

  QStringList image = f.edited;
  QStringList comments = f.comments;
  if (downloaded) {
    image = f.written;
    image[5] = f.edited[5];
    comments[8] = "5   5#Gate#tx 5###";
    comments[12] = "7   7#Gate7#left###";
  }
  if (merged) {
    image[7] = Record("02", "77777", "Door7");
    comments[14] = "8   7#Door7#left###";
    comments[15] = "x0 Remote 4";
  }
  const QString saved = run.Path("saved.kvt");
  run.files.answers = {saved};
  run.Trigger("MenuSaveAs");
  EXPECT_EQ(EightRecords(FileImage(saved), erased), std::make_pair(image, true));
  EXPECT_EQ(FileComments(saved), comments);

  run.messages.Clear();
  run.messages.Answer(IdYes);
  run.Trigger("MenuUpload");
  EXPECT_EQ(run.messages.Texts(), QStringList{run.Text(txt::kAskUpload)});
  EXPECT_EQ(EightRecords(run.ReceiverImage(), erased), std::make_pair(image, true));
}

INSTANTIATE_TEST_SUITE_P(Orders, EveryWayOfOpening,
                         testing::Values(Case{"MenuOpen", Way::Open}, Case{"CommandLine", Way::CommandLine},
                                         Case{"StartupFile", Way::StartupFile},
                                         Case{"LastFile", Way::LastFile}, Case{"OpenBackup", Way::Backup},
                                         Case{"OpenBackupOverTheFile", Way::BackupOverTheFile},
                                         Case{"ImportComments", Way::Import},
                                         Case{"DownloadOverTheFile", Way::Download}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace opening

// What a window manager sends when the close box of `window` is clicked,
// as the X11 platform hands it to the application's native filters (the
// atoms are the test's own).
void ClickCloseBox(TMainForm& window) {
  window.BlockedClose().SetAtoms(301, 302);
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE | 0x80;
  m.format = 32;
  m.window = static_cast<std::uint32_t>(window.windowHandle()->winId());
  m.type = 301;
  m.data.data32[0] = 302;
  qintptr result = 0;
  QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &m, &result);
}

TEST(CommandOrder, TheCloseBoxClickedDuringADownloadClosesOnceTheDownloadHasEnded) {
  ProgramRun run;
  run.LoadReceiver(6, 1);
  run.Start();
  run.Ws().Settings.Backup = false;
  run.Trigger("MenuLogin");
  // Slow enough for the click to come while the progress window is up.
  run.sim.SetBaud(9600);
  TMainForm& form = run.Form();
  bool clicked = false;
  ModalScript script([&](QWidget& modal) {
    if (modal.objectName() != QStringLiteral("TCommForm")) return false;
    // Qt itself drops a close box click on a window that a modal one blocks.
    ClickCloseBox(form);
    clicked = true;
    EXPECT_TRUE(form.isVisible());
    return true;
  });
  run.Trigger("MenuDownload");
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(run.Ws().Memory.MemoryDownloaded);
  EXPECT_TRUE(PumpUntil([&] { return !form.isVisible(); }));
  EXPECT_FALSE(run.Ws().Link.LoggedIn);
  EXPECT_TRUE(run.messages.Texts().isEmpty());
}

}  // namespace
