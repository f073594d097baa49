#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/LanguageFile.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "platform/IniFile.h"
#include "platform/PopisType.h"
#include "rxsim/RxSim.h"
#include "support/MessageRecorder.h"
#include "support/QtPrint.h"
#include "support/TempConfig.h"
#include "support/TestPaths.h"
#include "transport/AsyncSocket.h"
#include "transport/Serial.h"

namespace kvx::test {

enum class Via { Serial, Dump, Tcp };

inline const char* ViaName(Via via) {
  switch (via) {
    case Via::Serial: return "Serial";
    case Via::Dump: return "Dump";
    case Via::Tcp: return "Tcp";
  }
  return "?";
}

inline const PopisType& UsTable() {
  static const PopisType table = [] {
    PopisType t;
    LoadLanguage(DataDir(), QStringLiteral("US"), t);
    return t;
  }();
  return table;
}

inline TLinkTiming FastTiming() {
  TLinkTiming t;
  t.SettleMs = 5;
  t.ConnectMs = 3000;
  t.RetryPauseMs = 5;
  t.ClosePauseMs = 0;
  t.SerialCharMs = 150;
  t.TcpCharMs = 150;
  t.KeepAliveMs = 60000;
  return t;
}

// Runs the event loop until pred() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A simulated receiver and the link to it over a pseudo-terminal (COM 5)
// or TCP on 127.0.0.1, with the program's texts, fast timing and every
// message recorded.
class LinkWorld {
 public:
  static constexpr int kPort = 5;

  explicit LinkWorld(Via via = Via::Serial, const TLinkTiming& timing = FastTiming()) : via_(via) {
    UnloadWinsock();
    SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_LIB), QStringLiteral(KVX_SOCKET_LIB2));
    std::string error;
    if (via == Via::Tcp) {
      EXPECT_TRUE(sim.StartTcp(0, &error)) << error;
    } else {
      EXPECT_TRUE(sim.StartPty(&error)) << error;
      config.MapPort(kPort, QString::fromStdString(sim.PtyPath()));
    }
    link = std::make_unique<TKomunikace>(UsTable());
    link->SetTiming(timing);
    link->ConnectionType = via == Via::Tcp ? 1 : 0;
    link->ComNumber = kPort;
    link->ComSpeed = 19200;
    link->DumpRead = via == Via::Dump;
    link->IPAddress = QStringLiteral("127.0.0.1");
    link->IPPort = QString::number(sim.TcpPort());
    rx = std::make_unique<TRx>(*link, UsTable(), DataDir());
  }
  ~LinkWorld() {
    rx.reset();
    link.reset();
    sim.Stop();
  }

  Via via() const { return via_; }
  const QString& Text(int n) const { return UsTable()[n]; }

  bool Open() { return link->Otevri(); }
  // Opens, reads the identity and makes it the current model.
  bool Login() {
    if (!rx->Init()) return false;
    rx->CommitLogin();
    return true;
  }

  // Everything the receiver got, in order.
  std::string Wire() const {
    std::string all;
    for (const auto& chunk : sim.InputChunks()) all += chunk.bytes;
    return all;
  }
  // Frames the receiver saw that begin with `line`.
  int FramesOf(const QString& line) const {
    int n = 0;
    for (const auto& f : sim.Frames())
      if (f.text.rfind(line.toStdString(), 0) == 0) ++n;
    return n;
  }
  void ClearLog() {
    sim.ClearLog();
    messages.Clear();
  }

  TempConfig config;
  kvx::RxSim sim;
  MessageRecorder messages;
  std::unique_ptr<TKomunikace> link;
  std::unique_ptr<TRx> rx;

 private:
  Via via_;
};

}  // namespace kvx::test
