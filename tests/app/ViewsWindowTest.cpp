/*
 * Drives the program's record views in a real main window shown offscreen. The ViewsWindow fixture
 * starts a TProgram in a program folder, puts fixture records into its workspace and refreshes the
 * views. Tests then read grid cells, red pixels and the settings file. The Memory view is covered
 * for a single- and a multi-output receiver and after a download from the receiver simulator over
 * a pseudo-terminal. The File view is covered for sorting, resizing and a dragged column that must
 * come back after a restart. Find is covered through dialogs answered by WhenModal, which is set
 * up before the menu action that opens the modal dialog, since that action blocks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ShellWorld.h"
#include "ViewsWorld.h"
#include "app/SettingsFile.h"
#include "app/forms/FindForm.h"
#include "app/forms/Program.h"
#include "app/forms/RecordViewGrids.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/MemoryCodec.h"
#include "receiver/Workspace.h"
#include "rxsim/RxSim.h"
#include "support/DataWorkspace.h"
#include "support/FormTest.h"

namespace {

using kvx::test::WhenModal;

namespace txt = kvx::txt;

// The program's main window, shown offscreen, over fixture records.
class ViewsWindow : public kvx::test::ProgramFolder {
 public:
  // Starts at once, so every test begins with the window already shown.
  ViewsWindow() { Start(); }

  // Processing events after show lets the pending show and layout events run before a test reads
  // geometry or cells.
  void Start() {
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    Form().resize(900, 420);
    Form().show();
    QCoreApplication::processEvents();
  }
  // The window closed and the program ended, then started again on the same settings.
  void Restart() {
    // The form is closed before the program is destroyed. The new TProgram is built on the same
    // folder, so whatever the first run wrote to its settings is read again.
    Form().close();
    program.reset();
    Start();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  const PopisType& T() { return Ws().LanguageTable; }
  // Looks up a grid among the form's children by object name, e.g. "MemGrid" or "UserGrid".
  TGrid& Grid(const char* name) { return *Form().findChild<TGrid*>(name); }

  // Records of a Single receiver (MK8TRA-S); the one at position 4 has buttons "0".
  void SingleRecords() {
    // Eight positions, so Records(8, ...) makes positions 0 to 8. In position order the grid shows
    // positions 1, 2, 4, 5, 7 and 8. The "0" buttons of position 4 therefore fall on data row 3.
    Form().Shell().Receiver.Device = Device(QStringLiteral("MK8TRA-S"), 8);
    Ws().Records = Records(8, {{1, "x0", "00010", "01", "00", 1, "delta"},
                               {2, "x0", "0001F", "03", "0A", 2, "key one"},
                               {4, "x0", "00040", "02", "00", 4, "charlie"},
                               {5, "x1", "00050", "04", "00", 5, "alpha"},
                               {7, "x0", "00070", "03", "1E", 7, "the key"},
                               {8, "x0", "00080", "05", "00", 8, "bravo"}});
    Ws().Records[4].Buttons = QStringLiteral("0");
  }
  void Refresh() {
    // Events are processed after the refresh so the repaint lands before any grab.
    Form().RefreshViews();
    QCoreApplication::processEvents();
  }
  void Screenshot(QWidget& w, const QString& name) {
    QDir().mkpath(kvx::test::ArtifactDir());
    EXPECT_TRUE(w.grab().save(kvx::test::ArtifactDir() + u'/' + name));
  }

  std::unique_ptr<TProgram> program;
};

QWidget* HeaderArea(TGrid& grid) { return grid.View().horizontalHeader()->viewport(); }
// The centre of the column's header section, at y 10 inside the header. For a section starting at
// 124 with width 62 this gives x 155.
QPoint HeaderPoint(TGrid& grid, int col) {
  return {grid.View().horizontalHeader()->sectionViewportPosition(col) + grid.ColWidth(col) / 2, 10};
}

// Pixels drawn in red in the data row `row` of the grid.
int RedPixels(TGrid& grid, int row) {
  const QImage image = grid.View().viewport()->grab().toImage();
  const QRect cell = grid.View().visualRect(grid.View().model()->index(row - 1, 0));
  int red = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
    }
  return red;
}

// Answers the find dialog with `text` on column item `item`.
void AnswerFind(const QString& text, int item) {
  // The handler runs when the find dialog is up. It fills the text, ticks the radio button
  // ColGroupItem<item> and presses OK.
  WhenModal<TFindForm>([text, item](TFindForm& dialog) {
    dialog.findChild<QComboBox*>("FindCombo")->setEditText(text);
    dialog.findChild<QRadioButton*>(QStringLiteral("ColGroupItem%1").arg(item))->setChecked(true);
    dialog.findChild<QPushButton*>("OKButton")->click();
  });
}

TEST(ViewsWindow, MemoryViewOfASingleAndAMultiReceiver) {
  ViewsWindow w;
  TGrid& mem = w.Grid("MemGrid");
  EXPECT_TRUE(mem.isHidden());
  w.SingleRecords();
  w.Ws().Link.LoggedIn = true;
  w.Refresh();
  ASSERT_FALSE(mem.isHidden());
  // Cell takes (column, row). A single receiver has 7 columns: the position first and the second
  // user caption last.
  EXPECT_EQ(mem.ColCount(), 7);
  EXPECT_EQ(mem.Cell(0, 0), w.T()[txt::kColPosition]);
  EXPECT_EQ(mem.Cell(6, 0), w.Ws().Settings.UserColumnNames[1]);
  // The header row plus the six stored records.
  EXPECT_EQ(mem.RowCount(), 7);
  // Column 1, row 3 is position 4's serial: prefix "x0" followed by "00040".
  EXPECT_EQ(mem.Cell(1, 3), "x000040");
  // Position 1 (function 01, time 00) shows "-" in column 5; position 2 (function 03, time 0A)
  // does not.
  EXPECT_EQ(mem.Cell(5, 1), "-");
  EXPECT_NE(mem.Cell(5, 2), "-");
  // Row 3 is position 4, whose buttons are "0". Row 2 holds a normal record.
  EXPECT_GT(RedPixels(mem, 3), 0);
  EXPECT_EQ(RedPixels(mem, 2), 0);
  EXPECT_EQ(w.Ws().Views.MemGridLayout, TViewLayout::Single);
  mem.SetColWidth(1, 90);
  w.Screenshot(w.Form(), "MemoryViewSingle.png");

  // Four outputs widen the grid to 12 columns. Each per-output column name carries its output
  // number, 1 to 4, and "RS-232" comes last.
  w.Form().Shell().Receiver.Device = Device(QStringLiteral("MK4RELE"), 8, 4);
  w.Refresh();
  EXPECT_EQ(mem.ColCount(), 12);
  EXPECT_EQ(mem.Cell(3, 0), w.T()[txt::kColOutputFunction] + "1");
  EXPECT_EQ(mem.Cell(10, 0), w.T()[txt::kColOutputTime] + "4");
  EXPECT_EQ(mem.Cell(11, 0), "RS-232");
  EXPECT_EQ(w.Setting(MemoryViewSection(TViewLayout::Single), "Col2"), "90");
  w.Screenshot(w.Form(), "MemoryViewMulti.png");

  // Logged out: hidden, nothing empty shown; in again: the widths come back.
  mem.SetColWidth(0, 44);
  // Width 44 is set while logged in. Setting 10 while logged out and then refreshing gives back
  // 44, so the refresh restores the kept width.
  w.Ws().Link.LoggedIn = false;
  w.Refresh();
  EXPECT_TRUE(mem.isHidden());
  EXPECT_TRUE(w.Ws().Views.MemoryViewEmpty);
  w.Ws().Link.LoggedIn = true;
  mem.SetColWidth(0, 10);
  w.Refresh();
  EXPECT_EQ(mem.ColWidth(0), 44);
}

// The records of a receiver's memory: downloaded from the simulator over a pseudo-terminal with the
// program's own link, shown in the Memory view.
TEST(ViewsWindow, MemoryViewAfterADownloadFromTheSimulator) {
  kvx::RxSim sim;
  kvx::RxSim::Layout layout;
  // The simulator and the blank memory image below use the same model, so the downloaded bytes fit
  // the device that the login detects.
  layout.model = "MK1TRA-S";
  sim.SetLayout(layout);
  std::string error;
  ASSERT_TRUE(sim.StartPty(&error)) << error;
  ViewsWindow w;
  TApplicationShell& shell = w.Form().Shell();
  // Points the program's connection at the simulator's pseudo-terminal instead of a real port.
  kvx::test::UseSimulatorPty(w.config, shell.Connection, sim.PtyPath());

  // The receiver's memory holds the records written here, encoded as the program does.
  TWorkspace& ws = w.Ws();
  // A separate workspace builds the receiver's memory image, so the program's own records come
  // only from the download.
  TWorkspace receiver;
  receiver.LanguageTable = ws.LanguageTable;
  kvx::test::SetProgramFolder(receiver, ws.AppDir);
  TDevice device;
  QString image, encoded;
  kvx::DataContext ctx = receiver.Context(device, image, encoded);
  ASSERT_TRUE(CreateBlankMemory(ctx, QStringLiteral("MK1TRA-S")));
  const struct {
    int position;
    const char* serial;
    const char* buttons;
    const char* user;
  } stored[] = {{1, "1A2B3", "3", "Gate north"}, {2, "0F00D", "0", "Spare"}, {3, "2C001", "1", "Barrier"}};
  for (const auto& r : stored) {
    TData& d = receiver.Records[r.position];
    d.Empty = false;
    d.SerialPrefix = QStringLiteral("x0");
    d.Serial = QLatin1String(r.serial);
    d.Buttons = QLatin1String(r.buttons);
    d.Function = QStringLiteral("03");
    d.Time = QStringLiteral("001E");
    d.Channels = QStringLiteral("01");
    d.User[0] = QLatin1String(r.user);
  }
  ASSERT_TRUE(EncodeMemory(ctx));
  const QByteArray bytes = QByteArray::fromHex(encoded.toLatin1());
  // The encoded image is stored at the layout's memory start, where the simulator serves its
  // memory.
  sim.WriteMemory(layout.memoryStart, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  TRx& rx = shell.Receiver;
  // On failure, the messages the program showed are joined into the assertion text.
  ASSERT_TRUE(rx.Init()) << w.messages.Texts().join('|').toStdString();
  rx.CommitLogin();
  // Gives the transfer the program's communication form before running the download.
  rx.Kom->CommForm = &*w.program->CommForm;
  ASSERT_TRUE(rx.Kom->RunTransfer(TKom::kDownload)) << w.messages.Texts().join('|').toStdString();
  // Decodes the downloaded image into the program's own workspace records, which the Memory view
  // shows.
  ASSERT_TRUE(DecodeMemory(rx.Device, rx.Image, ws.Records));
  // As the login does.
  ASSERT_TRUE(ws.RxFunctions.Load(QStringLiteral("MK1TRA-S")));
  ws.Link.LoggedIn = true;
  ws.Memory.MemoryDownloaded = true;
  w.Refresh();

  TGrid& mem = w.Grid("MemGrid");
  // The header row plus the three stored records.
  ASSERT_EQ(mem.RowCount(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mem.Cell(1, i + 1), "x0" + QLatin1String(stored[i].serial));
    EXPECT_EQ(mem.Cell(2, i + 1), QLatin1String(stored[i].buttons));
  }
  // Row 2 is position 2, stored with buttons "0".
  EXPECT_GT(RedPixels(mem, 2), 0);
  w.Screenshot(w.Form(), "MemoryViewDownloaded.png");
  sim.Stop();
}

TEST(ViewsWindow, FileViewSortsOnAHeaderClickButNotOnAResize) {
  ViewsWindow w;
  w.SingleRecords();
  w.Ws().DataFile.DataFileOpen = true;
  w.Form().ShowPage(kvx::kUserPage);
  w.Refresh();
  TGrid& user = w.Grid("UserGrid");
  ASSERT_FALSE(user.isHidden());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&user));
  const int serial = 6;  // of the default map
  ASSERT_EQ(user.Cell(serial, 0), w.T()[txt::kColSerial]);
  // Equal widths make the header points and the grip position predictable.
  for (int c = 0; c < user.ColCount(); ++c) user.SetColWidth(c, 62);

  // The first click sorts the serial column ascending, so the serials run 00010, 0001F, 00040 and
  // so on.
  QTest::mouseClick(HeaderArea(user), Qt::LeftButton, {}, HeaderPoint(user, serial));
  EXPECT_EQ(w.Ws().Settings.SortColSingle, serial);
  EXPECT_TRUE(w.Ws().Settings.SortUpSingle);
  EXPECT_EQ(user.Cell(serial, 1), "x000010");
  EXPECT_EQ(user.Cell(serial, 2), "x00001F");
  // In ascending serial order, position 4 (serial 00040) is third, so the red row moves to row 3.
  const int red = 3;  // position 4 in serial order
  EXPECT_EQ(user.Rows().Position(red - 1), 4);
  EXPECT_GT(RedPixels(user, red), 0);
  EXPECT_EQ(RedPixels(user, red + 1), 0);
  w.Screenshot(w.Form(), "FileViewSortUp.png");

  // A second click on the same header reverses the order, putting the highest serial, 00080,
  // first.
  QTest::mouseClick(HeaderArea(user), Qt::LeftButton, {}, HeaderPoint(user, serial));
  EXPECT_FALSE(w.Ws().Settings.SortUpSingle);
  EXPECT_EQ(user.Cell(serial, 1), "x000080");
  w.Screenshot(w.Form(), "FileViewSortDown.png");

  // A press on the grip of the sort column dragged to the right: a resize, the sort stays.
  const QPoint grip(
      user.View().horizontalHeader()->sectionViewportPosition(serial) + user.ColWidth(serial) - 1, 10);
  // The press lands on the section's last pixel, its right edge. Dragging 30 pixels right resizes
  // the column without changing the sort.
  QTest::mousePress(HeaderArea(user), Qt::LeftButton, {}, grip);
  QTest::mouseMove(HeaderArea(user), grip + QPoint(30, 0));
  QTest::mouseRelease(HeaderArea(user), Qt::LeftButton, {}, grip + QPoint(30, 0));
  EXPECT_GT(user.ColWidth(serial), 62);
  EXPECT_EQ(w.Ws().Settings.SortColSingle, serial);
  EXPECT_FALSE(w.Ws().Settings.SortUpSingle);
  EXPECT_EQ(user.Cell(serial, 1), "x000080");
}

TEST(ViewsWindow, AColumnMovedByDragComesBackAfterARestart) {
  ViewsWindow w;
  // Run again after the restart, since the new program starts with no records and no open file.
  const auto open = [&w] {
    w.SingleRecords();
    w.Ws().DataFile.DataFileOpen = true;
    w.Form().ShowPage(kvx::kUserPage);
    w.Refresh();
  };
  open();
  TGrid* user = &w.Grid("UserGrid");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(user));
  // Column 5 holds the position in the default column map.
  const int position = 5;  // of the default map
  ASSERT_EQ(user->Cell(position, 0), w.T()[txt::kColPosition]);
  user->SetColWidth(position, 41);
  const QPoint from = HeaderPoint(*user, position);
  // A point inside the first header section, so the dragged column drops at visual index 0.
  const QPoint to(5, 10);
  QTest::mousePress(HeaderArea(*user), Qt::LeftButton, {}, from);
  QTest::mouseMove(HeaderArea(*user), from - QPoint(20, 0));
  QTest::mouseMove(HeaderArea(*user), to);
  QTest::mouseRelease(HeaderArea(*user), Qt::LeftButton, {}, to);
  EXPECT_EQ(user->Cell(0, 0), w.T()[txt::kColPosition]);
  EXPECT_EQ(user->Cell(0, 1), "1");
  // After the move, the sort column index stays 0.
  EXPECT_EQ(w.Ws().Settings.SortColSingle, 0);
  // Checks fields 1 and 2 of the comma-separated value stored for the single-receiver user grid.
  EXPECT_EQ(w.Setting("Grid_Config", "User_Single").section(',', 1, 2), "0,7");

  w.Restart();
  open();
  user = &w.Grid("UserGrid");
  EXPECT_EQ(user->Cell(0, 0), w.T()[txt::kColPosition]);
  EXPECT_EQ(user->Cell(1, 0), w.Ws().Settings.UserColumnNames[0]);
  // The column's width, 41, comes back with the column at index 0.
  EXPECT_EQ(user->ColWidth(0), 41);
  EXPECT_EQ(w.Ws().Settings.SortColSingle, 0);
}

TEST(ViewsWindow, FindSelectsTheHitsOfTheActivePageInTurn) {
  ViewsWindow w;
  w.SingleRecords();
  w.Ws().DataFile.DataFileOpen = true;
  w.Ws().Link.LoggedIn = true;
  w.Form().ShowPage(kvx::kUserPage);
  w.Refresh();
  TGrid& user = w.Grid("UserGrid");
  // Position order: "key" is in the User1 texts of rows 2 and 5.
  ASSERT_EQ(user.Cell(1, 2), "key one");
  user.SetRow(4);

  AnswerFind("key", 0);
  w.Form().findChild<QAction*>("MenuFind")->trigger();
  // The first hit is row 2 although row 4 was current, so Find searches from the top.
  EXPECT_EQ(user.Row(), 2);
  w.Form().findChild<QAction*>("MenuFindNext")->trigger();
  EXPECT_EQ(user.Row(), 5);
  EXPECT_TRUE(w.messages.Messages().isEmpty());
  w.Form().findChild<QAction*>("MenuFindNext")->trigger();
  EXPECT_EQ(user.Row(), 5);
  // Past the last hit the row stays at 5 and a single not-found message is shown. The next
  // FindNext starts again at row 2.
  EXPECT_EQ(w.messages.Texts(), QStringList({w.T()[txt::kFindNotFound]}));
  w.Form().findChild<QAction*>("MenuFindNext")->trigger();
  EXPECT_EQ(user.Row(), 2);

  // On the Memory view, in the serial column only; the dialog lists the earlier texts.
  w.Form().ShowPage(kvx::kMemoryPage);
  TGrid& mem = w.Grid("MemGrid");
  // The combo lists only the earlier "key", and the Memory view offers three columns. Button
  // ColGroupItem2 picks the serial column; "x1" matches only position 5, which is data row 4 here.
  WhenModal([&w](QWidget& dialog) {
    auto* combo = dialog.findChild<QComboBox*>("FindCombo");
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(dialog.windowTitle(), w.T()[txt::kFindCaption]);
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().size(), 3);
    combo->setEditText("x1");
    dialog.findChild<QRadioButton*>("ColGroupItem2")->setChecked(true);
    w.Screenshot(dialog, "FindForm.png");
    // Enter takes the text as OK does.
    QTest::keyClick(combo, Qt::Key_Return);
  });
  w.Form().findChild<QAction*>("MenuFind")->trigger();
  EXPECT_EQ(mem.Row(), 4);

  // Escape searches nothing.
  mem.SetRow(1);
  WhenModal([](QWidget& dialog) {
    dialog.findChild<QComboBox*>("FindCombo")->setEditText("x0");
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  w.Form().findChild<QAction*>("MenuFind")->trigger();
  EXPECT_EQ(mem.Row(), 1);
  // Still one message: Escape added none.
  EXPECT_EQ(w.messages.Texts().size(), 1);

  // The Monitoring page offers no columns and searches nothing.
  w.Form().ShowPage(kvx::kMonitorPage);
  WhenModal([](QWidget& dialog) {
    EXPECT_TRUE(dialog.findChildren<QRadioButton*>().isEmpty());
    dialog.findChild<QComboBox*>("FindCombo")->setEditText("x0");
    dialog.findChild<QPushButton*>("OKButton")->click();
  });
  w.Form().findChild<QAction*>("MenuFind")->trigger();
  // On the Monitoring page FindNext finds nothing and adds no message.
  EXPECT_FALSE(w.Form().RecordViews().Find.FindNext());
  EXPECT_EQ(w.messages.Texts().size(), 1);
}

}  // namespace
