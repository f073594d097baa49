/*
 * Tests the receiver rule table. RuleKey builds a key from a rule's letter-and-position tokens,
 * CheckRules decides whether a record passes the Checks rules, and ApplyRules writes the Sets
 * rules into a record. Record fixes every field except function and buttons. Table parses the rule
 * lines and sets each count from its number of lines.
 */
#include <gtest/gtest.h>

#include "receiver/CheckRules.h"
#include "support/QtPrint.h"

namespace {

TData Record(const QString& function, const QString& buttons) {
  TData r;
  r.Serial = "12345";
  r.Buttons = buttons;
  r.Function = function;
  r.Channels = "01";
  r.Time = "0000";
  r.Data = "000";
  return r;
}

TRxFnc Table(const QStringList& checks, const QStringList& sets = {}) {
  TRxFnc f;
  for (const QString& line : checks) f.Checks.push_back(TRxFnc::ParseRule(line));
  for (const QString& line : sets) f.Sets.push_back(TRxFnc::ParseRule(line));
  f.CheckCount = int(checks.size());
  f.SetCount = int(sets.size());
  return f;
}

// O reads Function, B reads Buttons, S reads Serial and K reads Channels at a 1-based position.
// For example, S05 of "12345" is '5' and K02 of "01" is '1', giving "51".
TEST(RuleKey, PicksTheFieldCharactersInTokenOrder) {
  QString key;
  TData r = Record("E0", "A");
  ASSERT_TRUE(RuleKey(u"O01O02B01", r, key));
  EXPECT_EQ(key, "E0A");
  ASSERT_TRUE(RuleKey(u"S05K02X01", r, key));
  EXPECT_EQ(key, "51");  // another letter adds nothing
  ASSERT_TRUE(RuleKey(u"B02O09", r, key));
  EXPECT_EQ(key, "");  // positions beyond the field add nothing
  EXPECT_FALSE(RuleKey(u"O0x", r, key));
  EXPECT_FALSE(RuleKey(u"O01B", r, key));
}

TEST(CheckRules, PassOrFail) {
  // A rule is key tokens, "=", value tokens, "@", then comma-separated key=value entries ending in
  // "#". For function E0 and buttons A the key is "E0" and the value is "A".
  const QString twoCommands = "O01O02=B01@E0=A,0E=5,66=F#";
  struct Case {
    const char* name;
    QStringList rules;
    QString function, buttons;
    bool passes;
  };
  // Rule order matters: a satisfied first rule passes at once. A broken first rule still passes
  // when a non-applying rule follows it, while a broken rule placed second fails.
  const Case cases[] = {
      {"no rules", {}, "E0", "3", true},
      {"key with its value", {twoCommands}, "E0", "A", true},
      {"key with another value", {twoCommands}, "E0", "5", false},
      {"key not in the table", {twoCommands}, "12", "3", true},
      {"keys compare with case", {"O01O02=B01@e0=A#"}, "E0", "3", true},
      {"a key twice, either value", {"O01O02=B01@E0=A,E0=5#"}, "E0", "5", true},
      {"first broken, second not applying", {twoCommands, "O01O02=B01@12=1#"}, "E0", "5", true},
      {"first not applying, second broken", {"O01O02=B01@12=1#", twoCommands}, "E0", "5", false},
      {"first satisfied passes at once", {twoCommands, "O01O02=B01@E0=5#"}, "E0", "A", true},
      {"a position that is not a number", {"O0x=B01@E0=A#"}, "12", "3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckRules(Table(c.rules), Record(c.function, c.buttons)), c.passes);
  }
}

TEST(ApplyRules, OnlyTheFirstMatchingRuleWritesEveryMatchingEntry) {
  // Set time digits 3 and 4 from the function; the second rule would match too.
  const TRxFnc f = Table({}, {"O01O02=T03T04@E0=xx12,E0=xx17#", "O01O02=T01@E0=9#"});
  TData r = Record("E0", "A");
  ApplyRules(f, r);
  EXPECT_EQ(r.Time, "0017");
}

TEST(ApplyRules, PositionsBeyondTheFieldOrValueWriteNothing) {
  TData r = Record("E0", "A");
  // A token's position picks both the field character and the value character, so T03 with the
  // two-character value "xx" writes nothing.
  ApplyRules(Table({}, {"O01=T03B02T09@E=xx#"}), r);
  EXPECT_EQ(r.Time, "0000");
  EXPECT_EQ(r.Buttons, "A");
  ApplyRules(Table({}, {"O01=B01T0x@E=7#"}), r);
  EXPECT_EQ(r.Buttons, "7");  // written before the bad token stopped the filling
}

}  // namespace
