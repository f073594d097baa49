/*
 * Drives the main window's monitor page through its real widgets, actions and menus in an
 * offscreen program built over a temporary folder. MonitorWorld writes settings first, then starts
 * the program and swaps the page's login and online commands for lambdas that only flip the
 * workspace link's flags; those flags are what the monitoring-mode tests check. Dialogs are
 * answered by handlers queued with WhenModal, or through the folder's message queue, before the
 * click that opens them. The tests cover the splitter layout, event grids following the selected
 * message, adding events, saving and loading set-ups, and monitoring mode with its blink timer,
 * tick boxes and paint regions.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ShellWorld.h"
#include "app/forms/DataCommands.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/Program.h"
#include "monitor/MonitorFile.h"
#include "monitor/MonitorWorld.h"
#include "monitor/forms/MonitorEditForm.h"
#include "monitor/forms/MonitorEventEditForm.h"
#include "monitor/forms/MonitorMessageForm.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "support/FormTest.h"

namespace {

using kvx::test::Child;
using kvx::test::WhenModal;
using monitor_test::Ev;
using monitor_test::Msg;

// The program with its main window shown offscreen; login and online are
// stood in for by flags that the commands the page runs set.
class MonitorWorld : public kvx::test::ProgramFolder {
 public:
  // WriteSettings must come before this, because the program reads its settings only while it is
  // being built here. The three commands are then replaced, so no real connection is made.
  void Start() {
    program = std::make_unique<TProgram>(dir.path(), QStringList{});
    TMonitorPageController::TMainCommands& commands = Page().Commands;
    // Every attempt is counted, successful or not. With loginSucceeds false LoggedIn stays as it
    // was, which is how a cancelled login is faked.
    commands.Login = [this] {
      ++logins;
      if (loginSucceeds) Ws().Link.LoggedIn = true;
    };
    // This toggles rather than sets, so a second call goes offline again; StopOnline always clears
    // the flag.
    commands.Online = [this] { Ws().Link.Online = !Ws().Link.Online; };
    commands.StopOnline = [this] { Ws().Link.Online = false; };
    program->MainForm.show();
    // Lets the shown window finish its queued start-up work before a test inspects it.
    QCoreApplication::processEvents();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TMonitorPageController& Page() { return Form().MonitorPage(); }
  TMonitor& Monitor() { return Page().Monitor(); }
  // Returns null when no grid has that object name, and callers dereference the result without
  // checking.
  TGrid* Grid(const char* name) { return Form().findChild<TGrid*>(name); }
  void Trigger(const char* action) { Child<QAction>(Form(), action)->trigger(); }

  // Messages numbered in order, the page rebuilt.
  void SetMessages(std::vector<TMonitorData> messages) {
    // Numbers follow list order from 1, whatever the messages carried, so three messages become 1,
    // 2 and 3.
    for (std::size_t i = 0; i < messages.size(); ++i) messages[i].Number = static_cast<int>(i) + 1;
    Monitor().Messages = std::move(messages);
    // Assigning Messages directly bypasses the page, so without this refresh the grids would still
    // show the old list.
    Page().RefreshMonitorGrid();
  }

  // Read at each Login call, so setting it before the first login is enough.
  bool loginSucceeds = true;
  int logins = 0;
  std::unique_ptr<TProgram> program;
};

// The page's dialogs are made at their first use: each then shows in the
// program's language, and the message dialog's Play reaches the page's sound.
TEST(MonitorPage, DialogsMadeAtTheirFirstUseShowInTheLanguageAndPlayThroughThePage) {
  MonitorWorld w;
  w.Start();
  bool playWired = false;
  // The handler is queued before the Run call that opens the dialog modally. Rejecting the dialog
  // makes the run return IdCancel, and a non-empty PlayFile shows that the page wired in its
  // sound.
  kvx::test::WhenModal<TMonitorEditForm>([&](TMonitorEditForm& d) {
    kvx::test::ExpectTexts(d, TMonitorEditForm::Texts(), w.Ws().LanguageTable);
    playWired = static_cast<bool>(d.PlayFile);
    d.reject();
  });
  TMessageFields fields;
  fields.Text = "Door open";
  EXPECT_EQ(w.Page().Dialogs().RunMessageDialog(fields), kvx::IdCancel);
  EXPECT_TRUE(playWired);

  bool eventShown = false;
  kvx::test::WhenModal<TMonitorEventEditForm>([&](TMonitorEventEditForm& d) {
    kvx::test::ExpectTexts(d, TMonitorEventEditForm::Texts(), w.Ws().LanguageTable);
    eventShown = true;
    d.reject();
  });
  TEvent event;
  event.Code = "1012345";
  event.Buttons = "8";
  EXPECT_EQ(w.Page().Dialogs().RunEventDialog(event), kvx::IdCancel);
  EXPECT_TRUE(eventShown);
}

// The settings store a page, the two event-area heights and a window geometry; the checks below
// show which of them the page picks up at start.
TEST(MonitorPage, ThreeAreasInASplitterWithMinimumsAndStoredHeights) {
  MonitorWorld w;
  w.WriteSettings({"[Setup]", "PageControl=4", "[ActiveGrid]", "Height=150", "[DeactiveGrid]", "Height=130",
                   "[Window]", "Width=900", "Height=700", "Top=10", "Left=10", "State=0"});
  w.Start();
  EXPECT_EQ(w.Form().PageControl()->ActivePageIndex(), kvx::kMonitorPage);
  EXPECT_FALSE(w.Form().PageControl()->TabVisible(4));
  QSplitter* splitter = w.Page().Splitter();
  // The splitter stacks the message list, the active-event group and the deactive-event group, in
  // that order.
  ASSERT_EQ(splitter->count(), 3);
  EXPECT_EQ(splitter->widget(0), w.Grid("MonitorGrid"));
  EXPECT_EQ(splitter->widget(0)->minimumHeight(), 90);
  EXPECT_EQ(splitter->widget(1)->objectName(), "ActiveGroup");
  EXPECT_EQ(splitter->widget(1)->minimumHeight(), 125);
  EXPECT_EQ(splitter->widget(2)->minimumHeight(), 125);
  // The stored ActiveGrid and DeactiveGrid heights (150 and 130) come back as the sizes of areas 1
  // and 2.
  EXPECT_EQ(splitter->sizes().value(1), 150);
  EXPECT_EQ(splitter->sizes().value(2), 130);

  // A drag cannot take an area below its minimum.
  splitter->setSizes({10, 2000, 10});
  // Requests of 10 are raised to the minimums, 90 for the list and 125 for the event areas.
  EXPECT_GE(splitter->sizes().value(0), 90);
  EXPECT_GE(splitter->sizes().value(2), 125);
  splitter->setSizes({2000, 140, 160});
  QCoreApplication::processEvents();
  kvx::test::SaveScreenshot(w.Form(), "MonitorPage");
  w.Form().close();
  // Closing the form is what writes the heights, so the values set just before the close (140 and
  // 160) are the ones stored.
  EXPECT_EQ(w.Setting("ActiveGrid", "Height"), "140");
  EXPECT_EQ(w.Setting("DeactiveGrid", "Height"), "160");
}

TEST(MonitorPage, EventGridsFollowTheSelectedMessage) {
  MonitorWorld w;
  w.Start();
  w.Form().ShowPage(kvx::kMonitorPage);
  // Msg takes a text, the activation events and the deactivation events, and Ev takes a serial and
  // buttons.
  TMonitorData door = Msg("Door", {Ev("x011111", "1")}, {Ev("x022222", "2")});
  door.ColorType = 3;
  w.SetMessages({door, Msg("Window", {Ev("x033333", "4"), Ev("x044444", "8")})});
  TGrid* list = w.Grid("MonitorGrid");
  // Row 0 is the header, so two messages give three rows. Cell takes the column first, then the
  // row.
  ASSERT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->Cell(1, 1), "Door");
  EXPECT_EQ(w.Grid("ActiveGrid")->Cell(0, 1), "x011111");
  EXPECT_EQ(w.Grid("DeactiveGrid")->Cell(0, 1), "x022222");
  list->SetRow(2);
  // Window has two activation events, giving the header plus two rows, while its empty
  // deactivation list leaves a blank row.
  EXPECT_EQ(w.Grid("ActiveGrid")->RowCount(), 3);
  EXPECT_EQ(w.Grid("ActiveGrid")->Cell(0, 2), "x044444");
  EXPECT_EQ(w.Grid("DeactiveGrid")->Cell(0, 1), "");

  // A sort by text keeps the selected message selected.
  w.Page().MonitorGridHeaderPressed(1);
  // After two presses on the text column the order is descending, so MonitorSortUp is false,
  // Window moves up to row 1, and the selection moves with it.
  w.Page().MonitorGridHeaderPressed(1);
  EXPECT_FALSE(w.Ws().Settings.MonitorSortUp);
  EXPECT_EQ(list->Cell(1, 1), "Window");
  EXPECT_EQ(list->Row(), 1);
  EXPECT_EQ(w.Grid("ActiveGrid")->Cell(0, 2), "x044444");

  const QImage shot = list->grab().toImage();
  kvx::test::SaveScreenshot(*list, "MonitorGrid");
  EXPECT_FALSE(shot.isNull());
}

// A data file of `model` with one position: serial 11111, button 1, with user number 42 and User1 "Alice".
QString WriteAliceFile(MonitorWorld& w, const QString& name, const QString& model) {
  // MK1TRA-S records carry 32 data digits and the other models 34, so each layout reads the record
  // as complete.
  const int dataDigits = model == "MK1TRA-S" ? 32 : 34;
  // Function 01, serial 11111, button 1, channels 01, time 0000, then the data bytes.
  const QString record = QStringLiteral("01111111010000") + QString(dataDigits, '0');
  // A failed write is reported through EXPECT but the path is still returned, so the test goes on
  // and fails on the grids.
  EXPECT_TRUE(kvx::WriteTextFile(w.Path(name), {model, "1", record, "1   42#Alice####", "x0 -"}));
  return w.Path(name);
}

// The event lists show what the records say of their transmitters as soon as
// that changes, without the message being selected again: after a data file
// opens, at start-up, where the set-up is read before the start-up data file,
// and when the file's layout hides other user columns.
TEST(MonitorPage, EventGridsFollowTheUserInformationOfTheRecords) {
  struct Case {
    const char* name;
    QStringList settings;  // besides the set-up read at start
    // What happens after the start, with the path of the data file of `model`.
    std::function<void(MonitorWorld&, const QString&)> act;
    const char* model;
    QStringList header;
    QStringList row;
  };
  const auto open = [](MonitorWorld& w, const QString& path) { w.Form().DataCommands().OpenDataFile(path); };
  // Expected event-grid columns for the MK8TRA-S layout; the third case's columns show how hidden
  // user columns and the MK1TRA-S layout shorten the list.
  const QStringList single{"Serial number", "Button", "User ID", "User 1", "User 2", "User 3", "User 4"};
  const QStringList singleRow{"x011111", "1", "42", "Alice", "", "", ""};
  const Case cases[] = {
      {"a data file opened", {}, open, "MK8TRA-S", single, singleRow},
      {"the start-up data file",
       {"Welcome=0", "OpenDataFile=1", "OpenDataPath={file}"},
       {},
       "MK8TRA-S",
       single,
       singleRow},
      {"a file of the other layout",
       {"UserMultiIDVisible=0", "UserMulti3Visible=0"},
       open,
       "MK1TRA-S",
       {"Serial number", "Button", "User 1", "User 2", "User 4"},
       {"x011111", "1", "Alice", "", ""}},
  };
  // Each case gets a fresh world, so the settings, files and program of one case cannot affect the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorWorld w;
    const QString file = WriteAliceFile(w, "site.kvt", c.model);
    const QString setUp = w.Path("setup.mon");
    // The gate message lists the file's transmitter (serial 11111, button 1) in both lists, so
    // both grids must show the user columns.
    TMonitorData gate = Msg("Gate", {Ev("x011111", "1")}, {Ev("x011111", "1")});
    gate.Number = 1;
    // LastMonitorFile points at this set-up, so it is loaded at start before the data file is
    // opened.
    ASSERT_TRUE(kvx::WriteTextFile(setUp, MonitorFileLines({gate})));
    QStringList settings{"[Setup]", "LastMonitorFile=" + setUp};
    // The {file} placeholder in a setting line is replaced by the path of the data file written
    // above.
    for (const QString& line : c.settings) settings << QString(line).replace("{file}", file);
    w.WriteSettings(settings);
    w.Start();
    ASSERT_EQ(w.Monitor().Messages.size(), 1u);
    if (c.act) c.act(w, file);
    // The queued message texts are printed so that a failed open shows its reason.
    ASSERT_TRUE(w.Ws().DataFile.DataFileOpen) << w.messages.Texts().join(" / ").toStdString();
    for (const char* name : {"ActiveGrid", "DeactiveGrid"}) {
      SCOPED_TRACE(name);
      const TGrid* grid = w.Grid(name);
      EXPECT_EQ(grid->Rows().Header, c.header);
      // One event gives the header plus one row, and Rows().Cells holds only the data rows, so
      // Cells[0] is that event.
      ASSERT_EQ(grid->RowCount(), 2);
      EXPECT_EQ(grid->Rows().Cells[0], c.row);
    }
  }
}

TEST(MonitorPage, AddWithAnEmptyListMakesAMessageThenTheSerialPickAddsAnEvent) {
  MonitorWorld w;
  w.Start();
  w.Form().ShowPage(kvx::kMonitorPage);
  // The handler must be queued before the click, because the dialog is modal and the click does
  // not return until it closes.
  WhenModal([](QWidget& dialog) {
    Child<QLineEdit>(dialog, "TextEdit")->setText("Gate");
    Child<QPushButton>(dialog, "OKButton")->click();
  });
  Child<QPushButton>(w.Form(), "AddActiveButton")->click();
  ASSERT_EQ(w.Monitor().Messages.size(), 1u);
  // With an empty list the Add makes the message first, so the event that follows targets message
  // 0.
  EXPECT_EQ(w.Monitor().AddTarget, 0);
  EXPECT_FALSE(Child<QAction>(w.Form(), "AddPopupMemory")->isEnabled());
  // The Add button opens the pop-up menu, and it is hidden here so it does not stay open over the
  // next step.
  Child<QMenu>(w.Form(), "AddPopupMenu")->hide();

  WhenModal([](QWidget& dialog) {
    Child<QLineEdit>(dialog, "KodEdit")->setText("1a2b3");
    Child<QPushButton>(dialog, "OKButton")->click();
  });
  w.Trigger("AddPopupSerialNumber");
  ASSERT_EQ(w.Monitor().Messages[0].Activation.size(), 1u);
  // The typed code "1a2b3" is shown upper-cased behind "x0", as "x01A2B3".
  EXPECT_EQ(w.Grid("ActiveGrid")->Cell(0, 1), "x01A2B3");
  EXPECT_FALSE(w.Monitor().Saved);

  // Row 1 is the first event, since row 0 is the header.
  w.Grid("ActiveGrid")->SetRow(1);
  Child<QPushButton>(w.Form(), "RemoveActiveButton")->click();
  EXPECT_TRUE(w.Monitor().Messages[0].Activation.empty());
  EXPECT_EQ(w.Grid("ActiveGrid")->Cell(0, 1), "");

  // Cancelling the message dialog of an Add adds nothing.
  w.SetMessages({});
  WhenModal([](QWidget& dialog) { Child<QPushButton>(dialog, "StornoButton")->click(); });
  Child<QPushButton>(w.Form(), "AddDeactiveButton")->click();
  EXPECT_TRUE(w.Monitor().Messages.empty());
  // A cancelled message dialog also keeps the pop-up menu from opening.
  EXPECT_FALSE(Child<QMenu>(w.Form(), "AddPopupMenu")->isVisible());
}

// Active, Add, "serial number ...", Esc: nothing was added, so nothing is
// marked changed and the close asks nothing.
TEST(MonitorPage, ACancelledBlankEventLeavesTheSetUpAsItWas) {
  MonitorWorld w;
  w.Start();
  w.Form().ShowPage(kvx::kMonitorPage);
  w.SetMessages({Msg("Gate", {Ev("x011111", "1")})});
  // Marks the set-up as loaded and saved, and Changed() refreshes the page mark, so any later
  // change would show.
  w.Monitor().HasContent = true;
  w.Monitor().Saved = true;
  w.Ws().Changed();
  Child<QPushButton>(w.Form(), "AddActiveButton")->click();
  Child<QMenu>(w.Form(), "AddPopupMenu")->hide();
  bool shown = false;
  WhenModal([&shown](QWidget& dialog) {
    shown = true;
    QTest::keyClick(Child<QLineEdit>(dialog, "KodEdit"), Qt::Key_Escape);
  });
  w.Trigger("AddPopupSerialNumber");
  EXPECT_TRUE(shown);
  // Only the event made by SetMessages remains, and Saved is still true, so the Esc added nothing.
  ASSERT_EQ(w.Monitor().Messages[0].Activation.size(), 1u);
  EXPECT_TRUE(w.Monitor().Saved);
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.Form().PageControl()->PageMarked(kvx::kMonitorPage));
  // A save prompt, were there one, is answered No.
  w.messages.Answer(kvx::IdNo);
  w.Form().close();
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

TEST(MonitorPage, PickFromHistoryAddsTheSelectedRowsOnceEach) {
  MonitorWorld w;
  w.Start();
  w.Form().ShowPage(kvx::kMonitorPage);
  w.SetMessages({Msg("Door", {})});
  // The pick items offer what there is to pick from: here a data file, no login.
  w.Ws().DataFile.DataFileOpen = true;
  Child<QPushButton>(w.Form(), "AddActiveButton")->click();
  EXPECT_FALSE(Child<QAction>(w.Form(), "AddPopupMemory")->isEnabled());
  EXPECT_TRUE(Child<QAction>(w.Form(), "AddPopupUser")->isEnabled());
  w.Ws().DataFile.DataFileOpen = false;
  Child<QMenu>(w.Form(), "AddPopupMenu")->hide();
  // Showing the History page reads the history, newest first.
  kvx::WriteTextFile(w.Path("History.dat"),
                     {"x011111#1#01.02.2026 10:05:00#0#0#####", "x022222#2#01.02.2026 10:04:00#0#0#####",
                      "x011111#1#01.02.2026 10:03:00#0#0#####", "x033333#4#01.02.2026 10:02:00#0#0#####",
                      "x044444#8#01.02.2026 10:01:00#0#0#####"});

  // While the history pick is open, the History page is shown with the pick form, the blink timer
  // runs and the page's own Add button is disabled.
  w.Trigger("AddPopupHistory");
  EXPECT_EQ(w.Form().PageControl()->ActivePageIndex(), kvx::kHistoryPage);
  auto* pick = w.Form().findChild<QWidget*>("TMonitorAddForm");
  ASSERT_NE(pick, nullptr);
  EXPECT_TRUE(pick->isVisible());
  EXPECT_TRUE(Child<QTimer>(w.Form(), "BlinkTimer")->isActive());
  EXPECT_FALSE(Child<QPushButton>(w.Form(), "BtnAdd")->isEnabled());
  w.Grid("HistoryGrid")->SetSelection(1, 5);
  Child<QPushButton>(*pick, "OKButton")->click();
  // Rows 1 to 5 hold x011111/1 twice, so four events are added, and the duplicate is reported once
  // with kEventExists.
  EXPECT_EQ(w.Monitor().Messages[0].Activation.size(), 4u);
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Ws().LanguageTable[kvx::txt::kEventExists]});
  EXPECT_FALSE(pick->isVisible());
  EXPECT_EQ(w.Form().PageControl()->ActivePageIndex(), kvx::kMonitorPage);
  EXPECT_FALSE(Child<QTimer>(w.Form(), "BlinkTimer")->isActive());
}

TEST(MonitorPage, ASetUpSavedAndLoadedAgainAlsoAtTheNextStart) {
  MonitorWorld w;
  w.Start();
  w.SetMessages({Msg("Door", {Ev("x011111", "1")}), Msg("Gate", {}, {Ev("A122222", "A=1,B=0")})});
  w.Monitor().HasContent = true;
  w.Monitor().Saved = false;
  const QString path = w.Path("setup.mon");
  // The chooser is replaced so that no file dialog opens; it always returns the set-up path.
  w.Page().Dialogs().SaveChooser = [&](const QString&) { return std::optional<QString>(path); };
  w.Trigger("MenuSaveMonitoringAs");
  EXPECT_TRUE(w.Monitor().Saved);
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_FALSE(Child<QAction>(w.Form(), "MenuSaveMonitoringAs")->isVisible());
  EXPECT_FALSE(Child<QAction>(w.Form(), "MenuOpenMonitoring")->isVisible());

  w.SetMessages({Msg("Other", {})});
  w.Monitor().Saved = false;
  // Queued answer to the save question that the open asks because the set-up is unsaved.
  w.messages.Answer(kvx::IdNo);
  w.Page().Dialogs().OpenChooser = [&](const QString&) { return std::optional<QString>(path); };
  w.Trigger("MenuOpenMonitoring");
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Ws().LanguageTable[kvx::txt::kAskSaveBeforeOpen]});
  ASSERT_EQ(w.Monitor().Messages.size(), 2u);
  // The buttons text "A=1,B=0" survives the save and the load as it was.
  EXPECT_EQ(w.Monitor().Messages[1].Deactivation[0].Buttons, "A=1,B=0");
  EXPECT_EQ(w.Grid("MonitorGrid")->Cell(1, 2), "Gate");
  w.Form().close();
  // The close records the last file, which is what the second world below reads.
  EXPECT_EQ(w.Setting("Setup", "LastMonitorFile"), path);

  // The second world starts from a copy of the saved file to show that it is loaded at start;
  // three rows are the header plus two messages.
  MonitorWorld next;
  QFile::copy(path, next.Path("setup.mon"));
  next.WriteSettings({"[Setup]", "LastMonitorFile=" + next.Path("setup.mon")});
  next.Start();
  EXPECT_EQ(next.Monitor().Messages.size(), 2u);
  EXPECT_EQ(next.Grid("MonitorGrid")->RowCount(), 3);
}

// "Open monitoring ...", Yes to the save question: the save runs as an
// operation, whatever the Save item shows.
TEST(MonitorPage, SaveBeforeOpenRunsWhateverTheSaveItemShows) {
  MonitorWorld w;
  w.Start();
  w.SetMessages({Msg("Door", {Ev("x011111", "1")})});
  w.Monitor().HasContent = true;
  w.Monitor().Saved = false;
  w.Monitor().FileName = w.Path("setup.mon");
  // The Save item is disabled, yet the Yes answer below still writes to FileName.
  Child<QAction>(w.Form(), "MenuSave")->setEnabled(false);
  w.messages.Answer(kvx::IdYes);
  // The chooser returns nothing, so only the save runs and no set-up is opened.
  w.Page().Dialogs().OpenChooser = [](const QString&) { return std::optional<QString>(); };
  w.Trigger("MenuOpenMonitoring");
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Ws().LanguageTable[kvx::txt::kAskSaveBeforeOpen]});
  EXPECT_TRUE(w.Monitor().Saved);
  EXPECT_TRUE(QFileInfo(w.Path("setup.mon")).isFile());
}

// Ctrl+F12 does what the hidden Monitor item would: nothing while the item is disabled.
TEST(MonitoringMode, TheShortcutFollowsTheMonitorCommandsState) {
  MonitorWorld w;
  w.Start();
  auto* shortcut = w.Form().findChild<QShortcut*>("MonitorShortcut");
  ASSERT_NE(shortcut, nullptr);
  // While online is starting the shortcut does nothing: the mode is not entered and Login is never
  // called.
  w.Form().ChangeCommandState([](TCommandState& s) { s.OnlineStarting = true; });
  emit shortcut->activated();
  EXPECT_FALSE(w.Page().Mode().Running());
  EXPECT_EQ(w.logins, 0);
  w.Form().ChangeCommandState([](TCommandState& s) { s.OnlineStarting = false; });
  emit shortcut->activated();
  EXPECT_TRUE(w.Page().Mode().Running());
  Child<QPushButton>(w.Form(), "MonitorEndButton")->click();
}

TEST(MonitoringMode, EnterByTheShortcutBlinkSelectAllDeactiveAndExit) {
  MonitorWorld w;
  w.Start();
  std::vector<TMonitorData> messages;
  // Message 1 blinks with scheme 1 and the other six use scheme 2; font sizes run from 10 to 16.
  for (int i = 0; i < 7; ++i) {
    TMonitorData m = Msg(QStringLiteral("Alarm %1").arg(i + 1), {Ev("x012345", "1")});
    m.ColorType = i == 0 ? 1 : 2;
    m.Blink = i == 0;
    m.FontSize = 10 + i;
    messages.push_back(m);
  }
  messages[0].ShowWindow = true;
  w.SetMessages(messages);

  auto* shortcut = w.Form().findChild<QShortcut*>("MonitorShortcut");
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->key(), QKeySequence("Ctrl+F12"));
  // Entering the mode ran the replaced Login and Online commands, which set both link flags.
  emit shortcut->activated();
  EXPECT_TRUE(w.Ws().Link.LoggedIn);
  EXPECT_TRUE(w.Ws().Link.Online);
  EXPECT_FALSE(Child<QWidget>(w.Form(), "MessagesPanel")->isHidden());
  EXPECT_TRUE(w.Form().PageControl()->isHidden());
  EXPECT_TRUE(Child<QWidget>(w.Form(), "PanelOnline")->isHidden());
  EXPECT_FALSE(Child<QAction>(w.Form(), "MenuMonitor")->isEnabled());
  // The item is disabled while the mode runs, so triggering it leaves the mode running.
  w.Trigger("MenuMonitor");
  EXPECT_TRUE(w.Page().Mode().Running());
  EXPECT_FALSE(Child<QMenu>(w.Form(), "MFile")->menuAction()->isEnabled());
  EXPECT_TRUE(Child<QTimer>(w.Form(), "BlinkTimer")->isActive());
  // No other route leaves the mode.
  emit shortcut->activated();
  EXPECT_TRUE(w.Page().Mode().Running());

  // The serial and buttons match every message's activation event, so all seven become active: the
  // header plus seven rows.
  w.Monitor().Prijem("x012345", "1");
  TGrid* grid = w.Grid("MessageGrid");
  ASSERT_EQ(grid->RowCount(), 8);
  // Row heights follow the font sizes: font 10 gives 22 and font 16 gives 28.
  EXPECT_EQ(grid->RowHeight(1), 22);
  EXPECT_EQ(grid->RowHeight(7), 28);
  // A window exists only for message 0, the one with ShowWindow set.
  ASSERT_NE(w.Page().Windows().Window(0), nullptr);
  QCoreApplication::processEvents();

  // The blinking row alternates between its scheme and black.
  const auto cellColour = [grid](int col, int row) {
    const QImage shot = grid->View().viewport()->grab().toImage();
    const QRect cell = grid->View().visualRect(grid->View().model()->index(row - 1, col));
    return shot.pixelColor(cell.right() - 3, cell.center().y());
  };
  std::vector<QColor> phases;
  for (int tick = 0; tick < 2; ++tick) {
    w.Page().BlinkTimerTimer();
    phases.push_back(cellColour(2, 1));
    kvx::test::SaveScreenshot(w.Form(), QStringLiteral("MonitoringMode_phase%1").arg(tick + 1));
    EXPECT_EQ(cellColour(2, 2), QColor(0, 0, 255));  // not blinking
  }
  // On the first tick the blinking row shows black, on the second its scheme colour; row 2, which
  // does not blink, stays blue throughout.
  EXPECT_EQ(phases[0], QColor(0, 0, 0));
  EXPECT_EQ(phases[1], QColor(255, 0, 0));
  // Below and right of the rows the grid shows the button face, as does the header right of its columns.
  const QColor face = grid->palette().color(QPalette::Button);
  const QImage rows = grid->View().viewport()->grab().toImage();
  EXPECT_EQ(rows.pixelColor(rows.width() - 2, rows.height() - 2), face);
  const QImage header = grid->View().horizontalHeader()->grab().toImage();
  EXPECT_EQ(header.pixelColor(header.width() - 2, header.height() / 2), face);

  auto* all = Child<QCheckBox>(w.Form(), "MessageClearBox1");
  all->click();
  for (const TMonitorData& m : w.Monitor().Messages) EXPECT_TRUE(m.Checked);
  // A click in row 3 leaves only message 3 ticked and unticks the select-all box. Clearing then
  // removes it, leaving ActiveCount 6 and seven rows.
  w.Page().MessageGridMouseDown(0, 3);
  EXPECT_FALSE(all->isChecked());
  int ticked = 0;
  for (const TMonitorData& m : w.Monitor().Messages) ticked += m.Checked;
  EXPECT_EQ(ticked, 1);
  EXPECT_TRUE(w.Monitor().Messages[2].Checked);
  Child<QPushButton>(w.Form(), "MessageClearButton")->click();
  EXPECT_EQ(w.Monitor().ActiveCount, 6);
  EXPECT_EQ(grid->RowCount(), 7);

  // QPointer turns null once the window is deleted, which is how the end of the mode is shown to
  // close it.
  QPointer<TMonitorMessageForm> window = w.Page().Windows().Window(0);
  Child<QPushButton>(w.Form(), "MonitorEndButton")->click();
  EXPECT_EQ(w.Monitor().ActiveCount, 0);
  EXPECT_FALSE(window);
  EXPECT_TRUE(Child<QWidget>(w.Form(), "MessagesPanel")->isHidden());
  EXPECT_FALSE(w.Form().PageControl()->isHidden());
  EXPECT_TRUE(Child<QMenu>(w.Form(), "MFile")->menuAction()->isEnabled());
  EXPECT_FALSE(Child<QTimer>(w.Form(), "BlinkTimer")->isActive());
  // Online was started by the mode and is stopped with it, while the login stays.
  EXPECT_FALSE(w.Ws().Link.Online);  // started by the mode, stopped with it
  EXPECT_TRUE(w.Ws().Link.LoggedIn);
  // The command is there again.
  emit shortcut->activated();
  EXPECT_TRUE(w.Page().Mode().Running());
  Child<QPushButton>(w.Form(), "MonitorEndButton")->click();
  EXPECT_FALSE(w.Page().Mode().Running());
}

// The region each watched widget was painted in.
class PaintLog : public QObject {
 public:
  void Watch(QWidget* w) {
    w->installEventFilter(this);
    // An empty region is recorded at once, so a widget that never paints still shows up as empty.
    painted[w] = QRegion();
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted[o] += static_cast<QPaintEvent*>(e)->region();
    // Returning false lets the widget handle the paint as usual; the filter only records its
    // region.
    return false;
  }
  void Clear() {
    // Keeps the keys and empties each region, so a tick's paints can be read on their own.
    for (auto& [w, region] : painted) region = QRegion();
  }
  std::map<QObject*, QRegion> painted;
};

TEST(MonitoringMode, ABlinkStepRepaintsOnlyWhatChangesColour) {
  MonitorWorld w;
  w.Start();
  std::vector<TMonitorData> messages;
  for (int i = 0; i < 3; ++i) {
    TMonitorData m = Msg(QStringLiteral("Alarm %1").arg(i + 1), {Ev("x012345", "1")});
    // Schemes 1 to 3; messages 1 and 3 blink and message 2 does not, and each has a window.
    m.ColorType = i + 1;
    m.Blink = i != 1;
    m.ShowWindow = true;
    messages.push_back(m);
  }
  w.SetMessages(messages);
  w.Trigger("MenuMonitor");
  w.Monitor().Prijem("x012345", "1");
  TGrid* grid = w.Grid("MessageGrid");
  ASSERT_EQ(grid->RowCount(), 4);
  // The first paints of the panel and the windows are done.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  PaintLog log;
  log.Watch(grid->View().viewport());
  std::vector<QWidget*> labels;
  for (int i = 0; i < 3; ++i) {
    labels.push_back(Child<QWidget>(*w.Page().Windows().Window(i), "TextLabel"));
    log.Watch(labels.back());
  }
  // The rectangle of a grid row in viewport coordinates; row - 1 skips the header row.
  const auto rowRect = [grid](int row) {
    return QRect(0, grid->View().rowViewportPosition(row - 1), grid->View().viewport()->width(),
                 grid->RowHeight(row));
  };
  for (int tick = 0; tick < 2; ++tick) {
    log.Clear();
    w.Page().BlinkTimerTimer();
    QCoreApplication::processEvents();
    // Rows 1 and 3 are repainted, but row 2 and the strip under row 3 are not; only the labels of
    // the blinking windows repaint.
    const QRegion& rows = log.painted[grid->View().viewport()];
    EXPECT_TRUE(rows.contains(rowRect(1)));
    EXPECT_TRUE(rows.contains(rowRect(3)));
    EXPECT_FALSE(rows.intersects(rowRect(2)));
    EXPECT_FALSE(rows.intersects(QRect(0, rowRect(3).bottom() + 1, grid->View().viewport()->width(), 1)));
    EXPECT_FALSE(log.painted[labels[0]].isEmpty());
    EXPECT_TRUE(log.painted[labels[1]].isEmpty());
    EXPECT_FALSE(log.painted[labels[2]].isEmpty());
  }
  Child<QPushButton>(w.Form(), "MonitorEndButton")->click();
}

// A list font larger than a message's rows (a style sheet's, say): each tick box stays in the middle
// of its own row, not of a row of the list font's height.
TEST(MonitoringMode, TickBoxesStandInTheMiddleOfTheirRows) {
  MonitorWorld w;
  w.Start();
  TMonitorData m = Msg(QStringLiteral("Alarm"), {Ev("x012345", "1")});
  m.ColorType = 1;
  m.FontSize = 12;
  w.SetMessages({m});
  w.Trigger("MenuMonitor");
  w.Monitor().Prijem("x012345", "1");
  TGrid* grid = w.Grid("MessageGrid");
  QFont large = grid->font();
  // Tripling the font makes the list's default row height larger than the message row, which the
  // assert below requires.
  large.setPointSizeF(large.pointSizeF() * 3);
  grid->setFont(large);
  QCoreApplication::processEvents();
  ASSERT_GT(grid->DefaultRowHeight(), grid->RowHeight(1));
  const QImage shot = grid->View().viewport()->grab().toImage();
  const QRect cell = grid->View().visualRect(grid->View().model()->index(0, TMonitor::kTickColumn));
  int top = -1, bottom = -1;
  // Scans down the middle of the tick column for black pixels, taking the first and last as the
  // box's top and bottom.
  for (int y = cell.top(); y < shot.height(); ++y)
    if (shot.pixelColor(cell.center().x(), y) == QColor(Qt::black)) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0);
  // The box's midpoint must lie within 1 pixel of the cell centre; for example, a box from 10 to
  // 20 has midpoint 15.
  EXPECT_LE(std::abs((top + bottom) / 2 - cell.center().y()), 1)
      << top << ".." << bottom << " in " << cell.top() << ".." << cell.bottom();
  Child<QPushButton>(w.Form(), "MonitorEndButton")->click();
}

TEST(MonitoringMode, ACancelledLoginLeavesTheWindowAsItWas) {
  MonitorWorld w;
  // With the failing login LoggedIn stays false, so the mode is not entered and online is never
  // started.
  w.loginSucceeds = false;
  w.Start();
  w.Trigger("MenuMonitor");
  EXPECT_FALSE(w.Page().Mode().Running());
  EXPECT_TRUE(Child<QWidget>(w.Form(), "MessagesPanel")->isHidden());
  EXPECT_FALSE(w.Ws().Link.Online);
}

TEST(MonitoringMode, TheStartUpSettingEntersTheModeAndStatusSeesTheSetUp) {
  MonitorWorld w;
  w.WriteSettings({"[Setup]", "Monitor=1"});
  w.Start();
  QCoreApplication::processEvents();
  w.Form().activateWindow();
  // FormActivate is called after activateWindow so the start-up setting takes effect before the
  // checks below.
  w.Form().Shell().FormActivate();
  EXPECT_TRUE(w.Page().Mode().Running());
  EXPECT_TRUE(w.Form().StatusInput().MessagesPanelVisible);
  // StatusInput reads HasContent and Saved as they are now, with no refresh in between.
  w.Monitor().HasContent = true;
  w.Monitor().Saved = false;
  EXPECT_TRUE(w.Form().StatusInput().MonitorHasContent);
  EXPECT_FALSE(w.Form().StatusInput().MonitorSaved);
}

}  // namespace
