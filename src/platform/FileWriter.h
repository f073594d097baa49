#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace kvx {

// Replaces a file with new bytes, all or nothing, and is the only way the
// program writes a file. The bytes go to a temporary file beside the target;
// Commit checks every write and the final flush to the disk before the
// temporary file takes the target's place. On any failure (a full disk
// included) the target keeps its old bytes and the temporary file is gone;
// so does a writer dropped without Commit. A read-only target is never
// replaced.
class FileWriter {
 public:
  explicit FileWriter(const QString& path);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // False when the target cannot be created or replaced.
  bool Open();
  void Write(const QByteArray& bytes);
  // False when anything failed since Open; the target is then untouched.
  bool Commit();
  // Why the last step failed.
  QString ErrorString() const { return error_; }

 private:
  bool WritePending();
  void Fail();

  // The new bytes beside the target until they replace it.
  class Temporary;

  QString path_;
  std::unique_ptr<Temporary> file_;
  QByteArray pending_;
  bool failed_ = false;
  QString error_;
};

// Replaces the file with `bytes` the same way. False with the cause in
// `error` when the target cannot be opened (`opened` false) or written.
bool WriteFileBytes(const QString& path, const QByteArray& bytes, bool& opened, QString& error);

}  // namespace kvx
