#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "ShellWorld.h"
#include "ViewsWorld.h"
#include "app/OutputCommands.h"
#include "app/forms/ExportSaveDialog.h"
#include "app/forms/OnlineController.h"
#include "app/forms/OutputGrids.h"
#include "app/forms/Program.h"
#include "app/forms/RecordViewGrids.h"
#include "monitor/History.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/FullDisk.h"
#include "support/PrintScripts.h"

namespace {

using kvx::test::ReadBytes;
using kvx::test::WhenModal;

// Answers the export's save dialog with a path, or cancels.
class ScriptedChooser : public TExportChooser {
 public:
  bool ChooseExportFile(QString& path) override {
    ++Calls;
    if (Path.isEmpty()) return false;
    path = Path;
    return true;
  }
  QString Path;
  int Calls = 0;
};

QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The program's main window over fixture records, with its dialogs scripted.
class OutputWindow : public kvx::test::ProgramFolder {
 public:
  OutputWindow() {
    WriteSettings({"[Setup]", "Welcome=0"});
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    Form().resize(900, 420);
    Form().show();
    QCoreApplication::processEvents();
    auto printer = std::make_unique<kvx::test::ScriptedPrinter>(Path("print.pdf"));
    auto chooser = std::make_unique<ScriptedChooser>();
    Printer = printer.get();
    Chooser = chooser.get();
    Form().Output().SetRunners(std::move(printer), std::move(chooser));
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  void Trigger(const char* action) { Form().findChild<QAction*>(QLatin1String(action))->trigger(); }

  // A data file's records, `count` of them stored, in the File view (page 1).
  void FileView(int count) {
    Form().Shell().Receiver.Device = Device(QStringLiteral("MK8TRA-S"), count);
    std::vector<RecordSpec> specs;
    for (int p = 1; p <= count; ++p)
      specs.push_back({p, "x0", QStringLiteral("%1").arg(p, 5, 16, QChar(u'0')).toUpper(), "01", "00",
                       100 + p, QStringLiteral("door%1").arg(p)});
    Ws().Records = Records(count, specs);
    Ws().DataFile.DataFileOpen = true;
    Form().ShowPage(kvx::kUserPage);
    Form().RefreshViews();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TProgram> program;
  kvx::test::ScriptedPrinter* Printer = nullptr;
  ScriptedChooser* Chooser = nullptr;
};

class OutputPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdftotext_ = QStandardPaths::findExecutable("pdftotext");
    pdfinfo_ = QStandardPaths::findExecutable("pdfinfo");
    if (pdftotext_.isEmpty() || pdfinfo_.isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
  }
  QString Text(const QString& path) { return RunTool(pdftotext_, {"-layout", path, "-"}); }
  QString Info(const QString& path) { return RunTool(pdfinfo_, {path}); }

  QString pdftotext_;
  QString pdfinfo_;
};

// File, Print on the File view: the job of the print dialog's printer holds every row once, the header
// on every page, in as many pages as the layout gives.
TEST_F(OutputPrintTest, FileViewFromTheMenu) {
  OutputWindow w;
  w.FileView(60);
  const TGridRows rows = w.Form().findChild<TGrid*>("UserGrid")->Rows();
  ASSERT_EQ(rows.Cells.size(), 60u);
  w.Trigger("MenuPrint");
  EXPECT_EQ(w.Printer->Proposed.size(), 1);

  const QString pdf = w.Path("print.pdf");
  QPdfWriter probe(w.Path("probe.pdf"));
  probe.setResolution(kPrintResolution);
  probe.setPageSize(QPageSize(QPageSize::A6));
  const TPrintLayout layout = MeasurePrintLayout(
      probe, rows,
      FilePrintRules(w.Form().RecordViews().Views.ColumnMap(), static_cast<int>(rows.Header.size())));
  ASSERT_GT(layout.Pages.size(), 1u);
  const QString info = Info(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+" + QString::number(layout.Pages.size()))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+VARNEL"))) << info.toStdString();

