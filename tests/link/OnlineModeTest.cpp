/*
 * Tests online mode over the simulated receiver, by TCP or by pseudo-terminal, with OnlineWorld
 * standing in as the main window: it logs each call, keeps each shown reception and checks the
 * link's busy state at the moments online mode calls it. A test logs in (the link closed, the log
 * cleared), goes online and waits until a poll is under way, then has the simulator take a
 * transmitter's notice and pumps the event loop until the reception is shown. Simulator faults
 * (ignored frames, a dropped link, a stopped simulator) and stops from timers drive the retry,
 * cancel and shutdown paths.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "LinkWorld.h"
#include "link/CommandLine.h"
#include "link/OnlineMode.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "platform/Texts.h"
#include "receiver/Workspace.h"
#include "support/FakeSound.h"

namespace {

using kvx::test::PumpUntil;
using kvx::test::Via;
using State = TOnlineMode::TState;

// The retry window: its steps and whether it is shown.
class FakeRetryWindow : public TProgressWindow {
 public:
  // Keeps the last step, so tests can watch the retry wait climb to 100.
  void SetProgress(int percent) override { Progress = percent; }
  void CloseWindow() override { Shown = false; }
  void ShowModal() override {}
  int Progress = 0;
  bool Shown = false;
};

// Online mode over the simulator with the window as a script: everything it
// is told is logged.
class OnlineWorld : public kvx::test::LinkWorld, public TOnlineWindow {
 public:
  // Members are built in declaration order, so dir, ws and both timers exist before battery,
  // history and mode take them; moving mode above them would hand it unbuilt objects.
  explicit OnlineWorld(Via via = Via::Tcp, const TLinkTiming& timing = kvx::test::FastTiming())
      : LinkWorld(via, timing),
        battery(kvx::test::UsTable(), dir.path()),
        history(kvx::test::UsTable(), dir.path()),
        mode(ws, *link, *rx, *this, onLineTimer, timeOutTimer) {
    onLineTimer.setInterval(50);
    // The timeout timer paces the retry wait; 1 ms keeps that wait short, and tests that must act
    // inside it lengthen it.
    timeOutTimer.setInterval(1);
    ws.AppDir = dir.path();
    QDir(dir.path()).mkdir(QStringLiteral("Sounds"));
    // The first test expects this copy's path among the sounds played, so it must sit under the
    // program folder's Sounds.
    QFile::copy(kvx::test::DataDir() + QStringLiteral("/Sounds/SBeep.wav"),
                dir.filePath(QStringLiteral("Sounds/SBeep.wav")));
    // With all three on, a first reception plays a tone and then the wave file, both
    // asynchronously.
    ws.Settings.Beep = true;
    ws.Settings.SoundCard = true;
    ws.Settings.SoundSpeaker = true;
    ws.Settings.FindLast = true;
    // Serial 12345, button 3 at position 6; the Memory view shows positions 1 to 6.
    ws.Records.resize(8);
    ws.Records[6].Serial = QStringLiteral("12345");
    ws.Records[6].Buttons = QStringLiteral("3");
    // Id 7 and the name Anna show up in the LowBatt.dat and History.dat lines checked later.
    ws.Records[6].UserID = 7;
    ws.Records[6].User[0] = QStringLiteral("Anna");
    ws.Views.MemoryViewEmpty = false;
    ws.RxFunctions.SingleRelay = 2;
    // Both lists write their files into dir, where FileLines reads them back.
    mode.SetLists(&battery, &history);
    mode.SetSound(&sound.Card(), &sound.Speaker());
    QObject::connect(link.get(), &TKomunikace::busyChanged, [this](bool busy) {
      if (!busy) ++busyEnds;
    });
  }
  // Stops online mode in the destructor body, while the timers, lists and link it uses still
  // exist.
  ~OnlineWorld() override { mode.StopOnline(); }

  // Logged in as at the end of the login command: the link closed.
  bool LogIn() {
    // LoggedIn is set by hand, as without it Online asks for the login first; ClearLog empties the
    // frames of the login, so later counts hold only online mode's own.
    if (!Login()) return false;
    ws.Link.LoggedIn = true;
    link->Zavri();
    ClearLog();
    return true;
  }
  bool GoOnline() {
    mode.MenuOnlineClick();
    // True only once the mode is polling and the receiver's command handler has left Idle, i.e.
    // the first poll is on the wire.
    return mode.State() == State::Polling && PumpUntil([&] { return !rx->Kom->Idle; });
  }
  QString ReadFrame() const {
    const int a = rx->Device.EventAddress;
    // The read of the 16 bytes from the event address; FramesOf counts the frames that begin with
    // it, i.e. the reads of a notice.
    return kvx::ReadRequest(u'7', a, a + 15);
  }
  bool WaitForReceptions(int count, int ms = 10000) {
    // Also waits for Polling, so checks after it see the reception's handling finished, not just
    // shown.
    return PumpUntil(
        [&] { return static_cast<int>(shown.size()) >= count && mode.State() == State::Polling; }, ms);
  }
  QStringList FileLines(const char* name) const {
    QFile f(dir.filePath(QLatin1String(name)));
    // A missing file gives an empty list; lines are split on CRLF with empty ones dropped.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }

  // TOnlineWindow
  void MenuLoginClick() override { log << QStringLiteral("login"); }
  // Logged, so tests can check that start and stop hold and free the commands in order.
  void DisableCommCommands(TLinkHold) override {
    log << QStringLiteral("disable");
    commandsEnabled = false;
  }
  void EnableCommCommands() override {
    log << QStringLiteral("enable");
    commandsEnabled = true;
  }
  // Not logged: the first test shows that reads leave the log at disable, on, enable.
  void ReadingReception(bool reading) override { commandsEnabled = !reading; }
  void ShowOnlineLook(bool online) override {
    log << (online ? QStringLiteral("on") : QStringLiteral("off"));
  }
  TProgressWindow* ShowRetryWindow(const QString& label) override {
    retryLabels << label;
    retry.Shown = true;
    // Stays true only if the link is busy and the commands held each time the retry window opens.
    busyInWait = busyInWait && link->Busy() && !commandsEnabled;
    return &retry;
  }
  void CloseRetryWindow() override { retry.Shown = false; }
  TViews Views() const override {
    // Views is const yet records this, hence the mutable field; it stays true only if every call
    // saw the link busy and the commands held.
    busyWhileHandled = busyWhileHandled && link->Busy() && !commandsEnabled;
    TViews v;
    // Rows 1 to 6 are the positions the Memory view shows, so the record at position 6 is in view.
    v.MemoryRows = std::vector<int>{1, 2, 3, 4, 5, 6};
    v.MonitoringMode = monitoring;
    return v;
  }
  // Its size is the count of receptions shown, which WaitForReceptions waits on.
  void ShowReception(const kvx::TReceptionOutcome& outcome) override { shown.push_back(outcome); }
  void MonitorReception(const QString& code, const QString& button) override {
    monitor << code + u'/' + button;
  }
  void ListsChanged() override { ++listsChanged; }

  QTemporaryDir dir;
  TWorkspace ws;
  QTimer onLineTimer;
  QTimer timeOutTimer;
  TBatt battery;
  THistory history;
  kvx::test::SoundRecorder sound;
  TOnlineMode mode;
  FakeRetryWindow retry;

  QStringList log;
  QStringList retryLabels;
  QStringList monitor;
  std::vector<kvx::TReceptionOutcome> shown;
  int listsChanged = 0;
  int busyEnds = 0;
  bool commandsEnabled = true;
  bool monitoring = false;
  // Mutable, as the const Views updates it.
  mutable bool busyWhileHandled = true;
  bool busyInWait = true;
};

TEST(OnlineModeTest, ReceptionsAreReadShownKeptAndSounded) {
  // The same checks run over TCP and over the pseudo-terminal, each on a fresh world.
  for (Via via : {Via::Tcp, Via::Serial}) {
    SCOPED_TRACE(kvx::test::ViaName(via));
    OnlineWorld w(via);
    ASSERT_TRUE(w.LogIn());
    ASSERT_TRUE(w.GoOnline());
    EXPECT_TRUE(w.ws.Link.Online);
    EXPECT_TRUE(w.link->Connected);
    EXPECT_EQ(w.log, (QStringList{"disable", "on", "enable"}));

    // Button 3 from serial 0112345 with its battery low.
    ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
    ASSERT_TRUE(w.WaitForReceptions(1));
    EXPECT_EQ(w.FramesOf(w.ReadFrame()), 1);
    const kvx::TReceptionOutcome& o = w.shown.back();
    EXPECT_EQ(o.LastTx, QStringLiteral("0112345"));
    EXPECT_EQ(o.LastBtn, QStringLiteral("3"));
    // Position 6 is where serial 12345 is kept, so the transmitter is already in memory and
    // AddEnabled stays false.
    EXPECT_EQ(o.LastMem, QStringLiteral("6"));
    EXPECT_TRUE(o.LowBattShown);
    EXPECT_EQ(o.MemoryMatch, 6);
    EXPECT_TRUE(o.SelectMatches);
    EXPECT_FALSE(o.AddEnabled);
    EXPECT_TRUE(w.busyWhileHandled);
    EXPECT_FALSE(w.link->Busy());
    EXPECT_TRUE(w.commandsEnabled);
    // One tone and the wave file, once for this reception only.
    EXPECT_EQ(w.sound.Calls(), (QStringList{"async tone 1000/100",
                                            "async " + w.dir.filePath(QStringLiteral("Sounds/SBeep.wav"))}));
    ASSERT_EQ(w.battery.Items().size(), 1u);
    EXPECT_EQ(w.battery.Items()[0].Code, QStringLiteral("0112345"));
    EXPECT_EQ(w.battery.Items()[0].UserID, 7);
    ASSERT_EQ(w.FileLines("LowBatt.dat").size(), 1);
    // The second field changes from 0 to 1 and back as later receptions report the battery, while
    // the file keeps one line per transmitter.
    EXPECT_TRUE(w.FileLines("LowBatt.dat")[0].startsWith(QStringLiteral("0112345#0#")));
    EXPECT_TRUE(w.FileLines("LowBatt.dat")[0].endsWith(QStringLiteral("#7#Anna####")));

    // Polling again: the battery changed, then is low again; another transmitter follows.
    ASSERT_TRUE(w.sim.Receive(3, "0112345", false, 5));
    ASSERT_TRUE(w.WaitForReceptions(2));
    EXPECT_TRUE(w.FileLines("LowBatt.dat")[0].startsWith(QStringLiteral("0112345#1#")));
    ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
    ASSERT_TRUE(w.WaitForReceptions(3));
    EXPECT_TRUE(w.FileLines("LowBatt.dat")[0].startsWith(QStringLiteral("0112345#0#")));
    // A transmitter not in the records: AddEnabled turns true.
    ASSERT_TRUE(w.sim.Receive(1, "0154321", false, 0));
    ASSERT_TRUE(w.WaitForReceptions(4));
    EXPECT_EQ(w.shown.back().LastMem, QStringLiteral("1"));
    EXPECT_TRUE(w.shown.back().AddEnabled);
    const QStringList history = w.FileLines("History.dat");
    // The newest first.
    ASSERT_EQ(history.size(), 4);
    EXPECT_TRUE(history[0].startsWith(QStringLiteral("0154321#1#")));
    EXPECT_TRUE(history[1].startsWith(QStringLiteral("0112345#3#")));
    EXPECT_TRUE(history[1].contains(QStringLiteral("#1#7#Anna####")));
    EXPECT_EQ(w.FileLines("LowBatt.dat").size(), 1);
    EXPECT_EQ(w.monitor, QStringList());

    // A manual refresh reads the same reception again: no sound, no second history entry.
    w.sound.Clear();
    // The refresh runs at once: the fifth shown outcome is there when the call returns.
    w.mode.BtnRefreshClick();
    EXPECT_EQ(w.shown.size(), 5u);
    EXPECT_EQ(w.sound.Calls(), QStringList());
    EXPECT_EQ(w.FileLines("History.dat").size(), 4);
    EXPECT_FALSE(w.ws.Link.ManualRefresh);
    EXPECT_EQ(w.mode.State(), State::Polling);

    // The receptions held the commands as reads, not as a start.
    EXPECT_EQ(w.log, (QStringList{"disable", "on", "enable"}));
    w.log.clear();
    // A second Online click turns the mode off: the link closes and the handler goes idle.
    w.mode.MenuOnlineClick();
    EXPECT_EQ(w.mode.State(), State::Offline);
    EXPECT_FALSE(w.ws.Link.Online);
    EXPECT_FALSE(w.link->Connected);
    EXPECT_TRUE(w.rx->Kom->Idle);
    EXPECT_EQ(w.log, QStringList{"off"});
    EXPECT_EQ(w.messages.Texts(), QStringList());
  }
}

TEST(OnlineModeTest, MonitoringModeHandsEveryReceptionToTheMonitorWithoutABeep) {
  OnlineWorld w;
  w.monitoring = true;
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  ASSERT_TRUE(w.sim.Receive(3, "0112345", false, 5));
  ASSERT_TRUE(w.WaitForReceptions(1));
  std::array<std::uint8_t, 16> nothing{};
  nothing[9] = nothing[10] = 0xFF;
  // A notice of zero code; it still reaches the monitor and is shown with the transmitter as "-".
  w.sim.Receive(nothing);
  ASSERT_TRUE(w.WaitForReceptions(2));
  EXPECT_EQ(w.monitor, (QStringList{"0112345/3", "0000000/0"}));
  EXPECT_EQ(w.shown.back().LastTx, QStringLiteral("-"));
  EXPECT_EQ(w.sound.Calls(), QStringList());
  // Only the first reception reaches History.dat.
  EXPECT_EQ(w.FileLines("History.dat").size(), 1);
}

TEST(OnlineModeTest, AFailedReadIsRetriedAfterTheWaitHoldingTheLink) {
  OnlineWorld w;
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  // The first read goes unanswered.
  w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, w.sim.FrameCount() + 1});
  // A 3 ms step stretches the wait enough for the tests to see it half done while the link is
  // still held.
  w.timeOutTimer.setInterval(3);
  ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
  ASSERT_TRUE(PumpUntil([&] { return w.mode.State() == State::RetryWait; }));
  // Cleared once the wait has begun, so the retried read gets its answer.
  w.sim.ClearFaults();
  EXPECT_EQ(w.retryLabels, QStringList{w.Text(kvx::txt::kProgressOnlineRetry)});
  EXPECT_TRUE(w.busyInWait);
  ASSERT_TRUE(PumpUntil([&] { return w.retry.Progress >= 50; }));
  EXPECT_TRUE(w.link->Busy());
  EXPECT_FALSE(w.commandsEnabled);
  ASSERT_TRUE(w.WaitForReceptions(1));
  EXPECT_EQ(w.retry.Progress, 100);
  EXPECT_FALSE(w.retry.Shown);
  EXPECT_EQ(w.shown.back().LastTx, QStringLiteral("0112345"));
  EXPECT_FALSE(w.link->Busy());
  EXPECT_TRUE(w.commandsEnabled);
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

// A receiver that answers no more after its notice: each failed attempt of
// the read is shown from the first one on, and Online ends the read within
// the attempt under way instead of after all of them.
TEST(OnlineModeTest, FailedAttemptsOfAReadShowAndOnlineEndsItWithinOne) {
  for (Via via : {Via::Tcp, Via::Serial}) {
    SCOPED_TRACE(kvx::test::ViaName(via));
    OnlineWorld w(via);
    ASSERT_TRUE(w.LogIn());
    ASSERT_TRUE(w.GoOnline());
    std::vector<int> shown;
    // Records each new value of the retry count the workspace reports.
    QObject::connect(&w.ws, &TWorkspace::changed, [&] {
      if (shown.empty() || shown.back() != w.ws.Link.ReceptionRetries)
        shown.push_back(w.ws.Link.ReceptionRetries);
    });
    // From the next frame on, every frame goes unanswered.
    w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, w.sim.FrameCount() + 1, kvx::rxsim::kAllFrames});
    int framesAtClick = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // Fires once, at the second failed attempt: it notes how many reads were sent then and turns
      // online mode off.
      if (framesAtClick >= 0 || w.ws.Link.ReceptionRetries < 2) return;
      framesAtClick = w.FramesOf(w.ReadFrame());
      w.mode.MenuOnlineClick();
    });
    watch.start(5);
    ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
    ASSERT_TRUE(PumpUntil([&] { return framesAtClick >= 0 && w.mode.State() == State::Offline; }, 30000));
    ASSERT_GE(shown.size(), 3u);
    // The count shows from the first attempt on and is reset to 0 at the end.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(shown.back(), 0);
    // At most the read under way follows the click, not all the remaining attempts.
    EXPECT_LE(w.FramesOf(w.ReadFrame()), framesAtClick + 1);
    EXPECT_TRUE(w.retryLabels.isEmpty());
    EXPECT_EQ(w.messages.Texts(), QStringList());
    EXPECT_FALSE(w.ws.Link.Online);
    EXPECT_FALSE(w.link->Connected);
    EXPECT_FALSE(w.link->Busy());
    EXPECT_TRUE(w.commandsEnabled);
  }
}

TEST(OnlineModeTest, CancelInTheRetryWaitEndsOnlineModeAndClosesTheLink) {
  OnlineWorld w;
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  // 300 ms keeps the wait open long enough for the cancel to land in it.
  w.timeOutTimer.setInterval(300);
  w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, w.sim.FrameCount() + 1});
  ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
  ASSERT_TRUE(PumpUntil([&] { return w.mode.State() == State::RetryWait; }));
  // The mode reads the flag during the wait and ends online mode instead of retrying.
  w.retry.Cancelled = true;
  ASSERT_TRUE(PumpUntil([&] { return w.mode.State() == State::Offline; }, 1000));
  EXPECT_FALSE(w.retry.Shown);
  EXPECT_FALSE(w.ws.Link.Online);
  EXPECT_FALSE(w.link->Connected);
  EXPECT_FALSE(w.link->Busy());
  EXPECT_TRUE(w.commandsEnabled);
  EXPECT_EQ(w.shown.size(), 0u);
}

TEST(OnlineModeTest, TheSeventhFailedReadEndsOnlineMode) {
  TLinkTiming timing = kvx::test::FastTiming();
  // A 20 ms character limit lets each unanswered read fail fast; six waits come before the seventh
  // failure ends the mode with its message.
  timing.TcpCharMs = 20;
  OnlineWorld w(Via::Tcp, timing);
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, w.sim.FrameCount() + 1});
  ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
  ASSERT_TRUE(PumpUntil([&] { return w.mode.State() == State::Offline; }, 30000));
  EXPECT_EQ(w.retryLabels.size(), 6);
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(kvx::txt::kOnlineSeventhReadFailed)});
  EXPECT_FALSE(w.ws.Link.Online);
  EXPECT_FALSE(w.link->Connected);
  EXPECT_FALSE(w.link->Busy());
  EXPECT_TRUE(w.commandsEnabled);
}

TEST(OnlineModeTest, ModelsWithoutOnlineModeOpenNoConnection) {
  OnlineWorld w;
  ASSERT_TRUE(w.LogIn());
  // The login closes its connection; the simulator sees it go in its own time.
  ASSERT_FALSE(w.link->Connected);
  // Waits for the simulator to see the login's connection go, so zero clients later shows that no
  // new one was opened.
  ASSERT_TRUE(PumpUntil([&] { return w.sim.TcpClients() == 0; }));
  const int frames = w.sim.FrameCount();
  for (const char* model : {"MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO"}) {
    w.messages.Clear();
    w.rx->Device.Model = QLatin1String(model);
    // Each model is refused with a message, before any frame is sent or the commands are held.
    w.mode.MenuOnlineClick();
    EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(kvx::txt::kOnlineNotSupported)}) << model;
    EXPECT_EQ(w.mode.State(), State::Offline);
  }
  EXPECT_FALSE(w.link->Connected);
  EXPECT_EQ(w.sim.TcpClients(), 0);
  EXPECT_EQ(w.sim.FrameCount(), frames);
  EXPECT_EQ(w.log, QStringList());
}

TEST(OnlineModeTest, NotLoggedInTheLoginRunsFirst) {
  OnlineWorld w;
  w.mode.MenuOnlineClick();
  EXPECT_EQ(w.log, QStringList{"login"});
  EXPECT_EQ(w.mode.State(), State::Offline);
}

TEST(OnlineModeTest, AStopJustAfterANoticeSendsNothingMore) {
  for (Via via : {Via::Tcp, Via::Serial}) {
    SCOPED_TRACE(kvx::test::ViaName(via));
    OnlineWorld w(via);
    // A 500 ms pause, caught while running, so the stop falls between the notice and the next
    // step.
    w.onLineTimer.setInterval(500);
    ASSERT_TRUE(w.LogIn());
    ASSERT_TRUE(w.GoOnline());
    ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
    ASSERT_TRUE(PumpUntil([&] { return w.onLineTimer.isActive(); }));
    const int frames = w.sim.FrameCount();
    w.mode.StopOnline();
    // Pumps for the full 800 ms, letting any pending timer fire before the frame count is checked.
    PumpUntil([] { return false; }, 800);
    EXPECT_EQ(w.sim.FrameCount(), frames);
    EXPECT_EQ(w.mode.State(), State::Offline);
    EXPECT_TRUE(w.rx->Kom->Idle);
    EXPECT_TRUE(w.rx->Kom->Command().isEmpty());
    EXPECT_TRUE(w.shown.empty());
  }
}

TEST(OnlineModeTest, KeepAliveWhileIdleAndPollingAfterAReception) {
  TLinkTiming timing = kvx::test::FastTiming();
  timing.KeepAliveMs = 100;
  OnlineWorld w(Via::Tcp, timing);
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  const auto alive = [&] {
    int n = 0;
    // Each keep-alive arrives as a lone "S" chunk; at 100 ms, three come soon when nothing else is
    // sent.
    for (const auto& chunk : w.sim.InputChunks()) n += chunk.bytes == "S";
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return alive() >= 3; }, 3000));
  ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
  ASSERT_TRUE(w.WaitForReceptions(1));
  // Cleared so the keep-alives are counted again after the reception's polling.
  w.sim.ClearLog();
  ASSERT_TRUE(PumpUntil([&] { return alive() >= 3; }, 3000));
  ASSERT_TRUE(w.sim.Receive(1, "0154321", false, 0));
  ASSERT_TRUE(w.WaitForReceptions(2));
  EXPECT_EQ(w.messages.Texts(), QStringList());
}

TEST(OnlineModeTest, ALinkDroppedUnderAReadIsOpenedAgain) {
  OnlineWorld w;
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  // The link drops at the next frame only; one retry window opens, and the read after it succeeds
  // over a new connection.
  w.sim.AddFault({kvx::RxSim::FaultKind::Drop, w.sim.FrameCount() + 1, w.sim.FrameCount() + 1, 0});
  ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
  ASSERT_TRUE(w.WaitForReceptions(1));
  EXPECT_EQ(w.retryLabels.size(), 1);
  EXPECT_EQ(w.shown.back().LastTx, QStringLiteral("0112345"));
  EXPECT_TRUE(w.link->Connected);
  EXPECT_TRUE(w.ws.Link.Online);
}

// The simulator gone: the TCP connection closes, the pseudo-terminal hangs up.
TEST(OnlineModeTest, ALinkDroppedWhileIdleEndsOnlineMode) {
  for (const Via via : {Via::Tcp, Via::Serial}) {
    SCOPED_TRACE(kvx::test::ViaName(via));
    TLinkTiming timing = kvx::test::FastTiming();
    timing.KeepAliveMs = 100;
    OnlineWorld w(via, timing);
    ASSERT_TRUE(w.LogIn());
    ASSERT_TRUE(w.GoOnline());
    // Stops the simulator while the mode idles between keep-alives.
    w.sim.Stop();
    ASSERT_TRUE(PumpUntil([&] { return w.mode.State() == State::Offline; }, 5000));
    EXPECT_FALSE(w.ws.Link.Online);
    EXPECT_FALSE(w.link->Connected);
    EXPECT_TRUE(w.rx->Kom->Idle);
    // The failure message comes exactly once, even if several reads failed.
    EXPECT_EQ(w.messages.Texts().count(w.Text(kvx::txt::kOnlineSeventhReadFailed)), 1);
    EXPECT_EQ(w.log.last(), QStringLiteral("off"));
    EXPECT_TRUE(w.commandsEnabled);
    EXPECT_FALSE(w.link->Busy());
  }
}

}  // namespace

namespace {

TEST(OnlineModeTest, AStopDuringAReadFollowsTheRead) {
  OnlineWorld w;
  ASSERT_TRUE(w.LogIn());
  ASSERT_TRUE(w.GoOnline());
  w.sim.AddFault({kvx::RxSim::FaultKind::IgnoreFrame, w.sim.FrameCount() + 1});
  // Inside the read's own wait: the stop is noted, the read goes on.
  bool stopped = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Acts once, on the first tick found in Reading: the stop must leave the read in its own wait,
    // the link held.
    if (stopped || w.mode.State() != State::Reading) return;
    stopped = true;
    w.mode.StopOnline();
    EXPECT_EQ(w.mode.State(), State::Reading);
    EXPECT_TRUE(w.link->Busy());
  });
  watch.start(5);
  ASSERT_TRUE(w.sim.Receive(3, "0112345", true, 5));
  // The mode goes offline only after the read has ended, and neither a retry window nor a
  // reception follows.
  ASSERT_TRUE(PumpUntil([&] { return stopped && w.mode.State() == State::Offline; }));
  EXPECT_TRUE(w.retryLabels.isEmpty());
  EXPECT_TRUE(w.shown.empty());
  EXPECT_FALSE(w.ws.Link.Online);
  EXPECT_FALSE(w.link->Connected);
  EXPECT_FALSE(w.link->Busy());
  EXPECT_TRUE(w.commandsEnabled);
}

}  // namespace
