#include <gtest/gtest.h>

#include <functional>
#include "ShellWorld.h"

#include "app/ColumnMap.h"

namespace {

using kvx::test::ShellWorld;

QStringList Golden(const char* name) {
  kvx::LineReader r;
  EXPECT_TRUE(r.Open(kvx::test::FixtureDir() + u'/' + QLatin1String(name)));
  return r.Lines();
}

TEST(SettingsFile, TheFirstCleanExitWritesTheGoldenFile) {
  ShellWorld w;
  w.Start();
  w.Stop();
  EXPECT_EQ(w.SettingsLines(), Golden("settings_first_exit.ini"));
  QFile f(w.SettingsPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("[Setup]\r\nConnectionType=0\r\n"));
}

TEST(SettingsFile, AFirstRunHasTheDefaults) {
  ShellWorld w;
  w.Start();
  const TAppSettings& s = w.ws.Settings;
  EXPECT_EQ(w.shell.Connection.ConnectionType, 0);
  EXPECT_EQ(w.shell.Connection.ComNumber, 1);
  EXPECT_EQ(w.shell.Connection.ComSpeed, 9600);
  EXPECT_EQ(w.shell.Connection.IPAddress, "192.168.1.1");
  EXPECT_EQ(w.shell.Connection.IPPort, "10001");
  EXPECT_TRUE(s.Welcome);
  EXPECT_TRUE(s.Backup);
  EXPECT_TRUE(s.SoundSpeaker);
  EXPECT_FALSE(s.SoundCard);
  EXPECT_EQ(s.BatteryMonitorLevel, 3);
  EXPECT_EQ(s.HistoryMonitorLevel, 3);
  EXPECT_EQ(s.HistoryLength, 100);
  EXPECT_EQ(s.Window, QRect(190, 150, 710, 550));
  EXPECT_EQ(s.WindowState, wsNormal);
  EXPECT_EQ(s.UserColumnNames[0], "User ID");
  EXPECT_EQ(s.UserColumnNames[4], "User 4");
  EXPECT_EQ(s.UserColumnsSingle, (std::vector<int>{12, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 15}));
  EXPECT_EQ(s.UserColumnsMulti.size(), 49u);
  EXPECT_EQ(w.shell.SettingsFile.VisibleUserColumns(), 5);
  EXPECT_EQ(w.window.applied, s);
}

TEST(SettingsFile, EveryFieldSurvivesARoundTrip) {
  ShellWorld w;
  w.Start();
  TAppSettings& s = w.ws.Settings;
  s.MonitorFont = "Sans";
  s.Welcome = false;
  s.Backup = false;
  s.FindLast = true;
  s.Beep = true;
  s.SoundCard = true;
  s.SoundSpeaker = false;
  s.SortColSingle = 5;
  s.SortColMulti = -1;
  s.SortUpSingle = false;
  s.SortUpMulti = false;
  s.StartDownload = true;
  s.StartOnline = true;
  s.StartMonitor = true;
  s.OpenDataFile = true;
  s.OpenMonitorFile = true;
  s.OpenDataPath = "/x/a.kvt";
  s.OpenMonitorPath = "/x/b.mon";
  s.BatteryMonitorLevel = 1;
  s.BatteryMonitorSortCol = 4;
  s.BatteryMonitorSortUp = false;
  s.HistoryMonitorLevel = 2;
  s.HistoryLength = 7;
  s.MonitorSortCol = 2;
  s.MonitorSortUp = false;
  s.PageControl = 4;
  s.LastMonitorFile = "/x/c.mon";
  s.UserColumnNames = {"Door", "User 1", "Floor", "", "Key"};
  s.UserColumnVisibleSingle = {false, true, false, true, true};
  s.UserColumnVisibleMulti = {true, false, true, false, false};
  for (int g = 0; g < kFixedGridCount; ++g)
    for (int& width : s.GridWidths[g]) width += 10 * g + 1;
  s.ActivePanelHeight = 140;
  s.DeactivePanelHeight = 150;
  s.Window = QRect(10, 20, 800, 600);
  w.ws.DataFile.DataFilePath = "/x/a.kvt";
  w.shell.Connection.ConnectionType = 1;
  w.shell.Connection.IPAddress = "127.0.0.1";
  w.shell.Connection.IPPort = "2000";
  w.shell.Connection.ComNumber = 5;
  w.shell.Connection.ComSpeed = 19200;
  w.shell.Connection.DumpRead = true;
  TColumnMap map = TColumnMap::FromList({0, 7, 8, 100, 11}, s.UserColumnVisibleSingle, 0);
  w.shell.SettingsFile.StoreColumnMap(map);
  const TAppSettings saved = s;
  w.Stop();
  const QStringList file = w.SettingsLines();

  ShellWorld back;
  back.WriteSettings(file);
  back.Start();
  TAppSettings expected = saved;
  expected.LastFile = "/x/a.kvt";
  expected.UserColumnsSingle.assign(map.Entries().begin(), map.Entries().end());
  EXPECT_EQ(back.ws.Settings, expected);
  EXPECT_EQ(back.ws.DataFile.LastFilePath, "/x/a.kvt");
  EXPECT_EQ(back.shell.Connection.ConnectionType, 1);
  EXPECT_EQ(back.shell.Connection.IPAddress, "127.0.0.1");
  EXPECT_EQ(back.shell.Connection.IPPort, "2000");
  EXPECT_EQ(back.shell.Connection.ComNumber, 5);
  EXPECT_EQ(back.shell.Connection.ComSpeed, 19200);
  EXPECT_TRUE(back.shell.Connection.DumpRead);
  EXPECT_EQ(back.shell.SettingsFile.VisibleUserColumns(), 3);
  // A caption equal to its language default is not kept in the file.
  EXPECT_EQ(back.Setting("Setup", "User1"), "<none>");
  EXPECT_EQ(back.Setting("Setup", "UserID"), "Door");
}

TEST(SettingsFile, EveryNumberIsReadWithinItsRange) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::function<int(const ShellWorld&)> read;
    int want;
  } cases[] = {
      {"Window", "Width", "2147483647", [](const ShellWorld& w) { return w.ws.Settings.Window.width(); },
       100000},
      {"Window", "Height", "-5", [](const ShellWorld& w) { return w.ws.Settings.Window.height(); }, 1},
      {"Window", "Top", "-2147483648", [](const ShellWorld& w) { return w.ws.Settings.Window.top(); },
       -100000},
      {"Window", "Left", "2147483647", [](const ShellWorld& w) { return w.ws.Settings.Window.left(); },
       100000},
      {"Setup", "ConnectionType", "7", [](const ShellWorld& w) { return w.shell.Connection.ConnectionType; },
       1},
      {"Setup", "ComNumber", "0", [](const ShellWorld& w) { return w.shell.Connection.ComNumber; }, 1},
      {"Setup", "ComNumber", "99", [](const ShellWorld& w) { return w.shell.Connection.ComNumber; }, 32},
      {"Setup", "ComSpeed", "-9600", [](const ShellWorld& w) { return w.shell.Connection.ComSpeed; }, 1},
      {"Setup", "BatteryMonitorLevel", "9",
       [](const ShellWorld& w) { return w.ws.Settings.BatteryMonitorLevel; }, 4},
      {"Setup", "HistoryMonitorLevel", "-1",
       [](const ShellWorld& w) { return w.ws.Settings.HistoryMonitorLevel; }, 0},
      {"Setup", "HistoryLength", "2147483647",
       [](const ShellWorld& w) { return w.ws.Settings.HistoryLength; }, 99999},
      {"Setup", "HistoryLength", "0", [](const ShellWorld& w) { return w.ws.Settings.HistoryLength; }, 1},
      {"Setup", "BatteryMonitorSortCol", "-2147483648",
       [](const ShellWorld& w) { return w.ws.Settings.BatteryMonitorSortCol; }, -1},
      {"Setup", "MonitorSortCol", "1000", [](const ShellWorld& w) { return w.ws.Settings.MonitorSortCol; },
       59},
      {"BatteryGrid", "Col1", "2147483647",
       [](const ShellWorld& w) { return w.ws.Settings.Widths(TFixedGrid::BatteryGrid)[0]; }, 100000},
      // No width: the grid fits the column.
      {"MessageGrid", "Col3", "-64",
       [](const ShellWorld& w) { return w.ws.Settings.Widths(TFixedGrid::MessageGrid)[2]; },
       kvx::kFitColumnWidth},
      {"HistoryGrid", "Col3", "wide",
       [](const ShellWorld& w) { return w.ws.Settings.Widths(TFixedGrid::HistoryGrid)[2]; },
       kvx::kFitColumnWidth},
      {"HistoryGrid", "Col3", "0",
       [](const ShellWorld& w) { return w.ws.Settings.Widths(TFixedGrid::HistoryGrid)[2]; }, 0},
      {"ActiveGrid", "Height", "2147483647",
       [](const ShellWorld& w) { return w.ws.Settings.ActivePanelHeight; }, 100000},
      {"DeactiveGrid", "Height", "-1", [](const ShellWorld& w) { return w.ws.Settings.DeactivePanelHeight; },
       0},
      {"UserGrid_Single", "Col2", "2147483647",
       [](const ShellWorld& w) { return w.shell.SettingsFile.LoadFileViewWidths(TViewLayout::Single)[1]; },
       100000},
      {"MemGrid_Multi", "Col1", "-2147483648",
       [](const ShellWorld& w) { return w.shell.SettingsFile.LoadMemoryViewWidths(TViewLayout::Multi)[0]; },
       kvx::kFitColumnWidth},
  };
  for (const Case& c : cases) {
    ShellWorld w;
    w.WriteSettings({QStringLiteral("[%1]").arg(c.section), QStringLiteral("%1=%2").arg(c.key, c.value)});
    w.Start();
    EXPECT_EQ(c.read(w), c.want) << c.section << " " << c.key << "=" << c.value;
  }
}

