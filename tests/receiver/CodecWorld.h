#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/Data.h"
#include "receiver/Device.h"
#include "receiver/RxDef.h"
#include "receiver/RxFunkce.h"
#include "receiver/Workspace.h"
#include "support/DataWorkspace.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace kvx::test {

// A template of `count` items of `letter` at positions first, first+1, ...
inline QString Items(char letter, int first, int count) {
  QString s;
  for (int p = first; p < first + count; ++p)
    s += QLatin1Char(letter) + QString::number(p).rightJustified(3, u'0');
  return s;
}

// One Rx.def entry whose decode and encode template are the same.
inline QStringList RxEntry(const QString& model, const QString& tmpl, int eraseBlock = 0) {
  const QString empty(tmpl.size() / 4, u'0');
  return {model, model + " receiver", "1", empty, tmpl, tmpl, QString::number(eraseBlock), "#E"};
}

inline QStringList FncBlock(const QString& model, int recordCount) {
  return {model,     QString::number(recordCount), "SingleRelay=0", "Functions=Off,On#",
          "Time=01", "Decoder=00=Off,01=On#",      "Check=0",       "Set=0",
          "#E"};
}

// Small models of the tests: record digits 3 to 8 are serial digits 1 to 5
// and the button digit, as in the real models.
inline QString T8Template() { return Items('K', 1, 2) + Items('S', 1, 5) + Items('B', 1, 1); }
inline QString Tra8Template() {
  return Items('K', 1, 2) + Items('S', 1, 5) + Items('B', 1, 1) + Items('E', 1, 8);
}

// A program folder with Rx.def and RxFncUS.def, a workspace on it with a
// numbered language table ("T80" for text 80), the pieces of a receiver a
// DataContext points to and a recorder of every message.
class CodecWorld {
 public:
  CodecWorld() {
    language = NumberedLanguage();
    SetProgramFolder(ws, dir.path());
    QStringList rx;
    rx << RxEntry("T8", T8Template()) << RxEntry("T8P", T8Template(), 2048)
       << RxEntry("MK1TRA-S", Tra8Template()) << RxEntry("MK8TRA-S", Items('S', 1, 5) + Items('E', 1, 9))
       << RxEntry("T4", Items('S', 1, 4)) << RxEntry("NOFNC", T8Template());
    Write("Rx.def", rx);
    QStringList fnc;
    fnc << FncBlock("T8", 12) << FncBlock("T8P", 12) << FncBlock("MK1TRA-S", 4) << FncBlock("MK8TRA-S", 4)
        << FncBlock("T4", 4);
    Write("RxFncUS.def", fnc);
  }

  void Write(const QString& name, const QStringList& lines) { WriteTextFile(dir.filePath(name), lines); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  // The model's definition as the codec gets it, with `positions`.
  TDevice Model(const QString& model, int positions) {
    TDevice d;
    d.Model = model;
    EXPECT_TRUE(ReadDeviceDef(dir.path(), d, language)) << model.toStdString();
    d.Positions = positions;
    return d;
  }

  QStringList ReadLines(const QString& name) {
    LineReader r;
    EXPECT_TRUE(r.Open(Path(name)));
    return r.Lines();
  }

  QTemporaryDir dir;
  TWorkspace ws;
  PopisType& language = ws.LanguageTable;
  TRecords& records = ws.Records;
  TRxFnc& rxfnc = ws.RxFunctions;
  TDevice device;
  QString image;
  QString encoded;
  DataContext ctx = ws.Context(device, image, encoded);
  MessageRecorder messages;
};

}  // namespace kvx::test
