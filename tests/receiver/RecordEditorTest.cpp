#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "receiver/DataText.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RecordEditor.h"
#include "receiver/RxDef.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"
#include "support/TestPaths.h"

namespace {

using kvx::TRefusal;

class RecordEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    language_ = kvx::test::NumberedLanguage();
    fnc_.AppDir = kvx::test::DataDir();
    fnc_.FileName = "RxFncUS.def";
    editor_.AppDir = kvx::test::DataDir();
  }

  // The editor set up for `model` the way the record commands do it.
  void UseModel(const QString& model) {
    device_ = TDevice{};
    device_.Model = model;
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device_, language_));
    ASSERT_TRUE(fnc_.Load(model));
    editor_.RxFnc = &fnc_;
    editor_.Outputs = device_.Outputs;
    editor_.FieldLengths = kvx::TFieldLengths::OfBlankRecord(device_);
  }

  TData Record(const QString& function = "01", const QString& time = "0000") {
    TData r = BlankRecord(device_, 3);
    r.Empty = false;
    r.Serial = "12345";
    r.SerialPrefix = "10";
    r.TxType = "Remote control 4 buttons";
    r.Buttons = "8";
    r.Function = function;
    if (!time.isEmpty()) r.Time = time;
    return r;
  }

  void Show(const TData& r) {
    record_ = r;
    editor_.FormShow(record_);
  }

  std::optional<TRefusal> Ok() { return editor_.OKButtonClick(record_); }

  void ExpectTemplateLengths() {
    const TData blank = BlankRecord(device_, 0);
    EXPECT_EQ(record_.Serial.size(), blank.Serial.size());
    EXPECT_EQ(record_.Buttons.size(), blank.Buttons.size());
    EXPECT_EQ(record_.Function.size(), blank.Function.size());
    EXPECT_EQ(record_.Channels.size(), blank.Channels.size());
    EXPECT_EQ(record_.Time.size(), blank.Time.size());
    EXPECT_EQ(record_.Data.size(), blank.Data.size());
  }

  PopisType language_;
  TRxFnc fnc_{&language_};
  TDevice device_;
  kvx::TRecordEditor editor_{language_};
  TData record_;
  kvx::test::MessageRecorder messages_;
};

