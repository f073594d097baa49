#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <functional>

#include "app/AppSetup.h"
#include "app/forms/AppSetupForm.h"
#include "app/forms/DataCommands.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/OutputGrids.h"
#include "app/forms/Program.h"
#include "monitor/MessageRules.h"
#include "platform/StorableText.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RecordEditor.h"
#include "receiver/RxDef.h"
#include "support/DataScripts.h"
#include "support/FormTest.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/PrintScripts.h"
#include "support/ProgramFolder.h"
#include "support/QtPrint.h"
#include "support/TestPaths.h"

namespace {

using kvx::TRefusal;

// The record editor's OK on an MK4STD record whose user text 2 is `text`.
std::optional<TRefusal> RecordEditorOk(const QString& text) {
  const PopisType language = kvx::test::NumberedLanguage();
  TRxFnc table(&language);
  table.AppDir = kvx::test::DataDir();
  table.FileName = QStringLiteral("RxFncUS.def");
  TDevice device;
  device.Model = QStringLiteral("MK4STD");
  if (!ReadDeviceDef(kvx::test::DataDir(), device, language) || !table.Load(device.Model)) return TRefusal{};
  kvx::TRecordEditor editor(language);
  editor.Setup({kvx::test::DataDir(), kTxDefFileName, &table, device.Outputs,
                kvx::TFieldLengths::OfBlankRecord(device)});
  TData record = BlankRecord(device, 1);
  record.Serial = QStringLiteral("12345");
  editor.FormShow(record);
  editor.State.User[1] = text;
  return editor.OKButtonClick(record);
}

std::optional<TRefusal> MessageDialogOk(QString TMessageFields::*field, const QString& text) {
  TMessageFields fields;
  fields.Text = QStringLiteral("Door");
  fields.*field = text;
  return kvx::CheckMessageFields(fields);
}

std::optional<TRefusal> SettingsDialogOk(const std::function<void(TAppSetupValues&)>& set) {
  TAppSetupValues values;
  set(values);
  return CheckAppSetup(values);
}

// Every dialog that takes a text or a path that a file keeps refuses, with
// the focus on its box, what that file could not give back: a "#"-separated
// field or a caption with text 294, a file name the settings keep with text
// 300.
TEST(StorableTexts, EveryDialogRefusesWhatItsFileCannotKeep) {
  kvx::test::MessageRecorder messages;
  struct Check {
    const char* dialog;
    const char* control;
    bool field;  // a "#"-separated field, or a line of the settings file
    int text;    // the text of the refusal
    std::function<std::optional<TRefusal>(const QString&)> ok;
  };
  using kvx::txt::kEditCharNotStorable;
  using kvx::txt::kNameNotInCodePage;
  const Check checks[] = {
      {"record editor, user text", "Edit2", true, kEditCharNotStorable, RecordEditorOk},
      {"message dialog, text", "TextEdit", true, kEditCharNotStorable,
       [](const QString& t) { return MessageDialogOk(&TMessageFields::Text, t); }},
      {"message dialog, sound file", "SoundFileEdit", true, kEditCharNotStorable,
       [](const QString& t) { return MessageDialogOk(&TMessageFields::SoundFile, t); }},
      {"message dialog, picture", "PictureEdit", true, kEditCharNotStorable,
       [](const QString& t) { return MessageDialogOk(&TMessageFields::PictureFile, t); }},
      {"settings dialog, caption", "User1Edit", false, kEditCharNotStorable,
       [](const QString& t) {
         return SettingsDialogOk([&](TAppSetupValues& v) { v.UserColumnNames[1] = t; });
       }},
      {"settings dialog, data file", "DataEdit", false, kNameNotInCodePage,
       [](const QString& t) { return SettingsDialogOk([&](TAppSetupValues& v) { v.OpenDataPath = t; }); }},
      {"settings dialog, monitoring file", "MonitorEdit", false, kNameNotInCodePage,
       [](const QString& t) { return SettingsDialogOk([&](TAppSetupValues& v) { v.OpenMonitorPath = t; }); }},
  };
  enum Verdict { kKept, kNotInAField, kRefused };
  const struct {
    QString text;
    Verdict verdict;
  } texts[] = {
      {QStringLiteral("Door 2"), kKept},
      {QString::fromUtf8("P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD, Stra\u00DFe"), kKept},
      {QString::fromUtf8("Se\u00F1ora \u2713"), kRefused},  // n with tilde and the tick lack a byte
      {QString::fromUtf8("/home/u/Zvuky/se\u00F1al.wav"), kRefused},
      {QStringLiteral("/tmp/a\nb.wav"), kRefused},
      {QStringLiteral("a\rb"), kRefused},
      {QStringLiteral("Door #2"), kNotInAField},
  };
  for (const auto& check : checks) {
    for (const auto& t : texts) {
      SCOPED_TRACE(std::string(check.dialog) + ": " + t.text.toStdString());
      const bool refused = t.verdict == kRefused || (t.verdict == kNotInAField && check.field);
      const std::optional<TRefusal> expected =
          refused ? std::optional(TRefusal{check.control, check.text}) : std::nullopt;
      EXPECT_EQ(check.ok(t.text), expected);
      EXPECT_EQ(kvx::FieldStorable(t.text), t.verdict == kKept);
      EXPECT_EQ(kvx::LineStorable(t.text), t.verdict != kRefused);
    }
  }
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
}

class ScriptedExportFile : public TExportChooser {
 public:
  bool ChooseExportFile(QString& path) override {
    path = Path;
    return true;
  }
  QString Path;
};

// The program with its file dialogs scripted; the settings name a last data
// file and a last monitoring set-up.
class FileNameWorld : public kvx::test::ProgramFolder {
 public:
  FileNameWorld() {
    WriteSettings({"[Setup]", "Welcome=0", "LastFile=/old/site.kvt", "LastMonitorFile=/old/setup.mon"});
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    Form().DataCommands().SetRunners(files, editor);
    auto chooser = std::make_unique<ScriptedExportFile>();
    exportFile = chooser.get();
    auto print = std::make_unique<kvx::test::ScriptedPrinter>();
    printer = print.get();
    Form().Output().SetRunners(std::move(print), std::move(chooser));
    Form().show();
    QCoreApplication::processEvents();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TMonitor& Monitor() { return Form().MonitorPage().Monitor(); }
  // The settings as a close writes them.
  void SaveAsAtClose() {
    Form().CollectSettings(Ws().Settings);
    Form().Shell().SettingsFile.SaveSettings();
  }

  kvx::test::ScriptedFiles files;
  kvx::test::ScriptedEditor editor;
  ScriptedExportFile* exportFile = nullptr;
  kvx::test::ScriptedPrinter* printer = nullptr;
  std::unique_ptr<TProgram> program;
};

// The settings dialog's chooser of a file opened at start (`data`: the data
// file, else the monitoring set-up) answered with `path`, its box ticked, OK.
void ChooseStartFile(FileNameWorld& w, const QString& path, bool data) {
  class OneAnswer : public TAppSetupFiles {
   public:
    explicit OneAnswer(const QString& path) : path_(path) {}
    bool ChooseDataFile(QString& path) override { return Answer(path); }
    bool ChooseMonitorFile(QString& path) override { return Answer(path); }

   private:
    bool Answer(QString& path) {
      path = path_;
      return true;
    }
    QString path_;
  } files(path);
  kvx::test::WhenModal<TAppSetupForm>([&](TAppSetupForm& form) {
    form.Files = &files;
    form.findChild<QCheckBox*>(data ? "OpenDataBox" : "OpenMonitorBox")->setChecked(true);
    data ? form.OpenDataButtonClick() : form.OpenMonitorButtonClick();
    form.OKButtonClick();
  });
  w.Form().findChild<QAction*>("MenuAppSetup")->trigger();
}

// Every way of naming a file takes any name the file system takes, in a
// folder named in ASCII, in Windows-1250 or in Cyrillic, with a "#" in the
// file's name. The settings keep the name where they can: a key that could
// not hold it is left as it was, without a word. A name chosen only for the
// settings to keep (a file opened at start) is refused with text 300 and the
// name when they cannot keep it.
TEST(StorableTexts, EveryWayOfNamingAFileTakesAnyName) {
  FileNameWorld w;
  w.files.answers = {QStringLiteral("MK1TRA-S")};
  w.Form().DataCommands().MenuNewClick();
  ASSERT_TRUE(w.Ws().DataFile.DataFileOpen);
  const QString model = w.WriteDataFile(QStringLiteral("model.kvt"));
  const QString setUp = w.Path(QStringLiteral("setup.mon"));
  ASSERT_TRUE(kvx::WriteTextFile(setUp, {QStringLiteral("Varnel monitor setup file")}));
  const QString question = w.Ws().LanguageTable[kvx::txt::kAskImportComments];
  struct Row {
    const char* way;
    const char* extension;
    // The settings key that keeps the name, if any.
    const char* key;
    // Chosen only for the settings to keep: refused when they cannot keep it.
    bool settingsOnly;
    // The file named `path`; whether the program took it. A way whose name
    // a key keeps ends as the program's close would: its settings written.
    std::function<bool(const QString& path)> name;
  };
  const auto thenClose = [&w](std::function<bool(const QString&)> way) {
    return [&w, way](const QString& path) {
      const bool taken = way(path);
      w.SaveAsAtClose();
      return taken;
    };
  };
  const Row rows[] = {
      {"Open", "kvt", "LastFile", false, thenClose([&](const QString& path) {
         QFile::copy(model, path);
         w.Ws().DataFile.FileSaved = true;
         w.files.answers = {path};
         w.Form().DataCommands().MenuOpenClick();
         return w.Ws().DataFile.DataFilePath == path;
       })},
      {"Save as", "kvt", "LastFile", false, thenClose([&](const QString& path) {
         w.files.answers = {path};
         w.Form().DataCommands().MenuSaveAsClick();
         return w.Ws().DataFile.DataFilePath == path && QFile::exists(path);
       })},
      {"Save all of an unnamed file", "kvt", "LastFile", false, thenClose([&](const QString& path) {
         w.Ws().DataFile.DataFilePath.clear();
         w.files.answers = {path};
         w.Form().DataCommands().MenuSaveClick();
         return w.Ws().DataFile.DataFilePath == path && QFile::exists(path);
       })},
      {"Open backup", "kvt", nullptr, false,
       [&](const QString& path) {
         QFile::copy(model, path);
         w.Ws().DataFile.FileSaved = true;
         w.files.answers = {path};
         w.Form().DataCommands().MenuOpenBackupClick();
         return w.Ws().DataFile.DataFileOpen && !w.Ws().DataFile.FileSaved;
       }},
      {"Import comments", "kvt", nullptr, false,
       [&](const QString& path) {
         QFile::copy(model, path);
         w.messages.Answer(kvx::IdYes);
         w.files.answers = {path};
         w.Form().DataCommands().MenuImportClick();
         const bool asked = w.messages.Texts() == QStringList{question};
         w.messages.Clear();
         return asked;
       }},
      {"Export", "xls", nullptr, false,
       [&](const QString& path) {
         w.exportFile->Path = path;
         return w.Form().Output().Commands.MenuExportClick() && QFile::exists(path);
       }},
      {"Print to a file", "pdf", nullptr, false,
       [&](const QString& path) {
         w.printer->Path = path;
         return w.Form().Output().Commands.MenuPrintClick() && QFile::exists(path);
       }},
      {"Open monitoring", "mon", "LastMonitorFile", false, thenClose([&](const QString& path) {
         QFile::copy(setUp, path);
         w.Monitor().Saved = true;
         w.Form().MonitorPage().Dialogs().OpenChooser = [&](const QString&) { return path; };
         w.Form().MonitorPage().MenuOpenMonitoringClick();
         return w.Monitor().FileName == path;
       })},
      {"Save monitoring as", "mon", "LastMonitorFile", false, thenClose([&](const QString& path) {
         w.Form().MonitorPage().Dialogs().SaveChooser = [&](const QString&) { return path; };
         w.Form().MonitorPage().MenuSaveMonitoringAsClick();
         return w.Monitor().FileName == path && w.Monitor().Saved && QFile::exists(path);
       })},
      {"Save all of an unnamed monitoring set-up", "mon", "LastMonitorFile", false,
       thenClose([&](const QString& path) {
         w.Monitor().FileName.clear();
         w.Monitor().HasContent = true;
         w.Monitor().Saved = false;
         w.Form().MonitorPage().Dialogs().SaveChooser = [&](const QString&) { return path; };
         w.Form().DataCommands().MenuSaveClick();
         return w.Monitor().FileName == path && w.Monitor().Saved && QFile::exists(path);
       })},
      {"the command line", "kvt", "LastFile", false,
       [&](const QString& path) {
         QFile::copy(model, path);
         TProgram started(w.dir.path(), {path});
         started.MainForm.show();
         QCoreApplication::processEvents();
         const bool taken =
             started.Workspace.DataFile.DataFileOpen && started.Workspace.DataFile.DataFilePath == path;
         started.MainForm.close();
         return taken;
       }},
      {"the settings dialog: the data file opened at start", "kvt", "OpenDataPath", true,
       [&](const QString& path) {
         QFile::copy(model, path);
         ChooseStartFile(w, path, true);
         TProgram started(w.dir.path(), {});
         started.MainForm.show();
         QCoreApplication::processEvents();
         return started.Workspace.DataFile.DataFileOpen && started.Workspace.DataFile.DataFilePath == path;
       }},
      {"the settings dialog: the monitoring set-up opened at start", "mon", "OpenMonitorPath", true,
       [&](const QString& path) {
         QFile::copy(setUp, path);
         ChooseStartFile(w, path, false);
         TProgram started(w.dir.path(), {});
         started.MainForm.show();
         QCoreApplication::processEvents();
         return started.MainForm.MonitorPage().Monitor().FileName == path;
       }},
  };
  const struct {
    const char* name;
    QString folder;
    bool kept;  // the settings can keep a name in it
  } folders[] = {
      {"ASCII", QStringLiteral("Sites"), true},
      {"Windows-1250", QString::fromUtf8("P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD"), true},
      {"Cyrillic", QString::fromUtf8("\u041E\u0431\u044A\u0435\u043A\u0442\u044B"), false},
  };
  int row = 0;
  for (const Row& r : rows) {
    ++row;
    for (const auto& f : folders) {
      SCOPED_TRACE(std::string(r.way) + ", a folder in " + f.name);
      const QString folder = w.Path(QStringLiteral("%1/%2").arg(row).arg(f.folder));
      ASSERT_TRUE(QDir().mkpath(folder));
      const QString path = folder + QStringLiteral("/door #2.") + QLatin1String(r.extension);
      const QString before = r.key ? w.Setting("Setup", r.key) : QString();
      w.messages.Clear();
      const bool refused = r.settingsOnly && !f.kept;
      EXPECT_EQ(r.name(path), !refused);
      if (refused) {
        EXPECT_EQ(w.messages.Texts(),
                  QStringList{w.Ws().LanguageTable[kvx::txt::kNameNotInCodePage] + " - " + path});
      } else {
        EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join('|').toStdString();
      }
      if (r.key) EXPECT_EQ(w.Setting("Setup", r.key), f.kept ? path : before);
    }
  }
}

}  // namespace
