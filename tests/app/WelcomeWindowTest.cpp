#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ShellWorld.h"
#include "app/forms/DataCommands.h"
#include "app/forms/Program.h"
#include "platform/Texts.h"
#include "rxsim/RxSim.h"
#include "support/DataScripts.h"
#include "support/FormTest.h"
#include "support/QtPrint.h"

namespace {

using kvx::test::Child;

// The program started in a program folder on its settings, its main window shown offscreen.
class WelcomeWindow : public kvx::test::ProgramFolder {
 public:
  // Up to the panel shown: it comes once the main window has been painted.
  void Start() {
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    program->MainForm.resize(800, 500);
    program->MainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->MainForm));
    QCoreApplication::processEvents();
  }
  void Stop() {
    program->MainForm.close();
    program.reset();
  }
  TWelcomeForm& Panel() { return *program->WelcomeForm; }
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

QString Name(const QWidget& w) {
  return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
}

// What a start shows of the panel and of the main window's focus.
struct StartLook {
  bool madeAtFirstPaint = false;
  // The panel's layout done before anything that waited when it was shown.
  bool laidOutAtShow = false;
  QRect panel;
  QString active;
  QString focus;
};

// Notes whether the start panel is made when the main window first paints.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(TProgram& program) : program_(program) { program.MainForm.installEventFilter(this); }
  bool seen = false;
  bool panelMade = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen) {
      seen = true;
      panelMade = program_.WelcomeForm.IfMade() != nullptr;
    }
    return false;
  }

 private:
  TProgram& program_;
};

// Notes whether the panel has done its layout when the event loop next runs what waited at its show.
class LayoutAtShow : public QObject {
 public:
  bool laidOut = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && !shown_) {
      shown_ = true;
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    if (event->type() == QEvent::LayoutRequest && shown_ && !looked_) layoutSeen_ = true;
    return false;
  }
  void customEvent(QEvent*) override {
    looked_ = true;
    laidOut = layoutSeen_;
  }

 private:
  bool shown_ = false;
  bool layoutSeen_ = false;
  bool looked_ = false;
};

StartLook LookAtStart(const QStringList& setup) {
  WelcomeWindow w;
  w.WriteSettings(QStringList{"[Setup]"} + setup);
  w.program = std::make_unique<TProgram>(w.dir.path(), QStringList());
  FirstPaint paint(*w.program);
  LayoutAtShow layout;
  w.program->WelcomeForm.WhenMade([&layout](TWelcomeForm& panel) { panel.installEventFilter(&layout); });
  w.program->MainForm.show();
  // As a window manager moves the window when it frames it.
  w.program->MainForm.move(w.program->MainForm.pos() + QPoint(31, 17));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w.program->MainForm));
  QCoreApplication::processEvents();
  EXPECT_TRUE(paint.seen);
  StartLook look;
  look.madeAtFirstPaint = paint.panelMade;
  look.laidOutAtShow = layout.laidOut;
  TWelcomeForm* panel = w.program->WelcomeForm.IfMade();
  if (!panel || !panel->isVisible()) return look;
  look.panel = panel->frameGeometry();
  look.active = QApplication::activeWindow() ? Name(*QApplication::activeWindow()) : QString();
  look.focus = QApplication::focusWidget() ? Name(*QApplication::focusWidget()) : QString();
  return look;
}

