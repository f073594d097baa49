#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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

namespace {

// What stands at the name before the write.
enum class Before { Nothing, File, ReadOnlyFile, Link, LinkToReadOnly, DanglingLink };

void Plant(const QTemporaryDir& dir, Before before) {
  const QString path = dir.filePath("target");
  const QByteArray other = QFile::encodeName(dir.filePath("other"));
  switch (before) {
    case Before::Nothing: break;
    case Before::File: test::WriteBytes(path, "old"); break;
    case Before::ReadOnlyFile:
      test::WriteBytes(path, "old");
      QFile::setPermissions(path, QFile::ReadOwner);
      break;
    case Before::LinkToReadOnly:
      QFile::setPermissions(dir.filePath("other"), QFile::ReadOwner);
      [[fallthrough]];
    case Before::Link: ASSERT_EQ(::symlink(other.constData(), QFile::encodeName(path).constData()), 0); break;
    case Before::DanglingLink:
      ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("missing")).constData(),
                          QFile::encodeName(path).constData()),
                0);
      break;
  }
}

}  // namespace

// A name the user chose follows a link to its file; a name the program keeps
// replaces whatever entry is there and writes nothing through a link; a name
// the program made up is made new or not at all. Nothing is left beside.
TEST(FileWriter, EachModeTakesTheNameAsItSays) {
  using M = WriteMode;
  struct Case {
    M mode;
    Before before;
    bool saved, taken;
    const char* after;
  } cases[] = {
      {M::Replace, Before::Nothing, true, false, "other=theirs target=new"},
      {M::Replace, Before::File, true, false, "other=theirs target=new"},
      {M::Replace, Before::ReadOnlyFile, false, false, "other=theirs target=old(ro)"},
      {M::Replace, Before::Link, true, false, "other=new target->other"},
      {M::Replace, Before::LinkToReadOnly, false, false, "other=theirs(ro) target->other"},
      {M::Replace, Before::DanglingLink, true, false, "missing=new other=theirs target->missing"},
      {M::ReplaceName, Before::Nothing, true, false, "other=theirs target=new"},
      {M::ReplaceName, Before::File, true, false, "other=theirs target=new"},
      {M::ReplaceName, Before::ReadOnlyFile, false, false, "other=theirs target=old(ro)"},
      {M::ReplaceName, Before::Link, true, false, "other=theirs target=new"},
      {M::ReplaceName, Before::LinkToReadOnly, true, false, "other=theirs(ro) target=new"},
      {M::ReplaceName, Before::DanglingLink, true, false, "other=theirs target=new"},
      {M::CreateNew, Before::Nothing, true, false, "other=theirs target=new"},
      {M::CreateNew, Before::File, false, true, "other=theirs target=old"},
      {M::CreateNew, Before::ReadOnlyFile, false, true, "other=theirs target=old(ro)"},
      {M::CreateNew, Before::Link, false, true, "other=theirs target->other"},
      {M::CreateNew, Before::DanglingLink, false, true, "other=theirs target->missing"},
      {M::CreateNewReadOnly, Before::Nothing, true, false, "other=theirs target=new(ro)"},
      {M::CreateNewReadOnly, Before::File, false, true, "other=theirs target=old"},
      {M::CreateNewReadOnly, Before::Link, false, true, "other=theirs target->other"},
      {M::CreateNewReadOnly, Before::DanglingLink, false, true, "other=theirs target->missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", before " << int(c.before));
    QTemporaryDir dir;
    test::WriteBytes(dir.filePath("other"), "theirs");
    Plant(dir, c.before);
    FileWriter writer(dir.filePath("target"), c.mode);
    const bool opened = writer.Open();
    writer.Write("new");
    EXPECT_EQ(writer.Commit(), c.saved);
    EXPECT_EQ(writer.NameTaken(), c.taken);
    if (!c.saved) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(writer.ErrorString().toStdString(), std::strerror(c.taken ? EEXIST : EACCES));
    }
    EXPECT_EQ(test::FolderPicture(dir.path()).toStdString(), c.after);
  }
}

TEST(FileWriter, AReplacedFileKeepsItsPermissions) {
  QTemporaryDir dir;
  const QString path = dir.filePath("target");
  for (const auto permissions :
       {QFile::ReadOwner | QFile::WriteOwner,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther}) {
    test::WriteBytes(path, "old");
    QFile::setPermissions(path, permissions);
    bool opened = false;
    QString error;
    ASSERT_TRUE(WriteFileBytes(path, "new", opened, error));
    // The owner's, the group's and the others' bits; not those of whoever runs this.
    constexpr int kBits = 0x7077;
    EXPECT_EQ(QFile::permissions(path) & kBits, permissions) << int(permissions);
  }
}