TEST(SettingsFile, WindowStates) {
  {
    // Maximised: the state is written, the normal geometry of the file stays.
    ShellWorld w;
    w.WriteSettings({"[Window]", "Width=900", "Height=700", "Top=5", "Left=6", "State=0"});
    w.Start();
    w.window.collect = [](TAppSettings& s) {
      s.WindowState = wsMaximized;
      s.Window = QRect(0, 0, 1920, 1080);
    };
    w.Stop();
    EXPECT_EQ(w.Setting("Window", "State"), "1");
    EXPECT_EQ(w.Setting("Window", "Width"), "900");
    EXPECT_EQ(w.Setting("Window", "Left"), "6");
  }
  for (const auto& [stored, read] :
       {std::pair{"7", wsNormal}, {"2", wsMinimized}, {"1", wsMaximized}, {"-1", wsNormal}}) {
    ShellWorld w;
    w.WriteSettings({"[Window]", QStringLiteral("State=") + stored});
    w.Start();
    EXPECT_EQ(w.ws.Settings.WindowState, read) << stored;
  }
}

TEST(SettingsFile, AChangedCaptionSurvivesAndADefaultOneFollowsTheLanguage) {
  ShellWorld w;
  w.WriteSettings({"[Setup]", "UserID=User ID", "User2=Gate"});
  w.Start();
  EXPECT_EQ(w.ws.Settings.UserColumnNames[2], "Gate");
  w.Stop();
  EXPECT_EQ(w.Setting("Setup", "UserID"), "<none>");
  EXPECT_EQ(w.Setting("Setup", "User2"), "Gate");
}