TEST_F(RecordEditorTest, LoadsTheRecordIntoTheControls) {
  UseModel("MK4STD");
  TData r = Record("03", "0019");
  r.Channels = "05";
  r.User = {"a", "b", "c", "d"};
  r.UserID = 17;
  Show(r);
  const auto& s = editor_.State;
  EXPECT_EQ(s.Code, "1012345");
  EXPECT_EQ(s.Position, "3");
  EXPECT_EQ(s.UserID, 17);
  EXPECT_EQ(s.User[3], "d");
  EXPECT_EQ(s.FunctionName, "Timer");
  EXPECT_TRUE(s.TimeEnabled);
  EXPECT_EQ(s.Seconds, 2);
  EXPECT_EQ(s.Milliseconds, 500);
  EXPECT_EQ(s.ChannelsEnabled, 4);
  EXPECT_EQ(s.Channels, (std::array<bool, 8>{true, false, true, false, false, false, false, false}));
  EXPECT_TRUE(s.ButtonsShown);
  EXPECT_EQ(s.ButtonTicks, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(s.Page, 0);
  EXPECT_FALSE(s.Multi);
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RecordEditorTest, SerialCheck) {
  UseModel("MK4STD");
  struct Case {
    QString typed, type, code;
    std::optional<TRefusal> refusal;
  };
  const Case cases[] = {
      {"abcde", "-", "x0ABCDE", {}},
      {"abcde", "Wireless input A/B", "A1ABCDE", {}},
      {"X12345F", "-", "x12345F", {}},
      {"12345f7", "-", "12345F7", {}},
      {"x12345G", "-", "1012345", TRefusal{"", kvx::txt::kSerialNotValid}},
      {"1234", "-", "1012345", TRefusal{"KodEdit", kvx::txt::kSerialNotValid}},
      {"12345G7", "-", "1012345", TRefusal{"KodEdit", kvx::txt::kSerialNotValid}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    Show(Record());
    editor_.State.Code = c.typed;
    editor_.State.TxType = c.type;
    EXPECT_EQ(editor_.CheckSerial(), c.refusal);
    EXPECT_EQ(editor_.State.Code, c.code);
  }
}

TEST_F(RecordEditorTest, ARefusedSerialStopsOkAndKeepsTheRecord) {
  UseModel("MK4STD");
  Show(Record());
  const TData before = record_;
  editor_.State.Code = "1234";
  EXPECT_EQ(Ok(), (TRefusal{"KodEdit", kvx::txt::kSerialNotValid}));
  EXPECT_EQ(record_.Serial, before.Serial);
  EXPECT_EQ(record_.Function, before.Function);
  EXPECT_EQ(editor_.State.Code, "1012345");
}

TEST_F(RecordEditorTest, TimeNormalisation) {
  UseModel("MK4STD");
  Show(Record());
  struct Case {
    int m, s, ms, m2, s2, ms2;
  };
  const Case cases[] = {{0, 0, 250, 0, 0, 200}, {0, 0, 0, 0, 0, 100},  {110, 0, 0, 109, 13, 500},
                        {0, 0, 150, 0, 0, 200}, {0, 0, 50, 0, 0, 100}, {1, 59, 951, 2, 0, 0},
                        {0, 61, 350, 1, 1, 400}};
  for (const Case& c : cases) {
    auto& s = editor_.State;
    s.Minutes = c.m;
    s.Seconds = c.s;
    s.Milliseconds = c.ms;
    editor_.TimeEditExit();
    EXPECT_EQ((std::array<int, 3>{s.Minutes, s.Seconds, s.Milliseconds}),
              (std::array<int, 3>{c.m2, c.s2, c.ms2}))
        << c.m << ":" << c.s << "," << c.ms;
  }
}

TEST_F(RecordEditorTest, OkStoresTheFieldsOnTheRecord) {
  UseModel("MK4STD");
  TData r = Record("01");
  r.Channels = "80";  // beyond the four outputs: kept
  Show(r);
  auto& s = editor_.State;
  s.Code = "abcde";
  s.TxType = "-";
  s.Channels[0] = s.Channels[2] = true;
  s.FunctionName = "Timer";
  editor_.FunkceComboChange();
  s.Minutes = 1;
  s.Seconds = 2;
  s.Milliseconds = 250;
  s.User = {"one", "two", "", "four"};
  s.UserID = 42;
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.SerialPrefix, "x0");
  EXPECT_EQ(record_.Serial, "ABCDE");
  EXPECT_EQ(record_.TxType, "-");
  EXPECT_EQ(record_.Buttons, "8");
  EXPECT_EQ(record_.Function, "03");
  EXPECT_EQ(record_.Time, "026E");  // 62.2 s
  EXPECT_EQ(record_.Channels, "85");
  EXPECT_EQ(record_.User[3], "four");
  EXPECT_EQ(record_.UserID, 42);
  EXPECT_EQ(record_.Position, 3);
  ExpectTemplateLengths();
}

TEST_F(RecordEditorTest, AnUntimedRecordAfterATimedOneKeepsItsTime) {
  UseModel("MK4STD");
  Show(Record("03", "0019"));
  editor_.State.Minutes = 5;
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Time, "0BD1");
  Show(Record("01", "0007"));
  EXPECT_FALSE(editor_.State.TimeEnabled);
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Time, "0007");
}

TEST_F(RecordEditorTest, CancelLeavesTheRecordEqual) {
  UseModel("MK1ZENT");
  Show(Record());
  const TData before = record_;
  editor_.State.Code = "x0AAAAA";
  editor_.State.Projector.Rows[0].Command = "changed";
  editor_.State.FunctionName = "Timer";
  editor_.FunkceComboChange();
  // No OK: nothing is written back.
  EXPECT_EQ(record_.Serial, before.Serial);
  EXPECT_EQ(record_.Data, before.Data);
  EXPECT_EQ(record_.Function, before.Function);
}

TEST_F(RecordEditorTest, FunctionsWithoutCodeAreRefusedWithText79) {
  for (const char* model : {"MK4STD", "MK4RELE"}) {
    SCOPED_TRACE(model);
    UseModel(model);
    Show(Record("01", ""));
    const TData before = record_;
    editor_.State.FunctionName = "Nothing";
    EXPECT_EQ(Ok(), (TRefusal{"FunkceCombo", kvx::txt::kEditFunctionWithoutCode}));
    EXPECT_EQ(record_.Function, before.Function);
  }
}

