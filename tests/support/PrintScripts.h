#pragma once

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <memory>

#include "platform/PdfFileJob.h"
#include "platform/PrintRunner.h"

namespace kvx::test {

// Answers the print dialog with a print to the PDF file `Path` on A6 paper, or cancels when it is empty;
// notes the file each call proposed.
class ScriptedPrinter : public TPrintRunner {
 public:
  explicit ScriptedPrinter(QString path = {}) : Path(std::move(path)) {}

  std::unique_ptr<TPrintJob> ChoosePrinter(const QString& jobTitle, int resolution,
                                           const QString& proposedFile) override {
    Proposed << proposedFile;
    if (Path.isEmpty()) return nullptr;
    return std::make_unique<TPdfFileJob>(Path, jobTitle, resolution, A6());
  }

  // A6 with a PDF writer's own margins, as the tests' own writers have it.
  static QPageLayout A6() {
    QBuffer nowhere;
    QPdfWriter writer(&nowhere);
    writer.setPageSize(QPageSize(QPageSize::A6));
    return writer.pageLayout();
  }

  QString Path;
  QStringList Proposed;
};

}  // namespace kvx::test
