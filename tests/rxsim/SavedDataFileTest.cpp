// What the simulator program saves opens in the program's data-file reader.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "receiver/DataFile.h"
#include "receiver/Workspace.h"
#include "support/DataWorkspace.h"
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

  TWorkspace ws;
  ws.LanguageTable.Resize(300);
  kvx::test::SetProgramFolder(ws, kvx::test::DataDir());
  TDevice device;
  QString image, encoded;
  kvx::DataContext ctx = ws.Context(device, image, encoded);
  kvx::test::MessageRecorder messages;
  ASSERT_TRUE(Otevri(ctx, path)) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(device.Model, QStringLiteral("MK1TRA-S"));
  // 4096 bytes of 23-byte records.
  EXPECT_EQ(device.Positions, 4096 / 23);
  EXPECT_EQ(image.size(), 2 * 23 * (4096 / 23));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

}  // namespace