TEST_F(RecordEditorTest, UserTextsRefuseHashAndCharactersOutsideTheCodePage) {
  UseModel("MK4STD");
  for (const QString& bad : {QString("a#b"), QString(QChar(0x4e2d))}) {
    Show(Record());
    editor_.State.User[1] = bad;
    EXPECT_EQ(Ok(), (TRefusal{"Edit2", kvx::txt::kEditCharNotStorable}));
    EXPECT_EQ(record_.User[1], "");
  }
  Show(Record());
  editor_.State.User[1] = QString::fromUtf8("Žluťoučký kůň");
  EXPECT_EQ(Ok(), std::nullopt);
}

TEST_F(RecordEditorTest, TypesAndButtons) {
  UseModel("MK4STD");
  Show(Record());
  auto& s = editor_.State;
  // A named type replaces the first prefix character only.
  s.TxType = "Wireless input A/B";
  editor_.TypComboChange();
  EXPECT_EQ(s.Code, "A012345");
  EXPECT_FALSE(s.ButtonsShown);
  EXPECT_EQ(s.FunctionItems, (QStringList{"-", "Direct", "Inverse"}));
  EXPECT_EQ(s.Buttons, "F");
  EXPECT_EQ(s.InputIndex, 4);
  s.InputIndex = 1;
  editor_.InputRadioClick();
  EXPECT_EQ(s.Buttons, "6");
  // "-" turns the prefix into x0 and shows the first type of the file.
  s.Code = "A1ABCDE";
  s.TxType = "-";
  editor_.TypComboChange();
  EXPECT_EQ(s.Code, "x0ABCDE");
  EXPECT_TRUE(s.ButtonsShown);
  EXPECT_EQ(s.FunctionItems, fnc_.Functions);
  // Ticks come from fixed bits, the digit from the weights.
  s.Buttons = "c";
  editor_.BtnComboChange();
  EXPECT_EQ(s.Buttons, "C");
  EXPECT_EQ(s.ButtonTicks, (std::array<bool, 4>{true, true, false, false}));
  s.ButtonTicks = {true, false, false, true};
  editor_.ButtonsToCode();
  EXPECT_EQ(s.Buttons, "9");
  s.Buttons = "z";
  editor_.BtnComboChange();
  EXPECT_EQ(s.Buttons, "0");
}

TEST_F(RecordEditorTest, WithoutTransmitterTypesTheBuiltInFourButtonTypeServes) {
  UseModel("MK4STD");
  QTemporaryDir dir;
  for (const QStringList& lines : {QStringList{}, QStringList{"x"}}) {
    ASSERT_TRUE(kvx::WriteTextFile(QDir(dir.path()).filePath("Tx.def"), lines));
    editor_.AppDir = dir.path();
    editor_.TxTypes.clear();
    messages_.Clear();
    Show(Record());
    EXPECT_EQ(messages_.Texts(), QStringList{"T82 - Tx.def"});
    auto& s = editor_.State;
    EXPECT_EQ(s.TxType, "-");
    EXPECT_TRUE(s.ButtonsShown);
    s.ButtonTicks = {false, true, true, true};
    ASSERT_EQ(Ok(), std::nullopt);
    EXPECT_EQ(record_.Buttons, "7");
    // Shown as "-" without a list that names it, the type was not changed.
    EXPECT_EQ(record_.TxType, "Remote control 4 buttons");
  }
  // The missing file: reported, and the last types stay in use.
  editor_.AppDir = dir.path() + "/none";
  messages_.Clear();
  Show(Record());
  EXPECT_EQ(messages_.Texts(), QStringList{"T80 - Tx.def"});
}

TEST_F(RecordEditorTest, AButtonSumAboveFifteenIsRefused) {
  UseModel("MK4STD");
  QTemporaryDir dir;
  ASSERT_TRUE(kvx::WriteTextFile(QDir(dir.path()).filePath("Tx.def"),
                                 {"Heavy", "B410", "V16169", "V16569", "V56169", "V56569"}));
  editor_.AppDir = dir.path();
  TData r = Record();
  r.TxType = "Heavy";
  Show(r);
  editor_.State.ButtonTicks = {true, true, false, false};
  EXPECT_EQ(Ok(), (TRefusal{"BtnCombo", kvx::txt::kEditRuleBroken}));
  EXPECT_EQ(editor_.State.Buttons, "12");
  EXPECT_EQ(record_.Buttons, "8");
}

