#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/RxFunkce.h"
#include "support/FileBytes.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace {

QStringList Block(const QString& model, const QStringList& body) {
  return QStringList{model} + body + QStringList{"#E"};
}

QStringList Body(const QString& relays = "SingleRelay=0",
                 const QString& functions = "Functions=Off,On,Timer#", const QString& time = "Time=02",
                 const QString& decoder = "Decoder=00=Off,01=On,02=Timer#") {
  return {"12", relays, functions, time, decoder, "Check=1", "O01O02=B01@E0=A,0E=5,66=F#", "Set=0"};
}

class RxFunkceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnc_.LanguageTable = &language_;
    fnc_.AppDir = dir_.path();
    fnc_.FileName = QStringLiteral("RxFncUS.def");
  }

  bool Load(const QStringList& lines, const QString& model) {
    EXPECT_TRUE(kvx::WriteTextFile(QDir(dir_.path()).filePath("RxFncUS.def"), lines));
    return fnc_.Load(model);
  }

  // A table with known contents from an earlier model.
  void LoadEarlierModel() {
    ASSERT_TRUE(Load(Block("OLD", Body("SingleRelay=3")), "OLD"));
    ASSERT_TRUE(fnc_.HasTable());
  }

  void ExpectEmptyTable() {
    EXPECT_FALSE(fnc_.HasTable());
    EXPECT_EQ(fnc_.RecordCount, 0);
    EXPECT_EQ(fnc_.SingleRelay, 0);
    EXPECT_TRUE(fnc_.Functions.isEmpty());
    EXPECT_TRUE(fnc_.DecoderCodes.isEmpty());
    EXPECT_TRUE(fnc_.DecoderNames.isEmpty());
    EXPECT_EQ(fnc_.CheckCount, 0);
    EXPECT_TRUE(fnc_.Checks.empty());
    EXPECT_EQ(fnc_.GetFunctionText("01"), "?");
  }

  // The box of a file that cannot be read: `text`, the file, and what to do.
  QString Told(const char* text, const QString& file = QStringLiteral("RxFncUS.def")) const {
    return QLatin1String(text) + " - " + file + "\nT305 - " + QDir::toNativeSeparators(dir_.path());
  }

  QTemporaryDir dir_;
  PopisType language_ = kvx::test::NumberedLanguage();
  TRxFnc fnc_;
  kvx::test::MessageRecorder messages_;
};