  const QStringList pages = Text(pdf).split(u'\f', Qt::SkipEmptyParts);
  ASSERT_EQ(pages.size(), static_cast<qsizetype>(layout.Pages.size()));
  for (const QString& page : pages) EXPECT_EQ(page.count(rows.Header[1]), 1) << page.toStdString();
  const QString all = pages.join(u'\n');
  for (int p = 1; p <= 60; ++p)
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\bdoor%1\\b").arg(p))), 1) << p;
}

TEST_F(OutputPrintTest, CancelledDialogPrintsNothing) {
  OutputWindow w;
  w.FileView(3);
  w.Printer->Path.clear();
  w.Trigger("MenuPrint");
  EXPECT_EQ(w.Printer->Proposed.size(), 1);
  EXPECT_FALSE(QFile::exists(w.Path("print.pdf")));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST_F(OutputPrintTest, MonitoringPageGivesAnEmptyDocument) {
  OutputWindow w;
  w.FileView(3);
  w.Form().ShowPage(kvx::kMonitorPage);
  w.Trigger("MenuPrint");
  ASSERT_TRUE(QFile::exists(w.Path("print.pdf")));
  EXPECT_EQ(Text(w.Path("print.pdf")).trimmed(), QString());
}

// HOME for the life of the object: the documents folder follows it.
class ScopedHome {
 public:
  explicit ScopedHome(const QString& home)
      : had_(qEnvironmentVariableIsSet("HOME")), saved_(qgetenv("HOME")) {
    qputenv("HOME", QFile::encodeName(home));
  }
  ~ScopedHome() {
    if (had_)
      qputenv("HOME", saved_);
    else
      qunsetenv("HOME");
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  bool had_;
  QByteArray saved_;
};

// The dialog is offered a file, never a folder: the open data file's name as a PDF beside it, or with no
// data file the program's name in the user's documents folder (the home folder when there is none).
TEST(OutputPrint, ProposesAPdfBesideTheDataFileOrInTheDocumentsFolder) {
  const QDir here = QDir::current();
  const struct {
    const char* dataFile;
    QString proposed;
  } cases[] = {
      {"", "/home/site/Documents/Korvenix.pdf"},
      {"/data/door.kvt", "/data/door.pdf"},
      {"/data/sites 2026/hall.2.kvt", "/data/sites 2026/hall.2.pdf"},
      {"/data/.kvt", "/data/Korvenix.pdf"},
      {"relative/gate", here.absoluteFilePath("relative/gate.pdf")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProposedPrintFile(c.dataFile, "/home/site/Documents"), c.proposed) << c.dataFile;

  QTemporaryDir home;
  const ScopedHome scoped(home.path());
  OutputWindow w;
  w.FileView(3);
  w.Trigger("MenuPrint");
  w.Ws().DataFile.DataFilePath = w.Path("door.kvt");
  w.Trigger("MenuPrint");
  w.Ws().DataFile.DataFileOpen = false;
  w.Trigger("MenuPrint");
  ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
  w.Trigger("MenuPrint");
  EXPECT_EQ(w.Printer->Proposed, (QStringList{QDir(home.path()).filePath("Korvenix.pdf"), w.Path("door.pdf"),
                                              QDir(home.path()).filePath("Korvenix.pdf"),
                                              QDir(home.path()).filePath("Documents/Korvenix.pdf")}));
}

// A print to a file that cannot be written says so and leaves whatever was there as it was, with
// nothing beside it; root is bound by the permissions here too.
TEST(OutputPrint, AFileThatCannotBeWrittenIsKeptAndNamed) {
  OutputWindow w;
  w.FileView(3);
  QTemporaryDir top;
  // Open to all, so that only the case itself stands in the way.
  ASSERT_TRUE(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
  const auto readOnly = QFile::ReadOwner | QFile::ReadOther;
  const auto readOnlyFolder = readOnly | QFile::ExeOwner | QFile::ExeOther;
  const struct {
    const char* name;
    const char* target;  // below `top`
    std::function<void(const QString& target)> prepare;
  } cases[] = {
      {"read-only file", "ro.pdf",
       [&](const QString& t) {
         kvx::test::WriteBytes(t, "%PDF-1.4 old\n%%EOF\n");
         QFile::setPermissions(t, readOnly);
       }},
      {"read-only folder", "folder/old.pdf",
       [&](const QString& t) {
         QDir().mkpath(QFileInfo(t).path());
         kvx::test::WriteBytes(t, "%PDF-1.4 old\n%%EOF\n");
         QFile::setPermissions(QFileInfo(t).path(), readOnlyFolder);
       }},
      {"a folder named as the file", "named.pdf", [&](const QString& t) { QDir().mkpath(t + "/inside"); }},
      {"no such folder", "missing/new.pdf", [](const QString&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = top.filePath(c.target);
    c.prepare(target);
    w.Printer->Path = target;
    const auto before = kvx::test::Tree(top.path());
    w.messages.Clear();
    const std::optional<QByteArray> out = kvx::test::RunWithoutRoot([&] {
      const bool printed = w.Form().Output().Commands.MenuPrintClick();
      return QByteArray(printed ? "printed" : "not printed") + '\n' + w.messages.Texts().join(u'\n').toUtf8();
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->toStdString(),
              ("not printed\n" + w.Ws().LanguageTable[kvx::txt::kCannotOpen] + " - " + target).toStdString());
    EXPECT_EQ(kvx::test::Tree(top.path()), before);
  }
  QFile::setPermissions(top.filePath("folder"), readOnlyFolder | QFile::WriteOwner);
}

// File, Export: the file holds what the export of the same rows and typed cells writes.
TEST(OutputExport, FileAndMemoryViewsFromTheMenu) {
  OutputWindow w;
  w.FileView(8);
  w.Chooser->Path = w.Path("list.xls");
  w.Trigger("MenuExport");
  const TGridRows userRows = w.Form().findChild<TGrid*>("UserGrid")->Rows();
  ASSERT_TRUE(ExportGrid(
      w.Path("direct.xls"), userRows,
      FileExportCells(w.Form().RecordViews().Views.ColumnMap(), static_cast<int>(userRows.Header.size()))));
  const QByteArray exported = ReadBytes(w.Path("list.xls"));
  EXPECT_EQ(exported, ReadBytes(w.Path("direct.xls")));
  EXPECT_TRUE(exported.contains("K1.08000000000000E+002")) << "user number 108 as a number";

  w.Ws().Link.LoggedIn = true;
  w.Ws().Memory.MemoryDownloaded = true;
  w.Form().RefreshViews();
  w.Form().ShowPage(kvx::kMemoryPage);
  w.Chooser->Path = w.Path("memory.xls");
  w.Trigger("MenuExport");
  const QByteArray memory = ReadBytes(w.Path("memory.xls"));
  EXPECT_TRUE(memory.contains("C;Y8;X1;K7.00000000000000E+000\r\n")) << memory.toStdString();
  EXPECT_TRUE(memory.endsWith("E\r\n"));
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join('|').toStdString();
}

// A cancelled export writes nothing; a name outside the code page is a name like any other.
TEST(OutputExport, CancelledWritesNothingAndAnyNameIsTaken) {
  OutputWindow w;
  w.FileView(3);
  w.Trigger("MenuExport");
  EXPECT_EQ(w.Chooser->Calls, 1);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  EXPECT_EQ(QDir(w.dir.path()).entryList({"*.xls", "*.$$$"}, QDir::Files), QStringList());

  w.Chooser->Path = w.Path(QStringLiteral("\u6570\u636e.xls"));
  w.Trigger("MenuExport");
  EXPECT_TRUE(QFile::exists(w.Chooser->Path));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

// The History page: the reception times from the history list, the user number where the visible user
// columns put it.
TEST(OutputExport, HistoryPageTypesItsTimesAndUserNumber) {
  OutputWindow w;
  w.FileView(3);
  THistory& history = *w.Form().Online().HistoryList();
  ASSERT_TRUE(history.AddReception("x000002", "1", false, w.Ws().Records, 10));
  ASSERT_TRUE(history.AddReception("x000009", "2", true, w.Ws().Records, 10));
  w.Form().Online().RefreshLists();
  w.Form().ShowPage(kvx::kHistoryPage);
  w.Chooser->Path = w.Path("history.xls");
  w.Trigger("MenuExport");

  const TGridRows rows = w.Form().findChild<TGrid*>("HistoryGrid")->Rows();
  ASSERT_EQ(rows.Cells.size(), 2u);
  std::vector<QDateTime> times;
  for (const THistoryRec& e : history.Items()) times.push_back(e.Time);
  ASSERT_TRUE(ExportGrid(w.Path("direct.xls"), rows, ListExportCells(static_cast<int>(rows.Header.size()), 4),
                         times));
  const QByteArray exported = ReadBytes(w.Path("history.xls"));
  EXPECT_EQ(exported, ReadBytes(w.Path("direct.xls")));
  EXPECT_TRUE(exported.contains("F;P27;")) << "reception times as dates";
}

TEST(OutputPage, ListUserNumberColumnFollowsTheVisibleUserColumns) {
  kvx::TUserColumns columns;
  columns.Visible = {true, true, false, false, false};
  EXPECT_EQ(ListUserNumberColumn(kvx::kHistoryPage, columns), 4);
  EXPECT_EQ(ListUserNumberColumn(kvx::kBatteryPage, columns), 3);
  EXPECT_EQ(ListUserNumberColumn(kvx::kUserPage, columns), -1);
  columns.Visible[0] = false;
  EXPECT_EQ(ListUserNumberColumn(kvx::kHistoryPage, columns), -1);
  EXPECT_EQ(ListUserNumberColumn(kvx::kBatteryPage, columns), -1);

  TOutputPage battery;
  battery.Grid = kvx::kBatteryPage;
  battery.Rows.Header = {"Serial", "State", "Time", "User 1"};
  battery.UserNumberColumn = -1;
  EXPECT_EQ(PageExportCells(battery), (std::vector<TExportCell>{TExportCell::Text, TExportCell::Text,
                                                                TExportCell::DateTime, TExportCell::Text}));
  EXPECT_EQ(kvx::PageAt(4), kvx::kMonitorPage);
  EXPECT_EQ(kvx::PageAt(-1), kvx::kMonitorPage);
  EXPECT_TRUE(PageExportCells(TOutputPage{}).empty());
  EXPECT_TRUE(PagePrintRules(TOutputPage{}).empty());
}

// The save dialog offers spreadsheet files, adds their extension and gives nothing when cancelled.
TEST(ExportSaveDialog, ChoosesASpreadsheetFile) {
  QTemporaryDir dir;
  TExportSaveDialog chooser(nullptr);
  QString path;
  WhenModal<QFileDialog>([](QFileDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "ExportSaveDialog");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), TExportSaveDialog::Filters());
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    dialog.reject();
  });
  EXPECT_FALSE(chooser.ChooseExportFile(path));
  EXPECT_EQ(path, QString());

  WhenModal<QFileDialog>([&dir](QFileDialog& dialog) {
    dialog.setDirectory(dir.path());
    dialog.selectFile(QStringLiteral("list"));
    static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept checks the name
  });
  ASSERT_TRUE(chooser.ChooseExportFile(path));
  EXPECT_EQ(path, dir.filePath("list.xls"));
}

}  // namespace
