/*
 * Checks the shipped Rx.def and RxFncUS.def: their line endings, their set of unique model keys,
 * and, model by model, the definition readers and the function table. The fixture fills a
 * 300-entry language table with placeholder texts and reads the model keys once per test.
 * FieldLengths turns a decode template into one length per field letter. These lengths are
 * compared with the relay count and decoder codes of the loaded table. The two model lists choose
 * which models get the stricter data-model and name-model checks.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QSet>

#include "QtPrint.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/RxDef.h"
#include "receiver/RxFunkce.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

namespace {

// These models must have an 'E' field of 100 digits, or 500 for the last one, and no single
// relays.
const QStringList kDataModels = {"MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO", "MK1LOGA3", "MK1LOGA2"};
// These models need an 'E' field of at least 2 or 3 digits; together with the data models they use
// a 2048-byte erase block.
const QStringList kNameModels = {"MK1TRA-S", "TRAKOV-S", "MK8TRA-S"};

// A failed open is reported against the file name, and the empty result then fails the checks that
// follow.
QByteArray ReadBytes(const QString& name) {
  QFile f(kvx::test::DataDir() + "/" + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// The model keys of Rx.def: the first line and every line after "#E".
QStringList ModelsOf(const QStringList& lines) {
  QStringList models;
  bool key = true;
  for (const QString& line : lines) {
    if (key) models << line;
    key = line == "#E";
  }
  return models;
}

// How long the template makes each field: its highest position per letter.
QMap<QChar, int> FieldLengths(const QString& tmpl) {
  QMap<QChar, int> lengths;
  // The template is read in groups of four characters: a letter and a three-digit position. A
  // trailing group shorter than four is skipped. For example, "S001S002B001" gives S=2 and B=1.
  for (qsizetype i = 0; i + 4 <= tmpl.size(); i += 4)
    lengths[tmpl[i]] = std::max(lengths.value(tmpl[i]), tmpl.mid(i + 1, 3).toInt());
  return lengths;
}

class ShippedDefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    language_.Resize(300);
    // Every entry gets a distinct text "Tn", so any text the readers fetch is a known one.
    for (int n = 0; n < 300; ++n) language_.Set(n, QStringLiteral("T%1").arg(n));
    kvx::LineReader reader;
    ASSERT_TRUE(reader.Open(kvx::test::DataDir() + "/Rx.def"));
    models_ = ModelsOf(reader.Lines());
  }

  PopisType language_;
  QStringList models_;
  kvx::test::MessageRecorder messages_;
};

TEST_F(ShippedDefsTest, FilesAreCrLfTextWithoutEmptyLines) {
  for (const QString name : {"Rx.def", "RxFncUS.def"}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = ReadBytes(name);
    // The file must end with a "#E" line that itself follows a CR LF.
    EXPECT_TRUE(bytes.endsWith("\r\n#E\r\n"));
    EXPECT_FALSE(bytes.contains("\r\n\r\n"));
    // Equal counts of CR and LF, together with every LF belonging to a CR LF pair, rule out lone
    // CRs and lone LFs.
    EXPECT_EQ(bytes.count('\r'), bytes.count('\n'));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
  }
}

TEST_F(ShippedDefsTest, EveryNamedModelIsThere) {
  for (const QString& m : kDataModels + kNameModels) EXPECT_TRUE(models_.contains(m)) << m.toStdString();
  // Building the set drops duplicates, so equal sizes mean that each key appears once.
  EXPECT_EQ(QSet<QString>(models_.begin(), models_.end()).size(), models_.size()) << "keys are unique";
}

TEST_F(ShippedDefsTest, EveryModelReadsWithBothReadersAndHasItsFunctionTable) {
  TRxFnc fnc(&language_);
  fnc.AppDir = kvx::test::DataDir();
  fnc.FileName = QStringLiteral("RxFncUS.def");
  // These are checked after the loop, so the shipped data must hold at least one plain
  // multi-function model and at least one relay model.
  bool sawPlain = false, sawRelays = false;
  for (const QString& model : models_) {
    SCOPED_TRACE(model.toStdString());
    TDevice d;
    d.Model = model;
    // Two readers fill two separate devices for the same model, and their empty patterns must
    // agree.
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), d, language_));
    TDevice rx;
    rx.Model = model;
    ASSERT_TRUE(ReadRxDef(kvx::test::DataDir(), rx, language_));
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
    // Models without single relays still get one group: max(0, 1) gives a T field of 4, while 3
    // relays would give 12.
    EXPECT_EQ(len.value('T'), 4 * std::max(fnc.SingleRelay, 1));
    // Every decoder code is exactly as long as the O field of the template.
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
      // Only a model outside both named lists that has more than one function counts as plain.
      sawPlain = sawPlain ||
                 (fnc.Functions.size() > 1 && !kDataModels.contains(model) && !kNameModels.contains(model));
    }
    EXPECT_GE(fnc.RecordCount, 1);
    for (const QString& name : fnc.Functions)
      EXPECT_TRUE(fnc.DecoderNames.contains(name)) << name.toStdString();
    for (const char* input : {"-", "Direct", "Inverse"})
      EXPECT_TRUE(fnc.DecoderNames.contains(input)) << input;
    // TimeFunction must index into Functions, and the entry it points at must be "Timer".
    ASSERT_GE(fnc.TimeFunction, 0);
    ASSERT_LT(fnc.TimeFunction, fnc.Functions.size());
    EXPECT_EQ(fnc.Functions[fnc.TimeFunction], "Timer");
    // Decoder codes must be unique: building the set must lose nothing.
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
      // Each code named by the rule must resolve to a function text, not to "?".
      for (const char* code : {"E0", "0E", "66"}) EXPECT_NE(fnc.GetFunctionText(code), "?") << code;
    }
  }
  EXPECT_TRUE(sawPlain) << "a plain one-function model";
  EXPECT_TRUE(sawRelays) << "a relay model";
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('\n').toStdString();
}

}  // namespace
