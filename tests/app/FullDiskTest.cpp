/*
 * Runs every save the program offers under a file-size limit too small for what it writes. It
 * checks that each save reports failure, tells the user the expected text, and leaves every file
 * in the program folder and the settings folder exactly as it was. One FullDiskWorld serves a
 * table of rows run in order. Each row first prepares content and an old file normally; then its
 * save runs inside RunOnFullDisk and hands back its outcome and messages as text. Rows build on
 * earlier ones: the monitoring row closes the data file the first row opened, and the last history
 * row sizes its limit from the file the previous row kept.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <deque>
#include <functional>

#include "ShellWorld.h"
#include "app/forms/DataCommands.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/OnlineController.h"
#include "app/forms/OutputGrids.h"
#include "app/forms/Program.h"
#include "link/LinkCommands.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "monitor/Monitor.h"
#include "platform/Texts.h"
#include "rxsim/RxSim.h"
#include "support/DataScripts.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/PrintScripts.h"

namespace {

using kvx::test::ReadBytes;

// Room on the "full" disk: less than any of the files takes.
constexpr rlim_t kRoom = 16;

// Room for all but the end of a file like `path`: a data file's long image line gets through, and its
// comment lines fail.
rlim_t RoomForMostOf(const QString& path) { return static_cast<rlim_t>(QFileInfo(path).size() - 100); }

// Answers every export prompt with the fixed path, so the export runs without a dialog.
class FixedExportFile : public TExportChooser {
 public:
  explicit FixedExportFile(QString path) : path_(std::move(path)) {}
  bool ChooseExportFile(QString& path) override {
    path = path_;
    return true;
  }

 private:
  QString path_;
};

// The program in its folder, its dialogs scripted, with something to save
// in each of the files it writes.
class FullDiskWorld : public kvx::test::ProgramFolder {
 public:
  FullDiskWorld() {
    // The settings file is written before the program is created, so the program starts from it.
    WriteSettings({"[Setup]", "Welcome=0"});
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    // File prompts and the editor are answered from scripts; printing and export go to fixed files
    // in the folder, which the print and export rows use as their old files.
    Form().DataCommands().SetRunners(files, editor);
    Form().Output().SetRunners(std::make_unique<kvx::test::ScriptedPrinter>(Path(QStringLiteral("grid.pdf"))),
                               std::make_unique<FixedExportFile>(Path(QStringLiteral("grid.xls"))));
    // Showing the form and running pending events lets it finish setting up before a row acts on
    // it.
    Form().show();
    QCoreApplication::processEvents();
  }

  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TMonitor& Monitor() { return Form().MonitorPage().Monitor(); }
  QString Text(int n) { return Ws().LanguageTable[n]; }

  kvx::test::ScriptedFiles files;
  kvx::test::ScriptedEditor editor;
  std::unique_ptr<TProgram> program;
};

// Every file below `folder` with its bytes.
std::map<QString, QByteArray> Files(const QString& folder) {
  std::map<QString, QByteArray> files;
  // Hidden files count too, and the map is ordered by path, so two snapshots compare regardless of
  // directory order.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = ReadBytes(path);
  }
  return files;
}

// One line per file with its size, compared before the bytes so a failure shows which file
// appeared, vanished or changed length.
std::string Listing(const std::map<QString, QByteArray>& files) {
  std::string s;
  for (const auto& [path, bytes] : files)
    s += path.toStdString() + " (" + std::to_string(bytes.size()) + ")\n";
  return s;
}

TEST(FullDisk, EverySaveThatDoesNotFitKeepsTheOldFileAndSaysSo) {
  FullDiskWorld w;
  struct Row {
    const char* name;
    // In this process: what there is to save, its old file written; the room on the disk.
    std::function<rlim_t()> prepare;
    // On the full disk: the save, and what the program holds as saved after it.
    std::function<bool()> save;
    // What the user must be told.
    std::function<QString()> told;
  };
  // All of these paths lie in the snapshotted program folder, so a file left behind by any save
  // shows up in the comparison.
  const QString dataFile = w.Path(QStringLiteral("door.kvt"));
  const QString monitorFile = w.Path(QStringLiteral("alarms.mon"));
  const QString exportFile = w.Path(QStringLiteral("grid.xls"));
  const QString printFile = w.Path(QStringLiteral("grid.pdf"));
  const QString simFile = w.Path(QStringLiteral("sim.kvt"));
  const Row rows[] = {
      {"data file, Save all",
       [&] {
         // The first scripted answer goes to New and the second, the path, to Save As.
         w.files.answers = {QStringLiteral("MK1TRA-S"), dataFile};
         w.Form().DataCommands().MenuNewClick();
         w.Form().DataCommands().MenuSaveAsClick();
         EXPECT_TRUE(w.Ws().DataFile.FileSaved);
         // Clearing the flag makes Save all write the file again; the limit falls 100 bytes short
         // of its current size.
         w.Ws().DataFile.FileSaved = false;
         return RoomForMostOf(dataFile);
       },
       [&] {
         w.Form().DataCommands().MenuSaveClick();
         return w.Ws().DataFile.FileSaved;
       },
       [&] { return w.Text(kvx::txt::kCannotOpen); }},
      {"backup", [&] { return RoomForMostOf(dataFile); },
       [&] {
         // The backup goes to a new file named from the model and the current time, so success
         // here means no such file appears.
         TRx& rx = w.Form().Shell().Receiver;
         kvx::DataContext ctx = w.Ws().Context(rx.Device, rx.Image, rx.EncodedImage);
         return SaveDataFile(
             ctx, TLinkCommands::BackupFile(w.Ws().AppDir, rx.Device.Model, QDateTime::currentDateTime()));
       },
       [&] { return w.Text(kvx::txt::kCannotOpen); }},
      {"monitoring file, Save all",
       [&] {
         // No is queued for the prompt when closing, so the unsaved data file is dropped without
         // being written.
         w.messages.Answer(kvx::IdNo);
         w.Form().DataCommands().MenuCloseClick();
         EXPECT_FALSE(w.Ws().DataFile.DataFileOpen);
         TMonitorData message;
         message.Number = 1;
         message.Text = QStringLiteral("Door open");
         w.Monitor().Messages = {message};
         w.Monitor().FileName = monitorFile;
         // Uloz writes the old monitoring file; HasContent and Saved are then set so that Save
         // all, with no data file open, turns to the monitoring file.
         EXPECT_TRUE(w.Monitor().Uloz());
         w.Monitor().HasContent = true;
         w.Monitor().Saved = false;
         return kRoom;
       },
       [&] {
         w.Form().DataCommands().MenuSaveClick();
         return w.Monitor().Saved;
       },
       [&] { return w.Text(kvx::txt::kCannotOpen); }},
      {"settings",
       [&] {
         // Saving once here writes the old settings file with no limit in force.
         w.Form().Shell().SettingsFile.SaveSettings();
         return kRoom;
       },
       [&] {
         // A changed value gives the save something new to write; SaveSettings returns nothing, so
         // the row reports not saved and rests on the message and the untouched settings folder.
         w.Ws().Settings.HistoryLength = 77;
         w.Form().Shell().SettingsFile.SaveSettings();
         return false;
       },
       [&] { return w.Text(kvx::txt::kCannotOpen) + " - " + w.SettingsPath(); }},
      {"spreadsheet export",
       [&] {
         // A small old export file, so the full-disk export has something to keep.
         kvx::test::WriteBytes(exportFile, "ID;PWXL;N;E\r\nE\r\n");
         return kRoom;
       },
       [&] { return w.Form().Output().Commands.MenuExportClick(); },
       [&] {
         // The expected text carries the system's wording for EFBIG, the error a write past the
         // file-size limit fails with.
         return QStringLiteral("Soubor \"%1\" nelze uzavřít - chyba:\r\n%2")
             .arg(exportFile, QString::fromLocal8Bit(std::strerror(EFBIG)));
       }},
      {"print to a PDF file",
       [&] {
         // A first print with no limit writes a real PDF as the old file.
         EXPECT_TRUE(w.Form().Output().Commands.MenuPrintClick());
         EXPECT_TRUE(ReadBytes(printFile).startsWith("%PDF"));
         return kRoom;
       },
       [&] { return w.Form().Output().Commands.MenuPrintClick(); },
       [&] { return w.Text(kvx::txt::kCannotOpen) + " - " + printFile; }},
      {"battery list",
       [&] {
         // One reception now gives the battery list a saved file; the second, made under the
         // limit, gives the save new content.
         w.Form().Online().BatteryList()->RecordReception(QStringLiteral("x012345"), true, w.Ws().Records, 0,
                                                          true, kvx::TUserColumns{});
         return kRoom;
       },
       [&] {
         w.Form().Online().BatteryList()->RecordReception(QStringLiteral("x054321"), true, w.Ws().Records, 0,
                                                          true, kvx::TUserColumns{});
         return w.Form().Online().BatteryList()->Save();
       },
       [&] { return w.Text(kvx::txt::kCannotOpen) + " - " + w.Path(QLatin1String(TBatt::kFileName)); }},
      {"reception history",
       [&] {
         // As for the battery list: one reception now, another under the limit.
         EXPECT_TRUE(w.Form().Online().HistoryList()->AddReception(
             QStringLiteral("x012345"), QStringLiteral("1"), false, w.Ws().Records, 100));
         return kRoom;
       },
       [&] {
         w.Form().Online().HistoryList()->AddReception(QStringLiteral("x054321"), QStringLiteral("2"), false,
                                                       w.Ws().Records, 100);
         return w.Form().Online().HistoryList()->Save();
       },
       [&] { return w.Text(kvx::txt::kCannotOpen) + " - " + w.Path(QLatin1String(THistory::kFileName)); }},
      {"reception history, a line added with room for part of it",
       [&] {
         const QString path = w.Path(QLatin1String(THistory::kFileName));
         // A limit of the current history size plus 10 bytes lets the new line start to go out but
         // not finish, so a half-written file must not remain.
         return static_cast<rlim_t>(QFileInfo(path).size() + 10);
       },
       [&] {
         THistory& history = *w.Form().Online().HistoryList();
         history.AddReception(QStringLiteral("x011111"), QStringLiteral("3"), false, w.Ws().Records, 100);
         return history.Save();
       },
       [&] { return w.Text(kvx::txt::kCannotOpen) + " - " + w.Path(QLatin1String(THistory::kFileName)); }},
      {"rxsim's data file",
       [&] {
         kvx::test::WriteBytes(simFile, "MK1TRA-S\r\n1\r\n");
         return kRoom;
       },
       [&] {
         // The simulator returns its error text instead of showing it, so the row shows it to get
         // it into the recorded messages.
         kvx::RxSim sim;
         std::string error;
         const bool saved = sim.SaveDataFile(simFile.toStdString(), &error);
         if (!saved) kvx::ShowError(QString::fromStdString(error));
         return saved;
       },
       [&] {
         return QStringLiteral("cannot write %1: %2")
             .arg(simFile, QString::fromLocal8Bit(std::strerror(EFBIG)));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const rlim_t room = row.prepare();
    // Events queued by the preparation run now, so they cannot fire during the save.
    QCoreApplication::processEvents();
    // Cleared so that only what the save itself shows is compared.
    w.messages.Clear();
    const auto before = Files(w.dir.path());
    const auto settingsBefore = Files(kvx::ConfigDir());
    // The save's outcome comes back only as these bytes: the saved flag on the first line, then
    // one line per message.
    const std::optional<QByteArray> out = kvx::test::RunOnFullDisk(room, [&] {
      const bool saved = row.save();
      return QByteArray(saved ? "saved" : "not saved") + '\n' + w.messages.Texts().join(u'\n').toUtf8();
    });
    // No result means the run under the limit did not finish.
    ASSERT_TRUE(out);
    EXPECT_EQ(out->toStdString(), "not saved\n" + row.told().toStdString());
    // Listings are compared first for a readable failure, then the bytes themselves.
    EXPECT_EQ(Listing(Files(w.dir.path())), Listing(before));
    EXPECT_TRUE(Files(w.dir.path()) == before);
    EXPECT_TRUE(Files(kvx::ConfigDir()) == settingsBefore);
  }
}

}  // namespace
