#include "platform/PdfFileJob.h"

#include "platform/FileWriter.h"

namespace kvx {

TPdfFileJob::TPdfFileJob(const QString& path, const QString& title, int resolution, const QPageLayout& layout)
    : path_(path), writer_(&buffer_) {
  buffer_.open(QIODevice::WriteOnly);
  writer_.setTitle(title);
  writer_.setResolution(resolution);
  writer_.setPageLayout(layout);
}

bool TPdfFileJob::Finish() {
  // The writer closes a whole document with its end-of-file mark.
  if (!buffer_.data().trimmed().endsWith("%%EOF")) return false;
  bool opened = false;
  QString error;
  return WriteFileBytes(path_, buffer_.data(), opened, error);
}

}  // namespace kvx
