// The files that lie beside the program: their form, every model's entry
// and function table, the language texts and the transmitter types.
#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <map>

#include "app/LanguageFile.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"
#include "receiver/RxFunkce.h"
#include "receiver/Workspace.h"
#include "support/DataWorkspace.h"
#include "support/FileBytes.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"
#include "support/TestPaths.h"

using namespace kvx;
using namespace kvx::test;

namespace {

const QStringList kDataModels = {"MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO", "MK1LOGA3", "MK1LOGA2"};
const QStringList kNameModels = {"MK1TRA-S", "TRAKOV-S", "MK8TRA-S"};

QByteArray Shipped(const QString& name) {
  const QByteArray bytes = ReadBytes(DataDir() + "/" + name);
  EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
  return bytes;
}

// The model keys of Rx.def: the first line and every line after "#E".
QStringList Models() {
  LineReader r;
  EXPECT_TRUE(r.Open(DataDir() + "/Rx.def"));
  QStringList models;
  bool key = true;
  for (const QString& line : r.Lines()) {
    if (key) models << line;
    key = line == u"#E";
  }
  return models;
}

// How long the template makes each field: its highest position per letter.
QMap<QChar, int> FieldLengths(const QString& tmpl) {
  QMap<QChar, int> lengths;
  for (qsizetype i = 0; i + 4 <= tmpl.size(); i += 4)
    lengths[tmpl[i]] = std::max(lengths.value(tmpl[i]), tmpl.mid(i + 1, 3).toInt());
  return lengths;
}

// A model's definition, function table and blank memory, as New makes them.
struct ModelWorld {
  explicit ModelWorld(const QString& model) {
    ws.LanguageTable = NumberedLanguage();
    SetProgramFolder(ws, DataDir());
    made = CreateBlankMemory(ctx, model);
  }
  TWorkspace ws;
  TDevice device;
  QString image, encoded;
  DataContext ctx = ws.Context(device, image, encoded);
  bool made = false;
};

TEST(ShippedData, TextFilesAreCrLfLinesWithoutEmptyOnes) {
  for (const QString name : {"Rx.def", "RxFncUS.def", "US.lng", "Tx.def"}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = Shipped(name);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_FALSE(bytes.contains("\r\n\r\n"));
    EXPECT_FALSE(bytes.startsWith("\r\n"));
    if (name.endsWith(".def") && name != "Tx.def") {
      EXPECT_TRUE(bytes.endsWith("\r\n#E\r\n"));
    }
  }
}

TEST(ShippedData, EveryNamedModelIsThereOnce) {
  const QStringList models = Models();
  for (const QString& m : kDataModels + kNameModels) EXPECT_TRUE(models.contains(m)) << m.toStdString();
  EXPECT_EQ(QSet<QString>(models.begin(), models.end()).size(), models.size());
}

TEST(ShippedData, EveryModelReadsWithBothReadersAndHasItsFunctionTable) {
  MessageRecorder messages;
  const PopisType language = NumberedLanguage();
  TRxFnc fnc(&language);
  fnc.AppDir = DataDir();
  fnc.FileName = QStringLiteral("RxFncUS.def");
  bool sawPlain = false, sawRelays = false;
  for (const QString& model : Models()) {
    SCOPED_TRACE(model.toStdString());
    TDevice d;
    d.Model = model;
    ASSERT_TRUE(ReadDeviceDef(DataDir(), d, language));
    TDevice rx;
    rx.Model = model;
    ASSERT_TRUE(ReadRxDef(DataDir(), rx, language));
    EXPECT_EQ(rx.EmptyPattern, d.EmptyPattern);
    ASSERT_TRUE(fnc.Load(model));
    ASSERT_TRUE(fnc.HasTable());

    // Cleared records encode as zeros; one template serves both ways.
    EXPECT_EQ(d.EmptyPattern, QString(d.EmptyPattern.size(), u'0'));
    EXPECT_EQ(d.DecodeTemplate, d.EncodeTemplate);
    // Comments merge on record digits 3 to 8: the serial and one more digit.
    EXPECT_EQ(d.DecodeTemplate.mid(8, 20), "S001S002S003S004S005");

    const QMap<QChar, int> len = FieldLengths(d.DecodeTemplate);
    EXPECT_EQ(len.value('S'), 5);
    EXPECT_EQ(len.value('B'), 1);
    EXPECT_EQ(len.value('K'), 2);
    EXPECT_EQ(len.value('T'), 4 * std::max(fnc.SingleRelay, 1));
    for (const QString& code : fnc.DecoderCodes) EXPECT_EQ(code.size(), len.value('O')) << code.toStdString();
    if (kDataModels.contains(model)) {
      EXPECT_EQ(len.value('E'), model == "MK1LOGA2" ? 500 : 100);
      EXPECT_EQ(fnc.SingleRelay, 0);
    }
    if (kDataModels.contains(model) || kNameModels.contains(model)) {
      EXPECT_EQ(rx.EraseBlock, 2048);
    }
    // The name models show User1 in the last column of their own layout.
    if (model == "MK1TRA-S" || model == "TRAKOV-S") {
      EXPECT_GT(fnc.SingleRelay, 0);
    }
    if (model == "MK8TRA-S") {
      EXPECT_EQ(fnc.SingleRelay, 0);
    }
    if (kNameModels.contains(model)) {
      EXPECT_GE(len.value('E'), model == "MK8TRA-S" ? 3 : 2);
    }

    // The views and the editor: relay models give every output its column
    // pair, one-function models have at most eight channel boxes.
    if (fnc.SingleRelay > 0) {
      EXPECT_EQ(fnc.SingleRelay, d.Outputs);
      sawRelays = true;
    } else {
      EXPECT_LE(d.Outputs, 8);
      sawPlain = sawPlain ||
                 (fnc.Functions.size() > 1 && !kDataModels.contains(model) && !kNameModels.contains(model));
    }
    EXPECT_GE(fnc.RecordCount, 1);
    for (const QString& name : fnc.Functions)
      EXPECT_TRUE(fnc.DecoderNames.contains(name)) << name.toStdString();
    for (const char* input : {"-", "Direct", "Inverse"})
      EXPECT_TRUE(fnc.DecoderNames.contains(input)) << input;
    ASSERT_GE(fnc.TimeFunction, 0);
    ASSERT_LT(fnc.TimeFunction, fnc.Functions.size());
    EXPECT_EQ(fnc.Functions[fnc.TimeFunction], "Timer");
    EXPECT_EQ(QSet<QString>(fnc.DecoderCodes.begin(), fnc.DecoderCodes.end()).size(),
              fnc.DecoderCodes.size());

    if (kDataModels.contains(model) && model != "MK1LOGA2") {
      // The two-message layout: codes E0, 0E and 66 only with buttons A, 5 and F.
      ASSERT_EQ(fnc.CheckCount, 1);
      const TKontrola& rule = fnc.Checks[0];
      EXPECT_EQ(rule.KeyPattern, "O01O02");
      EXPECT_EQ(rule.ValuePattern, "B01");
      EXPECT_EQ(rule.Keys, (QStringList{"E0", "0E", "66"}));
      EXPECT_EQ(rule.Values, (QStringList{"A", "5", "F"}));
      for (const char* code : {"E0", "0E", "66"}) EXPECT_NE(fnc.GetFunctionText(code), "?") << code;
    }
  }
  EXPECT_TRUE(sawPlain) << "a plain one-function model";
  EXPECT_TRUE(sawRelays) << "a relay model";
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();
}

TEST(ShippedData, EveryModelMakesABlankMemoryThatSurvivesTheCodec) {
  for (const QString& model : Models()) {
    SCOPED_TRACE(model.toStdString());
    MessageRecorder messages;
    ModelWorld w(model);
    ASSERT_TRUE(w.made);
    const TDevice& device = w.device;
    EXPECT_GT(device.Positions, 0);
    EXPECT_EQ(w.ws.Records.size(), static_cast<size_t>(device.Positions) + 1);
    const TRecords blank = w.ws.Records;

    ASSERT_TRUE(EncodeMemory(w.ctx));
    EXPECT_EQ(w.encoded, device.EmptyPattern.repeated(device.Positions));
    TDevice back = device;
    TRecords decoded;
    ASSERT_TRUE(DecodeMemory(back, w.encoded, decoded));
    EXPECT_EQ(back.UsedCount, device.Positions);
    ASSERT_EQ(decoded.size(), blank.size());
    for (std::size_t i = 1; i < decoded.size(); ++i) {
      const TData& a = blank[i];
      const TData& b = decoded[i];
      ASSERT_TRUE(b.Empty && b.Raw == a.Raw && b.Serial == a.Serial && b.Buttons == a.Buttons &&
                  b.Function == a.Function && b.Channels == a.Channels && b.Time == a.Time &&
                  b.Data == a.Data && b.User == a.User && b.TxType == a.TxType &&
                  b.SerialPrefix == a.SerialPrefix)
          << "position " << i;
    }

    // Every record digit has a place: a record whose digits differ wherever
    // the template names another place comes back as it was.
    QMap<QString, QChar> digitOf;
    QString raw;
    for (qsizetype j = 0; j < device.DecodeTemplate.size(); j += 4) {
      const QString item = device.DecodeTemplate.mid(j, 4);
      if (!digitOf.contains(item))
        digitOf[item] = QString::number((digitOf.size() * 7 + 1) % 16, 16).toUpper().at(0);
      raw += digitOf[item];
    }
    TDevice one = device;
    one.Positions = 1;
    TRecords single;
    ASSERT_TRUE(DecodeMemory(one, raw, single));
    QString again;
    ASSERT_TRUE(EncodeMemory(one, single, again));
    EXPECT_EQ(again, raw);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
  }
}

// A name model's User1 is its data field read as text bytes: every digit of
// the text belongs to a whole byte, so a full record gives only characters.
TEST(ShippedData, AFullRecordGivesUserTextsWithoutControlCharacters) {
  for (const QString& model : Models()) {
    SCOPED_TRACE(model.toStdString());
    ModelWorld w(model);
    ASSERT_TRUE(w.made);
    TDevice one = w.device;
    one.Positions = 1;
    TRecords single;
    ASSERT_TRUE(DecodeMemory(one, QString(one.EmptyPattern.size(), u'7'), single));
    const QString& user1 = single[1].User[0];
    EXPECT_EQ(user1.isEmpty(), !kNameModels.contains(model));
    for (QChar c : user1) EXPECT_GE(c.unicode(), 0x20) << "User1 " << user1.toStdString();
  }
}

// The texts the program reads, one "number<TAB>role" line each.
std::map<int, QString> ReadEntries() {
  std::map<int, QString> entries;
  LineReader r;
  EXPECT_TRUE(r.Open(FixtureDir() + "/language_entries.tsv"));
  for (const QString& line : r.Lines()) {
    const auto n = ParseInt(line.section(u'\t', 0, 0));
    EXPECT_TRUE(n.has_value()) << line.toStdString();
    if (n) {
      EXPECT_TRUE(entries.emplace(*n, line.section(u'\t', 1)).second) << *n;
    }
  }
  return entries;
}

// The texts src/platform/Texts.h names, by number: every text the program reads.
std::map<int, QString> NamedTexts() {
  LineReader r;
  EXPECT_TRUE(r.Open(SourceDir() + "/src/platform/Texts.h"));
  const QRegularExpression named(QStringLiteral(R"(^constexpr int (k\w+) = (\d+);)"));
  std::map<int, QString> names;
  for (const QString& line : r.Lines()) {
    if (!line.contains(QLatin1String("constexpr"))) continue;
    const QRegularExpressionMatch m = named.match(line);
    EXPECT_TRUE(m.hasMatch()) << "a text named in another form: " << line.toStdString();
    if (m.hasMatch()) names.emplace(m.captured(2).toInt(), m.captured(1));
  }
  return names;
}

// Texts.h, the listed entries and US.lng agree: each named text has its line in the list and a text in
// the shipped file, and the table holds it.
TEST(ShippedData, UsLanguageFileHasATextForEveryEntryTheProgramReads) {
  MessageRecorder rec;
  PopisType table;
  ASSERT_TRUE(LoadLanguage(DataDir(), "US", table));
  EXPECT_TRUE(rec.Messages().isEmpty());
  EXPECT_GE(table.Size(), kLanguageTableMinSize);

  const auto entries = ReadEntries();
  const auto named = NamedTexts();
  ASSERT_FALSE(named.empty());
  for (const auto& [n, name] : named)
    EXPECT_TRUE(entries.contains(n)) << name.toStdString() << " (" << n
                                     << ") has no line in language_entries.tsv";
  for (const auto& [n, role] : entries) {
    EXPECT_TRUE(named.contains(n)) << n << " " << role.toStdString() << " has no name in Texts.h";
    EXPECT_LT(n, kLanguageTableMinSize);
    EXPECT_FALSE(table[n].trimmed().isEmpty()) << n << " " << role.toStdString();
  }
  // Texts to which a file name or a reason is appended.
  EXPECT_EQ(table[80] + " - Rx.def", "Cannot open or write the file - Rx.def");
  EXPECT_EQ(table[31] + "1", "Function 1");
}

TEST(ShippedData, TxDefHoldsTheStandardAndInputTypes) {
  LineReader r;
  ASSERT_TRUE(r.Open(DataDir() + "/Tx.def"));

  struct Type {
    QString name, kind;
    QStringList lines;
  };
  QList<Type> types;
  while (!r.Eof()) {
    Type t{r.ReadLine(), r.ReadLine(), {}};
    ASSERT_GE(t.kind.size(), 4) << t.name.toStdString();
    const int count = t.kind.mid(1, 1).toInt();
    const int lines = t.kind.startsWith('B') ? 4 : count;
    ASSERT_GT(count, 0);
    for (int i = 0; i < lines; ++i) t.lines << r.ReadLine();
    types << t;
  }
  ASSERT_GE(types.size(), 3);

  const Type& standard = types[0];
  ASSERT_TRUE(standard.kind.startsWith("B4"));
  const int weights[] = {8, 4, 2, 1};
  for (int i = 0; i < 4; ++i) {
    const QString& b = standard.lines[i];
    EXPECT_TRUE(b.startsWith('V'));
    EXPECT_TRUE(ParseInt(b.mid(1, 2)) && ParseInt(b.mid(3, 2)));
    EXPECT_EQ(ParseInt(b.mid(5)), weights[i]);
  }

  int buttonTypes = 0;
  const Type* input = nullptr;
  QSet<QString> prefixes;
  for (const Type& t : types) {
    const QString prefix = t.kind.mid(2, 2);
    EXPECT_TRUE(ParseHex(prefix) || (prefix[0] == 'x' && ParseHex(prefix.mid(1)))) << prefix.toStdString();
    EXPECT_FALSE(prefixes.contains(prefix));
    prefixes << prefix;
    if (t.kind.startsWith('B')) {
      ++buttonTypes;
      for (const QString& b : t.lines) EXPECT_TRUE(ParseInt(b.mid(5))) << b.toStdString();
    } else if (prefix.startsWith('A')) {
      input = &t;
    }
  }
  EXPECT_GE(buttonTypes, 2);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->lines, (QStringList{"03 A=0,B=0", "06 A=1,B=0", "09 A=0,B=1", "12 A=1,B=1", "15 Ini"}));
}

}  // namespace
