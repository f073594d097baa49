#include <gtest/gtest.h>
#include <QAction>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "ShellWorld.h"
#include "app/GridGeometry.h"
#include "app/forms/DataCommands.h"
#include "app/forms/GridDrawing.h"
#include "app/forms/LinkController.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/Program.h"
#include "monitor/Monitor.h"
#include "monitor/MonitorStyle.h"
#include "monitor/forms/MonitorMessageForm.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/RxDef.h"
#include "support/FormTest.h"
#include "support/LayoutCheck.h"

// Every window of the program with the shipped texts, at the platform's default font and at a larger one:
// no text is cut, and the pictures are kept under the artifacts.
namespace {

using kvx::test::TFontSize;

// Runs `look` on the modal dialog as soon as it is up, then closes it.
void WhenModal(std::function<void(QWidget&)> look) {
  kvx::test::WhenModal<QDialog>([look = std::move(look)](QDialog& dialog) {
    look(dialog);
    dialog.done(QDialog::Rejected);
  });
}

class WindowLayout : public ::testing::TestWithParam<TFontSize> {
 protected:
  WindowLayout() {
    program_ = std::make_unique<TProgram>(folder_.dir.path(), QStringList());
    program_->MainForm.resize(900, 600);
    program_->MainForm.show();
    QApplication::processEvents();
  }
  ~WindowLayout() override {
    program_->MainForm.close();
    program_.reset();
  }

  void Look(QWidget& window, const QString& name) { kvx::test::ExpectTextsFit(window, name, GetParam()); }
  const PopisType& Texts() { return program_->Workspace.LanguageTable; }

  // The record editor on a record of a shipped model, showing `page`.
  void LookAtEditor(const QString& model, const QString& function, const QString& buttons, int page,
                    const QString& name) {
    TDevice device;
    device.Model = model;
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device, Texts()));
    TRxFnc fnc(&Texts());
    fnc.AppDir = kvx::test::DataDir();
    fnc.FileName = "RxFncUS.def";
    ASSERT_TRUE(fnc.Load(model));
    TEditForm& form = *program_->EditForm;
    form.Setup({kvx::test::DataDir(), kTxDefFileName, &fnc, device.Outputs, kvx::TFieldLengths::Of(device)});
    form.SetUserCaptions(program_->Workspace.Settings.UserColumnNames);
    TData record = BlankRecord(device, 7);
    record.Empty = false;
    record.Serial = "1A2B3";
    record.SerialPrefix = buttons == "F" ? "A0" : "10";
    record.TxType = buttons == "F" ? "Wireless input A/B" : "Remote control 4 buttons";
    record.Buttons = buttons;
    record.Function = function;
    record.User = {"Novak", "12", "", ""};
    WhenModal([&](QWidget& dialog) {
      dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(page);
      Look(dialog, name);
    });
    form.Execute(record);
  }

  kvx::test::ScopedAppFont font_{GetParam()};
  kvx::test::ProgramFolder folder_;
  std::unique_ptr<TProgram> program_;
};

// The Monitoring page follows the font: rows as high as their text, every
// button of the two groups whole inside its group, the groups one below the
// other above the status bar, the window as large as that needs.
void ExpectMonitoringPageFits(TMainForm& main, const std::string& when) {
  main.PageControl()->SetActivePageIndex(kvx::kMonitorPage);
  QApplication::processEvents();
  const auto place = [&main](const QWidget* w) { return QRect(w->mapTo(&main, QPoint(0, 0)), w->size()); };
  for (const char* name : {"MonitorGrid", "ActiveGrid", "DeactiveGrid"}) {
    const auto* grid = main.findChild<TGrid*>(name);
    const int text = QFontMetrics(grid->font()).height();
    EXPECT_GE(grid->RowHeight(0), text + 4) << when << " " << name;
    EXPECT_GE(grid->DefaultRowHeight(), text + 4) << when << " " << name;
  }
  const QRect statusBar = place(main.findChild<QWidget*>("StatusBar"));
  const QRect active = place(main.findChild<QWidget*>("ActiveGroup"));
  const QRect deactive = place(main.findChild<QWidget*>("DeactiveGroup"));
  EXPECT_LE(active.bottom(), deactive.top()) << when;
  EXPECT_LE(deactive.bottom(), statusBar.top()) << when;
  EXPECT_GE(main.minimumHeight(), main.layout()->totalMinimumSize().height()) << when;
  for (const char* group : {"Active", "Deactive"}) {
    const QRect box = place(main.findChild<QWidget*>(QStringLiteral("%1Group").arg(group)));
    for (const char* button : {"Add", "Edit", "Remove"}) {
      const QString name = QStringLiteral("%1%2Button").arg(button, group);
      const auto* b = main.findChild<QPushButton*>(name);
      EXPECT_GE(b->height(), b->sizeHint().height()) << when << " " << name.toStdString();
      EXPECT_TRUE(box.contains(place(b))) << when << " " << name.toStdString();
    }
  }
}