TEST_F(RecordEditorTest, MultiRelayRecordsKeepATimePerRelay) {
  UseModel("MK4RELE");
  Show(Record("03", "0001000200030004"));
  auto& s = editor_.State;
  ASSERT_TRUE(s.Multi);
  EXPECT_EQ(s.RelayItems, (QStringList{"RE 1", "RE 2", "RE 3", "RE 4"}));
  EXPECT_EQ(s.ChannelsEnabled, 0);
  EXPECT_EQ(s.Milliseconds, 100);
  s.Minutes = 1;
  s.RelayIndex = 1;
  editor_.ReleComboChange();
  EXPECT_EQ(editor_.Relay.Number, 2);
  EXPECT_EQ(s.Milliseconds, 200);
  EXPECT_EQ(s.Minutes, 0);
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Time, "0259000200030004");
  EXPECT_EQ(record_.Function, "03");
  ExpectTemplateLengths();

  // A name without code takes the relay choice back.
  s.FunctionName = "Nothing";
  s.RelayIndex = 2;
  editor_.ReleComboChange();
  EXPECT_EQ(s.RelayIndex, 1);
  EXPECT_EQ(s.FunctionName, "Timer");
}

TEST_F(RecordEditorTest, ATimeThatCannotBeShownIsReportedWithText139) {
  UseModel("MK4RELE");
  TData r = Record("03", "0005");  // a time field cut short: relay 2 has no digits
  Show(r);
  EXPECT_EQ(editor_.State.Milliseconds, 500);
  editor_.State.RelayIndex = 1;
  editor_.ReleComboChange();
  EXPECT_EQ(messages_.Texts(), QStringList{"T139"});
  EXPECT_EQ(editor_.State.Milliseconds, 500);
}

TEST_F(RecordEditorTest, CheckRulesBlockOkWithText78) {
  UseModel("MK1ZENT");
  Show(Record());
  auto& s = editor_.State;
  s.FunctionName = "Two commands 1/3";
  s.Buttons = "3";
  editor_.BtnComboChange();
  EXPECT_EQ(Ok(), (TRefusal{"", kvx::txt::kEditRuleBroken}));
  EXPECT_EQ(record_.Function, "01");
  s.Buttons = "A";
  editor_.BtnComboChange();
  EXPECT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Function, "E0");
}

TEST_F(RecordEditorTest, FillRulesWriteTheirDigits) {
  UseModel("MK4STD");
  fnc_.Sets = {TRxFnc::ParseRule(u"O01O02=K01K02@01=0F,03=F0#"), TRxFnc::ParseRule(u"O01O02=K01@01=9#")};
  fnc_.SetCount = 2;
  Show(Record("01"));
  // A change of the record runs them: CH 2 ticked.
  editor_.State.Channels[1] = true;
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Channels, "0F");
}

TEST_F(RecordEditorTest, Mk1ZentTwoCommandsDecidedByTheEditedValues) {
  UseModel("MK1ZENT");
  Show(Record("01"));
  auto& s = editor_.State;
  EXPECT_EQ(s.Projector.BlockLength, 96);
  EXPECT_FALSE(s.Projector.Rows[1].Shown);
  s.FunctionName = "Two commands 1/3";
  s.Buttons = "A";
  editor_.BtnComboChange();
  s.Projector.Rows[0].Command = "AB";
  // OK without a page change: the layout still follows the edited values.
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Data,
            "000"
            "020102F008"
            "4142" +
                QString(34, '0') + "000002F008" + QString(38, '0') + "0");
  EXPECT_EQ(FormatDataText(record_, "MK1ZENT"), "AB");
  ExpectTemplateLengths();

  // The page change lays the rows out from the edited values too.
  s.FunctionName = "Pulse";
  s.Page = 0;
  editor_.PageControl1Change();
  EXPECT_EQ(s.Projector.BlockLength, 96);
  EXPECT_FALSE(s.Projector.Rows[1].Shown);
}

