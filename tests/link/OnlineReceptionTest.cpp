/*
 * Checks DecideReception, which turns one parsed 32-digit last-received record and a
 * TReceptionContext (monitor levels, open views, row lists, sound settings) into a
 * TReceptionOutcome, and checks TLastTxRecord::Parse on its own. Record builds these records from
 * their four variable fields, and SampleRecords with the two row lists gives the lookups something
 * to match. DecisionTable runs a table of Case rows, each holding its inputs and expected outcome,
 * through one loop. Separate tests cover the two sound outputs and the field parsing.
 */
#include <gtest/gtest.h>

#include "link/OnlineReception.h"
#include "support/QtPrint.h"

namespace {

using kvx::DecideReception;
using kvx::TLastTxRecord;
using kvx::TReceptionContext;
using kvx::TReceptionOutcome;

// The 32 digits of a last-received record.
QString Record(const char* button, const char* code, const char* battery, const char* position) {
  // Layout, 1+7+8+2+4+10 = 32 digits: one button digit, seven code digits, eight zeros, two
  // battery digits, four hex position digits, ten zeros. RecordFields shows "0005" reads as
  // position 5 and "FFFF" as -1.
  return QLatin1String(button) + QLatin1String(code) + QStringLiteral("00000000") + QLatin1String(battery) +
         QLatin1String(position) + QStringLiteral("0000000000");
}

// Serial 12345 at positions 3 (button 3), 5 (button 3) and 7 (button 1).
TRecords SampleRecords() {
  // Nine entries, so positions 0 to 8 index the vector directly; positions in the row lists
  // outside that range (99, -4) have no record behind them.
  TRecords r(9);
  for (int p : {3, 5, 7}) {
    r[p].Position = p;
    r[p].Empty = false;
    r[p].Serial = QStringLiteral("12345");
    // Position 7 carries the serial but button 1, so a reception on button 3 matches only
    // positions 3 and 5.
    r[p].Buttons = p == 7 ? QStringLiteral("1") : QStringLiteral("3");
  }
  // Same button as the others but another serial, so a match needs both serial and button.
  r[8].Serial = QStringLiteral("54321");
  r[8].Buttons = QStringLiteral("3");
  return r;
}

// Matches are expected 1-based: positions 3 and 5 match at indexes 1 and 2, and the last, index 2,
// is expected as 3.
const std::vector<int> kMemoryRows{1, 3, 5, 7, 8};  // position 5 is the last match: row 3
// Here 5 sits at index 0 and 3 at index 1, so the last match gives 2; 0, 99 and -4 never match.
const std::vector<int> kFileRows{5, 3, 0, 99, -4};  // position 3 is the last match: row 2

// One row of the decision table: the fields up to speaker fill the context, with defaults of
// levels 3, file open, views shown, findLast, beep and both outputs on; the fields after them are
// the expected outcome, defaulting to nothing handed over, dashes, no matches, no Add and sound
// on.
struct Case {
  const char* name;
  QString record;
  int battery = 3;
  int history = 3;
  bool fileOpen = true;
  bool views = true;
  // Nonzero by default; the single-relay row sets 0 and then expects Add even though a row
  // matches.
  int singleRelay = 2;
  bool findLast = true;
  bool monitoring = false;
  bool manual = false;
  bool pick = false;
  bool beep = true;
  bool card = true;
  bool speaker = true;
  // Expected.
  int batteryCalls = 0;
  bool toHistory = false;
  const char* tx = "-";
  const char* btn = "-";
  // A stored position shows as itself plus one: "0005" gives "6", "0002" gives "3".
  const char* mem = "-";  // null: the field keeps what it shows
  bool low = false;
  int memoryMatch = 0;
  int fileMatch = 0;
  bool add = false;
  bool sound = true;
};

TEST(OnlineReceptionTest, DecisionTable) {
  const TRecords records = SampleRecords();
  // Button 3 at position 5 with battery "01", the baseline most rows reuse and then vary one input
  // at a time.
  const QString stored = Record("3", "0112345", "01", "0005");
  const Case cases[] = {
      {.name = "stored, in both views, low, levels 3: the list twice, the history once",
       .record = stored,
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2},
      {.name = "not stored, unknown serial: nothing handed over, Add offered",
       .record = Record("3", "0199999", "00", "FFFF"),
       .tx = "0199999",
       .btn = "3",
       .add = true},
      {.name = "nothing received: dashes in Tx and button only, still a beep",
       .record = Record("0", "0000000", "01", "0005"),
       .battery = 4,
       .history = 4,
       .mem = nullptr},
      {.name = "serial known but another button: no row, Add offered",
       .record = Record("2", "0112345", "00", "0005"),
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "2",
       .mem = "6",
       .add = true},
      {.name = "levels 4 take every reception",
       .record = Record("3", "0199999", "00", "FFFF"),
       .battery = 4,
       .history = 4,
       .fileOpen = false,
       .batteryCalls = 1,
       .toHistory = true,
       .tx = "0199999",
       .btn = "3",
       .add = true},
      {.name = "levels 1, stored",
       .record = stored,
       .battery = 1,
       .history = 1,
       .batteryCalls = 1,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2},
      {.name = "levels 1, not stored",
       .record = Record("3", "0112345", "01", "FFFF"),
       .battery = 1,
       .history = 1,
       .tx = "0112345",
       .btn = "3",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2},
      {.name = "levels 2, file open and serial known",
       .record = Record("3", "0112345", "00", "FFFF"),
       .battery = 2,
       .history = 2,
       .batteryCalls = 1,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .memoryMatch = 3,
       .fileMatch = 2},
      {.name = "levels 2, no data file",
       .record = Record("3", "0112345", "00", "FFFF"),
       .battery = 2,
       .history = 2,
       .fileOpen = false,
       .tx = "0112345",
       .btn = "3",
       .memoryMatch = 3,
       .fileMatch = 2},
      {.name = "levels 0",
       .record = stored,
       .battery = 0,
       .history = 0,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2},
      {.name = "position not hex: not stored, no number shown",
       .record = Record("3", "0199999", "00", "00G5"),
       .battery = 1,
       .history = 1,
       .tx = "0199999",
       .btn = "3",
       .add = true},
      {.name = "input type: no Low Batt, the lists still asked",
       .record = Record("C", "A112345", "01", "0002"),
       .battery = 1,
       .history = 1,
       .batteryCalls = 1,
       .toHistory = true,
       .tx = "A112345",
       .btn = "C",
       .mem = "3",
       .add = true},
      {.name = "monitoring mode: to the monitor, no beep",
       .record = stored,
       .monitoring = true,
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2,
       .sound = false},
      {.name = "monitoring mode, nothing received: still to the monitor",
       .record = Record("0", "0000000", "00", "FFFF"),
       .monitoring = true,
       .mem = nullptr,
       .sound = false},
      {.name = "manual refresh: silent",
       .record = stored,
       .manual = true,
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2,
       .sound = false},
      {.name = "single-relay model: Add offered despite the match",
       .record = stored,
       .singleRelay = 0,
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2,
       .add = true},
      {.name = "views empty: Add offered",
       .record = stored,
       .views = false,
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .add = true},
      {.name = "pick window shown: Add stays off",
       .record = Record("3", "0199999", "00", "FFFF"),
       .pick = true,
       .tx = "0199999",
       .btn = "3"},
      {.name = "beep off: silent",
       .record = stored,
       .findLast = false,
       .beep = false,
       .batteryCalls = 2,
       .toHistory = true,
       .tx = "0112345",
       .btn = "3",
       .mem = "6",
       .low = true,
       .memoryMatch = 3,
       .fileMatch = 2,
       .sound = false},
  };
  // SCOPED_TRACE attaches the row's name to any failure, since every row runs inside this one
  // test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReceptionContext ctx;
    ctx.BatteryMonitorLevel = c.battery;
    ctx.HistoryMonitorLevel = c.history;
    ctx.DataFileOpen = c.fileOpen;
    ctx.FindLast = c.findLast;
    ctx.Beep = c.beep;
    ctx.SoundCard = c.card;
    ctx.SoundSpeaker = c.speaker;
    ctx.ManualRefresh = c.manual;
    ctx.MonitoringMode = c.monitoring;
    ctx.PickWindowVisible = c.pick;
    ctx.SingleRelay = c.singleRelay;
    ctx.Records = &records;
    // Without views both row lists are null, so no row can match and the rows expect Add to be
    // offered.
    ctx.MemoryRows = c.views ? &kMemoryRows : nullptr;
    ctx.FileRows = c.views ? &kFileRows : nullptr;
    const TReceptionOutcome o = DecideReception(TLastTxRecord::Parse(c.record), ctx);
    EXPECT_EQ(o.ToMonitor, c.monitoring);
    EXPECT_EQ(o.BatteryCalls, c.batteryCalls);
    EXPECT_EQ(o.ToHistory, c.toHistory);
    EXPECT_EQ(o.LastTx, QLatin1String(c.tx));
    EXPECT_EQ(o.LastBtn, QLatin1String(c.btn));
    // A null mem means the outcome must leave both the memory field and Low Batt unset, as empty
    // optionals, rather than writing dashes into them.
    if (c.mem) {
      EXPECT_EQ(o.LastMem, QLatin1String(c.mem));
      EXPECT_EQ(o.LowBattShown, c.low);
    } else {
      EXPECT_FALSE(o.LastMem.has_value());
      EXPECT_FALSE(o.LowBattShown.has_value());
    }
    EXPECT_EQ(o.MemoryMatch, c.memoryMatch);
    EXPECT_EQ(o.FileMatch, c.fileMatch);
    // Selection is expected whenever findLast is on and the record is not a nothing-received one,
    // whether or not a row matched.
    EXPECT_EQ(o.SelectMatches, c.findLast && !TLastTxRecord::Parse(c.record).Nothing());
    EXPECT_EQ(o.AddEnabled, c.add);
    // With card and speaker both on in every table row, Tone and Wave both follow the single sound
    // flag.
    EXPECT_EQ(o.Tone, c.sound);
    EXPECT_EQ(o.Wave, c.sound);
  }
}