TEST_P(WindowLayout, MainWindowPagesAndStartPanel) {
  TPageControl* pages = program_->MainForm.PageControl();
  for (int page = 0; page < 5; ++page) {
    pages->SetActivePageIndex(page);
    Look(program_->MainForm, QStringLiteral("MainForm-page%1").arg(page));
  }
  ASSERT_TRUE(program_->WelcomeForm->isVisible());
  Look(*program_->WelcomeForm, "WelcomeForm");
}

constexpr const char* kStatusPath = "/home/site/gate.kvt";

// Every panel of the status bar filled with its longest usual text: a receiver's name, an address and
// port, online mode, a saved data file.
void FillStatusBar(TProgram& program) {
  TWorkspace& ws = program.Workspace;
  TApplicationShell& shell = program.MainForm.Shell();
  TDevice& device = shell.Receiver.Device;
  device.Model = QStringLiteral("MK1TRA-S");
  ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device, ws.LanguageTable));
  ASSERT_EQ(device.Description, "MK1TRA-S 1 relay, name to RS-232");
  shell.Connection.ConnectionText = QStringLiteral("IP 192.168.100.200:10001");
  ws.Link.LoggedIn = true;
  ws.Link.Online = true;
  ws.DataFile.DataFileOpen = true;
  ws.DataFile.FileSaved = true;
  ws.DataFile.DataFilePath = QLatin1String(kStatusPath);
  ws.Changed();
  QApplication::processEvents();
}

// The status as the start left it, so that the close has nothing to undo.
void EmptyStatusBar(TProgram& program) {
  program.Workspace.Link = {};
  program.Workspace.DataFile.DataFileOpen = false;
  program.Workspace.Changed();
  QApplication::processEvents();
}

QLabel* StatusPanel(TMainForm& main, int p) {
  return main.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(p));
}

// The status bar's texts that the window cuts, but for the path's: the panel that takes the rest of
// the bar shortens a path longer than that room, and shows it whole in its tip.
QStringList CutStatusTexts(TMainForm& main) {
  QApplication::processEvents();
  QStringList cut = kvx::test::ClippedTexts(*main.findChild<QWidget*>("StatusBar"));
  cut.removeIf([](const QString& fault) { return fault.startsWith(u"StatusPanel4 "); });
  QLabel* path = StatusPanel(main, 4);
  if (path->toolTip() != path->text()) cut << "StatusPanel4's tip: " + path->toolTip();
  return cut;
}

// The receiver's name, the connection, "On-line" and "Saved" whole at the window's narrowest, never
// narrower than the design's widths; with room, the path too.
TEST_P(WindowLayout, StatusBarShowsItsTextsWhole) {
  TMainForm& main = program_->MainForm;
  FillStatusBar(*program_);
  const int design[] = {90, 150, 60, 60, 50};
  main.resize(main.minimumSize());
  EXPECT_EQ(CutStatusTexts(main).join(u'\n').toStdString(), "");
  for (int p = 0; p < 5; ++p) {
    EXPECT_FALSE(StatusPanel(main, p)->text().isEmpty()) << p;
    EXPECT_GE(StatusPanel(main, p)->width(), design[p]) << p;
  }
  // A reception's read tried again many times: its note stands where "On-line" stood.
  program_->Workspace.Link.ReceptionRetries = 24;
  program_->Workspace.Changed();
  EXPECT_EQ(CutStatusTexts(main).join(u'\n').toStdString(), "");
  EXPECT_EQ(StatusPanel(main, 2)->text(),
            program_->Workspace.LanguageTable[kvx::txt::kStatusReceptionRetries]);
  kvx::test::SaveScreenshot(
      main, QStringLiteral("MainForm-status-retries-%1").arg(kvx::test::FontSizeName(GetParam())));
  program_->Workspace.Link.ReceptionRetries = 0;
  program_->Workspace.Changed();
  QApplication::processEvents();
  kvx::test::SaveScreenshot(
      main, QStringLiteral("MainForm-status-narrowest-%1").arg(kvx::test::FontSizeName(GetParam())));
  main.resize(1100, main.height());
  Look(main, "MainForm-status");
  EmptyStatusBar(*program_);
}