TEST_F(RecordEditorTest, ProjectorRefusalsKeepTheDialogOpen) {
  UseModel("MK1ZENT");
  TData r = Record("E0");
  r.Buttons = "A";
  Show(r);
  const TData before = record_;
  editor_.State.Projector.Rows[0].Command = QString(20, 'x');
  EXPECT_EQ(Ok(), (TRefusal{"CommandEdit1", kvx::txt::kProjCommandTooLong}));
  EXPECT_EQ(record_.Data, before.Data);
}

TEST_F(RecordEditorTest, Mk1Loga3DelayAndMk1Loga2Packing) {
  UseModel("MK1LOGA3");
  Show(Record("01"));
  EXPECT_TRUE(editor_.State.Projector.DelaysShown);
  editor_.State.Projector.Rows[0].Delay = 25;
  editor_.State.Projector.Rows[0].Command = "Q";
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Data.mid(13, 2), "FA");
  Show(record_);
  EXPECT_EQ(editor_.State.Projector.Rows[0].Delay, 25);
  EXPECT_EQ(editor_.State.Projector.Rows[0].Command, "Q");

  UseModel("MK1LOGA2");
  Show(Record("01"));
  editor_.State.Projector.Rows[1].Command = "X";
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Data.size(), 500);
  Show(record_);
  EXPECT_EQ(editor_.State.Projector.Rows[0].Command, "X");
  EXPECT_EQ(editor_.State.Projector.Rows[1].Command, "");
}

TEST_F(RecordEditorTest, OtherModelsKeepTheirDataField) {
  UseModel("MK1TRA-S");
  TData r = Record("01", "");
  r.Data = QString("41").repeated(16);
  Show(r);
  editor_.State.Projector.Rows[0].Command = "ignored";
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Data, r.Data);
}

// A data field: the parts one after the other, then "0" up to `length`.
QString DataField(const QStringList& parts, int length) {
  return parts.join(QString()).leftJustified(length, u'0');
}

// Records as a receiver or a data file may hold them, one or more per model
// layout, opened and confirmed without a change: each is stored as it was.
TEST_F(RecordEditorTest, OpeningAndConfirmingChangesNothing) {
  struct Case {
    const char* name;
    const char* model;
    const char* function;
    const char* buttons;
    const char* time;
    const char* channels;
    QString data;  // empty: the blank record's
    const char* storedFunction;
  } cases[] = {
      {"name with # and 00h", "MK1TRA-S", "03", "8", "0019", "01", DataField({"41230042"}, 32), "03"},
      {"two relays", "TRAKOV-S", "02", "9", "0005000A", "03", DataField({"5A20"}, 32), "02"},
      {"timer of no time, first data digit", "MK8TRA-S", "03", "8", "0000", "A5",
       DataField({"A", "414243"}, 33), "03"},
      {"length byte with bits 6-7 set", "MK1ZENT", "01", "8", "0000", "01",
       DataField({"000", "42", "01", "02F008", "4142"}, 100), "01"},
      {"two commands", "MK1ZENT", "E0", "A", "0000", "01",
       DataField({"000", "030201F017", "414243", QString(32, u'0'), "000501F017"}, 100), "E0"},
      {"a block no editor wrote", "MK1LOGA", "01", "8", "0000", "01",
       DataField({"ABC", "3F00", "1234", "59", "7E7E7E", QString(76, u'0'), "12345"}, 100), "01"},
      {"repeat byte 00 with a command", "MK8LOGA", "0E", "5", "0000", "01",
       DataField({"000", "010002F008", "41", QString(36, u'0'), "020002F008", "4243"}, 100), "0E"},
      {"sequence 4", "MK1TALPO", "01", "8", "0000", "01", DataField({"000", "C50102F008", "0102030405"}, 100),
       "01"},
      {"delay of 1.5 s and sequence 2", "MK1LOGA3", "01", "8", "0000", "01",
       DataField({"000", "420102F008", "0F", "4F4B"}, 100), "01"},
      {"an empty block before a command", "MK1LOGA2", "01", "8", "0000", "01",
       DataField({"000", "000002F008", QString(114, u'0'), "020102F008", "4142"}, 500), "01"},
      {"longest time", "MK4STD", "03", "9", "FFFF", "0F", QString(), "03"},
      {"four relays", "MK4RELE", "04", "8", "0001000200030004", "00", QString(), "04"},
      {"unknown function code", "MK4STD", "7E", "8", "0123", "01", QString(), "7E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseModel(c.model);
    TData r = Record(c.function, c.time);
    r.Buttons = c.buttons;
    r.Channels = c.channels;
    if (!c.data.isEmpty()) r.Data = c.data;
    r.User = {User1OfData(r.Data, User1Start(c.model)), "Hall", "", "x"};
    r.UserID = 7;
    ASSERT_EQ(r.Data.size(), BlankRecord(device_, 0).Data.size());
    Show(r);
    if (const auto refusal = Ok()) {
      ADD_FAILURE() << "refused with text " << refusal->Text;
      continue;
    }
    TData expected = r;
    expected.Function = c.storedFunction;
    EXPECT_EQ(record_.Serial, expected.Serial);
    EXPECT_EQ(record_.SerialPrefix, expected.SerialPrefix);
    EXPECT_EQ(record_.TxType, expected.TxType);
    EXPECT_EQ(record_.Buttons, expected.Buttons);
    EXPECT_EQ(record_.Function, expected.Function);
    EXPECT_EQ(record_.Channels, expected.Channels);
    EXPECT_EQ(record_.Time, expected.Time);
    EXPECT_EQ(record_.Data, expected.Data);
    EXPECT_EQ(record_.User, expected.User);
    EXPECT_EQ(record_.UserID, expected.UserID);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  }

  // An empty record takes what the dialog shows: a new record's settings.
  UseModel("MK1ZENT");
  Show(BlankRecord(device_, 1));
  editor_.State.Code = "12345";
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Data, DataField({"000", "000002F008"}, 100));
}