// A start that shows nothing but the panel lets the main window paint first;
// the panel then comes where, and with the focus that, it has when a start
// shows it at once (a start-up file named that does not exist, with nothing to
// say): centred on the main window as the start left it, however the window
// moved since, and laid out before the window system answers its show, as
// then (the main window's show was still running).
TEST(WelcomeWindow, ComesOnceTheMainWindowIsPaintedAsItComesAtOnce) {
  const StartLook waiting = LookAtStart({});
  const StartLook atOnce = LookAtStart({"OpenMonitorFile=1", "OpenMonitorPath=none.mon"});
  EXPECT_FALSE(waiting.madeAtFirstPaint);
  EXPECT_TRUE(atOnce.madeAtFirstPaint);
  EXPECT_FALSE(waiting.panel.isEmpty());
  EXPECT_EQ(waiting.panel, atOnce.panel);
  EXPECT_TRUE(waiting.laidOutAtShow);
  EXPECT_EQ(waiting.active, "TWelcomeForm");
  EXPECT_EQ(atOnce.active, "TWelcomeForm");
  EXPECT_EQ(waiting.focus, atOnce.focus);
  // A main window that starts minimised has no paint to wait for.
  const StartLook minimised = LookAtStart({"[Window]", "State=2"});
  EXPECT_TRUE(minimised.madeAtFirstPaint);
  EXPECT_FALSE(minimised.panel.isEmpty());
}

// Each button runs its command itself, whatever the menu item of that command shows: Qt drops the
// trigger of a disabled item. Watched are the commands: the file commands' choosers (cancelled), the
// connection settings dialog and a login to the simulator, which closes the panel.
TEST(WelcomeWindow, ButtonsRunTheirCommandsWhateverTheirMenuItemsShow) {
  for (const bool itemsEnabled : {true, false}) {
    SCOPED_TRACE(itemsEnabled ? "items enabled" : "items disabled");
    kvx::RxSim sim;
    std::string error;
    ASSERT_TRUE(sim.StartPty(&error)) << error;
    WelcomeWindow w;
    w.Start();
    TMainForm& main = w.program->MainForm;
    kvx::test::UseSimulatorPty(w.config, main.Shell().Connection, sim.PtyPath());
    kvx::test::ScriptedFiles files;
    kvx::test::ScriptedEditor editor;
    main.DataCommands().SetRunners(files, editor);
    // The items again before each click: a command that ends sets the states anew.
    const auto click = [&](const char* button) {
      for (const char* item : {"MenuNew", "MenuOpen", "MenuLogin", "MenuCommSetup"})
        w.Action(item)->setEnabled(itemsEnabled);
      Child<QPushButton>(w.Panel(), button)->click();
    };

    click("BtnNew");
    click("BtnOpen");
    EXPECT_EQ(files.calls, (QStringList{"New", "Open"}));
    EXPECT_TRUE(w.Panel().isVisible());

    QString shown;
    kvx::test::WhenModal<QDialog>([&](QDialog& dialog) {
      shown = dialog.objectName();
      dialog.reject();
    });
    click("BtnSetup");
    EXPECT_EQ(shown, "TCommSetupForm");
    EXPECT_TRUE(w.Panel().isVisible());

    click("BtnLogin");
    EXPECT_TRUE(w.program->Workspace.Link.LoggedIn) << w.messages.Texts().join('|').toStdString();
    EXPECT_FALSE(w.Panel().isVisible());
    EXPECT_EQ(w.messages.Texts(), QStringList());
    w.Stop();
  }
}

// The last file opens as Open opens a file: the save question first, the path only after a good read.
TEST(WelcomeWindow, OpenLastRunsOpenOfTheNamedFile) {
  WelcomeWindow w;
  const QString path = w.WriteDataFile("site.kvt");
  w.WriteSettings({"[Setup]", "LastFile=" + path});
  w.Start();
  TWorkspace& ws = w.program->Workspace;
  EXPECT_EQ(Child<QLabel>(w.Panel(), "LabelRecent")->text(), "site.kvt");

  // A new data file with unsaved changes.
  ws.DataFile.DataFileOpen = true;
  ws.DataFile.FileSaved = false;
  w.messages.Answer(kvx::IdCancel);
  Child<QPushButton>(w.Panel(), "BtnOpen2")->click();
  EXPECT_FALSE(w.Panel().isVisible());
  EXPECT_EQ(w.messages.Texts(), QStringList{ws.LanguageTable[kvx::txt::kAskSaveBeforeOpen]});
  EXPECT_FALSE(ws.DataFile.FileSaved);
  EXPECT_EQ(ws.DataFile.DataFilePath, QString());

  ws.DataFile.FileSaved = true;
  w.Panel().show();
  Child<QPushButton>(w.Panel(), "BtnOpen2")->click();
  EXPECT_TRUE(ws.DataFile.DataFileOpen);
  EXPECT_EQ(ws.DataFile.DataFilePath, path);
  EXPECT_EQ(w.messages.Texts().size(), 1);
}

