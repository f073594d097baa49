#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "ShellWorld.h"
#include "app/LanguageFile.h"
#include "app/forms/AppSetupForm.h"
#include "app/forms/Program.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/NumberedLanguage.h"

namespace {

using kvx::test::Child;

// The start-up files' choosers answered from a script.
class ScriptedFiles : public TAppSetupFiles {
 public:
  std::optional<QString> answer;
  QStringList asked;
  bool ChooseDataFile(QString& path) override { return Answer("data " + path, path); }
  bool ChooseMonitorFile(QString& path) override { return Answer("monitor " + path, path); }

 private:
  bool Answer(const QString& question, QString& path) {
    asked << question;
    if (!answer) return false;
    path = *answer;
    return true;
  }
};

// Values unlike the defaults in every field the dialog shows.
TAppSetupValues SampleValues() {
  TAppSetupValues v;
  v.Languages = {"CZ", "DE", "US"};
  v.Language = "DE";
  v.Backup = false;
  v.Welcome = false;
  v.FindLast = true;
  v.SoundSpeaker = false;
  v.SoundCard = true;
  v.Beep = true;
  v.Columns = {"User ID", "User 1", "Position", "Serial", "User 3"};
  v.SortCol = 3;
  v.SortUp = false;
  v.UserColumnItems = {0, 1, -1, 4, -1};
  v.UserColumnNames = {"Number", "Door", "User 2", "Gate", "User 4"};
  v.UserColumnVisible = {true, true, false, true, false};
  v.BatteryMonitorLevel = 1;
  v.HistoryMonitorLevel = 4;
  v.HistoryLength = 12345;
  const QStringList fonts = QFontDatabase::families();
  v.MonitorFont = fonts.isEmpty() ? QStringLiteral("Tahoma") : fonts.last();
  v.StartDownload = true;
  v.StartOnline = false;
  v.StartMonitor = true;
  v.OpenDataFile = true;
  v.OpenMonitorFile = true;
  v.OpenDataPath = "/data/start.kvt";
  v.OpenMonitorPath = "/data/start.mon";
  return v;
}

class AppSetupFormTest : public testing::Test {
 protected:
  void Show(const TAppSetupValues& values) {
    form.Values = values;
    form.Files = &files;
    form.show();
  }
  template <class W>
  W* Get(const char* name) {
    return Child<W>(form, name);
  }
  bool Ticked(const char* box) { return Get<QAbstractButton>(box)->isChecked(); }
  void Click(const char* control) { Get<QAbstractButton>(control)->click(); }

  PopisType texts = kvx::test::NumberedLanguage();
  TAppSetupForm form{texts};
  ScriptedFiles files;
  kvx::test::MessageRecorder messages;
};

TEST_F(AppSetupFormTest, TextsPagesAndHiddenControls) {
  Show(SampleValues());
  kvx::test::ExpectTexts(form, TAppSetupForm::Texts(), texts);
  auto* pages = Get<QTabWidget>("PageControl1");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->widget(0)->objectName(), "BasicPage");
  EXPECT_EQ(pages->widget(1)->objectName(), "StartUpPage");
  EXPECT_EQ(pages->widget(2)->objectName(), "OnlinePage");
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_TRUE(pages->isTabVisible(1));
  EXPECT_FALSE(pages->isTabVisible(2));
  for (const char* hidden :
       {"MonitorGroup", "OpenMonitorBox", "OnlineBox", "MonitorBox", "MonitorEdit", "OpenMonitorButton"})
    EXPECT_TRUE(Get<QWidget>(hidden)->isHidden()) << hidden;
  for (const char* shown : {"LanguageCombo", "BackupBox", "SoundRadioGroup", "UserGroup", "SortGroup",
                            "WelcomeBox", "OpenDataBox", "DownloadBox", "DataEdit", "OpenDataButton"})
    EXPECT_FALSE(Get<QWidget>(shown)->isHidden()) << shown;
  for (const char* control :
       {"LanguageLabel",      "ColLabel",         "ColCombo",         "ColUp",        "ColDown",
        "VisibleLabel",       "UserIDLabel",      "UserIDEdit",       "User4Edit",    "VisibleBoxID",
        "VisibleBox4",        "MonitorTestLabel", "MonitorFontCombo", "BeepBox",      "FindBox",
        "HistoryLengthGroup", "HistoryEdit",      "HistoryClearBox",  "HistoryRadio", "BatteryRadio",
        "OKButton",           "CancelButton"})
    Get<QWidget>(control);
  EXPECT_EQ(Get<QSpinBox>("HistoryEdit")->minimum(), 1);
  EXPECT_EQ(Get<QSpinBox>("HistoryEdit")->maximum(), 99999);
  EXPECT_EQ(Get<QLineEdit>("User2Edit")->maxLength(), 20);
  EXPECT_EQ(Get<QComboBox>("LanguageCombo")->lineEdit()->maxLength(), 2);
  EXPECT_TRUE(Get<QPushButton>("OKButton")->isDefault());
}

