/*
 * Checks FormatDataText against a table of records and model names, then the time and relay-mask
 * texts of TRxFnc. Each case builds its data field from zero digits with hex text written at
 * chosen places, so it names only the digits that matter. The last three cases show that some
 * models give an empty text whatever their data holds.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "receiver/DataText.h"
#include "receiver/RxFunkce.h"
#include "support/QtPrint.h"

namespace {

// A data field of `size` zero digits with `parts` written at 1-based places.
QString Field(int size, const std::vector<std::pair<int, QString>>& parts) {
  // Starts from `size` zero digits, so any place no part writes reads as 0.
  QString f(size, u'0');
  // Each part overwrites as many characters as it has. A part that runs past the end makes the
  // string longer, for example Field(18, {{14, "414243"}}) grows to 19 characters before the trim.
  for (const auto& [at, text] : parts) f.replace(at - 1, text.size(), text);
  // Cuts the string back to `size`, so a part can end beyond the field. The "half a byte at the
  // end" case relies on this to drop the last digit.
  return f.left(size);
}

// Sets only the three fields FormatDataText reads here and leaves the rest of TData at its
// defaults.
TData Record(const QString& function, const QString& buttons, const QString& data) {
  TData r;
  r.Function = function;
  r.Buttons = buttons;
  r.Data = data;
  return r;
}

}  // namespace

TEST(FormatDataText, Messages) {
  struct Case {
    const char* name;
    const char* model;
    TData record;
    QString text;
  } cases[] = {
      {"two short messages", "MK1LOGA",
       Record("E0", "A", Field(100, {{4, "0301"}, {14, "41420D"}, {52, "0001"}})), "AB$0D / Tx Code"},
      {"an empty later message adds nothing", "MK1LOGA",
       Record("E0", "A", Field(100, {{4, "0301"}, {14, "41420D"}, {52, "0000"}})), "AB$0D"},
      {"short layout of 0E with 5", "MK1ZENT", Record("0E", "5", Field(100, {{52, "0100"}, {62, "5A"}})),
       " / Z"},
      {"short layout of 66 with F", "MK8LOGA", Record("66", "F", Field(100, {{4, "C1"}, {14, "5A"}})), "Z"},
      {"single layout for other functions", "MK1LOGA",
       Record("E0", "5", Field(100, {{4, "0301"}, {14, "41420D"}, {52, "0001"}})), "AB$0D"},
      {"sequence number and delay", "MK1LOGA3",
       Record("01", "1", Field(40, {{4, "42"}, {14, "14"}, {16, "4F4B"}})), "S:2 - OK (D: 2s)"},
      {"delay below a second", "MK1LOGA3", Record("01", "1", Field(40, {{4, "01"}, {14, "09"}, {16, "41"}})),
       "S:1 - A (D: 0s)"},
      {"short layout with delays", "MK1LOGA3",
       Record("E0", "A", Field(100, {{4, "C1"}, {14, "1E"}, {16, "41"}, {52, "0001"}, {62, "0A"}})),
       "S:4 - A (D: 3s) / Tx Code (D: 1s)"},
      {"empty numbered message", "MK1TALPO", Record("01", "1", Field(100, {})), "S:1 - "},
      {"long message above 114 counts as 0", "MK1LOGA2",
       Record("01", "1", Field(500, {{4, "7F"}, {14, "4142"}, {128, "02"}, {138, "4849"}})), " / HI"},
      {"long message of 114", "MK1LOGA2", Record("01", "1", Field(500, {{4, "72"}, {14, "4142"}})),
       "AB" + QStringLiteral("$00").repeated(112)},
      {"control, tilde and code page", "MK1LOGA", Record("01", "1", Field(30, {{4, "03"}, {14, "097EE8"}})),
       QString::fromUtf16(u"$09~\u010D")},
      {"text stops at the end of the field", "MK1LOGA",
       Record("01", "1", Field(19, {{4, "3F"}, {14, "414243"}})), "ABC"},
      {"half a byte at the end is not read", "MK1LOGA",
       Record("01", "1", Field(18, {{4, "3F"}, {14, "414243"}})), "AB"},
      {"length byte outside the field", "MK1LOGA", Record("E0", "A", Field(52, {{4, "01"}, {14, "41"}})),
       "A"},
      {"field too short for anything", "MK1TALPO", Record("01", "1", "12"), "S:1 - "},
      {"non-hex text bytes show as they stand", "MK1LOGA",
       Record("01", "1", Field(20, {{4, "02"}, {14, "4GZZ"}})), "$4G$ZZ"},
      {"User1 models have no data text", "MK1TRA-S",
       Record("E0", "A", Field(100, {{4, "0301"}, {14, "414243"}})), ""},
      {"nor do the others", "MK8TRA-S", Record("01", "1", Field(100, {{4, "0301"}, {14, "414243"}})), ""},
      {"nor an unknown model", "PLAIN", Record("01", "1", Field(100, {{4, "0301"}, {14, "414243"}})), ""},
  };
  // The case name is printed with any failure, so a mismatch shows which row failed.
  for (const auto& c : cases) EXPECT_EQ(FormatDataText(c.record, c.model), c.text) << c.name;
}

TEST(FunctionTableText, TimesAndRelays) {
  TRxFnc table;
  struct {
    const char* time;
    const char* text;
  } times[] = {{"0005", "0:00,500"},
               {"0258", "1:00,0"},
               {"FFFF", "109:13,500"},
               {"0000", "0:00,0"},
               {"0064", "0:10,0"}};
  // The expectations read the time as a hex count of tenths of a second. For example, 0258 is 600,
  // which gives 60 s, shown as "1:00,0", and 0005 is 5, which gives "0:00,500".
  for (const auto& t : times) EXPECT_EQ(table.TimeToText(t.time), t.text) << t.time;
  struct {
    const char* mask;
    const char* text;
  } relays[] = {{"13", "1, 2, 5"}, {"00", "-"}, {"01", "1"}, {"80", "8"}, {"FF", "1, 2, 3, 4, 5, 6, 7, 8"}};
  // The mask is a hex byte whose bit n stands for relay n+1. For example, 13 is binary 00010011,
  // which gives relays 1, 2 and 5, and a zero mask gives "-".
  for (const auto& r : relays) EXPECT_EQ(table.RelaysToText(r.mask), r.text) << r.mask;
}
