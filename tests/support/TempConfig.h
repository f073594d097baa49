#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "platform/IniFile.h"
#include "transport/Serial.h"

namespace kvx::test {

// The settings file in a fresh folder for the life of the object.
class TempConfig {
 public:
  TempConfig() : had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), saved_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
  }
  ~TempConfig() {
    if (had_)
      qputenv("XDG_CONFIG_HOME", saved_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  void MapPort(int port, const QString& device) {
    IniFile ini(SettingsFilePath());
    ini.WriteString(QStringLiteral("SerialPorts"), PortName(port), device);
  }
  // A path in the same fresh folder.
  QString Path(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  bool had_;
  QByteArray saved_;
};

}  // namespace kvx::test
