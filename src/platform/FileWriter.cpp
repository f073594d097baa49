#include "platform/FileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// A name only a writer makes: some name, the mark, six letters or digits.
bool IsTemporaryName(std::string_view name) {
  const std::string_view mark = kTemporaryMark;
  if (name.size() <= mark.size() + kRandomLetters) return false;
  const std::size_t at = name.size() - kRandomLetters - mark.size();
  if (name.substr(at, mark.size()) != mark) return false;
  for (const char c : name.substr(name.size() - kRandomLetters))
    if (kLetters.find(c) == std::string_view::npos) return false;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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
  RemoveLeftovers(FolderOf(target_));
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
    // Locked before anything is written: the lock tells the file of a writer
    // at work from a leftover. A remover that took it first removes the name,
    // and the file is given up. Where the file system has no locks, nothing
    // is ever removed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
      ::close(fd);
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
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
  } else if (!RenameWithoutReplacing()) {
    return false;
  }
  // Closed only now: until the file has its name, its lock keeps removers off.
  ::close(fd_);
  fd_ = -1;
  return true;
}

// The temporary file becomes the target, which must not exist: atomically,
// or where the file system cannot (NFS), by a second name that only a free
// name takes.
bool FileWriter::RenameWithoutReplacing() {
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

// Unlinked while still locked, so that no remover takes it for a leftover.
void FileWriter::Drop() {
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

void FileWriter::RemoveLeftovers(const QByteArray& folder) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat named {};
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != self)
      continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer at work holds its lock until its file has taken its place.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat now {};
      if (::fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened))
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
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
