#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/LanguageFile.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/Workspace.h"
#include "support/DataWorkspace.h"
#include "support/MessageRecorder.h"
#include "support/TempConfig.h"
#include "support/TestPaths.h"

namespace kvx::test {

// A program folder with the shipped definition and language files, a fresh
// settings folder and a recorder of messages.
class ProgramFolder {
 public:
  ProgramFolder() {
    for (const char* name : {"Rx.def", "RxFncUS.def", "Tx.def", "US.lng"})
      QFile::copy(DataDir() + u'/' + QLatin1String(name), dir.filePath(QLatin1String(name)));
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString SettingsPath() const { return SettingsFilePath(); }
  void WriteSettings(const QStringList& lines) {
    QDir().mkpath(QFileInfo(SettingsPath()).absolutePath());
    WriteTextFile(SettingsPath(), lines);
  }
  QStringList SettingsLines() const {
    LineReader r;
    return r.Open(SettingsPath()) ? r.Lines() : QStringList();
  }
  QString Setting(const QString& section, const QString& key) const {
    return IniFile(SettingsPath()).ReadString(section, key, QStringLiteral("<none>"));
  }

  // A data file of a shipped model with blank records.
  QString WriteDataFile(const QString& name) {
    TWorkspace ws;
    ws.LanguageTable.Resize(kLanguageTableMinSize);
    SetProgramFolder(ws, dir.path());
    TDevice device;
    QString image, encoded;
    DataContext ctx = ws.Context(device, image, encoded);
    EXPECT_TRUE(CreateBlankMemory(ctx, QStringLiteral("MK1TRA-S")));
    EXPECT_TRUE(SaveDataFile(ctx, Path(name)));
    return Path(name);
  }

  QTemporaryDir dir;
  TempConfig config;
  MessageRecorder messages;
};

}  // namespace kvx::test
