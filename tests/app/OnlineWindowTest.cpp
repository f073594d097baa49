/*
 * Runs the program's main window offscreen against a receiver simulator on a pseudo-terminal and
 * checks online mode end to end: receptions drive the last-reception fields, the sounds, the
 * battery and history lists, their pages and their files. The OnlineWindow fixture owns a program
 * folder, the simulator and a sound recorder; a test calls Start, then LogIn or UseSimulator, then
 * triggers commands and waits on the event loop with PumpUntil. Faults injected into the simulator
 * exercise retries and a hung-up line, while the file tests write LowBatt.dat or History.dat
 * before Start so the program finds them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "ShellWorld.h"
#include "ViewsWorld.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/OnlineController.h"
#include "app/forms/Program.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "rxsim/RxSim.h"
#include "support/FakeSound.h"

namespace {

namespace txt = kvx::txt;

// Runs the event loop until pred() holds or the time is up.
bool PumpUntil(const std::function<bool()>& pred, int ms) {
  QElapsedTimer clock;
  clock.start();
  // pred() is checked before any waiting, so a condition that already holds returns true at once,
  // even with ms 0.
  while (!pred()) {
    if (clock.elapsed() > ms) return false;
    // Events are handled for at most 5 ms per pass; the 1 ms sleep keeps the loop from spinning
    // while nothing is pending.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// The program's main window, shown offscreen, with the simulator on a
// pseudo-terminal as COM 5 and the sounds recorded.
class OnlineWindow : public kvx::test::ProgramFolder {
 public:
  OnlineWindow() {
    // The program plays Sounds/SBeep.wav from its own folder; the first test expects that exact
    // path among the recorded sound calls.
    QDir(dir.path()).mkdir(QStringLiteral("Sounds"));
    QFile::copy(kvx::test::DataDir() + QStringLiteral("/Sounds/SBeep.wav"),
                dir.filePath(QStringLiteral("Sounds/SBeep.wav")));
  }
  ~OnlineWindow() {
    // Closed while the program still exists, because Form() dereferences it; the simulator stops
    // only after the program is gone.
    if (program) Form().close();
    program.reset();
    sim.Stop();
  }

  void Start() {
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    // The recorder is attached before the window is shown, so every reception's sounds are
    // captured.
    Form().Online().SetSound(&sound.Card(), &sound.Speaker());
    Form().resize(900, 420);
    Form().show();
    QCoreApplication::processEvents();
  }
  // Logged in to the simulator, the link closed; the Memory view shows
  // serial 12345 (button 3) at positions 2 and 6.
  // The connection settings point at the simulator; nobody is logged in.
  void UseSimulator() {
    std::string error;
    // An ASSERT in a helper returns only from the helper: a caller such as LogIn carries on after
    // a failed start.
    ASSERT_TRUE(sim.StartPty(&error)) << error;
    kvx::test::UseSimulatorPty(config, Form().Shell().Connection, sim.PtyPath());
  }
  void LogIn() {
    UseSimulator();
    TKomunikace& link = Form().Shell().Connection;
    TRx& rx = Form().Shell().Receiver;
    // Init runs the real login over the pseudo-terminal; on failure the recorded messages are
    // printed to explain why.
    ASSERT_TRUE(rx.Init()) << messages.Texts().join('|').toStdString();
    rx.CommitLogin();
    link.Zavri();
    // From here the workspace is set by hand: logged in, three records with two sharing serial
    // 12345, and the sound and FindLast settings that the reception checks rely on.
    Ws().Link.LoggedIn = true;
    Ws().Records = Records(8, {{2, "01", "12345", "01", "00", 11, "Gate"},
                               {4, "01", "54321", "01", "00", 12, "Door"},
                               {6, "01", "12345", "01", "00", 13, "Barrier"}});
    Ws().Settings.Beep = true;
    Ws().Settings.SoundCard = true;
    Ws().Settings.SoundSpeaker = true;
    Ws().Settings.FindLast = true;
    // Rebuilds the views from the new records; processEvents lets the Memory grid repaint before
    // the test reads it.
    Form().RefreshViews();
    QCoreApplication::processEvents();
  }
  bool Receive(int button, const char* code, bool low, int position, int count) {
    // count is cumulative over a test: callers pass 1, 2, 3 and so on for their first, second and
    // third reception.
    if (!sim.Receive(button, code, low, position)) return false;
    // Waits for both the shown code and the sound calls, so all handling of the reception is done
    // before the test looks.
    return PumpUntil([&] { return Edit("EditLastTx") == QLatin1String(code) && Handled() >= count; }, 10000);
  }
  // Each handled reception makes two sound calls, a tone and a file; for example four recorded
  // calls give 2.
  int Handled() const { return static_cast<int>(sound.Calls().size()) / 2; }

  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  const PopisType& T() { return Ws().LanguageTable; }
  TGrid& Grid(const char* name) { return *Form().findChild<TGrid*>(name); }
  QString Edit(const char* name) { return Form().findChild<QLineEdit*>(QLatin1String(name))->text(); }
  QAction* Action(const char* name) { return Form().findChild<QAction*>(QLatin1String(name)); }
  // A command's control shows it enabled: a menu item or a tool button.
  bool Enabled(const QString& name) {
    // Names beginning with "Tool" are tool buttons; every other name is looked up as a QAction by
    // object name.
    if (name.startsWith(u"Tool")) return Form().findChild<QToolButton*>(name)->isEnabled();
    return Action(name.toLatin1().constData())->isEnabled();
  }
  QCheckBox* Box(int n) { return Form().findChild<QCheckBox*>(QStringLiteral("ClearBox%1").arg(n)); }
  void Click(const char* name) { Form().findChild<QPushButton*>(QLatin1String(name))->click(); }
  void HeaderClick(TGrid& grid, int col) {
    // Aims at the middle of the column's section, measured in the header viewport so a scrolled
    // header still gets the right column.
    const QPoint at(grid.View().horizontalHeader()->sectionViewportPosition(col) + grid.ColWidth(col) / 2,
                    10);
    // A real mouse click, so the header's own click handling does the sorting as it would for a
    // user.
    QTest::mouseClick(grid.View().horizontalHeader()->viewport(), Qt::LeftButton, {}, at);
  }
  QStringList Column(TGrid& grid, int col) {
    QStringList out;
    // Starts at 1 because grid row 0 is the title row; RowCount includes it, so four entries give
    // a RowCount of 5.
    for (int r = 1; r < grid.RowCount(); ++r) out << grid.Cell(col, r);
    return out;
  }
  QStringList FileLines(const char* name) {
    kvx::LineReader r;
    // A file that cannot be opened gives an empty list, so a missing file and an empty one compare
    // equal.
    return r.Open(Path(QLatin1String(name))) ? r.Lines() : QStringList();
  }
  void Screenshot(QWidget& w, const QString& name) {
    QDir().mkpath(kvx::test::ArtifactDir());
    EXPECT_TRUE(w.grab().save(kvx::test::ArtifactDir() + u'/' + name));
  }

  kvx::RxSim sim;
  kvx::test::SoundRecorder sound;
  std::unique_ptr<TProgram> program;
};

// Pixels of the colour in data row `row`, column `col`.
int Pixels(TGrid& grid, int row, int col, const QColor& colour) {
  // Grabs what is actually painted, so the check sees the colours the view draws rather than model
  // data.
  const QImage image = grid.View().viewport()->grab().toImage();
  // Grid row r is model row r - 1, the title row being the header.
  const QRect cell = grid.View().visualRect(grid.View().model()->index(row - 1, col));
  int n = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

TEST(OnlineWindow, AReceptionIsShownSelectedSoundedAndListed) {
  OnlineWindow w;
  w.Start();
  w.LogIn();
  QAction* online = w.Action("MenuOnline");
  // The Online item's text toggles between the start and stop wording as the mode changes.
  EXPECT_EQ(online->text(), w.T()[txt::kMenuOnlineStart]);
  online->trigger();
  ASSERT_TRUE(w.Ws().Link.Online) << w.messages.Texts().join('|').toStdString();
  EXPECT_EQ(online->text(), w.T()[txt::kMenuOnlineStop]);

  // Button 3 with a low battery; FindLast makes the last record holding 12345 the match, so memory
  // shows 6.
  ASSERT_TRUE(w.Receive(3, "0112345", true, 5, 1));
  EXPECT_EQ(w.Edit("EditLastBtn"), "3");
  EXPECT_EQ(w.Edit("EditLastMem"), "6");
  const QLabel* lowBatt = w.Form().findChild<QLabel*>("LowBattLabel");
  EXPECT_TRUE(lowBatt->isVisible());
  EXPECT_EQ(lowBatt->palette().color(QPalette::WindowText), QColor(Qt::red));
  // Add stays disabled while the transmitter is already in the Memory view.
  EXPECT_FALSE(w.Form().findChild<QPushButton*>("BtnAdd")->isEnabled());
  // The last matching row of the Memory view: position 6.
  TGrid& mem = w.Grid("MemGrid");
  EXPECT_EQ(mem.Rows().Position(mem.Row() - 1), 6);
  // One reception gives the tone then the sound file; asynchronous calls do not hold up the
  // handling.
  EXPECT_EQ(w.sound.Calls(), (QStringList{"async tone 1000/100", "async " + w.Path("Sounds/SBeep.wav")}));
  w.Screenshot(w.Form(), "OnlinePanelLowBattery.png");

  // Another transmitter, low, then good again; one not in the view offers Add.
  ASSERT_TRUE(w.Receive(1, "0154321", true, 3, 2));
  // The same transmitter reported good again clears the low-battery label.
  ASSERT_TRUE(w.Receive(1, "0154321", false, 3, 3));
  EXPECT_FALSE(w.Form().findChild<QLabel*>("LowBattLabel")->isVisible());
  // Position -1: this serial is not in the records, so memory shows a dash and Add is offered.
  ASSERT_TRUE(w.Receive(2, "0199999", false, -1, 4));
  EXPECT_EQ(w.Edit("EditLastMem"), "-");
  EXPECT_TRUE(w.Form().findChild<QPushButton*>("BtnAdd")->isEnabled());

  w.Form().ShowPage(kvx::kBatteryPage);
  QCoreApplication::processEvents();
  TGrid& battery = w.Grid("BatteryGrid");
  // One row per transmitter; 54321, low then good, is listed as changed rather than removed.
  EXPECT_EQ(w.Column(battery, 0), (QStringList{"0112345", "0154321"}));
  EXPECT_EQ(w.Column(battery, 1), (QStringList{w.T()[txt::kBatteryLow], w.T()[txt::kBatteryChanged]}));
  // The user text comes from the record at position 2, the first holding 12345, not from the one
  // the Memory view selected.
  EXPECT_EQ(battery.Cell(4, 1), "Gate");
  // Red marks a low entry and green a changed one in the status column.
  EXPECT_GT(Pixels(battery, 1, 1, QColor(255, 0, 0)), 0);
  EXPECT_GT(Pixels(battery, 2, 1, QColor(0, 128, 0)), 0);
  // The file holds one line per listed transmitter.
  EXPECT_EQ(w.FileLines("LowBatt.dat").size(), 2);
  w.Screenshot(w.Form(), "BatteryPage.png");
  // A record edited: the list's user texts follow.
  w.Ws().Records[2].User[0] = QStringLiteral("Gate B");
  w.Form().RefreshBatteryUserInfo();
  EXPECT_EQ(battery.Cell(4, 1), "Gate B");
  // The edit reaches the file too: the line carries the record's number and new text as fields.
  EXPECT_TRUE(w.FileLines("LowBatt.dat").value(0).contains(QStringLiteral("#11#Gate B#")));

  w.Form().ShowPage(kvx::kHistoryPage);
  QCoreApplication::processEvents();
  TGrid& history = w.Grid("HistoryGrid");
  // Not stored and not in a data file: 0199999 stays out of the history at level 3.
  EXPECT_EQ(w.Column(history, 0), (QStringList{"0154321", "0154321", "0112345"}));
  EXPECT_EQ(w.Column(history, 3),
            (QStringList{w.T()[txt::kBatteryGood], w.T()[txt::kBatteryLow], w.T()[txt::kBatteryLow]}));
  // Row 3 is the oldest entry, the first low reception, painted red.
  EXPECT_GT(Pixels(history, 3, 3, QColor(255, 0, 0)), 0);
  w.Screenshot(w.Form(), "HistoryPage.png");

  online->trigger();
  EXPECT_FALSE(w.Ws().Link.Online);
  EXPECT_EQ(online->text(), w.T()[txt::kMenuOnlineStart]);
  // Stopping online mode also closes the serial link.
  EXPECT_FALSE(w.Form().Shell().Connection.Connected);
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

TEST(OnlineWindow, NothingReceivedDashesTheTransmitterAndButtonOnly) {
  OnlineWindow w;
  w.Start();
  w.LogIn();
  w.Action("MenuOnline")->trigger();
  ASSERT_TRUE(w.Ws().Link.Online) << w.messages.Texts().join('|').toStdString();
  ASSERT_TRUE(w.Receive(3, "0112345", true, 5, 1));
  // Sent straight to the simulator, because Receive waits for the code to appear and here a dash
  // appears instead.
  ASSERT_TRUE(w.sim.Receive(0, "0000000", false, -1));
  ASSERT_TRUE(PumpUntil([&] { return w.Edit("EditLastTx") == "-" && w.Handled() >= 2; }, 10000));
  EXPECT_EQ(w.Edit("EditLastBtn"), QStringLiteral("-"));
  // Memory keeps the previous position, the low-battery label stays and Add stays off: only
  // transmitter and button are dashed.
  EXPECT_EQ(w.Edit("EditLastMem"), QStringLiteral("6"));
  EXPECT_TRUE(w.Form().findChild<QLabel*>("LowBattLabel")->isVisible());
  EXPECT_FALSE(w.Form().findChild<QPushButton*>("BtnAdd")->isEnabled());
  w.Action("MenuOnline")->trigger();
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

TEST(OnlineWindow, ASerialLineThatHangsUpEndsOnlineModeAndGivesTheCommandsBack) {
  OnlineWindow w;
  w.Start();
  w.LogIn();
  const char* commands[] = {"MenuLogin", "MenuUpload", "MenuDownload", "MenuPassChange", "MenuCommSetup"};
  QList<bool> enabled;
  // The enabled states are recorded before online mode starts, so the hang-up can be compared
  // against them.
  for (const char* name : commands) enabled << w.Action(name)->isEnabled();
  QAction* online = w.Action("MenuOnline");
  online->trigger();
  ASSERT_TRUE(w.Ws().Link.Online) << w.messages.Texts().join('|').toStdString();
  // The pseudo-terminal goes away as a USB adapter pulled out would.
  w.sim.Stop();
  // Online mode must end on its own once reads fail on the vanished line.
  ASSERT_TRUE(PumpUntil([&] { return !w.Ws().Link.Online; }, 10000));
  EXPECT_EQ(w.messages.Texts(), QStringList{w.T()[txt::kOnlineSeventhReadFailed]});
  EXPECT_EQ(online->text(), w.T()[txt::kMenuOnlineStart]);
  EXPECT_FALSE(w.Form().Shell().Connection.Connected);
  QList<bool> after;
  for (const char* name : commands) after << w.Action(name)->isEnabled();
  EXPECT_EQ(after, enabled);
  EXPECT_TRUE(online->isEnabled());
}

// While online mode starts, Online and Monitor are disabled with the other
// communication commands: a click would do nothing. During a read's retry
// wait Online stays enabled, and stops the mode.
TEST(OnlineWindow, OnlineAndMonitorWaitWhileOnlineModeStartsOnlineStopsARetryWait) {
  OnlineWindow w;
  w.Start();
  w.LogIn();
  // Shown, so that the Monitor item reports its own state.
  w.Action("MenuMonitor")->setVisible(true);
  const QStringList commands = {"MenuOnline",        "ToolButtonOnline", "MenuMonitor",
                                "ToolButtonMonitor", "MenuLogin",        "MenuDownload"};
  // The start's first frame goes unanswered: the start waits and sends it again.
  const auto ignoreNextFrame = [&w] {
    // The fault covers only the next frame, so the start's resend gets an answer.
    const int next = w.sim.FrameCount() + 1;
    w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, next, next});
  };
  ignoreNextFrame();
  int samples = 0;
  QStringList enabledDuringStart;
  // The probe fires every 5 ms during trigger(); samples above zero prove it ran while the link
  // was busy.
  QTimer probe;
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Only samples taken while the connection is busy count, which is the start in progress.
    if (!w.Form().Shell().Connection.Busy()) return;
    ++samples;
    for (const QString& c : commands)
      if (w.Enabled(c) && !enabledDuringStart.contains(c)) enabledDuringStart << c;
  });
  probe.start();
  w.Action("MenuOnline")->trigger();
  probe.stop();
  ASSERT_TRUE(w.Ws().Link.Online) << w.messages.Texts().join('|').toStdString();
  EXPECT_GT(samples, 0);
  EXPECT_EQ(enabledDuringStart, QStringList());
  // Once the start is done, every listed command is enabled again.
  for (const QString& c : commands) EXPECT_TRUE(w.Enabled(c)) << c.toStdString();

  // A reception whose reads go unanswered: the retry wait.
  w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, w.sim.FrameCount() + 1});
  ASSERT_TRUE(w.sim.Receive(3, "0112345", false, 5));
  ASSERT_TRUE(
      PumpUntil([&] { return w.Form().Online().Mode().State() == TOnlineMode::TState::RetryWait; }, 20000));
  // Cleared once RetryWait is seen, so later frames are answered again.
  w.sim.ClearFaults();
  EXPECT_TRUE(w.Enabled("MenuOnline"));
  EXPECT_TRUE(w.Enabled("ToolButtonOnline"));
  // During the retry wait only Online stays usable; Download remains disabled.
  EXPECT_FALSE(w.Enabled("MenuDownload"));
  // The status bar says so from the read's first failed attempt on.
  const auto onlinePanel = [&] {
    // Pending events are handled first, so the label shows the latest status.
    QCoreApplication::processEvents();
    return w.Form().findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text();
  };
  EXPECT_EQ(onlinePanel(), w.T()[txt::kStatusReceptionRetries]);
  // The retry window is up beside the main window, not in front of its input.
  const auto* retry = w.Form().findChild<QDialog*>(QStringLiteral("TCommForm"));
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(retry->isVisible());
  // The retry window is not modal, so the main window still takes the click that follows.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A real mouse click on the tool button, which must stop the mode while it waits.
  QTest::mouseClick(w.Form().findChild<QToolButton*>(QStringLiteral("ToolButtonOnline")), Qt::LeftButton);
  EXPECT_FALSE(w.Ws().Link.Online);
  EXPECT_EQ(onlinePanel(), QString());
  EXPECT_FALSE(retry->isVisible());
  EXPECT_EQ(w.Form().Online().Mode().State(), TOnlineMode::TState::Offline);
  EXPECT_FALSE(w.Form().Shell().Connection.Connected);
  for (const QString& c : commands) EXPECT_TRUE(w.Enabled(c)) << c.toStdString();
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

// Online mode and monitoring mode run the login and online mode as
// operations: a disabled menu item must not swallow them.
TEST(OnlineWindow, OnlineAndMonitoringModeRunTheirCommandsWhateverTheItemsShow) {
  OnlineWindow w;
  w.Start();
  w.UseSimulator();
  const auto holdAll = [&w] {
    // Every link command is held, so the menu items show disabled; the ASSERTs in this lambda
    // return only from the lambda.
    w.Form().ChangeCommandState([](TCommandState& s) { s.LinkCommand = TLinkHold::All; });
    ASSERT_FALSE(w.Enabled("MenuLogin"));
    ASSERT_FALSE(w.Enabled("MenuOnline"));
  };
  // The Online command logs in first.
  holdAll();
  // Called directly, as monitoring and online operations do, to show a disabled item does not
  // block the command.
  w.Form().MenuOnlineClick();
  EXPECT_TRUE(w.Ws().Link.LoggedIn) << w.messages.Texts().join('|').toStdString();
  EXPECT_TRUE(w.Ws().Link.Online);
  // A second call while online stops the mode.
  w.Form().MenuOnlineClick();
  EXPECT_FALSE(w.Ws().Link.Online);
  // Logged out so the monitoring half starts from the same state.
  w.Form().Logout();
  ASSERT_FALSE(w.Ws().Link.LoggedIn);

  // Monitoring mode logs in and starts online mode; its Exit stops it.
  holdAll();
  w.Form().MenuMonitorClick();
  EXPECT_TRUE(w.Ws().Link.LoggedIn);
  EXPECT_TRUE(w.Ws().Link.Online);
  EXPECT_TRUE(w.Form().MonitorPage().Mode().Running());
  // Held again, so Exit must stop the mode whatever the items show.
  holdAll();
  w.Click("MonitorEndButton");
  EXPECT_FALSE(w.Form().MonitorPage().Mode().Running());
  EXPECT_FALSE(w.Ws().Link.Online);
  EXPECT_FALSE(w.Form().Shell().Connection.Connected);
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

TEST(OnlineWindow, BatteryPageSortsAndClears) {
  OnlineWindow w;
  kvx::WriteTextFile(w.Path("LowBatt.dat"),
                     {"0300003#0#01.02.2026 10:00:00#0#c####", "0100001#1#01.02.2026 11:00:00#0#a####",
                      "0200002#0#01.02.2026#0#b####", "0400004#1#01.02.2026#0#b####"});
  w.Start();
  w.Form().ShowPage(kvx::kBatteryPage);
  QCoreApplication::processEvents();
  TGrid& battery = w.Grid("BatteryGrid");
  // Four entries plus the title row.
  ASSERT_EQ(battery.RowCount(), 5);
  // Stable both ways: the two entries of 01.02.2026 keep their order.
  w.HeaderClick(battery, 2);
  // Column 2 ascending; the two entries with equal time fields keep their file order, and in
  // descending order below as well.
  EXPECT_EQ(w.Column(battery, 0), (QStringList{"0200002", "0400004", "0300003", "0100001"}));
  w.HeaderClick(battery, 2);
  EXPECT_EQ(w.Column(battery, 0), (QStringList{"0100001", "0300003", "0200002", "0400004"}));
  // The sort direction is saved in the settings.
  EXPECT_FALSE(w.Ws().Settings.BatteryMonitorSortUp);
  // The file is rewritten in the shown order: the entry that came second in it is now first.
  EXPECT_EQ(w.FileLines("LowBatt.dat").value(0).left(7), "0100001");

  w.Box(0)->click();
  w.Box(1)->click();
  // The boxes act as one choice: checking box 1 unchecks box 0.
  EXPECT_FALSE(w.Box(0)->isChecked());
  w.Click("ClearButton");
  // Box 1 clears the entries whose second field is 1; Clear then unchecks the box.
  EXPECT_EQ(w.Column(battery, 0), (QStringList{"0300003", "0200002"}));
  EXPECT_FALSE(w.Box(1)->isChecked());

  // With box 0, Clear removes the selected row, here row 1.
  battery.SetSelection(1, 1);
  w.Box(0)->click();
  w.Click("ClearButton");
  EXPECT_EQ(w.Column(battery, 0), QStringList{"0200002"});
  w.Box(2)->click();
  w.Click("ClearButton");
  // Box 2 clears everything; an empty list still shows one blank row under the title.
  EXPECT_EQ(battery.RowCount(), 2);
  EXPECT_EQ(battery.Cell(0, 1), "");
  EXPECT_EQ(w.FileLines("LowBatt.dat"), QStringList());

  // A double click on the empty row searches nothing.
  w.Ws().Link.LoggedIn = true;
  // Logged in, so only the empty row keeps the double click from searching or changing page.
  w.Form().Online().BatteryGridDblClick();
  EXPECT_EQ(w.Form().PageControl()->ActivePageIndex(), kvx::kBatteryPage);
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

TEST(OnlineWindow, HistoryPageShowsNewestFirstAndSortsOnAHeaderClick) {
  OnlineWindow w;
  kvx::WriteTextFile(w.Path("History.dat"),
                     {"0100001#1#01.02.2026 10:00:00#0#0#####", "0300003#2#01.02.2026 12:00:00#1#0#####",
                      "0200002#3#01.02.2026 11:00:00#0#0#####"});
  w.Start();
  w.Form().ShowPage(kvx::kHistoryPage);
  QCoreApplication::processEvents();
  TGrid& history = w.Grid("HistoryGrid");
  // Shown newest first by time, not in file order.
  EXPECT_EQ(w.Column(history, 0), (QStringList{"0300003", "0200002", "0100001"}));
  w.HeaderClick(history, 1);
  EXPECT_EQ(w.Column(history, 1), (QStringList{"1", "2", "3"}));
  w.HeaderClick(history, 1);
  EXPECT_EQ(w.Column(history, 1), (QStringList{"3", "2", "1"}));
  // Sorting the page leaves the file alone.
  EXPECT_EQ(w.FileLines("History.dat").value(0).left(7), "0100001");
}

TEST(OnlineWindow, TheSettingsCutAndClearTheHistory) {
  OnlineWindow w;
  QStringList lines;
  // %1 is 5 - i, so codes and minutes both run from 5 down to 1, newest first in the file.
  for (int i = 0; i < 5; ++i) lines << QStringLiteral("010000%1#1#01.02.2026 10:0%1:00#0#0#####").arg(5 - i);
  kvx::WriteTextFile(w.Path("History.dat"), lines);
  w.Start();
  // Keeps the three newest lines: 0100005, 0100004 and 0100003.
  w.Form().Online().TruncateHistory(3);
  EXPECT_EQ(w.FileLines("History.dat").size(), 3);
  // Showing the page reads the file again: the list stays short.
  w.Form().ShowPage(kvx::kHistoryPage);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.Column(w.Grid("HistoryGrid"), 0), (QStringList{"0100005", "0100004", "0100003"}));
  w.Form().Online().ClearHistoryFile();
  // Clearing leaves the title row and one empty row.
  EXPECT_EQ(w.Grid("HistoryGrid").RowCount(), 2);
  EXPECT_EQ(w.FileLines("History.dat"), QStringList());
}

}  // namespace

// A reception changes the History page's grid by its rows alone: the new
// one put in where the list has it, the dropped one taken out; the grid
// then shows what a grid built anew would, and the selected entry stays
// selected.
TEST(OnlineWindow, AReceptionChangesOnlyItsRowsOfTheHistoryGrid) {
  struct Case {
    const char* name;
    bool pageShown;
    // Length 6 equals the six lines written, so each added reception drops one entry; 100 lets the
    // list grow.
    int sortColumn;  // a header clicked; -1 none
    int length;
  } cases[] = {
      {"page shown, newest first", true, -1, 100}, {"page shown, sorted by button", true, 1, 100},
      {"page shown, full list", true, -1, 6},      {"page shown by code, full list", true, 0, 6},
      {"page not shown", false, -1, 100},          {"page not shown, full list", false, -1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineWindow w;
    QStringList lines;
    for (int i = 0; i < 6; ++i)
      lines << QStringLiteral("010000%1#%2#01.02.2026 10:0%1:00#0#0#####").arg(i).arg(i % 3);
    kvx::WriteTextFile(w.Path("History.dat"), lines);
    w.Start();
    TGrid& grid = w.Grid("HistoryGrid");
    if (c.pageShown) {
      w.Form().ShowPage(kvx::kHistoryPage);
      QCoreApplication::processEvents();
      if (c.sortColumn >= 0) w.HeaderClick(grid, c.sortColumn);
      // Selects grid row 3, whose entry must stay selected through the additions.
      grid.SetRow(3);
    }
    THistory& history = *w.Form().Online().HistoryList();
    int resets = 0;
    // No reset may happen: the grid must change by inserting and removing rows.
    QObject::connect(&grid.Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const auto entryAt = [&](int row) {
      const THistoryRec& e = history.Items()[static_cast<std::size_t>(row - 1)];
      // An entry's key is its code, buttons and list time text, read from the list item at row -
      // 1.
      return e.Code + e.Buttons + kvx::ListTimeText(e.Time);
    };
    const QString selected = entryAt(grid.Row());
    const char* codes[] = {"0200001", "0200002", "0100003"};
    for (int i = 0; i < 3; ++i) {
      // The second reception (i == 1) is reported low.
      ASSERT_TRUE(history.AddReception(codes[i], QString::number(i), i == 1, w.Ws().Records, c.length));
      w.Form().Online().ListsChanged();
      // The rows a grid built anew from the list would have, with the same user columns.
      const TGridRows want = history.HistoryGridRows(
          kvx::TUserColumns::FromSettings(w.Ws().Settings, w.Ws().RxFunctions.SingleRelay > 0));
      EXPECT_EQ(grid.Rows().Cells, want.Cells) << i;
      for (int r = 0; r < static_cast<int>(want.Cells.size()); ++r)
        EXPECT_EQ(grid.Rows().Kind(r), want.Kind(r));
      // The selection is checked only when the page is shown and the list can grow.
      if (c.pageShown && c.length > 6) {
        EXPECT_EQ(entryAt(grid.Row()), selected) << i;
      }
    }
    EXPECT_EQ(resets, 0);
  }
}
