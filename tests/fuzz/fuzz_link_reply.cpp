// The receiver's replies as the link reads them. A fake receiver on a
// pseudo-terminal echoes every byte the link sends and answers each frame
// with the next piece of the input (pieces split at '|'); the link logs in,
// reads the last-received record and erases a block. Whatever comes back,
// each exchange ends with a result within its limits.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FuzzLanguage.h"
#include "link/CommandLine.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "platform/IniFile.h"
#include "transport/Serial.h"

namespace {

constexpr int kPort = 5;

class FakeReceiver {
 public:
  FakeReceiver(int master, std::vector<std::string> answers) : master_(master), answers_(std::move(answers)) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~FakeReceiver() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Loop() {
    std::size_t next = 0;
    char buf[512];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2) <= 0) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::string reply;
      bool frame = false;
      for (ssize_t i = 0; i < n; ++i) {
        // AAh resets the receiver and is not echoed.
        if (static_cast<unsigned char>(buf[i]) != 0xAA) reply += buf[i];
        frame = frame || buf[i] == ':';
      }
      if (frame && next < answers_.size()) reply += answers_[next++];
      (void)::write(master_, reply.data(), reply.size());
    }
  }

  int master_;
  std::vector<std::string> answers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int g_master = -1;

void Drain() {
  char buf[512];
  while (::read(g_master, buf, sizeof buf) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  g_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0 ||
      ::ptsname_r(g_master, name, sizeof name) != 0)
    std::abort();
  ::fcntl(g_master, F_SETFL, ::fcntl(g_master, F_GETFL) | O_NONBLOCK);
  kvx::IniFile ini(kvx::SettingsFilePath());
  ini.WriteString(QStringLiteral("SerialPorts"), kvx::PortName(kPort), QString::fromLocal8Bit(name));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> answers(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '|')
      answers.emplace_back();
    else
      answers.back() += static_cast<char>(data[i]);
  }

  TKomunikace link(FuzzLanguage());
  TLinkTiming timing;
  timing.SettleMs = 0;
  timing.RetryPauseMs = 0;
  timing.ClosePauseMs = 0;
  timing.SerialCharMs = 4;
  link.SetTiming(timing);
  link.ComNumber = kPort;
  link.DumpRead = data[0] & 1;
  TRx rx(link, FuzzLanguage(), QStringLiteral(KVX_SOURCE_DIR "/data"));

  Drain();
  {
    FakeReceiver receiver(g_master, answers);
    if (!link.Otevri()) std::abort();
    if (rx.ReadInfo()) {
      rx.CommitLogin();
      const TDevice& d = rx.Device;
      if (d.EmptyPattern.size() < 2 || d.Positions < 1) std::abort();
    }
    QString record;
    if (rx.ReadMemory(u'7', 0x0F10, 16, record) && record.size() != 32) std::abort();
    const bool erased = link.PosliPrikaz(kvx::EraseCommand(0x1000));
    if (erased != (link.ErrorCode == 0) || link.ErrorCode < 0 || link.ErrorCode > 5) std::abort();
    QString rest;
    if (link.PrijemDat(8, rest) && rest.size() != 8) std::abort();
    link.Zavri();
  }
  return 0;
}
