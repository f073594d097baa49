#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "platform/FileWriter.h"
#include "platform/TextFile.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"

using namespace kvx;

namespace {

constexpr rlim_t kRoom = 4096;

// What a save in the child reported: its result, then its error text.
QByteArray Outcome(bool saved, const QString& error) {
  return QByteArray(saved ? "saved\n" : "failed\n") + error.toUtf8();
}

}  // namespace

TEST(FileWriter, ASaveThatDoesNotFitLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    bool oldFile;
    std::function<bool(const QString& path, QString& error)> save;
    bool fits;
  } cases[] = {
      {"a small file fits", true,
       [](const QString& path, QString& error) {
         bool opened = false;
         return WriteFileBytes(path, QByteArray(100, 'n'), opened, error);
       },
       true},
      {"one write past the room", true,
       [](const QString& path, QString& error) {
         bool opened = false;
         return WriteFileBytes(path, QByteArray(kRoom + 1, 'n'), opened, error);
       },
       false},
      {"a new file past the room", false,
       [](const QString& path, QString& error) {
         bool opened = false;
         return WriteFileBytes(path, QByteArray(3 * kRoom, 'n'), opened, error);
       },
       false},
      {"short lines past the room", true,
       [](const QString& path, QString&) {
         return WriteTextFile(path, QStringList(400, "0123456789ABCDEF"));
       },
       false},
      {"lines past the writer's own chunk", true,
       [](const QString& path, QString& error) {
         FileWriter w(path);
         if (!w.Open()) return false;
         for (int i = 0; i < 5000; ++i) w.Write(QByteArray(50, 'x'));
         const bool saved = w.Commit();
         error = w.ErrorString();
         return saved;
       },
       false},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath("target.txt");
    const QByteArray old("old bytes\r\n");
    if (c.oldFile) test::WriteBytes(path, old);
    const std::optional<QByteArray> out = test::RunOnFullDisk(kRoom, [&] {
      QString error;
      const bool saved = c.save(path, error);
      return Outcome(saved, error);
    });
    ASSERT_TRUE(out) << c.name;
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    if (c.fits) {
      EXPECT_TRUE(out->startsWith("saved\n")) << c.name;
      EXPECT_EQ(test::ReadBytes(path).toStdString(), std::string(100, 'n')) << c.name;
    } else {
      EXPECT_TRUE(out->startsWith("failed\n")) << c.name << ": " << out->toStdString();
      EXPECT_EQ(test::ReadBytes(path).toStdString(), c.oldFile ? old.toStdString() : std::string()) << c.name;
    }
    EXPECT_EQ(entries, c.fits || c.oldFile ? QStringList{"target.txt"} : QStringList()) << c.name;
  }
}

TEST(FileWriter, TheCauseOfAFailureIsKept) {
  QTemporaryDir dir;
  const QString path = dir.filePath("target.txt");
  const std::optional<QByteArray> out = test::RunOnFullDisk(kRoom, [&] {
    bool opened = false;
    QString error;
    const bool saved = WriteFileBytes(path, QByteArray(2 * kRoom, 'n'), opened, error);
    return Outcome(saved || !opened, error);
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->toStdString(), "failed\n" + std::string(std::strerror(EFBIG)));

  bool opened = true;
  QString error;
  EXPECT_FALSE(WriteFileBytes(dir.filePath("missing/target.txt"), "x", opened, error));
  EXPECT_FALSE(opened);
  EXPECT_FALSE(error.isEmpty());
}