TEST_F(AppSetupFormTest, ScreenshotOfEachPage) {
  PopisType us;
  ASSERT_TRUE(LoadLanguage(kvx::test::DataDir(), "US", us));
  TAppSetupForm shown(us);
  shown.Values = SampleValues();
  shown.show();
  auto* pages = Child<QTabWidget>(shown, "PageControl1");
  for (int page = 0; page < pages->count(); ++page) {
    pages->setTabVisible(page, true);
    pages->setCurrentIndex(page);
    kvx::test::SaveScreenshot(shown, "AppSetupForm-" + pages->widget(page)->objectName());
  }
}

TEST_F(AppSetupFormTest, OkWithoutEditsGivesTheValuesBack) {
  const TAppSetupValues v = SampleValues();
  Show(v);
  EXPECT_EQ(Get<QComboBox>("LanguageCombo")->currentText(), "DE");
  EXPECT_EQ(Get<QComboBox>("ColCombo")->currentText(), "Serial");
  EXPECT_TRUE(Ticked("ColDown"));
  EXPECT_TRUE(Ticked("SoundRadioGroup0"));
  EXPECT_TRUE(Ticked("BatteryRadio1"));
  EXPECT_TRUE(Ticked("HistoryRadio4"));
  EXPECT_EQ(Get<QLineEdit>("User1Edit")->text(), "Door");
  EXPECT_FALSE(Ticked("VisibleBox2"));
  EXPECT_EQ(Get<QLineEdit>("DataEdit")->text(), "/data/start.kvt");
  Click("OKButton");
  EXPECT_EQ(form.result(), kvx::IdOk);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Values, v);
}

TEST_F(AppSetupFormTest, DefaultsRoundTripToo) {
  TAppSetupValues v;
  v.Languages = {"US"};
  v.Language = "US";
  v.MonitorFont = "Tahoma";
  v.Columns = {"a", "b"};
  v.UserColumnNames = {"User ID", "User 1", "User 2", "User 3", "User 4"};
  Show(v);
  Click("OKButton");
  EXPECT_EQ(form.Values, v);
}

TEST_F(AppSetupFormTest, CancelEscAndTheCloseBoxLeaveTheValues) {
  const TAppSetupValues v = SampleValues();
  const std::function<void()> closers[] = {
      [&] { Click("CancelButton"); },
      [&] { QTest::keyClick(&form, Qt::Key_Escape); },
      [&] { form.close(); },
  };
  for (const auto& close : closers) {
    Show(v);
    Click("BackupBox");
    Get<QLineEdit>("User1Edit")->setText("Changed");
    Click("VisibleBox1");
    close();
    EXPECT_EQ(form.result(), kvx::IdCancel);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Values, v);
  }
}

