#include <gtest/gtest.h>
#include <QAction>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
  editor.Setup(
      {kvx::test::DataDir(), kTxDefFileName, &table, device.Outputs, kvx::TFieldLengths::Of(device)});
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
// text 294 and the focus on its box, what that file could not give back.
TEST(StorableTexts, EveryDialogRefusesWhatItsFileCannotKeep) {
  kvx::test::MessageRecorder messages;
  struct Check {
    const char* dialog;
    const char* control;
    bool field;  // a "#"-separated field, or a line of the settings file
    std::function<std::optional<TRefusal>(const QString&)> ok;
  };
  const Check checks[] = {
      {"record editor, user text", "Edit2", true, RecordEditorOk},
      {"message dialog, text", "TextEdit", true,
       [](const QString& t) { return MessageDialogOk(&TMessageFields::Text, t); }},
      {"message dialog, sound file", "SoundFileEdit", true,
       [](const QString& t) { return MessageDialogOk(&TMessageFields::SoundFile, t); }},
      {"message dialog, picture", "PictureEdit", true,
       [](const QString& t) { return MessageDialogOk(&TMessageFields::PictureFile, t); }},
      {"settings dialog, caption", "User1Edit", false,
       [](const QString& t) {
         return SettingsDialogOk([&](TAppSetupValues& v) { v.UserColumnNames[1] = t; });
       }},
      {"settings dialog, data file", "DataEdit", false,
       [](const QString& t) { return SettingsDialogOk([&](TAppSetupValues& v) { v.OpenDataPath = t; }); }},
      {"settings dialog, monitoring file", "MonitorEdit", false,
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
          refused ? std::optional(TRefusal{check.control, kvx::txt::kEditCharNotStorable}) : std::nullopt;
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

// The program with its file dialogs scripted.
class FileNameWorld : public kvx::test::ProgramFolder {
 public:
  FileNameWorld() {
    WriteSettings({"[Setup]", "Welcome=0"});
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    Form().DataCommands().SetRunners(files, editor);
    auto chooser = std::make_unique<ScriptedExportFile>();
    exportFile = chooser.get();
    Form().Output().SetRunners(std::make_unique<kvx::test::ScriptedPrinter>(), std::move(chooser));
    Form().show();
    QCoreApplication::processEvents();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TMonitor& Monitor() { return Form().MonitorPage().Monitor(); }

  kvx::test::ScriptedFiles files;
  kvx::test::ScriptedEditor editor;
  ScriptedExportFile* exportFile = nullptr;
  std::unique_ptr<TProgram> program;
};

// The start-up files' choosers of the settings dialog answered with `path`;
// whether the dialog took it into its box.
bool SettingsDialogChooses(FileNameWorld& w, const QString& path, bool data) {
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
  bool taken = false;
  kvx::test::WhenModal<TAppSetupForm>([&](TAppSetupForm& form) {
    form.Files = &files;
    data ? form.OpenDataButtonClick() : form.OpenMonitorButtonClick();
    taken = form.findChild<QLineEdit*>(data ? "DataEdit" : "MonitorEdit")->text() == path;
    form.reject();
  });
  w.Form().findChild<QAction*>("MenuAppSetup")->trigger();
  return taken;
}

// Every dialog that names a file the program keeps by name (the settings keep
// the last data file, the last monitoring file and the files opened at
// start), and the command line, take what the settings can keep, and refuse
// any other name with text 294 and the name, choosing nothing.
TEST(StorableTexts, EveryDialogThatNamesAKeptFileRefusesWhatTheSettingsCannotKeep) {
  FileNameWorld w;
  w.files.answers = {QStringLiteral("MK1TRA-S")};
  w.Form().DataCommands().MenuNewClick();
  ASSERT_TRUE(w.Ws().DataFile.DataFileOpen);
  const QString model = w.WriteDataFile(QStringLiteral("model.kvt"));
  const QString setUp = w.Path(QStringLiteral("setup.mon"));
  ASSERT_TRUE(kvx::WriteTextFile(setUp, {QStringLiteral("Varnel monitor setup file")}));
  struct Row {
    const char* dialog;
    // The dialog answered with `path`; whether the program took it.
    std::function<bool(const QString& path)> choose;
  };
  const Row rows[] = {
      {"Save as",
       [&](const QString& path) {
         w.files.answers = {path};
         w.Form().DataCommands().MenuSaveAsClick();
         return w.Ws().DataFile.DataFilePath == path && QFile::exists(path);
       }},
      {"Save all of an unnamed file",
       [&](const QString& path) {
         w.Ws().DataFile.DataFilePath.clear();
         w.files.answers = {path};
         w.Form().DataCommands().MenuSaveClick();
         return w.Ws().DataFile.DataFilePath == path && QFile::exists(path);
       }},
      {"Open",
       [&](const QString& path) {
         QFile::copy(model, path);
         w.Ws().DataFile.FileSaved = true;
         w.files.answers = {path};
         w.Form().DataCommands().MenuOpenClick();
         return w.Ws().DataFile.DataFilePath == path;
       }},
      {"Export",
       [&](const QString& path) {
         w.exportFile->Path = path;
         return w.Form().Output().Commands.MenuExportClick() && QFile::exists(path);
       }},
      {"Open monitoring",
       [&](const QString& path) {
         QFile::copy(setUp, path);
         w.Monitor().Saved = true;
         w.Form().MonitorPage().Dialogs().OpenChooser = [&](const QString&) { return path; };
         w.Form().MonitorPage().MenuOpenMonitoringClick();
         return w.Monitor().FileName == path;
       }},
      {"Save monitoring as",
       [&](const QString& path) {
         w.Form().MonitorPage().Dialogs().SaveChooser = [&](const QString&) { return path; };
         w.Form().MonitorPage().MenuSaveMonitoringAsClick();
         return w.Monitor().FileName == path && w.Monitor().Saved && QFile::exists(path);
       }},
      {"Save all of an unnamed monitoring set-up",
       [&](const QString& path) {
         w.Monitor().FileName.clear();
         w.Monitor().HasContent = true;
         w.Monitor().Saved = false;
         w.Form().MonitorPage().Dialogs().SaveChooser = [&](const QString&) { return path; };
         w.Form().DataCommands().MenuSaveClick();
         return w.Monitor().FileName == path && w.Monitor().Saved && QFile::exists(path);
       }},
      {"settings dialog, data file at start",
       [&](const QString& path) { return SettingsDialogChooses(w, path, true); }},
      {"settings dialog, monitoring file at start",
       [&](const QString& path) { return SettingsDialogChooses(w, path, false); }},
      {"the command line",
       [&](const QString& path) {
         QFile::copy(model, path);
         TProgram started(w.dir.path(), {path});
         started.MainForm.show();
         QCoreApplication::processEvents();
         return started.Workspace.DataFile.DataFileOpen && started.Workspace.DataFile.DataFilePath == path;
       }},
  };
  const struct {
    QString name;
    bool kept;
  } names[] = {
      {QStringLiteral("door.kvt"), true},
      {QString::fromUtf8("P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD.kvt"), true},
      {QString::fromUtf8("se\u00F1al.kvt"), false},
      {QString::fromUtf8("\u6570\u636e.kvt"), false},
      {QStringLiteral("two\nlines.kvt"), false},
  };
  int row = 0;
  for (const Row& r : rows) {
    const QString folder = w.Path(QString::number(++row));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& n : names) {
      SCOPED_TRACE(std::string(r.dialog) + ": " + n.name.toStdString());
      const QString path = folder + u'/' + n.name;
      w.messages.Clear();
      EXPECT_EQ(r.choose(path), n.kept);
      if (n.kept) {
        EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join('|').toStdString();
      } else {
        EXPECT_EQ(w.messages.Texts(),
                  QStringList{w.Ws().LanguageTable[kvx::txt::kEditCharNotStorable] + " - " + path});
        EXPECT_NE(w.Ws().DataFile.DataFilePath, path);
      }
    }
  }
}

}  // namespace
