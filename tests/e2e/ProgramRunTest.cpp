#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "platform/Texts.h"
#include "support/FileBytes.h"
#include "support/ProgramRun.h"

namespace {

using kvx::test::ModalScript;
using kvx::test::ProgramRun;
using kvx::test::PumpUntil;

TEST(ProgramRun, LoginDownloadSaveEditUploadAndDownloadAgree) {
  ProgramRun run;
  run.FillRecords(6);
  run.Start();
  TWorkspace& ws = run.Ws();
  ASSERT_TRUE(run.Form().isVisible());

  run.Trigger("MenuLogin");
  ASSERT_TRUE(ws.Link.LoggedIn);
  EXPECT_EQ(run.Rx().Device.Model, QStringLiteral("MK1TRA-S"));
  EXPECT_FALSE(run.Form().Shell().Connection.Connected);

  run.Trigger("MenuDownload");
  ASSERT_TRUE(ws.Memory.MemoryDownloaded);
  EXPECT_FALSE(ws.Memory.MemoryChanged);
  ASSERT_GT(ws.Records.size(), 6u);
  EXPECT_FALSE(ws.Records[1].Empty);
  // The Memory view shows what came.
  TGrid* memGrid = run.Form().findChild<TGrid*>("MemGrid");
  EXPECT_TRUE(memGrid->isVisible());
  EXPECT_GE(memGrid->RowCount(), 2);
  EXPECT_EQ(run.Form().PageControl()->ActivePageIndex(), kvx::kMemoryPage);
  // The download was backed up into the program's folder.
  EXPECT_EQ(QDir(run.Path("Backup")).entryList({"MK1TRA-S_*.kvt"}, QDir::Files).size(), 1);

  // Save as a data file, through the menu with a scripted file chooser.
  const QString file = run.Path("site.kvt");
  run.files.answers = {file};
  run.editor.script = {{kvx::IdOk, [](TData& record) {
                          record.User[0] = QStringLiteral("GATE");
                          record.User[1] = QStringLiteral("north side");
                        }}};
  run.Trigger("MenuSaveAs");
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(ws.DataFile.DataFileOpen);
  EXPECT_TRUE(ws.DataFile.FileSaved);
  EXPECT_EQ(ws.DataFile.DataFilePath, file);

  // A new name and comment for a record through Edit, then Save.
  run.Form().findChild<TGrid*>("UserGrid")->SetRow(1);
  run.Trigger("MenuEdit");
  ASSERT_EQ(run.editor.positions.size(), 1u);
  const int p = run.editor.positions[0];
  ASSERT_GT(p, 0);
  EXPECT_TRUE(ws.Memory.MemoryChanged);
  EXPECT_FALSE(ws.DataFile.FileSaved);
  run.Trigger("MenuSave");
  EXPECT_TRUE(ws.DataFile.FileSaved);
  run.messages.Answer(kvx::IdYes);
  run.Trigger("MenuUpload");
  EXPECT_FALSE(ws.Memory.MemoryChanged);
  EXPECT_TRUE(run.messages.Texts().contains(ws.LanguageTable[kvx::txt::kAskUpload]));

  // User1 of this model is the name in the record: it comes from the receiver.
  ws.Records[std::size_t(p)].User[0].clear();
  // A second backup within the same second would meet the first one.
  ws.Settings.Backup = false;
  run.Trigger("MenuDownload");
  EXPECT_FALSE(ws.Memory.MemoryChanged);
  EXPECT_EQ(ws.Records[std::size_t(p)].User[0], QStringLiteral("GATE"));
  EXPECT_EQ(ws.Records[std::size_t(p)].User[1], QStringLiteral("north side"));  // a comment: kept

  // The records, the file and the receiver hold the same memory.
  kvx::DataContext ctx = run.Context();
  ASSERT_TRUE(EncodeMemory(ctx));
  const std::string memory = run.sim.RecordImage();
  // The records cover the memory up to its last whole record.
  const std::string encodedNow = run.Rx().EncodedImage.toStdString();
  ASSERT_LE(encodedNow.size(), memory.size());
  EXPECT_TRUE(encodedNow == memory.substr(0, encodedNow.size()));
  EXPECT_EQ(memory.find_first_not_of('F', encodedNow.size()), std::string::npos);
  TWorkspace opened;
  opened.LanguageTable = ws.LanguageTable;
  kvx::test::SetProgramFolder(opened, ws.AppDir);
  TDevice device;
  QString image, encoded;
  kvx::DataContext fileCtx = opened.Context(device, image, encoded);
  ASSERT_TRUE(Otevri(fileCtx, file));
  EXPECT_TRUE(image.toStdString() == encodedNow);
  EXPECT_EQ(opened.Records[std::size_t(p)].User[1], QStringLiteral("north side"));
  EXPECT_EQ(run.messages.Texts(), QStringList{ws.LanguageTable[kvx::txt::kAskUpload]});
  EXPECT_FALSE(run.Form().Shell().Connection.Connected);
}

TEST(ProgramRun, TheLoginPromptHoldsTheCloseUntilTheLoginHasEnded) {
  ProgramRun run("secret");
  run.Start();
  TMainForm& form = run.Form();
  bool closeTried = false;
  ModalScript script([&](QWidget& modal) {
    if (modal.objectName() != QStringLiteral("TLoginForm")) return false;
    kvx::test::SaveShot(modal, "login_form.png");
    for (const char* name : {"MenuLogin", "MenuDownload", "MenuUpload", "MenuPassChange", "MenuCommSetup"})
      EXPECT_FALSE(form.findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    form.close();
    closeTried = true;
    EXPECT_TRUE(form.isVisible());
    modal.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->setText(QStringLiteral("secret"));
    QTest::keyClick(modal.findChild<QLineEdit*>(QStringLiteral("EditPassword")), Qt::Key_Return);
    return true;
  });
  run.Trigger("MenuLogin");
  EXPECT_TRUE(closeTried);
  EXPECT_TRUE(run.Ws().Link.LoggedIn);
  EXPECT_TRUE(form.isVisible());
  // Now that the login has ended, the window closes and logs out.
  EXPECT_TRUE(PumpUntil([&] { return !form.isVisible(); }));
  EXPECT_FALSE(run.Ws().Link.LoggedIn);
  EXPECT_TRUE(run.messages.Texts().isEmpty());
}

TEST(ProgramRun, PasswordChangeDialogSetsAFirstPassword) {
  ProgramRun run;
  run.Start();
  ModalScript script([&](QWidget& modal) {
    if (modal.objectName() != QStringLiteral("TChangePassForm")) return false;
    auto* old = modal.findChild<QLineEdit*>(QStringLiteral("EditOldPass"));
    auto* fresh = modal.findChild<QLineEdit*>(QStringLiteral("EditNewPass"));
    EXPECT_FALSE(old->isVisible());
    EXPECT_EQ(modal.focusWidget(), fresh);
    fresh->setText(QStringLiteral("abcd"));
    kvx::test::SaveShot(modal, "change_password_form.png");
    QTest::keyClick(fresh, Qt::Key_Return);
    return true;
  });
  run.Trigger("MenuPassChange");
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(run.Ws().Link.LoggedIn);
  const auto area = run.sim.ReadMemory(run.sim.GetLayout().passwordAddress, 4);
  EXPECT_EQ(area, (std::vector<std::uint8_t>{0x61, 0x62, 0x63, 0x64}));
  EXPECT_EQ(run.Form().findChild<QAction*>(QStringLiteral("MenuLogin"))->text(),
            run.Ws().LanguageTable[kvx::txt::kMenuLogout]);
  EXPECT_TRUE(run.Form().findChild<QAction*>(QStringLiteral("MenuDownload"))->isEnabled());

  // Login again logs out: the Memory view is hidden and emptied.
  TGrid* memGrid = run.Form().findChild<TGrid*>("MemGrid");
  memGrid->show();
  run.Trigger("MenuLogin");
  EXPECT_FALSE(run.Ws().Link.LoggedIn);
  EXPECT_TRUE(memGrid->isHidden());
  EXPECT_EQ(memGrid->RowCount(), 1);
  EXPECT_EQ(run.Form().findChild<QAction*>(QStringLiteral("MenuLogin"))->text(),
            run.Ws().LanguageTable[kvx::txt::kMenuLogin]);
}

// A picture as pixels, to compare.
QImage Pixels(const QIcon& icon) { return icon.pixmap(24, 24).toImage(); }

// Login and Online show their state in their pictures as in their texts, the menu item and its tool
// button alike, and come back to the first picture when the state ends.
TEST(ProgramRun, LoginAndOnlineShowTheirStateInTheirPictures) {
  ProgramRun run;
  run.Start();
  const struct {
    const char* item;
    const char* button;
  } commands[] = {{"MenuLogin", "ToolButtonLogin"}, {"MenuOnline", "ToolButtonOnline"}};
  QImage first[2];
  for (int c = 0; c < 2; ++c) first[c] = Pixels(run.Form().findChild<QAction*>(commands[c].item)->icon());

  const struct {
    const char* trigger;
    bool loggedIn, online;
  } steps[] = {{"MenuLogin", true, false},
               {"MenuOnline", true, true},
               {"MenuOnline", true, false},
               {"MenuLogin", false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.trigger << " to logged in " << step.loggedIn << ", online "
                                    << step.online);
    run.Trigger(step.trigger);
    ASSERT_EQ(run.Ws().Link.LoggedIn, step.loggedIn);
    ASSERT_EQ(run.Ws().Link.Online, step.online);
    const bool on[] = {step.loggedIn, step.online};
    for (int c = 0; c < 2; ++c) {
      const QImage item = Pixels(run.Form().findChild<QAction*>(commands[c].item)->icon());
      EXPECT_EQ(item != first[c], on[c]) << commands[c].item;
      EXPECT_EQ(Pixels(run.Form().findChild<QToolButton*>(commands[c].button)->icon()), item)
          << commands[c].button;
    }
    if (step.loggedIn && step.online) kvx::test::SaveShot(run.Form(), "main_window_online.png");
  }
  EXPECT_TRUE(run.messages.Texts().isEmpty()) << run.messages.Texts().join('|').toStdString();
}

// The login's Yes to closing a file of another model runs Close itself, whatever Close's menu item
// shows (Qt drops the trigger of a disabled item): the save question of an unsaved file first, whose
// Cancel keeps the file open and ends the login; a saved file closes and the login goes on.
TEST(ProgramRun, TheLoginClosesAFileOfAnotherModelWhateverTheCloseItemShows) {
  const struct {
    const char* name;
    bool closeEnabled;
    bool saved;
  } cases[] = {{"Close enabled, file saved", true, true},
               {"Close enabled, save question cancelled", true, false},
               {"Close disabled, file saved", false, true},
               {"Close disabled, save question cancelled", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.Start();
    TWorkspace& ws = run.Ws();
    const QString file = run.WriteDataFile(QStringLiteral("other.kvt"));
    ws.DataFile.DataFileOpen = true;
    ws.DataFile.DataFilePath = file;
    ws.DataFile.FileSaved = c.saved;
    run.Rx().Device.Model = QStringLiteral("MK8TRA-S");
    run.Form().findChild<QAction*>(QStringLiteral("MenuClose"))->setEnabled(c.closeEnabled);
    QStringList asked{run.Text(kvx::txt::kAskCloseOtherModelFile)};
    run.messages.Answer(kvx::IdYes);  // close the file of the other model
    if (!c.saved) {
      asked << run.Text(kvx::txt::kAskSaveChanges);
      run.messages.Answer(kvx::IdCancel);  // but cancel its save question
    }
    run.Trigger("MenuLogin");
    EXPECT_EQ(run.messages.Texts(), asked);
    EXPECT_EQ(ws.Link.LoggedIn, c.saved);
    EXPECT_EQ(ws.DataFile.DataFileOpen, !c.saved);
    EXPECT_EQ(run.Rx().Device.Model, QLatin1String(c.saved ? ProgramRun::kModel : "MK8TRA-S"));
    EXPECT_TRUE(run.Form().findChild<QAction*>(QStringLiteral("MenuLogin"))->isEnabled());
    EXPECT_FALSE(run.Form().Shell().Connection.Connected);
  }
}

// A function table that is there but damaged is told once a run, with what to do about it; the
// records show without it, every function as "?", through a login, a download, an upload and a close
// that say nothing more. Add and Edit, which would need it, say it again and change nothing.
TEST(ProgramRun, ADamagedFunctionTableIsToldOnceARunAndTheRecordsShowWithoutIt) {
  QByteArray utf16;
  for (char c : QByteArray("MK1TRA-S\r\n2048\r\nSingleRelay=0\r\n")) utf16 += QByteArray(1, c) + '\0';
  const std::pair<const char*, QByteArray> files[] = {
      {"empty", ""}, {"noise", "\x13\x8F\xC4\x02\xAA\x55\r\n\x7F\x00\x01"}, {"UTF-16", "\xFF\xFE" + utf16}};
  for (const auto& [name, bytes] : files) {
    for (const bool fileAtStart : {true, false}) {
      SCOPED_TRACE(std::string(name) + (fileAtStart ? ", a data file given at start" : ", no data file"));
      ProgramRun run;
      run.FillRecords(3);
      const QString file = run.WriteSiteFile(QStringLiteral("site.kvt"), 3, 1);
      kvx::test::WriteBytes(run.Path("RxFncUS.def"), bytes);
      run.Start(fileAtStart ? QStringList{file} : QStringList{});
      const QStringList told{run.Text(kvx::txt::kWrongFormat) + " - RxFncUS.def\n" +
                             run.Text(kvx::txt::kFunctionTableRestore) + " - " +
                             QDir::toNativeSeparators(run.dir.path())};
      const auto memoryRows = [&] {
        const TGrid* grid = run.Form().findChild<TGrid*>("MemGrid");
        std::vector<int> positions;
        for (int r = 1; r < grid->RowCount(); ++r) {
          EXPECT_EQ(grid->Cell(3, r), "?") << "row " << r;
          positions.push_back(grid->Rows().Position(r - 1));
        }
        return positions;
      };
      EXPECT_EQ(run.messages.Texts(), fileAtStart ? told : QStringList());
      run.Trigger("MenuLogin");
      ASSERT_TRUE(run.Ws().Link.LoggedIn);
      EXPECT_EQ(run.messages.Texts(), told);
      run.messages.Clear();
      if (fileAtStart) {
        run.Trigger("MenuClose");
        EXPECT_FALSE(run.Ws().DataFile.DataFileOpen);
      }
      const std::string before = run.sim.RecordImage();
      run.Trigger("MenuDownload");
      ASSERT_TRUE(run.Ws().Memory.MemoryDownloaded);
      EXPECT_EQ(memoryRows(), (std::vector<int>{1, 2, 3}));
      run.messages.Answer(kvx::IdYes);
      run.Trigger("MenuUpload");
      EXPECT_EQ(run.messages.Texts(), QStringList{run.Text(kvx::txt::kAskUpload)});
      EXPECT_TRUE(run.sim.RecordImage() == before);
      EXPECT_EQ(memoryRows(), (std::vector<int>{1, 2, 3}));
      run.messages.Clear();

      run.Form().ShowPage(kvx::kMemoryPage);
      run.Form().findChild<TGrid*>("MemGrid")->SetRow(2);
      for (const char* command : {"MenuEdit", "MenuAdd"}) {
        SCOPED_TRACE(command);
        run.Trigger(command);
        EXPECT_EQ(run.messages.Texts(), told);
        run.messages.Clear();
      }
      EXPECT_TRUE(run.editor.positions.empty());
      EXPECT_FALSE(run.Ws().Memory.MemoryChanged);
      EXPECT_EQ(memoryRows(), (std::vector<int>{1, 2, 3}));
    }
  }
}

// One TCP connection cut under a download or an upload, wherever it falls: one box says what failed,
// never a second one that the connection is gone.
TEST(ProgramRun, ACutConnectionGivesOneBox) {
  enum class Command { Download, StreamedDownload, Upload };
  struct Case {
    const char* name;
    Command command;
    int frame;  // counted from the first frame of the command
    int bytes;  // of that frame's answer, before the connection is closed
    int reason;
  };
  const Case cases[] = {
      {"download, in the login check", Command::Download, 2, 3, kvx::txt::kReasonNoIdentity},
      {"download, inside a data line", Command::Download, 5, 7, kvx::txt::kReasonNotRead},
      {"download, after a whole answer", Command::Download, 5, 1000, kvx::txt::kReasonNotRead},
      {"streamed download, inside the stream", Command::StreamedDownload, 3, 500, kvx::txt::kReasonNotRead},
      {"streamed download, after the first pass", Command::StreamedDownload, 3, 1 << 20,
       kvx::txt::kReasonNotRead},
      {"upload, in the login check", Command::Upload, 1, 3, kvx::txt::kReasonNoIdentity},
      {"upload, inside a status", Command::Upload, 4, 1, kvx::txt::kReasonNotWritten},
      {"upload, after a whole status", Command::Upload, 4, 100, kvx::txt::kReasonNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    if (c.command == Command::StreamedDownload)
      run.WriteSettings({"[Setup]", "Language=US", "ConnectionType=1", "IPAddress=127.0.0.1",
                         QStringLiteral("IPPort=%1").arg(run.sim.TcpPort()), "Welcome=0", "DumpRead=1"});
    run.LoadReceiver(40, 3);
    run.Start();
    run.Trigger("MenuLogin");
    ASSERT_TRUE(run.Ws().Link.LoggedIn);
    if (c.command == Command::Upload) {
      run.Trigger("MenuDownload");
      ASSERT_TRUE(run.Ws().Memory.MemoryDownloaded);
      run.messages.Answer(kvx::IdYes);
    }
    run.messages.Clear();
    run.sim.AddFault(
        {kvx::rxsim::FaultKind::Drop, run.sim.FrameCount() + c.frame, kvx::rxsim::kAllFrames, c.bytes, 0});
    run.Trigger(c.command == Command::Upload ? "MenuUpload" : "MenuDownload");
    QStringList errors;
    for (const kvx::MessageRequest& m : run.messages.Messages())
      if (m.icon == kvx::MsgIcon::Error) errors << m.text;
    const QString expected = run.Text(kvx::txt::kCommError);
    EXPECT_EQ(errors.size(), 1) << errors.join(" | ").toStdString();
    const QString shown = errors.value(0);
    EXPECT_TRUE(shown.startsWith(expected) && shown.endsWith(run.Text(c.reason))) << shown.toStdString();
  }

  // The receiver closes the connection once, right after one reply of a login or of the command that
  // follows it. A close after the login's last reply ends a session that is over anyway: the command
  // opens a new connection and goes through without a box. Any other cut gives one box.
  enum class Next { Download, StreamedDownload, Upload, Online, PassChange };
  struct Sequence {
    const char* name;
    Next next;
    int replies;  // of the login and the command, counted together
  };
  const Sequence sequences[] = {
      {"download", Next::Download, 6},
      {"streamed download", Next::StreamedDownload, 6},
      {"upload", Next::Upload, 6},
      {"online", Next::Online, 5},
      {"password change", Next::PassChange, 8},
  };
  constexpr int kLoginReplies = 3;
  for (const Sequence& s : sequences) {
    for (int reply = 1; reply <= s.replies; ++reply) {
      SCOPED_TRACE(testing::Message() << s.name << ", close after reply " << reply);
      ProgramRun run;
      if (s.next == Next::StreamedDownload)
        run.WriteSettings({"[Setup]", "Language=US", "ConnectionType=1", "IPAddress=127.0.0.1",
                           QStringLiteral("IPPort=%1").arg(run.sim.TcpPort()), "Welcome=0", "DumpRead=1"});
      run.LoadReceiver(40, 3);
      run.Start(s.next == Next::Upload ? QStringList{run.WriteSiteFile(QStringLiteral("site.kvt"), 5, 7)}
                                       : QStringList{});
      run.sim.AddFault({kvx::rxsim::FaultKind::Drop, run.sim.FrameCount() + reply,
                        run.sim.FrameCount() + reply, 1 << 20, 0});
      run.Trigger("MenuLogin");
      EXPECT_EQ(run.Ws().Link.LoggedIn, reply >= kLoginReplies);
      run.messages.Answer(kvx::IdYes);
      ModalScript newPassword([](QWidget& modal) {
        if (modal.objectName() != QStringLiteral("TChangePassForm")) return false;
        auto* fresh = modal.findChild<QLineEdit*>(QStringLiteral("EditNewPass"));
        fresh->setText(QStringLiteral("abcd"));
        QTest::keyClick(fresh, Qt::Key_Return);
        return true;
      });
      switch (s.next) {
        case Next::Download:
        case Next::StreamedDownload: run.Trigger("MenuDownload"); break;
        case Next::Upload: run.Trigger("MenuUpload"); break;
        case Next::PassChange: run.Trigger("MenuPassChange"); break;
        case Next::Online:
          run.Trigger("MenuOnline");
          // A connection closed while online mode polls is noticed at the next keep-alive.
          if (reply > kLoginReplies) PumpUntil([&] { return !run.Ws().Link.Online; }, 20000);
          if (run.Ws().Link.Online) run.Trigger("MenuOnline");
          break;
      }
      QStringList errors;
      for (const kvx::MessageRequest& m : run.messages.Messages())
        if (m.icon == kvx::MsgIcon::Error) errors << m.text;
      EXPECT_EQ(errors.size(), reply == kLoginReplies ? 0 : 1) << errors.join(" | ").toStdString();
      if (reply == kLoginReplies && (s.next == Next::Download || s.next == Next::StreamedDownload)) {
        EXPECT_TRUE(run.Ws().Memory.MemoryDownloaded);
      }
    }
  }
}

// A peer that sends without end and never answers (a wrong port, another program at the address) fails
// a download as a receiver that is gone does: one box, and the next download works. Closed meanwhile,
// the window closes once the download has failed.
TEST(ProgramRun, APeerThatSendsWithoutEndFailsTheCommandWithOneBox) {
  ProgramRun run;
  run.LoadReceiver(40, 3);
  run.Start();
  run.Trigger("MenuLogin");
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  const auto flood = [&] {
    run.messages.Clear();
    // From the first read after the identity check on.
    run.sim.AddFault({kvx::rxsim::FaultKind::Flood, run.sim.FrameCount() + 3, kvx::rxsim::kAllFrames, 0, 0});
  };
  flood();
  run.Trigger("MenuDownload");
  EXPECT_FALSE(run.Ws().Memory.MemoryDownloaded);
  EXPECT_EQ(run.messages.Texts(),
            QStringList{run.Text(kvx::txt::kCommError) + u' ' + run.Text(kvx::txt::kReasonNotRead)});

  run.sim.ClearFaults();
  run.messages.Clear();
  run.Trigger("MenuDownload");
  EXPECT_TRUE(run.Ws().Memory.MemoryDownloaded);
  EXPECT_TRUE(run.messages.Texts().isEmpty()) << run.messages.Texts().join(" | ").toStdString();

  flood();
  TMainForm& form = run.Form();
  QTimer::singleShot(0, &form, [&] { form.close(); });
  run.Trigger("MenuDownload");
  EXPECT_EQ(run.messages.Texts().size(), 1);
  EXPECT_TRUE(PumpUntil([&] { return !form.isVisible(); }));
  EXPECT_FALSE(run.Ws().Link.LoggedIn);
}

// The small receiver shipped beside rxsim, as the README's first walk uses it: the first download
// brings its transmitters.
TEST(ProgramRun, TheShippedSimulatorDescriptionDownloadsItsTransmitters) {
  QFile file(kvx::test::ProgramDir() + QStringLiteral("/rxsim-demo.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ProgramRun run;
  std::string error;
  ASSERT_TRUE(run.sim.LoadDescriptionText(file.readAll().toStdString(), &error)) << error;
  run.Start();
  run.Trigger("MenuLogin");
  ASSERT_TRUE(run.Ws().Link.LoggedIn);
  run.Trigger("MenuDownload");
  ASSERT_TRUE(run.Ws().Memory.MemoryDownloaded);
  EXPECT_TRUE(run.messages.Texts().isEmpty()) << run.messages.Texts().join(" | ").toStdString();
  const TGrid& mem = *run.Form().findChild<TGrid*>("MemGrid");
  std::vector<QStringList> rows;
  for (int r = 1; r < mem.RowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < mem.ColCount(); ++c) cells << mem.Cell(c, r);
    rows.push_back(cells);
  }
  const std::vector<QStringList> expected{{"1", "x012345", "1", "Pulse", "-", "Gate"},
                                          {"2", "x02ABCD", "2", "Timer", "0:05,0", "Garage door"},
                                          {"3", "x00F00D", "4", "Toggle", "-", "Hall light"}};
  EXPECT_EQ(rows, expected);

  // Online, "r 1 0012345 0" is a reception of the first: code and button as typed, the position
  // counted from 0 and shown from 1.
  run.Trigger("MenuOnline");
  ASSERT_TRUE(run.Ws().Link.Online);
  ASSERT_TRUE(run.sim.Receive(1, "0012345", false, 0));
  auto edit = [&](const char* name) { return run.Form().findChild<QLineEdit*>(QLatin1String(name))->text(); };
  EXPECT_TRUE(PumpUntil([&] { return edit("EditLastTx") == "0012345"; }, 10000));
  EXPECT_EQ(edit("EditLastBtn"), "1");
  EXPECT_EQ(edit("EditLastMem"), "1");
  run.Trigger("MenuOnline");
  EXPECT_FALSE(run.Ws().Link.Online);
}

}  // namespace