namespace {

// The names of the entries of `folder`.
QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// Holds a file open and locked, as a writer at work does.
class HeldFile {
 public:
  explicit HeldFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldFile() { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

// Only a temporary file that a writer of this program certainly left is
// removed: named by the writers' rule, a regular file of this user, and not
// held by a writer at work.
TEST(FileWriter, AWriteRemovesOnlyTheLeftoversOfWritersThatDidNotEnd) {
  enum Kind { File, Held, Link, Folder, Foreign };
  struct Entry {
    const char* name;
    Kind kind;
    bool removed;
  } entries[] = {
      {"site.kvt.korvenix-tmp-Ab12Cd", File, true},
      {"History.dat.korvenix-tmp-zzzzzz", File, true},
      {"x.korvenix-tmp-000000", File, true},
      // Not made by the writers.
      {"History.dat.Ab12Cd", File, false},
      {"site.kvt.korvenix-tmp-Ab12C", File, false},
      {"site.kvt.korvenix-tmp-Ab12Cde", File, false},
      {"site.kvt.korvenix-tmp-Ab-2Cd", File, false},
      {"site.kvt.korvenix-tmp-Ab12Cd.kvt", File, false},
      {".korvenix-tmp-Ab12Cd", File, false},
      {"site.kvt.Korvenix-tmp-Ab12Cd", File, false},
      // A writer at work, and what is no file of this user.
      {"held.korvenix-tmp-Held01", Held, false},
      {"link.korvenix-tmp-Link01", Link, false},
      {"folder.korvenix-tmp-Fold01", Folder, false},
      {"foreign.korvenix-tmp-Other1", Foreign, false},
  };
  QTemporaryDir dir;
  test::WriteBytes(dir.filePath("victim"), "kept");
  std::vector<std::unique_ptr<HeldFile>> held;
  QStringList expected{"site.kvt", "victim"};
  for (const Entry& e : entries) {
    const QString path = dir.filePath(QLatin1String(e.name));
    switch (e.kind) {
      case File: test::WriteBytes(path, "left"); break;
      case Held:
        test::WriteBytes(path, "at work");
        held.push_back(std::make_unique<HeldFile>(path));
        break;
      case Link: QFile::link(dir.filePath("victim"), path); break;
      case Folder: QDir(dir.path()).mkdir(QLatin1String(e.name)); break;
      case Foreign:
        // Another user's: only a user who may give a file away can make one.
        test::WriteBytes(path, "theirs");
        if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) QFile::remove(path);
        break;
    }
    if (!e.removed && QFileInfo::exists(path)) expected << QLatin1String(e.name);
  }
  expected.sort();
  bool opened = false;
  QString error;
  ASSERT_TRUE(WriteFileBytes(dir.filePath("site.kvt"), "saved", opened, error));
  EXPECT_EQ(Names(dir.path()).join(u' ').toStdString(), expected.join(u' ').toStdString());
  EXPECT_EQ(test::ReadBytes(dir.filePath("victim")), "kept");
}

// A writer killed before it ends leaves its temporary file, named so that a
// user can tell what it is; the next write in that folder removes it. A
// writer at work in the same folder meanwhile keeps its own.
TEST(FileWriter, AWriterKilledBeforeItEndsLeavesAFileTheNextWriteRemoves) {
  QTemporaryDir dir;
  const QString target = dir.filePath("site.kvt");
  test::WriteBytes(target, "old");
  const QByteArray bytes(3 * 64 * 1024, 'n');
  const std::optional<QByteArray> out = test::RunInChild([] { return true; },
                                                         [&] {
                                                           FileWriter writer(target);
                                                           if (writer.Open()) writer.Write(bytes);
                                                           ::raise(SIGKILL);
                                                           return QByteArray();
                                                         });
  EXPECT_FALSE(out);
  const QStringList left = Names(dir.path());
  ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
  EXPECT_EQ(left[0], "site.kvt");
  EXPECT_TRUE(QRegularExpression("^site\\.kvt\\.korvenix-tmp-[A-Za-z0-9]{6}$").match(left[1]).hasMatch())
      << left[1].toStdString();
  EXPECT_FALSE(test::ReadBytes(dir.filePath(left[1])).isEmpty());

  FileWriter atWork(dir.filePath("other.kvt"));
  ASSERT_TRUE(atWork.Open());
  atWork.Write("other");
  bool opened = false;
  QString error;
  ASSERT_TRUE(WriteFileBytes(dir.filePath("list.dat"), "list", opened, error));
  EXPECT_TRUE(atWork.Commit()) << atWork.ErrorString().toStdString();
  EXPECT_EQ(test::FolderPicture(dir.path()).toStdString(), "list.dat=list other.kvt=other site.kvt=old");
}