TEST_P(WindowLayout, MonitoringPageFollowsTheFont) {
  ExpectMonitoringPageFits(program_->MainForm, kvx::test::FontSizeName(GetParam()));
}

TEST_P(WindowLayout, MonitoringModePanel) {
  TMainForm& main = program_->MainForm;
  main.findChild<QWidget*>("MessagesPanel")->show();
  main.PageControl()->hide();
  main.findChild<QWidget*>("PanelOnline")->hide();
  Look(main, "MainForm-monitoring");
}

TEST_P(WindowLayout, RecordEditor) {
  LookAtEditor("MK4STD", "03", "C", 1, "EditForm-UserInfo-single");
  LookAtEditor("MK4RELE", "03", "8", 1, "EditForm-UserInfo-relays");
  LookAtEditor("MK4STD", "01", "F", 1, "EditForm-UserInfo-input");
  LookAtEditor("MK1ZENT", "E0", "A", 0, "EditForm-Projector-two");
  LookAtEditor("MK1LOGA3", "E0", "A", 0, "EditForm-Projector-delays");
  LookAtEditor("MK1LOGA2", "01", "8", 0, "EditForm-Projector-four");
}

TEST_P(WindowLayout, DialogsOfTheMainWindowsCommands) {
  TMainForm& main = program_->MainForm;
  WhenModal([&](QWidget& d) { Look(d, "AboutForm"); });
  main.MenuAboutClick();
  WhenModal([&](QWidget& d) { Look(d, "NewForm"); });
  main.DataCommands().MenuNewClick();
  WhenModal([&](QWidget& d) {
    Look(d, "CommSetupForm-serial");
    d.findChild<QAbstractButton*>("ConnTypeRadioTcp")->click();
    Look(d, "CommSetupForm-tcp");
  });
  main.Link().Commands().MenuCommSetupClick();
  WhenModal([&](QWidget& d) {
    auto* pages = d.findChild<QTabWidget*>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
      if (!pages->isTabVisible(page)) continue;
      pages->setCurrentIndex(page);
      Look(d, "AppSetupForm-" + pages->widget(page)->objectName());
    }
  });
  main.findChild<QAction*>("MenuAppSetup")->trigger();
  TFindState find;
  WhenModal([&](QWidget& d) { Look(d, "FindForm"); });
  program_->FindForm->Execute({Texts()[kvx::txt::kColSerial], Texts()[kvx::txt::kUser1Caption]}, find);
}

TEST_P(WindowLayout, LinkWindows) {
  for (QDialog* form :
       {static_cast<QDialog*>(&*program_->LoginForm), static_cast<QDialog*>(&*program_->ChangePassForm)}) {
    WhenModal([&](QWidget& d) { Look(d, d.objectName()); });
    form->exec();
  }
  program_->CommForm->SetLabelText(Texts()[kvx::txt::kProgressDownload]);
  program_->CommForm->show();
  Look(*program_->CommForm, "CommForm");
  program_->CommForm->OKButtonClick();
  program_->InfoForm->ShowText(Texts()[kvx::txt::kInfoWorking]);
  Look(*program_->InfoForm, "InfoForm");
  program_->InfoForm->close();
}

TEST_P(WindowLayout, MonitoringWindows) {
  TMessageFields fields;
  fields.Text = "Door open";
  WhenModal([&](QWidget& d) { Look(d, "MonitorEditForm"); });
  program_->MonitorEditForm->Execute(fields);
  program_->MonitorEventEditForm->Editor().AppDir = folder_.dir.path();
  program_->MonitorEventEditForm->SetUserCaptions(program_->Workspace.Settings.UserColumnNames);
  for (const auto& [code, buttons, name] :
       {std::tuple{"1012345", "8", "buttons"}, std::tuple{"A312345", "A=1,B=0", "input"}}) {
    TEvent event;
    event.Code = code;
    event.Buttons = buttons;
    const QString shot = QStringLiteral("MonitorEventEditForm-") + name;
    WhenModal([&](QWidget& d) { Look(d, shot); });
    program_->MonitorEventEditForm->Execute(event);
  }
  program_->MonitorAddForm->show();
  Look(*program_->MonitorAddForm, "MonitorAddForm");
  program_->MonitorAddForm->close();

  TMonitorMessageForm message;
  TMessageWindowLook look;
  look.Caption = Texts()[kvx::txt::kColMessage] + " 1";
  look.Text = "Door open";
  look.Style = SchemeStyle(2);
  message.Setup(look, QApplication::font().family(), QImage());
  message.show();
  Look(message, "MonitorMessageForm");
}

