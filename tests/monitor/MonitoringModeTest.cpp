#include <gtest/gtest.h>

#include "MonitorWorld.h"
#include "monitor/MonitoringMode.h"

using namespace monitor_test;

namespace {

class ScriptedShell : public TMonitoringShell {
 public:
  bool LoggedInNow = false;
  bool LoginSucceeds = false;
  bool OnlineNow = false;
  bool OnlineStarts = true;
  QStringList Calls;

  bool LoggedIn() const override { return LoggedInNow; }
  void Login() override {
    Calls << "Login";
    LoggedInNow = LoginSucceeds;
  }
  bool Online() const override { return OnlineNow; }
  void StartOnline() override {
    Calls << "StartOnline";
    OnlineNow = OnlineStarts;
  }
  void StopOnline() override {
    Calls << "StopOnline";
    OnlineNow = false;
  }
  void ShowMessagesPanel(bool shown) override { Calls << (shown ? "Panel" : "Normal"); }
};

// Seven messages, each active with its own window, activated in index order.
void ActivateSeven(MonitorWorld& w) {
  std::vector<TMonitorData> messages;
  for (int i = 0; i < 7; ++i) {
    messages.push_back(Msg(QStringLiteral("m%1").arg(i), {Ev("x012345", "1")}));
    messages.back().ShowWindow = true;
  }
  w.SetMessages(messages);
  w.Monitor.Prijem("x012345", "1");
  ASSERT_EQ(w.Monitor.ActiveCount, 7);
}

std::vector<bool> Ticks(const MonitorWorld& w) {
  std::vector<bool> ticks;
  for (const TMonitorData& m : w.Monitor.Messages) ticks.push_back(m.Checked);
  return ticks;
}

}  // namespace

TEST(MonitoringMode, EnterAndLeave) {
  struct Case {
    const char* name;
    bool loggedIn, loginSucceeds, online, onlineStarts;
    QStringList enter;
    bool running;
    QStringList leave;
    bool onlineAfter;
  };
  const Case cases[] = {
      {.name = "logged in, online",
       .loggedIn = true,
       .loginSucceeds = false,
       .online = true,
       .onlineStarts = true,
       .enter = {"Panel"},
       .running = true,
       .leave = {"Normal"},
       .onlineAfter = true},
      {.name = "logged in, offline",
       .loggedIn = true,
       .loginSucceeds = false,
       .online = false,
       .onlineStarts = true,
       .enter = {"StartOnline", "Panel"},
       .running = true,
       .leave = {"StopOnline", "Normal"},
       .onlineAfter = false},
      {.name = "login succeeds",
       .loggedIn = false,
       .loginSucceeds = true,
       .online = false,
       .onlineStarts = true,
       .enter = {"Login", "StartOnline", "Panel"},
       .running = true,
       .leave = {"StopOnline", "Normal"},
       .onlineAfter = false},
      {.name = "login fails",
       .loggedIn = false,
       .loginSucceeds = false,
       .online = false,
       .onlineStarts = true,
       .enter = {"Login"},
       .running = false,
       .leave = {},
       .onlineAfter = false},
      {.name = "online fails",
       .loggedIn = true,
       .loginSucceeds = false,
       .online = false,
       .onlineStarts = false,
       .enter = {"StartOnline"},
       .running = false,
       .leave = {},
       .onlineAfter = false},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    ScriptedShell shell;
    shell.LoggedInNow = c.loggedIn;
    shell.LoginSucceeds = c.loginSucceeds;
    shell.OnlineNow = c.online;
    shell.OnlineStarts = c.onlineStarts;
    TMonitoringMode mode(w.Monitor, shell);
    mode.MenuMonitorClick();
    EXPECT_EQ(shell.Calls, c.enter) << c.name;
    EXPECT_EQ(mode.Running(), c.running) << c.name;
    if (!c.running) continue;
    EXPECT_EQ(w.Windows.Grid.Cells.size(), 1u) << c.name;
    shell.Calls.clear();
    mode.MonitorEndButtonClick();
    EXPECT_EQ(shell.Calls, c.leave) << c.name;
    EXPECT_FALSE(mode.Running()) << c.name;
    EXPECT_EQ(shell.OnlineNow, c.onlineAfter) << c.name;
  }
}