TEST_F(AppSetupFormTest, WelcomeExcludesTheStartUpActionsButNotTheMonitoringFile) {
  TAppSetupValues v = SampleValues();
  v.Welcome = true;
  v.StartOnline = true;
  Show(v);
  // Opened with Welcome and start-up actions set: the actions win.
  EXPECT_FALSE(Ticked("WelcomeBox"));
  EXPECT_TRUE(Ticked("DownloadBox"));
  EXPECT_TRUE(Ticked("OpenDataBox"));
  Click("WelcomeBox");
  EXPECT_TRUE(Ticked("WelcomeBox"));
  for (const char* box : {"DownloadBox", "OpenDataBox", "OnlineBox", "MonitorBox"})
    EXPECT_FALSE(Ticked(box)) << box;
  EXPECT_TRUE(Ticked("OpenMonitorBox"));
  EXPECT_FALSE(Get<QWidget>("DataEdit")->isEnabled());
  EXPECT_FALSE(Get<QWidget>("OpenDataButton")->isEnabled());
  Click("DownloadBox");
  EXPECT_FALSE(Ticked("WelcomeBox"));
  Click("WelcomeBox");
  Click("OpenDataBox");
  EXPECT_FALSE(Ticked("WelcomeBox"));
  EXPECT_TRUE(Get<QWidget>("DataEdit")->isEnabled());
  Click("OpenMonitorBox");
  EXPECT_FALSE(Get<QWidget>("MonitorEdit")->isEnabled());
  Click("OKButton");
  EXPECT_FALSE(form.Values.Welcome);
  EXPECT_FALSE(form.Values.StartDownload);
  EXPECT_TRUE(form.Values.OpenDataFile);
  EXPECT_FALSE(form.Values.OpenMonitorFile);
}

TEST_F(AppSetupFormTest, CardAndSpeakerShowTheSpeakerAndOkKeepsOnlyIt) {
  TAppSetupValues v = SampleValues();
  v.SoundCard = true;
  v.SoundSpeaker = true;
  Show(v);
  EXPECT_TRUE(Ticked("SoundRadioGroup1"));
  Click("OKButton");
  EXPECT_FALSE(form.Values.SoundCard);
  EXPECT_TRUE(form.Values.SoundSpeaker);
  Show(v);
  Click("SoundRadioGroup2");
  Click("OKButton");
  EXPECT_FALSE(form.Values.SoundCard);
  EXPECT_FALSE(form.Values.SoundSpeaker);
}

TEST_F(AppSetupFormTest, ACaptionLeftEmptyTakesItsDefaultAndRenamesItsSortItem) {
  Show(SampleValues());
  auto* user1 = Get<QLineEdit>("User1Edit");
  user1->setText("Door 2");
  form.User1EditExit();
  EXPECT_EQ(Get<QComboBox>("ColCombo")->itemText(1), "Door 2");
  // A hidden column has no item: the list stays.
  Get<QLineEdit>("User2Edit")->setText("Gate 2");
  form.User2EditExit();
  EXPECT_EQ(Get<QComboBox>("ColCombo")->itemText(2), "Position");
  // Enter in an emptied edit: its default first, then OK.
  form.activateWindow();
  user1->setFocus();
  user1->clear();
  QTest::keyClick(user1, Qt::Key_Return);
  EXPECT_EQ(form.result(), kvx::IdOk);
  EXPECT_EQ(form.Values.UserColumnNames[1], "T154");
  EXPECT_EQ(form.Values.UserColumnNames[2], "Gate 2");
  EXPECT_EQ(form.Values.SortCol, 3);
}

TEST_F(AppSetupFormTest, EachCaptionEditLeftEmptyTakesItsOwnDefault) {
  Show(SampleValues());
  const char* edits[] = {"UserIDEdit", "User1Edit", "User2Edit", "User3Edit", "User4Edit"};
  for (int k = 0; k < 5; ++k) {
    auto* edit = Get<QLineEdit>(edits[k]);
    edit->clear();
    emit edit->editingFinished();
    EXPECT_EQ(edit->text(), QString("T%1").arg(153 + k)) << edits[k];
  }
}

