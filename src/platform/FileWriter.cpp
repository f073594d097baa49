#include "platform/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace kvx {

namespace {

// Bytes gathered before they go to the disk.
constexpr qsizetype kChunk = 64 * 1024;
// What the names of temporary files carry before their six random letters.
constexpr const char* kTemporaryMark = ".korvenix-tmp-";
constexpr int kRandomLetters = 6;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before a folder that refuses them all is given up.
constexpr int kAttempts = 100;
// Links followed from a name the user chose, as far as a chain may go.
constexpr int kMaxLinks = 40;

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

}  // namespace

FileWriter::FileWriter(const QString& path, WriteMode mode) : path_(path), mode_(mode) {}

// Dropping an uncommitted temporary file removes it.
FileWriter::~FileWriter() { Drop(); }

bool FileWriter::Open() {
  QString target = path_;
  if (mode_ == WriteMode::Replace) {
    QFileInfo info(path_);
    for (int depth = 0; depth < kMaxLinks && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    // A chain without end: the link itself is replaced.
    if (!info.isSymLink()) target = info.filePath();
  }
  target_ = QFile::encodeName(target);
  const bool createNew = mode_ == WriteMode::CreateNew || mode_ == WriteMode::CreateNewReadOnly;
  struct stat st {};
  if (::lstat(target_.constData(), &st) == 0) {
    if (createNew) {
      nameTaken_ = true;
      return Fail(EEXIST);
    }
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (S_ISREG(st.st_mode)) {
      // A read-only file is never replaced, also not for a user whom the
      // system would let replace it.
      if ((st.st_mode & 0222) == 0) return Fail(EACCES);
      keptMode_ = static_cast<int>(st.st_mode & 0777);
    }
  }
  return CreateTemporary();
}

bool FileWriter::CreateTemporary() {
  QByteArray name = NameOf(target_);
  const qsizetype room = NAME_MAX - static_cast<qsizetype>(std::strlen(kTemporaryMark)) - kRandomLetters;
  if (name.size() > room) {
    // Cut at the start of a character, not inside one.
    qsizetype cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.truncate(cut);
  }
  const QByteArray stem = FolderOf(target_) + '/' + name + kTemporaryMark;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    QByteArray path = stem;
    for (int i = 0; i < kRandomLetters; ++i)
      path += kLetters[static_cast<std::size_t>(QRandomGenerator::global()->bounded(int(kLetters.size())))];
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    fd_ = fd;
    temporary_ = path;
    if (keptMode_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(keptMode_)) != 0) return Fail(errno);
    return true;
  }
  return Fail(EEXIST);
}

void FileWriter::Write(const QByteArray& bytes) {
  if (fd_ < 0 || failed_) return;
  pending_ += bytes;
  if (pending_.size() >= kChunk) WritePending();
}

bool FileWriter::WritePending() {
  qsizetype done = 0;
  while (done < pending_.size()) {
    // A short write is retried, so that the cause of a failure is known.
    const ssize_t n = ::write(fd_, pending_.constData() + done, static_cast<size_t>(pending_.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    done += n;
  }
  pending_.clear();
  return true;
}

bool FileWriter::Commit() {
  if (fd_ < 0 || failed_) {
    Drop();
    return false;
  }
  if (!WritePending()) return false;
  if (::fsync(fd_) != 0 && errno != EINVAL) return Fail(errno);
  if (mode_ == WriteMode::Replace || mode_ == WriteMode::ReplaceName) {
    if (::rename(temporary_.constData(), target_.constData()) != 0) return Fail(errno);
    temporary_.clear();
  } else if (!TakeNewName()) {
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  return true;
}

// The temporary file becomes the target, which must not exist: atomically,
// or where the file system cannot (NFS), by a second name that only a free
// name takes.
bool FileWriter::TakeNewName() {
  if (mode_ == WriteMode::CreateNewReadOnly) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || ::fchmod(fd_, st.st_mode & 0555) != 0) return Fail(errno);
  }
  const char* from = temporary_.constData();
  const char* to = target_.constData();
  int result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    result = ::link(from, to);
    if (result == 0) ::unlink(from);
  }
  if (result != 0) {
    nameTaken_ = errno == EEXIST;
    return Fail(errno);
  }
  temporary_.clear();
  return true;
}

bool FileWriter::Fail(int error) {
  failed_ = true;
  if (error_.isEmpty()) error_ = ErrorText(error);
  Drop();
  return false;
}

void FileWriter::Drop() {
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes, bool& opened, QString& error,
                    WriteMode mode) {
  FileWriter writer(path, mode);
  opened = writer.Open();
  if (opened) {
    writer.Write(bytes);
    if (writer.Commit()) return true;
  }
  error = writer.ErrorString();
  return false;
}

}  // namespace kvx
