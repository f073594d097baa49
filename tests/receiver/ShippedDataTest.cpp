/*
 * Checks every model listed in the shipped Rx.def against the shipped function table RxFncUS.def.
 * For each model, the device definition and the function table must load, and a blank memory must
 * be created. That blank memory must encode to repeated empty patterns and decode back unchanged.
 * Each model gets its own DataContext over fresh locals, so nothing carries over between models. A
 * one-record round trip then shows that each record digit has a place of its own. Any message
 * recorded during a model fails that model.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "QtPrint.h"
#include "platform/TextFile.h"
#include "receiver/DataContext.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"
#include "receiver/RxFunkce.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

using namespace kvx;
using namespace kvx::test;

namespace {

// The key lines of Rx.def: the first line and every line after "#E".
QStringList Models(const QString& path) {
  LineReader r;
  EXPECT_TRUE(r.Open(path));
  QStringList models;
  // The first line is always a key. After that, key is true only for the line that follows "#E".
  // For lines "A", "x", "#E", "B" the result is A and B.
  bool key = true;
  for (const QString& line : r.Lines()) {
    if (key) models << line;
    key = line == u"#E";
  }
  return models;
}

}  // namespace

TEST(ShippedData, EveryModelMakesABlankMemoryThatSurvivesTheCodec) {
  const QString dir = DataDir();
  ASSERT_TRUE(QFile::exists(dir + "/Rx.def"));
  ASSERT_TRUE(QFile::exists(dir + "/RxFncUS.def"));
  const QStringList models = Models(dir + "/Rx.def");
  for (const char* named : {"MK1TRA-S", "TRAKOV-S", "MK8TRA-S", "MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO",
                            "MK1LOGA3", "MK1LOGA2"})
    EXPECT_TRUE(models.contains(named)) << named;

  PopisType language;
  language.Resize(300);
  for (const QString& model : models) {
    SCOPED_TRACE(model.toStdString());
    MessageRecorder messages;
    TDevice device;
    QString image, encoded;
    TRecords records;
    TRxFnc table(&language);
    table.AppDir = dir;
    table.FileName = "RxFncUS.def";
    // The checks below read device, records and encoded straight after calls that take only ctx,
    // so the context works on these very objects.
    DataContext ctx{device, image, encoded, records, table, language, dir};

    TDevice def;
    def.Model = model;
    // This is a separate device, used only to prove that the definition reads; ctx's device is
    // filled by CreateBlankMemory.
    ASSERT_TRUE(ReadDeviceDef(dir, def, language));
    ASSERT_TRUE(table.Load(model));
    EXPECT_TRUE(table.HasTable());
    ASSERT_TRUE(CreateBlankMemory(ctx, model));
    EXPECT_GT(device.Positions, 0);
    // A blank memory holds one record more than Positions. The comparison loop below starts at
    // index 1, so index 0 is never compared.
    EXPECT_EQ(records.size(), static_cast<size_t>(device.Positions) + 1);
    const TRecords blank = records;

    ASSERT_TRUE(EncodeMemory(ctx));
    // Encoding writes the empty pattern once per position: a 4-digit pattern and 3 positions give
    // 12 digits.
    EXPECT_EQ(encoded, device.EmptyPattern.repeated(device.Positions));
    TDevice back = device;
    TRecords decoded;
    ASSERT_TRUE(DecodeMemory(back, encoded, decoded));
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

    // Every record digit has a place of its own: a record of all different
    // digits comes back as it was.
    QString raw;
    // Digit j is (7j+1) mod 16 in hex: 1, 8, F, 6, D, 4, B, 2, 9, 0, and so on. Since 7 and 16
    // share no factor, any 16 positions in a row get 16 different digits.
    for (qsizetype j = 0; j < device.EmptyPattern.size(); ++j)
      raw += QString::number((j * 7 + 1) % 16, 16).toUpper();
    TDevice one = device;
    // Positions is cut to 1 so that the raw string, one pattern long, is read as exactly one
    // record.
    one.Positions = 1;
    TRecords single;
    ASSERT_TRUE(DecodeMemory(one, raw, single));
    QString again;
    ASSERT_TRUE(EncodeMemory(one, single, again));
    EXPECT_EQ(again, raw);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
  }
}
