/*
 * Checks reading and writing of text files. Any line end splits lines, and every written line, the
 * last included, ends in CR LF with one byte per character. A TextFileWriter replaces its target
 * only once committed, so failed saves keep the old contents.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/TextFile.h"
#include "support/FileBytes.h"

using namespace kvx;

TEST(TextFile, EveryLineEndSplitsAndPastTheEndIsEmpty) {
  LineReader r;
  r.SetText(QStringLiteral("a\r\nb\nc\rd\r\n\r\ne"));
  EXPECT_EQ(r.Lines(), (QStringList{"a", "b", "c", "d", "", "e"}));
  // Six reads use up the six lines; any further read gives an empty string.
  for (int i = 0; i < 6; ++i) r.ReadLine();
  EXPECT_TRUE(r.Eof());
  EXPECT_EQ(r.ReadLine(), "");
}

TEST(TextFile, WritesCrLfInTheCodePageAndReadsItBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  ASSERT_TRUE(WriteTextFile(path, {QString::fromUtf8("Příliš"), "x"}));
  EXPECT_EQ(test::ReadBytes(path), QByteArray("P\xF8\xEDli\x9A\r\nx\r\n"));
  LineReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.ReadLine(), QString::fromUtf8("Příliš"));
}

TEST(TextFile, AFailedSaveLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  ASSERT_TRUE(WriteTextFile(path, {"old"}));
  {
    // Without Commit the writer's output is dropped and the earlier line remains. A missing folder
    // makes writing fail, and a missing file makes opening fail.
    TextFileWriter w(path);
    ASSERT_TRUE(w.Open());
    w.WriteLine("new");
    // dropped without Commit, as when a save is interrupted
  }
  LineReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.Lines(), QStringList{"old"});
  EXPECT_FALSE(WriteTextFile(dir.filePath("missing/t.txt"), {"x"}));
  EXPECT_FALSE(r.Open(dir.filePath("missing.txt")));
}

TEST(TextFile, AReadOnlyFileIsNotReplaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  ASSERT_TRUE(WriteTextFile(path, {"old"}));
  // With only read permissions the write is refused and the file still holds "old".
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  EXPECT_FALSE(WriteTextFile(path, {"new"}));
  LineReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.Lines(), QStringList{"old"});
}
