/*
 * Tests the start panel TWelcomeForm against a TWorkspace and a RecordingCommands stub that stands
 * in for the program's commands. The stub logs each call and runs a scripted Effect, which sets
 * whatever workspace flag would show the step succeeded. This lets a test decide whether a command
 * reached its goal and then check whether the panel closed. Other tests read the panel's labels
 * and enabled buttons, the Welcome setting after each way of closing, and RecentFileText on
 * several kinds of path.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "app/forms/WelcomeForm.h"
#include "support/FormTest.h"
#include "support/NumberedLanguage.h"

using namespace kvx::test;

namespace {

// Records what the panel runs; each command's effect on the workspace is scripted.
class RecordingCommands : public TWelcomeCommands {
 public:
  void MenuNewClick() override { Run("New"); }
  void MenuOpenClick() override { Run("Open"); }
  void OpenDataFile(const QString& path) override { Run("OpenDataFile " + path); }
  void MenuLoginClick() override { Run("Login"); }
  void CommSetup() override {
    Run("CommSetup");
    // Changes the connection text, so the test can see the panel read ConnectionText again after
    // setup.
    Connection = QStringLiteral("TCP 10.0.0.2:10001");
  }
  QString ConnectionText() const override { return Connection; }

  QStringList Calls;
  QString Connection = QStringLiteral("COM 1");
  // By default a command changes nothing, which is what the panel sees from a cancelled step.
  std::function<void()> Effect = [] {};

 private:
  // Logs the call before running Effect, so an effect already sees the call in Calls.
  void Run(const QString& call) {
    Calls << call;
    Effect();
  }
};

TEST(RecentFileText, NameWithoutFolder) {
  // An empty path shows "-". The folder is stripped for both slash and backslash separators.
  EXPECT_EQ(RecentFileText(QString()), QStringLiteral("-"));
  EXPECT_EQ(RecentFileText(QStringLiteral("/home/u/site.kvt")), QStringLiteral("site.kvt"));
  EXPECT_EQ(RecentFileText(QStringLiteral("C:\\Data\\old.kvt")), QStringLiteral("old.kvt"));
  EXPECT_EQ(RecentFileText(QStringLiteral("plain.kvt")), QStringLiteral("plain.kvt"));
}

class WelcomeFormTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (ws, commands, form), so the form already exists when
  // the numbered language is set.
  WelcomeFormTest() { ws.LanguageTable = NumberedLanguage(); }
  QPushButton* Button(const char* name) { return Child<QPushButton>(form, name); }

  TWorkspace ws;
  RecordingCommands commands;
  // Holds references to ws and commands, which are declared before it and thus built first.
  TWelcomeForm form{ws, commands};
};

TEST_F(WelcomeFormTest, WithoutALastFile) {
  form.show();
  ExpectTexts(form, TWelcomeForm::Texts(), ws.LanguageTable);
  EXPECT_EQ(Child<QLabel>(form, "LabelRecent")->text(), QStringLiteral("-"));
  // Without a last file there is nothing to reopen, so BtnOpen2 is disabled.
  EXPECT_FALSE(Button("BtnOpen2")->isEnabled());
  EXPECT_EQ(Child<QLabel>(form, "LabelConn")->text(), QStringLiteral("COM 1"));
}

TEST_F(WelcomeFormTest, WithALastFile) {
  ws.DataFile.LastFilePath = QStringLiteral("/srv/sites/north gate.kvt");
  form.show();
  EXPECT_EQ(Child<QLabel>(form, "LabelRecent")->text(), QStringLiteral("north gate.kvt"));
  EXPECT_TRUE(Button("BtnOpen2")->isEnabled());
  ApplyShippedTexts(form, TWelcomeForm::Texts());
  QApplication::processEvents();  // the labels' new texts laid out
  SaveScreenshot(form, "start_panel");
}

// A button closes the panel only when its step reached its goal.
TEST_F(WelcomeFormTest, ButtonsCloseOnSuccessOnly) {
  // `flag` returns a reference to the workspace flag that the command's success sets, so one loop
  // can cover both file and login buttons.
  struct Case {
    const char* button;
    const char* call;
    bool& (*flag)(TWorkspace&);
  };
  const auto fileOpen = [](TWorkspace& w) -> bool& { return w.DataFile.DataFileOpen; };
  const auto loggedIn = [](TWorkspace& w) -> bool& { return w.Link.LoggedIn; };
  for (const Case& c : {Case{"BtnNew", "New", fileOpen}, Case{"BtnOpen", "Open", fileOpen},
                        Case{"BtnLogin", "Login", loggedIn}}) {
    // Both flags are cleared for each case, so the first click fails and the second succeeds.
    ws.DataFile.DataFileOpen = ws.Link.LoggedIn = false;
    form.show();
    commands.Calls.clear();
    commands.Effect = [] {};
    Button(c.button)->click();
    EXPECT_EQ(commands.Calls, QStringList{c.call});
    EXPECT_TRUE(form.isVisible()) << c.button << " cancelled";
    // Now the command sets its flag, so the same click reaches its goal and the panel closes.
    commands.Effect = [&] { c.flag(ws) = true; };
    Button(c.button)->click();
    EXPECT_FALSE(form.isVisible()) << c.button << " done";
  }
}

TEST_F(WelcomeFormTest, SetupKeepsThePanelAndShowsTheNewConnection) {
  form.show();
  // Counts workspace change signals; a setup must emit exactly one.
  QSignalSpy refresh(&ws, &TWorkspace::changed);
  Button("BtnSetup")->click();
  EXPECT_EQ(commands.Calls, QStringList{"CommSetup"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Child<QLabel>(form, "LabelConn")->text(), QStringLiteral("TCP 10.0.0.2:10001"));
  EXPECT_EQ(refresh.count(), 1);
}

// The last file opens the way Open does; the panel sets no path itself.
TEST_F(WelcomeFormTest, OpenLastGoesThroughOpen) {
  ws.DataFile.LastFilePath = QStringLiteral("/srv/a.kvt");
  form.show();
  bool visibleDuringOpen = true;
  // Records whether the panel was still visible when OpenDataFile ran. It must already be hidden
  // by then.
  commands.Effect = [&] { visibleDuringOpen = form.isVisible(); };
  Button("BtnOpen2")->click();
  EXPECT_EQ(commands.Calls, QStringList{"OpenDataFile /srv/a.kvt"});
  EXPECT_FALSE(visibleDuringOpen);
  EXPECT_FALSE(form.isVisible());
  // The panel passes the path to OpenDataFile and never sets DataFilePath itself.
  EXPECT_EQ(ws.DataFile.DataFilePath, QString());
}

TEST_F(WelcomeFormTest, TickBoxTakesEffectHoweverThePanelCloses) {
  form.show();
  // Escape with the box unticked closes the panel and leaves Welcome true.
  QTest::keyClick(Button("BtnNew"), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(ws.Settings.Welcome);

  form.show();
  // With the box ticked, Escape clears Welcome.
  Child<QCheckBox>(form, "ShowBox")->setChecked(true);
  QTest::keyClick(Child<QCheckBox>(form, "ShowBox"), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(ws.Settings.Welcome);

  // Welcome is reset to true, but with the box still ticked, close() clears it again.
  ws.Settings.Welcome = true;
  form.show();
  form.close();
  EXPECT_FALSE(ws.Settings.Welcome);
}

}  // namespace