TEST(MonitoringMode, SelectAllTickDeactiveAndExit) {
  MonitorWorld w;
  ActivateSeven(w);
  ScriptedShell shell;
  shell.LoggedInNow = shell.OnlineNow = true;
  TMonitoringMode mode(w.Monitor, shell);
  mode.MenuMonitorClick();
  TGridRows rows = w.Windows.Grid;
  ASSERT_EQ(rows.Positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

  w.Monitor.SelectAll(rows, true);
  EXPECT_EQ(Ticks(w), std::vector<bool>(7, true));
  // Clicking one box unticks Select All (all off), then ticks that message.
  w.Monitor.SelectAll(rows, false);
  w.Monitor.ToggleChecked(rows, 3);
  w.Monitor.ToggleChecked(rows, 5);
  w.Monitor.ToggleChecked(rows, 0);  // the header row
  w.Monitor.ToggleChecked(rows, 8);  // past the end
  EXPECT_EQ(Ticks(w), (std::vector<bool>{false, false, true, false, true, false, false}));

  w.Sound.Calls.clear();
  w.Monitor.Deactive(rows);
  EXPECT_EQ(w.Orders(), (std::vector<int>{1, 2, 0, 3, 0, 4, 5}));
  EXPECT_EQ(Ticks(w), std::vector<bool>(7, false));
  EXPECT_EQ(w.Sound.Calls, (QStringList{"Silence", "Silence"}));
  EXPECT_EQ(w.Windows.Grid.Positions, (std::vector<int>{1, 2, 4, 6, 7}));
  for (const TMonitorData& m : w.Monitor.Messages) EXPECT_FALSE(m.ChangedThisReception);

  // The old rows again: their ticked messages are no longer active, nothing changes.
  w.Monitor.Deactive(rows);
  EXPECT_EQ(w.Monitor.ActiveCount, 5);

  // Deactive with nothing ticked only refreshes the grid.
  w.Windows.Grid = {};
  w.Monitor.Deactive(w.Monitor.MessageGridRows());
  EXPECT_EQ(w.Monitor.ActiveCount, 5);
  EXPECT_EQ(w.Windows.Grid.Positions.size(), 5u);

  mode.MonitorEndButtonClick();
  EXPECT_EQ(w.Monitor.ActiveCount, 0);
  EXPECT_TRUE(w.Windows.Open.empty());
  EXPECT_EQ(w.Sound.Calls.back(), "Silence");
  EXPECT_EQ(w.Windows.Grid.Positions, std::vector<int>{0});
  EXPECT_EQ(shell.Calls.back(), "Normal");
  EXPECT_FALSE(mode.Running());
  for (const TWindowSlot& s : w.Monitor.WindowSlots) EXPECT_EQ(s.MessageIndex, -1);
}

TEST(MonitoringMode, BlinkTimerTogglesThePhaseAndBlinksTheWindows) {
  MonitorWorld w;
  std::vector<TMonitorData> messages = {Msg("a", {Ev("x012345", "1")})};
  messages[0].ShowWindow = messages[0].Blink = true;
  messages[0].ColorType = 6;
  w.SetMessages(messages);
  w.Monitor.Prijem("x012345", "1");
  ScriptedShell shell;
  TMonitoringMode mode(w.Monitor, shell);
  const QColor white(255, 255, 255), black(0, 0, 0);
  for (const auto& [phase, back] : {std::pair{true, white}, {false, black}, {true, white}}) {
    mode.BlinkTimerTimer();
    EXPECT_EQ(w.Monitor.BlinkPhase, phase);
    EXPECT_EQ(w.Windows.Styles[0].BackColor, back);
  }
}
