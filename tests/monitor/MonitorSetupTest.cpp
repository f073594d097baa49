/*
 * Tests TMonitor's set-up commands without widgets. MonitorWorld supplies a monitor whose dialogs
 * answer from queued functions, whose page records the refreshes asked of it, and whose message
 * sink records the texts shown. Each test loads messages with SetMessages, runs a command such as
 * PridejZpravu, Edituj, Odstran, PridejEvent or PickEvents, then checks the message list, the
 * Saved flag and the page calls. Commands that take rows get a TGridRows from MonitorGridRefresh:
 * grid row r reads Positions[r-1], a 1-based message number, and 0 marks a row without a message.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "MonitorWorld.h"

using namespace monitor_test;

namespace {

// A queued message-dialog answer that sets the text and returns the result. In these cases 1 acts
// as OK and 2 as Cancel.
std::function<int(TMessageFields&)> SetText(const QString& text, int result = 1) {
  return [text, result](TMessageFields& f) {
    f.Text = text;
    return result;
  };
}

// A queued event-dialog answer that sets the code and buttons and returns the result.
std::function<int(TEvent&)> SetCode(const QString& code, const QString& buttons, int result = 1) {
  return [code, buttons, result](TEvent& e) {
    e.Code = code;
    e.Buttons = buttons;
    return result;
  };
}

// Numbers 1 to 4 hold d, b, c, a, so sorting by text gives a different order from sorting by
// number.
std::vector<TMonitorData> Four() { return {Msg("d"), Msg("b"), Msg("c"), Msg("a")}; }

}  // namespace

// The dialog opens with defaults (font 8, everything else off). OK appends the message as number
// 4, clears Saved and asks for a Status and a MonitorGrid refresh.
TEST(PridejZpravu, AddsOnOkOnly) {
  MonitorWorld w;
  w.SetMessages({Msg("a"), Msg("b"), Msg("c")});
  w.Monitor.PridejZpravu();  // the empty script cancels
  EXPECT_EQ(w.Monitor.Messages.size(), 3u);
  EXPECT_TRUE(w.Monitor.Saved);
  EXPECT_TRUE(w.Page.Calls.isEmpty());

  TMessageFields seen;
  w.Dialogs.MessageAnswers.push_back([&seen](TMessageFields& f) {
    seen = f;
    f.Text = "new";
    f.ShowWindow = true;
    return kvx::IdOk;
  });
  w.Monitor.PridejZpravu();
  EXPECT_EQ(seen.FontSize, 8);
  EXPECT_TRUE(seen.Text.isEmpty());
  EXPECT_FALSE(seen.ShowWindow || seen.Blink || seen.BringToFront || seen.SoundKind || seen.ColorType);
  ASSERT_EQ(w.Monitor.Messages.size(), 4u);
  EXPECT_EQ(w.Monitor.Messages[3].Number, 4);
  EXPECT_EQ(w.Monitor.Messages[3].Text, "new");
  EXPECT_TRUE(w.Monitor.Messages[3].ShowWindow);
  EXPECT_FALSE(w.Monitor.Saved);
  EXPECT_TRUE(w.Monitor.HasContent);
  EXPECT_EQ(w.Page.Calls, (QStringList{"Status", "MonitorGrid"}));
}

// The list is sorted by text and each OK re-sorts it: every selected message
// is edited exactly once, the ones the rows showed when the command started.
TEST(Edituj, EditsTheSelectedMessagesOnceWhileTheListResorts) {
  // Trace of "two rows, both OK": sorted by text, rows 1 and 2 are a (number 4) and b (number 2).
  // After a becomes z1, the list sorts to b, c, d, z1, yet the next edit is still b. A result of 0
  // skips the write-back and goes on, Cancel ends the command, and a row without a message ends it
  // too.
  struct Case {
    const char* name;
    int top, bottom;
    std::vector<std::function<int(TMessageFields&)>> answers;
    QStringList seen;
    QStringList texts;
  };
  const std::vector<Case> cases = {
      {"two rows, both OK", 1, 2, {SetText("z1"), SetText("z2")}, {"a", "b"}, {"d", "z2", "c", "z1"}},
      {"reversed range", 2, 1, {SetText("z1"), SetText("z2")}, {"a", "b"}, {"d", "z2", "c", "z1"}},
      {"Cancel stops", 1, 3, {SetText("z1"), SetText("z2", 2)}, {"a", "b"}, {"d", "b", "c", "z1"}},
      {"other result goes on", 1, 2, {SetText("z1", 0), SetText("z2")}, {"a", "b"}, {"d", "z2", "c", "a"}},
      {"blank row stops", 4, 6, {SetText("z1")}, {"d"}, {"z1", "b", "c", "a"}},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.SetMessages(Four());
    for (const auto& a : c.answers) w.Dialogs.MessageAnswers.push_back(a);
    TGridRows grid = w.Monitor.MonitorGridRefresh(1, true);
    grid.Positions.push_back(0);  // a row without a message
    w.Monitor.Edituj(grid, c.top, c.bottom);
    EXPECT_EQ(w.Dialogs.Seen, c.seen) << c.name;
    EXPECT_EQ(w.MessageTexts(), c.texts) << c.name;
  }
}

// Every field of the message dialog, in one value that compares and prints.
auto DialogFields(const TMessageFields& f) {
  // Only the nine fields the message dialog shows.
  return std::tuple(f.Text, f.ColorType, f.FontSize, f.Blink, f.SoundKind, f.SoundFile, f.PictureFile,
                    f.BringToFront, f.ShowWindow);
}

// Number, both event lists and Checked are not among the dialog's fields and survive the edit.
TEST(Edituj, TheDialogExchangesEveryFieldOfTheMessageAndLeavesTheRest) {
  MonitorWorld w;
  TMonitorData m = Msg("old", {Ev("x011111", "1")}, {Ev("x022222", "2")});
  m.ColorType = 3;
  m.FontSize = 12;
  m.Blink = true;
  m.SoundKind = 6;
  m.SoundFile = "old.wav";
  m.PictureFile = "old.bmp";
  m.BringToFront = true;
  m.Checked = true;
  w.SetMessages({m});
  const TMessageFields edited{"new", 5, 20, false, 2, "new.wav", "new.jpg", false, true};
  TMessageFields seen;
  w.Dialogs.MessageAnswers.push_back([&](TMessageFields& f) {
    seen = f;
    f = edited;
    return kvx::IdOk;
  });
  w.Monitor.Edituj(w.Monitor.MonitorGridRefresh(0, true), 1, 1);

  EXPECT_EQ(DialogFields(seen), DialogFields(m));
  const TMonitorData& after = w.Monitor.Messages.at(0);
  EXPECT_EQ(DialogFields(after), DialogFields(edited));
  EXPECT_EQ(after.Number, 1);
  ASSERT_EQ(after.Activation.size(), 1u);
  EXPECT_EQ(after.Activation[0].Code, "x011111");
  ASSERT_EQ(after.Deactivation.size(), 1u);
  EXPECT_EQ(after.Deactivation[0].Code, "x022222");
  EXPECT_TRUE(after.Checked);
}

// Rows map through the sort: in "row 1 by text", row 1 is a (number 4). Row 0 is the header, and
// rows past the end delete nothing and leave Saved true. The remaining messages are always
// renumbered from 1.
TEST(Odstran, DeletesTheMessagesTheRowsShowAndRenumbers) {
  struct Case {
    const char* name;
    int sortCol;
    int top, bottom;
    QStringList texts;
    bool saved;
  };
  const Case cases[] = {
      {"rows 2..3 by number", 0, 2, 3, {"d", "a"}, false},
      {"row 1 by text", 1, 1, 1, {"d", "b", "c"}, false},
      {"rows 3..2 by text", 1, 3, 2, {"d", "a"}, false},
      {"header row", 0, 0, 0, {"d", "b", "c", "a"}, true},
      {"past the end", 0, 5, 7, {"d", "b", "c", "a"}, true},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.SetMessages(Four());
    w.Monitor.Odstran(w.Monitor.MonitorGridRefresh(c.sortCol, true), c.top, c.bottom);
    EXPECT_EQ(w.MessageTexts(), c.texts) << c.name;
    EXPECT_EQ(w.Monitor.Saved, c.saved) << c.name;
    for (std::size_t i = 0; i < w.Monitor.Messages.size(); ++i)
      EXPECT_EQ(w.Monitor.Messages[i].Number, static_cast<int>(i) + 1) << c.name;
  }
}

// The stale grid's row 4 still reads number 4, which no longer exists after the first deletion, so
// the second call deletes nothing.
TEST(Odstran, StaleRowsAndActiveMessages) {
  MonitorWorld w;
  w.SetMessages(Four());
  TGridRows stale = w.Monitor.MonitorGridRefresh(0, true);
  w.Monitor.Odstran(stale, 4, 4);
  EXPECT_EQ(w.MessageTexts(), (QStringList{"d", "b", "c"}));
  // The grid was not rebuilt: its row 4 names a message that is gone.
  w.Monitor.Odstran(stale, 4, 4);
  EXPECT_EQ(w.MessageTexts(), (QStringList{"d", "b", "c"}));

  // Deleting while messages are active deactivates them first.
  w.Monitor.Messages[2].ShowWindow = true;
  w.Monitor.AktivujZpravu(2);
  w.Monitor.AktivujZpravu(0);
  w.Monitor.Odstran(w.Monitor.MonitorGridRefresh(0, true), 1, 1);
  EXPECT_EQ(w.MessageTexts(), (QStringList{"b", "c"}));
  EXPECT_EQ(w.Monitor.ActiveCount, 0);
  EXPECT_EQ(w.Orders(), (std::vector<int>{0, 0}));
  EXPECT_TRUE(w.Windows.Open.empty());
  EXPECT_EQ(w.Sound.Calls.back(), "Silence");
}

// AddTarget 1 puts events into the second message, into the list chosen by AddToActivation. A
// repeated code and buttons is refused with T127 each time. A serial of zeros is dropped silently,
// whether picked, cancelled or typed, and leaves Saved true with no refresh. With edit set, the
// dialog opens first, and an empty script cancels.
TEST(PridejEvent, AddsChecksAndDropsEvents) {
  struct Step {
    QString code, buttons;
    bool edit;
    std::function<int(TEvent&)> dialog;
  };
  struct Case {
    const char* name;
    bool activation;
    std::vector<Step> steps;
    QStringList events;  // "code/buttons" of the target list afterwards
    QStringList messages;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"picked", true, {{"x012345", "3", false, {}}}, {"x012345/3"}, {}, false},
      {"to the deactivation list", false, {{"x012345", "3", false, {}}}, {"x012345/3"}, {}, false},
      {"duplicate once",
       true,
       {{"x012345", "3", false, {}}, {"x012345", "3", false, {}}, {"x012345", "4", false, {}}},
       {"x012345/3", "x012345/4"},
       {"T127"},
       false},
      // An event dropped for want of a serial leaves the set-up as it was.
      {"serial 00000 dropped", true, {{"x000000", "0", false, {}}}, {}, {}, true},
      {"empty pick dropped", true, {{"", "", false, {}}}, {}, {}, true},
      {"typed serial cancelled", true, {{"x000000", "0", true, {}}}, {}, {}, true},
      {"typed serial cancelled after a change",
       true,
       {{"x000000", "0", true, SetCode("x0A1B2C", "8", 2)}},
       {},
       {},
       true},
      {"typed serial left at zero", true, {{"x000000", "0", true, SetCode("x000000", "4")}}, {}, {}, true},
      {"kept event, then one cancelled",
       true,
       {{"x012345", "3", false, {}}, {"x000000", "0", true, {}}},
       {"x012345/3"},
       {},
       false},
      {"typed serial", true, {{"x000000", "0", true, SetCode("x0A1B2C", "8")}}, {"x0A1B2C/8"}, {}, false},
      {"typed duplicate",
       true,
       {{"x0A1B2C", "8", false, {}}, {"x000000", "0", true, SetCode("x0A1B2C", "8")}},
       {"x0A1B2C/8"},
       {"T127"},
       false},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.SetMessages({Msg("a"), Msg("b")});
    w.Monitor.AddTarget = 1;
    w.Monitor.AddToActivation = c.activation;
    for (const Step& s : c.steps) {
      if (s.dialog) w.Dialogs.EventAnswers.push_back(s.dialog);
      w.Monitor.PridejEvent(s.code, s.buttons, s.edit);
    }
    const TMonitorData& m = w.Monitor.Messages[1];
    QStringList events;
    for (const TEvent& e : c.activation ? m.Activation : m.Deactivation) events << e.Code + "/" + e.Buttons;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_TRUE((c.activation ? m.Deactivation : m.Activation).empty()) << c.name;
    EXPECT_TRUE(w.Monitor.Messages[0].Activation.empty()) << c.name;
    EXPECT_EQ(w.Messages.Texts(), c.messages) << c.name;
    EXPECT_EQ(w.Monitor.Saved, c.saved) << c.name;
    // Nothing changed: no refresh asked either.
    EXPECT_EQ(w.Page.Calls.isEmpty(), c.saved) << c.name;
  }
}

// A target outside the two messages (-1, 2 or 7) opens no dialog and changes nothing.
TEST(PridejEvent, StaleTargetDoesNothing) {
  for (int target : {-1, 2, 7}) {
    MonitorWorld w;
    w.SetMessages({Msg("a"), Msg("b")});
    w.Monitor.AddTarget = target;
    w.Monitor.PridejEvent("x012345", "3", true);
    EXPECT_TRUE(w.Monitor.Saved);
    EXPECT_TRUE(w.Dialogs.Seen.isEmpty());
    EXPECT_TRUE(w.Page.Calls.isEmpty());
  }
}

// A cancelled edit leaves the event and Saved untouched but still asks for a Status refresh. OK
// writes back, clears Saved and refreshes the status and the deactivation grid.
TEST(EditEvent, WorksOnACopyWrittenBackOnOk) {
  MonitorWorld w;
  w.SetMessages({Msg("a", {Ev("x011111", "1")}, {Ev("x022222", "2")})});
  w.Dialogs.EventAnswers.push_back(SetCode("x099999", "9", 2));
  w.Monitor.EditActive(0, 0);
  EXPECT_EQ(w.Monitor.Messages[0].Activation[0].Code, "x011111");
  EXPECT_TRUE(w.Monitor.Saved);

  w.Dialogs.EventAnswers.push_back(SetCode("x099999", "9"));
  w.Monitor.EditDeactive(0, 0);
  EXPECT_EQ(w.Monitor.Messages[0].Deactivation[0].Code, "x099999");
  EXPECT_FALSE(w.Monitor.Saved);
  EXPECT_EQ(w.Page.Calls, (QStringList{"Status", "Status", "DeactiveGrid"}));

  // Indices out of range open nothing and remove nothing.
  w.Dialogs.Seen.clear();
  for (auto [mi, ei] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}}) {
    w.Monitor.EditActive(mi, ei);
    w.Monitor.RemoveDeactive(mi, ei);
  }
  EXPECT_TRUE(w.Dialogs.Seen.isEmpty());
  EXPECT_EQ(w.Monitor.Messages[0].Deactivation.size(), 1u);
  w.Monitor.RemoveActive(0, 0);
  EXPECT_TRUE(w.Monitor.Messages[0].Activation.empty());
  EXPECT_EQ(w.Page.Calls.back(), "ActiveGrid");
}

// Records match on serial and buttons: the event x012345 with buttons 3 takes ID 7 and "first"
// from the record with buttons 1, and "late" from the one with buttons 2. The event y712345 with
// buttons 4 matches the record with buttons 4. A position with Empty left set is skipped, and an
// event with no match is cleared to ID 0.
TEST(CommentRefresh, CopiesUserInformationFromMatchingRecords) {
  MonitorWorld w;
  w.SetMessages(
      {Msg("a", {Ev("x012345", "3"), Ev("A312345", "A=1,B=0"), Ev("x0ABCDE", "1")}, {Ev("y712345", "4")})});
  TRecords records(5);
  auto put = [&records](int p, const char* serial, const char* buttons, int id, std::array<QString, 4> user) {
    records[p].Empty = false;
    records[p].Serial = serial;
    records[p].Buttons = buttons;
    records[p].UserID = id;
    records[p].User = user;
  };
  put(1, "12345", "4", 0, {"", "four", "", ""});
  put(2, "12345", "1", 7, {"first", "", "", ""});
  put(3, "12345", "2", 9, {"second", "", "", "late"});
  records[4].Serial = "12345";  // an empty position
  records[4].Buttons = "1";
  records[4].UserID = 99;
  w.Monitor.Messages[0].Activation[2].UserID = 5;

  w.Monitor.CommentRefresh();  // no data file open: left as it was
  EXPECT_EQ(w.Monitor.Messages[0].Activation[2].UserID, 5);
  EXPECT_EQ(w.Page.Calls, QStringList{"Status"});

  w.Page.Records = &records;
  w.Monitor.CommentRefresh();
  // The page shows the new information at once, not at the next selection.
  EXPECT_EQ(w.Page.Calls, (QStringList{"Status", "ActiveGrid", "DeactiveGrid", "Status"}));
  const TMonitorData& m = w.Monitor.Messages[0];
  EXPECT_EQ(m.Activation[0].UserID, 7);
  EXPECT_EQ(m.Activation[0].User, (std::array<QString, 4>{"first", "", "", "late"}));
  EXPECT_EQ(m.Activation[1].UserID, 0);  // input texts never match a record
  EXPECT_EQ(m.Activation[1].User, (std::array<QString, 4>{}));
  EXPECT_EQ(m.Activation[2].UserID, 0);
  EXPECT_EQ(m.Deactivation[0].UserID, 0);
  EXPECT_EQ(m.Deactivation[0].User[1], "four");
}

// File columns show only the file name, even from a backslash path. Sorting falls back to number
// order on ties and for an unknown column: column 3 descending has 12, 8, 8 and gives 1, 2, 3. An
// empty list gives one blank row mapped to 0.
TEST(MonitorGridRefresh, CellTextsAndSortOrders) {
  MonitorWorld w;
  std::vector<TMonitorData> messages = {Msg("b"), Msg("a"), Msg("c")};
  messages[0].Blink = true;
  messages[0].SoundKind = 6;
  messages[0].SoundFile = "C:\\sounds\\bell.wav";
  messages[0].ShowWindow = true;
  messages[0].FontSize = 12;
  messages[1].SoundKind = 5;
  messages[1].ShowWindow = true;
  messages[1].PictureFile = "/pics/door.jpg";
  messages[2].Blink = true;
  messages[2].SoundKind = 9;
  w.SetMessages(messages);

  TGridRows rows = w.Monitor.MonitorGridRefresh(0, true);
  EXPECT_EQ(rows.Header, (QStringList{"T232", "T233", "T234", "T257", "T235", "T236", "T226"}));
  EXPECT_EQ(rows.Cells, (std::vector<QStringList>{{"1", "b", "", "12", "T228", "bell.wav", "T228"},
                                                  {"2", "a", "", "8", "-", "T265", "door.jpg"},
                                                  {"3", "c", "", "8", "T228", "-", "-"}}));
  struct Case {
    int col;
    bool up;
    std::vector<int> numbers;
  };
  const Case cases[] = {{0, false, {3, 2, 1}}, {1, true, {2, 1, 3}}, {1, false, {3, 1, 2}},
                        {3, false, {1, 2, 3}}, {4, true, {2, 1, 3}}, {4, false, {1, 3, 2}},
                        {5, true, {2, 1, 3}},  {6, true, {3, 1, 2}}, {7, false, {1, 2, 3}},
                        {-1, true, {1, 2, 3}}};
  for (const Case& c : cases)
    EXPECT_EQ(w.Monitor.MonitorGridRefresh(c.col, c.up).Positions, c.numbers) << c.col;

  w.SetMessages({});
  rows = w.Monitor.MonitorGridRefresh(0, true);
  EXPECT_EQ(rows.Cells, (std::vector<QStringList>{QStringList(7, QString())}));
  EXPECT_EQ(rows.Positions, std::vector<int>{0});
}

// The grid takes a 1-based message number. Two fixed columns come first, then each user column
// whose flag is set. Number 0, 2 or -3 gives one blank row. An empty deactivation list gives one
// blank row with as many cells as columns, mapped to 0.
TEST(EventGrids, ShownUserColumnsAndCheckedNumbers) {
  MonitorWorld w;
  TEvent e = Ev("x012345", "3");
  e.UserID = 12;
  e.User = {"u1", "u2", "u3", "u4"};
  w.SetMessages({Msg("a", {e, Ev("x0ABCDE", "1")})});
  const std::array<QString, 5> names{"Id", "U1", "U2", "U3", "U4"};
  TGridRows rows = w.Monitor.ActiveGridRefresh(1, names, {true, false, true, false, true});
  EXPECT_EQ(rows.Header, (QStringList{"T28", "T29", "Id", "U2", "U4"}));
  EXPECT_EQ(rows.Cells,
            (std::vector<QStringList>{{"x012345", "3", "12", "u2", "u4"}, {"x0ABCDE", "1", "0", "", ""}}));
  EXPECT_EQ(rows.Positions, (std::vector<int>{1, 2}));

  for (int number : {0, 2, -3}) {
    rows = w.Monitor.ActiveGridRefresh(number, names, {});
    EXPECT_EQ(rows.Cells, (std::vector<QStringList>{{"", ""}})) << number;
  }
  rows = w.Monitor.DeactiveGridRefresh(1, names, {false, true, false, false, false});
  EXPECT_EQ(rows.Cells, (std::vector<QStringList>{{"", "", ""}}));
  EXPECT_EQ(rows.Positions, std::vector<int>{0});
}

TEST(ChooseAddTarget, TheSelectedMessageOrANewOne) {
  struct Case {
    const char* name;
    int messages;
    int row;
    int dialogResult;
    bool chosen;
    int target;
    std::size_t countAfter;
  };
  // Sorted by number, row 2 is message 2, so AddTarget becomes index 1. A row without a message,
  // or an empty list, opens the new-message dialog: OK appends and targets the new one, and Cancel
  // leaves AddTarget at -1.
  const Case cases[] = {
      {"selected row", 3, 2, 1, true, 1, 3},
      {"empty list, OK", 0, 1, 1, true, 0, 1},
      {"empty list, Cancel", 0, 1, 2, false, -1, 0},
      {"row without a message, OK", 2, 5, 1, true, 2, 3},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    std::vector<TMonitorData> messages(c.messages);
    w.SetMessages(messages);
    w.Dialogs.MessageAnswers.push_back(SetText("new", c.dialogResult));
    const TGridRows grid = w.Monitor.MonitorGridRefresh(0, true);
    EXPECT_EQ(w.Monitor.ChooseAddTarget(grid, c.row, false), c.chosen) << c.name;
    EXPECT_EQ(w.Monitor.AddTarget, c.target) << c.name;
    EXPECT_EQ(w.Monitor.Messages.size(), c.countAfter) << c.name;
    EXPECT_EQ(w.Monitor.AddToActivation, !c.chosen) << c.name;
  }
}

TEST(PickEvents, RowsOfAViewBecomeEvents) {
  TGridRows memory;
  memory.Cells = {{"1", "x012345", "3"},       {"2", "x012346", "1"}, {"3", "x012345", "3"},
                  {"4", "A300001", "A=1,B=0"}, {"5", "x000000", "1"}, {"6", "", ""}};
  TGridRows history;
  history.Cells = {{"x0ABCDE", "8", "01.01.2026"}};
  TGridRows empty;
  empty.Cells = {{"", "", ""}};
  struct Case {
    const char* name;
    const TGridRows* view;
    int top, bottom, codeColumn, buttonsColumn;
    QStringList events;
    QStringList shown;
  };
  // Row 3 repeats row 1 and shows T127 once, row 5's serial of zeros is dropped silently, and row
  // 6 is blank. The header row and rows past the end are ignored, as is every row when a column is
  // negative or beyond the row.
  const Case cases[] = {
      {"Memory view, five rows with a duplicate",
       &memory,
       1,
       5,
       1,
       2,
       {"x012345/3", "x012346/1", "A300001/A=1,B=0"},
       {"T127"}},
      {"rows past the end and the header",
       &memory,
       0,
       9,
       1,
       2,
       {"x012345/3", "x012346/1", "A300001/A=1,B=0"},
       {"T127"}},
      {"History", &history, 1, 1, 0, 1, {"x0ABCDE/8"}, {}},
      {"blank row of an empty view", &empty, 1, 1, 0, 1, {}, {}},
      {"no code column", &memory, 1, 5, -1, 2, {}, {}},
      {"no buttons column", &memory, 1, 5, 1, -1, {}, {}},
      {"column past the row", &history, 1, 1, 0, 5, {}, {}},
  };
  for (const Case& c : cases) {
    MonitorWorld w;
    w.SetMessages({Msg("a")});
    w.Monitor.AddTarget = 0;
    w.Monitor.PickEvents(*c.view, c.top, c.bottom, c.codeColumn, c.buttonsColumn);
    QStringList events;
    for (const TEvent& e : w.Monitor.Messages[0].Activation) events << e.Code + "/" + e.Buttons;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(w.Messages.Texts(), c.shown) << c.name;
  }
}
