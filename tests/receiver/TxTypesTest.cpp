/*
 * Tests ReadTxTypes and LoadTxTypes, which turn Tx.def lines into transmitter types: button types
 * with positioned, weighted buttons, and input types with value and text lines. There are two
 * rules, one for the record editor and one for the event dialog. Read() clears the recorder before
 * each parse, so a test sees only the messages of its latest read; every parse fills the same
 * types_. A format error must stop with text 82 and keep the entries read so far, and a missing
 * file must give text 80. The last test checks CheckTxCode against two types that share a name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/TxTypes.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"
#include "support/TestPaths.h"

namespace {

// "B410" gives a button type with Count 4 and prefix "10". Each "V" line gives top, left and
// weight: "V56162" is top 56, left 16, weight 2.
const QStringList kButtonType = {"Four", "B410", "V16168", "V16564", "V56162", "V56561"};
// The count digit 0 in "I0A2" means no input lines follow, so "Input" starts the next type; the
// prefix is "A2".
const QStringList kNoInputs = {"Nothing", "I0A2"};
// "I2A1" announces two input lines. "03 A=0" gives value 3 and the text after the space; "12"
// gives value 12 and no text.
const QStringList kInputs = {"Input", "I2A1", "03 A=0", "12"};

class TxTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { language_ = kvx::test::NumberedLanguage(); }

  // The name "Tx.def" is passed only so that it appears in the reported message.
  bool Read(const QStringList& lines, kvx::TxTypeRule rule = kvx::TxTypeRule::RecordEditor) {
    messages_.Clear();
    return ReadTxTypes(lines, "Tx.def", language_, types_, rule);
  }

  PopisType language_;
  TTxTypes types_;
  kvx::test::MessageRecorder messages_;
};

TEST_F(TxTypesTest, ReadsButtonAndInputTypes) {
  ASSERT_TRUE(Read(kButtonType + kNoInputs + kInputs));
  EXPECT_TRUE(messages_.Texts().isEmpty());
  ASSERT_EQ(types_.size(), 3u);
  const TTx& b = types_[0];
  EXPECT_EQ(b.Name, "Four");
  EXPECT_TRUE(b.IsButtonType);
  EXPECT_EQ(b.Count, 4);
  EXPECT_EQ(b.Prefix, "10");
  // The weights come from the last digit of each button line, in file order.
  const int weights[] = {8, 4, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(b.Buttons[i].Visible);
    EXPECT_EQ(b.Buttons[i].Value, weights[i]);
  }
  EXPECT_EQ(b.Buttons[2].Top, 56);
  EXPECT_EQ(b.Buttons[2].Left, 16);

  // The digit 0: no input lines, the next line names the next type.
  EXPECT_FALSE(types_[1].IsButtonType);
  EXPECT_TRUE(types_[1].Inputs.empty());
  EXPECT_EQ(types_[1].Prefix, "A2");

  ASSERT_EQ(types_[2].Inputs.size(), 2u);
  EXPECT_EQ(types_[2].Inputs[0].Text, "A=0");
  EXPECT_EQ(types_[2].Inputs[0].Value, 3);
  EXPECT_EQ(types_[2].Inputs[1].Text, "");  // an input line of two characters
  EXPECT_EQ(types_[2].Inputs[1].Value, 12);
}

TEST_F(TxTypesTest, FormatErrorsStopWithText82AndKeepWhatWasRead) {
  struct Case {
    const char* name;
    QStringList lines;
    std::size_t types;
    QString lastName;
  };
  // Each case gives the lines, how many entries must remain and the name of the last one. The
  // entry being read when the error hit stays in the list. So an empty file leaves one nameless
  // entry, and an error in a second type leaves the complete first type plus the partial one.
  const Case cases[] = {
      {"empty file", {}, 1, ""},
      {"one empty line", {""}, 1, ""},
      {"trailing blank line", kButtonType + QStringList{""}, 2, ""},
      {"short kind line", {"Short", "B41"}, 1, "Short"},
      {"kind digit not a digit", {"Bad", "BxA1"}, 1, "Bad"},
      {"top not a number", {"Bad", "B410", "V1x168"}, 1, "Bad"},
      {"weight not a number", {"Bad", "B410", "V1616z"}, 1, "Bad"},
      {"weight above 15", {"Bad", "B410", "V161616"}, 1, "Bad"},
      {"empty button line", {"Bad", "B410", "V16168", ""}, 1, "Bad"},
      {"cut inside the buttons", {"Bad", "B410", "V16168"}, 1, "Bad"},
      {"input value above 15", kButtonType + QStringList{"In", "I1A1", "16 x"}, 2, "In"},
      {"input value not a number", {"In", "I1A1", "x3 x"}, 1, "In"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Read(c.lines));
    EXPECT_EQ(messages_.Texts(), QStringList{"T82 - Tx.def"});
    ASSERT_EQ(types_.size(), c.types);
    EXPECT_EQ(types_.back().Name, c.lastName);
  }
}

TEST_F(TxTypesTest, AWeightOfSeveralDigitsIsTheRestOfTheLine) {
  // After top 16 and left 16, all of "0012" is the weight, read as 12; the "-" lines are read as
  // buttons that are not visible.
  ASSERT_TRUE(Read({"T", "B110", "V16160012", "-00000", "-00000", "-00000"}));
  EXPECT_EQ(types_[0].Buttons[0].Value, 12);
  EXPECT_FALSE(types_[0].Buttons[1].Visible);
}

TEST_F(TxTypesTest, ReReadingAShorterFileDropsTheOldTypes) {
  ASSERT_TRUE(Read(kButtonType + kNoInputs + kInputs));
  // A second read replaces the list, so only the one type of the shorter input remains.
  ASSERT_TRUE(Read(kNoInputs));
  ASSERT_EQ(types_.size(), 1u);
  EXPECT_EQ(types_[0].Name, "Nothing");
}

TEST_F(TxTypesTest, AMissingFileKeepsTheTypesAndReportsText80) {
  ASSERT_TRUE(Read(kButtonType));
  QTemporaryDir dir;
  // A directory without Tx.def: the load fails with text 80, and the type read before stays
  // untouched.
  EXPECT_FALSE(LoadTxTypes(dir.path(), "Tx.def", language_, types_));
  EXPECT_EQ(messages_.Texts(), QStringList{"T80 - Tx.def"});
  EXPECT_EQ(types_.size(), 1u);
}

TEST_F(TxTypesTest, AnEmptyFileIsABadFormatWithOneEmptyEntry) {
  ASSERT_TRUE(Read(kButtonType));
  QTemporaryDir dir;
  QFile empty(QDir(dir.path()).filePath("Tx.def"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  // An existing but empty file behaves like an empty list of lines: text 82, and the earlier types
  // are replaced by one default entry.
  EXPECT_FALSE(LoadTxTypes(dir.path(), "Tx.def", language_, types_));
  EXPECT_EQ(messages_.Texts(), QStringList{"T82 - Tx.def"});
  ASSERT_EQ(types_.size(), 1u);
  EXPECT_EQ(types_[0].Name, "");
  EXPECT_FALSE(types_[0].IsButtonType);
  EXPECT_EQ(types_[0].Count, 0);
  EXPECT_EQ(types_[0].Prefix, "");
}

TEST_F(TxTypesTest, TheEventDialogMakesEveryAPrefixAFourStateInput) {
  // Under the event-dialog rule, both the input type "I2A1" and the button type "B4AB" become
  // non-button types with four inputs. Input 1 reads "A=1 B=0" and input 3 has value 12.
  ASSERT_TRUE(
      Read(kButtonType + kInputs + QStringList{"Button A", "B4AB", "V16168", "-00000", "-00000", "-00000"},
           kvx::TxTypeRule::EventDialog));
  EXPECT_TRUE(types_[0].IsButtonType);
  for (std::size_t i : {1u, 2u}) {
    const TTx& t = types_[i];
    EXPECT_FALSE(t.IsButtonType);
    EXPECT_EQ(t.Count, 4);
    ASSERT_EQ(t.Inputs.size(), 4u);
    EXPECT_EQ(t.Inputs[1].Text, "A=1 B=0");
    EXPECT_EQ(t.Inputs[3].Value, 12);
  }
}

TEST_F(TxTypesTest, TheShippedFileReads) {
  ASSERT_TRUE(LoadTxTypes(kvx::test::DataDir(), "Tx.def", language_, types_));
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_GE(types_.size(), 3u);
  // A Count of 0 is what the default entry of an empty file holds, so no shipped entry may have
  // it.
  for (const TTx& t : types_) EXPECT_NE(t.Count, 0) << t.Name.toStdString();
}

}  // namespace

namespace {

TEST(CheckTxCode, TheRuleOfBothDialogs) {
  // Both types are named "Input", but the case that picks "Input" gets the prefix "A2" of the
  // second entry.
  TTxTypes types(2);
  types[0].Name = "Input";
  types[0].Prefix = "A1";
  types[1].Name = "Input";
  types[1].Prefix = "A2";
  struct Case {
    QString typed, type;
    bool valid, focus;
    QString code;
  };
  // With "-", five digits get "x0" in front and the rest is upper-cased. A leading X is written as
  // "x". An "a1" prefix becomes "A1". A non-hex digit is invalid but sets no focus, while a wrong
  // length sets focus; every invalid case keeps the code "old".
  const Case cases[] = {
      {"0a1b2", "-", true, false, "x00A1B2"},   {"0a1b2", "Input", true, false, "A20A1B2"},
      {"x0a1b2c", "-", true, false, "x0A1B2C"}, {"X0a1b2c", "-", true, false, "x0A1B2C"},
      {"a10a1b2", "-", true, false, "A10A1B2"}, {"x0a1b2g", "-", false, false, "old"},
      {"12", "-", false, true, "old"},          {"", "-", false, true, "old"},
      {"0a1b2c3d", "-", false, true, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    const kvx::TCodeCheck check = kvx::CheckTxCode(c.typed, c.type, types, "old");
    EXPECT_EQ(check.Valid, c.valid);
    EXPECT_EQ(check.Focus, c.focus);
    EXPECT_EQ(check.Code, c.code);
  }
}

}  // namespace