TEST(OnlineReceptionTest, SoundFollowsTheOutputs) {
  const QString stored = Record("3", "0112345", "01", "0005");
  // Each pair switches the outputs; with Beep on, Wave must follow the card and Tone the speaker,
  // and with both off neither is set.
  for (const auto& [card, speaker] : {std::pair{true, false}, {false, true}, {false, false}}) {
    TReceptionContext ctx;
    ctx.Beep = true;
    ctx.SoundCard = card;
    ctx.SoundSpeaker = speaker;
    const TReceptionOutcome o = DecideReception(TLastTxRecord::Parse(stored), ctx);
    EXPECT_EQ(o.Wave, card);
    EXPECT_EQ(o.Tone, speaker);
  }
}

TEST(OnlineReceptionTest, RecordFields) {
  // Split as in Record: button "3", code "0112345", battery "01" (low), position "0005" (5).
  const TLastTxRecord r = TLastTxRecord::Parse(QStringLiteral("30112345000000000100050000000000"));
  EXPECT_EQ(r.Button, QStringLiteral("3"));
  EXPECT_EQ(r.Code, QStringLiteral("0112345"));
  EXPECT_TRUE(r.Low);
  EXPECT_EQ(r.Position, 5);
  // A position of "FFFF" reads as -1, the not-stored value, and battery "02" does not read as low.
  EXPECT_EQ(TLastTxRecord::Parse(Record("3", "0112345", "02", "FFFF")).Position, -1);
  EXPECT_FALSE(TLastTxRecord::Parse(Record("3", "0112345", "02", "FFFF")).Low);
  // A short record reads as nothing stored, with no number taken from a part.
  EXPECT_EQ(TLastTxRecord::Parse(QStringLiteral("30112345000000000100")).Position, -1);
}

}  // namespace
