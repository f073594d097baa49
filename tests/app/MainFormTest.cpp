/*
 * Tests the main window of the program, started through TProgram in a program folder and shown
 * offscreen. The tests cover the named components and their first state, the texts set from the
 * language table, and how commands are enabled from TCommandState. They also cover the settings
 * read at start-up and written on close, restoring the stored geometry onto the screen, grid views
 * that are made only when their page shows, how the run ends, a failed start, a screenshot and the
 * About box. WindowWorld starts the program with optional arguments and gives access to the form,
 * the workspace and the status panel labels. Many steps call processEvents after a change, because
 * the window applies changes through queued events.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>

#include "ShellWorld.h"
#include "app/CommandStates.h"
#include "app/forms/LinkController.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/OnlineController.h"
#include "app/forms/Program.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "support/FormTest.h"
#include "support/LayoutCheck.h"

namespace {

using kvx::test::Child;
using kvx::test::ProgramFolder;

// The program started in a program folder, its main window shown offscreen.
class WindowWorld : public ProgramFolder {
 public:
  // processEvents after show lets queued start-up work run before the test looks at the window.
  void Start(const QStringList& args = {}) {
    program = std::make_unique<TProgram>(dir.path(), args);
    program->MainForm.show();
    QCoreApplication::processEvents();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  // Status panel p is the label named StatusPanel<p>.
  QString Panel(int p) {
    return Child<QLabel>(Form(), QStringLiteral("StatusPanel%1").arg(p).toLatin1())->text();
  }
  std::unique_ptr<TProgram> program;
};

// Most lookups here only need to find the named child; a few also check its first state.
TEST(MainForm, HasEveryComponentTheProgramNames) {
  WindowWorld w;
  w.Start();
  TMainForm& f = w.Form();
  for (const char* grid : {"MemGrid", "UserGrid", "HistoryGrid", "BatteryGrid", "MonitorGrid", "ActiveGrid",
                           "DeactiveGrid", "MessageGrid"})
    Child<TGrid>(f, grid);
  for (const char* panel :
       {"MemoryPage", "UserPage", "HistoryPage", "BatteryPage", "MonitorPage", "PanelOnline", "MessagesPanel",
        "MessageClearPanel", "ActivePanel", "DeactivePanel", "ResizeLine"})
    Child<QWidget>(f, panel);
  for (const char* box : {"ClearBox0", "ClearBox1", "ClearBox2", "MessageClearBox1"})
    Child<QCheckBox>(f, box);
  for (const char* button : {"ClearButton", "MessageClearButton", "MonitorEndButton", "BtnAdd",
                             "AddActiveButton", "EditActiveButton", "RemoveActiveButton", "AddDeactiveButton",
                             "EditDeactiveButton", "RemoveDeactiveButton"})
    Child<QPushButton>(f, button);
  for (const char* edit : {"EditLastTx", "EditLastBtn", "EditLastMem"})
    EXPECT_EQ(Child<QLineEdit>(f, edit)->text(), "-");
  for (const char* group : {"ActiveGroup", "DeactiveGroup"}) Child<QGroupBox>(f, group);
  for (const char* menu : {"MFile", "MEdit", "MCommunication", "MSettings", "MHelp", "AddPopupMenu"})
    Child<QMenu>(f, menu);
  Child<QStatusBar>(f, "StatusBar");
  // Right after start-up, the online panel's Add button is disabled, the low-battery label and the
  // messages panel are hidden, and the online panel is shown.
  EXPECT_FALSE(Child<QPushButton>(f, "BtnAdd")->isEnabled());
  EXPECT_TRUE(Child<QLabel>(f, "LowBattLabel")->isHidden());
  EXPECT_TRUE(Child<QWidget>(f, "MessagesPanel")->isHidden());
  EXPECT_FALSE(Child<QWidget>(f, "PanelOnline")->isHidden());

  // All three timers exist but none runs after start-up, and only OnLineTimer fires once.
  const struct {
    const char* name;
    int interval;
    bool singleShot;
  } timers[] = {{"OnLineTimer", 500, true}, {"TimeOutTimer", 300, false}, {"BlinkTimer", 500, false}};
  for (const auto& t : timers) {
    auto* timer = f.findChild<QTimer*>(QLatin1String(t.name));
    ASSERT_NE(timer, nullptr) << t.name;
    EXPECT_EQ(timer->interval(), t.interval);
    EXPECT_EQ(timer->isSingleShot(), t.singleShot);
    EXPECT_FALSE(timer->isActive());
  }

  // Each tool button runs its menu item's action; the shortcuts.
  const struct {
    const char* action;
    const char* button;
    const char* shortcut;
  } commands[] = {{"MenuNew", "ToolButtonNew", ""},
                  {"MenuOpen", "ToolButtonOpen", "Ctrl+O"},
                  {"MenuSave", "ToolButtonSave", "Ctrl+S"},
                  {"MenuAdd", "ToolButtonAdd", "F5"},
                  {"MenuEdit", "ToolButtonEdit", "F6"},
                  {"MenuDelete", "ToolButtonDelete", "F7"},
                  {"MenuLogin", "ToolButtonLogin", ""},
                  {"MenuUpload", "ToolButtonUpload", ""},
                  {"MenuDownload", "ToolButtonDownload", ""},
                  {"MenuOnline", "ToolButtonOnline", ""},
                  {"MenuMonitor", "ToolButtonMonitor", "Ctrl+F12"}};
  // An empty shortcut string means the action has no shortcut.
  for (const auto& c : commands) {
    auto* action = f.findChild<QAction*>(QLatin1String(c.action));
    ASSERT_NE(action, nullptr) << c.action;
    auto* button = Child<QToolButton>(f, c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->defaultAction(), action) << c.button;
    EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(c.shortcut)) << c.action;
  }
  // These actions exist but are hidden from the menus.
  for (const char* hidden : {"MenuOpenMonitoring", "MenuSaveMonitoringAs", "MenuMonitor", "MenuIndex"})
    EXPECT_FALSE(f.findChild<QAction*>(QLatin1String(hidden))->isVisible()) << hidden;

  TPageControl* pages = f.PageControl();
  ASSERT_EQ(pages->PageCount(), 5);
  // Of the five pages, only the first two show their tabs at start-up.
  const bool tabs[] = {true, true, false, false, false};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(pages->TabVisible(p), tabs[p]) << p;
}

TEST(MainForm, TheLanguageTableSetsEveryText) {
  WindowWorld w;
  w.Start();
  TMainForm& f = w.Form();
  const PopisType& t = w.Ws().LanguageTable;
  // Beyond matching each binding, every bound entry must be non-empty in the shipped table, so a
  // text missing from the language file fails here.
  kvx::test::ExpectTexts(f, TMainForm::Texts(), t);
  for (const kvx::TTextBinding& b : TMainForm::Texts()) EXPECT_FALSE(t[b.text].isEmpty()) << b.object;
  EXPECT_EQ(f.findChild<QAction*>("MenuLogin")->text(), t[kvx::txt::kMenuLogin]);
  EXPECT_EQ(f.PageControl()->PageCaption(4), t[kvx::txt::kPageMonitor]);
  EXPECT_EQ(Child<QToolButton>(f, "ToolButtonSave")->toolTip(), t[kvx::txt::kMenuSaveAll]);
}

TEST(MainForm, TheStatusFollowsTheState) {
  WindowWorld w;
  w.WriteDataFile("good.kvt");
  // The data file named on the command line is opened, and the User page becomes the active one.
  w.Start({w.Path("good.kvt")});
  QCoreApplication::processEvents();
  TMainForm& f = w.Form();
  TPageControl* pages = f.PageControl();
  EXPECT_EQ(pages->ActivePageIndex(), kvx::kUserPage);
  EXPECT_EQ(w.Panel(3), "Saved");
  EXPECT_EQ(w.Panel(4), w.Path("good.kvt"));
  EXPECT_FALSE(w.Panel(1).isEmpty());
  EXPECT_TRUE(f.findChild<QAction*>("MenuAdd")->isEnabled());

  // Marking the file unsaved and calling Changed adds a star to tab 1's caption and empties panel
  // 3.
  w.Ws().DataFile.FileSaved = false;
  w.Ws().Changed();
  QCoreApplication::processEvents();
  EXPECT_EQ(pages->TabBar()->tabText(1), pages->PageCaption(1) + "*");
  EXPECT_EQ(w.Panel(3), "");

  // A user change of page refreshes the edit commands; Memory without a login disables them.
  pages->TabBar()->setCurrentIndex(0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.findChild<QAction*>("MenuAdd")->isEnabled());
  EXPECT_FALSE(Child<QToolButton>(f, "ToolButtonDelete")->isEnabled());
}

// Each command's control, by its name: a menu's title item, a tool button or the online panel's Add
// button, a menu item of the window or a pick item.
bool ControlEnabled(TMainForm& f, const char* name) {
  // A menu is judged by its title action and a button by itself. Direct children are searched
  // first, so the window's own action wins over a deeper action with the same name, such as one in
  // a pick menu.
  if (auto* menu = f.findChild<QMenu*>(name)) return menu->menuAction()->isEnabled();
  if (auto* button = f.findChild<QAbstractButton*>(name)) return button->isEnabled();
  auto* item = f.findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
  if (!item) item = Child<QAction>(f, name);
  return item->isEnabled();
}

TEST(MainForm, EveryCommandShowsItsStateFromEachWayItChanges) {
  WindowWorld w;
  w.Start();
  TMainForm& f = w.Form();
  // Shown, so that the Monitor item reports its own state.
  f.findChild<QAction*>("MenuMonitor", Qt::FindDirectChildrenOnly)->setVisible(true);
  // Checks every field of the window's command state, then every command's control against what
  // EnabledCommands gives for that state.
  const auto expect = [&](const char* step, const TCommandState& state) {
    EXPECT_EQ(f.CommandState().Editing, state.Editing) << step;
    EXPECT_EQ(f.CommandState().LinkCommand, state.LinkCommand) << step;
    EXPECT_EQ(f.CommandState().OnlineStarting, state.OnlineStarting) << step;
    EXPECT_EQ(f.CommandState().OnlineBusy, state.OnlineBusy) << step;
    EXPECT_EQ(f.CommandState().MonitoringMode, state.MonitoringMode) << step;
    EXPECT_EQ(f.CommandState().ReceptionAddable, state.ReceptionAddable) << step;
    EXPECT_EQ(f.CommandState().LoggedIn, state.LoggedIn) << step;
    EXPECT_EQ(f.CommandState().DataFileOpen, state.DataFileOpen) << step;
    const TCommandSet enabled = EnabledCommands(state);
    for (int c = 0; c < kCommandCount; ++c) {
      const char* name = CommandName(static_cast<TCommand>(c));
      EXPECT_EQ(ControlEnabled(f, name), enabled[c]) << step << ", " << name;
    }
  };
  // Memory page, nobody logged in: the status refresh disables the edit commands.
  expect("start", {});
  f.Link().DisableCommCommands(TLinkHold::All);
  expect("a link command runs", {.LinkCommand = TLinkHold::All});
  f.Link().EnableCommCommands();
  f.Online().DisableCommCommands(TLinkHold::All);
  expect("online mode starts", {.OnlineStarting = true});
  f.Online().EnableCommCommands();
  f.Online().ReadingReception(true);
  expect("online mode reads", {.OnlineBusy = true});
  f.MonitorPage().ShowMessagesPanel(true);
  // Reading and monitoring mode can be set at the same time; each flag is kept apart.
  expect("monitoring mode during the read", {.OnlineBusy = true, .MonitoringMode = true});
  f.Online().ReadingReception(false);
  expect("the read ends in monitoring mode", {.MonitoringMode = true});
  // Showing the Monitoring page while still in monitoring mode does not bring the edit commands
  // back.
  f.ShowPage(kvx::kMonitorPage);
  QCoreApplication::processEvents();
  expect("monitoring mode leaves the edit commands", {.MonitoringMode = true});
  f.MonitorPage().ShowMessagesPanel(false);
  QCoreApplication::processEvents();
  expect("monitoring mode left on the Monitoring page", {.Editing = true});
  // ShowReception changes only ReceptionAddable, following AddEnabled.
  kvx::TReceptionOutcome reception;
  reception.AddEnabled = true;
  f.Online().ShowReception(reception);
  expect("a reception to add", {.Editing = true, .ReceptionAddable = true});
  reception.AddEnabled = false;
  f.Online().ShowReception(reception);
  expect("a reception already stored", {.Editing = true});
}

TEST(MainForm, ACaptionEndingInAStarSurvivesTheMarker) {
  WindowWorld w;
  QStringList lng;
  {
    kvx::LineReader r;
    ASSERT_TRUE(r.Open(w.Path("US.lng")));
    lng = r.Lines();
  }
  // A later line wins when a language file is loaded, so this entry replaces tab 1's caption with
  // one that already ends in a star.
  lng << "159 Files*";
  kvx::WriteTextFile(w.Path("US.lng"), lng);
  w.WriteDataFile("good.kvt");
  w.Start({w.Path("good.kvt")});
  QCoreApplication::processEvents();
  TPageControl* pages = w.Form().PageControl();
  EXPECT_EQ(pages->TabBar()->tabText(1), "Files*");
  w.Ws().DataFile.FileSaved = false;
  w.Ws().Changed();
  QCoreApplication::processEvents();
  // The unsaved marker adds exactly one star and later removes only that one, so the caption's own
  // star stays.
  EXPECT_EQ(pages->TabBar()->tabText(1), "Files**");
  w.Ws().DataFile.FileSaved = true;
  w.Ws().Changed();
  QCoreApplication::processEvents();
  EXPECT_EQ(pages->TabBar()->tabText(1), "Files*");
}

TEST(MainForm, SettingsReachTheWindowAndComeBack) {
  WindowWorld w;
  w.WriteSettings({"[Setup]", "PageControl=4", "[ActiveGrid]", "Height=140", "Col2=99", "[MessageGrid]",
                   "Col3=150", "[Window]", "Width=760", "Height=600", "Top=40", "Left=30", "State=0"});
  w.Start();
  TMainForm& f = w.Form();
  // PageControl=4 makes the Monitoring page active even though its tab stays hidden.
  EXPECT_EQ(f.PageControl()->ActivePageIndex(), kvx::kMonitorPage);
  EXPECT_FALSE(f.PageControl()->TabVisible(4));
  // Setting keys count columns from one and ColWidth from zero: Col2=99 is column 1, and
  // HistoryGrid column 8 is written back as Col9.
  EXPECT_EQ(f.findChild<TGrid*>("ActiveGrid")->ColWidth(1), 99);
  EXPECT_EQ(f.findChild<TGrid*>("MessageGrid")->ColWidth(2), 150);
  EXPECT_EQ(f.findChild<TGrid*>("BatteryGrid")->ColCount(), 8);
  EXPECT_EQ(f.size(), QSize(760, 600));
  f.findChild<TGrid*>("HistoryGrid")->SetColWidth(8, 77);
  f.close();
  EXPECT_EQ(w.Setting("Setup", "PageControl"), "4");
  EXPECT_EQ(w.Setting("ActiveGrid", "Height"), "140");
  EXPECT_EQ(w.Setting("HistoryGrid", "Col9"), "77");
  EXPECT_EQ(w.Setting("Window", "Width"), "760");
}

// Start-up builds only what it shows: a grid's view is made when its page first shows.
TEST(MainForm, GridsOfPagesNotShownAreMadeWhenTheirPageShows) {
  WindowWorld w;
  w.Start();
  TMainForm& f = w.Form();
  // A grid counts as made only when its view exists and shows that grid's own model.
  const auto made = [&f](const char* name) {
    TGrid* grid = Child<TGrid>(f, name);
    return grid->ViewMade() && grid->View().model() == &grid->Model();
  };
  // The record views show no grid while there are no records.
  for (const char* name : {"MemGrid", "UserGrid", "HistoryGrid", "BatteryGrid", "MonitorGrid", "ActiveGrid",
                           "DeactiveGrid", "MessageGrid"})
    EXPECT_FALSE(made(name)) << name;
  const struct {
    kvx::MainPage page;
    std::vector<const char*> grids;
  } pages[] = {{kvx::kHistoryPage, {"HistoryGrid"}},
               {kvx::kBatteryPage, {"BatteryGrid"}},
               {kvx::kMonitorPage, {"MonitorGrid", "ActiveGrid", "DeactiveGrid"}}};
  // Each page shown must make its grids, with a visible header as tall as row 0 and one section
  // per column, each section as wide as its column.
  for (const auto& p : pages) {
    f.ShowPage(p.page);
    QCoreApplication::processEvents();
    for (const char* name : p.grids) {
      TGrid* grid = Child<TGrid>(f, name);
      EXPECT_TRUE(made(name)) << name;
      EXPECT_TRUE(grid->View().horizontalHeader()->isVisible()) << name;
      EXPECT_EQ(grid->View().horizontalHeader()->height(), grid->RowHeight(0)) << name;
      EXPECT_EQ(grid->View().horizontalHeader()->count(), grid->ColCount()) << name;
      for (int c = 0; c < grid->ColCount(); ++c)
        EXPECT_EQ(grid->View().horizontalHeader()->sectionSize(c), grid->ColWidth(c)) << name << c;
    }
  }
  // These two grids are still not made after the three pages have shown.
  EXPECT_FALSE(made("MessageGrid"));
  EXPECT_FALSE(made("MemGrid"));
}

// The widths kept for the fixed grids come back the same whether their pages
// were shown in the run or not.
TEST(MainForm, FixedGridWidthsComeBackAsStoredWhetherShownOrNot) {
  // The stored widths include extremes such as 0 and 100000, which must come back unchanged.
  const QStringList stored{"[HistoryGrid]", "Col1=0",   "Col2=1",         "Col3=100000",   "Col9=250",
                           "[BatteryGrid]", "Col1=17",  "Col8=3",         "[MonitorGrid]", "Col4=999",
                           "[ActiveGrid]",  "Col2=99",  "[DeactiveGrid]", "Col1=5",        "[MessageGrid]",
                           "Col1=40",       "Col3=150", "Col9=12"};
  const char* sections[] = {"HistoryGrid", "BatteryGrid",  "MonitorGrid",
                            "ActiveGrid",  "DeactiveGrid", "MessageGrid"};
  // Index 0 holds the run where no page beyond Memory was shown; index 1 holds the run where every
  // page was shown.
  std::map<QString, QString> saved[2];
  for (int shown = 0; shown < 2; ++shown) {
    WindowWorld w;
    w.WriteSettings(stored);
    w.Start();
    if (shown) {
      // Pages are walked by enum value from the User page to the Monitoring page, then back to
      // Memory before closing.
      for (int page = kvx::kUserPage; page <= kvx::kMonitorPage; ++page) {
        w.Form().ShowPage(static_cast<kvx::MainPage>(page));
        QCoreApplication::processEvents();
      }
      w.Form().ShowPage(kvx::kMemoryPage);
    }
    w.Form().close();
    for (const char* section : sections)
      for (int c = 1; c <= 9; ++c) {
        const QString key = QStringLiteral("Col%1").arg(c);
        saved[shown][QString::fromLatin1(section) + u'/' + key] =
            w.Setting(QString::fromLatin1(section), key);
      }
  }
  // Every key must be written with the same value in both runs.
  for (const auto& [key, width] : saved[0])
    EXPECT_EQ(width.toStdString(), saved[1][key].toStdString()) << key.toStdString();
  EXPECT_EQ(saved[0]["HistoryGrid/Col1"], "0");
  EXPECT_EQ(saved[0]["HistoryGrid/Col3"], "100000");
  EXPECT_EQ(saved[0]["HistoryGrid/Col9"], "250");
  EXPECT_EQ(saved[0]["BatteryGrid/Col8"], "3");
  EXPECT_EQ(saved[0]["MessageGrid/Col1"], "40");
  // Neither stored nor ever shown: the width it fits to, never below its default.
  EXPECT_GE(saved[0]["MessageGrid/Col2"].toInt(), 64);
  EXPECT_GE(saved[0]["MessageGrid/Col4"].toInt(), 100);
  // Past the header: no text to fit, the default.
  EXPECT_EQ(saved[0]["ActiveGrid/Col9"], "64");
}

// A column that has no stored width keeps, when its grid was never filled,
// the width it fits to once filled: at each font, the settings hold the same
// widths whether monitoring mode's list was filled in the run or not.
TEST(MainForm, AColumnNeverFilledKeepsTheWidthItFitsToWhenFilled) {
  // Both font sizes are tried, because the width a column fits to depends on the font.
  for (const auto size : {kvx::test::TFontSize::Default, kvx::test::TFontSize::Large}) {
    SCOPED_TRACE(kvx::test::FontSizeName(size));
    const kvx::test::ScopedAppFont font(size);
    std::map<QString, QString> saved[2];
    for (int filled = 0; filled < 2; ++filled) {
      WindowWorld w;
      w.Start();
      // Filling the messages list is the only difference between the two runs.
      if (filled) w.Form().MonitorPage().Monitor().MessageGridRefresh();
      w.Form().close();
      for (int c = 1; c <= 9; ++c) {
        const QString key = QStringLiteral("Col%1").arg(c);
        saved[filled][key] = w.Setting(QStringLiteral("MessageGrid"), key);
      }
    }
    for (const auto& [key, width] : saved[1])
      EXPECT_EQ(saved[0][key].toStdString(), width.toStdString()) << key.toStdString();
  }
}

// The keys of the settings file in file order, as "Section/Key".
QStringList SettingsKeys(const QStringList& lines) {
  QStringList keys;
  QString section;
  for (const QString& line : lines) {
    if (line.startsWith(u'[')) {
      section = line.mid(1, line.indexOf(u']') - 1);
    } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
      keys << section + u'/' + line.left(eq);
    }
  }
  return keys;
}

// Closing writes every key of the settings, in the order a new file gets
// them: a user caption only when it is not its language's default, LastFile
// only with a data file named, every column width of the six fixed grids
// whether its grid was ever filled or not.
TEST(MainForm, ClosingWritesEveryKeyOfTheSettings) {
  const auto keys = [](const char* section, const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out << QLatin1String(section) + u'/' + name;
    return out;
  };
  const auto columns = [](int count) {
    QStringList out;
    for (int c = 1; c <= count; ++c) out << QStringLiteral("Col%1").arg(c);
    return out;
  };
  const QStringList setup{"ConnectionType",
                          "IPAddress",
                          "IPPort",
                          "ComNumber",
                          "ComSpeed",
                          "DumpRead",
                          "BatteryMonitorLevel",
                          "BatteryMonitorSortCol",
                          "BatteryMonitorSortUp",
                          "HistoryMonitorLevel",
                          "HistoryLength",
                          "Language",
                          "MonitorFont",
                          "Welcome",
                          "Backup",
                          "FindLast",
                          "Beep",
                          "SoundCard",
                          "SoundSpeaker",
                          "Download",
                          "Online",
                          "Monitor",
                          "OpenDataFile",
                          "OpenMonitorFile",
                          "OpenDataPath",
                          "OpenMonitorPath",
                          "SortColSingle",
                          "SortColMulti",
                          "SortUpSingle",
                          "SortUpMulti",
                          "MonitorSortCol",
                          "MonitorSortUp",
                          "PageControl"};
  const QStringList captions{"UserID", "User1", "User2", "User3", "User4"};
  const QStringList grids = keys("ActiveGrid", QStringList{"Height"} + columns(9)) +
                            keys("DeactiveGrid", QStringList{"Height"} + columns(9)) +
                            keys("BatteryGrid", columns(8)) + keys("HistoryGrid", columns(9)) +
                            keys("MonitorGrid", columns(9)) + keys("MessageGrid", columns(9)) +
                            keys("Window", {"Width", "Height", "Top", "Left", "State"});
  const struct {
    const char* name;
    bool fileAndCaptions;  // a data file named and every caption changed
    QStringList want;
  } runs[] = {
      {"first start and close", false, keys("Setup", setup + QStringList{"LastMonitorFile"}) + grids},
      {"a named file and changed captions", true,
       keys("Setup", setup + captions + QStringList{"LastFile", "LastMonitorFile"}) + grids},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    WindowWorld w;
    w.Start();
    if (run.fileAndCaptions) {
      // Naming a path is enough to make LastFile appear, and appending " (mine)" makes every
      // caption differ from its default.
      w.Ws().DataFile.DataFilePath = w.Path(QStringLiteral("site.kvt"));
      for (QString& caption : w.Ws().Settings.UserColumnNames) caption += QStringLiteral(" (mine)");
    }
    w.Form().close();
    // The keys are compared as a list, so both the set of keys and their order count.
    EXPECT_EQ(SettingsKeys(w.SettingsLines()), run.want);
    for (const char* section : {"BatteryGrid", "HistoryGrid", "MonitorGrid", "ActiveGrid", "DeactiveGrid"})
      for (int c = 1; c <= 9; ++c) {
        const QString width = w.Setting(QLatin1String(section), QStringLiteral("Col%1").arg(c));
        if (width != "<none>") EXPECT_GE(width.toInt(), 64) << section << c;
      }
  }
}

TEST(MainForm, TheStoredCornerIsTheFramesAndComesBackAsItWas) {
  WindowWorld w;
  w.WriteSettings({"[Window]", "Width=610", "Height=510", "Top=40", "Left=30", "State=0"});
  for (int run = 0; run < 3; ++run) {
    w.Start();
    TMainForm& f = w.Form();
    // Left and Top are stored as the frame's corner, not the client area's, so the test first
    // makes sure the window has a frame.
    EXPECT_NE(f.frameGeometry(), f.geometry()) << "the window has a frame";
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(30, 40)) << run;
    EXPECT_EQ(f.size(), QSize(610, 510)) << run;
    f.close();
    // The program is destroyed before the file is read, and each of the three runs starts again
    // from the values the last close wrote, so any drift would build up.
    w.program.reset();
    EXPECT_EQ(w.Setting("Window", "Left"), "30") << run;
    EXPECT_EQ(w.Setting("Window", "Top"), "40") << run;
    EXPECT_EQ(w.Setting("Window", "Width"), "610") << run;
    EXPECT_EQ(w.Setting("Window", "Height"), "510") << run;
  }
}

TEST(MainForm, AStoredGeometryOffTheScreenIsBroughtOntoIt) {
  struct Case {
    const char* left;
    const char* top;
    const char* width;
    const char* height;
  } cases[] = {
      {"190", "150", "5000", "4000"},
      {"-2147483648", "2147483647", "2147483647", "-2147483648"},
      {"3000", "-900", "650", "520"},
  };
  for (const Case& c : cases) {
    WindowWorld w;
    w.WriteSettings({"[Window]", QStringLiteral("Left=%1").arg(c.left), QStringLiteral("Top=%1").arg(c.top),
                     QStringLiteral("Width=%1").arg(c.width), QStringLiteral("Height=%1").arg(c.height)});
    w.Start();
    TMainForm& f = w.Form();
    const QRect available = f.screen()->availableGeometry();
    // The whole frame must fit inside the available area, and the size must not drop below the
    // window's least size.
    EXPECT_TRUE(available.contains(f.frameGeometry()))
        << c.left << " " << c.top << " " << c.width << " " << c.height << ": " << f.frameGeometry().x() << ","
        << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x" << f.frameGeometry().height()
        << " on " << available.width() << "x" << available.height();
    EXPECT_GE(f.width(), f.minimumWidth());
    EXPECT_GE(f.height(), f.minimumHeight());
  }
}

// Controls that need more room than the screen has (a style sheet's very large font): the window is
// restored smaller than they need, on the screen's available area whole, and its least size too.
TEST(MainForm, AWindowWhoseControlsNeedMoreThanTheScreenIsRestoredOnIt) {
  // The large font applies only while this object lives.
  const kvx::test::ScopedStyleSheet sheet(QStringLiteral("* { font-size: 44pt; }"));
  WindowWorld w;
  w.WriteSettings({"[Window]", "Width=710", "Height=550", "Top=150", "Left=190", "State=0"});
  w.Start();
  TMainForm& f = w.Form();
  QCoreApplication::processEvents();
  const QRect available = f.screen()->availableGeometry();
  const QSize need = f.layout()->totalMinimumSize();
  // This checks the test's own premise: the layout really needs more room than the screen has.
  ASSERT_TRUE(need.width() > available.width() || need.height() > available.height())
      << need.width() << "x" << need.height();
  EXPECT_TRUE(available.contains(f.frameGeometry()))
      << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
      << f.frameGeometry().height() << " on " << available.width() << "x" << available.height();
  EXPECT_LE(f.minimumWidth(), available.width());
  EXPECT_LE(f.minimumHeight(), available.height());
  f.close();
}

TEST(MainForm, AMaximisedWindowKeepsItsNormalGeometryInTheFile) {
  WindowWorld w;
  // State=1 restores the window maximised, while the file keeps the normal geometry and not the
  // maximised one.
  w.WriteSettings({"[Window]", "Width=800", "Height=600", "Top=40", "Left=30", "State=1"});
  w.Start();
  EXPECT_TRUE(w.Form().isMaximized());
  w.Form().close();
  EXPECT_EQ(w.Setting("Window", "State"), "1");
  EXPECT_EQ(w.Setting("Window", "Width"), "800");
  EXPECT_EQ(w.Setting("Window", "Top"), "40");
}

TEST(MainForm, TheRunEndsWithTheMainWindowWhateverElseIsOpen) {
  WindowWorld w;
  w.Start();
  // With quitting on the last window turned off, only the main window's close can end exec; the
  // stubborn window refuses to close.
  QApplication::setQuitOnLastWindowClosed(false);
  // A window that refuses to close does not keep the run going.
  struct Stubborn : QWidget {
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
  } other;
  other.show();
  QTimer::singleShot(0, &w.Form(), &QWidget::close);
  QTimer failSafe;
  failSafe.setSingleShot(true);
  bool timedOut = false;
  // After five seconds the fail-safe quits exec and marks the run as timed out, so a hang fails
  // instead of blocking.
  QObject::connect(&failSafe, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  failSafe.start(5000);
  QApplication::exec();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(other.isVisible());
  // The settings file was written by that close.
  EXPECT_EQ(w.Setting("Setup", "Language"), "US");
}

TEST(MainForm, AFailedStartClosesTheWindowAndWritesNothing) {
  WindowWorld w;
  // Without Tx.def, start-up fails: the window ends up hidden, one message is shown, and no
  // settings file is written.
  QFile::remove(w.Path("Tx.def"));
  w.Start();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.Form().isVisible());
  EXPECT_EQ(w.messages.Texts().size(), 1);
  EXPECT_FALSE(QFile::exists(w.SettingsPath()));
}

TEST(MainForm, Screenshot) {
  WindowWorld w;
  w.WriteDataFile("good.kvt");
  w.Start({w.Path("good.kvt")});
  TMainForm& f = w.Form();
  TGridRows rows;
  rows.Header = QStringList{"Position", "Serial", "Button", "Function", "Channels", "Time"};
  for (int r = 1; r <= 6; ++r)
    rows.Cells.push_back({QString::number(r),
                          QStringLiteral("x0%1").arg(0x1A2B0 + r, 5, 16, QChar(u'0')).toUpper(), "A",
                          "Monostable", "01", "0:01,000"});
  f.findChild<TGrid*>("UserGrid")->SetRows(rows);
  // The file is marked unsaved so that the picture shows the starred tab.
  w.Ws().DataFile.FileSaved = false;
  w.Ws().Changed();
  f.resize(710, 550);
  QCoreApplication::processEvents();
  const QImage shot = f.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), f.size());
  QDir().mkpath(kvx::test::ArtifactDir());
  EXPECT_TRUE(shot.save(kvx::test::ArtifactDir() + "/main_window.png"));
  // The parts that make the window, visible within the picture.
  for (const char* part : {"MainMenu", "ToolBar1", "PanelOnline", "PageControl", "StatusBar", "UserGrid"}) {
    auto* widget = f.findChild<QWidget*>(QLatin1String(part));
    ASSERT_NE(widget, nullptr) << part;
    EXPECT_TRUE(widget->isVisible()) << part;
    // Each part's rectangle, mapped into window coordinates, must lie inside the picture.
    const QRect r(widget->mapTo(&f, QPoint(0, 0)), widget->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), f.size()).contains(r)) << part;
  }
}

// Help, About: the box lists the program folder's models and closes with Escape.
TEST(MainForm, AboutListsTheProgramFoldersModels) {
  WindowWorld w;
  w.Start();
  QString listed;
  // trigger does not return until the modal box closes, so this queued call inspects the box and
  // presses Escape from within the box's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "TAboutForm");
    listed = Child<QTextEdit>(*box, "RxEdit")->toPlainText();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  Child<QAction>(w.Form(), "MenuAbout")->trigger();
  // The list must start with the first model in the program folder, and once the box has closed no
  // modal widget remains.
  EXPECT_TRUE(listed.startsWith("MK1TRA-S 1 relay")) << listed.toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