TEST_F(AppSetupFormTest, VisibilitySortAndLevels) {
  Show(SampleValues());
  Click("VisibleBox2");
  Click("VisibleBoxID");
  Get<QComboBox>("ColCombo")->setCurrentIndex(4);
  Click("ColUp");
  Click("BatteryRadio3");
  Get<QSpinBox>("HistoryEdit")->setValue(7);
  Click("HistoryClearBox");
  Get<QComboBox>("LanguageCombo")->setCurrentIndex(0);
  Click("OKButton");
  const TAppSetupValues& v = form.Values;
  EXPECT_EQ(v.UserColumnVisible, (std::array<bool, 5>{false, true, true, true, false}));
  EXPECT_EQ(v.SortCol, 4);
  EXPECT_TRUE(v.SortUp);
  EXPECT_EQ(v.BatteryMonitorLevel, 3);
  EXPECT_EQ(v.HistoryLength, 7);
  EXPECT_TRUE(v.HistoryClear);
  EXPECT_EQ(v.Language, "CZ");
  // The clear box starts unticked at every showing.
  Show(form.Values);
  EXPECT_FALSE(Ticked("HistoryClearBox"));
}

TEST_F(AppSetupFormTest, ASortColumnNamedTwiceAndALevelWithoutItemPassThrough) {
  TAppSetupValues v = SampleValues();
  v.Columns = {"User ID", "Serial", "Position", "Serial"};
  v.SortCol = 3;
  v.BatteryMonitorLevel = 7;
  Show(v);
  for (int item = 0; item < 5; ++item)
    EXPECT_FALSE(Ticked(QStringLiteral("BatteryRadio%1").arg(item).toLatin1().constData()));
  Click("OKButton");
  EXPECT_EQ(form.Values, v);
}

TEST_F(AppSetupFormTest, LanguageAndFontFallBackToUsAndTahoma) {
  TAppSetupValues v = SampleValues();
  v.Language = "us";
  v.MonitorFont = "No such font at all";
  Show(v);
  EXPECT_EQ(Get<QComboBox>("LanguageCombo")->currentText(), "US");
  const bool tahoma = QFontDatabase::families().contains("Tahoma");
  EXPECT_EQ(Get<QComboBox>("MonitorFontCombo")->currentText(), tahoma ? "Tahoma" : "");
  // A typed code that names no file takes the first one.
  Get<QComboBox>("LanguageCombo")->setEditText("xy");
  EXPECT_EQ(Get<QComboBox>("LanguageCombo")->currentText(), "XY");
  Click("OKButton");
  EXPECT_EQ(form.Values.Language, "CZ");
  EXPECT_EQ(form.Values.MonitorFont, tahoma ? "Tahoma" : "No such font at all");

  // Without any language file the code stays.
  v.Languages.clear();
  v.Language = "XX";
  Show(v);
  Click("OKButton");
  EXPECT_EQ(form.Values.Language, "XX");
}

TEST_F(AppSetupFormTest, RefusesACaptionOrPathTheSettingsCannotKeep) {
  Show(SampleValues());
  const QString outside = QString::fromUtf8("\u0416");
  Get<QLineEdit>("User3Edit")->setText("Gate " + outside);
  Click("OKButton");
  EXPECT_EQ(messages.Texts(), QStringList{"T294"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), 0);
  EXPECT_EQ(form.focusWidget(), Get<QWidget>("User3Edit"));
  EXPECT_EQ(form.Values, SampleValues());

  Get<QLineEdit>("User3Edit")->setText("Gate");
  Get<QLineEdit>("DataEdit")->setText("/data/" + outside + ".kvt");
  messages.Clear();
  Click("OKButton");
  EXPECT_EQ(messages.Texts(), QStringList{"T300"});
  EXPECT_EQ(Get<QTabWidget>("PageControl1")->currentWidget()->objectName(), "StartUpPage");
  EXPECT_EQ(form.focusWidget(), Get<QWidget>("DataEdit"));
  kvx::test::ApplyShippedTexts(form, TAppSetupForm::Texts());
  kvx::test::SaveScreenshot(form, "AppSetupForm-refused");
  form.reject();
}

