#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <map>

namespace kvx::test {

// A file's bytes as they are; empty when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
}

// Everything below `folder`: each file with its bytes, each folder as its path with a "/".
inline std::map<QString, QByteArray> Tree(const QString& folder) {
  std::map<QString, QByteArray> tree;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileInfo().isDir())
      tree[path + u'/'] = {};
    else
      tree[path] = ReadBytes(path);
  }
  return tree;
}

// The entries of `folder` by name, each as one word: "name=bytes" for a file
// ("name=<N bytes>" past 120 bytes; "(ro)" after it when nobody may write it),
// "name->target" for a symbolic link, "name/" for a folder.
inline QString FolderPicture(const QString& folder) {
  QStringList words;
  const QDir dir(folder);
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    if (entry.isSymLink()) {
      words << entry.fileName() + QStringLiteral("->") + QFileInfo(entry.symLinkTarget()).fileName();
    } else if (entry.isDir()) {
      words << entry.fileName() + u'/';
    } else {
      constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
      const QByteArray bytes = ReadBytes(entry.filePath());
      words << entry.fileName() + u'=' +
                   (bytes.size() > 120 ? QStringLiteral("<%1 bytes>").arg(bytes.size())
                                       : QString::fromLatin1(bytes)) +
                   (entry.permissions() & kWrite ? QString() : QStringLiteral("(ro)"));
    }
  }
  return words.join(u' ');
}

}  // namespace kvx::test
