#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ShellWorld.h"
#include "app/forms/Program.h"
#include "platform/Texts.h"
#include "support/FormTest.h"

namespace {

using kvx::test::Child;

// The program started in a program folder on its settings, its main window shown offscreen.
class WelcomeWindow : public kvx::test::ProgramFolder {
 public:
  void Start() {
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    program->MainForm.resize(800, 500);
    program->MainForm.show();
    QCoreApplication::processEvents();
  }
  void Stop() {
    program->MainForm.close();
    program.reset();
  }
  TWelcomeForm& Panel() { return program->WelcomeForm; }
  QAction* Action(const char* name) { return program->MainForm.findChild<QAction*>(QLatin1String(name)); }

  std::unique_ptr<TProgram> program;
};

// The main window with the panel over it, as the screen shows them.
QImage Composite(QWidget& window, QWidget& panel) {
  QImage image = window.grab().toImage();
  QPainter painter(&image);
  const QPoint at = panel.geometry().topLeft() - window.geometry().topLeft();
  painter.drawPixmap(at, panel.grab());
  painter.setPen(Qt::darkGray);
  painter.drawRect(QRect(at, panel.size()).adjusted(-1, -1, 0, 0));
  return image;
}

TEST(WelcomeWindow, ShownAtStartUpOverTheMainWindow) {
  WelcomeWindow w;
  w.Start();
  TWelcomeForm& panel = w.Panel();
  ASSERT_TRUE(panel.isVisible());
  EXPECT_FALSE(panel.isModal());
  EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(panel.parentWidget(), &w.program->MainForm);
  EXPECT_EQ(Child<QLabel>(panel, "LabelRecent")->text(), "-");
  EXPECT_EQ(Child<QLabel>(panel, "LabelConn")->text(), w.program->MainForm.Shell().Connection.ConnectionText);
  const QRect main = w.program->MainForm.frameGeometry();
  EXPECT_TRUE(main.contains(panel.frameGeometry().center(), true));
  QDir().mkpath(kvx::test::ArtifactDir());
  EXPECT_TRUE(
      Composite(w.program->MainForm, panel).save(kvx::test::ArtifactDir() + "/main_with_start_panel.png"));
}

// Each button runs the main window's command through its action; the panel stays while nothing came of it.
TEST(WelcomeWindow, ButtonsTriggerTheMainWindowsActions) {
  WelcomeWindow w;
  w.Start();
  const struct {
    const char* button;
    const char* action;
  } cases[] = {{"BtnNew", "MenuNew"},
               {"BtnOpen", "MenuOpen"},
               {"BtnLogin", "MenuLogin"},
               {"BtnSetup", "MenuCommSetup"}};
  // Only the actions are watched here: the commands behind them have their own tests.
  for (const auto& c : cases) QObject::disconnect(w.Action(c.action), &QAction::triggered, nullptr, nullptr);
  for (const auto& c : cases) {
    QSignalSpy triggered(w.Action(c.action), &QAction::triggered);
    Child<QPushButton>(w.Panel(), c.button)->click();
    EXPECT_EQ(triggered.count(), 1) << c.button;
    EXPECT_TRUE(w.Panel().isVisible()) << c.button;
  }
  // A command that opens a file closes the panel.
  QObject::connect(w.Action("MenuNew"), &QAction::triggered,
                   [&] { w.program->Workspace.DataFileOpen = true; });
  Child<QPushButton>(w.Panel(), "BtnNew")->click();
  EXPECT_FALSE(w.Panel().isVisible());
}

// The last file opens as Open opens a file: the save question first, the path only after a good read.
TEST(WelcomeWindow, OpenLastRunsOpenOfTheNamedFile) {
  WelcomeWindow w;
  const QString path = w.WriteDataFile("site.kvt");
  w.WriteSettings({"[Setup]", "LastFile=" + path});
  w.Start();
  TWorkspace& ws = w.program->Workspace;
  EXPECT_EQ(Child<QLabel>(w.Panel(), "LabelRecent")->text(), "site.kvt");

  ws.FileSaved = false;
  w.messages.Answer(kvx::IdCancel);
  Child<QPushButton>(w.Panel(), "BtnOpen2")->click();
  EXPECT_FALSE(w.Panel().isVisible());
  EXPECT_EQ(w.messages.Texts(), QStringList{ws.LanguageTable[kvx::txt::kAskSaveBeforeOpen]});
  EXPECT_FALSE(ws.DataFileOpen);
  EXPECT_EQ(ws.DataFilePath, QString());

  ws.FileSaved = true;
  w.Panel().show();
  Child<QPushButton>(w.Panel(), "BtnOpen2")->click();
  EXPECT_TRUE(ws.DataFileOpen);
  EXPECT_EQ(ws.DataFilePath, path);
  EXPECT_EQ(w.messages.Texts().size(), 1);
}

// "Don't show next time" and Escape: no panel at the next start.
TEST(WelcomeWindow, TickedBoxTurnsThePanelOffForTheNextStart) {
  WelcomeWindow w;
  w.Start();
  ASSERT_TRUE(w.Panel().isVisible());
  Child<QCheckBox>(w.Panel(), "ShowBox")->setChecked(true);
  QTest::keyClick(Child<QPushButton>(w.Panel(), "BtnNew"), Qt::Key_Escape);
  EXPECT_FALSE(w.Panel().isVisible());
  w.Stop();
  EXPECT_EQ(w.Setting("Setup", "Welcome"), "0");
  w.Start();
  EXPECT_FALSE(w.Panel().isVisible());
}

}  // namespace
