#include <gtest/gtest.h>

#include "ShellWorld.h"

namespace {

using kvx::test::ShellWorld;

const QString kCannotOpen = QStringLiteral("Cannot open or write the file");

struct StartCase {
  const char* name;
  QStringList setup;         // lines of section Setup; "{dir}" is the program folder
  const char* remove;        // a file taken away from the program folder
  const char* arg;           // the first command-line argument, in the program folder
  QStringList messages;      // "*" matches any text
  bool runs;                 // start-up completed
  bool welcome;              // the start panel shown
  const char* dataFilePath;  // expected, in the program folder; "" for none
  bool open;                 // a data file is open
  const char* language;      // Language written at exit; nullptr: no settings file
};

TEST(Startup, CasesFromStartToExit) {
  const StartCase cases[] = {
      {"first run", {}, nullptr, nullptr, {}, true, true, "", false, "US"},
      {"Rx.def missing",
       {},
       "Rx.def",
       nullptr,
       {kCannotOpen + " - Rx.def"},
       false,
       false,
       "",
       false,
       nullptr},
      {"RxFncUS.def missing",
       {},
       "RxFncUS.def",
       nullptr,
       {kCannotOpen + " - RxFncUS.def"},
       false,
       false,
       "",
       false,
       nullptr},
      {"Tx.def missing",
       {},
       "Tx.def",
       nullptr,
       {kCannotOpen + " - Tx.def"},
       false,
       false,
       "",
       false,
       nullptr},
      {"configured language missing",
       {"Language=DE"},
       nullptr,
       nullptr,
       {"DE languge file can not be open!"},
       true,
       true,
       "",
       false,
       "US"},
      {"US missing",
       {},
       "US.lng",
       nullptr,
       {"US languge file can not be open!"},
       false,
       false,
       "",
       false,
       nullptr},
      {"neither language",
       {"Language=DE"},
       "US.lng",
       nullptr,
       {"DE languge file can not be open!", "US languge file can not be open!"},
       false,
       false,
       "",
       false,
       nullptr},
      {"command-line file",
       {"Download=1", "Online=1", "Monitor=1", "OpenDataFile=1", "OpenDataPath={dir}/other.kvt"},
       nullptr,
       "good.kvt",
       {},
       true,
       false,
       "good.kvt",
       true,
       "US"},
      {"command-line file missing", {}, nullptr, "none.kvt", {}, true, true, "", false, "US"},
      {"command-line file unreadable",
       {"Welcome=0"},
       nullptr,
       "bad.kvt",
       {"*"},
       true,
       false,
       "",
       false,
       "US"},
      {"OpenDataFile empty path",
       {"Welcome=0", "OpenDataFile=1"},
       nullptr,
       nullptr,
       {},
       true,
       false,
       "",
       false,
       "US"},
      {"OpenDataFile missing path",
       {"Welcome=0", "OpenDataFile=1", "OpenDataPath={dir}/none.kvt"},
       nullptr,
       nullptr,
       {},
       true,
       false,
       "none.kvt",
       false,
       "US"},
      {"OpenDataFile good path",
       {"Welcome=0", "OpenDataFile=1", "OpenDataPath={dir}/good.kvt"},
       nullptr,
       nullptr,
       {},
       true,
       false,
       "good.kvt",
       true,
       "US"},
      {"OpenDataFile unreadable",
       {"Welcome=0", "OpenDataFile=1", "OpenDataPath={dir}/bad.kvt"},
       nullptr,
       nullptr,
       {"*"},
       true,
       false,
       "",
       false,
       "US"},
      {"Welcome with OpenDataFile",
       {"Welcome=1", "OpenDataFile=1", "OpenDataPath={dir}/good.kvt"},
       nullptr,
       nullptr,
       {},
       true,
       true,
       "good.kvt",
       true,
       "US"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShellWorld w;
    w.WriteDataFile(QStringLiteral("good.kvt"));
    kvx::WriteTextFile(w.Path("bad.kvt"), {"no model", "x"});
    if (!c.setup.isEmpty()) {
      QStringList lines{"[Setup]"};
      for (QString line : c.setup) lines << line.replace("{dir}", w.dir.path());
      w.WriteSettings(lines);
    }
    if (c.remove) {
      ASSERT_TRUE(QFile::remove(w.Path(c.remove)));
    }
    const QStringList before = w.SettingsLines();
    const QStringList args = c.arg ? QStringList{w.Path(c.arg)} : QStringList{};

    w.Start(args);
    w.shell.FormActivate();
    const QStringList texts = w.messages.Texts();
    ASSERT_EQ(texts.size(), c.messages.size()) << texts.join(" | ").toStdString();
    for (int i = 0; i < texts.size(); ++i) {
      if (c.messages[i] != "*") {
        EXPECT_EQ(texts[i], c.messages[i]);
      }
      EXPECT_EQ(w.messages.Messages()[i].caption, "Varnel");
    }
    EXPECT_EQ(w.ws.Startup.StartupDone, c.runs);
    EXPECT_EQ(w.window.calls.contains("CloseMainWindow"), !c.runs);
    EXPECT_EQ(w.window.calls.contains("ShowWelcome") || w.window.calls.contains("ShowWelcome after paint"),
              c.welcome);
    const QString expectedPath = *c.dataFilePath ? w.Path(c.dataFilePath) : QString();
    EXPECT_EQ(w.ws.DataFile.DataFilePath, expectedPath);
    EXPECT_EQ(w.ws.DataFile.DataFileOpen, c.open);
    if (c.open) {
      // As File > Open leaves it: saved, and not what a receiver holds.
      EXPECT_TRUE(w.ws.DataFile.FileSaved);
      EXPECT_TRUE(w.ws.Memory.MemoryChanged);
      EXPECT_TRUE(w.window.calls.contains("RefreshUserInfo"));
      EXPECT_TRUE(w.window.calls.contains("ShowPage 1"));
    }
    // The command-line file skips every start-up action.
    EXPECT_FALSE(w.window.calls.contains("MenuDownloadClick"));
    if (c.runs) {
      EXPECT_EQ(w.ws.RxFunctions.FileName, "RxFncUS.def");
    }

    w.Stop();
    // A run that did not start writes nothing.
    if (!c.language) {
      EXPECT_EQ(w.SettingsLines(), before);
    }
    if (c.language) {
      EXPECT_EQ(w.Setting("Setup", "Language"), c.language);
      EXPECT_EQ(w.Setting("Setup", "LastFile"), *c.dataFilePath ? expectedPath : QString("<none>"));
    }
  }
}

TEST(Startup, ActionsRunOnceInOrderOnTheFirstActivation) {
  ShellWorld w;
  w.WriteSettings({"[Setup]", "Monitor=1", "Download=1", "Online=1", "Welcome=0"});
  w.Start();
  w.window.calls.clear();
  w.shell.FormActivate();
  w.shell.FormActivate();
  EXPECT_EQ(w.window.calls, (QStringList{"MenuDownloadClick", "MenuOnlineClick", "MenuMonitorClick"}));
}

// The start panel lets the main window come up first, unless the start-up
// files or actions may show something before its first paint: they find the
// panel shown.
TEST(Startup, ThePanelWaitsForTheFirstPaintOnlyWhenNothingElseComesUp) {
  const struct {
    const char* setting;
    const char* call;
  } cases[] = {
      {"Welcome=1", "ShowWelcome after paint"},
      {"OpenDataFile=1", "ShowWelcome"},
      {"OpenMonitorFile=1", "ShowWelcome"},
      {"Download=1", "ShowWelcome"},
      {"Online=1", "ShowWelcome"},
      {"Monitor=1", "ShowWelcome"},
      {"OpenDataFile=0", "ShowWelcome after paint"},
      {"Download=0", "ShowWelcome after paint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ShellWorld w;
    w.WriteSettings({"[Setup]", c.setting});
    w.Start();
    EXPECT_EQ(w.window.calls.filter(QStringLiteral("ShowWelcome")), QStringList{c.call});
  }
}

TEST(Startup, TheMonitoringFileOpensEvenWithACommandLineFile) {
  ShellWorld w;
  w.WriteDataFile("good.kvt");
  w.WriteSettings({"[Setup]", "OpenMonitorFile=1", "OpenMonitorPath=" + w.Path("set.mon")});
  w.Start({w.Path("good.kvt")});
  EXPECT_TRUE(w.window.calls.contains("OpenMonitorFile set.mon"));

  ShellWorld off;
  off.WriteSettings({"[Setup]", "OpenMonitorFile=0", "OpenMonitorPath=" + off.Path("set.mon")});
  off.Start();
  EXPECT_FALSE(off.window.calls.contains("OpenMonitorFile set.mon"));
}

TEST(Startup, ABackupFolderThatCannotBeMadeIsReportedAndStartUpGoesOn) {
  ShellWorld w;
  kvx::WriteTextFile(w.Path("Backup"), {"a file in the way"});
  w.shell.FormCreate(w.dir.path(), {});
  EXPECT_EQ(w.messages.Texts(), QStringList{"Cannot create " + w.Path("Backup")});
  EXPECT_EQ(w.ws.RxFunctions.AppDir, w.dir.path());
  w.messages.Clear();
  w.shell.FormShow();
  EXPECT_TRUE(w.ws.Startup.StartupDone);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(Startup, TheBackupFolderIsMadeAndTheOrderOfStartUpHolds) {
  ShellWorld w;
  w.Start();
  EXPECT_TRUE(QFileInfo(w.Path("Backup")).isDir());
  EXPECT_EQ(w.window.calls,
            (QStringList{"ApplyLanguage", "ApplySettings", "EnableCommCommands", "ShowWelcome after paint"}));
  w.window.calls.clear();
  w.ws.Link.LoggedIn = true;
  w.ws.Views.MemGridLayout = TViewLayout::Single;
  w.Stop();
  EXPECT_EQ(w.window.calls, (QStringList{"CollectSettings", "Logout"}));
  EXPECT_EQ(w.Setting("MemGrid_Single", "Col7"), "17");
}

}  // namespace