// Notes each window that comes up while it lives, and whether the panel was shown over it then.
class WindowsComingUp : public QObject {
 public:
  explicit WindowsComingUp(QWidget& panel) : panel_(panel) { qApp->installEventFilter(this); }
  ~WindowsComingUp() override { qApp->removeEventFilter(this); }
  QStringList shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && w && w->isWindow() && w != &panel_)
      shown << Name(*w) + (panel_.isVisible() ? " under the panel" : " in front");
    return false;
  }

 private:
  QWidget& panel_;
};

// Closes the modal dialog once it is up and has the focus, or after a second, noting which had the focus.
void CloseWhenModal(QString& focused) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, ticks, &focused] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    QWidget* focus = QApplication::focusWidget();
    const bool hasFocus = QApplication::activeWindow() == dialog && focus && focus->window() == dialog;
    if (!hasFocus && ++*ticks < 200) return;
    timer->stop();
    timer->deleteLater();
    focused = hasFocus ? Name(*dialog) : QStringLiteral("elsewhere");
    dialog->reject();
  });
  timer->start();
}

// What a button opens comes up in front of the panel and takes the focus; the panel is back after.
TEST(WelcomeWindow, WindowsItsButtonsOpenComeUpInFront) {
  WelcomeWindow w;
  // A port that is not there: the login ends at once.
  w.WriteSettings({"[Setup]", "ComNumber=32"});
  w.Start();
  const struct {
    const char* button;
    QStringList shown;
    bool modal;
  } cases[] = {
      {"BtnNew", {"TNewForm in front"}, true},
      {"BtnOpen", {"QFileDialog in front"}, true},
      {"BtnSetup", {"TCommSetupForm in front"}, true},
      {"BtnLogin", {"TInfoForm in front"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    WindowsComingUp windows(w.Panel());
    QString focused;
    if (c.modal) CloseWhenModal(focused);
    Child<QPushButton>(w.Panel(), c.button)->click();
    if (c.modal) {
      EXPECT_EQ(focused, c.shown[0].section(u' ', 0, 0));
    }
    EXPECT_EQ(windows.shown, c.shown);
    QApplication::processEvents();
    EXPECT_TRUE(w.Panel().isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &w.Panel());
  }
}

// Activating the main window hands the focus to the panel, so that Escape closes it.
TEST(WelcomeWindow, TakesTheFocusWhenTheMainWindowIsActivated) {
  WelcomeWindow w;
  w.Start();
  ASSERT_TRUE(w.Panel().isVisible());
  for (int activation = 0; activation < 2; ++activation) {
    w.program->MainForm.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w.Panel()) << activation;
  }
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->window(), &w.Panel());
  QTest::keyClick(focus, Qt::Key_Escape);
  EXPECT_FALSE(w.Panel().isVisible());
  w.program->MainForm.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &w.program->MainForm);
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
  // Not shown, so not even made: it costs the start nothing; the main
  // window's activation still finds no panel to raise.
  EXPECT_TRUE(w.program->MainForm.findChildren<TWelcomeForm*>().isEmpty());
  w.program->MainForm.activateWindow();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.program->MainForm.findChildren<TWelcomeForm*>().isEmpty());
  EXPECT_FALSE(w.Panel().isVisible());
}

}  // namespace
