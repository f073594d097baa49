// A transfer over TCP watches the link's socket on its own thread: the
// replies reach it without the GUI thread, in order, and a connection cut
// under it ends it as before.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "LinkWorld.h"

using namespace kvx::test;
using Clock = std::chrono::steady_clock;

namespace {

// The progress window as the transfer thread drives it.
class QuietProgress : public TProgressWindow {
 public:
  void SetProgress(int) override {}
  void CloseWindow() override { closed_ = true; }
  void ShowModal() override {
    PumpUntil([&] { return closed_; }, 120000);
  }

 private:
  bool closed_ = false;
};

// A receiver memory of random records, from the memory's start to its end.
std::string FillMemory(LinkWorld& w) {
  std::mt19937 random(11);
  const TDevice& d = w.rx->Device;
  std::vector<std::uint8_t> memory(d.MemoryEnd - d.MemoryStart + 1);
  for (auto& b : memory) b = static_cast<std::uint8_t>(random() % 0xF0);
  w.sim.WriteMemory(d.MemoryStart, memory);
  return w.sim.RecordImage();
}

struct Pacing {
  const char* name;
  int baud;  // 0: unpaced, the reply in one piece
  bool dump;
};

void PrintTo(const Pacing& p, std::ostream* os) { *os << p.name; }

class OwnWatchPacing : public testing::TestWithParam<Pacing> {};

// The GUI thread does not run its event loop while the download runs: the
// replies come all the same, byte for byte in order, in one piece or in
// many.
TEST_P(OwnWatchPacing, ADownloadGetsItsRepliesWhileTheGuiThreadIsBusy) {
  QuietProgress progress;  // outlives the thread's calls to it
  LinkWorld w(Via::Tcp, SteadyTiming());
  ASSERT_TRUE(w.Login());
  TKom& kom = *w.rx->Kom;
  kom.CommForm = &progress;
  w.link->DumpRead = GetParam().dump;
  const std::string memory = FillMemory(w);
  w.sim.SetBaud(GetParam().baud);
  w.ClearLog();
  kom.SetCommand(TKom::kDownload);
  // Busy, as with a long repaint: no event of the GUI thread runs.
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!(kom.Progress == 100 && kom.Idle) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool finished = kom.Progress == 100 && kom.Idle;
  PumpUntil([&] { return kom.Idle.load(); }, 120000);
  ASSERT_TRUE(finished) << "the download waited for the GUI thread";
  EXPECT_TRUE(kom.Succeeded);
  EXPECT_TRUE(w.rx->Image.toStdString() == memory);
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Replies, OwnWatchPacing,
                         testing::Values(Pacing{"InOnePiece", 0, false}, Pacing{"Paced", 115200, false},
                                         Pacing{"PacedStream", 115200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between the link and the simulator: passes the bytes on until it is told
// to cut the connection after so many more bytes from the simulator, with
// an orderly close or a reset. Takes one connection after another.
class CuttingRelay {
 public:
  enum class Cut { Close, Reset };

  explicit CuttingRelay(int upstreamPort) : upstream_(upstreamPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listener_, 4);
    thread_ = std::thread([this] { Run(); });
  }
  ~CuttingRelay() {
    const std::uint64_t one = 1;
    (void)::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(listener_);
    ::close(stop_);
  }

  int Port() const { return port_; }
  void CutAfter(int bytes, Cut how) {
    how_ = how;
    left_ = bytes;
  }

 private:
  void Run() {
    for (;;) {
      pollfd p[] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
      ::poll(p, 2, -1);
      if (p[1].revents) return;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(upstream_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
      const bool stopped = Relay(client, server);
      ::close(server);
      if (stopped) return;
    }
  }

  // True when told to stop.
  bool Relay(int client, int server) {
    char buf[4096];
    for (;;) {
      pollfd p[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_, POLLIN, 0}};
      ::poll(p, 3, -1);
      if (p[2].revents) {
        ::close(client);
        return true;
      }
      if (p[0].revents) {
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        ::send(server, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
      if (p[1].revents) {
        ssize_t n = ::recv(server, buf, sizeof buf, 0);
        if (n <= 0) break;
        const int left = left_;
        if (left >= 0 && n >= left) {
          ::send(client, buf, static_cast<size_t>(left), MSG_NOSIGNAL);
          left_ = -1;
          if (how_ == Cut::Reset) {
            linger l{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
          }
          break;
        }
        if (left >= 0) left_ = left - static_cast<int>(n);
        ::send(client, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
    ::close(client);
    return false;
  }

  int upstream_;
  int listener_ = -1;
  int port_ = 0;
  int stop_ = ::eventfd(0, EFD_CLOEXEC);
  std::atomic<int> left_{-1};
  std::atomic<Cut> how_{Cut::Close};
  std::thread thread_;
};

struct CutCase {
  const char* name;
  CuttingRelay::Cut how;
  bool reported;  // the socket reports the cut with its code
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class OwnWatchCut : public testing::TestWithParam<CutCase> {};

// A connection cut in the middle of a download ends it at once with its
// failure; a reset is first reported by the socket, as it always was. The
// link then opens again and downloads.
TEST_P(OwnWatchCut, ACutEndsTheDownloadAndTheLinkOpensAgain) {
  QuietProgress progress;
  QuietProgress again;
  LinkWorld w(Via::Tcp, SteadyTiming());
  CuttingRelay relay(w.sim.TcpPort());
  w.link->IPPort = QString::number(relay.Port());
  ASSERT_TRUE(w.Login());
  w.rx->Kom->CommForm = &progress;
  const std::string memory = FillMemory(w);
  w.ClearLog();
  // Within the eleventh reply: "UUU" and the request's echo, 26 bytes, its
  // data line and '.', 40.
  relay.CutAfter(10 * 66 + 30, GetParam().how);
  const auto start = Clock::now();
  EXPECT_FALSE(w.rx->Kom->RunTransfer(TKom::kDownload));
  // No time-out, no retry into a connection that is gone.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  QStringList want;
  if (GetParam().reported) want << QStringLiteral("Disconnected, error #10054");
  want << w.Text(110) + " " + w.Text(118);
  EXPECT_EQ(w.messages.Texts(), want);
  EXPECT_TRUE(w.link->LinkLost());

  w.link->Zavri();
  EXPECT_FALSE(w.link->Connected);
  w.ClearLog();
  ASSERT_TRUE(w.Login());
  w.rx->Kom->CommForm = &again;
  EXPECT_TRUE(w.rx->Kom->RunTransfer(TKom::kDownload));
  EXPECT_TRUE(w.rx->Image.toStdString() == memory);
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cuts, OwnWatchCut,
                         testing::Values(CutCase{"Close", CuttingRelay::Cut::Close, false},
                                         CutCase{"Reset", CuttingRelay::Cut::Reset, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keep-alive's period counts from the last exchange of a transfer,
// which ends on the transfer thread: a tick within it sends nothing.
TEST(OwnWatchKeepAlive, ATickWithinAPeriodOfATransfersLastExchangeSendsNothing) {
  TLinkTiming timing = SteadyTiming();
  timing.KeepAliveMs = 600000;
  QuietProgress progress;
  LinkWorld w(Via::Tcp, timing);
  ASSERT_TRUE(w.Login());
  w.rx->Kom->CommForm = &progress;
  FillMemory(w);
  ASSERT_TRUE(w.rx->Kom->RunTransfer(TKom::kDownload));
  w.ClearLog();
  w.link->OnKeepAliveTimer();
  EXPECT_TRUE(w.link->Connected);
  // An exchange after it: an "S" would have reached the receiver first.
  QString data;
  ASSERT_TRUE(w.rx->ReadMemory(u'9', w.rx->Device.MemoryStart, 16, data));
  EXPECT_EQ(w.Wire().substr(0, 4), "UUU:");
}

}  // namespace
