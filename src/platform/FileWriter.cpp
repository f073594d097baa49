#include "platform/FileWriter.h"

#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace kvx {

namespace {

// Bytes gathered before they go to the disk.
constexpr qsizetype kChunk = 64 * 1024;

// A read-only file is never replaced, also not for a user whom the system
// would let replace it.
bool ReadOnlyTarget(const QString& path) {
  const QFileInfo target(path);
  constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return target.exists() && !(target.permissions() & kWrite);
}

}  // namespace

class FileWriter::Temporary : public QSaveFile {
 public:
  using QSaveFile::QSaveFile;
};

FileWriter::FileWriter(const QString& path) : path_(path) {}

// Dropping an uncommitted temporary file removes it.
FileWriter::~FileWriter() = default;

bool FileWriter::Open() {
  if (ReadOnlyTarget(path_)) {
    error_ = QString::fromLocal8Bit(std::strerror(EACCES));
    return false;
  }
  file_ = std::make_unique<Temporary>(path_);
  // Unbuffered, so that every write reaches the system here and is checked:
  // QSaveFile's own buffer is flushed by commit(), which does not look at the
  // outcome of that flush.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    error_ = file_->errorString();
    file_.reset();
    return false;
  }
  return true;
}

void FileWriter::Write(const QByteArray& bytes) {
  if (!file_ || failed_) return;
  pending_ += bytes;
  if (pending_.size() >= kChunk) WritePending();
}

bool FileWriter::WritePending() {
  qsizetype done = 0;
  while (done < pending_.size()) {
    // A short write is retried, so that the cause of a failure is known.
    const qint64 n = file_->write(pending_.constData() + done, pending_.size() - done);
    if (n <= 0) {
      Fail();
      return false;
    }
    done += n;
  }
  pending_.clear();
  return true;
}

void FileWriter::Fail() {
  failed_ = true;
  if (error_.isEmpty()) error_ = file_->errorString();
  file_->cancelWriting();
}

bool FileWriter::Commit() {
  if (!file_) return false;
  if (!failed_ && WritePending() && ::fsync(file_->handle()) != 0 && errno != EINVAL) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    Fail();
  }
  // After a failure this only removes the temporary file.
  const bool committed = file_->commit();
  if (!committed && error_.isEmpty()) error_ = file_->errorString();
  file_.reset();
  return committed && !failed_;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes, bool& opened, QString& error) {
  FileWriter writer(path);
  opened = writer.Open();
  if (opened) {
    writer.Write(bytes);
    if (writer.Commit()) return true;
  }
  error = writer.ErrorString();
  return false;
}

}  // namespace kvx
