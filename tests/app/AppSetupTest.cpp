#include <gtest/gtest.h>

#include <QFile>

#include "ShellWorld.h"
#include "app/AppSetup.h"
#include "app/FileView.h"
#include "app/LanguageFile.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "support/FileBytes.h"

namespace {

using kvx::test::FakeWindow;
using kvx::test::ProgramFolder;
namespace kind = kvx::ColumnKind;

// The dialog answered by a script; every call recorded.
class ScriptedSetup : public TAppSetupShell {
 public:
  std::function<bool(TAppSetupValues&)> script = [](TAppSetupValues&) { return true; };
  std::optional<TAppSetupValues> shown;
  QStringList calls;

  bool RunAppSetup(TAppSetupValues& values) override {
    shown = values;
    calls << "RunAppSetup";
    return script(values);
  }
  void CollectSettings(TAppSettings&) override { calls << "CollectSettings"; }
  void SetSoundOutputs(bool card, bool speaker) override {
    calls << QStringLiteral("SetSoundOutputs %1 %2").arg(card).arg(speaker);
  }
  void RefreshViews() override { calls << "RefreshViews"; }
  void FileViewColumnMoved(int from, int to) override {
    calls << QStringLiteral("FileViewColumnMoved %1 %2").arg(from).arg(to);
  }
  void TruncateHistory(int length) override { calls << QStringLiteral("TruncateHistory %1").arg(length); }
  void ClearHistoryFile() override { calls << "ClearHistoryFile"; }
  void RefreshMonitorGrids() override { calls << "RefreshMonitorGrids"; }
};

// One run of the program without windows over a program folder.
struct SetupRun {
  explicit SetupRun(const QString& appDir) {
    shell.FormCreate(appDir, {});
    shell.FormShow();
  }
  ~SetupRun() {
    shell.FormClose();
    shell.FormDestroy();
  }
  void Setup(std::function<bool(TAppSetupValues&)> script) {
    setup.script = std::move(script);
    command.MenuAppSetupClick();
  }
  QStringList Header() const {
    return FileViewHeader(CurrentColumnMap(ws), ws.Settings.UserColumnNames, ws.LanguageTable);
  }

  TWorkspace ws;
  FakeWindow window;
  TApplicationShell shell{ws, window};
  ScriptedSetup setup;
  TAppSetupCommand command{shell, setup};
};

class AppSetupTest : public testing::Test, public ProgramFolder {
 protected:
  QString Text(int n) const { return run->ws.LanguageTable[n]; }
  std::unique_ptr<SetupRun> Start() { return std::make_unique<SetupRun>(dir.path()); }

