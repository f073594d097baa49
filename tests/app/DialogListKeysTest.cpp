#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/forms/MonitorPageController.h"
#include "app/forms/Program.h"
#include "app/forms/RecordViewGrids.h"
#include "platform/forms/Grid.h"
#include "support/FormTest.h"
#include "support/ProgramFolder.h"

namespace {

using kvx::test::Child;
using kvx::test::WhenModal;

// The program with its own dialogs, its main window shown offscreen.
class DialogWorld : public kvx::test::ProgramFolder {
 public:
  DialogWorld() {
    WriteSettings({"[Setup]", "Welcome=0", "ConnectionType=0"});
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    Form().show();
    QCoreApplication::processEvents();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TMonitor& Monitor() { return Form().MonitorPage().Monitor(); }
  void Trigger(const char* action) {
    QCoreApplication::processEvents();
    auto* a = Child<QAction>(Form(), action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TProgram> program;
};

// Brings the tab page that holds `w` to the front.
void ShowPageOf(QWidget* w) {
  for (QWidget* page = w; page; page = page->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
      tabs->setCurrentWidget(page);
  }
}

// Opens the list of `box`, goes `downs` items down and presses Enter, then
// opens it again and presses Escape: the list takes both keys and the
// dialog stays open. Then Enter on the closed box is the dialog's OK.
// Returns the text picked.
QString PickInTheList(QDialog& d, const char* name, int downs, const std::function<void(QDialog&)>& fill) {
  auto* box = Child<QComboBox>(d, name);
  if (!box) return {};
  ShowPageOf(box);
  box->setFocus();
  const int index = std::max(box->currentIndex(), 0);
  box->showPopup();
  EXPECT_TRUE(box->view()->isVisible());
  // The keys come to the dialog's window, as the window system sends them
  // while the list holds the keyboard.
  for (int i = 0; i < downs; ++i) QTest::keyClick(d.windowHandle(), Qt::Key_Down);
  QTest::keyClick(d.windowHandle(), Qt::Key_Return);
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(box->currentIndex(), index + downs);
  const QString picked = box->currentText();
  if (!d.isVisible()) return picked;

  box->showPopup();
  QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(box->currentText(), picked);
  if (!d.isVisible()) return picked;

  fill(d);
  box->setFocus();
  QTest::keyClick(d.windowHandle(), Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  return picked;
}

// Enter in an open drop-down list picks its item and closes the list only,
// Escape closes it only; Enter on the closed box is still the dialog's OK.
// Every dialog of the program with a drop-down box, reached through its
// command.
TEST(DialogListKeys, EnterAndEscapeInAnOpenListStayWithTheListInEveryDialog) {
  DialogWorld w;
  struct Row {
    const char* dialog;
    const char* box;
    int downs;
    // Runs the command that shows the dialog; returns when it has closed.
    std::function<void()> open;
    // What the dialog's OK takes of the item picked.
    std::function<bool(const QString& picked)> stored;
    // What else OK needs, filled in before it.
    std::function<void(QDialog&)> fill = [](QDialog&) {};
  };
  const Row rows[] = {
      {"new file", "ComboRxTyp", 1, [&] { w.Trigger("MenuNew"); },
       [&](const QString& picked) {
         return w.Ws().DataFile.DataFileOpen &&
                w.Form().Shell().Receiver.Device.Model == picked.section(u' ', 0, 0);
       }},
      {"record editor", "TypCombo", 1, [&] { w.Trigger("MenuAdd"); },
       [&](const QString& picked) { return w.Ws().Records[1].TxType == picked; },
       [](QDialog& d) { Child<QLineEdit>(d, "KodEdit")->setText("10ABCDE"); }},
      {"find", "FindCombo", 0,
       [&] {
         TFindState& find = w.Form().RecordViews().Find.State;
         find.Texts = {"one", "two"};
         find.FindText = "two";
         w.Trigger("MenuFind");
       },
       [&](const QString& picked) {
         return picked == "one" && w.Form().RecordViews().Find.State.FindText == picked;
       }},
      {"settings", "ColCombo", 1, [&] { w.Trigger("MenuAppSetup"); },
       [&](const QString& picked) {
         const TAppSettings& s = w.Ws().Settings;
         const int sortCol = w.Ws().Layout() == TViewLayout::Multi ? s.SortColMulti : s.SortColSingle;
         return w.Form().findChild<TGrid*>("UserGrid")->Cell(sortCol, 0) == picked;
       }},
      {"connection settings", "ComboPortSpeed", 1, [&] { w.Trigger("MenuCommSetup"); },
       [&](const QString& picked) { return QString::number(w.Form().Shell().Connection.ComSpeed) == picked; },
       [](QDialog& d) { Child<QComboBox>(d, "ComboPortNum")->setEditText("COM 5"); }},
      {"message, size", "SizeCombo", 2, [&] { w.Monitor().PridejZpravu(); },
       [&](const QString& picked) {
         return QString::number(w.Monitor().Messages.back().FontSize) == picked;
       }},
      {"message, colour", "ColorCombo", 3, [&] { w.Monitor().PridejZpravu(); },
       [&](const QString&) { return w.Monitor().Messages.back().ColorType == 3; }},
      {"event", "BtnCombo", 3,
       [&] {
         w.Monitor().AddTarget = 0;
         w.Monitor().PridejEvent("x000000", "0", true);
       },
       [&](const QString& picked) {
         const auto& events = w.Monitor().Messages[0].Activation;
         return !events.empty() && events.back().Buttons == picked;
       },
       [](QDialog& d) { Child<QLineEdit>(d, "KodEdit")->setText("x012345"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dialog);
    QString picked;
    bool ran = false;
    WhenModal<QDialog>([&](QDialog& d) {
      ran = true;
      picked = PickInTheList(d, row.box, row.downs, row.fill);
      // A dialog that took a key it should not have is closed here all the same.
      if (d.isVisible()) d.reject();
    });
    row.open();
    // A dialog that did not show leaves its script waiting for the next one.
    ASSERT_TRUE(ran);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(row.stored(picked)) << picked.toStdString();
  }
}

}  // namespace
