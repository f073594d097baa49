#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <deque>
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
inline void PrintTo(Via via, std::ostream* os) { *os << ViaName(via); }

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

// For exchanges that must succeed at their first attempt: character limits
// that no load on the test machine runs out; they only end a hung test.
inline TLinkTiming SteadyTiming() {
  TLinkTiming t = FastTiming();
  t.SerialCharMs = 5000;
  t.TcpCharMs = 5000;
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

// The simulator's pseudo-terminal as the link's serial line. The terminal
// hands bytes over at once, but the simulator's thread may come late to
// read them, and a purge of the output drops what it has not read: bytes
// that a real line would have sent long before. So a purge first waits
// until the simulator has handled every byte the line would have sent by
// now; what it drops is no longer owed to the simulator.
class SimLine : public TSerialPort {
 public:
  SimLine(std::unique_ptr<TSerialPort> port, int baudRate, const kvx::RxSim& sim,
          std::atomic<std::uint64_t>& owed)
      : port_(std::move(port)), byteTime_(10.0 / std::max(baudRate, 1)), sim_(sim), owed_(owed) {}

  int Handle() const override { return port_->Handle(); }
  bool ReadByte(std::uint8_t& byte) override { return port_->ReadByte(byte); }
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    const bool ok = port_->Write(bytes, count);
    if (ok && count > 0) {
      Sent();
      sentBy_ = std::max(sentBy_, Clock::now()) +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(byteTime_ * count));
      sending_.push_back({sentBy_, owed_ += count});
    }
    return ok;
  }
  bool WaitForInput(int timeoutMs, int wanted) override { return port_->WaitForInput(timeoutMs, wanted); }
  std::uint32_t GetInQueueCount() override { return port_->GetInQueueCount(); }
  void PurgeInput() override { port_->PurgeInput(); }
  void PurgeOutput() override {
    const std::uint64_t sent = Sent();
    // The time-out is a safety net only: a running simulator takes bytes at once.
    sim_.WaitForPtyInput(sent, 10000);
    port_->PurgeOutput();
    owed_ = sent;
    sending_.clear();
    sentBy_ = Clock::now();
  }
  void SetDTR(bool on) override { port_->SetDTR(on); }
  void SetRTS(bool on) override { port_->SetRTS(on); }
  bool HungUp() const override { return port_->HungUp(); }

 private:
  using Clock = std::chrono::steady_clock;

  // The bytes owed in all that the line has sent by now.
  std::uint64_t Sent() {
    while (!sending_.empty() && sending_.front().first <= Clock::now()) {
      sent_ = sending_.front().second;
      sending_.pop_front();
    }
    return sending_.empty() ? owed_.load() : sent_;
  }

  std::unique_ptr<TSerialPort> port_;
  double byteTime_;  // seconds
  const kvx::RxSim& sim_;
  std::atomic<std::uint64_t>& owed_;
  Clock::time_point sentBy_;
  std::uint64_t sent_ = 0;
  // When the line is done with each write, and the bytes owed in all by then.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> sending_;
};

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
    link->SetPortOpener([this](int port, int baudRate) -> std::unique_ptr<TSerialPort> {
      return std::make_unique<SimLine>(std::make_unique<TSerial>(port, baudRate), baudRate, sim, owed_);
    });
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

  // Waits until the receiver has handled every byte sent over the serial line.
  bool Settle() const { return via_ == Via::Tcp || sim.WaitForPtyInput(owed_, 10000); }

  // Everything the receiver got, in order.
  std::string Wire() const {
    Settle();
    std::string all;
    for (const auto& chunk : sim.InputChunks()) all += chunk.bytes;
    return all;
  }
  // Frames the receiver saw that begin with `line`.
  int FramesOf(const QString& line) const {
    Settle();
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
  std::atomic<std::uint64_t> owed_{0};
};

}  // namespace kvx::test
