// What the simulator program saves opens in the program's data-file reader.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/PopisType.h"
#include "receiver/DataContext.h"
#include "receiver/DataFile.h"
#include "receiver/RxFunkce.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

namespace {

TEST(RxSimProgram, SavesADataFileTheProgramOpens) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("saved.kvt"));
  QProcess sim;
  sim.start(kvx::test::ProgramDir() + QStringLiteral("/rxsim"),
            {"--model", "MK1TRA-S", "--no-tcp", "--no-pty", "--quiet", "--save", path});
  ASSERT_TRUE(sim.waitForStarted(10000));
  sim.write("quit\n");
  sim.closeWriteChannel();
  ASSERT_TRUE(sim.waitForFinished(10000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();

  PopisType language;
  language.Resize(300);
  TRxFnc functions(&language);
  functions.AppDir = kvx::test::DataDir();
  functions.FileName = QStringLiteral("RxFncUS.def");
  TDevice device;
  QString image, encoded;
  TRecords records;
  kvx::DataContext ctx{device, image, encoded, records, functions, language, kvx::test::DataDir()};
  kvx::test::MessageRecorder messages;
  ASSERT_TRUE(Otevri(ctx, path)) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(device.Model, QStringLiteral("MK1TRA-S"));
  // 4096 bytes of 23-byte records.
  EXPECT_EQ(device.Positions, 4096 / 23);
  EXPECT_EQ(image.size(), 2 * 23 * (4096 / 23));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

}  // namespace
