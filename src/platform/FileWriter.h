#pragma once

#include <QByteArray>
#include <QString>

namespace kvx {

// How a writer treats the name it is given.
enum class WriteMode {
  // A name the user chose: a file there is replaced; a symbolic link is
  // followed and the file it names is written.
  Replace,
  // A name the program keeps for itself (a list file): the entry of that
  // name is replaced, a symbolic link too; what a link names is never
  // written.
  ReplaceName,
  // A name the program made up (a backup, a kept copy): the file is made
  // new. When the name exists, a symbolic link (dangling or not) included,
  // nothing is written and the write fails with NameTaken.
  CreateNew,
  // The same, and the new file is read-only from the moment it has its name.
  CreateNewReadOnly,
};

// Replaces a file with new bytes, all or nothing, and is the only way the
// program writes a file. The bytes go to a temporary file beside the target,
// named `<target>.korvenix-tmp-XXXXXX` and made new; Commit checks every
// write and the final flush to the disk before the temporary file takes the
// target's place. On any failure (a full disk included) the target keeps its
// old bytes and the temporary file is gone; so does a writer dropped without
// Commit. A read-only target is never replaced. A writer killed before it
// ends leaves its temporary file: the next writer in that folder removes it.
class FileWriter {
 public:
  explicit FileWriter(const QString& path, WriteMode mode = WriteMode::Replace);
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
  // The write failed because a name to be made new exists.
  bool NameTaken() const { return nameTaken_; }

 private:
  // Removes from `folder` the temporary files that writers killed before
  // they ended left there: regular files of this user, named as above, that
  // no writer holds locked.
  static void RemoveLeftovers(const QByteArray& folder);
  bool CreateTemporary();
  bool RenameWithoutReplacing();
  bool WritePending();
  bool Fail(int error);
  void Drop();

  QString path_;
  WriteMode mode_;
  // The name the new bytes take: `path_`, or in Replace mode what its
  // symbolic links lead to.
  QByteArray target_;
  QByteArray temporary_;
  int fd_ = -1;
  // The permissions of the file replaced; -1 for a new file.
  int keptMode_ = -1;
  QByteArray pending_;
  bool failed_ = false;
  bool nameTaken_ = false;
  QString error_;
};

// Replaces the file with `bytes` the same way. False with the cause in
// `error` when the target cannot be opened (`opened` false) or written.
bool WriteFileBytes(const QString& path, const QByteArray& bytes, bool& opened, QString& error,
                    WriteMode mode = WriteMode::Replace);

}  // namespace kvx
