/*
 * Tests the main window's data commands end to end: New, Open, Save, Save As, backup, import,
 * Close, and Add, Edit and Delete, as a user reaches them through the menu, the grids and the
 * online panel. DataWorld owns a TProgram and, unless told otherwise, hands it a scripted file
 * chooser and a scripted record editor through SetRunners. Each test queues answers in
 * `files.answers`, `editor.script` or `messages` before calling Trigger, then reads the workspace.
 * The answers are taken in queue order, so each queue has to be filled before the command that
 * uses it runs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

#include "ShellWorld.h"
#include "app/forms/DataCommands.h"
#include "app/forms/Program.h"
#include "monitor/MonitorWorld.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "support/DataScripts.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"

namespace {

using kvx::IdCancel;
using kvx::IdNo;
using kvx::IdYes;
using kvx::test::Child;
using kvx::test::ReadBytes;
using kvx::test::ScriptedEditor;
using kvx::test::ScriptedFiles;
using kvx::test::SetSerial;
using kvx::test::WhenModal;

// The program in a program folder, its main window shown offscreen, the
// file choosers and the editor scripted unless asked otherwise.
class DataWorld : public kvx::test::ProgramFolder {
 public:
  // With `scripted` false the program keeps its own dialogs, and a test has to answer them with
  // WhenModal, as the New dialog and editor test does.
  explicit DataWorld(bool scripted = true) {
    program = std::make_unique<TProgram>(dir.path(), QStringList{});
    if (scripted) Form().DataCommands().SetRunners(files, editor);
    Form().show();
    // Events are processed before the messages are cleared, so any message shown while the window
    // opens is not counted against a test.
    QCoreApplication::processEvents();
    messages.Clear();
  }

  // These accessors read the live program each call, so they stay valid after commands replace the
  // open file.
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TDevice& Device() { return Form().Shell().Receiver.Device; }
  TGrid& Grid(const char* name) { return *Form().findChild<TGrid*>(name); }
  int Page() { return Form().PageControl()->ActivePageIndex(); }
  QString Text(int n) { return Ws().LanguageTable[n]; }

  // The action as the user reaches it: enabled by the status refresh.
  void Trigger(const char* name) {
    // Pending events run first so the status refresh has enabled or disabled the action. The
    // ASSERT inside this void helper returns only from Trigger, so a disabled action fails the
    // test, but the test body goes on running.
    QCoreApplication::processEvents();
    auto* action = Child<QAction>(Form(), name);
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
    QCoreApplication::processEvents();
  }

  // The rows of a record view in the given order, as a view (sorted any
  // way) would show them.
  void ShowRows(const char* grid, const std::vector<int>& positions) {
    // Every position goes into `Positions`, even one outside the memory (such as 9999). Its serial
    // is then left blank, so a test can select a row that names no record.
    TGridRows rows;
    rows.Header = {"Position", "Serial"};
    for (int p : positions) {
      const bool valid = p >= 0 && p < int(Ws().Records.size());
      rows.Cells.push_back({QString::number(p), valid ? Ws().Records[p].Serial : QString()});
      rows.Positions.push_back(p);
    }
    // An empty list still gives one blank row, but no position is added for it, so nothing is
    // selected.
    if (positions.empty()) rows.Cells.push_back({QString(), QString()});
    Grid(grid).SetRows(rows);
    Grid(grid).show();
  }

  // A new MK4STD file; saved as `path` when one is given.
  void NewFile(const QString& path = {}) {
    // The new-model chooser takes this answer. Save As then takes `path`, and the ASSERT checks
    // that the save succeeded before the test goes on.
    files.answers = {"MK4STD"};
    Trigger("MenuNew");
    if (path.isEmpty()) return;
    files.answers = {path};
    Trigger("MenuSaveAs");
    ASSERT_TRUE(Ws().DataFile.FileSaved);
  }

  // Adds a transmitter through the editor, the new record starting cleared.
  void AddRecord(const QString& serial) {
    // An empty view first, so that Add has no selected row to copy and the new record starts
    // cleared.
    ShowRows("UserGrid", {});
    editor.script.push_back({kvx::IdOk, SetSerial(serial)});
    Trigger("MenuAdd");
  }

  // These are declared before `program`, and members are destroyed in reverse order, so the
  // runners handed over in SetRunners outlive the program.
  kvx::test::ScriptedFiles files;
  kvx::test::ScriptedEditor editor;
  std::unique_ptr<TProgram> program;
};

// A snapshot of one moment: whether a file is open, whether it is saved, whether memory changed,
// the file path, and the active page. The defaulted == compares all five fields.
struct State {
  bool open, saved, changed;
  QString path;
  int page;
  bool operator==(const State&) const = default;
};
// Lets gtest print a State in a failure message instead of raw bytes.
void PrintTo(const State& s, std::ostream* os) {
  *os << "{open " << s.open << ", saved " << s.saved << ", changed " << s.changed << ", \""
      << s.path.toStdString() << "\", page " << s.page << "}";
}

State Now(DataWorld& w) {
  return {w.Ws().DataFile.DataFileOpen, w.Ws().DataFile.FileSaved, w.Ws().Memory.MemoryChanged,
          w.Ws().DataFile.DataFilePath, w.Page()};
}

// Each step runs on the state the one before it left, so the table reads as one session. For
// example, the backup open leaves the file unsaved and changed, and the following Save sets it
// saved but keeps it changed.
TEST(DataCommands, FileCommandsFromTheMenuChangeTheWorkspace) {
  DataWorld w;
  const QString a = w.Path("a.kvt");
  const QString bad = w.Path("bad.kvt");
  kvx::test::WriteBytes(bad, "not a data file\r\n");
  const struct {
    const char* action;
    QStringList answers;
    State after;
    // Zero queues no answer, so only the import step answers a question (Yes).
    int question = 0;  // the answer to the command's question, when it asks one
  } steps[] = {
      {"MenuNew", {"MK4STD"}, {true, true, false, "", kvx::kUserPage}},
      {"MenuSaveAs", {a}, {true, true, false, a, kvx::kUserPage}},
      {"MenuOpenBackup", {a}, {true, false, true, a, kvx::kUserPage}},
      {"MenuSave", {}, {true, true, true, a, kvx::kUserPage}},
      // A file that cannot be read leaves the open file's name alone.
      {"MenuOpen", {bad}, {true, true, true, a, kvx::kUserPage}},
      {"MenuOpen", {""}, {true, true, true, a, kvx::kUserPage}},
      {"MenuOpen", {a}, {true, true, true, a, kvx::kUserPage}},
      {"MenuImport", {a}, {true, true, true, a, kvx::kUserPage}, IdYes},
      {"MenuClose", {}, {false, true, true, "", kvx::kMemoryPage}},
  };
  // Each step replaces the chooser's queue with its own answers. An empty string stands for a
  // cancelled chooser, as in the second MenuOpen step, which changes nothing.
  for (const auto& step : steps) {
    w.files.answers.assign(step.answers.begin(), step.answers.end());
    if (step.question) w.messages.Answer(step.question);
    w.Trigger(step.action);
    EXPECT_EQ(Now(w), step.after) << step.action << " " << step.answers.join(',').toStdString();
    // A command that asked the chooser fewer times than it was given answers would leave answers
    // behind here.
    EXPECT_TRUE(w.files.answers.empty()) << step.action;
  }
  EXPECT_EQ(w.Device().Model, "MK4STD");
  // The backup command opened its chooser on the program folder's Backup folder; the chooser
  // records that call as "Backup <folder>".
  EXPECT_TRUE(w.files.calls.contains("Backup " + w.Path("Backup"))) << w.files.calls.join('|').toStdString();
  // The bad file's error and the import question.
  EXPECT_EQ(w.messages.Texts().size(), 2) << w.messages.Texts().join('\n').toStdString();
  EXPECT_EQ(w.messages.Texts().value(1), w.Text(kvx::txt::kAskImportComments));

  // Save all after the failed open wrote the records to the open file only.
  const QByteArray badBytes = ReadBytes(bad);
  w.files.answers = {a};
  w.Trigger("MenuOpen");
  w.files.answers = {bad};
  w.Trigger("MenuOpen");
  w.Trigger("MenuSave");
  EXPECT_EQ(ReadBytes(bad), badBytes);
  EXPECT_EQ(w.Ws().DataFile.DataFilePath, a);
}

// The file is saved once under `a` and then changed by one added record, so every save prompt here
// has a reason to appear.
TEST(DataCommands, TheSavePromptBeforeOpeningAndClosingTheFile) {
  DataWorld w;
  const QString a = w.Path("a.kvt");
  w.NewFile(a);
  w.AddRecord("12345");
  ASSERT_FALSE(w.Ws().DataFile.FileSaved);

  // Cancel keeps everything; the Open prompt has its own text and caption.
  w.files.calls.clear();
  // Cancel is queued before the command so the prompt finds its answer. The empty call list shows
  // that no chooser opened after the cancel.
  w.messages.Answer(IdCancel);
  w.Trigger("MenuOpen");
  ASSERT_EQ(w.messages.Messages().size(), 1);
  EXPECT_EQ(w.messages.Messages()[0].text, w.Text(kvx::txt::kAskSaveBeforeOpen));
  EXPECT_EQ(w.messages.Messages()[0].caption, "Varnel");
  EXPECT_TRUE(w.files.calls.isEmpty());
  EXPECT_FALSE(w.Ws().DataFile.FileSaved);

  // No on Close: closed unsaved, the records stay for the Memory view.
  w.messages.Clear();
  // The bytes on disk are kept so the test can show that No wrote nothing.
  const QByteArray saved = ReadBytes(a);
  w.messages.Answer(IdNo);
  w.Trigger("MenuClose");
  EXPECT_EQ(w.messages.Messages().value(0).text, w.Text(kvx::txt::kAskSaveChanges));
  EXPECT_EQ(w.messages.Messages().value(0).caption, w.Form().windowTitle());
  // After No the file is closed, unsaved and still changed, and the added record stays at position
  // 1.
  EXPECT_EQ(Now(w), (State{false, false, true, "", kvx::kMemoryPage}));
  EXPECT_EQ(w.Ws().Records[1].Serial, "12345");
  EXPECT_EQ(ReadBytes(a), saved);
}

// Each case builds a fresh DataWorld, so nothing carries over from one case to the next.
TEST(DataCommands, ClosingTheWindowAsksToSaveTheDataFile) {
  const struct {
    const char* name;
    int answer;
    bool named;       // saved under a name before the change
    bool folderGone;  // that name's folder removed: the save fails
    QString saveAs;   // the save dialog's answer for an unnamed file
    bool closes;
    bool written;
  } cases[] = {
      {"Yes saves", IdYes, true, false, "", true, true},
      {"Yes, save fails", IdYes, true, true, "", false, false},
      {"Yes, save dialog cancelled", IdYes, false, false, "", false, false},
      {"Yes, saved under a new name", IdYes, false, false, "new.kvt", true, true},
      {"No", IdNo, true, false, "", true, false},
      {"Cancel", IdCancel, true, false, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataWorld w;
    const QString sub = w.Path("sub");
    QDir().mkpath(sub);
    // The file is sub/a.kvt for a named file, the Save As answer's path for an unnamed file that
    // gets one, and empty otherwise. Example: "Yes, save dialog cancelled" has no name and no
    // answer, so `file` is empty.
    const QString file = c.named ? sub + "/a.kvt" : c.saveAs.isEmpty() ? QString() : w.Path(c.saveAs);
    w.NewFile(c.named ? file : QString());
    const QByteArray before = c.named ? ReadBytes(file) : QByteArray();
    w.AddRecord("12345");
    // The folder is removed after the first save, so a later save to the same name cannot be
    // written.
    if (c.folderGone) QDir(sub).removeRecursively();
    w.messages.Clear();
    w.messages.Answer(c.answer);
    // An empty answer cancels the Save As chooser that an unnamed file opens on Yes.
    w.files.answers = {c.saveAs.isEmpty() ? QString() : file};

    // QWidget::close returns whether the close event was accepted. A failed or cancelled save must
    // keep the window shown.
    EXPECT_EQ(w.Form().close(), c.closes);
    EXPECT_EQ(w.Form().isVisible(), !c.closes);
    ASSERT_GE(w.messages.Messages().size(), 1);
    const kvx::MessageRequest ask = w.messages.Messages()[0];
    EXPECT_EQ(ask.text, w.Text(kvx::txt::kAskSaveChanges));
    EXPECT_EQ(ask.caption, w.Form().windowTitle());
    EXPECT_EQ(ask.buttons, kvx::MsgButtons::YesNoCancel);
    EXPECT_EQ(w.Ws().DataFile.FileSaved, c.written);
    // The bytes are compared only when a file still exists to read.
    if (!file.isEmpty() && !c.folderGone) {
      EXPECT_EQ(ReadBytes(file) != before, c.written);
    }
  }
}

// One long session: each block starts from the records the block before it left.
TEST(DataCommands, NewAddEditDeleteRoundTrip) {
  DataWorld w;
  w.NewFile();
  EXPECT_EQ(Now(w), (State{true, true, false, "", kvx::kUserPage}));
  for (const char* serial : {"11111", "22222", "33333"}) w.AddRecord(serial);
  // New records take the free positions from 1 upward, one per Add.
  EXPECT_EQ(w.editor.positions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w.Ws().Records[3].Serial, "33333");
  EXPECT_FALSE(w.Ws().Records[3].Empty);
  EXPECT_EQ(Now(w), (State{true, false, true, "", kvx::kUserPage}));
  EXPECT_EQ(w.editor.captionsGiven, (std::vector<bool>{true, true, true}));

  // Add copies the first selected row's record with no buttons.
  w.Ws().Records[2].Buttons = "8";
  w.ShowRows("UserGrid", {2, 3});
  // Grid rows count from 1, so rows 1 and 2 of the view {2, 3} are positions 2 and 3. Add takes
  // position 2 as its source.
  w.Grid("UserGrid").SetSelection(1, 2);
  w.editor.script.push_back({kvx::IdOk, SetSerial("44444")});
  w.Trigger("MenuAdd");
  EXPECT_EQ(w.editor.positions.back(), 4);
  EXPECT_EQ(w.editor.buttons.back(), "0");
  EXPECT_EQ(w.Ws().Records[4].Serial, "44444");
  EXPECT_EQ(w.Ws().Records[4].Function, w.Ws().Records[2].Function);

  // Edit and Delete go by the rows' positions, in the view's order.
  w.ShowRows("UserGrid", {3, 1, 4, 2});
  w.Grid("UserGrid").SetSelection(1, 2);
  // The first edit is accepted and the second cancelled. Rows 1 and 2 of {3, 1, 4, 2} are
  // positions 3 and 1, so only record 3 changes.
  w.editor.script = {{kvx::IdOk, [](TData& r) { r.User[0] = "edited"; }}, {kvx::IdCancel}};
  w.editor.positions.clear();
  w.Trigger("MenuEdit");
  EXPECT_EQ(w.editor.positions, (std::vector<int>{3, 1}));
  EXPECT_EQ(w.Ws().Records[3].User[0], "edited");
  EXPECT_EQ(w.Ws().Records[1].User[0], "");

  // A double click on a row edits it too.
  w.ShowRows("UserGrid", {3, 1, 4, 2});
  // Row 4 of this view is position 2.
  w.Grid("UserGrid").SetSelection(4, 4);
  w.editor.script = {{kvx::IdOk, [](TData& r) { r.User[1] = "clicked"; }}};
  emit w.Grid("UserGrid").DataDoubleClicked();
  EXPECT_EQ(w.Ws().Records[2].User[1], "clicked");

  // A row outside the memory spoils the whole selection.
  w.ShowRows("UserGrid", {3, 9999});
  w.Grid("UserGrid").SetSelection(1, 2);
  // FileSaved is set by hand, so a delete that did anything would show as the flag going false.
  w.Ws().DataFile.FileSaved = true;
  w.Trigger("MenuDelete");
  EXPECT_FALSE(w.Ws().Records[3].Empty);
  EXPECT_TRUE(w.Ws().DataFile.FileSaved);

  // A hidden view deletes nothing.
  w.ShowRows("UserGrid", {3, 1, 4, 2});
  w.Grid("UserGrid").SetSelection(1, 2);
  w.Grid("UserGrid").hide();
  w.Trigger("MenuDelete");
  EXPECT_FALSE(w.Ws().Records[3].Empty);
  w.Grid("UserGrid").show();

  // The same selection, now visible, removes positions 3 and 1 and keeps 4 and 2.
  w.Trigger("MenuDelete");
  EXPECT_TRUE(w.Ws().Records[3].Empty);
  EXPECT_TRUE(w.Ws().Records[1].Empty);
  EXPECT_FALSE(w.Ws().Records[4].Empty);
  EXPECT_FALSE(w.Ws().Records[2].Empty);
  EXPECT_EQ(Now(w), (State{true, false, true, "", kvx::kUserPage}));

  // Add last received fills the first free position from the online panel.
  Child<QLineEdit>(w.Form(), "EditLastTx")->setText("10ABCDE");
  Child<QLineEdit>(w.Form(), "EditLastBtn")->setText("8");
  auto* btnAdd = Child<QPushButton>(w.Form(), "BtnAdd");
  // The button is enabled by hand so the click can reach the command. The test then checks that
  // the command disables it again.
  btnAdd->setEnabled(true);
  w.editor.script = {{kvx::IdOk}};
  btnAdd->click();
  // The text from the online panel is split between the record's prefix and serial, and it lands
  // in position 1, which the delete freed.
  EXPECT_EQ(w.Ws().Records[1].SerialPrefix + w.Ws().Records[1].Serial, "10ABCDE");
  EXPECT_EQ(w.Ws().Records[1].Buttons, "8");
  // Unlike a menu Add, this Add gives the editor no caption.
  EXPECT_FALSE(w.editor.captionsGiven.back());
  EXPECT_FALSE(btnAdd->isEnabled());
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join('\n').toStdString();
}

// All five records share one serial, so only the user text set by each Add tells them apart.
TEST(DataCommands, DeleteInTheFileViewSortedByAUserText) {
  DataWorld w;
  w.NewFile();
  const char* names[] = {"Cyril", "Adam", "Eva", "Bob", "Dan"};
  for (const char* name : names) {
    w.ShowRows("UserGrid", {});
    // Each name is captured by value, because the lambda runs later, when the editor is shown.
    w.editor.script.push_back({kvx::IdOk, [name](TData& r) {
                                 r.Serial = "1A2B3";
                                 r.User[0] = name;
                               }});
    w.Trigger("MenuAdd");
  }
  TGrid& grid = w.Grid("UserGrid");
  ASSERT_FALSE(grid.isHidden());
  // indexOf returns -1 when the header lacks the column's name, which the ASSERT catches before
  // the header is clicked.
  const int user1 = int(grid.Rows().Header.indexOf(w.Ws().Settings.UserColumnNames[1]));
  ASSERT_GE(user1, 0);
  // A header click sorts the grid by that column, so "Adam" comes to row 1.
  emit grid.HeaderClicked(user1, Qt::LeftButton);
  ASSERT_EQ(grid.Cell(user1, 1), "Adam");

  // Adam, Bob and Cyril: positions 2, 4 and 1.
  grid.SetSelection(1, 3);
  w.Trigger("MenuDelete");
  std::vector<int> left;
  for (int p = 1; p <= 5; ++p)
    if (!w.Ws().Records[p].Empty) left.push_back(p);
  // Eva at 3 and Dan at 5 are left. Deleting by row order instead of by position would have
  // removed other records.
  EXPECT_EQ(left, (std::vector<int>{3, 5}));
  EXPECT_EQ(grid.RowCount(), 3);
}

// The editor's first call here comes from AddRecord. While the pick window is shown, a double
// click adds no second editor call and closes the pick window instead.
TEST(DataCommands, ADoubleClickPicksWhileThePickWindowIsShown) {
  DataWorld w;
  w.NewFile();
  w.AddRecord("12345");
  w.ShowRows("UserGrid", {1});
  w.Grid("UserGrid").SetSelection(1, 1);
  w.program->MonitorAddForm->show();
  emit w.Grid("UserGrid").DataDoubleClicked();
  EXPECT_EQ(w.editor.positions.size(), 1u);
  EXPECT_FALSE(w.program->MonitorAddForm->isVisible());

  // Back on the user page, the same double click opens the editor on position 1 again.
  w.Form().ShowPage(kvx::kUserPage);
  w.ShowRows("UserGrid", {1});
  w.Grid("UserGrid").SetSelection(1, 1);
  emit w.Grid("UserGrid").DataDoubleClicked();
  EXPECT_EQ(w.editor.positions, (std::vector<int>{1, 1}));
}

TEST(DataCommands, TheProgramsNewDialogAndEditorServeNewAndAdd) {
  // Runs without the scripted runners, so the program's own New dialog and record editor are shown
  // and filled through WhenModal.
  DataWorld w(false);
  WhenModal<TNewForm>([](TNewForm& form) {
    auto* combo = Child<QComboBox>(form, "ComboRxTyp");
    // MatchStartsWith finds the model whose list text begins with "MK4STD".
    combo->setCurrentIndex(combo->findText("MK4STD", Qt::MatchStartsWith));
    Child<QPushButton>(form, "OKButton")->click();
  });
  w.Trigger("MenuNew");
  EXPECT_EQ(w.Device().Model, "MK4STD");
  ASSERT_TRUE(w.Ws().DataFile.DataFileOpen);

  WhenModal<TEditForm>([](TEditForm& form) {
    Child<QLineEdit>(form, "KodEdit")->setText("10ABCDE");
    Child<QPushButton>(form, "OKButton")->click();
  });
  w.Trigger("MenuAdd");
  // The editor's code field "10ABCDE" is stored with only "ABCDE" as the record's serial.
  EXPECT_EQ(w.Ws().Records[1].Serial, "ABCDE");
  EXPECT_FALSE(w.Ws().Records[1].Empty);
  EXPECT_FALSE(w.Ws().DataFile.FileSaved);
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join('\n').toStdString();
}

TEST(DataCommands, TheMonitoringPageHandsAddEditDeleteToTheMonitor) {
  monitor_test::MonitorWorld m;
  DataWorld w;
  w.NewFile();
  w.AddRecord("12345");
  // Pointing DataCommands at the monitor and showing the monitor page sends Add, Edit and Delete
  // to the monitor's messages instead of the records.
  w.Form().DataCommands().Monitor = &m.Monitor;
  w.Form().ShowPage(kvx::kMonitorPage);
  // Set by hand, so any change to the data file would show as the flag dropping.
  w.Ws().DataFile.FileSaved = true;
  const TRecords records = w.Ws().Records;
  // The lambda compares each position's serial and Empty flag with the copy taken before the
  // monitor commands ran.
  const auto sameRecords = [&] {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].Serial != w.Ws().Records[i].Serial || records[i].Empty != w.Ws().Records[i].Empty)
        return false;
    return true;
  };

  // Each queued answer fills the message dialog's text and accepts it.
  m.Dialogs.MessageAnswers = {[](TMessageFields& f) {
    f.Text = "Door";
    return kvx::IdOk;
  }};
  w.Trigger("MenuAdd");
  ASSERT_EQ(m.Monitor.Messages.size(), 1u);
  EXPECT_EQ(m.Monitor.Messages[0].Text, "Door");

  TGrid& grid = w.Grid("MonitorGrid");
  // The grid is filled from the monitor's own rows so that Edit and Delete have a selected
  // message.
  grid.SetRows(m.Monitor.MonitorGridRefresh(0, true));
  grid.SetSelection(1, 1);
  m.Dialogs.MessageAnswers = {[](TMessageFields& f) {
    f.Text = "Gate";
    return kvx::IdOk;
  }};
  w.Trigger("MenuEdit");
  EXPECT_EQ(m.Monitor.Messages[0].Text, "Gate");
  w.Trigger("MenuDelete");
  EXPECT_TRUE(m.Monitor.Messages.empty());
  // The record editor's queue stays empty; the monitor commands never used it.
  EXPECT_TRUE(w.editor.script.empty());
  EXPECT_TRUE(sameRecords());
  EXPECT_TRUE(w.Ws().DataFile.FileSaved);

  // Save all saves the set-up through its own dialog, whatever the data file does.
  m.Dialogs.MessageAnswers = {[](TMessageFields& f) {
    f.Text = "Hall";
    return kvx::IdOk;
  }};
  w.Trigger("MenuAdd");
  ASSERT_FALSE(m.Monitor.Saved);
  w.Ws().DataFile.FileSaved = false;
  m.Dialogs.SaveChoice = w.Path("set-up.kvm");
  // The data file's chooser is cancelled while the set-up still goes to its own path, so only the
  // monitor ends up saved.
  w.files.answers = {""};
  w.Trigger("MenuSave");
  EXPECT_TRUE(m.Monitor.Saved);
  EXPECT_EQ(m.Monitor.FileName, w.Path("set-up.kvm"));
  EXPECT_TRUE(QFileInfo::exists(w.Path("set-up.kvm")));
  EXPECT_FALSE(w.Ws().DataFile.FileSaved);

  // Closing asks for both; Cancel for the data file still asks for the set-up.
  m.Monitor.Saved = false;
  w.messages.Clear();
  // The first answer, Cancel, goes to the data file prompt and the second, No, to the set-up
  // prompt. The window stays open because of the Cancel.
  w.messages.Answer(IdCancel);
  w.messages.Answer(IdNo);
  EXPECT_FALSE(w.Form().close());
  EXPECT_EQ(w.messages.Texts(),
            (QStringList{w.Text(kvx::txt::kAskSaveChanges),
                         w.Text(kvx::txt::kAskSaveChanges) + " - " + w.Text(kvx::txt::kPageMonitor)}));
  // Two No answers let the window close.
  w.messages.Answer(IdNo);
  w.messages.Answer(IdNo);
  EXPECT_TRUE(w.Form().close());
}

// Three users are added, the file is saved as Flats.kvt, and the window is sized before the
// screenshot is written, so the picture shows a named file in the file view.
TEST(DataCommands, ScreenshotOfAnOpenDataFile) {
  DataWorld w;
  w.NewFile();
  const struct {
    const char* serial;
    const char* name;
    const char* flat;
  } users[] = {{"1A2B3", "Novak", "12"}, {"20C4D", "Svoboda", "3"}, {"0F00E", "Dvorak", "7"}};
  for (const auto& u : users) {
    w.ShowRows("UserGrid", {});
    // `u` is captured by value; the lambda runs later, when the editor opens.
    w.editor.script.push_back({kvx::IdOk, [u](TData& r) {
                                 r.Serial = u.serial;
                                 r.SerialPrefix = "10";
                                 r.Buttons = "8";
                                 r.User[0] = u.name;
                                 r.User[1] = u.flat;
                               }});
    w.Trigger("MenuAdd");
  }
  w.files.answers = {w.Path("Flats.kvt")};
  w.Trigger("MenuSaveAs");
  ASSERT_EQ(w.Ws().DataFile.DataFilePath, w.Path("Flats.kvt"));
  w.Form().resize(900, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.Page(), kvx::kUserPage);
  kvx::test::SaveScreenshot(w.Form(), "MainFormFileView");
}

}  // namespace
