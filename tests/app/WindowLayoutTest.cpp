#include <gtest/gtest.h>
#include <QAction>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ShellWorld.h"
#include "app/GridGeometry.h"
#include "app/forms/DataCommands.h"
#include "app/forms/GridDrawing.h"
#include "app/forms/LinkController.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/Program.h"
#include "app/forms/StatusPanel.h"
#include "monitor/Monitor.h"
#include "monitor/MonitorStyle.h"
#include "monitor/forms/MonitorMessageForm.h"
#include "platform/Picture.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/RxDef.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/LayoutCheck.h"
#include "support/Metafiles.h"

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
    // Up to the start panel, which comes once the main window has been painted.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&program_->MainForm));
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
    form.Setup({kvx::test::DataDir(), kTxDefFileName, &fnc, device.Outputs,
                kvx::TFieldLengths::OfBlankRecord(device)});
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
  // The activation group's caption is 13 pixels high, or as high as the window's text where that is
  // larger; the group's grid and buttons keep the window's font.
  const int text = QFontInfo(main.font()).pixelSize();
  EXPECT_EQ(QFontInfo(main.findChild<QWidget*>("ActiveGroup")->font()).pixelSize(), std::max(13, text))
      << when;
  for (const char* name : {"ActiveGrid", "AddActiveButton", "EditActiveButton", "RemoveActiveButton",
                           "DeactiveGroup", "DeactiveGrid"})
    EXPECT_EQ(QFontInfo(main.findChild<QWidget*>(name)->font()).pixelSize(), text) << when << " " << name;
  // At the window's least height the message list with rows taller than the design's still shows
  // three whole rows below its header.
  const QSize size = main.size();
  main.resize(main.width(), main.minimumHeight());
  QApplication::processEvents();
  auto* list = main.findChild<TGrid*>("MonitorGrid");
  if (list->DefaultRowHeight() > TGrid::kDefaultRowHeight) {
    EXPECT_GE(list->View().viewport()->height(), 3 * list->DefaultRowHeight()) << when;
  }
  main.resize(size);
  QApplication::processEvents();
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

// The status bar's texts that the window cuts.
QStringList CutStatusTexts(TMainForm& main) {
  QApplication::processEvents();
  return kvx::test::ClippedTexts(*main.findChild<QWidget*>("StatusBar"));
}

// The bar never asks the window for more than the design's widths: where its room is short it keeps
// the data file's name, then as many of the other texts whole as fit, and shortens the rest, each shown
// whole in its tip. With room every text is whole.
void ExpectStatusBarShares(TMainForm& main, const std::string& when) {
  QApplication::processEvents();
  const int design[] = {90, 150, 60, 60, 50};
  for (int p = 0; p < 5; ++p) {
    const auto* panel = static_cast<const TStatusPanel*>(StatusPanel(main, p));
    EXPECT_FALSE(panel->text().isEmpty()) << when << " " << p;
    EXPECT_EQ(panel->toolTip(), panel->text()) << when << " " << p;
    EXPECT_GE(panel->width(), design[p]) << when << " " << p;
  }
  const auto* path = static_cast<const TStatusPanel*>(StatusPanel(main, 4));
  EXPECT_GE(path->width(), path->fontMetrics().horizontalAdvance(QStringLiteral("…/gate.kvt"))) << when;
  EXPECT_GE(path->width(), path->Need().Least) << when;
}

TEST_P(WindowLayout, StatusBarShowsItsTextsWholeWhereItHasRoom) {
  TMainForm& main = program_->MainForm;
  FillStatusBar(*program_);
  main.resize(main.minimumSize());
  ExpectStatusBarShares(main, "narrowest");
  // "On-line" and "Saved" need the least beyond their design widths.
  for (const QString& cut : CutStatusTexts(main))
    EXPECT_FALSE(cut.startsWith(u"StatusPanel2 ") || cut.startsWith(u"StatusPanel3 ")) << cut.toStdString();
  // A reception's read tried again many times: its note stands where "On-line" stood, whole.
  program_->Workspace.Link.ReceptionRetries = 24;
  program_->Workspace.Changed();
  for (const QString& cut : CutStatusTexts(main))
    EXPECT_FALSE(cut.startsWith(u"StatusPanel2 ")) << cut.toStdString();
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
  ExpectStatusBarShares(main, "wide");
  Look(main, "MainForm-status");
  EmptyStatusBar(*program_);
}