  std::unique_ptr<SetupRun> run = Start();
};

TEST_F(AppSetupTest, ShowsTheSettingsOfTheCurrentLayout) {
  TAppSettings& s = run->ws.Settings;
  s.SortColSingle = 4;
  s.SortColMulti = 9;
  s.SortUpMulti = false;
  s.UserColumnVisibleSingle[3] = false;
  s.UserColumnNames[2] = "Door";
  s.HistoryLength = 250;
  s.OpenDataPath = "/data/a.kvt";
  run->ws.RxFunctions.SingleRelay = 2;
  run->Setup([](TAppSetupValues&) { return false; });
  ASSERT_TRUE(run->setup.shown);
  const TAppSetupValues& v = *run->setup.shown;
  EXPECT_EQ(v.Languages, QStringList{"US"});
  EXPECT_EQ(v.Language, "US");
  EXPECT_EQ(v.SortCol, 9);
  EXPECT_FALSE(v.SortUp);
  EXPECT_EQ(v.UserColumnVisible, (std::array<bool, 5>{true, true, true, true, true}));
  EXPECT_EQ(v.UserColumnNames[2], "Door");
  // The Multi layout's header: five user columns, then the fixed ones and two per output.
  EXPECT_EQ(v.Columns, run->Header());
  ASSERT_EQ(v.Columns.size(), 14);
  EXPECT_EQ(v.Columns.mid(0, 3), (QStringList{Text(153), Text(154), "Door"}));
  EXPECT_EQ(v.UserColumnItems, (std::array<int, 5>{0, 1, 2, 3, 4}));
  EXPECT_EQ(v.HistoryLength, 250);
  EXPECT_EQ(v.OpenDataPath, "/data/a.kvt");
  EXPECT_FALSE(v.HistoryClear);
}

TEST_F(AppSetupTest, OkWithoutChangesKeepsTheSettingsAndWritesThem) {
  const TAppSettings before = run->ws.Settings;
  EXPECT_FALSE(QFile::exists(SettingsPath()));
  run->Setup([](TAppSetupValues&) { return true; });
  EXPECT_EQ(run->ws.Settings, before);
  EXPECT_EQ(run->setup.calls, (QStringList{"RunAppSetup", "SetSoundOutputs 0 1", "TruncateHistory 100",
                                           "CollectSettings", "RefreshViews", "RefreshMonitorGrids"}));
  EXPECT_EQ(run->window.calls.count("ApplyLanguage"), 1);
  EXPECT_EQ(Setting("Setup", "Welcome"), "1");
  EXPECT_EQ(Setting("Setup", "Language"), "US");
  EXPECT_EQ(Setting("Window", "Width"), "710");
  // Nothing to store of the column map without a data file and without a change.
  EXPECT_EQ(Setting("Grid_Config", "User_Single"), "<none>");
  EXPECT_EQ(Setting("Setup", "UserSingle1Visible"), "<none>");
}

TEST_F(AppSetupTest, CancelChangesNothing) {
  run.reset();
  WriteSettings({"[Setup]", "Backup=0", "User2=Door"});
  run = Start();
  const TAppSettings before = run->ws.Settings;
  const QByteArray bytes = kvx::test::ReadBytes(SettingsPath());
  run->Setup([](TAppSetupValues& v) {
    v.Backup = true;
    v.Language = "XX";
    v.UserColumnVisible[1] = false;
    v.UserColumnNames[2] = "Gate";
    v.HistoryClear = true;
    return false;
  });
  EXPECT_EQ(run->ws.Settings, before);
  EXPECT_EQ(run->setup.calls, QStringList{"RunAppSetup"});
  EXPECT_EQ(kvx::test::ReadBytes(SettingsPath()), bytes);
}

TEST_F(AppSetupTest, TheValuesGoIntoTheSettingsOfTheCurrentLayout) {
  run->ws.RxFunctions.SingleRelay = 3;
  run->Setup([](TAppSetupValues& v) {
    v.Backup = false;
    v.Welcome = false;
    v.FindLast = true;
    v.SoundCard = true;
    v.SoundSpeaker = false;
    v.Beep = true;
    v.SortCol = 3;
    v.SortUp = false;
    v.BatteryMonitorLevel = 1;
    v.HistoryMonitorLevel = 4;
    v.HistoryLength = 50;
    v.HistoryClear = true;
    v.MonitorFont = "Serif";
    v.StartDownload = true;
    v.StartOnline = true;
    v.StartMonitor = true;
    v.OpenDataFile = true;
    v.OpenMonitorFile = true;
    v.OpenDataPath = "/data/start.kvt";
    v.OpenMonitorPath = "/data/start.mon";
    return true;
  });
  const TAppSettings& s = run->ws.Settings;
  EXPECT_EQ(s.SortColMulti, 3);
  EXPECT_FALSE(s.SortUpMulti);
  EXPECT_EQ(s.SortColSingle, 0);
  EXPECT_TRUE(s.SortUpSingle);
  EXPECT_EQ(run->setup.calls,
            (QStringList{"RunAppSetup", "SetSoundOutputs 1 0", "TruncateHistory 50", "ClearHistoryFile",
                         "CollectSettings", "RefreshViews", "RefreshMonitorGrids"}));
  const struct {
    const char* key;
    const char* value;
  } keys[] = {{"Backup", "0"},
              {"Welcome", "0"},
              {"FindLast", "1"},
              {"SoundCard", "1"},
              {"SoundSpeaker", "0"},
              {"Beep", "1"},
              {"SortColMulti", "3"},
              {"SortUpMulti", "0"},
              {"SortColSingle", "0"},
              {"SortUpSingle", "1"},
              {"BatteryMonitorLevel", "1"},
              {"HistoryMonitorLevel", "4"},
              {"HistoryLength", "50"},
              {"MonitorFont", "Serif"},
              {"Download", "1"},
              {"Online", "1"},
              {"Monitor", "1"},
              {"OpenDataFile", "1"},
              {"OpenMonitorFile", "1"},
              {"OpenDataPath", "/data/start.kvt"},
              {"OpenMonitorPath", "/data/start.mon"}};
  for (const auto& k : keys) EXPECT_EQ(Setting("Setup", k.key), k.value) << k.key;
}

TEST_F(AppSetupTest, ACaptionIsStoredOnlyWhileItDiffersFromItsDefault) {
  run->Setup([](TAppSetupValues& v) {
    v.UserColumnNames[1] = "Door";
    return true;
  });
  EXPECT_EQ(Setting("Setup", "User1"), "Door");
  EXPECT_EQ(Setting("Setup", "UserID"), "<none>");
  // The next opening shows it among the sort columns; set back to the default it leaves the file.
  run->Setup([this](TAppSetupValues& v) {
    v.UserColumnNames[1] = Text(kvx::txt::kUser1Caption);
    return true;
  });
  EXPECT_EQ(run->setup.shown->Columns[1], "Door");
  EXPECT_EQ(Setting("Setup", "User1"), "<none>");
  EXPECT_EQ(run->Header()[1], Text(kvx::txt::kUser1Caption));
}

class AppSetupVisibilityTest : public AppSetupTest, public testing::WithParamInterface<bool> {};

TEST_P(AppSetupVisibilityTest, AHiddenColumnStaysHiddenAfterARestart) {
  run->ws.DataFile.DataFileOpen = GetParam();
  run->Setup([](TAppSetupValues& v) {
    v.UserColumnVisible[2] = false;
    v.SortCol = 2;
    return true;
  });
  const TAppSettings& s = run->ws.Settings;
  EXPECT_EQ(s.UserColumnVisibleSingle, (std::array<bool, 5>{true, true, false, true, true}));
  EXPECT_EQ(s.UserColumnVisibleMulti, (std::array<bool, 5>{true, true, true, true, true}));
  // The column went behind the shown ones, and the sort column with it.
  EXPECT_EQ(s.SortColSingle, 12);
  EXPECT_TRUE(Setting("Grid_Config", "User_Single").startsWith("12,7,8,10,11,0,1,2,3,4,5,6,15,9,"));
  EXPECT_EQ(Setting("Setup", "UserSingle2Visible"), "0");
  EXPECT_EQ(Setting("Setup", "UserMulti2Visible"), "1");
  // The shown File view's widths follow the column.
  EXPECT_EQ(run->setup.calls.filter("FileViewColumnMoved"),
            GetParam() ? QStringList{"FileViewColumnMoved 2 12"} : QStringList());

  run.reset();
  run = Start();
  EXPECT_EQ(run->ws.Settings.UserColumnVisibleSingle, (std::array<bool, 5>{true, true, false, true, true}));
  QStringList header = run->Header();
  EXPECT_EQ(header.size(), 12);
  EXPECT_FALSE(header.contains(Text(kvx::txt::kUser2Caption)));
  EXPECT_EQ(run->ws.Settings.SortColSingle, 12);

  run->ws.DataFile.DataFileOpen = GetParam();
  run->Setup([](TAppSetupValues& v) {
    v.UserColumnVisible[2] = true;
    return true;
  });
  header = run->Header();
  ASSERT_EQ(header.size(), 13);
  EXPECT_EQ(header[12], Text(kvx::txt::kUser2Caption));
  EXPECT_EQ(run->ws.Settings.SortColSingle, 12);
}

INSTANTIATE_TEST_SUITE_P(DataFile, AppSetupVisibilityTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Open" : "Closed"; });

TEST_F(AppSetupTest, WithADataFileOpenTheMapIsStoredAfterEveryOk) {
  run->ws.DataFile.DataFileOpen = true;
  run->Setup([](TAppSetupValues&) { return true; });
  EXPECT_TRUE(Setting("Grid_Config", "User_Single").startsWith("13,7,8,9,10,11,0,1,2,3,4,5,6,15,"));
  EXPECT_EQ(Setting("Setup", "UserMulti4Visible"), "1");
}

// A program folder with a second language whose user caption 1 and dialog caption differ.
class AppSetupLanguageTest : public AppSetupTest {
 protected:
  void SetUp() override {
    kvx::LineReader reader;
    ASSERT_TRUE(reader.Open(Path("US.lng")));
    QStringList lines = reader.Lines();
    for (QString& line : lines)
      if (line.startsWith("154 ")) line = "154 Benutzer 1";
    ASSERT_TRUE(kvx::WriteTextFile(Path("DE.lng"), lines));
    // Only files named by two capitals are offered.
    for (const char* name : {"de.lng", "DEU.lng", "D1.lng", "FRlng"})
      ASSERT_TRUE(kvx::WriteTextFile(Path(name), lines));
    QDir(dir.path()).mkdir("ZZ.lng");
    ASSERT_TRUE(kvx::WriteTextFile(Path("FR.lng"), {"299"}));
  }
};

TEST_F(AppSetupLanguageTest, ANewLanguageReloadsTheTableAndTheDefaultCaptions) {
  run->Setup([](TAppSetupValues& v) {
    v.Language = "DE";
    v.UserColumnNames[2] = "Door";
    return true;
  });
  EXPECT_EQ(run->setup.shown->Languages, (QStringList{"DE", "FR", "US"}));
  const TWorkspace& ws = run->ws;
  EXPECT_EQ(ws.Settings.Language, "DE");
  EXPECT_EQ(ws.LanguageTable[kvx::txt::kUser1Caption], "Benutzer 1");
  EXPECT_EQ(ws.Settings.UserColumnNames[1], "Benutzer 1");
  EXPECT_EQ(ws.Settings.UserColumnNames[2], "Door");
  EXPECT_EQ(ws.RxFunctions.FileName, "RxFncUS.def");
  EXPECT_EQ(run->window.calls.count("ApplyLanguage"), 2);
  EXPECT_TRUE(messages.Texts().isEmpty());
  // The file holds the code saved before the change until the next save.
  EXPECT_EQ(Setting("Setup", "Language"), "US");
  EXPECT_EQ(run->setup.calls.mid(4), (QStringList{"RefreshViews", "RefreshMonitorGrids"}));
}

// An older or other translation that lacks texts the program uses: they read in English, after a
// switch while running as at the next start, never empty or in the language used before.
TEST_F(AppSetupLanguageTest, TextsALanguageFileLacksReadInEnglish) {
  ASSERT_TRUE(kvx::WriteTextFile(Path("CZ.lng"), {"299", "154 Uzivatel 1", "093 Nic k nahrani"}));
  ASSERT_TRUE(kvx::WriteTextFile(Path("SK.lng"), {"299", "154 Pouzivatel 1"}));
  PopisType us;
  ASSERT_TRUE(LoadLanguage(dir.path(), "US", us));
  ASSERT_FALSE(us[kvx::txt::kNothingToUpload].isEmpty());
  ASSERT_FALSE(us[kvx::txt::kEditCharNotStorable].isEmpty());
  auto expectTexts = [&](const PopisType& table, const QString& caption) {
    EXPECT_EQ(table[kvx::txt::kUser1Caption], caption);
    EXPECT_EQ(table[kvx::txt::kNothingToUpload], us[kvx::txt::kNothingToUpload]);
    EXPECT_EQ(table[kvx::txt::kEditCharNotStorable], us[kvx::txt::kEditCharNotStorable]);
    EXPECT_EQ(table[kvx::txt::kMenuFile], us[kvx::txt::kMenuFile]);
  };
  for (const char* code : {"CZ", "SK"})
    run->Setup([code](TAppSetupValues& v) {
      v.Language = code;
      return true;
    });
  ASSERT_EQ(run->ws.Settings.Language, "SK");
  expectTexts(run->ws.LanguageTable, "Pouzivatel 1");
  EXPECT_TRUE(messages.Texts().isEmpty());

  run.reset();
  run = Start();
  ASSERT_EQ(run->ws.Settings.Language, "SK");
  expectTexts(run->ws.LanguageTable, "Pouzivatel 1");
}

// Neither the code nor a single text of a language that fails to load is
// taken: the window, the dialogs and the messages stay in one language.
TEST_F(AppSetupLanguageTest, ALanguageThatDoesNotLoadIsNotTaken) {
  kvx::LineReader reader;
  ASSERT_TRUE(reader.Open(Path("DE.lng")));
  QStringList broken = reader.Lines();
  broken.insert(broken.indexOf("154 Benutzer 1") + 1, "Benutzer 2");
  ASSERT_TRUE(kvx::WriteTextFile(Path("BD.lng"), broken));
  const PopisType before = run->ws.LanguageTable;
  for (const char* code : {"FR", "BD"}) {
    SCOPED_TRACE(code);
    run->Setup([code](TAppSetupValues& v) {
      v.Language = code;
      return true;
    });
    EXPECT_EQ(messages.Texts(), QStringList{"Wrong language file format!"});
    messages.Clear();
    EXPECT_EQ(run->ws.Settings.Language, "US");
    EXPECT_EQ(run->window.calls.count("ApplyLanguage"), 1);
    for (int n = 0; n < before.Size(); ++n) EXPECT_EQ(run->ws.LanguageTable[n], before[n]) << n;
    EXPECT_EQ(run->ws.Settings.UserColumnNames[1], "User 1");
  }
  run.reset();
  EXPECT_EQ(Setting("Setup", "Language"), "US");
}

TEST_F(AppSetupLanguageTest, ACodeDifferingOnlyInCaseCountsAsAChange) {
  run->ws.Settings.Language = "de";
  run->Setup([](TAppSetupValues& v) {
    v.Language = "DE";
    return true;
  });
  EXPECT_EQ(run->ws.Settings.Language, "DE");
  EXPECT_EQ(run->window.calls.count("ApplyLanguage"), 2);
}

TEST(CheckAppSetup, RefusesTextsTheSettingsFileCannotKeep) {
  const QString outside = QString::fromUtf8("\u0416");  // Cyrillic, not in the code page
  struct Case {
    std::function<void(TAppSetupValues&)> edit;
    std::optional<kvx::TRefusal> refusal;
  };
  const Case cases[] = {
      {[](TAppSetupValues&) {}, std::nullopt},
      // Czech letters are in the code page.
      {[](TAppSetupValues& v) { v.UserColumnNames[0] = QString::fromUtf8("Dv\u0159e"); }, std::nullopt},
      {[&](TAppSetupValues& v) { v.UserColumnNames[0] = outside; },
       kvx::TRefusal{"UserIDEdit", kvx::txt::kEditCharNotStorable}},
      {[&](TAppSetupValues& v) {
         v.UserColumnNames[3] = outside;
         v.OpenDataPath = outside;
       },
       kvx::TRefusal{"User3Edit", kvx::txt::kEditCharNotStorable}},
      // A path is refused as a name the settings cannot keep; a "#" is a character like any other.
      {[&](TAppSetupValues& v) { v.OpenDataPath = "/data/" + outside + ".kvt"; },
       kvx::TRefusal{"DataEdit", kvx::txt::kNameNotInCodePage}},
      {[&](TAppSetupValues& v) { v.OpenMonitorPath = outside; },
       kvx::TRefusal{"MonitorEdit", kvx::txt::kNameNotInCodePage}},
      {[&](TAppSetupValues& v) { v.OpenDataPath = "/data/site #2.kvt"; }, std::nullopt},
      {[&](TAppSetupValues& v) { v.OpenMonitorPath = "/data/a\nb.mon"; },
       kvx::TRefusal{"MonitorEdit", kvx::txt::kNameNotInCodePage}},
  };
  for (const Case& c : cases) {
    TAppSetupValues v;
    c.edit(v);
    EXPECT_EQ(CheckAppSetup(v), c.refusal) << (c.refusal ? c.refusal->Control.toStdString() : "none");
  }
}

}  // namespace