TEST(SettingsFile, AHandEditedFileStartsNormallyAndIsUpdatedInPlace) {
  ShellWorld w;
  w.WriteSettings({"; my notes", "[Setup]", "dumpread=1", "SortColSingle=999", "SortColMulti=-9",
                   "PageControl=9", "HistoryLength=0", "[Grid_Config]", "User_Single=7,8,x,", "[Window]",
                   "State=7"});
  w.Start();
  EXPECT_TRUE(w.ws.Startup.StartupDone);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  EXPECT_TRUE(w.shell.Connection.DumpRead);
  EXPECT_EQ(w.ws.Settings.SortColSingle, 59);
  EXPECT_EQ(w.ws.Settings.SortColMulti, -1);
  EXPECT_EQ(w.ws.Settings.PageControl, 4);
  EXPECT_EQ(w.ws.Settings.HistoryLength, 1);
  EXPECT_EQ(w.ws.Settings.WindowState, wsNormal);
  EXPECT_EQ(w.ws.Settings.UserColumnsSingle, (std::vector<int>{7, 8, 99}));
  w.Stop();
  const QStringList lines = w.SettingsLines();
  EXPECT_EQ(lines.mid(0, 3), (QStringList{"; my notes", "[Setup]", "dumpread=1"}));
  EXPECT_TRUE(lines.contains("SortColSingle=59"));
  EXPECT_TRUE(lines.contains("PageControl=4"));
  EXPECT_TRUE(lines.contains("User_Single=7,8,x,"));
  EXPECT_TRUE(lines.contains("State=0"));
  EXPECT_EQ(lines.count("[Setup]"), 1);
}

