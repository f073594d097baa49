#include <string>

#include "TransferWorld.h"

using namespace kvx::test;

namespace {

// A peer at the receiver's address that is no receiver: from the first frame
// it answers nothing and sends `text` over and over instead, as fast as the
// link takes it or one byte every `paceMs`. A wrong port, an adapter gone
// wrong or another program at the address.
struct PeerCase {
  const char* name;
  Via via;
  std::string text;
  int paceMs;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

const std::string kDigits = "0123456789ABCDEF";

// Short limits: every exchange with such a peer fails. A slow peer's bytes
// come well within one limit of each other.
TLinkTiming FloodTiming() {
  TLinkTiming t = FastTiming();
  t.SerialCharMs = 40;
  t.TcpCharMs = 40;
  return t;
}

class HostilePeerTest : public testing::TestWithParam<PeerCase> {
 protected:
  void StartFlood(LinkWorld& w) {
    w.sim.SetFloodText(GetParam().text);
    w.sim.AddFault(
        {kvx::rxsim::FaultKind::Flood, w.sim.FrameCount() + 1, kvx::rxsim::kAllFrames, GetParam().paceMs, 0});
  }
};

// The login fails as on a line that is dead, with one box, and the next one,
// with a receiver there again, works.
TEST_P(HostilePeerTest, ALoginFailsAsOnADeadLineAndTheNextOneWorks) {
  LinkWorld w(GetParam().via, FloodTiming());
  StartFlood(w);
  EXPECT_FALSE(w.Login());
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + QStringLiteral(" - ") + w.Text(112)});
  EXPECT_TRUE(w.link->Connected);

  w.sim.ClearFaults();
  w.link->Zavri();
  w.messages.Clear();
  w.link->SetTiming(SteadyTiming());
  EXPECT_TRUE(w.Login());
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join(" | ").toStdString();
}

// The same on the transfer thread: the download fails with its one box.
TEST_P(HostilePeerTest, ADownloadFailsWithOneBoxAndTheNextOneWorks) {
  TransferWorld w(GetParam().via);
  ASSERT_TRUE(w.Start());
  const std::string memory = w.FillRecords(20);
  w.link->SetTiming(FloodTiming());
  StartFlood(w);
  EXPECT_FALSE(w.Run(TKom::kDownload));
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + u' ' + w.Text(118)});

  w.sim.ClearFaults();
  w.messages.Clear();
  w.link->SetTiming(SteadyTiming());
  EXPECT_TRUE(w.Run(TKom::kDownload));
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Peers, HostilePeerTest,
                         testing::Values(PeerCase{"TcpDigits", Via::Tcp, kDigits, 0},
                                         PeerCase{"TcpNuls", Via::Tcp, std::string(1, '\0'), 0},
                                         PeerCase{"TcpLineEnds", Via::Tcp, "\r\n", 0},
                                         PeerCase{"TcpSlowDigits", Via::Tcp, kDigits, 10},
                                         // The wake-up is answered, then digits follow without end.
                                         PeerCase{"SerialUThenDigits", Via::Serial, "U" + kDigits, 0},
                                         PeerCase{"SerialNuls", Via::Serial, std::string(1, '\0'), 0},
                                         PeerCase{"SerialLineEnds", Via::Serial, "\r\n", 0},
                                         PeerCase{"SerialSlowUThenDigits", Via::Serial, "U" + kDigits, 2},
                                         PeerCase{"DumpDigits", Via::Dump, kDigits, 0},
                                         PeerCase{"DumpSlowDigits", Via::Dump, kDigits, 10}),
                         [](const testing::TestParamInfo<PeerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