// The font made larger while the program runs: the page and the window follow.
TEST(WindowLayoutFontChange, TheMonitoringPageFollowsALargerFontWhileShown) {
  kvx::test::ProgramFolder folder;
  TProgram program(folder.dir.path(), QStringList());
  program.MainForm.show();
  QApplication::processEvents();
  {
    kvx::test::ScopedAppFont large(TFontSize::Large);
    // The font changes reach the widgets one by one; each asks for a new layout.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ExpectMonitoringPageFits(program.MainForm, "made larger");
    kvx::test::SaveScreenshot(program.MainForm, "MainForm-page4-made-larger");
  }
  program.MainForm.close();
}

// The font made larger while the status bar shows its texts: the panels grow with their texts, and the
// window with them.
TEST(WindowLayoutFontChange, TheStatusBarFollowsALargerFontWhileShown) {
  kvx::test::ProgramFolder folder;
  TProgram program(folder.dir.path(), QStringList());
  TMainForm& main = program.MainForm;
  main.show();
  QApplication::processEvents();
  FillStatusBar(program);
  main.resize(main.minimumSize());
  EXPECT_EQ(CutStatusTexts(main).join(u'\n').toStdString(), "");
  {
    kvx::test::ScopedAppFont large(TFontSize::Large);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(CutStatusTexts(main).join(u'\n').toStdString(), "");
    EXPECT_GE(main.width(), main.layout()->totalMinimumSize().width());
    kvx::test::SaveScreenshot(main, "MainForm-status-made-larger");
  }
  EmptyStatusBar(program);
  main.close();
}

// The texts of `grid` that its columns cut, as the drawing lays them out: a header beside the room of
// the sort glyph, a cell after its margin; the cells only of columns that have a typical value.
QStringList CutGridTexts(TGrid& grid) {
  const QFontMetrics metrics(kvx::CellFont(grid.font()));
  const TGridRows& rows = grid.Rows();
  QStringList cut;
  for (int c = 0; c < grid.ColCount(); ++c) {
    const int width = grid.ColWidth(c);
    const int headerRoom = width - CellMarginX - (kvx::kGlyphSize + CellMarginX);
    if (metrics.horizontalAdvance(rows.Header.value(c)) > headerRoom)
      cut << QStringLiteral("header '%1' in %2").arg(rows.Header.value(c)).arg(width);
    if (width < TGrid::kDefaultColWidth) cut << QStringLiteral("column %1 only %2 wide").arg(c).arg(width);
    if (rows.Samples.value(c).isEmpty()) continue;
    for (const QStringList& cells : rows.Cells)
      if (metrics.horizontalAdvance(cells.value(c)) > width - 2 * CellMarginX)
        cut << QStringLiteral("cell '%1' in %2").arg(cells.value(c)).arg(width);
  }
  return cut;
}