TEST(SettingsFile, RecordViewWidthsAreSavedOnlyForAGridBuiltAndUnderItsLayout) {
  ShellWorld w;
  w.Start();
  TSettingsFile& file = w.shell.SettingsFile;
  file.SaveMemoryViewWidths({1, 2, 3});
  file.SaveFileViewWidths({4, 5, 6});
  EXPECT_EQ(w.Setting("MemGrid_Single", "Col1"), "<none>");
  EXPECT_EQ(w.Setting("UserGrid_Single", "Col1"), "<none>");

  // Built Multi, then the function table changed: the widths stay Multi's.
  w.ws.Views.MemGridLayout = TViewLayout::Multi;
  std::vector<int> wide(30);
  for (int i = 0; i < 30; ++i) wide[i] = 100 + i;
  file.SaveMemoryViewWidths(wide);
  EXPECT_EQ(w.Setting("MemGrid_Multi", "Col30"), "129");
  EXPECT_EQ(w.Setting("MemGrid_Single", "Col1"), "<none>");
  EXPECT_EQ(file.LoadMemoryViewWidths(TViewLayout::Multi), wide);

  // Thirteen File view columns of the Single layout all come back.
  w.ws.Views.UserGridLayout = TViewLayout::Single;
  const std::vector<int> thirteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  file.SaveFileViewWidths(thirteen);
  const std::vector<int> back = file.LoadFileViewWidths(TViewLayout::Single);
  ASSERT_EQ(back.size(), 60u);
  EXPECT_EQ(std::vector<int>(back.begin(), back.begin() + 13), thirteen);
  EXPECT_EQ(back[13], kvx::kFitColumnWidth);
}