// The fields of a record that the editor writes, as one text to compare.
QString Fields(const TData& r) {
  return QStringList{r.SerialPrefix,
                     r.Serial,
                     r.TxType,
                     r.Buttons,
                     r.Function,
                     r.Channels,
                     r.Time,
                     r.Data,
                     r.User[0],
                     r.User[1],
                     r.User[2],
                     r.User[3],
                     QString::number(r.UserID),
                     QString::number(r.Position),
                     r.Empty ? "empty" : "used"}
      .join(u'|');
}

// Every code the function field of every shipped model can hold, named, named
// outside the list or not named at all: a record with content, opened and
// confirmed without a change, is stored as it was.
TEST_F(RecordEditorTest, OkWithoutAChangeKeepsEveryFunctionCode) {
  kvx::LineReader reader;
  ASSERT_TRUE(reader.Open(kvx::test::DataDir() + "/Rx.def"));
  for (const TRxArray& m : DeviceListOfLines(reader.Lines())) {
    SCOPED_TRACE(m.Model.toStdString());
    UseModel(m.Model);
    const int digits = editor_.FieldLengths.Function;
    ASSERT_GT(digits, 0);
    for (std::uint32_t v = 0; v < (1u << (4 * digits)); ++v) {
      const QString code = kvx::IntToHex(v, digits);
      SCOPED_TRACE(code.toStdString());
      TData r = Record(code, "");
      r.Time = QString("0123").repeated(r.Time.size() / 4);
      r.Channels = "01";
      // The buttons that the model's check rules ask of the code, if any.
      for (const TKontrola& rule : fnc_.Checks)
        if (const auto k = rule.Keys.indexOf(code); k >= 0) r.Buttons = rule.Values[k];
      r.User = {User1OfData(r.Data, User1Start(m.Model)), "Hall", "", "x"};
      Show(r);
      const auto refusal = Ok();
      ASSERT_EQ(refusal, std::nullopt);
      ASSERT_EQ(Fields(record_), Fields(r));
    }
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

// The box shows what the views show for a code without a name, and keeps it
// until the user picks a function or a type of the other function list.
TEST_F(RecordEditorTest, AFunctionWithoutANameStaysUntilTheUserPicksAnother) {
  auto& s = editor_.State;
  for (const char* model : {"MK4STD", "MK1TRA-S", "MK4RELE"}) {
    SCOPED_TRACE(model);
    UseModel(model);
    Show(Record("31", ""));
    EXPECT_EQ(s.FunctionName, "?");
    EXPECT_EQ(s.FunctionIndex, -1);
    EXPECT_FALSE(s.TimeEnabled);
    ASSERT_EQ(editor_.KodEditExit(), std::nullopt);
    if (s.Multi) {
      s.RelayIndex = int(s.RelayItems.size()) - 1;
      editor_.ReleComboChange();
    }
    EXPECT_EQ(s.FunctionName, "?");
    ASSERT_EQ(Ok(), std::nullopt);
    EXPECT_EQ(record_.Function, "31");

    s.FunctionName = "Toggle";
    editor_.FunkceComboChange();
    ASSERT_EQ(Ok(), std::nullopt);
    EXPECT_EQ(record_.Function, "02");
  }
  // Another list: its first function, as for any name the list lacks.
  UseModel("MK4STD");
  Show(Record("31", ""));
  s.TxType = "Wireless input A/B";
  editor_.TypComboChange();
  EXPECT_EQ(s.FunctionName, "-");
  ASSERT_EQ(Ok(), std::nullopt);
  EXPECT_EQ(record_.Function, "00");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

TEST_F(RecordEditorTest, TheFirstLengthByteCountsItsBitsZeroToFiveForEveryModel) {
  for (const char* model : {"MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO", "MK1LOGA3", "MK1LOGA2"}) {
    SCOPED_TRACE(model);
    UseModel(model);
    const int length = int(BlankRecord(device_, 0).Data.size());
    const QString delay = QString(model) == "MK1LOGA3" ? "00" : "";
    TData r = Record();
    r.Data = DataField({"000", "420102F008", delay, "4142"}, length);
    Show(r);
    EXPECT_EQ(editor_.State.Projector.Rows[0].Command, "AB");
    // A changed command is stored with its own length.
    editor_.State.Projector.Rows[0].Command = "ABC";
    ASSERT_EQ(Ok(), std::nullopt);
    const bool sequence = QString(model) == "MK1TALPO" || QString(model) == "MK1LOGA3";
    EXPECT_EQ(record_.Data.mid(3, 2), sequence ? "43" : "03");
    EXPECT_EQ(record_.Data.mid(13 + delay.size(), 6), "414243");
  }
}

TEST_F(RecordEditorTest, EveryShippedModelOpensAndStoresABlankRecord) {
  kvx::LineReader reader;
  ASSERT_TRUE(reader.Open(kvx::test::DataDir() + "/Rx.def"));
  for (const TRxArray& m : DeviceListOfLines(reader.Lines())) {
    SCOPED_TRACE(m.Model.toStdString());
    UseModel(m.Model);
    TData blank = BlankRecord(device_, 1);
    Show(blank);
    editor_.State.Code = "abcde";
    ASSERT_EQ(Ok(), std::nullopt);
    EXPECT_EQ(record_.Serial, "ABCDE");
    ExpectTemplateLengths();
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

TEST(DeviceList, ListsEveryEntryInFileOrder) {
  const auto models =
      DeviceListOfLines({"A", "Model A", "1", "#E", "B", "", "#E", "C", "Model C", "x", "y", "#E", ""});
  ASSERT_EQ(models.size(), 4u);
  EXPECT_EQ(models[0].Model, "A");
  EXPECT_EQ(models[1].Name, "");
  EXPECT_EQ(models[2].Name, "Model C");
  EXPECT_EQ(models[2].ListIndex, 2);
  EXPECT_EQ(models[3].Name, "");  // a trailing empty line is a further entry

  QString chosen;
  EXPECT_EQ(ChooseModel(models, 2, "", chosen), std::nullopt);
  EXPECT_EQ(chosen, "C");
  EXPECT_EQ(ChooseModel(models, -1, "Model A", chosen), std::nullopt);
  EXPECT_EQ(chosen, "A");
  EXPECT_EQ(ChooseModel(models, -1, "Model Z", chosen), (kvx::TRefusal{"ComboRxTyp", kvx::txt::kNewNoModel}));

  PopisType language;
  language.Resize(100);
  language.Set(80, "T80");
  kvx::test::MessageRecorder messages;
  std::vector<TRxArray> list{models};
  EXPECT_FALSE(ReadDeviceList("/nonexistent/Rx.def", list, language));
  EXPECT_EQ(messages.Texts(), QStringList{"T80 - /nonexistent/Rx.def"});
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(ReadDeviceList(kvx::test::DataDir() + "/Rx.def", list, language));
  EXPECT_EQ(list.front().Model, "MK1TRA-S");
}

}  // namespace