// A first start, no width stored yet: every column of the record views and the History and Battery
// pages shows its header and its values; a width that is stored stands as it is, and the exit keeps
// the widths that the columns were given.
TEST_P(WindowLayout, ColumnsWithoutAStoredWidthShowTheirTexts) {
  // The fixture's run ends first: what it wrote is no part of this first start.
  program_->MainForm.close();
  program_.reset();
  kvx::WriteTextFile(folder_.Path("History.dat"), {"0154321#1#13.12.2024 17:45:12#1#12#Door#second 4###",
                                                   "A112345#A=1,B=0#13.12.2024 17:44:01#0#0#####"});
  kvx::WriteTextFile(folder_.Path("LowBatt.dat"), {"0154321#1#13.12.2024 17:45:12#12#Door####"});
  folder_.WriteSettings({"[Setup]", "UserSingle4Visible=0", "UserMulti4Visible=0"});
  program_ = std::make_unique<TProgram>(folder_.dir.path(), QStringList());
  TMainForm& main = program_->MainForm;
  main.resize(1000, 600);
  main.show();
  TWorkspace& ws = program_->Workspace;
  TDevice& device = main.Shell().Receiver.Device;
  device.Model = QStringLiteral("MK1TRA-S");
  ASSERT_TRUE(ReadDeviceDef(folder_.dir.path(), device, Texts()));
  device.Positions = 178;
  ws.Records = TRecords(179);
  for (int p = 0; p <= 178; ++p) ws.Records[p].Position = p;
  for (const auto& [p, serial, function] :
       {std::tuple{1, "12345", "01"}, std::tuple{17, "0ABCD", "02"}, std::tuple{178, "FEDCB", "00"}}) {
    TData& r = ws.Records[p];
    r.Empty = false;
    r.Serial = serial;
    r.Buttons = "3";
    r.Function = function;
    r.Channels = "03";
    r.Time = "0005";
  }
  ws.Link.LoggedIn = true;
  ws.DataFile.DataFileOpen = true;
  main.RefreshViews();
  const char* const grids[] = {"MemGrid", "UserGrid", "HistoryGrid", "BatteryGrid"};
  for (int page = 0; page < 4; ++page) {
    main.ShowPage(static_cast<kvx::MainPage>(page));
    // Pictures only: the status bar's receiver name is no text of these pages.
    QDir().mkpath(kvx::test::ArtifactDir());
    EXPECT_TRUE(main.grab().save(
        kvx::test::ArtifactDir() +
        QStringLiteral("/FirstStart-%1-%2.png").arg(grids[page]).arg(kvx::test::FontSizeName(GetParam()))));
    TGrid& grid = *main.findChild<TGrid*>(grids[page]);
    EXPECT_EQ(CutGridTexts(grid), QStringList()) << grids[page];
  }

  // The exit writes the widths the columns have, and the next start takes them as they are.
  TGrid& mem = *main.findChild<TGrid*>("MemGrid");
  const int serial = mem.ColWidth(1);
  mem.SetColWidth(0, 40);
  const int time = program_->MainForm.findChild<TGrid*>("HistoryGrid")->ColWidth(2);
  ws.DataFile.FileSaved = true;
  ws.Memory.MemoryChanged = false;
  main.close();
  EXPECT_EQ(folder_.messages.Texts(), QStringList());
  program_.reset();
  // MK1TRA-S has the layout of relays.
  EXPECT_EQ(folder_.Setting("MemGrid_Multi", "Col1"), "40");
  EXPECT_EQ(folder_.Setting("MemGrid_Multi", "Col2"), QString::number(serial));
  EXPECT_EQ(folder_.Setting("HistoryGrid", "Col3"), QString::number(time));
  // User 4 is hidden: its column was never shown and keeps no width.
  EXPECT_NE(folder_.Setting("BatteryGrid", "Col7"), "<none>");
  EXPECT_EQ(folder_.Setting("BatteryGrid", "Col8"), "<none>");
  program_ = std::make_unique<TProgram>(folder_.dir.path(), QStringList());
  program_->MainForm.show();
  EXPECT_EQ(program_->MainForm.findChild<TGrid*>("HistoryGrid")->ColWidth(2), time);
}

// Monitoring mode's list of active messages at a first start: a message of the default size shows
// its activation time whole, as the History page shows its reception times.
TEST_P(WindowLayout, MonitoringListShowsTheActivationTimeAtAFirstStart) {
  TMainForm& main = program_->MainForm;
  TMonitor& monitor = main.MonitorPage().Monitor();
  TMonitorData message;
  message.Number = 1;
  message.Text = QStringLiteral("Gate open");
  message.ActiveOrder = 1;
  message.ActivationTime = QDateTime(QDate(2026, 12, 28), QTime(20, 58, 48));
  monitor.Messages = {message};
  monitor.MessageGridRefresh();
  const TGrid& grid = *main.findChild<TGrid*>("MessageGrid");
  const int time = 3;
  ASSERT_EQ(grid.Cell(time, 1), QStringLiteral("28.12.2026 20:58:48"));
  // The rows are drawn in the monitor font at the message's size.
  QFont font(program_->Workspace.Settings.MonitorFont);
  font.setPointSize(message.FontSize);
  EXPECT_LE(QFontMetrics(font).horizontalAdvance(grid.Cell(time, 1)) + 2 * CellMarginX, grid.ColWidth(time));
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowLayout, ::testing::Values(TFontSize::Default, TFontSize::Large),
                         [](const auto& info) { return std::string(kvx::test::FontSizeName(info.param)); });

}  // namespace