// The texts of a login, online mode and an open data file leave the window as large as it was, at its
// narrowest too.
TEST_P(WindowLayout, TheWindowNeverGrowsWithItsStatusTexts) {
  TMainForm& main = program_->MainForm;
  for (const QSize size : {main.minimumSize(), QSize(710, 550)}) {
    main.resize(size.expandedTo(main.minimumSize()));
    QApplication::processEvents();
    const QSize before = main.size();
    const QSize least = main.minimumSize();
    FillStatusBar(*program_);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(main.size(), before);
    EXPECT_EQ(main.minimumSize(), least);
    ExpectStatusBarShares(main, "filled");
    EmptyStatusBar(*program_);
  }
}

TEST_P(WindowLayout, MonitoringPageFollowsTheFont) {
  ExpectMonitoringPageFits(program_->MainForm, kvx::test::FontSizeName(GetParam()));
}

// The Monitoring page, first shown with the window at its least size, brings its caption in its own size
// and leaves the window's least size and its size as they were.
TEST_P(WindowLayout, TheMonitoringPageFirstShownKeepsTheWindowsLeastSize) {
  TMainForm& main = program_->MainForm;
  main.resize(main.minimumSize());
  QApplication::processEvents();
  const QSize least = main.minimumSize();
  const QSize size = main.size();
  main.PageControl()->SetActivePageIndex(kvx::kMonitorPage);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const int text = QFontInfo(main.font()).pixelSize();
  EXPECT_EQ(QFontInfo(main.findChild<QWidget*>("ActiveGroup")->font()).pixelSize(), std::max(13, text));
  EXPECT_EQ(main.minimumSize(), least);
  EXPECT_EQ(main.size(), size);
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

  // Windows showing a metafile of each kind.
  QTemporaryDir dir;
  for (const auto& [name, bytes] :
       {std::pair{"emf", kvx::test::RedAndBlueEmf()}, std::pair{"wmf", kvx::test::RedAndBlueWmf()}}) {
    const QString path = dir.filePath(QStringLiteral("shapes.") + name);
    kvx::test::WriteBytes(path, bytes);
    const QImage picture = kvx::LoadPicture(path);
    ASSERT_EQ(picture.size(), QSize(120, 60)) << name;
    TMonitorMessageForm window;
    look.Text = QStringLiteral("Gate open (%1)").arg(name);
    window.Setup(look, QApplication::font().family(), picture);
    window.show();
    Look(window, QStringLiteral("MonitorMessageForm-") + name);
  }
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

// The font made larger while the status bar shows its texts: the bar grows as high as its texts, the
// window keeps its width, and with room every text is whole.
TEST(WindowLayoutFontChange, TheStatusBarFollowsALargerFontWhileShown) {
  kvx::test::ProgramFolder folder;
  TProgram program(folder.dir.path(), QStringList());
  TMainForm& main = program.MainForm;
  main.show();
  QApplication::processEvents();
  FillStatusBar(program);
  main.resize(main.minimumSize());
  const int width = main.width();
  {
    kvx::test::ScopedAppFont large(TFontSize::Large);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(main.width(), width);
    ExpectStatusBarShares(main, "made larger");
    for (int p = 0; p < 5; ++p)
      EXPECT_GE(StatusPanel(main, p)->height(), StatusPanel(main, p)->sizeHint().height()) << p;
    kvx::test::SaveScreenshot(main, "MainForm-status-made-larger");
    main.resize(1200, main.height());
    EXPECT_EQ(CutStatusTexts(main).join(u'\n').toStdString(), "");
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

// The record views with three records of an MK1TRA-S, logged in and with a data file open, and the
// History and Battery pages with what `folder` holds.
void FillViews(TProgram& program, const QString& folder) {
  TMainForm& main = program.MainForm;
  TWorkspace& ws = program.Workspace;
  TDevice& device = main.Shell().Receiver.Device;
  device.Model = QStringLiteral("MK1TRA-S");
  ASSERT_TRUE(ReadDeviceDef(folder, device, ws.LanguageTable));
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
}

void WriteLists(kvx::test::ProgramFolder& folder) {
  kvx::WriteTextFile(folder.Path("History.dat"), {"0154321#1#13.12.2024 17:45:12#1#12#Door#second 4###",
                                                  "A112345#A=1,B=0#13.12.2024 17:44:01#0#0#####"});
  kvx::WriteTextFile(folder.Path("LowBatt.dat"), {"0154321#1#13.12.2024 17:45:12#12#Door####"});
}

constexpr const char* kListGrids[] = {"MemGrid", "UserGrid", "HistoryGrid", "BatteryGrid"};

// A first start, no width stored yet: every column of the record views and the History and Battery
// pages shows its header and its values; a width that is stored stands as it is, and the exit keeps
// the widths that the columns were given.
TEST_P(WindowLayout, ColumnsWithoutAStoredWidthShowTheirTexts) {
  // The fixture's run ends first: what it wrote is no part of this first start.
  program_->MainForm.close();
  program_.reset();
  WriteLists(folder_);
  folder_.WriteSettings({"[Setup]", "UserSingle4Visible=0", "UserMulti4Visible=0"});
  program_ = std::make_unique<TProgram>(folder_.dir.path(), QStringList());
  TMainForm& main = program_->MainForm;
  main.resize(1000, 600);
  main.show();
  TWorkspace& ws = program_->Workspace;
  FillViews(*program_, folder_.dir.path());
  for (int page = 0; page < 4; ++page) {
    main.ShowPage(static_cast<kvx::MainPage>(page));
    // Pictures only: the status bar's receiver name is no text of these pages.
    QDir().mkpath(kvx::test::ArtifactDir());
    EXPECT_TRUE(main.grab().save(kvx::test::ArtifactDir() + QStringLiteral("/FirstStart-%1-%2.png")
                                                                .arg(kListGrids[page])
                                                                .arg(kvx::test::FontSizeName(GetParam()))));
    TGrid& grid = *main.findChild<TGrid*>(kListGrids[page]);
    EXPECT_EQ(CutGridTexts(grid), QStringList()) << kListGrids[page];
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
  // User 4 is hidden: its column was never shown and keeps its default width.
  EXPECT_NE(folder_.Setting("BatteryGrid", "Col7"), "<none>");
  EXPECT_EQ(folder_.Setting("BatteryGrid", "Col8"), "64");
  program_ = std::make_unique<TProgram>(folder_.dir.path(), QStringList());
  program_->MainForm.show();
  EXPECT_EQ(program_->MainForm.findChild<TGrid*>("HistoryGrid")->ColWidth(2), time);
}

// The width a line edit gives its text, as it draws it: the style's room for the contents, less the
// text margins and the edit's own margin of 2 pixels either side.
int LineEditTextRoom(const QLineEdit& field) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.rect();
  option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
  const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
  return contents.marginsRemoved(field.textMargins()).width() - 2 * 2;
}

// A larger font from a style sheet, which reaches each control only when it is first shown: the rows
// and headers of every grid are as high as its text, the columns that fit do so in that font, the
// Monitoring page shows its rows above its groups, and the online panel shows a transmitter whole.
TEST(WindowLayoutStyleSheet, GridsAndFieldsFollowAStyleSheetFont) {
  const kvx::test::ScopedStyleSheet sheet(QStringLiteral("* { font-size: 18pt; }"));
  kvx::test::ProgramFolder folder;
  WriteLists(folder);
  TProgram program(folder.dir.path(), QStringList());
  TMainForm& main = program.MainForm;
  main.resize(1000, 700);
  main.show();
  QApplication::processEvents();
  FillViews(program, folder.dir.path());
  QFont large = QApplication::font();
  large.setPointSize(18);
  const int text = QFontMetrics(large).height();
  for (int page = 0; page < 4; ++page) {
    main.ShowPage(static_cast<kvx::MainPage>(page));
    QApplication::processEvents();
    TGrid& grid = *main.findChild<TGrid*>(kListGrids[page]);
    EXPECT_GE(grid.RowHeight(0), text + 4) << kListGrids[page];
    EXPECT_GE(grid.View().horizontalHeader()->height(), text + 4) << kListGrids[page];
    EXPECT_GE(grid.RowHeight(1), text + 4) << kListGrids[page];
    EXPECT_EQ(CutGridTexts(grid), QStringList()) << kListGrids[page];
    kvx::test::SaveScreenshot(main, QStringLiteral("StyleSheet-%1").arg(kListGrids[page]));
  }
  ExpectMonitoringPageFits(main, "style sheet");
  kvx::test::SaveScreenshot(main, "StyleSheet-MonitorPage");

  // The online panel's fields hold a transmitter, a button and a memory position.
  main.ShowPage(kvx::kMemoryPage);
  for (const auto& [name, value] : {std::pair{"EditLastTx", "x00F00D"}, std::pair{"EditLastBtn", "F"},
                                    std::pair{"EditLastMem", "65535"}}) {
    auto* field = main.findChild<QLineEdit*>(name);
    field->setText(value);
    QApplication::processEvents();
    EXPECT_LE(field->fontMetrics().horizontalAdvance(value), LineEditTextRoom(*field)) << value;
  }
  program.Workspace.Link = {};
  program.Workspace.DataFile.DataFileOpen = false;
  main.close();
}

// Monitoring mode's list of active messages at a first start: each row is drawn in the monitor font
// at its message's size, as high as that text needs, and shows its activation time whole, as the
// History page shows its reception times, at the default size as at larger ones.
TEST_P(WindowLayout, MonitoringListShowsTheActivationTimeAtAFirstStart) {
  TMainForm& main = program_->MainForm;
  TMonitor& monitor = main.MonitorPage().Monitor();
  const int sizes[] = {TMonitorData().FontSize, 12, 24, 40};
  for (int i = 0; i < static_cast<int>(std::size(sizes)); ++i) {
    TMonitorData message;
    message.Number = i + 1;
    message.Text = QStringLiteral("Gate open");
    message.FontSize = sizes[i];
    message.ActiveOrder = i + 1;
    message.ActivationTime = QDateTime(QDate(2026, 12, 28), QTime(20, 58, 48));
    monitor.Messages.push_back(message);
  }
  monitor.MessageGridRefresh();
  const TGrid& grid = *main.findChild<TGrid*>("MessageGrid");
  const int time = 3;
  for (int i = 0; i < static_cast<int>(std::size(sizes)); ++i) {
    const int row = i + 1;
    ASSERT_EQ(grid.Cell(time, row), QStringLiteral("28.12.2026 20:58:48"));
    QFont font(program_->Workspace.Settings.MonitorFont);
    font.setPointSize(sizes[i]);
    const QFontMetrics metrics(font);
    EXPECT_LE(metrics.horizontalAdvance(grid.Cell(time, row)) + 2 * CellMarginX, grid.ColWidth(time))
        << "size " << sizes[i];
    EXPECT_GE(grid.RowHeight(row), metrics.height() + CellMarginY) << "size " << sizes[i];
    EXPECT_GE(grid.RowHeight(row), sizes[i] + 12) << "size " << sizes[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowLayout, ::testing::Values(TFontSize::Default, TFontSize::Large),
                         [](const auto& info) { return std::string(kvx::test::FontSizeName(info.param)); });

}  // namespace
