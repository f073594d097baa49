// What the simulator program saves opens in the program's data-file reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "app/LanguageFile.h"
#include "receiver/DataFile.h"
#include "receiver/Workspace.h"
#include "support/DataWorkspace.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"

namespace {

// Runs the simulator program with `args` and the saving of its records to `path`.
void SaveWithRxSim(QStringList args, const QString& path) {
  QProcess sim;
  args << "--no-tcp"
       << "--no-pty"
       << "--quiet"
       << "--save" << path;
  sim.start(kvx::test::ProgramDir() + QStringLiteral("/rxsim"), args);
  ASSERT_TRUE(sim.waitForStarted(10000));
  sim.write("quit\n");
  sim.closeWriteChannel();
  ASSERT_TRUE(sim.waitForFinished(10000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
}

class SavedFile {
 public:
  SavedFile() {
    ws_.LanguageTable.Resize(kLanguageTableMinSize);
    kvx::test::SetProgramFolder(ws_, kvx::test::DataDir());
  }
  kvx::DataContext Context() { return ws_.Context(device, image, encoded); }
  const TRecords& Records() const { return ws_.Records; }

  TDevice device;
  QString image, encoded;

 private:
  TWorkspace ws_;
};

TEST(RxSimProgram, SavesADataFileTheProgramOpens) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("saved.kvt"));
  SaveWithRxSim({"--model", "MK1TRA-S"}, path);

  SavedFile file;
  kvx::DataContext ctx = file.Context();
  kvx::test::MessageRecorder messages;
  ASSERT_TRUE(Otevri(ctx, path)) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(file.device.Model, QStringLiteral("MK1TRA-S"));
  // 4096 bytes of 23-byte records.
  EXPECT_EQ(file.device.Positions, 4096 / 23);
  EXPECT_EQ(file.image.size(), 2 * 23 * (4096 / 23));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

// On the models that keep User1 in their records, a saved file shows the
// names the receiver holds, and the program's next save keeps them in the
// image: a comment line without the name would have cleared them.
struct NamesCase {
  const char* name;
  const char* model;
  const char* record;  // one record of the model, hex
  QString user1;       // as the views show it
};
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class RxSimSavedNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(RxSimSavedNames, OpenAndSaveKeepTheNamesOfTheMemory) {
  const NamesCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("saved.kvt"));
  const QString desc = dir.filePath(QStringLiteral("receiver.txt"));
  QFile f(desc);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("model ") + c.model + "\nrecord " + c.record + "\n");
  f.close();
  SaveWithRxSim({"--desc", desc}, path);

  SavedFile file;
  kvx::DataContext ctx = file.Context();
  kvx::test::MessageRecorder messages;
  ASSERT_TRUE(Otevri(ctx, path)) << messages.Texts().join('|').toStdString();
  ASSERT_GE(file.Records().size(), 2u);
  EXPECT_EQ(file.Records()[1].User[0].toStdString(), c.user1.toStdString());
  EXPECT_EQ(file.Records()[2].User[0].toStdString(), "");

  const QString again = dir.filePath(QStringLiteral("again.kvt"));
  ASSERT_TRUE(SaveDataFile(ctx, again));
  EXPECT_EQ(file.encoded.left(qsizetype(std::strlen(c.record))).toStdString(), c.record);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Models, RxSimSavedNames,
    ::testing::Values(
        NamesCase{"MK1TRA_S", "MK1TRA-S", "0112345101000047617465000000000000000000000000", "Gate"},
        // A "#" and a 00h inside the name: the comment line has blanks there.
        NamesCase{"MK1TRA_S_hash_and_zero", "MK1TRA-S", "0112345101000047617465233100320000000000000000",
                  "Gate#1 2"},
        NamesCase{"TRAKOV_S", "TRAKOV-S", "01123451010000000047617261676500000000000000000000", "Garage"},
        NamesCase{"MK8TRA_S", "MK8TRA-S", "011234510100003448616C6C000000000000000000000000", "Hall"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
