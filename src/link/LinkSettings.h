#pragma once

#include <QString>

// The connection settings of the link (section Setup of the settings file),
// as the link, its dialog and the settings file hand them on.
struct TLinkSettings {
  int ConnectionType = 0;  // 0 COM port, 1 TCP/IP
  int ComNumber = 1;
  int ComSpeed = 9600;
  QString IPAddress = QStringLiteral("192.168.1.1");
  QString IPPort = QStringLiteral("10001");
  bool DumpRead = false;

  bool operator==(const TLinkSettings&) const = default;
};
