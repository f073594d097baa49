#pragma once

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QString>

#include "platform/PrintJob.h"

namespace kvx {

// A print to a PDF file. The document is painted in memory and replaces the file through FileWriter
// only when it is whole, so a failed print (a full disk, a read-only file or folder) leaves an old
// file as it was.
class TPdfFileJob : public TPrintJob {
 public:
  TPdfFileJob(const QString& path, const QString& title, int resolution, const QPageLayout& layout);

  QPagedPaintDevice& Device() override { return writer_; }
  bool Finish() override;
  QString Target() const override { return path_; }

 private:
  QString path_;
  QBuffer buffer_;
  QPdfWriter writer_;
};

}  // namespace kvx
