/*
 * Drives TEditForm, the record editing dialog, through its widgets, found by object name, with a
 * NumberedLanguage text table, so texts show up as their numbers such as "T291". The fixture reads
 * a model's device definition and function table, then hands the form a pointer to record_. What
 * OK, Cancel and the keys leave in record_ shows what the dialog stored. A second test runs the
 * dialog through TRecordCommands for every model in Rx.def and checks that a saved data file keeps
 * every byte. MessageRecorder collects the message texts shown, so most tests end by expecting
 * none.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <climits>

#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/forms/LazyWindow.h"
#include "platform/forms/ListKeyFilter.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"
#include "receiver/forms/EditForm.h"
#include "support/DataWorkspace.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace {

using kvx::test::Child;

// Gives TRecordCommands a shell whose refresh calls do nothing, since the file round-trip test has
// no main window to update.
class NoShell : public kvx::TRecordShell {
 public:
  void RefreshViews() override {}
  void RefreshUserInfo() override {}
  void RefreshBatteryUserInfo() override {}
  void RequestStatusRefresh() override {}
};

// Each test gets fresh members. Declaration order matters: texts_ is declared before fnc_ and
// form_, which take it at construction.
class EditFormTest : public ::testing::Test {
 protected:
  // Expects device_.Model to match `model` only through the reread here. It loads the device
  // definition and the model's function table, sets up the form with the field lengths of a blank
  // record, and then shows it. The record is copied into record_ before SetRecord takes its
  // address, so the form edits the fixture's copy.
  void Open(const QString& model, TData record) {
    device_ = TDevice{};
    device_.Model = model;
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device_, texts_));
    fnc_.AppDir = kvx::test::DataDir();
    fnc_.FileName = "RxFncUS.def";
    ASSERT_TRUE(fnc_.Load(model));
    form_.Setup({kvx::test::DataDir(), kTxDefFileName, &fnc_, device_.Outputs,
                 kvx::TFieldLengths::OfBlankRecord(device_)});
    form_.SetUserCaptions({"Number", "Name", "Flat", "Phone", "Note"});
    record_ = record;
    form_.SetRecord(&record_);
    form_.show();
  }

  // Builds its fields from BlankRecord(device_, 7), so device_ must already hold the model's
  // definition, or the field widths come out wrong.
  TData Record(const QString& function, const QString& buttons = "8") {
    TData r = BlankRecord(device_, 7);
    r.Empty = false;
    r.Serial = "1A2B3";
    r.SerialPrefix = "10";
    r.TxType = "Remote control 4 buttons";
    r.Buttons = buttons;
    r.Function = function;
    r.User = {"Novak", "12", "", ""};
    return r;
  }

  // The record after the model's definition is known.
  void OpenRecord(const QString& model, const QString& function, const QString& buttons = "8") {
    // Reads the definition before Record is built, because Record sizes its fields from device_.
    // Open then reads it a second time.
    device_ = TDevice{};
    device_.Model = model;
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device_, texts_));
    Open(model, Record(function, buttons));
  }

  // Page 0 holds the projector commands and page 1 the user and transmitter controls, judging by
  // the tests that use it.
  void ShowPage(int page) { Child<QTabWidget>(form_, "PageControl1")->setCurrentIndex(page); }

  PopisType texts_ = kvx::test::NumberedLanguage();
  TRxFnc fnc_{&texts_};
  TDevice device_;
  TEditForm form_{texts_};
  TData record_;
  // Collects the texts of messages shown while it exists. Tests check it is empty to prove that no
  // warning appeared.
  kvx::test::MessageRecorder messages_;
  // The keys of open lists as the program's main window rules them.
  kvx::ListKeyFilter listKeys_;
};

TEST_F(EditFormTest, TheTextTableReachesEveryControl) {
  OpenRecord("MK1ZENT", "01");
  kvx::test::ExpectTexts(form_, TEditForm::Texts(), texts_);
  // Label1 shows the second caption given to SetUserCaptions, not a text from the table.
  EXPECT_EQ(Child<QLabel>(form_, "Label1")->text(), "Name");
  EXPECT_EQ(Child<QComboBox>(form_, "ProjParityCombo")->itemText(2), "T291");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

TEST_F(EditFormTest, OkWritesTheRecordAndClosesWithOne) {
  OpenRecord("MK4STD", "01");
  ShowPage(1);
  Child<QLineEdit>(form_, "KodEdit")->setText("abcde");
  // Calls the exit handler directly, as if the focus had left. It turns "abcde" to upper case and
  // puts the record's prefix "10" in front.
  form_.KodEditExit();
  EXPECT_EQ(Child<QLineEdit>(form_, "KodEdit")->text(), "10ABCDE");
  // Picking the type "-" also changes the prefix, which later reads "x0" in the stored record
  // while the serial ABCDE stays.
  Child<QComboBox>(form_, "TypCombo")->setEditText("-");
  Child<QCheckBox>(form_, "ChBox3")->setChecked(true);
  Child<QLineEdit>(form_, "Edit3")->setText("3rd floor");
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(form_.result(), kvx::IdOk);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_EQ(record_.SerialPrefix + record_.Serial, "x0ABCDE");
  EXPECT_EQ(record_.TxType, "-");
  // Only ChBox3 is checked, which gives the channel mask 04, that is bit 2.
  EXPECT_EQ(record_.Channels, "04");
  EXPECT_EQ(record_.User[2], "3rd floor");
}

// The controls give back what they were shown: OK without a change stores
// the record as it was.
TEST_F(EditFormTest, OkWithoutAChangeStoresTheRecordAsItWas) {
  struct Case {
    const char* model;
    const char* function;
    const char* time;
    QString data;
    const char* shown;  // in the function box
  } cases[] = {
      {"MK1TRA-S", "03", "0000", QString("410D0A2342").leftJustified(32, u'0'), "Timer"},
      {"MK1TRA-S", "31", "4553", "54414142434445464748494A4B4C4D4E", "?"},  // a code without a name
      {"MK1ZENT", "01", "0000", QString("000420102F0084142").leftJustified(100, u'0'), "Pulse"},
      {"MK1LOGA", "01", "0000", QString("ABC3F0012345972242400").leftJustified(99, u'0') + "7", "Pulse"},
      {"MK1LOGA3", "03", "0000", QString("000C5FF02F0080F4F4B").leftJustified(100, u'0'), "Timer"},
      {"MK1LOGA2", "01", "0019", QString("000000002F008").leftJustified(127, u'0') + "020102F0084142",
       "Pulse"},
      {"MK8TRA-S", "11", "0000", QString(33, u'0'), "Direct"},  // a name of the input list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    device_ = TDevice{};
    device_.Model = c.model;
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device_, texts_));
    TData r = Record(c.function);
    r.Time = c.time;
    // Pads each case's data with zeros to the model's full blank data length, so short case
    // strings still fill the field.
    r.Data = c.data.leftJustified(int(BlankRecord(device_, 0).Data.size()), u'0');
    // User[0] is derived from the data at the model's User1 place, matching what the dialog would
    // store, so the User comparison after OK is fair.
    r.User[0] = User1OfData(r.Data, User1Start(c.model));
    Open(c.model, r);
    // Shows which function name the box picked. "?" means a code with no name, and "Direct" comes
    // from the input list.
    EXPECT_EQ(Child<QComboBox>(form_, "FunkceCombo")->currentText(), c.shown);
    Child<QPushButton>(form_, "OKButton")->click();
    EXPECT_EQ(form_.result(), kvx::IdOk);
    EXPECT_EQ(record_.Data, r.Data);
    EXPECT_EQ(record_.Time, r.Time);
    EXPECT_EQ(record_.User, r.User);
    EXPECT_EQ(record_.Function, r.Function);
    EXPECT_EQ(record_.Buttons, r.Buttons);
    EXPECT_EQ(record_.Channels, r.Channels);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

// Records the dialog cannot show as they are, in a data file of every
// shipped model; each is edited in the dialog and confirmed without a
// change, and the file saved again: every byte comes back, the image and
// every comment field.
TEST(EditFormEveryModel, EditAndOkWithoutAChangeSaveTheFileAsItWas) {
  // Each row breaks one assumption of the dialog. The defaults give the common case: channel 01,
  // user id 7 and a data pattern of 10 hex digits.
  struct Odd {
    const char* name;
    const char* prefix;
    const char* type;
    const char* buttons;
    bool unnamedFunction = false;
    const char* channels = "01";
    int userId = 7;
    const char* data = "4142434445";  // repeated over the data field
  } const odd[] = {
      {"a type the type file does not name, button 1", "A1", "Remote 4", "1"},
      {"a type the type file does not name, button 2", "A1", "Remote 4", "2"},
      {"a type the type file does not name, button 3", "A1", "Remote 4", "3"},
      {"a type the type file does not name, button 8", "A1", "Remote 4", "8"},
      {"a prefix the type does not give", "x0", "Remote control 4 buttons", "8"},
      {"an input prefix on a button type", "A1", "Remote control 4 buttons", "3"},
      {"buttons that no input stands for", "A1", "Wireless input A/B", "5"},
      {"a button type's prefix on an input type", "10", "Wireless input A/B", "9"},
      {"a prefix of no hex digit", "zz", "-", "8"},
      {"buttons no weight sum gives", "20", "Remote control 2 buttons", "3"},
      {"a function without a name", "10", "Remote control 4 buttons", "8", true},
      {"channels beyond the outputs", "10", "Remote control 4 buttons", "8", false, "F0"},
      {"the lowest user number", "10", "Remote control 4 buttons", "8", false, "01", INT_MIN},
      {"a name with a line break and 00h", "10", "Remote control 4 buttons", "8", false, "01", 7,
       "41230D0A00"},
  };
  // Rx.def lists the models, and every one of them is run.
  kvx::LineReader rxDef;
  ASSERT_TRUE(rxDef.Open(kvx::test::DataDir() + "/Rx.def"));
  QTemporaryDir dir;
  kvx::test::MessageRecorder messages;
  // OK in every showing of the dialog; a refusal cancels it.
  QTimer ok;
  // Fires from the timer while the dialog runs modally. It clicks OK, and if the form is still
  // visible because a message refused OK, it clicks Storno so the loop never blocks.
  QObject::connect(&ok, &QTimer::timeout, [] {
    auto* form = qobject_cast<TEditForm*>(QApplication::activeModalWidget());
    if (!form) return;
    Child<QPushButton>(*form, "OKButton")->click();
    if (form->isVisible()) Child<QPushButton>(*form, "StornoButton")->click();
  });
  // Ticks every millisecond, so each modal showing is answered almost at once.
  ok.start(1);
  for (const TRxArray& m : DeviceListOfLines(rxDef.Lines())) {
    SCOPED_TRACE(m.Model.toStdString());
    TWorkspace ws;
    ws.LanguageTable = kvx::test::NumberedLanguage();
    kvx::test::SetProgramFolder(ws, kvx::test::DataDir());
    TDevice device;
    QString image, encoded;
    // The context ties the workspace to this device and the two strings. The reopened workspace
    // later reuses the same image and encoded strings.
    kvx::DataContext ctx = ws.Context(device, image, encoded);
    ASSERT_TRUE(CreateBlankMemory(ctx, m.Model));
    const TRxFnc& fnc = ws.RxFunctions;
    // A table with SingleRelay above zero names its functions per relay, so relay 1 is asked for
    // instead.
    const auto functionName = [&](const QString& code) {
      return fnc.SingleRelay > 0 ? fnc.GetRelayFunctionText(1, code) : fnc.GetFunctionText(code);
    };
    std::vector<int> positions;
    for (const Odd& o : odd) {
      // Records are filled from index 1 onward, one per Odd row.
      const int i = int(positions.size()) + 1;
      TData& r = ws.Records[std::size_t(i)];
      r.Empty = false;
      // Gives each record its own serial, for example 0xA0001, which becomes "A0001".
      r.Serial = QString::number(0xA0000 + i, 16).toUpper();
      r.SerialPrefix = o.prefix;
      r.TxType = o.type;
      r.Buttons = o.buttons;
      // Widens "01" with leading zeros to the model's function width.
      r.Function = QString("01").rightJustified(r.Function.size(), u'0');
      // Only for unnamedFunction, it counts codes up from 0 until functionName finds no entry in
      // Functions. This assumes such a code exists within the width.
      for (int v = 0; o.unnamedFunction && fnc.Functions.contains(functionName(r.Function)); ++v)
        r.Function = kvx::IntToHex(std::uint32_t(v), int(r.Function.size()));
      r.Channels = QString(o.channels).rightJustified(r.Channels.size(), u'0');
      // Fills the time field with "0123" once for every 4 digits of its width.
      r.Time = QString("0123").repeated(r.Time.size() / 4);
      // Repeats the pattern one more time than needed, then cuts it. For example, a width of 32
      // gives 4 copies of 10 digits, 40 in all, cut to 32.
      r.Data = QString(o.data).repeated(r.Data.size() / 10 + 1).left(r.Data.size());
      // User[0] must match the data, as in the dialog, or the round trip would differ in that
      // field.
      r.User = {User1OfData(r.Data, User1Start(m.Model)), "Hall", "", "x"};
      // The INT_MIN row checks the lowest user number survives the save.
      r.UserID = o.userId;
      positions.push_back(i);
    }
    const QString first = dir.filePath(m.Model + "-1.kvt"), second = dir.filePath(m.Model + "-2.kvt");
    ASSERT_TRUE(SaveDataFile(ctx, first));

    TWorkspace opened;
    opened.LanguageTable = ws.LanguageTable;
    kvx::test::SetProgramFolder(opened, kvx::test::DataDir());
    TDevice openedDevice;
    kvx::DataContext again = opened.Context(openedDevice, image, encoded);
    // Reads the first file into a fresh workspace, so the dialog sees only what the file holds.
    ASSERT_TRUE(Otevri(again, first));
    // The views load the function table of the file's model, as after any opening.
    ASSERT_TRUE(opened.RxFunctions.Load(m.Model));
    NoShell shell;
    TLazyWindow<TEditForm> form([&] { return std::make_unique<TEditForm>(opened.LanguageTable); });
    TEditFormRunner runner(form);
    // The commands get the file's saved flag and the memory's changed flag to update. The runner
    // shows the form lazily created by TLazyWindow.
    kvx::TRecordCommands commands(again, {opened.DataFile.FileSaved, opened.Memory.MemoryChanged}, shell,
                                  runner);
    // Edits every position in turn. Each showing is confirmed by the timer's OK.
    commands.MenuEditClick(true, positions);
    // Confirming with OK marks the file as unsaved even though nothing was changed.
    EXPECT_FALSE(opened.DataFile.FileSaved);
    ASSERT_TRUE(SaveDataFile(again, second));
    // A byte-for-byte comparison, so any field the dialog rewrites differently shows up.
    EXPECT_EQ(kvx::test::ReadBytes(second), kvx::test::ReadBytes(first));
  }
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(EditFormTest, CancelAndEscapeCloseWithTwoAndLeaveTheRecord) {
  OpenRecord("MK4STD", "01");
  const TData before = record_;
  Child<QLineEdit>(form_, "Edit1")->setText("changed");
  // Storno discards the edited text, so User keeps its old values.
  Child<QPushButton>(form_, "StornoButton")->click();
  EXPECT_EQ(form_.result(), kvx::IdCancel);
  EXPECT_EQ(record_.User, before.User);

  // Showing the same form again must start from the record, not from the earlier edit.
  form_.show();
  Child<QLineEdit>(form_, "Edit1")->setText("changed");
  QTest::keyClick(Child<QLineEdit>(form_, "Edit1"), Qt::Key_Escape);
  EXPECT_EQ(form_.result(), kvx::IdCancel);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_EQ(record_.User, before.User);
  EXPECT_EQ(record_.Serial, before.Serial);
}

TEST_F(EditFormTest, EnterRunsOk) {
  OpenRecord("MK4STD", "01");
  Child<QLineEdit>(form_, "Edit2")->setText("by Enter");
  // Return in a text box acts as the dialog's default OK.
  QTest::keyClick(Child<QLineEdit>(form_, "Edit2"), Qt::Key_Return);
  EXPECT_EQ(form_.result(), kvx::IdOk);
  EXPECT_EQ(record_.User[1], "by Enter");
}

// Enter in an open list picks its item and closes the list only, Escape
// closes it only: the dialog stays open until Enter on the closed box.
TEST_F(EditFormTest, EnterAndEscapeInAnOpenListStayWithTheList) {
  // `downs` is the number of Down presses made while the list is open. `picked` is empty where the
  // item text is not checked.
  struct Case {
    const char* model;
    const char* box;
    int page;
    int downs;
    QString picked;
    QString function, buttons;  // stored by the Enter on the closed box
  } cases[] = {
      {"MK1TRA-S", "FunkceCombo", 1, 1, "Toggle", "02", "8"},  // editable
      {"MK1ZENT", "BtnCombo", 1, 2, "A", "01", "A"},           // editable
      {"MK1TRA-S", "TypCombo", 1, 1, "", "01", "8"},           // editable
      {"MK1TRA-S", "ReleCombo", 1, 0, "RE 1", "01", "8"},      // not editable
      {"MK1TALPO", "GroupCombo", 0, 1, "", "01", "8"},         // not editable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    OpenRecord(c.model, "01");
    ShowPage(c.page);
    auto* box = Child<QComboBox>(form_, c.box);
    box->setFocus();
    // The index before the list opens, to measure the Down presses against.
    const int index = box->currentIndex();
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    // The keys come to the dialog's window, as the window system sends them
    // while the list holds the keyboard.
    for (int i = 0; i < c.downs; ++i) QTest::keyClick(form_.windowHandle(), Qt::Key_Down);
    QTest::keyClick(form_.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_TRUE(form_.isVisible());
    // Each Down press moved one item, and Return kept that item.
    EXPECT_EQ(box->currentIndex(), index + c.downs);
    if (!c.picked.isEmpty()) EXPECT_EQ(box->currentText(), c.picked);
    // Nothing is stored until the dialog's own OK, so the record still holds the opening values.
    EXPECT_EQ(record_.Function, "01");
    EXPECT_EQ(record_.Buttons, "8");

    box->showPopup();
    // Escape closes only the list and leaves the dialog open.
    QTest::keyClick(form_.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_TRUE(form_.isVisible());

    // With the list closed, Return runs OK and stores the box's choice. For example, one Down in
    // FunkceCombo picks "Toggle", stored as function 02.
    QTest::keyClick(form_.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.result(), kvx::IdOk);
    EXPECT_EQ(record_.Function, c.function);
    EXPECT_EQ(record_.Buttons, c.buttons);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

// Every text box opens at the start of its text, also on a later showing,
// and a key typed after a click into it goes in at the front.
TEST_F(EditFormTest, TextBoxesOpenAtTheStartOfTheirText) {
  OpenRecord("MK1TRA-S", "31");
  TData r = Record("31");
  r.Data = "54414142434445464748494A4B4C4D4E";
  r.User = {"TAABCDEFGHIJKLMN", QString(60, u'b'), QString(60, u'c'), QString(60, u'd')};
  r.TxType = "Remote control 4 buttons with a long name";
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    // The form keeps a pointer to record_, so hiding it, assigning r and showing it again displays
    // r on each showing.
    form_.hide();
    record_ = r;
    form_.show();
    ShowPage(1);
    for (QLineEdit* edit : form_.findChildren<QLineEdit*>()) {
      // The box that took the focus on entry has its whole text selected.
      if (edit->hasSelectedText() && edit->selectedText() == edit->text()) continue;
      EXPECT_EQ(edit->cursorPosition(), 0)
          << edit->objectName().toStdString() << " " << edit->parent()->objectName().toStdString();
    }
    auto* user1 = Child<QLineEdit>(form_, "Edit1");
    // A mouse focus reason, like a click, does not select the text, so the typed key lands at the
    // cursor at position 0.
    user1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form_.windowHandle(), Qt::Key_Z);
    // The key arrives unshifted, hence a lower-case z at the front.
    EXPECT_EQ(user1->text(), "zTAABCDEFGHIJKLMN");
    kvx::test::SaveScreenshot(form_, "EditForm-LongTexts");
  }
}

TEST_F(EditFormTest, ARefusalShowsItsTextAndFocusesItsControl) {
  OpenRecord("MK1ZENT", "E0", "A");
  // Twenty characters are too long for the command of E0 with button A, so OK is refused with
  // T295.
  Child<QLineEdit>(form_, "CommandEdit1")->setText(QString(20, 'x'));
  ShowPage(1);
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"T295"});
  EXPECT_TRUE(form_.isVisible());
  // The refusal switches to the page and the control that hold the bad value.
  EXPECT_EQ(Child<QTabWidget>(form_, "PageControl1")->currentIndex(), 0);
  EXPECT_EQ(form_.focusWidget(), Child<QLineEdit>(form_, "CommandEdit1"));

  messages_.Clear();
  Child<QLineEdit>(form_, "CommandEdit1")->setText("AB");
  // An invalid serial is refused with T138. The box then shows the prefix and the record's own
  // serial again, and the data stays as it was.
  Child<QLineEdit>(form_, "KodEdit")->setText("1234");
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"T138"});
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(form_.focusWidget(), Child<QLineEdit>(form_, "KodEdit"));
  EXPECT_EQ(Child<QLineEdit>(form_, "KodEdit")->text(), "101A2B3");
  EXPECT_EQ(record_.Data, Record("E0", "A").Data);
}

// The refusal of a command too long for the layout of the new function shows the page in that layout.
TEST_F(EditFormTest, ATooLongRefusalShowsTheProjectorPageInTheNewLayout) {
  // In the layout of function 20 the second command box is hidden. Choosing E0 with A shows it.
  OpenRecord("MK1ZENT", "20", "8");
  auto* second = Child<QLineEdit>(form_, "CommandEdit2");
  EXPECT_FALSE(second->isVisibleTo(&form_));
  Child<QLineEdit>(form_, "CommandEdit1")->setText(QString(30, 'x'));
  ShowPage(1);
  Child<QComboBox>(form_, "FunkceCombo")->setEditText(fnc_.GetFunctionText("E0"));
  Child<QComboBox>(form_, "BtnCombo")->setEditText("A");
  // The length is checked against the newly chosen layout, not the one the dialog opened with.
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"T295"});
  EXPECT_EQ(Child<QTabWidget>(form_, "PageControl1")->currentIndex(), 0);
  EXPECT_TRUE(second->isVisibleTo(&form_));
  EXPECT_EQ(form_.focusWidget(), Child<QLineEdit>(form_, "CommandEdit1"));
}

TEST_F(EditFormTest, OnlyTheUsersChangesRunTheHandlers) {
  OpenRecord("MK4RELE", "03");
  // Hidden while the spies connect, so the showing below counts only signals raised from then on.
  form_.hide();
  QSignalSpy types(Child<QComboBox>(form_, "TypCombo"), &QComboBox::currentTextChanged);
  QSignalSpy buttons(Child<QComboBox>(form_, "BtnCombo"), &QComboBox::currentTextChanged);
  QSignalSpy functions(Child<QComboBox>(form_, "FunkceCombo"), &QComboBox::currentTextChanged);
  QSignalSpy relays(Child<QComboBox>(form_, "ReleCombo"), &QComboBox::currentIndexChanged);
  QSignalSpy pages(Child<QTabWidget>(form_, "PageControl1"), &QTabWidget::currentChanged);
  form_.show();
  // Handlers called from code raise no change signal in any box or on the tab widget.
  form_.TypComboChange();
  form_.ReleComboChange();
  EXPECT_EQ(types.count() + buttons.count() + functions.count() + relays.count() + pages.count(), 0);

  // A user's choice runs its handler: the input type sets its digit.
  Child<QComboBox>(form_, "TypCombo")->setEditText("Wireless input A/B");
  EXPECT_EQ(Child<QLineEdit>(form_, "KodEdit")->text(), "A01A2B3");
  EXPECT_EQ(Child<QComboBox>(form_, "BtnCombo")->currentText(), "F");
  EXPECT_TRUE(Child<QGroupBox>(form_, "BtnGroup")->isHidden());
  EXPECT_FALSE(Child<QGroupBox>(form_, "InputRadio")->isHidden());
}

TEST_F(EditFormTest, RelaysShowTheirOwnTimes) {
  TDevice d;
  d.Model = "MK4RELE";
  ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), d, texts_));
  // device_ must hold MK4RELE before Record, which sizes the fields from it.
  device_ = d;
  TData r = Record("03");
  // Four 4-digit times, one per relay: 0005, 000A, 000F and 0014.
  r.Time = "0005000A000F0014";
  Open("MK4RELE", r);
  auto* relay = Child<QComboBox>(form_, "ReleCombo");
  EXPECT_TRUE(relay->isEnabled());
  EXPECT_EQ(Child<QSpinBox>(form_, "MilEdit")->value(), 500);
  // The third relay's time is 000F, that is 15 tenths, shown as 1 s and 500 ms.
  relay->setCurrentIndex(2);
  EXPECT_EQ(Child<QSpinBox>(form_, "SecEdit")->value(), 1);
  EXPECT_EQ(Child<QSpinBox>(form_, "MilEdit")->value(), 500);
  // The channel group is disabled while relays are shown.
  EXPECT_FALSE(Child<QGroupBox>(form_, "ChanelsGroup")->isEnabled());
}

TEST_F(EditFormTest, Screenshots) {
  // Replaced before the first OpenRecord, so the definitions read afterwards get the shipped
  // texts.
  texts_ = kvx::test::ShippedTexts();
  struct Shot {
    const char* model;
    QString function, buttons;
    int page;
    const char* name;
  };
  const Shot shots[] = {
      {"MK4STD", "03", "C", 1, "EditForm-UserInformation-Single"},
      {"MK4RELE", "03", "8", 1, "EditForm-UserInformation-MultiRelay"},
      {"MK1ZENT", "E0", "A", 0, "EditForm-Projector-MK1ZENT"},
      {"MK1LOGA2", "01", "8", 0, "EditForm-Projector-MK1LOGA2"},
  };
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.name);
    OpenRecord(s.model, s.function, s.buttons);
    // The command text is set after each opening, because OpenRecord replaces the record.
    Child<QLineEdit>(form_, "CommandEdit1")->setText("PWR ON$0D");
    ShowPage(s.page);
    kvx::test::SaveScreenshot(form_, s.name);
    // Hidden so the next OpenRecord shows the form afresh.
    form_.hide();
  }
}

}  // namespace