// A record view's column without a width of its own (a stored value that is none, or none at all)
// saves as no key, so that nothing stale stands for a width at the next start; a fixed grid's keeps
// every key, the default where the window gave no width.
TEST(SettingsFile, AColumnWithoutAWidthKeepsNoKey) {
  ShellWorld w;
  w.WriteSettings({"[MemGrid_Single]", "Col1=-5", "Col2=wide", "[HistoryGrid]", "Col3=-1"});
  w.Start();
  TSettingsFile& file = w.shell.SettingsFile;
  const std::vector<int> widths = file.LoadMemoryViewWidths(TViewLayout::Single);
  EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 3),
            (std::vector<int>{kvx::kFitColumnWidth, kvx::kFitColumnWidth, kvx::kFitColumnWidth}));
  w.ws.Views.MemGridLayout = TViewLayout::Single;
  file.SaveMemoryViewWidths({kvx::kFitColumnWidth, kvx::kFitColumnWidth, 70});
  EXPECT_EQ(w.Setting("MemGrid_Single", "Col1"), "<none>");
  EXPECT_EQ(w.Setting("MemGrid_Single", "Col2"), "<none>");
  EXPECT_EQ(w.Setting("MemGrid_Single", "Col3"), "70");
  w.ws.Settings.Widths(TFixedGrid::HistoryGrid)[2] = kvx::kFitColumnWidth;
  w.ws.Settings.Widths(TFixedGrid::MessageGrid)[3] = kvx::kFitColumnWidth;
  file.SaveSettings();
  EXPECT_EQ(w.Setting("HistoryGrid", "Col3"), "64");
  EXPECT_EQ(w.Setting("MessageGrid", "Col4"), "100");
}

TEST(SettingsFile, AFailedWriteIsReportedOnce) {
  ShellWorld w;
  w.Start();
  kvx::WriteTextFile(w.config.Path("file"), {"x"});
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(w.config.Path("file/sub")));
  w.shell.SettingsFile.SaveSettings();
  w.shell.SettingsFile.StoreColumnMap(TColumnMap());
  EXPECT_EQ(w.messages.Texts(),
            QStringList{"Cannot open or write the file - " + w.config.Path("file/sub/VarnelProj.ini")});
}

// A text the file cannot hold keeps the key's old value: a caption is reported once a run; a file's
// name, which is any name the file system takes, leaves the key without a word.
TEST(SettingsFile, ATextTheFileCannotHoldKeepsItsOldValue) {
  const QStringList stored{"[Setup]",
                           "LastFile=/old.kvt",
                           "LastMonitorFile=/old.mon",
                           "OpenDataPath=/start.kvt",
                           "OpenMonitorPath=/start.mon",
                           "User2=Gate"};
  const QString cyrillic = QString::fromUtf8("/home/\u042E\u0440\u0438\u0439/site");
  const QString twoLines = QStringLiteral("/home/u/two\nlines");
  struct Case {
    const char* key;
    std::function<void(TWorkspace&, const QString&)> set;
    QString value;
    bool reported;
  };
  const auto lastFile = [](TWorkspace& ws, const QString& v) { ws.DataFile.DataFilePath = v + ".kvt"; };
  const auto lastMonitor = [](TWorkspace& ws, const QString& v) { ws.Settings.LastMonitorFile = v + ".mon"; };
  const auto openData = [](TWorkspace& ws, const QString& v) { ws.Settings.OpenDataPath = v + ".kvt"; };
  const auto openMonitor = [](TWorkspace& ws, const QString& v) { ws.Settings.OpenMonitorPath = v + ".mon"; };
  const auto caption = [](TWorkspace& ws, const QString& v) { ws.Settings.UserColumnNames[2] = v; };
  const Case cases[] = {
      {"LastFile", lastFile, cyrillic, false},           {"LastFile", lastFile, twoLines, false},
      {"LastMonitorFile", lastMonitor, cyrillic, false}, {"OpenDataPath", openData, cyrillic, false},
      {"OpenMonitorPath", openMonitor, twoLines, false}, {"User2", caption, cyrillic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.toStdString());
    ShellWorld w;
    w.WriteSettings(stored);
    w.Start();
    const QString before = w.Setting("Setup", c.key);
    c.set(w.ws, c.value);
    w.shell.SettingsFile.SaveSettings();
    w.shell.SettingsFile.SaveSettings();
    EXPECT_EQ(w.Setting("Setup", c.key), before);
    EXPECT_EQ(w.Setting("Setup", "Language"), "US");
    EXPECT_EQ(w.messages.Texts(), c.reported
                                      ? QStringList{"Cannot open or write the file - " + w.SettingsPath()}
                                      : QStringList());
  }
}

}  // namespace
