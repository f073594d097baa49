/*
 * Tests the message-field rules and TEventEditor, whose State holds the chosen transmitter type,
 * the code, the button ticks or digit, and the input choices. The fixture points AppDir at the
 * test data, where the type file Tx.def is read, and records any message shown. Each test opens
 * the editor with FormShow, where nullopt means it opened without refusal. It then sets State the
 * way the user would, calls the matching control handler, and checks State or the event that
 * OKButtonClick writes back.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "monitor/EventEditor.h"
#include "monitor/MessageRules.h"
#include "platform/Texts.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"
#include "support/TestPaths.h"

namespace {

using kvx::TEventEditor;

// Builds an event with only the code and the buttons set.
TEvent Ev(const QString& code, const QString& buttons) {
  TEvent e;
  e.Code = code;
  e.Buttons = buttons;
  return e;
}

class EventEditorTest : public ::testing::Test {
 protected:
  EventEditorTest() { editor_.AppDir = kvx::test::DataDir(); }

  std::optional<kvx::TRefusal> Show(const TEvent& event) { return editor_.FormShow(event); }

  PopisType texts_ = kvx::test::NumberedLanguage();
  kvx::test::MessageRecorder messages_;
  // texts_ is declared before editor_ so it is built first, because members are initialized in
  // declaration order and the editor takes texts_ in its constructor.
  TEventEditor editor_{texts_};
};

TEST(MessageRules, FontSizeTable) {
  const struct {
    const char* typed;
    int size;
  } cases[] = {{"3", 8},     {"4", 4},     {"40", 40},        {"abc", 8}, {"", 8},
               {"200", 200}, {"201", 200}, {"99999999", 200}, {"-5", 8},  {" 12 ", 12}};
  for (const auto& c : cases) EXPECT_EQ(kvx::FontSizeFromText(c.typed), c.size) << c.typed;
}

TEST(MessageRules, HashOrLineBreakInAFieldIsRefusedAtItsControl) {
  TMessageFields fields;
  fields.Text = "Door open";
  EXPECT_EQ(kvx::CheckMessageFields(fields), std::nullopt);
  const struct {
    // A member pointer lets one loop put each bad value into each field in turn.
    QString TMessageFields::*field;
    const char* control;
  } cases[] = {{&TMessageFields::Text, "TextEdit"},
               {&TMessageFields::SoundFile, "SoundFileEdit"},
               {&TMessageFields::PictureFile, "PictureEdit"}};
  for (const auto& c : cases) {
    for (const char* bad : {"a#b", "a\nb"}) {
      TMessageFields f = fields;
      f.*c.field = bad;
      EXPECT_EQ(kvx::CheckMessageFields(f), (kvx::TRefusal{c.control, kvx::txt::kEditCharNotStorable}))
          << bad;
    }
  }
}

TEST_F(EventEditorTest, CodeCheckTable) {
  const struct {
    const char* typed;
    const char* type;
    const char* code;
    bool refused;
  } cases[] = {
      {"0a1b2", "-", "x00A1B2", false},   {"0a1b2", "Remote control 4 buttons", "100A1B2", false},
      {"x0a1b2c", "-", "x0A1B2C", false}, {"1234567", "-", "1234567", false},
      {"12", "-", "x012345", true},       {"xg12345", "-", "x012345", true},
      {"", "-", "x012345", true},
  };
  for (const auto& c : cases) {
    // Reopening with x012345 for each row gives every refused code the same value to fall back to.
    ASSERT_EQ(Show(Ev("x012345", "8")), std::nullopt);
    editor_.State.TxType = c.type;
    editor_.State.Code = c.typed;
    const auto refusal = editor_.KodEditExit();
    EXPECT_EQ(editor_.State.Code, c.code) << c.typed;
    EXPECT_EQ(refusal.has_value(), c.refused) << c.typed;
    if (refusal) {
      EXPECT_EQ(refusal->Text, kvx::txt::kSerialNotValid);
    }
  }
}

TEST_F(EventEditorTest, InputEventOpensWithItsInputAndStoresTheChosenOne) {
  ASSERT_EQ(Show(Ev("A312345", "A=1,B=0")), std::nullopt);
  EXPECT_EQ(editor_.State.TxType, "Wireless input A/B");
  EXPECT_FALSE(editor_.State.ButtonsShown);
  // The stored "A=1,B=0" is listed as "A=1 B=0", so index 1 is chosen. The choice at index 3 is
  // written back in the comma form.
  EXPECT_EQ(editor_.State.InputItems, (QStringList{"A=0 B=0", "A=1 B=0", "A=0 B=1", "A=1 B=1", "Ini"}));
  EXPECT_EQ(editor_.State.InputIndex, 1);
  EXPECT_EQ(editor_.State.Code, "A312345");  // only the first character follows the type

  editor_.State.InputIndex = 3;
  editor_.InputRadioClick();
  TEvent out = Ev("A312345", "A=1,B=0");
  EXPECT_EQ(editor_.OKButtonClick(out), std::nullopt);
  EXPECT_EQ(out.Code, "A312345");
  EXPECT_EQ(out.Buttons, "A=1,B=1");
}

TEST_F(EventEditorTest, IniSurvivesAPlainOpenAndOk) {
  ASSERT_EQ(Show(Ev("A112345", "Ini")), std::nullopt);
  // On open, Ini shows the button digit as "F", and OK still writes "Ini".
  EXPECT_EQ(editor_.State.Buttons, "F");
  EXPECT_EQ(editor_.State.InputItems.value(editor_.State.InputIndex), "Ini");
  TEvent out = Ev("A112345", "Ini");
  editor_.OKButtonClick(out);
  EXPECT_EQ(out.Buttons, "Ini");
}

TEST_F(EventEditorTest, ButtonsAndDigitFollowEachOther) {
  ASSERT_EQ(Show(Ev("1012345", "9")), std::nullopt);
  EXPECT_EQ(editor_.State.TxType, "Remote control 4 buttons");
  EXPECT_TRUE(editor_.State.ButtonsShown);
  // Digit 9 ticks the buttons worth 8 and 1. The ticks 4 + 2 give "6", and "c" reads as C = 12 = 8
  // + 4. A non-hex "Z" becomes "0".
  EXPECT_EQ(editor_.State.ButtonTicks, (std::array<bool, 4>{true, false, false, true}));
  editor_.State.ButtonTicks = {false, true, true, false};
  editor_.ButtonsToDigit();
  EXPECT_EQ(editor_.State.Buttons, "6");
  editor_.State.Buttons = "c";
  editor_.BtnComboChange();
  EXPECT_EQ(editor_.State.Buttons, "C");
  EXPECT_EQ(editor_.State.ButtonTicks, (std::array<bool, 4>{true, true, false, false}));
  editor_.State.Buttons = "Z";
  editor_.BtnComboChange();
  EXPECT_EQ(editor_.State.Buttons, "0");
}

TEST_F(EventEditorTest, OtherWeightsAddUpFromTheTypeFile) {
  QTemporaryDir dir;
  QFile file(dir.filePath("Tx.def"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file's one type is chosen for code 5012345, and its own weights replace the built-in ones.
  file.write("Odd weights\r\nB450\r\nV11111\r\nV12122\r\nV13133\r\nV14144\r\n");
  file.close();
  editor_.AppDir = dir.path();
  ASSERT_EQ(Show(Ev("5012345", "0")), std::nullopt);
  ASSERT_EQ(editor_.State.TxType, "Odd weights");
  editor_.State.ButtonTicks = {true, false, true, true};
  editor_.ButtonsToDigit();
  EXPECT_EQ(editor_.State.Buttons, "8");  // 1 + 3 + 4
}

TEST_F(EventEditorTest, ChoosingNoTypeGivesX0AndKeepsTheSerial) {
  // Choosing "-" sets the code's first character to 'x' and keeps the serial 012345.
  ASSERT_EQ(Show(Ev("1012345", "8")), std::nullopt);
  editor_.State.TxType = "-";
  editor_.TypComboChange();
  EXPECT_EQ(editor_.State.Code, "x012345");
  EXPECT_EQ(editor_.TypeFound, 4);
}

TEST_F(EventEditorTest, AnEmptyOrCutTypeFileIsReportedAndTheBuiltInTypeServes) {
  QTemporaryDir dir;
  // An empty file and a file cut after its first line both give message T82. Digit 8 still maps to
  // the first tick.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("x\r\n")}) {
    QFile file(dir.filePath("Tx.def"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    editor_.AppDir = dir.path();
    messages_.Clear();
    EXPECT_EQ(Show(Ev("x012345", "8")), std::nullopt);
    EXPECT_EQ(messages_.Texts(), QStringList{"T82 - Tx.def"});
    EXPECT_EQ(editor_.State.TxType, "-");
    EXPECT_TRUE(editor_.State.ButtonsShown);
    EXPECT_EQ(editor_.State.ButtonTicks, (std::array<bool, 4>{true, false, false, false}));
    TEvent out = Ev("x012345", "8");
    editor_.OKButtonClick(out);
    EXPECT_EQ(out.Buttons, "8");
  }
}

TEST_F(EventEditorTest, MissingTypeFileIsReportedAndTheBuiltInTypeServes) {
  QTemporaryDir empty;
  editor_.AppDir = empty.path();
  EXPECT_EQ(Show(Ev("x012345", "8")), std::nullopt);
  EXPECT_TRUE(messages_.Texts().join('\n').startsWith("T80")) << messages_.Texts().join('\n').toStdString();
  EXPECT_EQ(editor_.State.TxType, "-");
  EXPECT_TRUE(editor_.State.ButtonsShown);
  EXPECT_EQ(editor_.State.ButtonTicks, (std::array<bool, 4>{true, false, false, false}));
  // An empty code or nothing typed does not index anything.
  editor_.State.Code = "";
  editor_.TypComboChange();
  editor_.SelectTypeByCode();
  TEvent out = Ev("x012345", "8");
  editor_.OKButtonClick(out);
  EXPECT_EQ(out.Code, "x012345");
}

}  // namespace
