#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "app/forms/Program.h"
#include "monitor/forms/AlarmMedia.h"
#include "platform/AlsaSound.h"
#include "platform/Texts.h"
#include "support/FileBytes.h"
#include "support/Metafiles.h"
#include "support/ProgramFolder.h"
#include "support/QtPrint.h"
#include "support/TestPaths.h"

namespace {

// The libraries the program loads at their first use, as the loader looks
// for them.
const char* const kHidden[] = {"libjpeg.so.62", "libsndfile.so.1", "libasound.so.2", "libemf2svg.so.1",
                               "libwmf-0.2.so.7"};

constexpr char kHiddenVariable[] = "KVX_TEST_LIBRARIES_HIDDEN";
constexpr char kTestName[] = "MissingLibraries.EachIsSaidOnceInABoxWhenFirstNeeded";

// Good pictures of each kind that needs a library of its own.
void WritePictures(const QDir& dir) {
  QImage red(40, 24, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.filePath("red.jpg"), "JPG"));
  kvx::test::WriteBytes(dir.filePath("shapes.emf"), kvx::test::RedAndBlueEmf());
  kvx::test::WriteBytes(dir.filePath("shapes.wmf"), kvx::test::RedAndBlueWmf());
}

// The program with every library it loads at first use hidden behind one
// without its entries: each picture and sound that needs one fails, and the
// user is told once per library, later, in a box.
void RunHidden(const QDir& pictures) {
  kvx::test::ProgramFolder folder;
  TProgram program(folder.dir.path(), {});
  program.MainForm.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(folder.messages.Messages().isEmpty()) << folder.messages.Texts().join('\n').toStdString();
  const PopisType& texts = program.Workspace.LanguageTable;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : {"red.jpg", "shapes.emf", "shapes.wmf"})
      EXPECT_FALSE(kvx::LoadMessagePicture(pictures.filePath(name))) << name;
    kvx::AlsaSound sound;
    EXPECT_FALSE(sound.PlaySync(kvx::test::ProgramDir() + QStringLiteral("/Sounds/SBeep.wav")));
    EXPECT_FALSE(sound.Tone(1000, 20));
  }
  // Nothing is said inside the work that needed the library.
  EXPECT_TRUE(folder.messages.Messages().isEmpty());
  QCoreApplication::sendPostedEvents();
  const QString pictureText = texts[kvx::txt::kLibraryMissingPictures] + QStringLiteral(" - ");
  const QString soundText = texts[kvx::txt::kLibraryMissingSounds] + QStringLiteral(" - ");
  EXPECT_EQ(folder.messages.Texts(),
            QStringList({pictureText + "JPEG, libjpeg.so.62", pictureText + "EMF, libemf2svg.so.1",
                         pictureText + "WMF, libwmf-0.2.so.7", soundText + "WAV, libsndfile.so.1",
                         soundText + "libasound.so.2"}));
  for (const kvx::MessageRequest& m : folder.messages.Messages()) EXPECT_EQ(m.icon, kvx::MsgIcon::Warning);
  program.MainForm.close();
}

}  // namespace

// The libraries are hidden for a run of this test in a process of its own,
// which finds the stand-ins first on its library path.
TEST(MissingLibraries, EachIsSaidOnceInABoxWhenFirstNeeded) {
  if (qEnvironmentVariableIsSet(kHiddenVariable)) {
    RunHidden(QDir(qEnvironmentVariable(kHiddenVariable)));
    return;
  }
  QTemporaryDir libraries;
  QTemporaryDir pictures;
  for (const char* name : kHidden)
    ASSERT_TRUE(QFile::copy(QStringLiteral(KVX_NO_ENTRIES_LIBRARY), libraries.filePath(name))) << name;
  WritePictures(QDir(pictures.path()));
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());
  env.insert(QLatin1String(kHiddenVariable), pictures.path());
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + kTestName});
  ASSERT_TRUE(run.waitForFinished(-1));
  const QString output = QString::fromLocal8Bit(run.readAll());
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}
