#include <gtest/gtest.h>

#include "MonitorWorld.h"
#include "monitor/MonitorStyle.h"

using namespace monitor_test;

TEST(TlacitkaSouhlasi, MatchesEqualTextsOrHexDigitsSharingABit) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  const Case cases[] = {
      {"3", "1", true},
      {"3", "4", false},
      {"0", "0", true},
      {"0", "1", false},
      {"A=1,B=0", "A=1,B=0", true},
      {"A=1,B=0", "A=0,B=1", false},
      {"", "", true},
      {"1", "10", false},
      {"G", "G", true},
      {"G", "1", false},
      {"10", "20", true},
      {"F", "8", true},
      {"9", "6", false},
      {"Ini", "F", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TMonitor::TlacitkaSouhlasi(c.a, c.b), c.match) << c.a << " / " << c.b;
    EXPECT_EQ(TMonitor::TlacitkaSouhlasi(c.b, c.a), c.match) << c.b << " / " << c.a;
  }
}

TEST(InputButtonText, InputTypesGetInputTextsOthersKeepTheDigit) {
  const char* const cases[][3] = {
      {"A012345", "3", "A=0,B=0"}, {"A012345", "6", "A=1,B=0"}, {"A312345", "9", "A=0,B=1"},
      {"A012345", "C", "A=1,B=1"}, {"A012345", "F", "Ini"},     {"A012345", "1", "1"},
      {"x012345", "6", "6"},       {"a012345", "6", "6"},       {"", "3", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(TMonitor::InputButtonText(c[0], c[1]), QString(c[2])) << c[0] << c[1];
}

// One reception after another on a set-up of messages; orders and sound calls afterwards.
TEST(Prijem, ReceptionsActivateAndDeactivate) {
  struct Case {
    const char* name;
    std::vector<TMonitorData> messages;
    std::vector<std::pair<QString, QString>> receptions;
    std::vector<int> orders;
    QStringList sound;
  };
  const std::vector<Case> cases = {
      {"shared bit", {Msg("m", {Ev("x012345", "3")})}, {{"x012345", "1"}}, {1}, {"Sound 0"}},
      {"no shared bit", {Msg("m", {Ev("x012345", "3")})}, {{"x012345", "4"}}, {0}, {}},
      {"other serial", {Msg("m", {Ev("x012345", "3")})}, {{"x012346", "3"}}, {0}, {}},
      {"prefix ignored", {Msg("m", {Ev("y712345", "3")})}, {{"x012345", "3"}}, {1}, {"Sound 0"}},
      {"input type", {Msg("m", {Ev("A312345", "A=1,B=0")})}, {{"A312345", "6"}}, {1}, {"Sound 0"}},
      {"input type, other prefix",
       {Msg("m", {Ev("A312345", "A=1,B=0")})},
       {{"A012345", "6"}},
       {1},
       {"Sound 0"}},
      {"no conversion without A", {Msg("m", {Ev("A312345", "A=1,B=0")})}, {{"x012345", "6"}}, {0}, {}},
      {"Ini", {Msg("m", {Ev("A312345", "Ini")})}, {{"A312345", "F"}}, {1}, {"Sound 0"}},
      {"same event toggles",
       {Msg("m", {Ev("x012345", "1")}, {Ev("x012345", "1")})},
       {{"x012345", "1"}, {"x012345", "1"}, {"x012345", "1"}},
       {1},
       {"Sound 0", "Silence", "Sound 0"}},
      {"short codes never match",
       {Msg("m", {Ev("x1", "1"), Ev("", "")})},
       {{"x1", "1"}, {"", ""}, {"x0", "1"}},
       {0},
       {}},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.SetMessages(c.messages);
    for (const auto& [code, button] : c.receptions) w.Monitor.Prijem(code, button);
    EXPECT_EQ(w.Orders(), c.orders) << c.name;
    EXPECT_EQ(w.Sound.Calls, c.sound) << c.name;
    for (const TMonitorData& m : w.Monitor.Messages) EXPECT_FALSE(m.ChangedThisReception) << c.name;
  }
}

TEST(Prijem, OrdersFollowActivationAndCloseUpOnDeactivation) {
  MonitorWorld w;
  std::vector<TMonitorData> messages;
  for (const char* t : {"one", "two", "three"}) {
    messages.push_back(Msg(t, {Ev("x011111", "1")}));
    messages.back().SoundKind = 4;
  }
  messages[1].Deactivation = {Ev("x022222", "2")};
  messages[2].SoundKind = 6;
  messages[2].SoundFile = "/s/own.wav";
  messages[2].ShowWindow = false;
  w.SetMessages(messages);

  w.Monitor.Prijem("x011111", "1");
  EXPECT_EQ(w.Orders(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w.Monitor.ActiveCount, 3);
  EXPECT_EQ(w.Sound.Calls, (QStringList{"Sound 4", "Sound 4", "Sound 6 /s/own.wav"}));
  ASSERT_EQ(w.Windows.Grid.Cells.size(), 3u);
  EXPECT_EQ(w.Windows.Grid.Cells[0], (QStringList{"", "1", "one", "04.03.2026 05:06:07"}));
  EXPECT_EQ(w.Windows.Grid.Positions, (std::vector<int>{1, 2, 3}));

  w.Sound.Calls.clear();
  w.Monitor.Prijem("x022222", "2");
  EXPECT_EQ(w.Orders(), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(w.Monitor.ActiveCount, 2);
  EXPECT_EQ(w.Sound.Calls, QStringList{"Silence"});
  EXPECT_EQ(w.Windows.Grid.Positions, (std::vector<int>{1, 3}));
  EXPECT_EQ(w.Windows.Grid.Header, (QStringList{"", "T232", "T233", "T239"}));
}

TEST(Prijem, WindowsOpenInSlotsAndAreRaisedInGridOrder) {
  MonitorWorld w;
  std::vector<TMonitorData> messages;
  for (const char* t : {"a", "b", "c"}) {
    messages.push_back(Msg(t, {Ev("x0ABCDE", "8")}, {Ev("x0ABCDE", "4")}));
    messages.back().ShowWindow = true;
    messages.back().ColorType = 2;
  }
  messages[0].Activation = {Ev("x0AAAAA", "8")};
  messages[1].BringToFront = true;
  w.SetMessages(messages);

  w.Monitor.Prijem("x0AAAAA", "8");
  w.Monitor.Prijem("x0ABCDE", "8");
  EXPECT_EQ(w.Windows.Calls, (QStringList{"Open 0 at 10,10", "Raise 0", "Front", "Open 1 at 210,10",
                                          "Open 2 at 410,10", "Raise 0", "Raise 1", "Raise 2"}));
  EXPECT_EQ(w.Windows.Open[1].Caption, "T232 2");
  EXPECT_EQ(w.Windows.Open[1].Text, "b");
  EXPECT_EQ(w.Windows.Open[1].Style, MessageStyle(w.Monitor.Messages[1], false));

  // Deactivating the first frees slot 0, which the next window takes.
  w.Monitor.DeaktivujZpravu(0);
  EXPECT_EQ(w.Windows.Calls.back(), "Close 0");
  EXPECT_EQ(w.Monitor.WindowSlots[0].MessageIndex, -1);
  w.Monitor.Messages[0].ChangedThisReception = false;
  w.Windows.Calls.clear();
  w.Monitor.AktivujZpravu(0);
  EXPECT_EQ(w.Windows.Calls, QStringList{"Open 0 at 10,10"});
  EXPECT_EQ(w.Monitor.Messages[0].ActiveOrder, 3);
}

TEST(WindowSlots, TiledWithinTheWorkArea) {
  struct Case {
    QSize area;
    std::vector<std::pair<int, int>> expected;  // (left, top)
  };
  const Case cases[] = {
      {{1024, 768}, {{10, 10}, {210, 10}, {410, 10}, {610, 10}, {810, 10}, {10, 160}, {210, 160}}},
      {{450, 320}, {{10, 10}, {210, 10}, {10, 160}, {210, 160}, {10, 10}, {210, 10}}},
      {{100, 100}, {{10, 10}, {10, 10}, {10, 10}, {10, 10}}},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.Windows.Area = c.area;
    std::vector<std::pair<int, int>> placed;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const int s = w.Monitor.FreeWindowSlot();
      EXPECT_EQ(s, static_cast<int>(i));
      w.Monitor.WindowSlots[s].MessageIndex = static_cast<int>(i);
      placed.emplace_back(w.Monitor.WindowSlots[s].Left, w.Monitor.WindowSlots[s].Top);
    }
    EXPECT_EQ(placed, c.expected) << c.area.width() << "x" << c.area.height();
    w.Monitor.WindowSlots[3].MessageIndex = -1;
    w.Monitor.WindowSlots[1].MessageIndex = -1;
    EXPECT_EQ(w.Monitor.FreeWindowSlot(), c.expected.size() > 1 ? 1 : static_cast<int>(c.expected.size()));
  }
}

// A window larger than a slot's step pushes the next slot on by its own size: to its right on the row,
// below the tallest window of the row on the next one; a window smaller keeps the steps of 200 and 150.
TEST(WindowSlots, StepByTheRoomTheirWindowsTook) {
  struct Case {
    const char* name;
    QSize area;
    std::vector<QSize> extents;                 // frame included; empty: no size known
    std::vector<std::pair<int, int>> expected;  // (left, top)
  };
  const Case cases[] = {
      {"wide windows",
       {1024, 768},
       {{310, 226}, {250, 180}, {200, 150}, {320, 226}},
       {{10, 10}, {320, 10}, {570, 10}, {770, 10}}},
      {"the next row below the tallest",
       {750, 768},
       {{310, 226}, {250, 180}, {204, 240}, {204, 170}},
       {{10, 10}, {320, 10}, {10, 236}, {214, 236}}},
      {"small or unknown windows keep the steps",
       {1024, 768},
       {{150, 120}, {}, {}},
       {{10, 10}, {210, 10}, {410, 10}}},
      {"back to the top when the next row would pass the bottom",
       {700, 380},
       {{400, 240}, {300, 240}, {400, 240}},
       {{10, 10}, {410, 10}, {10, 10}}},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.Windows.Area = c.area;
    std::vector<TMonitorData> messages;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      messages.push_back(Msg(QStringLiteral("m%1").arg(i), {Ev("x012345", "1")}));
      messages.back().ShowWindow = true;
    }
    w.SetMessages(messages);
    w.Windows.Extents.assign(c.extents.begin(), c.extents.end());
    w.Monitor.Prijem("x012345", "1");
    std::vector<std::pair<int, int>> placed;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      placed.emplace_back(w.Windows.Open[static_cast<int>(i)].Left, w.Windows.Open[static_cast<int>(i)].Top);
    EXPECT_EQ(placed, c.expected) << c.name;
  }
}

TEST(MessageStyle, SchemesAndBlinkPhases) {
  const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), blue(0, 0, 255), yellow(255, 255, 0),
      green(0, 255, 0), magenta(255, 0, 255);
  struct Case {
    int scheme;
    QColor back, text;
  };
  const Case schemes[] = {{0, white, black}, {1, red, black},    {2, blue, yellow},
                          {3, green, black}, {4, yellow, black}, {5, magenta, black},
                          {6, black, white}, {7, white, black},  {-1, white, black}};
  for (const Case& c : schemes) {
    for (bool blink : {false, true}) {
      for (bool phase : {false, true}) {
        TMonitorData m;
        m.ColorType = c.scheme;
        m.Blink = blink;
        m.FontSize = 14;
        const TMessageStyle s = MessageStyle(m, phase);
        QColor back = c.back, text = c.text;
        if (blink && phase) {
          back = c.back == black ? white : black;
          text = c.back == black ? black : c.back;
        }
        EXPECT_EQ(s.BackColor, back) << c.scheme << blink << phase;
        EXPECT_EQ(s.TextColor, text) << c.scheme << blink << phase;
        EXPECT_EQ(s.FontSize, 14);
        EXPECT_EQ(s.Blinks, blink);
      }
    }
  }
  EXPECT_EQ(SwatchColor(3), QColor(0, 128, 0));
  EXPECT_EQ(SwatchColor(6), black);
  EXPECT_EQ(SwatchColor(9), white);
}

TEST(BlikniOkna, RestylesEveryOpenWindowForThePhase) {
  MonitorWorld w;
  std::vector<TMonitorData> messages = {Msg("blinks", {Ev("x011111", "1")}),
                                        Msg("steady", {Ev("x011111", "1")}),
                                        Msg("no window", {Ev("x011111", "1")})};
  messages[0].Blink = true;
  messages[0].ColorType = 1;
  messages[0].ShowWindow = messages[1].ShowWindow = true;
  messages[2].Blink = true;
  w.SetMessages(messages);
  w.Monitor.Prijem("x011111", "1");
  for (bool phase : {true, false}) {
    w.Monitor.BlinkPhase = phase;
    w.Monitor.BlikniOkna();
    ASSERT_EQ(w.Windows.Styles.size(), 2u);
    EXPECT_EQ(w.Windows.Styles[0].BackColor, phase ? QColor(0, 0, 0) : QColor(255, 0, 0));
    EXPECT_EQ(w.Windows.Styles[1], MessageStyle(w.Monitor.Messages[1], phase));
  }
}

TEST(MessageGridRows, OrdersTimesAndBlankGrid) {
  MonitorWorld w;
  w.SetMessages({Msg("a"), Msg("b")});
  TGridRows rows = w.Monitor.MessageGridRows();
  EXPECT_EQ(rows.Cells, (std::vector<QStringList>{{"", "", "", ""}}));
  EXPECT_EQ(rows.Positions, std::vector<int>{0});

  w.Clock.Time = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
  w.Monitor.AktivujZpravu(1);
  w.Clock.Time = QDateTime(QDate(2027, 1, 2), QTime(23, 59, 58));
  w.Monitor.AktivujZpravu(0);
  rows = w.Monitor.MessageGridRows();
  EXPECT_EQ(rows.Cells,
            (std::vector<QStringList>{{"", "2", "b", "31.12.2026"}, {"", "1", "a", "02.01.2027 23:59:58"}}));
  EXPECT_EQ(rows.Positions, (std::vector<int>{2, 1}));
}

// Numbers and indices from outside are checked before any message is touched.
TEST(Monitor, BadIndicesAndRowsAreIgnored) {
  MonitorWorld w;
  w.SetMessages({Msg("a")});
  for (int i : {-1, 1, 99}) {
    w.Monitor.AktivujZpravu(i);
    w.Monitor.DeaktivujZpravu(i);
  }
  w.Monitor.DeaktivujZpravu(0);  // inactive: nothing to do
  EXPECT_EQ(w.Monitor.ActiveCount, 0);
  EXPECT_TRUE(w.Sound.Calls.isEmpty());

  TGridRows stale;
  stale.Cells = {{"", "7", "x", ""}, {"", "1", "a", ""}, {"", "", "", ""}};
  stale.Positions = {7, 1, 0};
  EXPECT_EQ(w.Monitor.MessageIndexAt(stale, 0), -1);
  EXPECT_EQ(w.Monitor.MessageIndexAt(stale, 1), -1);
  EXPECT_EQ(w.Monitor.MessageIndexAt(stale, 2), 0);
  EXPECT_EQ(w.Monitor.MessageIndexAt(stale, 3), -1);
  EXPECT_EQ(w.Monitor.MessageIndexAt(stale, 4), -1);
  EXPECT_EQ(TMonitor::RowOfNumber(stale, 1), 2);
  EXPECT_EQ(TMonitor::RowOfNumber(stale, 0), 0);
  EXPECT_EQ(TMonitor::RowOfNumber(stale, 5), 0);
}
