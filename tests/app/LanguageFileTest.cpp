/*
 * Tests how numbered language files are loaded into a PopisType table by LoadLanguage, and the
 * fallbacks of RxFncFileName and LoadStartLanguage. The fixture writes raw files into a temporary
 * folder and loads them by code, the file being the code plus ".lng". A MessageRecorder captures
 * each message box, so a test can check which error was reported. Most tests are tables of cases,
 * each named with SCOPED_TRACE. Together they require that a failed load reports one error and
 * leaves the table as it was, that the table never shrinks below kLanguageTableMinSize, and that
 * entries a file lacks take their text from US.lng.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "app/LanguageFile.h"
#include "support/FileBytes.h"
#include "support/MessageRecorder.h"

namespace {

// Every format error is expected to report this one text, whichever line of the file is wrong.
const QString kFormatError = QStringLiteral("Wrong language file format!");

class LanguageFileTest : public ::testing::Test {
 protected:
  // The bytes are written unchanged, so each case controls its line ends and code page exactly.
  void Write(const QString& name, const QByteArray& bytes) {
    kvx::test::WriteBytes(dir_.filePath(name), bytes);
  }
  // Loads "<code>.lng" from the temporary folder into the fixture's table, which keeps whatever
  // earlier loads in the same test left in it.
  bool Load(const QString& code) { return LoadLanguage(dir_.path(), code, table_); }
  // ASSERT_EQ leaves only this helper, so the caller's later checks still run; clearing afterwards
  // means the next check starts with no messages.
  void ExpectOneMessage(const QString& text) {
    ASSERT_EQ(rec_.Messages().size(), 1);
    EXPECT_EQ(rec_.Messages()[0].text, text);
    EXPECT_EQ(rec_.Messages()[0].caption, "Varnel");
    EXPECT_EQ(rec_.Messages()[0].icon, kvx::MsgIcon::Error);
    rec_.Clear();
  }

  QTemporaryDir dir_;
  // The table outlives single loads within a test, so a test can see what a failed load leaves
  // behind.
  PopisType table_;
  kvx::test::MessageRecorder rec_;
};

// One well-formed file and the texts it must give; any number missing from expected must read as
// an empty string.
struct GoodCase {
  const char* name;
  QByteArray file;
  std::map<int, QString> expected;
};

// An entry line is a three-digit number, one separator character of any kind, then the text to the
// line end; the first line gives the table size.
TEST_F(LanguageFileTest, ReadsEntryLines) {
  const GoodCase cases[] = {
      {"number, separator and text", "299\r\n080 Text", {{80, "Text"}}},
      {"digits alone or with the separator give an empty text",
       "299\r\n080 x\r\n080\r\n081 y\r\n081 ",
       {{80, ""}, {81, ""}}},
      {"any separator, blanks kept", "299\r\n007:  two  \r\n008\tx", {{7, "  two  "}, {8, "x"}}},
      {"any order, the later line wins", "299\r\n200 b\r\n001 a\r\n200 c", {{1, "a"}, {200, "c"}}},
      {"rest of the size line ignored", "300 entries\r\n299 last", {{299, "last"}}},
      {"one line end after the last text", "299\r\n010 ten\r\n", {{10, "ten"}}},
      {"LF and CR line ends", "299\n001 a\r002 b\n003 c", {{1, "a"}, {2, "b"}, {3, "c"}}},
      {"number with leading blanks", "299\r\n  5 five", {{5, "five"}}},
      {"single-byte code page", "299\r\n001 P\xF8\xEDli\x9A", {{1, QString::fromUtf8("Příliš")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a default table, so entries from an earlier case cannot pass for this
    // one.
    table_ = PopisType();
    Write("XX.lng", c.file);
    EXPECT_TRUE(Load("XX"));
    EXPECT_TRUE(rec_.Messages().isEmpty());
    // Every slot up to Size is checked, not only the expected ones, so an entry stored under the
    // wrong number also fails: for "299\r\n080 Text", slot 80 must read "Text" and every other
    // slot must be empty.
    for (int n = 0; n < table_.Size(); ++n) {
      const auto it = c.expected.find(n);
      EXPECT_EQ(table_[n], it == c.expected.end() ? QString() : it->second) << n;
    }
    // Cleared per case so that a stray message is reported against the case that caused it.
    rec_.Clear();
  }
}

TEST_F(LanguageFileTest, RejectsBadFormats) {
  // Read together, the cases show that entry numbers need exactly three digits ("80 Text" fails)
  // and run from 0 to one below the size ("299 a" fails at size 299); an empty line fails even at
  // the end.
  const std::pair<const char*, QByteArray> cases[] = {
      {"empty file", ""},
      {"only the size line", "299"},
      {"only the size line and its line end", "299\r\n"},
      {"size not a number", "abc\r\n001 a"},
      {"negative size", "-1\r\n001 a"},
      {"empty line after the last text", "299\r\n001 a\r\n\r\n"},
      {"empty line inside", "299\r\n001 a\r\n\r\n002 b"},
      {"entry line without a number", "299\r\n001 a\r\nHello"},
      {"entry number of two digits and a blank", "299\r\n80 Text"},
      {"size of two digits and a blank", "99 entries\r\n001 a"},
      {"negative entry number", "299\r\n-01 a"},
      {"entry number equal to the size", "299\r\n299 a"},
      {"entry number beyond the size", "100\r\n150 a"},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    Write("XX.lng", file);
    EXPECT_FALSE(Load("XX"));
    ExpectOneMessage(kFormatError);
    // Even after a failed load, the table still has a slot for every entry number the program
    // reads.
    EXPECT_GE(table_.Size(), kLanguageTableMinSize);
  }
}

// Half a file would mix two languages in one window: whatever is wrong with
// a file, the table keeps the language that was loaded before.
TEST_F(LanguageFileTest, AFileThatFailsToLoadLeavesTheTableAsItWas) {
  // Each bad file is loaded right after AA loaded well, so the check is that nothing of BB reaches
  // the table.
  const std::pair<const char*, QByteArray> cases[] = {
      {"bad size line", "x99\r\n001 other"},
      {"bad entry line after good ones", "300\r\n002 two\r\n999 bad\r\n003 three"},
      {"bad last line", "300\r\n001 other\r\n002 two\r\nlast"},
      {"empty last line", "500\r\n001 other\r\n\r\n"},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    table_ = PopisType();
    // Size 400 and the texts at 1 and 350 must survive; slot 2 staying empty proves that BB's "002
    // two", read before its bad line, was never applied.
    Write("AA.lng", "400\r\n001 one\r\n350 high");
    ASSERT_TRUE(Load("AA"));
    Write("BB.lng", file);
    EXPECT_FALSE(Load("BB"));
    ExpectOneMessage(kFormatError);
    EXPECT_EQ(table_.Size(), 400);
    EXPECT_EQ(table_[1], "one");
    EXPECT_EQ(table_[2], "");
    EXPECT_EQ(table_[350], "high");
  }
}

// The message names the missing code, and the table keeps both its size and AA's texts.
TEST_F(LanguageFileTest, MissingFileNamesTheCodeAndKeepsTheTable) {
  Write("AA.lng", "300\r\n001 one");
  ASSERT_TRUE(Load("AA"));
  const int size = table_.Size();
  EXPECT_FALSE(Load("ZZ"));
  ExpectOneMessage("ZZ languge file can not be open!");
  EXPECT_EQ(table_[1], "one");
  EXPECT_EQ(table_.Size(), size);
}

TEST_F(LanguageFileTest, TableAlwaysHoldsEveryEntryTheProgramReads) {
  // No file has been written yet, so this load fails against a default table, which must already
  // be large enough.
  EXPECT_FALSE(Load("ZZ"));
  EXPECT_GE(table_.Size(), kLanguageTableMinSize);

  // A short declared size drops the entries above it but keeps room for every number the program reads.
  Write("AA.lng", "300\r\n003 three\r\n250 mid\r\n299 last");
  ASSERT_TRUE(Load("AA"));
  // A declared size of 10 leaves the table at exactly the minimum size. With no US.lng, slot 3,
  // below the new size, keeps AA's text, while slots 250 and 299, at or above 10, read empty.
  Write("SS.lng", "10\r\n004 four");
  ASSERT_TRUE(Load("SS"));
  EXPECT_EQ(table_.Size(), kLanguageTableMinSize);
  EXPECT_EQ(table_[3], "three");
  EXPECT_EQ(table_[4], "four");
  EXPECT_EQ(table_[250], "");
  EXPECT_EQ(table_[299], "");

  // A declared size above the minimum is taken as it stands.
  Write("BB.lng", "500\r\n499 top");
  ASSERT_TRUE(Load("BB"));
  EXPECT_EQ(table_.Size(), 500);
  EXPECT_EQ(table_[499], "top");
}

TEST_F(LanguageFileTest, EntriesAFileLacksTakeTheShippedEnglishText) {
  // The English file fills 1, 2, 93 and 294; the cases show which of these a later load keeps.
  const QByteArray english = "299\r\n001 one\r\n002 two\r\n093 ninety-three\r\n294 two-nine-four";
  struct Case {
    const char* name;
    QByteArray us;  // empty: no English file
    QList<QByteArray> loads;
    std::map<int, QString> expected;
    QStringList messages;
  };
  const Case cases[] = {
      {"first load",
       english,
       {"299\r\n001 eins"},
       {{1, "eins"}, {2, "two"}, {93, "ninety-three"}, {294, "two-nine-four"}},
       {}},
      {"a switch drops the texts of the language before",
       english,
       {"299\r\n001 eins\r\n093 dreiundneunzig\r\n150 nur deutsch", "299\r\n001 un"},
       {{1, "un"}, {2, "two"}, {93, "ninety-three"}, {150, ""}},
       {}},
      {"a short declared size",
       english,
       {"10\r\n001 eins"},
       {{1, "eins"}, {93, "ninety-three"}, {294, "two-nine-four"}},
       {}},
      {"a bad entry line changes nothing",
       english,
       {"299\r\n001 eins", "299\r\n001 un\r\nbad\r\n002 deux"},
       {{1, "eins"}, {2, "two"}, {93, "ninety-three"}},
       {kFormatError}},
      {"a bad size line changes nothing",
       english,
       {"299\r\n001 eins", "x99\r\n002 zwei"},
       {{1, "eins"}, {2, "two"}, {93, "ninety-three"}},
       {kFormatError}},
      {"without an English file the texts before stay",
       "",
       {"299\r\n001 eins\r\n093 dreiundneunzig", "299\r\n001 un"},
       {{1, "un"}, {93, "dreiundneunzig"}},
       {}},
      {"a broken English file counts as none",
       "299\r\n001 one\r\n\r\n093 ninety-three",
       {"299\r\n001 eins\r\n093 dreiundneunzig", "299\r\n001 un"},
       {{1, "un"}, {93, "dreiundneunzig"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a default table and with only the English file the case names, or
    // none.
    table_ = PopisType();
    QFile::remove(dir_.filePath("US.lng"));
    if (!c.us.isEmpty()) Write("US.lng", c.us);
    for (int i = 0; i < c.loads.size(); ++i) {
      // Loads run in order under the codes L0, L1 and so on; only the last good load plus the
      // English fill-in should remain.
      const QString code = QStringLiteral("L%1").arg(i);
      Write(code + ".lng", c.loads[i]);
      // The result is ignored here; each case is judged by the table and the messages alone.
      Load(code);
    }
    // Only the listed slots are checked. In the switch case, slot 93 goes back to the English text
    // and slot 150, which English lacks, becomes empty.
    for (const auto& [n, text] : c.expected) EXPECT_EQ(table_[n], text) << n;
    // A broken English file produces no message of its own: it acts as if there were no English
    // file, so the texts loaded before stay.
    EXPECT_EQ(rec_.Texts(), c.messages);
    rec_.Clear();
  }
}

// Only the DE function table exists, so FR gets the US name without any check that the US file
// exists.
TEST_F(LanguageFileTest, FunctionTableFileFallsBackToUs) {
  Write("RxFncDE.def", "x");
  EXPECT_EQ(RxFncFileName(dir_.path(), "DE"), "RxFncDE.def");
  EXPECT_EQ(RxFncFileName(dir_.path(), "FR"), "RxFncUS.def");
}

// LoadStartLanguage returns the code it actually loaded, or nullopt when neither the configured
// language nor US could be loaded.
TEST_F(LanguageFileTest, StartUpFallsBackToUsOnce) {
  Write("DE.lng", "299\r\n001 eins");
  EXPECT_EQ(LoadStartLanguage(dir_.path(), "DE", table_), std::optional<QString>("DE"));
  EXPECT_TRUE(rec_.Messages().isEmpty());

  // Configured language missing: one message naming it, then the US texts.
  EXPECT_EQ(LoadStartLanguage(dir_.path(), "FR", table_), std::nullopt);
  EXPECT_EQ(rec_.Texts(),
            (QStringList{"FR languge file can not be open!", "US languge file can not be open!"}));
  rec_.Clear();

  Write("US.lng", "299\r\n001 one");
  EXPECT_EQ(LoadStartLanguage(dir_.path(), "FR", table_), std::optional<QString>("US"));
  ExpectOneMessage("FR languge file can not be open!");
  EXPECT_EQ(table_[1], "one");

  // A broken US file is not tried twice.
  Write("US.lng", "299");
  EXPECT_EQ(LoadStartLanguage(dir_.path(), "US", table_), std::nullopt);
  ExpectOneMessage(kFormatError);
}

}  // namespace
