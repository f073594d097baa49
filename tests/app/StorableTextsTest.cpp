#include <gtest/gtest.h>

#include <functional>

#include "app/AppSetup.h"
#include "monitor/MessageRules.h"
#include "platform/StorableText.h"
#include "platform/Texts.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RecordEditor.h"
#include "receiver/RxDef.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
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

}  // namespace