TEST_F(AppSetupFormTest, TheStartUpFilesAreChosenThroughTheChoosers) {
  Show(SampleValues());
  files.answer = "/data/other.kvt";
  Click("OpenDataButton");
  EXPECT_EQ(Get<QLineEdit>("DataEdit")->text(), "/data/other.kvt");
  files.answer.reset();
  Click("OpenDataButton");
  EXPECT_EQ(Get<QLineEdit>("DataEdit")->text(), "/data/other.kvt");
  // A path the settings file cannot keep is not taken.
  files.answer = QString::fromUtf8("/data/\u0416.kvt");
  Click("OpenDataButton");
  EXPECT_EQ(Get<QLineEdit>("DataEdit")->text(), "/data/other.kvt");
  EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8("T300 - /data/\u0416.kvt")});
  files.answer = "/data/other.mon";
  form.OpenMonitorButtonClick();
  EXPECT_EQ(files.asked, (QStringList{"data /data/start.kvt", "data /data/other.kvt", "data /data/other.kvt",
                                      "monitor /data/start.mon"}));
  Click("OKButton");
  EXPECT_EQ(form.Values.OpenDataPath, "/data/other.kvt");
  EXPECT_EQ(form.Values.OpenMonitorPath, "/data/other.mon");
}

// The open dialogs as configured, not run.
class SeenDialogs : public TAppSetupFileDialogs {
 public:
  using TAppSetupFileDialogs::TAppSetupFileDialogs;
  QStringList filters;
  QString suffix;
  QString folder;

 protected:
  bool Run(QFileDialog& dialog, QString&) override {
    filters = dialog.nameFilters();
    suffix = dialog.defaultSuffix();
    folder = dialog.directory().absolutePath();
    return false;
  }
};

TEST(AppSetupFileDialogs, FiltersAndSuffixes) {
  SeenDialogs dialogs(nullptr);
  QString path = kvx::test::DataDir() + "/x.kvt";
  EXPECT_FALSE(dialogs.ChooseDataFile(path));
  EXPECT_EQ(dialogs.filters, QStringList{"Data files (*.kvt)"});
  EXPECT_EQ(dialogs.suffix, "kvt");
  EXPECT_EQ(dialogs.folder, kvx::test::DataDir());
  EXPECT_FALSE(dialogs.ChooseMonitorFile(path));
  EXPECT_EQ(dialogs.filters, QStringList{"Monitor files (*.mon)"});
  EXPECT_EQ(dialogs.suffix, "mon");
}

// The program with its main window, the dialog answered while it is up.
class AppSetupWindowTest : public testing::Test, public kvx::test::ProgramFolder {
 protected:
  void Start() {
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    program->MainForm.show();
    QCoreApplication::processEvents();
  }
  // Triggers the menu item and runs `answer` on the dialog once it is up.
  void RunSetup(std::function<void(TAppSetupForm&)> answer) {
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<TAppSetupForm*>(QApplication::activeModalWidget())) {
        poll.stop();
        answered = true;
        answer(*dialog);
      }
    });
    poll.start(10);
    program->MainForm.findChild<QAction*>("MenuAppSetup")->trigger();
    EXPECT_TRUE(answered);
  }

  std::unique_ptr<TProgram> program;
};