TEST_F(RxFunkceTest, LoadsTheBlockOfTheModel) {
  QStringList file = Block("A", Body("SingleRelay=1"));
  file << Block(
      "B", {"250", "SingleRelay=2", "Functions=Off,On,Timer#", "Time=02", "Decoder=00=Off,01=On,02=Timer#",
            "Check=0", "Set=2", "S01=K01K02@12345=01,ABCDE=FF#", "B01=T04@F=000A#", "a further line"});
  file << Block("C", Body());
  ASSERT_TRUE(Load(file, "B"));
  EXPECT_TRUE(fnc_.HasTable());
  EXPECT_EQ(fnc_.Model, "B");
  EXPECT_EQ(fnc_.RecordCount, 250);
  EXPECT_EQ(fnc_.SingleRelay, 2);
  EXPECT_EQ(fnc_.Functions, (QStringList{"Off", "On", "Timer"}));
  EXPECT_EQ(fnc_.TimeFunction, 2);
  EXPECT_EQ(fnc_.DecoderCodes, (QStringList{"00", "01", "02"}));
  EXPECT_EQ(fnc_.DecoderNames, (QStringList{"Off", "On", "Timer"}));
  EXPECT_EQ(fnc_.CheckCount, 0);
  ASSERT_EQ(fnc_.SetCount, 2);
  ASSERT_EQ(fnc_.Sets.size(), 2u);
  EXPECT_EQ(fnc_.Sets[0].KeyPattern, "S01");
  EXPECT_EQ(fnc_.Sets[0].ValuePattern, "K01K02");
  EXPECT_EQ(fnc_.Sets[0].Keys, (QStringList{"12345", "ABCDE"}));
  EXPECT_EQ(fnc_.Sets[0].Values, (QStringList{"01", "FF"}));
  EXPECT_EQ(fnc_.Sets[1].Values, QStringList{"000A"});
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RxFunkceTest, KeyWordLinesReadOnlyTheirCountedCharacters) {
  struct Case {
    const char* name;
    QStringList body;
    int relays;
    int time;
    QStringList functions;
  };
  const Case cases[] = {
      {"one relay digit", Body("SingleRelay=2"), 2, 2, {"Off", "On", "Timer"}},
      {"only character 13", Body("SingleRelay=12"), 1, 2, {"Off", "On", "Timer"}},
      {"empty last name", Body("SingleRelay=0", "Functions=Off,#"), 0, 2, {"Off", ""}},
      {"first character always listed", Body("SingleRelay=0", "Functions=##"), 0, 2, {"#"}},
      {"list without its closing character", Body("SingleRelay=0", "Functions=Off,On"), 0, 2, {"Off", "On"}},
      {"empty list", Body("SingleRelay=0", "Functions="), 0, 2, {""}},
      {"time with text after", Body("SingleRelay=0", "Functions=A#", "Time=013"), 0, 1, {"A"}},
      {"time of one digit", Body("SingleRelay=0", "Functions=A#", "Time=7"), 0, 7, {"A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(Block("A", c.body), "A"));
    EXPECT_EQ(fnc_.SingleRelay, c.relays);
    EXPECT_EQ(fnc_.TimeFunction, c.time);
    EXPECT_EQ(fnc_.Functions, c.functions);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(RxFunkceTest, DecoderPairsSplitAtTheFirstEqualSign) {
  struct Case {
    const char* text;
    QStringList codes;
    QStringList names;
  };
  const Case cases[] = {
      {"01=On,02=Off#", {"01", "02"}, {"On", "Off"}},
      {"01=On,02=Off", {"01", "02"}, {"On", "Off"}},
      {"01=a=b,02#x", {"01", "02"}, {"a=b", ""}},
      {"01=On,#", {"01", ""}, {"On", ""}},
      {"", {""}, {""}},
  };
  for (const auto& c : cases) {
    QStringList codes, names;
    TRxFnc::ParsePairs(QString::fromLatin1(c.text), &codes, &names);
    EXPECT_EQ(codes, c.codes) << c.text;
    EXPECT_EQ(names, c.names) << c.text;
  }
}

TEST_F(RxFunkceTest, RuleLinesSplitIntoPatternsAndPairs) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
    QStringList keys;
    QStringList values;
  };
  const Case cases[] = {
      {"O01O02=B01@E0=A,0E=5,66=F#", "O01O02", "B01", {"E0", "0E", "66"}, {"A", "5", "F"}},
      {"O01=B01,O02=B02@E0=AB#", "O01O02", "B01B02", {"E0"}, {"AB"}},
      {"O01=B01@E0=A", "O01", "B01", {"E0"}, {"A"}},
      {"O01=B01", "O01", "B01", {""}, {""}},
      {"O01=B01@E0=A=B,E1#rest", "O01", "B01", {"E0", "E1"}, {"A=B", ""}},
      {"O01,O02=B01@E0=A#", "O01,O02", "B01", {"E0"}, {"A"}},
      {"O01=B01=B02,O02=@E0=A#", "O01O02", "B01=B02", {"E0"}, {"A"}},
      {"", "", "", {""}, {""}},
  };
  for (const auto& c : cases) {
    const TKontrola rule = TRxFnc::ParseRule(QString::fromLatin1(c.text));
    EXPECT_EQ(rule.KeyPattern, c.key) << c.text;
    EXPECT_EQ(rule.ValuePattern, c.value) << c.text;
    EXPECT_EQ(rule.Keys, c.keys) << c.text;
    EXPECT_EQ(rule.Values, c.values) << c.text;
  }
}

TEST_F(RxFunkceTest, MalformedBlockReportsAndKeepsNoHalfTable) {
  struct Case {
    const char* name;
    QStringList lines;
  };
  QStringList cut = Body();
  cut.replace(5, "Check=2");
  const Case cases[] = {
      {"wrong key word", Block("A", Body("SingleRelay=0", "Functions=A#", "Tim=01"))},
      {"relay digit missing", Block("A", Body("SingleRelay="))},
      {"relay count not a digit", Block("A", Body("SingleRelay=x"))},
      {"time not a number", Block("A", Body("SingleRelay=0", "Functions=A#", "Time=ab"))},
      {"record count not a number", Block("A", QStringList{"many"} + Body().mid(1))},
      {"record count zero", Block("A", QStringList{"0"} + Body().mid(1))},
      {"record count too large", Block("A", QStringList{"10000"} + Body().mid(1))},
      {"rule count not a digit", Block("A", Body().mid(0, 5) + QStringList{"Check=x", "Set=0"})},
      {"rules cut short by the end line", Block("A", cut)},
      {"block cut short by the end of the file", QStringList{"A", "12", "SingleRelay=0"}},
      {"set line missing", Block("A", Body().mid(0, 7))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadEarlierModel();
    messages_.Clear();
    EXPECT_FALSE(Load(c.lines, "A"));
    EXPECT_EQ(messages_.Texts(), QStringList{Told("T82")});
    EXPECT_EQ(fnc_.Model, "A");
    ExpectEmptyTable();
  }
}

TEST_F(RxFunkceTest, ModelWithoutBlockGetsAnEmptyTable) {
  LoadEarlierModel();
  EXPECT_TRUE(Load(Block("OLD", Body("SingleRelay=3")) + Block("B", Body()), "NEW"));
  EXPECT_EQ(fnc_.Model, "NEW");
  ExpectEmptyTable();
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// A file in which no block reads whole is damaged: reported as a bad format, whichever model was
// asked for. A file with one readable block only lacks the model, and says nothing.
TEST_F(RxFunkceTest, FileWithoutAReadableBlockIsReported) {
  const QByteArray good = QStringList(Block("A", Body()) + Block("B", Body())).join("\r\n").toLatin1();
  QByteArray utf16;
  for (char c : good) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  QByteArray noise;
  for (int i = 0; i < 300; ++i) noise += static_cast<char>((i * 151 + 7) % 256);
  const QByteArray junkOnly =
      QStringList(Block("X", {"junk", "Check=9"}) + Block("Y", {"12"})).join("\r\n").toLatin1();
  struct Case {
    const char* name;
    QByteArray file;
    const char* model;
    bool damaged;
  };
  const Case cases[] = {
      {"empty", "", "A", true},
      {"blank lines", "\r\n\r\n\r\n", "A", true},
      {"noise", noise, "A", true},
      {"UTF-16", "\xFF\xFE" + utf16, "A", true},
      {"UTF-16 without a mark", utf16, "B", true},
      {"only malformed blocks", junkOnly, "A", true},
      {"a readable block of another model", junkOnly + "\r\n" + good, "C", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadEarlierModel();
    messages_.Clear();
    kvx::test::WriteBytes(QDir(dir_.path()).filePath("RxFncUS.def"), c.file);
    EXPECT_EQ(fnc_.Load(c.model), !c.damaged);
    EXPECT_EQ(messages_.Texts(), c.damaged ? QStringList{Told("T82")} : QStringList());
    EXPECT_EQ(fnc_.Model, c.model);
    ExpectEmptyTable();
  }
}

TEST_F(RxFunkceTest, MissingFileIsReportedAndEmptiesTheTable) {
  LoadEarlierModel();
  fnc_.FileName = QStringLiteral("RxFncXX.def");
  EXPECT_FALSE(fnc_.Load("OLD"));
  EXPECT_EQ(messages_.Texts(), QStringList{Told("T80", "RxFncXX.def")});
  ExpectEmptyTable();
}

// A file that cannot be read is told at every load that asks for it always, and once by the loads
// that ask once a run, until a load reads the file again. Why there is no table is told on demand: the
// file, or the model without a block.
TEST_F(RxFunkceTest, AFileThatCannotBeReadIsToldAsTheLoadAsks) {
  using Report = TRxFnc::TReport;
  const QStringList good = Block("A", Body());
  const struct {
    const char* step;
    QStringList file;  // empty: none
    Report report;
    QStringList told;
  } steps[] = {
      {"damaged, once a run", {"junk"}, Report::OncePerRun, {Told("T82")}},
      {"damaged again, once a run", {"junk"}, Report::OncePerRun, {}},
      {"missing, once a run", {}, Report::OncePerRun, {}},
      {"missing, always", {}, Report::Always, {Told("T80")}},
      {"read again, the model without a block", good, Report::OncePerRun, {}},
      {"missing after a read, once a run", {}, Report::OncePerRun, {Told("T80")}},
      {"missing, once a run", {}, Report::OncePerRun, {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    messages_.Clear();
    const QString path = QDir(dir_.path()).filePath("RxFncUS.def");
    QFile::remove(path);
    if (!step.file.isEmpty()) ASSERT_TRUE(kvx::WriteTextFile(path, step.file));
    // The readable file has no block of this model.
    EXPECT_EQ(fnc_.Load("B", step.report), step.file == good);
    EXPECT_EQ(messages_.Texts(), step.told);
    messages_.Clear();
    fnc_.ShowNoTable();
    EXPECT_EQ(messages_.Texts(), QStringList{step.file == good     ? "T82 - RxFncUS.def"
                                             : step.file.isEmpty() ? Told("T80")
                                                                   : Told("T82")});
  }
}

TEST_F(RxFunkceTest, OtherBlocksAreSkippedWhateverTheyHold) {
  ASSERT_TRUE(Load(Block("X", {"junk", "Check=9"}) + Block("A", Body()), "A"));
  EXPECT_TRUE(fnc_.HasTable());
  ASSERT_EQ(fnc_.Checks.size(), 1u);
  EXPECT_EQ(fnc_.Checks[0].Keys, (QStringList{"E0", "0E", "66"}));
}

TEST_F(RxFunkceTest, TimeText) {
  const std::pair<const char*, const char*> cases[] = {
      {"0005", "0:00,500"}, {"0258", "1:00,0"}, {"FFFF", "109:13,500"}, {"0000", "0:00,0"},
      {"000A", "0:01,0"},   {"ffff", "0:00,0"}, {"0G01", "0:00,100"},   {"", "0:00,0"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(fnc_.TimeToText(time), text) << time;
}

TEST_F(RxFunkceTest, RelaysText) {
  const std::pair<const char*, const char*> cases[] = {
      {"00", "-"},   {"01", "1"}, {"80", "8"}, {"13", "1, 2, 5"}, {"0", ""}, {"FF", "1, 2, 3, 4, 5, 6, 7, 8"},
      {"0100", "9"}, {"X1", "?"},
  };
  for (const auto& [mask, text] : cases) EXPECT_EQ(fnc_.RelaysToText(mask), text) << mask;
}

TEST_F(RxFunkceTest, GettersFollowTheLayout) {
  ASSERT_TRUE(Load(
      Block("S", Body("SingleRelay=0", "Functions=Off,On#", "Time=01", "Decoder=01=,01=On,02=Off,03=#")) +
          Block("M", Body("SingleRelay=2", "Functions=Off,On#", "Time=01", "Decoder=01=On,02=Off#")),
      "S"));
  EXPECT_EQ(fnc_.GetFunctionText("01"), "On");
  EXPECT_EQ(fnc_.GetFunctionText("02"), "Off");
  EXPECT_EQ(fnc_.GetFunctionText("03"), "?");
  EXPECT_EQ(fnc_.GetFunctionText("0"), "?");
  EXPECT_EQ(fnc_.GetRelayFunctionText(1, "01"), "?");
  EXPECT_EQ(fnc_.GetTimeText("0005"), "0:00,500");
  EXPECT_EQ(fnc_.GetRelayTimeText(1, "0005"), "?");

  ASSERT_TRUE(fnc_.Load("M"));
  EXPECT_EQ(fnc_.GetFunctionText("01"), "?");
  EXPECT_EQ(fnc_.GetRelayFunctionText(1, "02"), "Off");
  EXPECT_EQ(fnc_.GetRelayFunctionText(2, "02"), "Off");
  EXPECT_EQ(fnc_.GetTimeText("0005"), "?");
  EXPECT_EQ(fnc_.GetRelayTimeText(1, "00050258"), "0:00,500");
  EXPECT_EQ(fnc_.GetRelayTimeText(2, "00050258"), "1:00,0");
  EXPECT_EQ(fnc_.GetRelayTimeText(3, "00050258"), "?");
  EXPECT_EQ(fnc_.GetRelayTimeText(0, "00050258"), "?");
}

TEST_F(RxFunkceTest, CodeConversionsFollowTheLayout) {
  ASSERT_TRUE(
      Load(Block("S", Body("SingleRelay=0", "Functions=On#", "Time=00", "Decoder=01=On,02=Off,03=On#")) +
               Block("M", Body("SingleRelay=2", "Functions=On#", "Time=00", "Decoder=01=On,02=Off#")),
           "S"));
  QString target = "XX";
  EXPECT_TRUE(fnc_.FunctionCode("On", target));
  EXPECT_EQ(target, "01");
  EXPECT_FALSE(fnc_.FunctionCode("on", target));
  EXPECT_FALSE(fnc_.RelayFunctionCode(1, "Off", target));
  EXPECT_EQ(target, "01");
  fnc_.TimeCode(25, target);
  EXPECT_EQ(target, "0019");
  fnc_.TimeCode(70000, target);
  EXPECT_EQ(target, "11170");
  QString field = "000A000B";
  fnc_.SetRelayTimeCode(2, 25, field);
  EXPECT_EQ(field, "000A000B");

  ASSERT_TRUE(fnc_.Load("M"));
  target = "XX";
  EXPECT_FALSE(fnc_.FunctionCode("On", target));
  EXPECT_TRUE(fnc_.RelayFunctionCode(7, "Off", target));
  EXPECT_EQ(target, "02");
  fnc_.TimeCode(25, target);
  EXPECT_EQ(target, "02");
  const struct {
    int relay;
    int time;
    const char* before;
    const char* after;
  } cases[] = {
      {2, 25, "000A000B", "000A0019"},      {1, 0xFFFF, "000A000B", "FFFF000B"},
      {2, 0x12345, "000A000B", "000AFFFF"}, {3, 25, "000A000B", "000A000B"},
      {2, 25, "000A00", "000A00"},          {2, 25, "000A000", "000A001"},
      {0, 25, "000A000B", "000A000B"},
  };
  for (const auto& c : cases) {
    field = c.before;
    fnc_.SetRelayTimeCode(c.relay, c.time, field);
    EXPECT_EQ(field, c.after) << c.relay << " " << c.before;
  }
}

TEST_F(RxFunkceTest, HexToInt) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"", true, 0},
      {"0", true, 0},
      {"ff", true, 255},
      {"7FFFFFFF", true, 0x7FFFFFFF},
      {"FFFFFFFF", true, -1},
      {"80000000", true, -2147483647 - 1},
      {"123456789", false, 99},
      {"G", false, 99},
      {" 1", false, 99},
      {"-1", false, 99},
  };
  for (const auto& c : cases) {
    int v = 99;
    EXPECT_EQ(TRxFnc::HexToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

}  // namespace
