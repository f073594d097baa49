#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "app/LanguageFile.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// CR LF only, no empty line and nothing after the last line.
void ExpectPlainCrLfLines(const QByteArray& bytes) {
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_FALSE(bytes.endsWith('\n') || bytes.endsWith('\r'));
  EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
  EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
  EXPECT_FALSE(bytes.contains("\r\n\r\n"));
  EXPECT_FALSE(bytes.startsWith("\r\n"));
}

// The texts the program reads, one "number<TAB>role" line each.
std::map<int, QString> ReadEntries() {
  std::map<int, QString> entries;
  kvx::LineReader r;
  EXPECT_TRUE(r.Open(kvx::test::FixtureDir() + "/language_entries.tsv"));
  for (const QString& line : r.Lines()) {
    const auto n = kvx::ParseInt(line.section(u'\t', 0, 0));
    EXPECT_TRUE(n.has_value()) << line.toStdString();
    if (n) {
      EXPECT_TRUE(entries.emplace(*n, line.section(u'\t', 1)).second) << *n;
    }
  }
  return entries;
}

TEST(ShippedData, UsLanguageFileHasATextForEveryEntryTheProgramReads) {
  const QString dir = kvx::test::DataDir();
  ExpectPlainCrLfLines(ReadBytes(dir + "/US.lng"));

  kvx::test::MessageRecorder rec;
  PopisType table;
  ASSERT_TRUE(LoadLanguage(dir, "US", table));
  EXPECT_TRUE(rec.Messages().isEmpty());
  EXPECT_GE(table.Size(), kLanguageTableMinSize);

  const auto entries = ReadEntries();
  EXPECT_EQ(entries.size(), 248u);
  for (const auto& [n, role] : entries) {
    EXPECT_LT(n, kLanguageTableMinSize);
    EXPECT_FALSE(table[n].trimmed().isEmpty()) << n << " " << role.toStdString();
  }
  // Texts to which a file name or a reason is appended.
  EXPECT_EQ(table[80] + " - Rx.def", "Cannot open or write the file - Rx.def");
  EXPECT_EQ(table[31] + "1", "Function 1");
}

TEST(ShippedData, TxDefHoldsTheStandardAndInputTypes) {
  const QByteArray bytes = ReadBytes(kvx::test::DataDir() + "/Tx.def");
  ExpectPlainCrLfLines(bytes);
  kvx::LineReader r;
  r.SetText(QString::fromLatin1(bytes));

  struct Type {
    QString name, kind;
    QStringList lines;
  };
  QList<Type> types;
  while (!r.Eof()) {
    Type t{r.ReadLine(), r.ReadLine(), {}};
    ASSERT_GE(t.kind.size(), 4) << t.name.toStdString();
    const int count = t.kind.mid(1, 1).toInt();
    const int lines = t.kind.startsWith('B') ? 4 : count;
    ASSERT_GT(count, 0);
    for (int i = 0; i < lines; ++i) t.lines << r.ReadLine();
    types << t;
  }
  ASSERT_GE(types.size(), 3);

  const Type& standard = types[0];
  ASSERT_TRUE(standard.kind.startsWith("B4"));
  const int weights[] = {8, 4, 2, 1};
  for (int i = 0; i < 4; ++i) {
    const QString& b = standard.lines[i];
    EXPECT_TRUE(b.startsWith('V'));
    EXPECT_TRUE(kvx::ParseInt(b.mid(1, 2)) && kvx::ParseInt(b.mid(3, 2)));
    EXPECT_EQ(kvx::ParseInt(b.mid(5)), weights[i]);
  }

  int buttonTypes = 0;
  const Type* input = nullptr;
  QSet<QString> prefixes;
  for (const Type& t : types) {
    const QString prefix = t.kind.mid(2, 2);
    EXPECT_TRUE(kvx::ParseHex(prefix) || (prefix[0] == 'x' && kvx::ParseHex(prefix.mid(1))))
        << prefix.toStdString();
    EXPECT_FALSE(prefixes.contains(prefix));
    prefixes << prefix;
    if (t.kind.startsWith('B')) {
      ++buttonTypes;
      for (const QString& b : t.lines) EXPECT_TRUE(kvx::ParseInt(b.mid(5))) << b.toStdString();
    } else if (prefix.startsWith('A')) {
      input = &t;
    }
  }
  EXPECT_GE(buttonTypes, 2);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->lines, (QStringList{"03 A=0,B=0", "06 A=1,B=0", "09 A=0,B=1", "12 A=1,B=1", "15 Ini"}));
}

}  // namespace