TEST_F(AppSetupWindowTest, CancelEscAndTheCloseBoxLeaveTheSettingsFileAlone) {
  WriteSettings({"[Setup]", "Backup=0", "User2=Door", "[Window]", "State=0"});
  const QByteArray bytes = kvx::test::ReadBytes(SettingsPath());
  Start();
  const std::function<void(TAppSetupForm&)> closers[] = {
      [](TAppSetupForm& f) { f.findChild<QPushButton*>("CancelButton")->click(); },
      [](TAppSetupForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
      [](TAppSetupForm& f) { f.close(); },
  };
  for (const auto& close : closers)
    RunSetup([&](TAppSetupForm& f) {
      f.findChild<QCheckBox*>("BackupBox")->click();
      close(f);
    });
  EXPECT_EQ(kvx::test::ReadBytes(SettingsPath()), bytes);
  EXPECT_FALSE(program->Workspace.Settings.Backup);
}

TEST_F(AppSetupWindowTest, OkWritesTheSettingsFile) {
  Start();
  RunSetup([](TAppSetupForm& f) {
    EXPECT_EQ(f.findChild<QComboBox*>("ColCombo")->count(), 13);
    f.findChild<QLineEdit*>("User1Edit")->setText("Door");
    f.findChild<QCheckBox*>("BackupBox")->click();
    f.findChild<QPushButton*>("OKButton")->click();
  });
  EXPECT_EQ(Setting("Setup", "User1"), "Door");
  EXPECT_EQ(Setting("Setup", "Backup"), "0");
  EXPECT_EQ(program->Workspace.Settings.UserColumnNames[1], "Door");
  RunSetup([](TAppSetupForm& f) {
    EXPECT_EQ(f.findChild<QComboBox*>("ColCombo")->itemText(1), "Door");
    f.reject();
  });
}

TEST_F(AppSetupWindowTest, CaptionsAndVisibilityReachTheFileView) {
  const QString file = WriteDataFile("a.kvt");
  Start();
  ASSERT_TRUE(program->MainForm.Shell().OpenDataFile(file));
  const PopisType& t = program->Workspace.LanguageTable;
  TGrid* user = program->MainForm.findChild<TGrid*>("UserGrid");
  const int columns = user->ColCount();
  ASSERT_EQ(user->Cell(2, 0), t[kvx::txt::kUser2Caption]);
  for (int c = 0; c < columns; ++c) user->SetColWidth(c, 40 + c);
  RunSetup([](TAppSetupForm& f) {
    f.findChild<QLineEdit*>("User1Edit")->setText("Door");
    f.findChild<QCheckBox*>("VisibleBox2")->click();
    f.findChild<QPushButton*>("OKButton")->click();
  });
  EXPECT_EQ(user->ColCount(), columns - 1);
  EXPECT_EQ(user->Cell(1, 0), "Door");
  EXPECT_EQ(user->Cell(2, 0), t[kvx::txt::kUser3Caption]);
  // The widths went with their columns.
  EXPECT_EQ(user->ColWidth(1), 41);
  EXPECT_EQ(user->ColWidth(2), 43);
  EXPECT_EQ(user->ColWidth(columns - 2), 40 + columns - 1);
  EXPECT_EQ(Setting("Setup", "User1"), "Door");
  const bool multi = program->Workspace.Layout() == TViewLayout::Multi;
  EXPECT_EQ(Setting("Setup", multi ? "UserMulti2Visible" : "UserSingle2Visible"), "0");
  // The Monitoring page's event lists follow too.
  TGrid* active = program->MainForm.findChild<TGrid*>("ActiveGrid");
  EXPECT_EQ(active->Cell(3, 0), "Door");
  EXPECT_EQ(active->Cell(4, 0), t[kvx::txt::kUser3Caption]);
  kvx::test::SaveScreenshot(program->MainForm, "AppSetupForm-FileViewAfterOk");

  RunSetup([](TAppSetupForm& f) {
    f.findChild<QCheckBox*>("VisibleBox2")->click();
    f.findChild<QPushButton*>("OKButton")->click();
  });
  ASSERT_EQ(user->ColCount(), columns);
  EXPECT_EQ(user->Cell(columns - 1, 0), t[kvx::txt::kUser2Caption]);
  EXPECT_EQ(user->ColWidth(columns - 1), 42);
}

}  // namespace
