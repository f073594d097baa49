// The receiver's replies as the link reads them. A fake receiver echoes
// every byte the link sends and answers each frame with the next piece of
// the input (pieces split at '|'); the link logs in, reads the
// last-received record, erases a block, reads what follows and downloads
// the memory. Whatever comes back, each exchange ends with a result within
// its limits.
//
// The receiver answers from memory at once, so that the link's reply
// reading runs as fast as it can. With KVX_FUZZ_LINE=pty it answers over a
// pseudo-terminal instead, as a serial line would (a few inputs a second).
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FuzzLanguage.h"
#include "link/CommandLine.h"
#include "link/Kom.h"
#include "link/Komunikace.h"
#include "link/Rx.h"
#include "platform/IniFile.h"
#include "transport/Serial.h"

namespace {

constexpr int kPort = 5;

// What the receiver sends back for a piece of input: the echo of every
// byte but AAh (which resets it), and after a piece that holds a ':' the
// next answer.
class Answers {
 public:
  explicit Answers(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

  std::string Reply(const char* bytes, std::size_t count) {
    std::string reply;
    bool frame = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (static_cast<unsigned char>(bytes[i]) != 0xAA) reply += bytes[i];
      frame = frame || bytes[i] == ':';
    }
    if (frame && next_ < pieces_.size()) reply += pieces_[next_++];
    return reply;
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
};

// A serial line whose other end answers as soon as it is written to.
class MemoryLine : public TSerialPort {
 public:
  void SetAnswers(Answers* answers) {
    answers_ = answers;
    PurgeInput();
  }

  int Handle() const override { return -1; }
  bool ReadByte(std::uint8_t& byte) override {
    if (head_ >= in_.size()) return false;
    byte = static_cast<std::uint8_t>(in_[head_++]);
    return true;
  }
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    if (answers_) in_ += answers_->Reply(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  bool WaitForInput(int, int) override { return head_ < in_.size(); }
  std::uint32_t GetInQueueCount() override { return static_cast<std::uint32_t>(in_.size() - head_); }
  void PurgeInput() override {
    in_.clear();
    head_ = 0;
  }
  void PurgeOutput() override {}
  void SetDTR(bool) override {}
  void SetRTS(bool) override {}
  bool HungUp() const override { return false; }

 private:
  Answers* answers_ = nullptr;
  std::string in_;
  std::size_t head_ = 0;
};

// The same receiver on the master side of a pseudo-terminal.
class PtyReceiver {
 public:
  PtyReceiver(int master, Answers& answers) : master_(master), answers_(answers) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~PtyReceiver() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Loop() {
    char buf[512];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2) <= 0) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      const std::string reply = answers_.Reply(buf, static_cast<std::size_t>(n));
      (void)::write(master_, reply.data(), reply.size());
    }
  }

  int master_;
  Answers& answers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int g_master = -1;
TKomunikace* g_link = nullptr;
MemoryLine* g_memory = nullptr;

void Drain() {
  char buf[512];
  while (::read(g_master, buf, sizeof buf) > 0) {
  }
}

void OpenPty() {
  g_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0 ||
      ::ptsname_r(g_master, name, sizeof name) != 0)
    std::abort();
  ::fcntl(g_master, F_SETFL, ::fcntl(g_master, F_GETFL) | O_NONBLOCK);
  kvx::IniFile ini(kvx::SettingsFilePath());
  ini.WriteString(QStringLiteral("SerialPorts"), kvx::PortName(kPort), QString::fromLocal8Bit(name));
}

// The exchanges of a login and a download, with the checks of their results.
void Exchanges(TKomunikace& link) {
  TRx rx(link, FuzzLanguage(), QStringLiteral(KVX_SOURCE_DIR "/data"));
  bool loggedIn = false;
  if (rx.ReadInfo()) {
    rx.CommitLogin();
    const TDevice& d = rx.Device;
    if (d.EmptyPattern.size() < 2 || d.Positions < 1) std::abort();
    loggedIn = true;
  }
  QString record;
  if (rx.ReadMemory(u'7', 0x0F10, 16, record) && record.size() != 32) std::abort();
  const bool erased = link.PosliPrikaz(kvx::EraseCommand(0x1000));
  if (erased != (link.ErrorCode == 0) || link.ErrorCode < 0 || link.ErrorCode > 5) std::abort();
  QString rest;
  if (link.PrijemDat(8, rest) && rest.size() != 8) std::abort();
  if (loggedIn) {
    // Called on this thread: the transfer thread itself only waits.
    rx.Kom = TKom::Create(rx.ForTransfers(), link, FuzzLanguage());
    const TDevice& d = rx.Device;
    if (rx.Kom->Download() && rx.Image.size() != 2 * (d.MemoryEnd - d.MemoryStart + 1)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  const bool pty = qgetenv("KVX_FUZZ_LINE") == "pty";
  if (pty) OpenPty();

  static TKomunikace link(FuzzLanguage());
  TLinkTiming timing;
  timing.SettleMs = 0;
  timing.RetryPauseMs = 0;
  timing.ClosePauseMs = 0;
  // From memory every reply is there at once: no byte is worth a wait.
  timing.SerialCharMs = pty ? 4 : 0;
  link.SetTiming(timing);
  link.ComNumber = kPort;
  g_link = &link;
  if (!pty) {
    link.SetPortOpener([](int, int) {
      auto line = std::make_unique<MemoryLine>();
      g_memory = line.get();
      return line;
    });
    if (!link.Otevri()) std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> pieces(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '|')
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  Answers answers(std::move(pieces));
  TKomunikace& link = *g_link;
  link.DumpRead = data[0] & 1;

  if (g_memory) {
    g_memory->SetAnswers(&answers);
    Exchanges(link);
    g_memory->SetAnswers(nullptr);
    return 0;
  }
  Drain();
  PtyReceiver receiver(g_master, answers);
  if (!link.Otevri()) std::abort();
  Exchanges(link);
  link.Zavri();
  return 0;
}
